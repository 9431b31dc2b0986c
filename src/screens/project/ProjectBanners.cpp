/*
 * Stacks six banners in one column, each in a TransitionBox, and decides from the folder watcher
 * and the stored project which of them show. Watcher signals, setProject() and setPullRequests()
 * lead into four refresh methods, each covering the banners or rows that depend on its source.
 * These fill in the text first and then set the box's visibility by its position in m_boxes, so
 * the order of the addBanner() calls is part of the contract. Button clicks leave as signals for
 * the screen, except those that go straight to the watcher and the question about hiding tool-made
 * files, which is asked and carried out here.
 */
#include "screens/project/ProjectBanners.h"

#include "design/Alert.h"
#include "design/AppContext.h"
#include "design/TransitionBox.h"
#include "git/GitTidy.h"
#include "monitoring/FolderWatcher.h"
#include "monitoring/WatcherPause.h"
#include "projects/AppSettings.h"
#include "screens/project/ChangesBannerView.h"
#include "screens/project/NoticeBanners.h"
#include "screens/project/ProjectView.h"
#include "screens/project/StatusBanners.h"
#include "screens/project/SuggestedChangesView.h"
#include "screens/project/TidyUp.h"

#include <QVBoxLayout>

namespace {

TidyUp::Groups currentGroups(const FolderWatcher* watcher)
{
    // Computed from the watcher's present status on each call and not stored; no watcher means no
    // groups.
    return watcher ? GitService::ignorableGroups(watcher->currentStatus().changedFiles) : TidyUp::Groups{};
}

} // namespace

ProjectBanners::ProjectBanners(AppContext& context, Project project, QWidget* parent)
    : QWidget(parent), m_context(context), m_project(std::move(project))
{
    setObjectName(QStringLiteral("projectBanners"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_changes = new ChangesBannerView(context.settings, context.hints);
    m_branchSwitch = new BranchSwitchBannerView({});
    m_gitError = new StatusBanner(StatusBanner::Kind::gitError, context.settings);
    m_conflict = new StatusBanner(StatusBanner::Kind::conflict, context.settings);
    m_pausedWork = new StatusBanner(StatusBanner::Kind::pausedWork, context.settings);
    m_backupError = new BackupErrorBannerView({});
    // The refresh methods address the boxes by number, from 0 for changes to 5 for backupError.
    // Adding, removing or moving a banner here means changing those numbers too.
    addBanner(m_changes, QStringLiteral("changes"));
    addBanner(m_branchSwitch, QStringLiteral("branchSwitch"));
    addBanner(m_gitError, QStringLiteral("gitError"));
    addBanner(m_conflict, QStringLiteral("conflict"));
    addBanner(m_pausedWork, QStringLiteral("pausedWork"));
    addBanner(m_backupError, QStringLiteral("backupError"));

    // Not added to the column and made without a parent: suggestionArea() hands it out for the
    // screen to place.
    m_suggestArea = new QWidget;
    m_suggestArea->setObjectName(QStringLiteral("suggestChangeArea"));
    auto* suggestion = new QVBoxLayout(m_suggestArea);
    suggestion->setContentsMargins(28, 8, 28, 0);
    m_suggestRow = new SuggestChangeRow(m_suggestArea);
    suggestion->addWidget(m_suggestRow);
    m_changesList = new SuggestedChangesView(m_suggestArea);
    suggestion->addWidget(m_changesList);
    m_suggestArea->hide();

    // Makes a handler for one sheet. The inner lambda holds its own copy of the name, so it stays
    // valid after the constructor returns.
    const auto present = [this](const QString& sheet) { return [this, sheet] { Q_EMIT sheetRequested(sheet); }; };
    connect(m_changes, &ChangesBannerView::whatChangedClicked, this, present(ProjectSheet::whatChanged));
    connect(m_changes, &ChangesBannerView::tidyUpClicked, this, &ProjectBanners::askToTidyUp);
    connect(m_conflict, &StatusBanner::actionClicked, this, present(ProjectSheet::conflict));
    connect(m_backupError, &BackupErrorBannerView::fixClicked, this, present(ProjectSheet::backup));
    connect(m_suggestRow, &SuggestChangeRow::clicked, this, present(ProjectSheet::createSuggestion));
    connect(m_changesList, &SuggestedChangesView::suggestChangeClicked, this, present(ProjectSheet::createSuggestion));
    connect(m_changesList, &SuggestedChangesView::changeClicked, this, &ProjectBanners::suggestedChangeClicked);
    connect(m_pausedWork, &StatusBanner::actionClicked, this, &ProjectBanners::pickBackUpClicked);
    connect(m_backupError, &BackupErrorBannerView::dismissClicked, this, &ProjectBanners::dismissBackupErrorClicked);

    if (FolderWatcher* watcher = context.folderWatcher) {
        QPointer<FolderWatcher> guard(watcher);
        // The watcher is the receiver here and in the next connection, so Qt drops both when
        // either it or the banner is destroyed.
        connect(m_branchSwitch, &BranchSwitchBannerView::dismissClicked, watcher,
                &FolderWatcher::dismissBranchSwitchNotice);
        connect(m_gitError, &StatusBanner::actionClicked, watcher, [guard] {
            // No pause: the banner goes at once and comes back if reading fails again.
            guard->clearGitError();
            startReload(guard);
        });
        connect(watcher, &FolderWatcher::currentStatusChanged, this, &ProjectBanners::refreshChanges);
        for (auto signal : {&FolderWatcher::branchSwitchNoticeChanged, &FolderWatcher::gitErrorChanged,
                            &FolderWatcher::isInConflictStateChanged, &FolderWatcher::hasStashedWorkChanged})
            connect(watcher, signal, this, &ProjectBanners::refreshWatcherBanners);
        // A branch change can move the project on or off a side branch, which decides whether a
        // suggestion is offered.
        connect(watcher, &FolderWatcher::currentBranchChanged, this, &ProjectBanners::refreshSuggestion);
    }

    // The signals report later changes only, so the state that is already there has to be read
    // once by hand.
    refreshChanges();
    refreshWatcherBanners();
    refreshBackupError();
    refreshSuggestion();
}

void ProjectBanners::setProject(const Project& project)
{
    m_project = project;
    // These two refreshes are the ones that read the project; the watcher's banners do not depend
    // on it.
    refreshBackupError();
    refreshSuggestion();
}

void ProjectBanners::setPullRequests(const QList<PullRequest>& list)
{
    m_pullRequests = list;
    refreshSuggestion();
}

TransitionBox* ProjectBanners::addBanner(QWidget* banner, const QString& name)
{
    auto* box = new TransitionBox(banner, &TransitionBox::bannerTransition, this);
    box->setObjectName(name + QStringLiteral("Box"));
    layout()->addWidget(box);
    // The position in this list is the index the refresh methods use, and its order is also the
    // order of shownBanners().
    m_boxes.append({name, box});
    return box;
}

QStringList ProjectBanners::shownBanners() const
{
    QStringList names;
    for (const auto& [name, box] : m_boxes) {
        if (box->isShown())
            names << name;
    }
    return names;
}

bool ProjectBanners::isSuggestChangeShown() const
{
    // isHidden() asks for the widget's own state, so the answer also holds while the window is not
    // on screen yet. The row needs its own test, because the area stays visible for the list while
    // the row is hidden.
    return !m_suggestArea->isHidden() && !m_suggestRow->isHidden();
}

void ProjectBanners::refreshChanges()
{
    const FolderWatcher* watcher = m_context.folderWatcher;
    const int fileCount = watcher ? int(watcher->currentStatus().changedFiles.size()) : 0;
    // With seven changed files of which three are ignorable, the banner gets 7, 3 and true. When
    // the count then drops to 0 the update is skipped, and it still reads 7 on its way out.
    const TidyUp::Groups groups = currentGroups(watcher);
    // The banner keeps its last counts while it fades out.
    if (fileCount > 0)
        m_changes->setCounts(fileCount, TidyUp::ignorableFileCount(groups), !groups.isEmpty());
    m_boxes[0].second->setShown(fileCount > 0);
}

void ProjectBanners::refreshWatcherBanners()
{
    const FolderWatcher* watcher = m_context.folderWatcher;
    if (!watcher)
        return;
    // Both optional texts follow the same pattern: a message is replaced only by a new one, so a
    // banner that is leaving keeps its last words.
    const std::optional<QString>& notice = watcher->branchSwitchNotice();
    if (notice)
        m_branchSwitch->setMessage(*notice);
    m_boxes[1].second->setShown(notice.has_value());
    const std::optional<QString>& error = watcher->gitError();
    if (error)
        m_gitError->setMessage(*error);
    m_boxes[2].second->setShown(error.has_value());
    m_boxes[3].second->setShown(watcher->isInConflictState());
    m_boxes[4].second->setShown(watcher->hasStashedWork());
}

void ProjectBanners::refreshBackupError()
{
    const std::optional<QString> error = m_project.lastBackupError;
    if (error)
        m_backupError->setMessage(*error);
    m_boxes[5].second->setShown(error.has_value());
}

void ProjectBanners::refreshSuggestion()
{
    // Open suggestions win: one of them shows the area with the list and without the row, on any
    // branch. With none, the row appears for a synced project on a side branch, and otherwise the
    // whole area is hidden.
    const bool onSide = m_context.folderWatcher && m_context.folderWatcher->isOnSideBranch();
    // While suggested changes are open their list stands here instead.
    const bool listed = !m_pullRequests.isEmpty();
    // An unchanged list is not handed over again, as this method also runs on branch and project
    // changes.
    if (m_changesList->pullRequests() != m_pullRequests)
        m_changesList->setPullRequests(m_pullRequests);
    m_changesList->setSuggestLinkShown(onSide);
    m_suggestRow->setVisible(!listed);
    m_suggestArea->setVisible(listed || (m_project.isSynced && onSide));
}

Alert* ProjectBanners::askToTidyUp()
{
    // One question at a time: a second click gets the alert that still exists. The pointer turns
    // null by itself when the alert is destroyed.
    if (m_tidyAlert)
        return m_tidyAlert;
    const TidyUp::Groups groups = currentGroups(m_context.folderWatcher);
    Alert* alert = TidyUp::createAlert(groups, window());
    // open() returns at once, so the answer is dealt with here when the dialog finishes. With this
    // object as the context, the handler is dropped if the banners are destroyed first.
    connect(alert, &QDialog::finished, this, [this, alert] {
        if (TidyUp::isConfirmed(*alert))
            tidyUp();
    });
    m_tidyAlert = alert;
    alert->open();
    return alert;
}

void ProjectBanners::tidyUp()
{
    // The groups again: the changes may have gone while the question was open.
    const QStringList patterns = TidyUp::patterns(currentGroups(m_context.folderWatcher));
    // Nothing left to hide, or no watcher, ends it quietly even after a confirmed question.
    if (patterns.isEmpty() || !m_context.folderWatcher)
        return;
    TidyUp::run(m_context.folderWatcher, patterns, m_project.path);
}
