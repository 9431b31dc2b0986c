#pragma once
#include "screens/settings/SkillFiles.h"

#include <QWidget>

class QVBoxLayout;
class ErrorLine;
class QHBoxLayout;
class StyledButton;
class SymbolView;
class TokenLabel;

// The "Works with Claude Code" group's content: what the skill is, whether it is installed or can be updated,
// the install button and what the skill does.
class SkillPane : public QWidget {
    Q_OBJECT
public:
    // `home` is the folder whose ".claude" folder the skill goes in.
    explicit SkillPane(const QString& home, QWidget* parent = nullptr);

    // Reads the installed state again (each time the screen is shown).
    void checkInstallation();
    // Installs now; the group shows the outcome.
    void installSkill();

    bool isInstalling() const { return m_installing; }

private:
    void buildInstallRows(QVBoxLayout* column);
    void buildNotes(QVBoxLayout* column);
    void refresh();
    void startInstall();

    QString m_home;
    bool m_installed = false;
    bool m_installing = false;
    bool m_updateAvailable = false;
    QWidget* m_notInstalled;
    StyledButton* m_install;
    QWidget* m_installedRow;
    SymbolView* m_statusIcon;
    TokenLabel* m_statusText;
    StyledButton* m_reinstall;
    StyledButton* m_update;
    TokenLabel* m_updateNotice;
    ErrorLine* m_error;
    TokenLabel* m_backupNote; // where an earlier skill file was kept
};
