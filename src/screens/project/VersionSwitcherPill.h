#pragma once
#include "git/GitRecords.h"
#include "git/GitStatus.h"

#include <QList>
#include <QString>
#include <QToolButton>

class FocusRing;
class QMenu;

// What the version switcher shows: the checked-out branch (empty for an old snapshot), the local branches, the
// Editions and the teammates' copies.
struct VersionSwitcherState {
    QString currentBranch;
    QList<GitService::BranchTip> branchList;
    QList<Edition> editions;
    QList<TeammateCopy> teammateCopies;
    bool isCheckingTeammates = false;
    bool canCheckTeammates = false;
    bool operator==(const VersionSwitcherState&) const = default;
};

namespace VersionSwitcher {
// "main" or "master", exactly.
bool isMainBranch(const QString& name);
// An Edition's own name when it has one, otherwise the branch's display name.
QString versionLabel(const QString& branch, const QList<Edition>& editions);
// "Old version", "Main version" or the version label of the checked-out branch.
QString pillLabel(const VersionSwitcherState& state);
bool isVisible(const VersionSwitcherState& state);
// The branches other than the main ones, by label (case-insensitive, in the user's locale): name and label.
QList<std::pair<QString, QString>> otherVersions(const VersionSwitcherState& state);
}

// The pill in the project header naming the version being worked on; its menu moves between versions, lists the
// teammates' copies and offers to check for them and to share the version. It only emits what was chosen.
class VersionSwitcherPill : public QToolButton {
    Q_OBJECT
public:
    explicit VersionSwitcherPill(QWidget* parent = nullptr);

    void setState(const VersionSwitcherState& state);
    const VersionSwitcherState& state() const { return m_state; }
    QString label() const { return VersionSwitcher::pillLabel(m_state); }
    QString symbol() const;

    // Fills the menu from the current state; the menu does this itself each time it opens.
    void rebuildMenu();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    void switchRequested(const QString& branch);
    void makeLocalCopyRequested(const QString& branch);
    void backupRequested();
    void refreshTeammatesRequested();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    VersionSwitcherState m_state;
    QMenu* m_menu;
    FocusRing* m_focusRing;
};
