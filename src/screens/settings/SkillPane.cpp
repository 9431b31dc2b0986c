/*
 * Shows whether the skill is installed under the home folder and lets the user install, reinstall
 * or update it. The constructor builds every widget once; after that, refresh derives what is
 * visible from three flags and two texts. checkInstallation fills the flags from
 * SkillFiles::check, while a button click goes through startInstall to installSkill, which calls
 * SkillFiles::install and turns its result into flags, a backup note or an error. Whatever changes
 * a flag or one of those texts has to call refresh afterwards, because nothing else updates the
 * widgets.
 */
#include "screens/settings/SkillPane.h"

#include "design/StyledButton.h"
#include "design/Icons.h"
#include "design/SheetFrame.h"
#include "design/SheetParts.h"
#include "design/Typography.h"
#include "screens/settings/SettingsControls.h"
#include "design/SymbolView.h"
#include "design/TokenLabel.h"
#include "design/ErrorLine.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

// The disk is not read here: until checkInstallation or an install runs, the flags keep their
// defaults and the pane shows the "Install Skill" row.
SkillPane::SkillPane(const QString& home, QWidget* parent) : QWidget(parent), m_home(home)
{
    auto* column = plainColumn(this, 14);
    auto* intro = new TokenLabel(
        QStringLiteral("VimboKelve works seamlessly with Claude Code. Install the VimboKelve skill and Claude will "
                       "speak your language, suggest saving your work at the right moments, and help you build good "
                       "habits naturally."),
        Palette::textSecondary, Typography::label);
    intro->setWordWrap(true);
    column->addWidget(intro);

    // Both builders must run before the connections and refresh below, since the widget pointers
    // have no initial value and are used there unchecked. Their order is also the order on screen.
    buildInstallRows(column);
    buildNotes(column);

    // All three buttons start the same install; SkillFiles::install works out itself whether there
    // is an old file to replace.
    for (StyledButton* button : {m_install, m_reinstall, m_update})
        connect(button, &QAbstractButton::clicked, this, &SkillPane::startInstall);
    refresh();
}

// "Install Skill", or the installed state with "Reinstall" and "Update".
void SkillPane::buildInstallRows(QVBoxLayout* column)
{
    // Each of the two states gets its own wrapper widget, so refresh can swap whole rows with one
    // setVisible call each.
    m_notInstalled = new QWidget();
    auto* installRow = new QHBoxLayout(m_notInstalled);
    installRow->setContentsMargins(0, 0, 0, 0);
    installRow->setSpacing(12);
    m_install = new StyledButton(ButtonStyle::primary, QStringLiteral("Install Skill"));
    m_install->setObjectName(QStringLiteral("installSkillButton"));
    m_install->setSymbol(QStringLiteral("arrow.down.circle"));
    installRow->addWidget(m_install);
    auto* copies = new TokenLabel(QStringLiteral("Copies the skill to your Claude Code configuration so it's always "
                                                 "active."),
                                  Palette::textTertiary, Typography::caption);
    copies->setWordWrap(true);
    // The stretch of 1 gives the label the width left beside the button, which is the width its
    // text wraps in.
    installRow->addWidget(copies, 1);
    column->addWidget(m_notInstalled);

    m_installedRow = new QWidget();
    auto* statusRow = new QHBoxLayout(m_installedRow);
    statusRow->setContentsMargins(0, 0, 0, 0);
    statusRow->setSpacing(8);
    m_statusIcon = new SymbolView(QStringLiteral("checkmark.circle.fill"), 16, Palette::success);
    m_statusIcon->setObjectName(QStringLiteral("skillStatusIcon"));
    // Created empty because refresh sets the wording, as it does for the icon's symbol and tint.
    m_statusText = new TokenLabel(QString(), Palette::textPrimary, Typography::bodySemibold);
    m_statusText->setObjectName(QStringLiteral("skillStatusText"));
    m_reinstall = new StyledButton(ButtonStyle::smallSecondary, QStringLiteral("Reinstall"));
    m_reinstall->setObjectName(QStringLiteral("reinstallSkillButton"));
    m_update = new StyledButton(ButtonStyle::primary, QStringLiteral("Update"));
    m_update->setObjectName(QStringLiteral("updateSkillButton"));
    statusRow->addWidget(m_statusIcon);
    statusRow->addWidget(m_statusText);
    statusRow->addStretch();
    statusRow->addWidget(m_reinstall);
    statusRow->addWidget(m_update);
    column->addWidget(m_installedRow);
}

// The update notice, the backup note, the failure and what the skill does.
void SkillPane::buildNotes(QVBoxLayout* column)
{
    m_updateNotice = new TokenLabel(QStringLiteral("A newer version of the VimboKelve skill is included with this "
                                                   "update. Tap Update to get the latest features."),
                                    Palette::info, Typography::caption);
    m_updateNotice->setObjectName(QStringLiteral("skillUpdateNotice"));
    m_updateNotice->setWordWrap(true);
    column->addWidget(m_updateNotice);

    // Empty until an install reports a kept backup; refresh hides the label as long as its text is
    // empty, so it takes no space.
    m_backupNote = new TokenLabel(QString(), Palette::textSecondary, Typography::caption);
    m_backupNote->setObjectName(QStringLiteral("skillBackupNote"));
    m_backupNote->setWordWrap(true);
    column->addWidget(m_backupNote);

    m_error = new ErrorLine();
    m_error->setObjectName(QStringLiteral("skillError"));
    column->addWidget(m_error);

    auto* features = new QWidget();
    auto* list = new QVBoxLayout(features);
    list->setContentsMargins(0, 4, 0, 0);
    list->setSpacing(6);
    list->addWidget(new TokenLabel(QStringLiteral("What the skill does:"), Palette::textSecondary,
                                   Typography::captionSemibold));
    const std::pair<const char*, const char*> rows[] = {
        {"text.bubble", "Matches your terminology level (Vimbo, Both, or Git)"},
        {"bell.badge", "Suggests kelving at natural stopping points"},
        {"link", "Can open VimboKelve directly from your conversation"},
        {"graduationcap", "Adapts as you graduate through terminology levels"},
    };
    for (const auto& [icon, text] : rows) {
        auto* row = new QHBoxLayout();
        row->setSpacing(8);
        auto* symbol = new SymbolView(QString::fromLatin1(icon), 10, Palette::accent);
        // The fixed 14 is wider than the symbol size of 10, so the texts of all rows start at the
        // same x whatever the icon's shape.
        symbol->setFixedWidth(14);
        row->addWidget(symbol);
        row->addWidget(new TokenLabel(QString::fromUtf8(text), Palette::textSecondary, Typography::caption), 1);
        list->addLayout(row);
    }
    column->addWidget(features);
}

// Reads the disk synchronously and leaves the error and the backup note alone, so the outcome of
// the last install stays visible when the state is read again.
void SkillPane::checkInstallation()
{
    const SkillFiles::State state = SkillFiles::check(m_home);
    m_installed = state.installed;
    m_updateAvailable = m_updateAvailable || state.updateAvailable;
    refresh();
}

// The flag has to be set before refresh, which reads it to show "Installing..." and to disable the
// install button.
void SkillPane::startInstall()
{
    m_installing = true;
    refresh();
    // The file work runs from the event loop so the busy face is drawn first.
    QTimer::singleShot(0, this, &SkillPane::installSkill);
}

// Runs the whole install in one synchronous call on the calling thread. On failure the installed
// and update flags keep their values, so the same row stays up with the error beneath it.
void SkillPane::installSkill()
{
    const SkillFiles::InstallResult result = SkillFiles::install(m_home);
    m_installing = false;
    // Cleared whatever the outcome, so a note from an earlier install is not taken for the result
    // of this one.
    m_backupNote->clear();
    if (result.ok) {
        m_installed = true;
        m_updateAvailable = false;
        m_error->setText(QString());
        if (result.backedUp) {
            QString shown = result.backupPath;
            // The slash in the prefix keeps a sibling folder from matching: with home "/home/ann",
            // "/home/anna/x" stays as it is. For "/home/ann/x/SKILL.md.bak", mid(9) keeps the
            // slash, giving "~/x/SKILL.md.bak".
            if (shown.startsWith(m_home + u'/'))
                shown = QStringLiteral("~") + shown.mid(m_home.size());
            m_backupNote->setText(QString::fromUtf16(u"Your earlier skill file was kept as “%1”.").arg(shown));
        }
    } else {
        m_error->setText(result.error);
    }
    refresh();
}

// Safe to repeat, since it only copies state into widgets and changes no flag.
void SkillPane::refresh()
{
    m_notInstalled->setVisible(!m_installed);
    m_installedRow->setVisible(m_installed);
    m_install->setText(m_installing ? QStringLiteral("Installing...") : QStringLiteral("Install Skill"));
    // The symbol name is the one buildInstallRows gives this button, so a new icon has to be
    // changed in both places.
    setButtonBusy(m_install, m_installing, QStringLiteral("arrow.down.circle"));
    m_install->setEnabled(!m_installing);
    m_statusIcon->setSymbol(m_updateAvailable ? QStringLiteral("arrow.up.circle.fill")
                                              : QStringLiteral("checkmark.circle.fill"));
    m_statusIcon->setTint(m_updateAvailable ? Palette::info : Palette::success);
    m_statusText->setText(m_updateAvailable ? QStringLiteral("Update available") : QStringLiteral("Skill installed"));
    // Exactly one of Reinstall and Update is shown within the installed row.
    m_reinstall->setVisible(!m_updateAvailable);
    m_update->setVisible(m_updateAvailable);
    // The notice sits in the column, not inside the installed row, so hiding that row does not
    // hide it; hence the extra test of m_installed.
    m_updateNotice->setVisible(m_installed && m_updateAvailable);
    m_error->setVisible(!m_error->text().isEmpty());
    m_backupNote->setVisible(!m_backupNote->text().isEmpty());
}
