/*
 * Lays out the project screen and joins its header, banners and timeline to the project store, the
 * folder watcher and the settings. Changes in those sources flow down through refreshHeader and
 * the setters of the child views, while clicks, shortcuts and app events come back up and end in
 * presentSheet or runVersionAction. Slow work runs in coroutines that hold guarded pointers and
 * check them after waiting. Two counters decide whether a late result still counts: one moves with
 * the list of suggested changes, the other whenever the screen is shown or hidden.
 */
#include "screens/project/ProjectView.h"

#include "design/ErrorLine.h"
#include "design/Icons.h"
#include "design/Palette.h"
#include "design/SheetParts.h"
#include "design/SymbolButton.h"
#include "design/TintedStrip.h"
#include "design/Typography.h"
#include "git/GitIdeas.h"
#include "git/GitRemote.h"
#include "git/GitSafety.h"
#include "git/GitSnapshot.h"
#include "git/GitTeammates.h"
#include "monitoring/FolderWatcher.h"
#include "monitoring/WatcherPause.h"
#include "projects/AppEvents.h"
#include "projects/AppSettings.h"
#include "projects/ProjectStore.h"
#include "screens/project/ProjectBanners.h"
#include "screens/project/ProjectHeaderView.h"
#include "screens/project/TimelineView.h"
#include "services/PullRequestProviders.h"
#include "services/UserFacingMessage.h"
#include "sheets/branches/VersionTagPopover.h"

#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

namespace {

// A screen hidden again within this time is never announced as appeared.
constexpr int appearDelayMs = 100;

// Both texts end in a space because the reason for the failure is appended directly to them.
const QString switchFailed = QStringLiteral("Couldn\u2019t switch versions. ");
const QString pickUpFailed = QStringLiteral("Couldn\u2019t pick your work back up. ");

// Compares the exact type instead of asking whether a conversion exists: a number 5 could be
// converted to "5", but here it is refused.
bool isString(const QVariant& value)
{
    return value.metaType() == QMetaType::fromType<QString>();
}

// Pause the watcher, run one git operation, clear the pause and restart polling; reload after a success (and
// after any pick-up). The screen is reached only through `view`, checked after the work.
QCoro::Task<> versionActionTask(QPointer<ProjectView> view, QPointer<FolderWatcher> watcher, QString folder,
                                int action, QString name)
{
    // The order must match ProjectView::VersionAction, because runVersionAction passes that value
    // as a plain int.
    enum { switchBranch, makeLocalCopy, pickBackUp };
    WatcherPause pause(watcher);
    // Waited for before the git call, so that the operation starts only once the pause has begun.
    co_await pause.begin();
    std::optional<QString> failure;
    try {
        if (action == switchBranch)
            co_await GitService::switchBranch(name, folder);
        else if (action == makeLocalCopy)
            co_await GitService::switchToTeammateCopy(name, folder);
        else
            co_await GitService::restoreStash(folder);
    } catch (const std::exception& error) {
        // The error is kept as text rather than shown here, because the watcher has to be brought
        // up to date first and the view may be gone by then.
        failure = userFacingMessage(error);
    } catch (...) {
        failure = userFacingMessage(std::current_exception());
    }
    // The watcher may have been destroyed during the git call, and everything below needs it.
    if (!watcher)
        co_return;
    // The stash note is cleared only when the work really came back. After a failed pick-up it
    // stays, so the work is still recorded as put aside.
    if (action == pickBackUp && !failure)
        watcher->recordStashedWork(false);
    // A failed switch skips the reload, a failed pick-up does not.
    if (!failure || action == pickBackUp)
        watcher->refreshAll();
    pause.end();
    if (!view)
        co_return;
    // Success passes an empty text, which hides the row and so also clears the error of an earlier
    // attempt.
    view->showActionError(failure ? (action == pickBackUp ? pickUpFailed : switchFailed) + *failure : QString());
}

// Only the latest read is taken: an earlier one, or one from before a change of the list here, would bring back
// what the list no longer holds.
QCoro::Task<> loadPullRequestsTask(QPointer<ProjectView> view, std::shared_ptr<PullRequestProviding> provider,
                                   quint64 generation)
{
    QList<PullRequest> list;
    try {
        list = co_await provider->fetchOpenPullRequests();
    } catch (...) {
        co_return; // the list stays as it was
    }
    // Say this read started as generation 5 and a change was added meanwhile, making it 6: the
    // result is dropped, since it may not contain the new one. setPullRequests then raises the
    // counter itself, so the comparison has to come before it.
    if (view && view->pullRequestsGeneration() == generation)
        view->setPullRequests(list);
}

// The record is read on a worker thread; a view shown again meanwhile takes only its latest read.
QCoro::Task<> loadTossedIdeasTask(QPointer<ProjectView> view, QString folder, quint64 showing)
{
    QList<TossedIdea> ideas = co_await TossedIdeaStore::loadLater(folder);
    if (view)
        view->setTossedIdeas(std::move(ideas), showing);
}

} // namespace

// The children must exist before connectBanners and connectTimeline use them, and refreshHeader
// comes last because it writes to the header. The store, watcher, settings and events may each be
// null, and the connections to a missing one are left out.
ProjectView::ProjectView(AppContext& context, Project project, QWidget* parent, SheetRoutes routes)
    : QWidget(parent), m_context(context), m_project(std::move(project)), m_routes(std::move(routes))
{
    setObjectName(QStringLiteral("projectView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_header = new ProjectHeaderView(m_context.settings, m_context.hints, this);
    column->addWidget(m_header);

    m_errorRow = new TintedStrip(Palette::dangerSubtle, this);
    m_errorRow->setObjectName(QStringLiteral("actionErrorRow"));
    auto* errorLine = new QHBoxLayout(m_errorRow);
    errorLine->setContentsMargins(20, 10, 20, 10);
    errorLine->setSpacing(10);
    auto* error = new ErrorLine({.symbolSize = 13, .spacing = 10, .textColor = Palette::textPrimary}, m_errorRow);
    m_errorText = error->label();
    m_errorText->setObjectName(QStringLiteral("actionError"));
    errorLine->addWidget(error, 1);
    auto* dismiss = new SymbolButton(QStringLiteral("xmark"), 10, Palette::textPrimary, m_errorRow);
    dismiss->setObjectName(QStringLiteral("dismissActionError"));
    dismiss->setCursor(Qt::PointingHandCursor);
    dismiss->setToolTip(QStringLiteral("Dismiss"));
    dismiss->setAccessibleName(QStringLiteral("Dismiss"));
    connect(dismiss, &QAbstractButton::clicked, this, [this] { showActionError({}); });
    errorLine->addWidget(dismiss);
    // Starts hidden explicitly, because actionError reads the hidden flag to tell whether there is
    // an error.
    m_errorRow->hide();
    column->addWidget(m_errorRow);

    // The parameter named project hides the method and has already been moved from, so this-> is
    // needed to reach the current record.
    m_banners = new ProjectBanners(m_context, this->project(), this);
    column->addWidget(m_banners);
    column->addWidget(m_banners->suggestionArea());
    m_timeline = new TimelineView(m_context, this->project(), this);
    // The stretch of 1 gives the timeline the height the header, error row and banners leave over.
    column->addWidget(m_timeline, 1);
    connectBanners();
    connectTimeline();

    connect(m_header, &ProjectHeaderView::kelveItClicked, this, [this] { presentSheet(ProjectSheet::kelveIt); });
    connect(m_header, &ProjectHeaderView::tryIdeaClicked, this, [this] { presentSheet(ProjectSheet::tryIdea); });
    connect(m_header, &ProjectHeaderView::keepIdeaClicked, this, [this] { presentSheet(ProjectSheet::keepIdea); });
    connect(m_header, &ProjectHeaderView::tossIdeaClicked, this, [this] { presentSheet(ProjectSheet::tossIdea); });
    connect(m_header, &ProjectHeaderView::backupRequested, this, [this] { presentSheet(ProjectSheet::backup); });
    connect(m_header, &ProjectHeaderView::publishRequested, this, [this] { presentSheet(ProjectSheet::publish); });
    connect(m_header, &ProjectHeaderView::shareRequested, this, [this] {
        // Asked again at the moment of the click, against the store's record and not the state the
        // header was last given.
        if (this->project().isSynced)
            presentSheet(ProjectSheet::shareProject);
    });
    connect(m_header, &ProjectHeaderView::switchBranchRequested, this, &ProjectView::switchBranch);
    connect(m_header, &ProjectHeaderView::makeLocalCopyRequested, this, &ProjectView::makeLocalCopy);
    connect(m_header, &ProjectHeaderView::refreshTeammatesRequested, this, [this] {
        refreshTeammates();
        loadSuggestedChanges();
    });
    // Back from another program (a browser, say) the project was left for while shown, the cloud may hold new
    // suggested changes.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive) {
            // The flag is only ever raised here, so passing through several inactive states keeps
            // it, even if the screen is hidden in a later one.
            m_leftWhileShown = m_leftWhileShown || isVisible();
        } else if (std::exchange(m_leftWhileShown, false) && isVisible()) {
            // The exchange clears the flag whether or not the screen is visible now, so one
            // absence leads to one read at most. A screen hidden in the meantime reads the list
            // when it is next shown.
            loadSuggestedChanges();
        }
    });

    if (FolderWatcher* watcher = m_context.folderWatcher) {
        // These signals share one member pointer type, which is what lets a single loop connect
        // them. A signal with another signature needs its own connect.
        for (auto signal : {&FolderWatcher::currentStatusChanged, &FolderWatcher::currentBranchChanged,
                            &FolderWatcher::branchListChanged, &FolderWatcher::editionsChanged,
                            &FolderWatcher::teammateCopiesChanged, &FolderWatcher::isCheckingTeammatesChanged})
            connect(watcher, signal, this, &ProjectView::refreshHeader);
        connect(watcher, &FolderWatcher::currentBranchChanged, this, [this] {
            // The suggested-change sheet is for a side line of work only.
            if (QDialog* sheet = openSheet(ProjectSheet::createSuggestion);
                sheet && !m_context.folderWatcher->isOnSideBranch())
                sheet->reject();
        });
    }
    // A change of any project refreshes the header, which then looks up its own record by id.
    if (m_context.projectStore)
        connect(m_context.projectStore, &ProjectStore::projectsChanged, this, &ProjectView::refreshHeader);
    if (m_context.settings) {
        for (auto signal : {&AppSettings::githubTokenChanged, &AppSettings::githubUsernameChanged,
                            &AppSettings::namingStyleChanged})
            connect(m_context.settings, signal, this, &ProjectView::refreshHeader);
        // Shown before the keyring answered (a project opened at start), the screen asked the host with no token.
        connect(m_context.settings, &AppSettings::loaded, this, [this] {
            if (isVisible()) {
                loadSuggestedChanges();
                refreshTeammates();
            }
        });
    }
    if (m_context.events) {
        connect(m_context.events, &AppEvents::openSheet, this, &ProjectView::handleOpenSheet);
        connect(m_context.events, &AppEvents::shortcut, this, &ProjectView::handleShortcut);
    }
    // The signals above report later changes only, so the first state has to be fetched by hand.
    refreshHeader();
}

// The sheets are given the window as parent, not this view, so they would outlive the screen if
// they were not deleted here. Those already closed have left a null pointer behind, and deleting
// null does nothing.
ProjectView::~ProjectView()
{
    for (const QPointer<QDialog>& sheet : std::as_const(m_sheets))
        delete sheet.data();
}

// The store's record wins because it can change while the screen is open. The copy taken at
// construction serves when there is no store or the store no longer holds the project. Its id is
// what every lookup goes by.
Project ProjectView::project() const
{
    if (m_context.projectStore) {
        if (auto stored = m_context.projectStore->project(m_project.id))
            return *stored;
    }
    return m_project;
}

// Without a watcher nothing is known about the folder, and that counts as no changes.
bool ProjectView::hasChanges() const
{
    return m_context.folderWatcher && !m_context.folderWatcher->currentStatus().changedFiles.isEmpty();
}

// Builds the whole state anew instead of patching it, so any signal may lead here in any order.
// Without a watcher the folder fields keep their defaults, and the header does not claim a
// detached head merely because no branch is known.
void ProjectView::refreshHeader()
{
    const Project shown = project();
    ProjectHeaderState state;
    state.project = shown;
    state.canShare = shown.isSynced;
    if (const FolderWatcher* watcher = m_context.folderWatcher) {
        const QString& branch = watcher->currentBranch();
        state.hasChanges = hasChanges();
        // The slash is part of the test: "idea/blue" is an idea branch, "ideas" is not.
        state.isOnIdeaBranch = branch.startsWith(QLatin1String("idea/"));
        state.isOnSideCopy = watcher->isOnSideBranch();
        // An empty branch name from the watcher is read as standing on no branch.
        state.isDetachedHead = branch.isEmpty();
        state.versions.currentBranch = branch;
        state.versions.branchList = watcher->branchList();
        state.versions.editions = watcher->editions();
        state.versions.teammateCopies = watcher->teammateCopies();
        state.versions.isCheckingTeammates = watcher->isCheckingTeammates();
    }
    // Set outside the watcher block because it depends on the project alone. Both parts are
    // needed: a synced project without an address has nothing to ask.
    state.versions.canCheckTeammates = shown.isSynced && shown.remoteURL.has_value();
    m_header->setState(state);
}

void ProjectView::connectBanners()
{
    connect(m_banners, &ProjectBanners::sheetRequested, this, [this](const QString& sheet) { presentSheet(sheet); });
    connect(m_banners, &ProjectBanners::suggestedChangeClicked, this, &ProjectView::presentSuggestedChange);
    connect(m_banners, &ProjectBanners::pickBackUpClicked, this, &ProjectView::pickBackUp);
    connect(m_banners, &ProjectBanners::dismissBackupErrorClicked, this, &ProjectView::dismissBackupError);
    // The banners are the context object, so the connection ends with them. The list is read when
    // the signal fires, which means m_pullRequests must be updated before it is emitted.
    connect(this, &ProjectView::pullRequestsChanged, m_banners, [this] { m_banners->setPullRequests(m_pullRequests); });
    if (m_context.projectStore)
        connect(m_context.projectStore, &ProjectStore::projectsChanged, m_banners,
                [this] { m_banners->setProject(project()); });
}

void ProjectView::connectTimeline()
{
    // A tag chip opens the version popover inside the timeline's own popup frame.
    m_timeline->setTagPopoverFactory([this](const VersionTag& tag, const QString&, std::function<void()> dismiss) {
        auto* popover = new VersionTagPopover(m_context, project(), tag);
        // Turned into a plain child widget, since a window of its own could not sit inside the
        // timeline's frame.
        popover->setWindowFlags(Qt::Widget);
        connect(popover, &VersionTagPopover::dismissed, popover, [dismiss] { dismiss(); });
        return popover;
    });
    connect(m_timeline, &TimelineView::searchToggled, this, &ProjectView::searchToggled);
    connect(m_timeline, &TimelineView::sheetRequested, this,
            [this](const QString& sheet, const std::optional<CommitEntry>& entry) { presentSheet(sheet, entry); });
    connect(m_timeline, &TimelineView::undoFinished, this, [this](bool undone) {
        // An undo that did not happen leaves the recorded time alone.
        if (undone)
            forgetUndoneKelveTime();
    });
    connect(this, &ProjectView::tossedIdeasChanged, m_timeline, [this] { m_timeline->setTossedIdeas(m_tossedIdeas); });
    if (m_context.projectStore)
        connect(m_context.projectStore, &ProjectStore::projectsChanged, m_timeline,
                [this] { m_timeline->setProject(project()); });
}

void ProjectView::forgetUndoneKelveTime()
{
    // The project was last kelved when its newest remaining snapshot was made, not when the undone one was.
    if (!m_context.projectStore || !m_context.folderWatcher || m_context.folderWatcher->commitLog().isEmpty())
        return;
    const Project shown = project();
    const QDateTime newest = m_context.folderWatcher->commitLog().first().date;
    // The time only ever moves back. If the last one says 15:00 and the newest remaining snapshot
    // is from 14:00, 14:00 is stored; a snapshot from 15:30 changes nothing.
    if (shown.lastKelvedAt && newest.isValid() && newest < *shown.lastKelvedAt)
        m_context.projectStore->updateLastKelvedAt(shown.id, newest);
}

// ---- sheets

QDialog* ProjectView::presentSheet(const QString& name, const std::optional<CommitEntry>& entry)
{
    // One sheet per name: a second request returns the open dialog as it is, and its entry is not
    // used.
    if (QDialog* open = openSheet(name))
        return open;
    if (name == ProjectSheet::kelveIt && m_context.folderWatcher
        && m_context.folderWatcher->currentStatus().hasUnmergedPaths) {
        // The snapshot would be refused: say why instead of opening a sheet that cannot succeed.
        showActionError(GitService::unmergedSnapshotRefusal());
        return nullptr;
    }
    // The same condition closes this sheet when the branch changes under it, so the two checks
    // must agree.
    if (name == ProjectSheet::createSuggestion
        && !(m_context.folderWatcher && m_context.folderWatcher->isOnSideBranch()))
        return nullptr;
    const auto route = m_routes.constFind(name);
    if (route == m_routes.constEnd())
        return nullptr;
    // The store's record as it is now: a share since the screen opened gave the project its cloud address.
    const SheetRequest request{m_context, project(), entry,
                               name == ProjectSheet::kelveIt ? m_kelvePrefill : std::nullopt, this, window(),
                               name == ProjectSheet::suggestedChange ? m_presentedChange : std::nullopt};
    // The route runs to its end here and the request dies with this call, so a route has to copy
    // whatever its callbacks need later.
    QDialog* sheet = (*route)(request);
    if (!sheet)
        return nullptr;
    // Closing deletes the dialog. m_sheets holds guarded pointers, so the entry turns null by
    // itself and the name becomes free again.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // A dialog of the window: kept over it and centred on it, with a title bar that offers no minimising.
    sheet->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    sheet->setWindowModality(Qt::WindowModal);
    m_sheets.insert(name, sheet);
    // The message belongs to one sheet. Cleared on finish, whether accepted or rejected, so that
    // the next one does not start with it.
    if (name == ProjectSheet::kelveIt)
        connect(sheet, &QDialog::finished, this, [this] { m_kelvePrefill.reset(); });
    // Returns at once, unlike exec, so the caller gets the dialog while it is still open.
    sheet->open();
    return sheet;
}

QDialog* ProjectView::openSheet(const QString& name) const
{
    // A name never opened gives a default, null pointer, the same answer as for a sheet that has
    // been deleted.
    return m_sheets.value(name).data();
}

void ProjectView::offerEdition(const CommitEntry& entry)
{
    presentSheet(ProjectSheet::startEdition, entry);
}

void ProjectView::setPullRequests(const QList<PullRequest>& list)
{
    // Raised with every change of the list, so that reads started before it are recognised as
    // outdated.
    ++m_pullRequestsGeneration;
    m_pullRequests = list;
    Q_EMIT pullRequestsChanged();
}

void ProjectView::addPullRequest(const PullRequest& created)
{
    ++m_pullRequestsGeneration;
    m_pullRequests.prepend(created);
    Q_EMIT pullRequestsChanged();
}

void ProjectView::removePullRequest(int number)
{
    ++m_pullRequestsGeneration;
    const qsizetype removed = m_pullRequests.removeIf([number](const PullRequest& pr) { return pr.number == number; });
    // An unknown number leaves the list as it was and sends no signal, but the list is still read
    // again below.
    if (removed > 0)
        Q_EMIT pullRequestsChanged();
    // Acting on one may have changed the others (a merge makes another conflict, a teammate added one): read again.
    loadSuggestedChanges();
}

QDialog* ProjectView::presentSuggestedChange(const PullRequest& change)
{
    // presentSheet takes just a name and an entry, so the change travels through this member. It
    // can be cleared right after the call because the sheet is built before presentSheet returns.
    m_presentedChange = change;
    QDialog* sheet = presentSheet(ProjectSheet::suggestedChange);
    m_presentedChange.reset();
    return sheet;
}

bool ProjectView::isSearchOpen() const
{
    return m_timeline->isSearchOpen();
}

void ProjectView::toggleSearch()
{
    m_timeline->toggleSearch();
}

void ProjectView::handleOpenSheet(const QVariantMap& details)
{
    const QVariant id = details.value(AppEvents::projectId);
    // The event reaches the screen whichever project it is meant for. An id of another type, such
    // as a string, is refused rather than converted.
    if (id.metaType() != QMetaType::fromType<QUuid>() || id.value<QUuid>() != m_project.id)
        return;
    const QVariant sheet = details.value(AppEvents::sheet);
    if (!isString(sheet))
        return;
    const QString name = sheet.toString();
    if (name == ProjectSheet::kelveIt) {
        const QVariant prefill = details.value(AppEvents::prefillMessage);
        // Has to be set before presentSheet, which copies it into the request.
        if (isString(prefill))
            m_kelvePrefill = prefill.toString();
        presentSheet(ProjectSheet::kelveIt);
    } else if (name == ProjectSheet::backup) {
        presentSheet(ProjectSheet::backup);
    } else if (name == ProjectSheet::repoDetails) {
        // The details are offered for a synced project only, and names not handled in this chain
        // are ignored.
        if (project().isSynced)
            presentSheet(ProjectSheet::repoDetails);
    }
}

void ProjectView::handleShortcut(const QVariantMap& details)
{
    const QVariant action = details.value(AppEvents::action);
    if (!isString(action))
        return;
    const QString name = action.toString();
    if (name == QLatin1String("kelveIt")) {
        kelveWithFreshStatus();
    } else if (name == QLatin1String("whatChanged")) {
        // With a clean folder, or no watcher to ask, the shortcut does nothing.
        if (hasChanges())
            presentSheet(ProjectSheet::whatChanged);
    } else if (name == QLatin1String("backup")) {
        if (m_context.settings && m_context.settings->isGitHubConnected())
            presentSheet(ProjectSheet::backup);
    } else if (name == QLatin1String("search")) {
        toggleSearch();
    }
}

void ProjectView::kelveWithFreshStatus()
{
    // An open sheet is simply returned by presentSheet, and without a watcher there is no status
    // to refresh, so neither case has anything to wait for.
    if (openSheet(ProjectSheet::kelveIt) != nullptr || !m_context.folderWatcher) {
        presentSheet(ProjectSheet::kelveIt);
        return;
    }
    // The folder as it is now, not as the watcher last saw it: an edit of a moment ago counts.
    [](QPointer<ProjectView> self, QPointer<FolderWatcher> watcher, QString folder) -> QCoro::Task<> {
        co_await watcher->refreshStatus();
        // During the wait the screen may have been closed or hidden, or the watcher pointed at
        // another folder, whose status would say nothing about this project.
        if (!self || !watcher || watcher->watchedURL() != folder || !self->isVisible())
            co_return;
        if (self->hasChanges())
            self->presentSheet(ProjectSheet::kelveIt);
    }(this, m_context.folderWatcher, m_project.path);
}

// ---- actions

void ProjectView::switchBranch(const QString& name)
{
    runVersionAction(VersionAction::switchBranch, name);
}

void ProjectView::makeLocalCopy(const QString& name)
{
    runVersionAction(VersionAction::makeLocalCopy, name);
}

void ProjectView::pickBackUp()
{
    runVersionAction(VersionAction::pickBackUp, {});
}

void ProjectView::runVersionAction(VersionAction action, const QString& name)
{
    if (!m_context.folderWatcher)
        return;
    // The returned task is dropped. It has already started and carries on by itself, which is why
    // it takes guarded pointers and a copy of the path.
    versionActionTask(this, m_context.folderWatcher, project().path, static_cast<int>(action), name);
}

// There are three answers: no value means do not check at all, an empty string means check without
// a token, and anything else is the token to send. With a GitHub token stored, a remote on some
// other host gives the empty string; without one it gives no value.
std::optional<QString> ProjectView::teammatesToken(const QString& remoteURL, const AppSettings& settings)
{
    switch (remoteHostKind(remoteURL)) {
    case RemoteHost::Bitbucket:
        return settings.bitbucketToken().isEmpty() ? std::nullopt : std::optional(settings.bitbucketToken());
    case RemoteHost::GitHub:
        return settings.githubToken().isEmpty() ? std::nullopt : std::optional(settings.githubToken());
    case RemoteHost::Other:
        // A token goes only to its own host: another host is checked without one.
        return settings.githubToken().isEmpty() ? std::nullopt : std::optional(QString());
    }
    return std::nullopt;
}

void ProjectView::refreshTeammates()
{
    const Project shown = project();
    if (!shown.isSynced || !shown.remoteURL || !m_context.settings || !m_context.folderWatcher)
        return;
    const auto token = teammatesToken(*shown.remoteURL, *m_context.settings);
    // Tests for a missing value, not for an empty token: the empty one passes and the check runs
    // without it.
    if (!token)
        return;
    m_context.folderWatcher->checkTeammates(*token, *shown.remoteURL);
}

void ProjectView::loadSuggestedChanges()
{
    const Project shown = project();
    if (!shown.isSynced || !shown.remoteURL || !m_context.settings)
        return;
    // Any host that is not Bitbucket is judged by the GitHub connection here.
    const bool connected = remoteHostKind(*shown.remoteURL) == RemoteHost::Bitbucket
        ? m_context.settings->isBitbucketConnected()
        : m_context.settings->isGitHubConnected();
    if (!connected)
        return;
    std::shared_ptr<PullRequestProviding> provider = makePullRequestProvider(*shown.remoteURL, *m_context.settings);
    if (!provider)
        return;
    // Raised before the read starts, so this read carries the newest number. With two in a row, 7
    // and then 8, the answer to 7 is dropped even if it arrives last.
    loadPullRequestsTask(this, std::move(provider), ++m_pullRequestsGeneration);
}

void ProjectView::setTossedIdeas(QList<TossedIdea> ideas, quint64 showing)
{
    // Each show and each hide moves m_showing on, so a record read for an earlier showing is
    // thrown away, and the current showing has started a read of its own.
    if (showing != m_showing)
        return;
    m_tossedIdeas = std::move(ideas);
    Q_EMIT tossedIdeasChanged();
}

void ProjectView::dismissBackupError()
{
    if (m_context.projectStore)
        m_context.projectStore->setLastBackupError(m_project.id, std::nullopt);
}

QString ProjectView::actionError() const
{
    // Asks isHidden and not isVisible, which would also be false while the screen itself is not
    // shown and would lose an error that is still set.
    return m_errorRow->isHidden() ? QString() : m_errorText->text();
}

void ProjectView::showActionError(const QString& text)
{
    m_errorText->setText(text);
    // An empty text is the way to dismiss the row, used by the cross and by an action that
    // succeeded.
    m_errorRow->setVisible(!text.isEmpty());
}

// ---- showing

void ProjectView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, for instance when a minimised window is
    // restored. They are not a new visit and must not start the reads again.
    if (event->spontaneous())
        return;
    const quint64 showing = ++m_showing;
    loadTossedIdeasTask(this, m_project.path, showing);
    QTimer::singleShot(appearDelayMs, this, [this, showing] {
        // Hidden within the delay, the number no longer matches and nothing is announced. The
        // second test keeps the signal from being sent twice for one appearance.
        if (showing != m_showing || m_appeared)
            return;
        m_appeared = true;
        Q_EMIT appearedChanged(true);
    });
    loadSuggestedChanges();
    refreshTeammates();
}

void ProjectView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (event->spontaneous())
        return;
    // Cancels the pending appearance timer and any tossed-ideas read still under way, as both
    // compare their number with this one.
    ++m_showing;
    // The end is announced only if the start was, so listeners get the two signals in pairs.
    if (m_appeared) {
        m_appeared = false;
        Q_EMIT appearedChanged(false);
    }
}

void ProjectView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The colour is looked up for this widget at each paint, so no stored colour has to be kept in
    // step.
    p.fillRect(rect(), Palette::background.in(this));
}
