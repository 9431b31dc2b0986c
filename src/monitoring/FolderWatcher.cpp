#include "monitoring/FolderWatcher.h"

#include "git/GitEditions.h"
#include "git/GitError.h"
#include "git/GitSetup.h"
#include "git/GitTeammates.h"
#include "git/GitText.h"
#include "git/GitTimeline.h"
#include "monitoring/HistoryUpkeep.h"
#include "platform/FolderEvents.h"
#include "platform/Sleep.h"
#include "platform/TreeChanges.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSet>
#include <QTimer>
#include <algorithm>
#include <coroutine>

using namespace std::chrono_literals;

namespace {

const QString pendingId = QStringLiteral("pending");
// About one frame: what opening a project starts after its first page waits this long for the rows to be drawn.
constexpr std::chrono::milliseconds paintTurn{16};
constexpr std::chrono::milliseconds walkWait{2};

// The value of a git read, or nothing when it failed.
template <typename T>
QCoro::Task<std::optional<T>> settle(QCoro::Task<T> task)
{
    try {
        co_return co_await task;
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

QString describe(const std::exception& error)
{
    if (const auto* appError = dynamic_cast<const AppError*>(&error))
        return appError->errorDescription();
    return QString::fromUtf8(error.what());
}

bool isMainName(const QString& name)
{
    return name == QLatin1String("main") || name == QLatin1String("master");
}

} // namespace

// A loop's cancellation flag and its cancellable sleep.
struct FolderWatcher::LoopToken {
    bool cancelled = false;
    QTimer timer;
    std::coroutine_handle<> sleeper;

    LoopToken()
    {
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, [this] { wake(); });
    }

    void wake()
    {
        if (auto handle = std::exchange(sleeper, {}))
            handle.resume();
    }

    void cancel()
    {
        cancelled = true;
        timer.stop();
        wake();
    }

    auto sleep(std::chrono::milliseconds interval)
    {
        struct Sleep {
            LoopToken* token;
            std::chrono::milliseconds interval;
            bool await_ready() const noexcept { return token->cancelled; }
            void await_suspend(std::coroutine_handle<> handle)
            {
                token->sleeper = handle;
                token->timer.start(interval);
            }
            void await_resume() const noexcept {}
        };
        return Sleep{this, interval};
    }
};

FolderWatcher::FolderWatcher(QObject* parent) : FolderWatcher(*new ProjectCache, parent)
{
    m_ownCache.reset(m_cache);
}

FolderWatcher::FolderWatcher(ProjectCache& cache, QObject* parent) : QObject(parent), m_cache(&cache)
{
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(500ms);
    connect(&m_debounce, &QTimer::timeout, this, &FolderWatcher::onDebounceFired);
    m_events = new FolderEvents(this);
    connect(m_events, &FolderEvents::changed, this, &FolderWatcher::onFolderEvent);
    m_upkeep = new HistoryUpkeep(this);
    m_tree = new TreeChanges(this);
    // A page read ahead continues what is loaded, from the branches as they were: any change of those lets it go,
    // and so does an action (a pause), which changes history.
    for (auto signal : {&FolderWatcher::commitLogReset, &FolderWatcher::branchListChanged,
                        &FolderWatcher::currentBranchChanged, &FolderWatcher::hasMoreCommitsChanged,
                        &FolderWatcher::isPausedChanged})
        connect(this, signal, this, &FolderWatcher::dropPageReadAhead);
    connect(this, &FolderWatcher::commitsInserted, this, &FolderWatcher::dropPageReadAhead);
    connect(this, &FolderWatcher::commitLogReset, this, &FolderWatcher::forgetWalk);
    connect(this, &FolderWatcher::commitsInserted, this, [this](int first) {
        if (first == 0)
            forgetWalk(); // rows above the walked ones
    });
    // The end of a pause is the end of an action (a commit, a fetch): the commit-graph and index catch up.
    connect(this, &FolderWatcher::isPausedChanged, this, [this] {
        m_upkeep->setPaused(m_isPaused);
        if (!m_isPaused) {
            m_upkeep->updateCommitGraph();
            m_upkeep->refreshIndex();
        }
    });
}

FolderWatcher::~FolderWatcher()
{
    m_debounce.stop();
    if (m_pollToken)
        m_pollToken->cancel();
    if (m_backfillToken)
        m_backfillToken->cancel();
    m_events->close();
}

void FolderWatcher::setIntervals(std::chrono::milliseconds poll, std::chrono::milliseconds debounce)
{
    m_pollInterval = poll;
    m_debounce.setInterval(debounce);
}

bool FolderWatcher::current(const Guard& watcher, quint64 epoch)
{
    return watcher && watcher->m_epoch == epoch;
}

int FolderWatcher::fileDescriptor() const
{
    return m_events->fileDescriptor();
}

bool FolderWatcher::isOnSideBranch() const
{
    if (m_currentBranch.isEmpty() || isMainName(m_currentBranch))
        return false;
    return !m_currentBranch.startsWith(QLatin1String("release/"));
}

std::optional<int> FolderWatcher::changedFileCount(const QString& folder)
{
    if (!m_watchedURL || *m_watchedURL != folder || m_isPaused || !m_statusSeen || !m_tree->isUnchanged(folder))
        return std::nullopt;
    return int(m_currentStatus.changedFiles.size());
}

// ---- start, stop, cache, pause ---------------------------------------------------------------------------

void FolderWatcher::startWatching(const QString& folder)
{
    stopWatching();
    ++m_epoch;
    const quint64 epoch = m_epoch;
    setWatchedURL(folder);
    setGitError(std::nullopt);
    m_tree->keepOnly({folder});

    const bool rowsShown = m_cache->contains(folder);
    if (auto found = m_cache->take(folder)) {
        const CachedProject& entry = *found;
        resetCommitLog(entry.commitLog);
        setCurrentBranch(entry.currentBranch);
        setBranchList(entry.branchList);
        setTags(entry.tags);
        setEditions(entry.editions);
        setHasMoreCommits(entry.hasMoreCommits);
        setCurrentStatus(entry.currentStatus);
        setIsLoading(false);
        setIsRefreshing(true);
    } else {
        setIsLoading(true);
    }

    m_upkeep->setFolder(folder);
    // Without rows to show yet, the first page and the status the screen shows with it go first; the rest
    // starts once they are drawn.
    if (rowsShown)
        startOpeningWork(folder);
    startLoadTask(Guard(this), epoch, !rowsShown);
    refreshStatusTask(Guard(this), true);
    startMonitoring(folder);
    startPolling();
    setIsWatching(true);
}

void FolderWatcher::startOpeningWork(const QString& folder)
{
    pruneWorktreesTask(folder);
    m_upkeep->updateCommitGraph();
    m_upkeep->refreshIndex();
    autoStashTask(Guard(this), m_epoch, folder);
}

void FolderWatcher::stopWatching()
{
    m_debounce.stop();
    if (m_pollToken)
        m_pollToken->cancel();
    m_pollToken.reset();
    m_pollTask.reset();
    if (m_backfillToken)
        m_backfillToken->cancel();
    m_backfillToken.reset();
    m_backfillTask.reset();
    m_events->close();
    m_upkeep->setFolder(std::nullopt);
    m_tree->keepOnly({});
    m_statusSeen = false;

    if (m_watchedURL && !m_commitLog.isEmpty()) {
        m_cache->keep(*m_watchedURL, CachedProject{m_commitLog, m_currentBranch, m_branchList, m_tags, m_editions,
                                                   m_hasMoreCommits, m_currentStatus, {}});
    }

    // Whatever is still running for the folder being left drops its results.
    ++m_epoch;
    m_pageLoading = false;
    m_pageRead.reset();
    m_loadingLists = false;
    setWatchedURL(std::nullopt);
    setIsWatching(false);

    setCurrentStatus(RepoStatus::empty());
    resetCommitLog({});
    setCurrentBranch(QStringLiteral("main"));
    setBranchSwitchNotice(std::nullopt);
    m_hasObservedBranch = false;
    setHasMoreCommits(false);
    setBranchList({});
    setTags({});
    setEditions({});
    setTeammateCopies({});
    setIsCheckingTeammates(false);
    setIsRefreshing(false);
    setHasStashedWork(false);
    setGitError(std::nullopt);
}

QCoro::Task<> FolderWatcher::pauseAndWait()
{
    setIsPaused(true);
    m_debounce.stop();
    auto pollToken = std::exchange(m_pollToken, nullptr);
    auto pollTask = std::exchange(m_pollTask, std::nullopt);
    auto backfillToken = std::exchange(m_backfillToken, nullptr);
    auto backfill = std::exchange(m_backfillTask, std::nullopt);
    if (pollToken)
        pollToken->cancel();
    if (backfillToken)
        backfillToken->cancel();
    auto indexFree = m_upkeep->untilIndexFree(); // an index refresh holds the index lock
    // From here on nothing of this watcher is touched: it may go away while we wait.
    if (pollTask)
        co_await *pollTask;
    if (backfill)
        co_await *backfill;
    co_await indexFree;
}

QCoro::Task<> FolderWatcher::pruneWorktreesTask(QString folder)
{
    const auto prunable = co_await settle(GitService::hasPrunableWorktrees(folder));
    if (!prunable.value_or(false))
        co_return;
    try {
        co_await GitService::pruneWorktrees(folder);
    } catch (const std::exception&) {
    }
}

QCoro::Task<> FolderWatcher::startLoadTask(Guard watcher, quint64 epoch, bool opening)
{
    co_await loadAllTask(watcher, opening);
    if (current(watcher, epoch)) {
        watcher->m_loadingLists = false;
        watcher->setIsLoading(false);
        watcher->setIsRefreshing(false);
    } else if (watcher && !watcher->m_watchedURL) {
        // Stopped meanwhile and nothing else loading: no spinner left behind.
        watcher->setIsLoading(false);
    }
}

QCoro::Task<> FolderWatcher::autoStashTask(Guard watcher, quint64 epoch, QString folder)
{
    const auto stashed = co_await settle(GitService::hasAutoStash(folder));
    if (current(watcher, epoch))
        watcher->setHasStashedWork(stashed.value_or(false));
}

// ---- folder events, poll, status refresh -----------------------------------------------------------------

void FolderWatcher::startMonitoring(const QString& path)
{
    m_events->open(path);
}

void FolderWatcher::onFolderEvent()
{
    if (m_isPaused)
        return;
    m_debounce.start(); // restarts a pending delay
}

void FolderWatcher::onDebounceFired()
{
    if (!m_isPaused)
        refreshStatusTask(Guard(this));
}

void FolderWatcher::startPolling()
{
    // A loop left running here could never be stopped again.
    if (m_pollToken)
        m_pollToken->cancel();
    m_pollToken = std::make_shared<LoopToken>();
    m_pollTask = pollLoop(Guard(this), m_pollToken, m_pollInterval);
}

QCoro::Task<> FolderWatcher::pollLoop(Guard watcher, std::shared_ptr<LoopToken> token,
                                      std::chrono::milliseconds interval)
{
    for (;;) {
        if (token->cancelled)
            co_return;
        co_await token->sleep(interval);
        if (token->cancelled)
            co_return;
        if (watcher && !watcher->m_isPaused)
            co_await pollStatusTask(watcher);
    }
}

QCoro::Task<> FolderWatcher::pollStatus()
{
    return pollStatusTask(Guard(this));
}

QCoro::Task<> FolderWatcher::pollStatusTask(Guard watcher)
{
    if (!watcher || !watcher->m_watchedURL)
        co_return;
    if (watcher->m_statusSeen && watcher->m_tree->isUnchanged(*watcher->m_watchedURL))
        co_return;
    co_await refreshStatusTask(watcher);
}

QCoro::Task<> FolderWatcher::refreshStatus()
{
    return refreshStatusTask(Guard(this));
}

QCoro::Task<> FolderWatcher::refreshStatusTask(Guard watcher, bool historyWithLoad)
{
    if (!watcher || !watcher->m_watchedURL)
        co_return;
    // One read at a time: an answer that ends after a newer one would stand over it. A refresh asked for while
    // one runs (which may have looked before what it is for) has the folder read again after it, and ends then.
    const quint64 epoch = watcher->m_epoch;
    if (const auto reads = watcher->m_statusReads; reads && reads->epoch == epoch && !reads->done) {
        reads->again = true;
        struct Wait {
            std::shared_ptr<StatusReads> reads;
            bool await_ready() const noexcept { return reads->done; }
            void await_suspend(std::coroutine_handle<> handle) { reads->waiters.push_back(handle); }
            void await_resume() const noexcept {}
        };
        co_await Wait{reads};
        co_return;
    }
    const auto reads = std::make_shared<StatusReads>();
    reads->epoch = epoch;
    watcher->m_statusReads = reads;
    do {
        reads->again = false;
        co_await readStatusTask(watcher, std::exchange(historyWithLoad, false));
    } while (reads->again && current(watcher, epoch));
    reads->done = true;
    if (watcher && watcher->m_statusReads == reads)
        watcher->m_statusReads.reset();
    for (auto waiter : std::exchange(reads->waiters, {}))
        waiter.resume();
}

QCoro::Task<> FolderWatcher::readStatusTask(Guard watcher, bool historyWithLoad)
{
    if (!watcher || !watcher->m_watchedURL)
        co_return;
    const QString folder = *watcher->m_watchedURL;
    const quint64 epoch = watcher->m_epoch;
    // What changes from here on is for the next refresh; one that does not read everything leaves the tree
    // counted as changed. While the tree's watches are being set up a change would go unseen, and the next look
    // would read everything again: the reads start once the watches are in place.
    watcher->m_tree->markSeen(folder);
    while (watcher->m_tree->isWalking(folder)) {
        co_await sleepPrecisely(walkWait);
        if (!current(watcher, epoch))
            co_return;
        watcher->m_tree->markSeen(folder);
    }
    struct Unread {
        Guard watcher;
        QString folder;
        bool read = false;
        ~Unread()
        {
            if (!read && watcher)
                watcher->m_tree->markChanged(folder);
        }
    } unread{watcher, folder};

    // The files and the checked-out branch from one run.
    std::optional<GitService::StatusAndBranch> read;
    QString failure;
    try {
        read = co_await GitService::statusAndBranch(folder);
    } catch (const std::exception& error) {
        failure = describe(error);
    }
    if (!current(watcher, epoch))
        co_return;
    if (!read) {
        watcher->applyReadError(failure);
        co_return;
    }
    if (read->status.fingerprint() != watcher->m_currentStatus.fingerprint())
        watcher->setCurrentStatus(std::move(read->status));
    // An index written since the last refresh (a checkout, a commit, another program) may hold racily clean
    // entries that every later status would hash again. While an opening's first page is being read, the refresh
    // waits for its rows, with the rest of the opening's upkeep.
    if (!watcher->m_isPaused && !watcher->m_isLoading)
        watcher->m_upkeep->refreshIndex();
    if (const QString branch = std::move(read->branch); branch != watcher->m_currentBranch) {
        const QString old = watcher->m_currentBranch;
        watcher->setCurrentBranch(branch);
        if (watcher->m_hasObservedBranch && !watcher->m_ownBranchSwitch)
            watcher->setBranchSwitchNotice(branchSwitchNotice(old, branch));
        else // a notice of an earlier switch speaks of the branch just left
            watcher->setBranchSwitchNotice(std::nullopt);
    }
    watcher->m_hasObservedBranch = true;
    watcher->m_ownBranchSwitch = false;
    watcher->setIsInConflictState(QFileInfo::exists(folder + QStringLiteral("/.git/MERGE_HEAD")));
    if (watcher->m_gitError)
        watcher->setGitError(std::nullopt);
    // The load that opening starts beside this read brings the branches and the newest page itself.
    unread.read = historyWithLoad || (co_await followHistoryTask(watcher, epoch, folder) && current(watcher, epoch));
    if (unread.read)
        watcher->m_statusSeen = true;
}

QCoro::Task<bool> FolderWatcher::followHistoryTask(Guard watcher, quint64 epoch, QString folder)
{
    // Loads, pages and the pending entry bring their own rows; a pause hands the folder to an action.
    const auto busy = [&] {
        return !current(watcher, epoch) || watcher->m_isPaused || watcher->m_isLoading || watcher->m_isRefreshing
            || watcher->m_loadingLists || watcher->m_pageLoading || watcher->m_shownIds.contains(pendingId);
    };
    if (busy() || watcher->m_following)
        co_return false;
    watcher->m_following = true;
    auto tips = co_await settle(GitService::branches(folder));
    if (!watcher)
        co_return false;
    watcher->m_following = false;
    if (busy() || !tips)
        co_return false;
    if (*tips == watcher->m_branchList)
        co_return true;
    watcher->m_following = true;
    auto page = co_await settle(GitService::commits(folder, pageSize, 0));
    if (!watcher)
        co_return false;
    watcher->m_following = false;
    if (busy() || !page)
        co_return false;
    watcher->setBranchList(std::move(*tips));
    watcher->takeNewestPage(std::move(*page));
    watcher->restartBackfill(folder);
    co_return true;
}

QString FolderWatcher::historyErrorText()
{
    return QStringLiteral("Something went wrong with this project\u2019s version history. Try removing and "
                          "re-adding the project, or contact support if this keeps happening.");
}

QString FolderWatcher::readingErrorText()
{
    return QStringLiteral("VimboKelve is having trouble reading this project. Try closing and reopening it.");
}

void FolderWatcher::applyReadError(const QString& description)
{
    const QString text = description.toLower();
    if (text.contains(QLatin1String("not a git repository")) || text.contains(QLatin1String("worktree")))
        setGitError(historyErrorText());
    else if (!m_gitError)
        setGitError(readingErrorText());
}

QString FolderWatcher::branchSwitchNotice(const QString& from, const QString& to)
{
    const QString a = branchDisplayName(from);
    const QString b = branchDisplayName(to);
    if (to.isEmpty())
        return QStringLiteral("You're now viewing an older version. Your latest work is safe \u2014 switch back to "
                              "keep editing it.");
    // Coming from an older version there is no name to speak of: the notice of the new branch alone.
    if (isMainName(to) && (isMainName(from) || from.isEmpty()))
        return QStringLiteral("You're now on your main version.");
    if (isMainName(to))
        return QStringLiteral("You're back on your main version. The saves you made on \u201C") + a
            + QStringLiteral("\u201D are safe on that side copy \u2014 switch back any time to see them.");
    if (isMainName(from) || from.isEmpty())
        return QStringLiteral("You're now working on the side copy \u201C") + b
            + QStringLiteral("\u201D. Your main version stays untouched until you bring this back.");
    return QStringLiteral("You're now on \u201C") + b + QStringLiteral("\u201D. Your work on \u201C") + a
        + QStringLiteral("\u201D is safe \u2014 switch back any time to see it.");
}

// ---- full load, paging, backfill, pending entry ----------------------------------------------------------

QCoro::Task<> FolderWatcher::loadAll()
{
    return loadAllTask(Guard(this));
}

QCoro::Task<> FolderWatcher::refreshAll()
{
    auto status = refreshStatusTask(Guard(this));
    auto load = loadAllTask(Guard(this));
    co_await status;
    co_await load;
}

QCoro::Task<> FolderWatcher::loadAllTask(Guard watcher, bool opening)
{
    if (!watcher || !watcher->m_watchedURL)
        co_return;
    const QString folder = *watcher->m_watchedURL;
    const quint64 epoch = watcher->m_epoch;

    // The first page comes with what its rows show: the file counts of its first rows, the branches and the
    // tags are read beside it and applied with it, so the rows are drawn once, as they stay. Opening, the rows
    // wait only for their own tags: git's list of references says which those are without reading any, and the
    // whole list, which reads every tagged commit, follows the rows. Nor do they wait for the file counts, which
    // are read once they are drawn, not to share the cores with the reads they wait for: a row without one shows
    // its date alone, on the same line, and takes the count in place when it comes.
    using TagsRead = QCoro::Task<std::optional<QList<VersionTag>>>;
    auto commitsRead = settle(GitService::commits(folder, pageSize, 0));
    std::optional<CountsRead> countsRead;
    if (!opening)
        countsRead.emplace(settle(GitService::filesChangedCounts(folder, backfillDepth)));
    auto branchesRead = settle(GitService::branches(folder));
    std::optional<TagsRead> tagsRead;
    std::optional<QCoro::Task<std::optional<QList<GitService::TagTarget>>>> targetsRead;
    if (opening)
        targetsRead.emplace(settle(GitService::tagTargets(folder)));
    else
        tagsRead.emplace(settle(GitService::versionTags(folder)));
    auto commits = co_await commitsRead;
    auto branches = co_await branchesRead;
    std::optional<QList<VersionTag>> tags;
    bool allTags = !opening;
    if (tagsRead) {
        tags = co_await *tagsRead;
    } else {
        const auto targets = co_await *targetsRead;
        if (!current(watcher, epoch))
            co_return;
        if (targets && commits) {
            QSet<QString> shown;
            for (const CommitEntry& entry : std::as_const(*commits))
                shown.insert(entry.fullHash);
            // When the page holds every tag (or there is none), its tags are the whole list.
            allTags = std::all_of(targets->cbegin(), targets->cend(),
                                  [&](const GitService::TagTarget& tag) { return shown.contains(tag.target); });
            tags = co_await settle(GitService::versionTagsOn(folder, *targets, std::move(shown)));
        }
        if (!tags) {
            tags = co_await settle(GitService::versionTags(folder));
            allTags = true;
        }
    }
    std::optional<QHash<QString, int>> counts;
    if (countsRead)
        counts = co_await *countsRead;
    if (!current(watcher, epoch))
        co_return;
    // A refresh may count on these reads for the history: unread, the next look reads it.
    if (!commits || !branches)
        watcher->m_tree->markChanged(folder);
    if (branches && *branches != watcher->m_branchList)
        watcher->setBranchList(std::move(*branches));
    if (tags)
        watcher->setTags(std::move(*tags));
    if (commits) {
        if (counts) {
            for (CommitEntry& entry : *commits) {
                if (const auto found = counts->constFind(entry.id); found != counts->constEnd())
                    entry.filesChanged = *found;
            }
        }
        const bool full = commits->size() == pageSize;
        watcher->resetCommitLog(std::move(*commits));
        watcher->setHasMoreCommits(full);
        if (counts)
            watcher->m_countedAt = watcher->m_logChanges;
    }
    const quint64 shownAt = watcher->m_logChanges;
    if (opening) {
        // The rows show where they stay; the lists that follow them load behind them (no refresh is shown:
        // nothing on screen is out of date).
        watcher->m_loadingLists = true;
        watcher->setIsLoading(false);
        co_await sleepPrecisely(paintTurn); // the rows are drawn first
        if (!current(watcher, epoch))
            co_return;
        // Their file counts next, then the opening's upkeep, which would share the cores with them.
        if (commits) {
            const auto late = co_await settle(GitService::filesChangedCounts(folder, backfillDepth));
            if (!current(watcher, epoch))
                co_return;
            if (late)
                watcher->applyFileCounts(*late, shownAt);
        }
        watcher->startOpeningWork(folder);
    }
    if (!commits)
        co_return;
    std::optional<TagsRead> allTagsRead;
    if (!allTags)
        allTagsRead.emplace(settle(GitService::versionTags(folder)));
    auto editions = co_await settle(GitService::listEditions(folder));
    if (!current(watcher, epoch))
        co_return;
    if (editions)
        watcher->setEditions(std::move(*editions));
    if (!allTagsRead)
        co_return;
    auto all = co_await *allTagsRead;
    if (current(watcher, epoch) && all)
        watcher->setTags(std::move(*all));
}

// The read of the next page: `wanted` once the person asked for it; `page` is what a read ahead brought.
struct FolderWatcher::PageRead {
    bool wanted = false;
    bool finished = false;
    std::optional<QList<CommitEntry>> page;
};

void FolderWatcher::loadMoreCommits()
{
    // One page at a time: a second call while one loads would read the same page again.
    if (!m_watchedURL || m_pageLoading)
        return;
    if (m_pageRead && m_pageRead->finished && m_pageRead->page) {
        auto page = std::move(*std::exchange(m_pageRead, {})->page);
        showPage(*m_watchedURL, std::move(page));
        return;
    }
    m_pageLoading = true;
    if (m_pageRead && !m_pageRead->finished) {
        m_pageRead->wanted = true; // the read ahead under way brings it
        return;
    }
    m_pageRead = std::make_shared<PageRead>();
    m_pageRead->wanted = true;
    readPageTask(Guard(this), m_epoch, *m_watchedURL, m_pageRead);
}

void FolderWatcher::readAheadCommits()
{
    // Not while the entry being committed stands in for its commit.
    if (!m_watchedURL || !m_hasMoreCommits || m_pageRead || m_pageLoading || m_isLoading || m_isPaused
        || m_commitLog.isEmpty() || m_shownIds.contains(pendingId))
        return;
    m_pageRead = std::make_shared<PageRead>();
    readPageTask(Guard(this), m_epoch, *m_watchedURL, m_pageRead);
}

bool FolderWatcher::hasPageReadAhead() const
{
    return m_pageRead && m_pageRead->finished && m_pageRead->page;
}

void FolderWatcher::dropPageReadAhead()
{
    // A page the person asked for is shown as it comes (rows already shown are skipped).
    if (m_pageRead && !m_pageRead->wanted)
        m_pageRead.reset();
}

void FolderWatcher::forgetWalk()
{
    m_walk.reset();
    ++m_logChanges;
}

QCoro::Task<> FolderWatcher::readPageTask(Guard watcher, quint64 epoch, QString folder, std::shared_ptr<PageRead> read)
{
    // The walk goes with the read and comes back when the log is still what it was brought up to.
    auto walk = std::exchange(watcher->m_walk, {});
    if (!walk)
        walk = std::make_shared<GitService::WalkState>();
    const quint64 changes = watcher->m_logChanges;
    auto page = co_await settle(GitService::commitsAfter(folder, watcher->m_commitLog, pageSize, walk));
    if (!current(watcher, epoch))
        co_return;
    if (watcher->m_logChanges == changes && !watcher->m_walk)
        watcher->m_walk = std::move(walk);
    if (watcher->m_pageRead != read)
        co_return; // let go of
    read->finished = true;
    if (!read->wanted) {
        if (page)
            read->page = std::move(page);
        else
            watcher->m_pageRead.reset(); // a click reads again
        co_return;
    }
    watcher->m_pageRead.reset();
    watcher->m_pageLoading = false;
    if (page)
        watcher->showPage(folder, std::move(*page));
}

void FolderWatcher::showPage(const QString& folder, QList<CommitEntry> page)
{
    const bool full = page.size() == pageSize;
    appendCommits(std::move(page));
    setHasMoreCommits(full);
    // The counts are of the newest rows, which a page at the end leaves as they were: read again only when the
    // last read was not of them (they changed since, or it failed or was stopped).
    if (m_countedAt != m_logChanges)
        restartBackfill(folder);
}

void FolderWatcher::restartBackfill(const QString& folder)
{
    if (m_backfillToken)
        m_backfillToken->cancel();
    m_backfillToken = std::make_shared<LoopToken>();
    m_backfillTask = backfillTask(Guard(this), m_epoch, settle(GitService::filesChangedCounts(folder, backfillDepth)),
                                  m_backfillToken);
}

QCoro::Task<> FolderWatcher::backfillTask(Guard watcher, quint64 epoch, CountsRead countsRead,
                                          std::shared_ptr<LoopToken> token)
{
    const quint64 changes = watcher->m_logChanges;
    const auto counts = co_await countsRead;
    if (token->cancelled || !current(watcher, epoch) || !counts)
        co_return;
    watcher->applyFileCounts(*counts, changes);
}

void FolderWatcher::applyFileCounts(const QHash<QString, int>& counts, quint64 readAt)
{
    // Read for the newest rows as they stand: the next page needs them read again only when those rows changed.
    if (readAt == m_logChanges)
        m_countedAt = readAt;
    // Each run of changed rows is announced once. The counts are of the newest entries: the rows are walked from the
    // top until each is found, and written to only where one changed (a page being read shares the list).
    const QList<CommitEntry>& log = std::as_const(m_commitLog);
    qsizetype left = counts.size();
    int runStart = -1;
    bool changed = false;
    for (int row = 0; row <= int(log.size()) && (left > 0 || runStart >= 0); ++row) {
        bool rowChanged = false;
        if (row < int(log.size()) && left > 0) {
            const auto found = counts.constFind(log[row].id);
            if (found != counts.constEnd()) {
                --left;
                if (log[row].filesChanged != *found) {
                    m_commitLog[row].filesChanged = *found;
                    rowChanged = changed = true;
                }
            }
        }
        if (rowChanged && runStart < 0)
            runStart = row;
        if (!rowChanged && runStart >= 0) {
            Q_EMIT commitsChanged(runStart, row - 1);
            runStart = -1;
        }
    }
    if (changed)
        Q_EMIT commitLogChanged();
}

void FolderWatcher::insertPendingCommit(const QString& message)
{
    if (!m_watchedURL)
        return;
    CommitEntry entry;
    entry.id = pendingId;
    entry.fullHash = pendingId;
    entry.message = message;
    entry.date = QDateTime::currentDateTime();
    entry.filesChanged = int(m_currentStatus.changedFiles.size());
    if (!m_commitLog.isEmpty())
        entry.parentHashes = {m_commitLog.first().id};
    m_commitLog.prepend(std::move(entry));
    m_shownIds.insert(pendingId);
    Q_EMIT commitsInserted(0, 1);
    Q_EMIT commitLogChanged();
    upsertBranch(m_currentBranch, pendingId);
    pendingCommitTask(Guard(this), m_epoch, *m_watchedURL);
}

QCoro::Task<> FolderWatcher::pendingCommitTask(Guard watcher, quint64 epoch, QString folder)
{
    co_await refreshStatusTask(watcher);
    if (!current(watcher, epoch))
        co_return;
    auto newest = co_await settle(GitService::commits(folder, 1, 0));
    if (!current(watcher, epoch) || !newest || newest->isEmpty())
        co_return;
    auto& log = watcher->m_commitLog;
    if (log.isEmpty() || log.first().id != pendingId)
        co_return;
    watcher->dropPageReadAhead();
    watcher->forgetWalk();
    watcher->m_shownIds.remove(pendingId);
    watcher->m_shownIds.insert(newest->first().id);
    log.first() = newest->first();
    Q_EMIT watcher->commitsChanged(0, 0);
    Q_EMIT watcher->commitLogChanged();
    watcher->m_upkeep->updateCommitGraph();
    watcher->upsertBranch(watcher->m_currentBranch, newest->first().id);
    // The log line carries no file count: the back-fill reads it.
    watcher->restartBackfill(folder);
}

void FolderWatcher::upsertBranch(const QString& name, const QString& tipHash)
{
    if (name.isEmpty())
        return;
    for (auto& branch : m_branchList) {
        if (branch.name == name) {
            branch.tipHash = tipHash;
            Q_EMIT branchListChanged();
            return;
        }
    }
    m_branchList.append({name, tipHash});
    Q_EMIT branchListChanged();
}

// ---- teammates' copies ----------------------------------------------------------------------------------

QCoro::Task<> FolderWatcher::checkTeammates(QString token, QString remoteURL)
{
    return checkTeammatesTask(Guard(this), std::move(token), std::move(remoteURL));
}

QCoro::Task<> FolderWatcher::checkTeammatesTask(Guard watcher, QString token, QString remoteURL)
{
    if (!watcher || !watcher->m_watchedURL)
        co_return;
    const QString folder = *watcher->m_watchedURL;
    const quint64 epoch = watcher->m_epoch;
    watcher->setIsCheckingTeammates(true);

    try {
        co_await GitService::fetchTeammates(folder, remoteURL, token);
    } catch (const std::exception&) {
        // The refs already in the folder are listed instead.
    }
    if (!current(watcher, epoch))
        co_return;
    watcher->m_upkeep->updateCommitGraph();
    const auto rows = co_await settle(GitService::teammateCopies(folder));
    if (!current(watcher, epoch))
        co_return;

    QSet<QString> local;
    for (const auto& branch : std::as_const(watcher->m_branchList))
        local.insert(branch.name);

    QList<TeammateCopy> copies;
    for (const auto& row : rows.value_or(QList<TeammateRow>{})) {
        if (!row.branchName.startsWith(QLatin1String("origin/")))
            continue;
        const QString name = row.branchName.mid(7);
        if (name.isEmpty() || name == QLatin1String("HEAD") || isMainName(name) || local.contains(name))
            continue;
        TeammateCopy copy;
        copy.id = name;
        copy.branchName = name;
        copy.displayName = branchDisplayName(name);
        copy.authorName = row.authorName;
        copy.tipHash = row.tipHash;
        copy.date = GitService::readIsoDateTime(row.date);
        copies.append(std::move(copy));
    }
    std::stable_sort(copies.begin(), copies.end(), [](const TeammateCopy& a, const TeammateCopy& b) {
        if (!a.date || !b.date)
            return a.date.has_value() && !b.date.has_value();
        return *a.date > *b.date;
    });
    watcher->setTeammateCopies(std::move(copies));
    watcher->setIsCheckingTeammates(false);
}

// ---- setters ------------------------------------------------------------------------------------------

#define VK_SETTER(Name, member, Type, signal)                                                                    \
    void FolderWatcher::Name(Type value)                                                                         \
    {                                                                                                            \
        if (member == value)                                                                                     \
            return;                                                                                              \
        member = std::move(value);                                                                               \
        Q_EMIT signal();                                                                                         \
    }

VK_SETTER(setIsWatching, m_isWatching, bool, isWatchingChanged)
VK_SETTER(setIsLoading, m_isLoading, bool, isLoadingChanged)
VK_SETTER(setIsRefreshing, m_isRefreshing, bool, isRefreshingChanged)
VK_SETTER(setCurrentBranch, m_currentBranch, QString, currentBranchChanged)
VK_SETTER(setBranchSwitchNotice, m_branchSwitchNotice, std::optional<QString>, branchSwitchNoticeChanged)
VK_SETTER(setHasMoreCommits, m_hasMoreCommits, bool, hasMoreCommitsChanged)
VK_SETTER(setTags, m_tags, QList<VersionTag>, tagsChanged)
VK_SETTER(setEditions, m_editions, QList<Edition>, editionsChanged)
VK_SETTER(setTeammateCopies, m_teammateCopies, QList<TeammateCopy>, teammateCopiesChanged)
VK_SETTER(setIsCheckingTeammates, m_isCheckingTeammates, bool, isCheckingTeammatesChanged)
VK_SETTER(setHasStashedWork, m_hasStashedWork, bool, hasStashedWorkChanged)
VK_SETTER(setGitError, m_gitError, std::optional<QString>, gitErrorChanged)
VK_SETTER(setIsInConflictState, m_isInConflictState, bool, isInConflictStateChanged)
VK_SETTER(setIsPaused, m_isPaused, bool, isPausedChanged)
VK_SETTER(setWatchedURL, m_watchedURL, std::optional<QString>, watchedURLChanged)

#undef VK_SETTER

void FolderWatcher::resetCommitLog(QList<CommitEntry> log)
{
    if (m_commitLog == log)
        return;
    m_commitLog = std::move(log);
    m_shownIds.clear();
    m_shownIds.reserve(m_commitLog.size());
    for (const CommitEntry& entry : std::as_const(m_commitLog))
        m_shownIds.insert(entry.id);
    Q_EMIT commitLogReset();
    Q_EMIT commitLogChanged();
}

// Entries already shown are skipped: a page read after new commits arrived overlaps the one before.
void FolderWatcher::appendCommits(QList<CommitEntry> entries)
{
    const int first = int(m_commitLog.size());
    for (auto& entry : entries) {
        if (!m_shownIds.contains(entry.id)) {
            m_shownIds.insert(entry.id);
            m_commitLog.append(std::move(entry));
        }
    }
    if (m_commitLog.size() > first)
        Q_EMIT commitsInserted(first, int(m_commitLog.size()) - first);
    Q_EMIT commitLogChanged();
    QTimer::singleShot(0, this, &FolderWatcher::takeGrowthRoom);
}

void FolderWatcher::takeGrowthRoom()
{
    if (m_room.take(m_commitLog) || GrowthRoom::take(m_shownIds))
        QTimer::singleShot(0, this, &FolderWatcher::takeGrowthRoom);
}

// New rows above the loaded ones go in at the top; any other difference (a reset, a rewritten or pruned
// history, commits dated between loaded rows) makes the page the whole timeline again.
void FolderWatcher::takeNewestPage(QList<CommitEntry> page)
{
    qsizetype fresh = 0;
    while (fresh < page.size() && !m_shownIds.contains(page[fresh].id))
        ++fresh;
    bool continues = !m_commitLog.isEmpty() && fresh < page.size();
    for (qsizetype i = fresh; continues && i < page.size(); ++i)
        continues = i - fresh < m_commitLog.size() && page[i].id == m_commitLog[i - fresh].id;
    if (!continues) {
        const bool full = page.size() == pageSize;
        resetCommitLog(std::move(page));
        setHasMoreCommits(full);
        return;
    }
    if (fresh == 0)
        return;
    page.resize(fresh);
    for (const CommitEntry& entry : std::as_const(page))
        m_shownIds.insert(entry.id);
    m_commitLog.insert(0, fresh, CommitEntry{});
    std::move(page.begin(), page.end(), m_commitLog.begin());
    Q_EMIT commitsInserted(0, int(fresh));
    Q_EMIT commitLogChanged();
}

void FolderWatcher::dismissBranchSwitchNotice()
{
    setBranchSwitchNotice(std::nullopt);
}

void FolderWatcher::recordOwnBranchSwitch()
{
    m_ownBranchSwitch = true;
}

void FolderWatcher::showGitError(const QString& text)
{
    setGitError(text);
}

void FolderWatcher::clearGitError()
{
    setGitError(std::nullopt);
}

void FolderWatcher::recordStashedWork(bool present)
{
    setHasStashedWork(present);
}

void FolderWatcher::recordConflictState(bool inConflict)
{
    setIsInConflictState(inConflict);
}

void FolderWatcher::resume()
{
    setIsPaused(false);
    startPolling();
}

void FolderWatcher::setCurrentStatus(RepoStatus status)
{
    m_currentStatus = std::move(status);
    Q_EMIT currentStatusChanged();
}

void FolderWatcher::setBranchList(BranchList list)
{
    m_branchList = std::move(list);
    Q_EMIT branchListChanged();
}
