/*
 * Lets the user pick the naming style and switch terminology suggestions on or off, with
 * AppSettings as the only store. User input is written straight to the settings; their change
 * signals then lead to refresh, which copies the stored values back into the controls. The pane
 * keeps no copy of its own, so changes made elsewhere show up the same way.
 */
#include "screens/settings/TerminologyPane.h"

#include "projects/AppSettings.h"
#include "screens/settings/SettingsControls.h"

#include <QVBoxLayout>

// Takes the style as an int, the form the menu items carry. A number that matches no style gives
// an empty string.
QString TerminologyPane::label(int namingStyle)
{
    switch (NamingStyle(namingStyle)) {
    case NamingStyle::vimbo: return QStringLiteral("VimboKelve (friendly terms)");
    case NamingStyle::both: return QStringLiteral("Both (VimboKelve + Git)");
    case NamingStyle::git: return QStringLiteral("Git (standard terminology)");
    }
    return {};
}

// `settings` must not be null: it is read here and in refresh without a check.
TerminologyPane::TerminologyPane(AppSettings* settings, QWidget* parent) : QWidget(parent), m_settings(settings)
{
    auto* column = plainColumn(this);
    QList<SettingsMenu::Item> styles;
    for (NamingStyle style : allCases<NamingStyle>())
        styles.append({label(int(style)), int(style)});
    m_style = new SettingsMenu(220, styles);
    m_style->setObjectName(QStringLiteral("namingStyleMenu"));
    connect(m_style, &SettingsMenu::chosen, this,
            [this](const QVariant& value) { m_settings->setNamingStyle(NamingStyle(value.toInt())); });
    m_styleRow = new SettingsRow(QStringLiteral("Naming style"),
                                 QStringLiteral("Choose how buttons and actions are labeled"), false, m_style);
    column->addWidget(m_styleRow);

    m_nudges = new VimboToggle(!settings->terminologyNudgesDisabled());
    m_nudges->setObjectName(QStringLiteral("terminologyNudgesToggle"));
    // Uses clicked, which Qt emits for user clicks but not for setChecked, so refresh can set the
    // switch without writing back. The stored value is the opposite of the switch: on means
    // "disabled" is false.
    connect(m_nudges, &QAbstractButton::clicked, this,
            [this](bool on) { m_settings->setTerminologyNudgesDisabled(!on); });
    m_nudgesRow = new SettingsRow(QStringLiteral("Terminology suggestions"),
                                  QStringLiteral("Show nudges to level up your terminology at milestones"), false,
                                  m_nudges);
    m_nudgesRow->setObjectName(QStringLiteral("terminologyNudgesRow"));
    column->addWidget(m_nudgesRow);

    for (auto signal : {&AppSettings::namingStyleChanged, &AppSettings::terminologyNudgesDisabledChanged,
                        &AppSettings::hasSeenGraduationNudgeChanged})
        connect(settings, signal, this, &TerminologyPane::refresh);
    refresh();
}

void TerminologyPane::refresh()
{
    m_style->setCurrent(int(m_settings->namingStyle()));
    const bool seen = m_settings->hasSeenGraduationNudge();
    // The divider separates this row from the suggestions row, so it is drawn only when that row
    // is shown.
    m_styleRow->setShowDivider(seen);
    m_nudgesRow->setVisible(seen);
    m_nudges->setChecked(!m_settings->terminologyNudgesDisabled());
}
