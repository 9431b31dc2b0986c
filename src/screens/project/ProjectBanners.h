#pragma once
#include "design/Alert.h"
#include "projects/Project.h"
#include "services/PullRequest.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

struct AppContext;
class BackupErrorBannerView;
class BranchSwitchBannerView;
class ChangesBannerView;
class StatusBanner;
class SuggestChangeRow;
class SuggestedChangesView;
class TransitionBox;

// The banners between the project header and the timeline, top to bottom: unsaved changes, the version switch,
// the git error, the conflict, paused work and the failed share. Each follows the watcher, the store or the
// settings, comes and goes with the banner transition, and reports its buttons to the screen. Also holds the
// question before hiding tool-made files and, below the banners, the list of open suggested changes or, while
// there is none, the "Suggest a change to the team" row.
class ProjectBanners : public QWidget {
    Q_OBJECT
public:
    ProjectBanners(AppContext& context, Project project, QWidget* parent = nullptr);

    // The screen's project as stored now, and its open suggested changes.
    void setProject(const Project& project);
    void setPullRequests(const QList<PullRequest>& list);
    // The suggest-a-change row and the list of suggested changes; the screen places it below the banners.
    QWidget* suggestionArea() const { return m_suggestArea; }

    // The names of the banners in view (or coming into view), top to bottom: "changes", "branchSwitch",
    // "gitError", "conflict", "pausedWork", "backupError".
    QStringList shownBanners() const;
    bool isSuggestChangeShown() const;

    ChangesBannerView* changesBanner() const { return m_changes; }
    BranchSwitchBannerView* branchSwitchBanner() const { return m_branchSwitch; }
    StatusBanner* gitErrorBanner() const { return m_gitError; }
    StatusBanner* conflictBanner() const { return m_conflict; }
    StatusBanner* pausedWorkBanner() const { return m_pausedWork; }
    BackupErrorBannerView* backupErrorBanner() const { return m_backupError; }
    SuggestChangeRow* suggestChangeRow() const { return m_suggestRow; }
    SuggestedChangesView* suggestedChanges() const { return m_changesList; }

    // Asks whether to hide the tool-made files among the changed files; the open question, or null.
    Alert* askToTidyUp();
    Alert* tidyConfirmation() const { return m_tidyAlert; }

Q_SIGNALS:
    void sheetRequested(const QString& sheet);
    void suggestedChangeClicked(const PullRequest& change);
    void pickBackUpClicked();
    void dismissBackupErrorClicked();

private:
    TransitionBox* addBanner(QWidget* banner, const QString& name);
    void refreshChanges();
    void refreshWatcherBanners();
    void refreshBackupError();
    void refreshSuggestion();
    void tidyUp();

    AppContext& m_context;
    Project m_project;
    QList<PullRequest> m_pullRequests;
    QList<std::pair<QString, TransitionBox*>> m_boxes;
    ChangesBannerView* m_changes;
    BranchSwitchBannerView* m_branchSwitch;
    StatusBanner* m_gitError;
    StatusBanner* m_conflict;
    StatusBanner* m_pausedWork;
    BackupErrorBannerView* m_backupError;
    QWidget* m_suggestArea;
    SuggestChangeRow* m_suggestRow;
    SuggestedChangesView* m_changesList;
    QPointer<Alert> m_tidyAlert;
};
