/*
 * Lets the user pick the theme and switch the celebration, with AppSettings as the only store. A
 * user's choice goes to the settings, whose change signals lead to refresh(), which copies the
 * stored values back into both controls. A change made elsewhere therefore shows up here too.
 */
#include "screens/settings/AppearancePane.h"

#include "projects/AppSettings.h"
#include "screens/settings/SettingsControls.h"

#include <QVBoxLayout>

QString AppearancePane::label(int appearanceMode)
{
    switch (AppearanceMode(appearanceMode)) {
    case AppearanceMode::system: return QStringLiteral("System (follow desktop)");
    case AppearanceMode::light: return QStringLiteral("Light");
    case AppearanceMode::dark: return QStringLiteral("Dark");
    }
    // Reached only for a number outside the enum, which gets an empty label.
    return {};
}

AppearancePane::AppearancePane(AppSettings* settings, QWidget* parent) : QWidget(parent), m_settings(settings)
{
    auto* column = plainColumn(this);
    QList<SettingsMenu::Item> themes;
    // Each item carries its mode as an int, the same form refresh() hands to setCurrent(), so the
    // two must stay alike for the selection to be found.
    for (AppearanceMode mode : allCases<AppearanceMode>())
        themes.append({label(int(mode)), int(mode)});
    m_theme = new SettingsMenu(220, themes);
    m_theme->setObjectName(QStringLiteral("themeMenu"));
    connect(m_theme, &SettingsMenu::chosen, this,
            [this](const QVariant& value) { m_settings->setAppearanceMode(AppearanceMode(value.toInt())); });
    column->addWidget(new SettingsRow(QStringLiteral("Theme"), QStringLiteral("Choose how VimboKelve looks"), true,
                                      m_theme));

    m_celebration = new VimboToggle(settings->showKelveCelebration());
    m_celebration->setObjectName(QStringLiteral("celebrationToggle"));
    // clicked comes from the user only; setChecked() in refresh() does not emit it, so showing a
    // stored value never writes it back.
    connect(m_celebration, &QAbstractButton::clicked, this, [this](bool on) { m_settings->setShowKelveCelebration(on); });
    column->addWidget(new SettingsRow(QStringLiteral("Kelve celebration"),
                                      QStringLiteral("Show a brief animated checkmark after kelving your work"), false,
                                      m_celebration));

    connect(settings, &AppSettings::appearanceModeChanged, this, &AppearancePane::refresh);
    connect(settings, &AppSettings::showKelveCelebrationChanged, this, &AppearancePane::refresh);
    refresh();
}

void AppearancePane::refresh()
{
    m_theme->setCurrent(int(m_settings->appearanceMode()));
    m_celebration->setChecked(m_settings->showKelveCelebration());
}
