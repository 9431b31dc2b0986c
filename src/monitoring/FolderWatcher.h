#pragma once
#include "git/GitRecords.h"
#include "git/GitStatus.h"
#include "git/GitTimeline.h"
#include "monitoring/ProjectCache.h"
#include "platform/GrowthRoom.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>
#include <chrono>
#include <coroutine>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class FolderEvents;
class HistoryUpkeep;
class TreeChanges;

// Keeps the open project's status, branch, timeline, branches, tags, Editions and teammates' copies current.
// Lives on the GUI thread; every property has its own change signal, emitted only when the value changes
// (writes of `branchList` and `currentStatus`, and in-place changes of a list, always notify). Each property has
// one writer: the watcher itself; callers change one through a named operation.
//
// The timeline can be followed row by row: after each change of `commitLog` one of commitLogReset,
// commitsInserted and commitsChanged says what changed, then commitLogChanged follows. A row is identified by
// its hash (the entry not yet committed by "pending").
//
// Pause protocol: `co_await pauseAndWait()`, run the git work, then `resume()`.
class FolderWatcher : public QObject {
    Q_OBJECT
public:
    using BranchList = QList<GitService::BranchTip>;

    using CachedProject = ProjectCache::Entry;

    static constexpr int pageSize = 50;
    static constexpr int backfillDepth = 20;
    static constexpr int cacheLimit = ProjectCache::limit;

    // Keeps the snapshots of left projects in `cache`, which must outlive the watcher.
    explicit FolderWatcher(ProjectCache& cache, QObject* parent = nullptr);
    // Keeps them in a cache of its own.
    explicit FolderWatcher(QObject* parent = nullptr);
    ~FolderWatcher() override;

    // ---- observed state
    const RepoStatus& currentStatus() const { return m_currentStatus; }
    bool isWatching() const { return m_isWatching; }
    const QList<CommitEntry>& commitLog() const { return m_commitLog; }
    bool isLoading() const { return m_isLoading; }
    bool isRefreshing() const { return m_isRefreshing; }
    // After a project's first page is shown, its branches, tags and Editions still load.
    bool isLoadingLists() const { return m_loadingLists; }
    const QString& currentBranch() const { return m_currentBranch; }
    const std::optional<QString>& branchSwitchNotice() const { return m_branchSwitchNotice; }
    bool hasMoreCommits() const { return m_hasMoreCommits; }
    const BranchList& branchList() const { return m_branchList; }
    const QList<VersionTag>& tags() const { return m_tags; }
    const QList<Edition>& editions() const { return m_editions; }
    const QList<TeammateCopy>& teammateCopies() const { return m_teammateCopies; }
    bool isCheckingTeammates() const { return m_isCheckingTeammates; }
    bool hasStashedWork() const { return m_hasStashedWork; }
    const std::optional<QString>& gitError() const { return m_gitError; }
    bool isInConflictState() const { return m_isInConflictState; }
    bool isPaused() const { return m_isPaused; }
    const std::optional<QString>& watchedURL() const { return m_watchedURL; }
    // Follows currentBranchChanged: a branch other than the main line or an Edition is checked out.
    bool isOnSideBranch() const;
    // The changed files of `folder` as the last status read counted them, while it is the folder watched, not
    // paused, and nothing changed in it since that read; else nothing.
    std::optional<int> changedFileCount(const QString& folder);
    // A status read of the watched folder has come back since it was opened.
    bool hasReadStatus() const { return m_statusSeen; }

    // ---- what screens change
    void dismissBranchSwitchNotice();
    // The application itself is switching the branch (a keep, a toss): the next branch read shows no notice.
    void recordOwnBranchSwitch();
    void showGitError(const QString& text);
    void clearGitError();
    // The work set aside automatically was brought back (false) or set aside again (true).
    void recordStashedWork(bool present);
    // A merge began with conflicts (true) or its conflicts were settled or the merge given up (false).
    void recordConflictState(bool inConflict);
    // Ends a pause: clears `isPaused` and starts polling again.
    void resume();

    // ---- operations
    void startWatching(const QString& folder);
    void stopWatching();
    QCoro::Task<> refreshAll();
    void insertPendingCommit(const QString& message);
    void upsertBranch(const QString& name, const QString& tipHash);
    QCoro::Task<> pauseAndWait();
    // Shows the next page of earlier entries: at once when it was read ahead, else once it is read.
    void loadMoreCommits();
    // Reads the page loadMoreCommits would show, in the background and once. The page is let go of when the
    // timeline, the branches or the checked-out branch change before it is asked for; a failed read shows nothing.
    void readAheadCommits();
    // The next page was read ahead and waits to be shown.
    bool hasPageReadAhead() const;
    void startMonitoring(const QString& path);
    QCoro::Task<> checkTeammates(QString token, QString remoteURL);
    void startPolling();
    QCoro::Task<> refreshStatus();
    // One pass of the poll: refreshStatus, unless nothing in the work tree or git's folder changed since the last
    // refresh that read everything (no git runs then).
    QCoro::Task<> pollStatus();
    QCoro::Task<> loadAll();

    // The descriptor of the folder event source, or -1.
    int fileDescriptor() const;
    // A folder event's status read waits for its delay.
    bool isRefreshDue() const { return m_debounce.isActive(); }
    // The poll loop runs (not while paused or stopped).
    bool isPolling() const { return m_pollTask.has_value(); }

    static QString branchSwitchNotice(const QString& from, const QString& to);

    // The snapshots of recently left projects.
    ProjectCache& projectCache() { return *m_cache; }

    // Shorter intervals for tests.
    void setIntervals(std::chrono::milliseconds poll, std::chrono::milliseconds debounce);

    // The commit-graph and index upkeep of the watched folder.
    HistoryUpkeep& upkeep() { return *m_upkeep; }

    static QString historyErrorText();
    static QString readingErrorText();

Q_SIGNALS:
    void currentStatusChanged();
    void isWatchingChanged();
    void commitLogChanged();
    // The whole timeline was replaced.
    void commitLogReset();
    // `count` rows now stand from row `first` on (a page at the end, the pending entry at the top).
    void commitsInserted(int first, int count);
    // Rows `first` to `last` (inclusive) changed in place.
    void commitsChanged(int first, int last);
    void isLoadingChanged();
    void isRefreshingChanged();
    void currentBranchChanged();
    void branchSwitchNoticeChanged();
    void hasMoreCommitsChanged();
    void branchListChanged();
    void tagsChanged();
    void editionsChanged();
    void teammateCopiesChanged();
    void isCheckingTeammatesChanged();
    void hasStashedWorkChanged();
    void gitErrorChanged();
    void isInConflictStateChanged();
    void isPausedChanged();
    void watchedURLChanged();

private:
    struct LoopToken;
    using Guard = QPointer<FolderWatcher>;

    static QCoro::Task<> pruneWorktreesTask(QString folder);
    static QCoro::Task<> startLoadTask(Guard watcher, quint64 epoch, bool opening);
    // Opening's work that can wait for the first rows: worktree pruning, commit-graph and index upkeep, the
    // set-aside work.
    void startOpeningWork(const QString& folder);
    static QCoro::Task<> autoStashTask(Guard watcher, quint64 epoch, QString folder);
    // With `historyWithLoad`, a load started beside it reads the branches and the newest page.
    static QCoro::Task<> refreshStatusTask(Guard watcher, bool historyWithLoad = false);
    // One read of the status and the branch, taken as it comes back.
    static QCoro::Task<> readStatusTask(Guard watcher, bool historyWithLoad);
    static QCoro::Task<> pollStatusTask(Guard watcher);
    // When `opening`, the first page is shown before anything else starts.
    static QCoro::Task<> loadAllTask(Guard watcher, bool opening = false);
    struct PageRead;
    static QCoro::Task<> readPageTask(Guard watcher, quint64 epoch, QString folder, std::shared_ptr<PageRead> read);
    void showPage(const QString& folder, QList<CommitEntry> page);
    void dropPageReadAhead();
    void forgetWalk();
    using CountsRead = QCoro::Task<std::optional<QHash<QString, int>>>;
    static QCoro::Task<> backfillTask(Guard watcher, quint64 epoch, CountsRead counts,
                                      std::shared_ptr<LoopToken> token);
    static QCoro::Task<> pendingCommitTask(Guard watcher, quint64 epoch, QString folder);
    // Brings the timeline up to branches moved outside (new commits, a reset): new rows at the top, or the
    // newest page again when the loaded rows are no longer what git lists. False when it could not look (busy
    // with other reads, or a read failed).
    static QCoro::Task<bool> followHistoryTask(Guard watcher, quint64 epoch, QString folder);
    static QCoro::Task<> pollLoop(Guard watcher, std::shared_ptr<LoopToken> token, std::chrono::milliseconds interval);
    static QCoro::Task<> checkTeammatesTask(Guard watcher, QString token, QString remoteURL);
    // True while `watcher` exists and still watches what it watched at `epoch`.
    static bool current(const Guard& watcher, quint64 epoch);

    void onFolderEvent();
    void onDebounceFired();
    void restartBackfill(const QString& folder);
    // The file counts of the rows they name, each run of changed rows announced; read when m_logChanges was `readAt`.
    void applyFileCounts(const QHash<QString, int>& counts, quint64 readAt);
    void applyReadError(const QString& description);

    void resetCommitLog(QList<CommitEntry> log);
    void appendCommits(QList<CommitEntry> entries);
    // Room ahead for the pages to come in the log and its ids, a list a turn (GrowthRoom).
    void takeGrowthRoom();
    void takeNewestPage(QList<CommitEntry> page);
    void setBranchSwitchNotice(std::optional<QString> notice);
    void setGitError(std::optional<QString> text);
    void setHasStashedWork(bool value);
    void setIsInConflictState(bool value);
    void setIsPaused(bool value);
    void setCurrentStatus(RepoStatus status); // always notifies
    void setIsWatching(bool value);
    void setIsLoading(bool value);
    void setIsRefreshing(bool value);
    void setCurrentBranch(QString branch);
    void setHasMoreCommits(bool value);
    void setBranchList(BranchList list); // always notifies
    void setTags(QList<VersionTag> tags);
    void setEditions(QList<Edition> editions);
    void setTeammateCopies(QList<TeammateCopy> copies);
    void setIsCheckingTeammates(bool value);
    void setWatchedURL(std::optional<QString> url);

    RepoStatus m_currentStatus;
    bool m_isWatching = false;
    QList<CommitEntry> m_commitLog;
    bool m_isLoading = false;
    bool m_isRefreshing = false;
    bool m_loadingLists = false;
    QString m_currentBranch = QStringLiteral("main");
    std::optional<QString> m_branchSwitchNotice;
    bool m_ownBranchSwitch = false;
    bool m_hasMoreCommits = false;
    BranchList m_branchList;
    QList<VersionTag> m_tags;
    QList<Edition> m_editions;
    QList<TeammateCopy> m_teammateCopies;
    bool m_isCheckingTeammates = false;
    bool m_hasStashedWork = false;
    std::optional<QString> m_gitError;
    bool m_isInConflictState = false;
    bool m_isPaused = false;
    std::optional<QString> m_watchedURL;

    std::unique_ptr<ProjectCache> m_ownCache;
    ProjectCache* m_cache;
    bool m_hasObservedBranch = false;
    quint64 m_epoch = 0; // changes at every start and stop
    bool m_pageLoading = false; // the person asked for a page that is still being read
    std::shared_ptr<PageRead> m_pageRead; // the next page, read or being read
    // Where git's walk stands after m_commitLog, while no read has it; m_logChanges counts the changes of the log
    // other than pages appended, which it cannot follow.
    std::shared_ptr<GitService::WalkState> m_walk;
    quint64 m_logChanges = 0;
    quint64 m_countedAt = ~quint64(0); // m_logChanges when the newest rows' file counts were last read
    bool m_following = false;
    QSet<QString> m_shownIds; // the ids in m_commitLog
    GrowthRoom::Lists m_room; // m_commitLog's room for the pages to come
    QTimer m_debounce;
    FolderEvents* m_events = nullptr;
    HistoryUpkeep* m_upkeep = nullptr;
    TreeChanges* m_tree = nullptr; // what changed since the last full refresh
    bool m_statusSeen = false;     // a refresh read everything since the watching started
    // The status reads under way for a folder, one at a time, and whether one was asked for during them.
    struct StatusReads {
        quint64 epoch = 0;
        bool again = false;
        bool done = false;
        std::vector<std::coroutine_handle<>> waiters;
    };
    std::shared_ptr<StatusReads> m_statusReads;
    std::shared_ptr<LoopToken> m_pollToken;
    std::optional<QCoro::Task<>> m_pollTask;
    std::shared_ptr<LoopToken> m_backfillToken;
    std::optional<QCoro::Task<>> m_backfillTask;
    std::chrono::milliseconds m_pollInterval{3000};
};
