#include "git/GitRunner.h"
#include "git/GitTimeline.h"
#include "monitoring/FolderWatcher.h"
#include "monitoring/HistoryUpkeep.h"
#include "platform/Endpoints.h"
#include "platform/FolderEvents.h"
#include "platform/TreeChanges.h"
#include "support/GitFixture.h"
#include "support/GitHistory.h"
#include "support/TestEnv.h"
#include "support/Waits.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// A watcher that polls only when asked to, with a short debounce.
std::unique_ptr<FolderWatcher> quietWatcher()
{
    auto watcher = std::make_unique<FolderWatcher>();
    watcher->setIntervals(1h, 100ms);
    return watcher;
}

// Starts `watcher` on `folder` and waits until the start's loads have finished.
void startAndSettle(FolderWatcher& watcher, const QString& folder)
{
    watcher.startWatching(folder);
    QTRY_VERIFY_WITH_TIMEOUT(!watcher.isLoading() && !watcher.isRefreshing() && !watcher.isLoadingLists(), TestSupport::gitWaitMs);
    QCoro::waitFor(watcher.refreshStatus());
}

// `count` snapshots ten seconds apart from 2024-01-01 10:00:10 on, "Commit 1" the oldest.
void writeDatedHistory(GitFixture& repo, int count)
{
    GitHistory history;
    const QDateTime start(QDate(2024, 1, 1), QTime(10, 0));
    for (int i = 1; i <= count; ++i) {
        history.at(start.addSecs(10 * i).toString(Qt::ISODate));
        history.commit(QStringLiteral("Commit %1").arg(i));
    }
    history.applyTo(repo);
}

QStringList ids(const QList<CommitEntry>& log)
{
    QStringList list;
    for (const auto& entry : log)
        list.append(entry.id);
    return list;
}

QString shortHash(const GitFixture& repo, const QString& rev = QStringLiteral("HEAD"))
{
    return repo.git({QStringLiteral("rev-parse"), QStringLiteral("--short"), rev});
}

// Dates every tracked file and the index `secondsAgo` into one past second, as a fresh clone leaves them.
void makeRacy(const GitFixture& repo, int secondsAgo)
{
    repo.sh(QStringLiteral("t=@$(( $(date +%s) - %1 )); git ls-files -z | xargs -0 touch -d $t; touch -d $t .git/index")
                .arg(secondsAgo));
}

// Tracked files whose time is not older than the index's: racily clean, hashed again by every status.
int racyFiles(const GitFixture& repo)
{
    return repo.sh(QStringLiteral("i=$(stat -c %Y .git/index); git ls-files -z | xargs -0 stat -c %Y "
                                  "| awk -v i=$i '$1 >= i' | wc -l"))
        .trimmed()
        .toInt();
}

// The inotify watches held on descriptor `fd` of this process.
int inotifyWatches(int fd)
{
    QFile info(QStringLiteral("/proc/self/fdinfo/%1").arg(fd));
    if (!info.open(QIODevice::ReadOnly))
        return -1;
    return int(info.readAll().count("inotify wd:"));
}

QByteArray commitGraphChain(const GitFixture& repo)
{
    return repo.read(QStringLiteral(".git/objects/info/commit-graphs/commit-graph-chain"));
}

} // namespace

class TestFolderWatcher : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        TestEnv::isolateProcess();
        Endpoints::set(QStringLiteral("githubWebHost"), TestEnv::hostName(TestEnv::Host::GitHub));
    }

    void startStopAndCache()
    {
        GitFixture a;
        a.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("First of A"));
        GitFixture empty;
        auto watcher = quietWatcher();

        // A first opening shows its rows when the first page is read and no refresh: nothing shown is old.
        QSignalSpy refreshes(watcher.get(), &FolderWatcher::isRefreshingChanged);
        watcher->startWatching(a.path());
        QVERIFY(watcher->isLoading());
        QVERIFY(watcher->commitLog().isEmpty());
        QCOMPARE(watcher->currentBranch(), QStringLiteral("main"));
        QVERIFY(watcher->isWatching());
        QTRY_VERIFY_WITH_TIMEOUT(!watcher->isLoading(), TestSupport::gitWaitMs);
        QCOMPARE(ids(watcher->commitLog()), QStringList{shortHash(a)});
        QTRY_VERIFY_WITH_TIMEOUT(!watcher->isLoadingLists(), TestSupport::gitWaitMs);
        QCOMPARE(watcher->branchList().size(), 1);
        QCOMPARE(refreshes.count(), 0);

        // Back to a cached project: shown at once while it reloads.
        watcher->startWatching(empty.path());
        QVERIFY(watcher->projectCache().contains(a.path()));
        QVERIFY(watcher->commitLog().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!watcher->isLoading(), TestSupport::gitWaitMs);
        watcher->startWatching(a.path());
        QVERIFY(!watcher->projectCache().contains(empty.path())); // an empty timeline is not cached
        QVERIFY(!watcher->isLoading());
        QVERIFY(watcher->isRefreshing());
        QCOMPARE(ids(watcher->commitLog()), QStringList{shortHash(a)});
        QTRY_VERIFY_WITH_TIMEOUT(!watcher->isRefreshing(), TestSupport::gitWaitMs);

        watcher->stopWatching();
        QVERIFY(!watcher->isWatching());
        QVERIFY(!watcher->watchedURL());
        QVERIFY(watcher->commitLog().isEmpty());
        QCOMPARE(watcher->fileDescriptor(), -1);
    }

    // An opened project's first rows are announced with their tags and the branches; their file counts come with
    // them or in place afterwards. Tags of no row and the index upkeep follow them.
    void firstRowsComeWithWhatTheyShow()
    {
        GitFixture repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("First"));
        repo.createBranch(QStringLiteral("idea/other"));
        repo.switchToNew(QStringLiteral("gone"));
        repo.commitEmpty(QStringLiteral("Dropped"));
        repo.tag(QStringLiteral("dropped"));
        repo.switchTo(QStringLiteral("main"));
        repo.git({QStringLiteral("branch"), QStringLiteral("-D"), QStringLiteral("gone")});
        repo.write(QStringLiteral("b.txt"), "b\n");
        repo.write(QStringLiteral("c.txt"), "c\n");
        repo.commit(QStringLiteral("Two files"));
        repo.tag(QStringLiteral("v1.0"), QStringLiteral("First version"));
        auto watcher = quietWatcher();
        struct Seen {
            qsizetype tags = -1;
            qsizetype branches = -1;
            bool upkeepIdle = false;
        } seen;
        connect(watcher.get(), &FolderWatcher::commitLogReset, this, [&] {
            if (watcher->commitLog().isEmpty() || seen.tags >= 0)
                return;
            seen = {watcher->tags().size(), watcher->branchList().size(), watcher->upkeep().isIdle()};
        });
        startAndSettle(*watcher, repo.path());
        QCOMPARE(watcher->commitLog().first().filesChanged, 2);
        QCOMPARE(seen.tags, 1);
        QCOMPARE(seen.branches, 2);
        QVERIFY(seen.upkeepIdle);
        QCOMPARE(watcher->tags(), QCoro::waitFor(GitService::versionTags(repo.path())));
        QCOMPARE(watcher->tags().size(), 2);
    }

    // Opening, the rows do not wait for their file counts, which are read once the rows are drawn: each row shows
    // its date alone at first, where it stays, and takes its own count in place.
    void fileCountsFollowTheFirstRows()
    {
        GitFixture repo;
        repo.sh(QStringLiteral("seq 1 10 > long.txt && git add -A && git commit -qm Long "
                               "&& sed -i 5s/.*/changed/ long.txt && git commit -qam 'One line'"));
        repo.write(QStringLiteral("a.txt"), "a\n");
        repo.commit(QStringLiteral("One file"));
        for (const char* name : {"b.txt", "c.txt", "d.txt"})
            repo.write(QString::fromLatin1(name), "x\n");
        repo.commit(QStringLiteral("Three files"));
        repo.write(QStringLiteral("e.txt"), "e\n");
        repo.write(QStringLiteral("f.txt"), "f\n");
        repo.commit(QStringLiteral("Two files"));
        auto watcher = quietWatcher();
        const auto counts = [&] {
            QList<int> list;
            for (const CommitEntry& entry : watcher->commitLog())
                list.append(entry.filesChanged);
            return list;
        };
        QList<QList<int>> atReset;
        QStringList firstIds;
        QList<QVariantList> changes;
        connect(watcher.get(), &FolderWatcher::commitLogReset, this, [&] {
            atReset.append(counts());
            if (firstIds.isEmpty())
                firstIds = ids(watcher->commitLog());
        });
        connect(watcher.get(), &FolderWatcher::commitsChanged, this,
                [&](int first, int last) { changes.append({first, last}); });
        startAndSettle(*watcher, repo.path());
        QCOMPARE(atReset.size(), 1);
        QCOMPARE(atReset.first(), (QList<int>{0, 0, 0, 0, 0}));
        QCOMPARE(ids(watcher->commitLog()), firstIds);
        QCOMPARE(counts(), (QList<int>{2, 3, 1, 1, 1}));
        QCOMPARE(changes, (QList<QVariantList>{{0, 4}}));
    }

    // A page at the end leaves the newest rows as they were: their counts are read again only when the last read
    // was not of them, here a new snapshot's, stopped by an action that began as it was replaced.
    void pagesReadTheNewestCountsOnlyWhenMissing()
    {
        GitFixture repo;
        writeDatedHistory(repo, 160);
        auto watcher = quietWatcher();
        startAndSettle(*watcher, repo.path());
        QVERIFY(TestSupport::waitUntilGitIsIdle());
        QTemporaryDir traces;
        const QString trace = traces.filePath(QStringLiteral("events"));
        const auto countsReads = [&] {
            QFile file(trace);
            if (!file.open(QIODevice::ReadOnly))
                return -1;
            int reads = 0;
            for (const QByteArray& line : file.readAll().split('\n'))
                reads += line.contains("\"event\":\"start\"") && line.contains("--shortstat");
            return reads;
        };
        const auto pageWithTrace = [&](qsizetype size) {
            QFile::remove(trace);
            qputenv("GIT_TRACE2_EVENT", QFile::encodeName(trace));
            watcher->loadMoreCommits();
            [&] { QTRY_COMPARE_WITH_TIMEOUT(watcher->commitLog().size(), size, TestSupport::gitWaitMs); }();
            QVERIFY(TestSupport::waitUntilGitIsIdle());
            qunsetenv("GIT_TRACE2_EVENT");
        };
        pageWithTrace(100);
        QCOMPARE(countsReads(), 0);

        QCoro::waitFor(watcher->pauseAndWait());
        repo.write(QStringLiteral("a.txt"), "a");
        repo.write(QStringLiteral("b.txt"), "b");
        repo.commit(QStringLiteral("Two files"));
        watcher->insertPendingCommit(QStringLiteral("Two files"));
        std::optional<QCoro::Task<>> pause;
        connect(watcher.get(), &FolderWatcher::commitsChanged, this, [&](int first) {
            if (first == 0 && !pause)
                QTimer::singleShot(0, this, [&] { pause.emplace(watcher->pauseAndWait()); });
        });
        watcher->resume();
        QTRY_VERIFY_WITH_TIMEOUT(pause.has_value(), TestSupport::gitWaitMs);
        QCoro::waitFor(*pause);
        QCOMPARE(watcher->commitLog().first().id, shortHash(repo));
        QCOMPARE(watcher->commitLog().first().filesChanged, 0);
        watcher->resume();
        pageWithTrace(151);
        QCOMPARE(countsReads(), 1);
        QCOMPARE(watcher->commitLog().first().filesChanged, 2);
        pageWithTrace(161);
        QCOMPARE(countsReads(), 0);
    }

    void cacheKeepsTheTenMostRecent()
    {
        std::vector<std::unique_ptr<GitFixture>> repos;
        auto watcher = quietWatcher();
        for (int i = 0; i < 11; ++i) {
            repos.push_back(std::make_unique<GitFixture>());
            repos.back()->commitEmpty(QStringLiteral("Only"));
            startAndSettle(*watcher, repos.back()->path());
        }
        watcher->stopWatching();
        QCOMPARE(watcher->projectCache().size(), 10);
        QVERIFY(!watcher->projectCache().contains(repos.front()->path()));
        QVERIFY(watcher->projectCache().contains(repos.back()->path()));
    }

    void lateResultsAreDropped()
    {
        GitFixture a;
        a.commitEmpty(QStringLiteral("A"));
        GitFixture b;
        b.commitEmpty(QStringLiteral("B"));
        auto watcher = quietWatcher();
        watcher->startWatching(a.path());
        watcher->insertPendingCommit(QStringLiteral("pending in A"));
        watcher->loadMoreCommits();
        watcher->startWatching(b.path()); // everything started for A is still running
        QTRY_VERIFY_WITH_TIMEOUT(!watcher->isLoading(), TestSupport::gitWaitMs);
        QVERIFY(TestSupport::waitUntilGitIsIdle()); // what was started for A has come back
        QCOMPARE(ids(watcher->commitLog()), QStringList{shortHash(b)});

        // Destroyed with tasks suspended: none of them may touch it afterwards.
        watcher->startWatching(a.path());
        watcher->loadMoreCommits();
        auto refresh = watcher->refreshAll();
        watcher.reset();
        QCoro::waitFor(refresh);
        QVERIFY(TestSupport::waitUntilGitIsIdle());
    }

    void burstGivesOneRefresh()
    {
        GitFixture repo;
        repo.commitEmpty(QStringLiteral("Start"));
        auto watcher = quietWatcher();
        watcher->setIntervals(1h, 1000ms); // far longer than the gaps, even on a busy machine
        startAndSettle(*watcher, repo.path());
        QVERIFY(watcher->fileDescriptor() >= 0);

        QSignalSpy statusChanges(watcher.get(), &FolderWatcher::currentStatusChanged);
        for (int i = 0; i < 5; ++i) {
            repo.write(QStringLiteral("burst-%1.txt").arg(i), "x");
            QTest::qWait(50);
        }
        QTRY_COMPARE_WITH_TIMEOUT(watcher->currentStatus().changedFiles.size(), 5, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!watcher->isRefreshDue() && GitService::runsInFlight() == 0, TestSupport::gitWaitMs);
        QCOMPARE(statusChanges.count(), 1); // one refresh, after the last event

        // Paused: events schedule nothing.
        QCoro::waitFor(watcher->pauseAndWait());
        QSignalSpy events(watcher->findChild<FolderEvents*>(), &FolderEvents::changed);
        repo.write(QStringLiteral("while-paused.txt"), "x");
        QTRY_VERIFY_WITH_TIMEOUT(!events.isEmpty(), TestSupport::gitWaitMs); // the watcher has seen it
        QVERIFY(!watcher->isRefreshDue() && !watcher->isPolling());
        QCOMPARE(watcher->currentStatus().changedFiles.size(), 5);
        watcher->resume();
    }

    void pollRefreshesAndPauseWaitsForIt()
    {
        GitFixture repo;
        repo.write(QStringLiteral("sub/a.txt"), "a");
        repo.write(QStringLiteral("sub/b.txt"), "b");
        repo.commit(QStringLiteral("Start"));
        FolderWatcher watcher;
        watcher.setIntervals(150ms, 100ms);
        startAndSettle(watcher, repo.path());
        // A change inside a sub-folder raises no folder event; the poll finds it.
        repo.write(QStringLiteral("sub/a.txt"), "changed");
        QTRY_COMPARE_WITH_TIMEOUT(watcher.currentStatus().changedFiles.size(), 1, 5000);

        QCoro::waitFor(watcher.pauseAndWait());
        QVERIFY(watcher.isPaused());
        repo.write(QStringLiteral("sub/b.txt"), "changed");
        QVERIFY(TestSupport::waitUntilGitIsIdle());
        QVERIFY(!watcher.isRefreshDue() && !watcher.isPolling()); // nothing left that reads the status
        QCOMPARE(watcher.currentStatus().changedFiles.size(), 1);

        // The pause outlives a stop; a new start polls again only once it is cleared.
        watcher.startWatching(repo.path());
        QVERIFY(watcher.isPaused());
        watcher.resume();
        QTRY_COMPARE_WITH_TIMEOUT(watcher.currentStatus().changedFiles.size(), 2, 5000);
    }

    // The poll runs no git while nothing in the work tree or git's folder changed, and still sees each change.
    void pollSkipsAnUnchangedFolder_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("changedFiles");
        QTest::addColumn<QString>("branch");
        QTest::addColumn<QString>("newest"); // subject of the newest timeline entry
        QTest::addRow("file deep in the tree") << QStringLiteral("echo edit >> sub/deep/a.txt") << 2 << "main" << "a";
        QTest::addRow("file removed") << QStringLiteral("rm sub/deep/a.txt") << 2 << "main" << "a";
        QTest::addRow("mode changed") << QStringLiteral("chmod +x sub/deep/a.txt") << 2 << "main" << "a";
        QTest::addRow("new folders with a file")
            << QStringLiteral("mkdir -p new/inner && echo x > new/inner/b.txt") << 2 << "main" << "a";
        QTest::addRow("staged") << QStringLiteral("git add -A") << 1 << "main" << "a";
        QTest::addRow("committed outside") << QStringLiteral("git add -A && git commit -qm outside") << 0 << "main"
                                           << "outside";
        QTest::addRow("switched outside") << QStringLiteral("git switch -q side") << 1 << "side" << "a";
        QTest::addRow("local exclude rule") << QStringLiteral("echo top.txt >> .git/info/exclude") << 0 << "main"
                                            << "a";
    }

    void pollSkipsAnUnchangedFolder()
    {
        QFETCH(QString, change);
        QFETCH(int, changedFiles);
        QFETCH(QString, branch);
        QFETCH(QString, newest);
        GitFixture repo;
        repo.sh(QStringLiteral("mkdir -p sub/deep && echo a > sub/deep/a.txt && git add -A && git commit -qm a "
                               "&& git branch side && echo new > top.txt"));
        FolderWatcher watcher;
        watcher.setIntervals(1h, 1h); // passes only when asked
        watcher.upkeep().setRetryInterval(20ms);
        startAndSettle(watcher, repo.path());

        // Git processes started during one pass, the index upkeep it asked for included.
        QTemporaryDir traces;
        const QString trace = traces.filePath(QStringLiteral("events"));
        const auto tracedPass = [&] {
            QFile::remove(trace);
            qputenv("GIT_TRACE2_EVENT", QFile::encodeName(trace));
            QCoro::waitFor(watcher.pollStatus());
            [&] { QTRY_VERIFY_WITH_TIMEOUT(watcher.upkeep().isIdle(), TestSupport::gitWaitMs); }();
            qunsetenv("GIT_TRACE2_EVENT");
            QFile file(trace);
            if (!file.open(QIODevice::ReadOnly))
                return 0;
            return int(file.readAll().count("\"event\":\"start\""));
        };
        // The index the upkeep refreshes is a change of its own: a pass or two, then none.
        const auto settles = [&] {
            for (int pass = 0; pass < 4; ++pass) {
                if (tracedPass() == 0)
                    return true;
            }
            return false;
        };
        QVERIFY(settles());
        QCOMPARE(watcher.currentStatus().changedFiles.size(), 1);

        repo.sh(change);
        QVERIFY(tracedPass() > 0);
        QCOMPARE(watcher.currentStatus().changedFiles.size(), changedFiles);
        QCOMPARE(watcher.currentBranch(), branch);
        QTRY_COMPARE_WITH_TIMEOUT(watcher.commitLog().value(0).message, newest, TestSupport::gitWaitMs);
        QVERIFY(settles());
        QCOMPARE(tracedPass(), 0);
        QCOMPARE(watcher.currentStatus().changedFiles.size(), changedFiles);
    }

    // Opening a project where nothing changes reads each answer once: the status with the current branch (one
    // run), the branch listing and the Editions' listing, however often the poll asks and whatever the folder's own
    // upkeep does in git's folder.
    void openingReadsEachAnswerOnce()
    {
        GitFixture repo;
        repo.sh(QStringLiteral("mkdir -p site/css && echo a > site/index.html && echo b > site/css/a.css "
                               "&& git add -A && git commit -qm a && git branch idea/blue && echo n > notes.txt"));
        // Files older than the index, as in a folder worked in a while ago.
        repo.sh(QStringLiteral("t=@$(( $(date +%s) - 60 )); git ls-files -z | xargs -0 touch -d $t; touch -d $t notes.txt; "
                               "git update-index -q --refresh"));
        QCOMPARE(racyFiles(repo), 0);
        QTemporaryDir traces;
        const QString trace = traces.filePath(QStringLiteral("events"));
        qputenv("GIT_TRACE2_EVENT", QFile::encodeName(trace));
        const auto untrace = qScopeGuard([] { qunsetenv("GIT_TRACE2_EVENT"); });
        FolderWatcher watcher;
        watcher.setIntervals(1h, 20ms); // the poll passes below stand for the first seconds' timer
        watcher.upkeep().setRetryInterval(20ms);
        const auto settled = [&] {
            return !watcher.isLoading() && !watcher.isRefreshing() && !watcher.isLoadingLists()
                && watcher.upkeep().isIdle() && !watcher.isRefreshDue() && GitService::runsInFlight() == 0;
        };
        watcher.startWatching(repo.path());
        QTRY_VERIFY_WITH_TIMEOUT(settled(), TestSupport::gitWaitMs);
        for (int pass = 0; pass < 3; ++pass) {
            QCoro::waitFor(watcher.pollStatus());
            QTRY_VERIFY_WITH_TIMEOUT(settled(), TestSupport::gitWaitMs);
        }
        QCOMPARE(watcher.currentStatus().changedFiles.size(), 1);
        QCOMPARE(watcher.branchList().size(), 2);

        // The git commands run, by what they ask.
        QHash<QString, int> runs;
        QFile file(trace);
        QVERIFY(file.open(QIODevice::ReadOnly));
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QJsonObject event = QJsonDocument::fromJson(line).object();
            if (event.value("event").toString() != QLatin1String("start"))
                continue;
            QStringList argv;
            for (const QJsonValue& arg : event.value("argv").toArray())
                argv << arg.toString();
            if (argv.contains(QLatin1String("status")) && argv.contains(QLatin1String("--untracked-files=all")))
                ++runs[argv.contains(QLatin1String("--branch")) ? QStringLiteral("status") : QStringLiteral("status alone")];
            else if (argv.contains(QLatin1String("branch")) && argv.contains(QLatin1String("--show-current")))
                ++runs[QStringLiteral("current branch")];
            else if (argv.contains(QLatin1String("branch")))
                ++runs[argv.join(u' ').contains(QLatin1String("committerdate")) ? QStringLiteral("Editions listing")
                                                                                : QStringLiteral("branch listing")];
        }
        QCOMPARE(runs.value(QStringLiteral("status")), 1);
        QCOMPARE(runs.value(QStringLiteral("status alone")), 0);
        QCOMPARE(runs.value(QStringLiteral("current branch")), 0);
        QCOMPARE(runs.value(QStringLiteral("branch listing")), 1);
        QCOMPARE(runs.value(QStringLiteral("Editions listing")), 1);
    }

    // Opening a project refreshes a racy index once and writes the commit-graph; while paused for an action
    // neither starts, and when the action ends both catch up. An index lock held by another program is left
    // alone.
    void upkeepOfOpenedProject()
    {
        GitFixture repo;
        for (int i = 0; i < 20; ++i)
            repo.write(QStringLiteral("f%1.txt").arg(i), "content\n");
        repo.commit(QStringLiteral("Start"));
        makeRacy(repo, 5);
        QCOMPARE(racyFiles(repo), 20);
        QVERIFY(!GitService::hasCommitGraph(repo.path()));

        auto watcher = quietWatcher();
        HistoryUpkeep& upkeep = watcher->upkeep();
        upkeep.setRetryInterval(50ms);
        QSignalSpy refreshed(&upkeep, &HistoryUpkeep::indexRefreshed);
        QSignalSpy graphUpdated(&upkeep, &HistoryUpkeep::commitGraphUpdated);
        startAndSettle(*watcher, repo.path());
        QTRY_COMPARE_WITH_TIMEOUT(refreshed.count(), 1, TestSupport::gitWaitMs);
        QCOMPARE(racyFiles(repo), 0);
        QTRY_VERIFY_WITH_TIMEOUT(graphUpdated.count() >= 1, TestSupport::gitWaitMs);
        QVERIFY(GitService::hasCommitGraph(repo.path()));
        const QByteArray chain = commitGraphChain(repo);
        QVERIFY(!chain.isEmpty());

        // An unchanged index is not refreshed again.
        QCoro::waitFor(watcher->refreshStatus());
        QTRY_VERIFY_WITH_TIMEOUT(upkeep.isIdle(), TestSupport::gitWaitMs);
        QCOMPARE(refreshed.count(), 1);

        QCoro::waitFor(watcher->pauseAndWait());
        repo.write(QStringLiteral("new.txt"), "new\n");
        repo.commit(QStringLiteral("During the action"));
        makeRacy(repo, 3);
        const int graphsBefore = int(graphUpdated.count());
        QCoro::waitFor(watcher->refreshStatus());
        QTRY_VERIFY_WITH_TIMEOUT(!upkeep.isRunning(), TestSupport::gitWaitMs); // only due, held by the pause
        QCOMPARE(refreshed.count(), 1);
        QCOMPARE(graphUpdated.count(), graphsBefore);
        QCOMPARE(racyFiles(repo), 21);

        watcher->resume();
        QTRY_COMPARE_WITH_TIMEOUT(refreshed.count(), 2, TestSupport::gitWaitMs);
        QCOMPARE(racyFiles(repo), 0);
        QTRY_VERIFY_WITH_TIMEOUT(commitGraphChain(repo) != chain, TestSupport::gitWaitMs);
        QCOMPARE(repo.git({QStringLiteral("commit-graph"), QStringLiteral("verify")}), QString());

        repo.write(QStringLiteral(".git/index.lock"), "held");
        makeRacy(repo, 2);
        QCoro::waitFor(watcher->refreshStatus());
        QTRY_VERIFY_WITH_TIMEOUT(upkeep.isIdle(), TestSupport::gitWaitMs);
        QCOMPARE(refreshed.count(), 2);
        QCOMPARE(repo.read(QStringLiteral(".git/index.lock")), QByteArray("held"));
        repo.remove(QStringLiteral(".git/index.lock"));
        QCoro::waitFor(watcher->refreshStatus());
        QTRY_COMPARE_WITH_TIMEOUT(refreshed.count(), 3, TestSupport::gitWaitMs);
        QCOMPARE(racyFiles(repo), 0);
    }

    // The walk that sets up a tree's watches runs beside the window's thread: markSeen returns at once, the tree
    // counts as changed until the walk is back and once after it, and then every change deep in it is seen. A
    // tree dropped during its walk leaves no watch behind.
    void treeWatchesAreSetUpBesideTheWindow()
    {
        GitFixture repo;
        repo.sh(QStringLiteral("for i in $(seq 1 300); do mkdir -p d$i/e/f; done; echo a > d300/e/f/a.txt"));
        TreeChanges changes;
        QSignalSpy walked(&changes, &TreeChanges::walked);

        QVERIFY(!changes.markSeen(repo.path()));
        QVERIFY(changes.isWalking(repo.path()));
        QVERIFY(!changes.isUnchanged(repo.path()));
        changes.keepOnly({});
        QTRY_COMPARE(walked.count(), 1);
        QCOMPARE(inotifyWatches(changes.fileDescriptor()), 0);

        QVERIFY(!changes.markSeen(repo.path()));
        QVERIFY(changes.isWalking(repo.path()));
        QTRY_COMPARE(walked.count(), 2);
        QCOMPARE(walked.last().value(1).toBool(), true);
        QVERIFY(!changes.isUnchanged(repo.path())); // what changed during the walk went unseen
        QVERIFY(changes.markSeen(repo.path()));
        QVERIFY(!changes.isWalking(repo.path()));
        QVERIFY(changes.isUnchanged(repo.path()));
        // Every folder of the tree, git's folder, and the folders of its refs and local rules.
        const int folders = repo.sh(QStringLiteral("{ find . -path ./.git -prune -o -type d -print; echo .git; "
                                                   "find .git/refs .git/info -type d; } | wc -l"))
                                .trimmed()
                                .toInt();
        QVERIFY(folders > 900);
        QCOMPARE(inotifyWatches(changes.fileDescriptor()), folders);
        repo.write(QStringLiteral("d300/e/f/a.txt"), "b\n");
        QVERIFY(!changes.isUnchanged(repo.path()));
        QVERIFY(changes.markSeen(repo.path()));
        QVERIFY(changes.isUnchanged(repo.path()));
    }

    // A folder that comes has the tree walked again for it, and until that walk is back the tree counts as changed:
    // a file written in the new folder meanwhile has no watch yet to tell of it.
    void treeWalkedAgainCountsAsChangedUntilBack()
    {
        GitFixture repo;
        repo.sh(QStringLiteral("echo a > a.txt && git add -A && git commit -qm a"));
        TreeChanges changes;
        QSignalSpy walked(&changes, &TreeChanges::walked);
        changes.markSeen(repo.path());
        QTRY_COMPARE(walked.count(), 1);
        QVERIFY(changes.markSeen(repo.path()));
        QVERIFY(changes.isUnchanged(repo.path()));

        // The walk for the new folder waits for a free thread until the file in it is written.
        QThreadPool* pool = QThreadPool::globalInstance();
        const int threads = pool->maxThreadCount();
        QSemaphore holding;
        QSemaphore release;
        auto restore = qScopeGuard([&] {
            release.release();
            pool->setMaxThreadCount(threads);
        });
        pool->setMaxThreadCount(1);
        pool->start([&] {
            holding.release();
            release.acquire();
        });
        holding.acquire();

        repo.sh(QStringLiteral("mkdir -p new/inner"));
        QVERIFY(!changes.isUnchanged(repo.path()));
        QVERIFY(changes.markSeen(repo.path()));
        QVERIFY(changes.isWalking(repo.path()));
        repo.write(QStringLiteral("new/inner/b.txt"), "b\n");
        QVERIFY(!changes.isUnchanged(repo.path()));

        restore.dismiss();
        release.release();
        pool->setMaxThreadCount(threads);
        QTRY_COMPARE(walked.count(), 2);
        QVERIFY(!changes.isUnchanged(repo.path()));
        QVERIFY(changes.markSeen(repo.path()));
        QVERIFY(changes.isUnchanged(repo.path()));
        repo.write(QStringLiteral("new/inner/b.txt"), "c\n");
        QVERIFY(!changes.isUnchanged(repo.path()));
    }

    // A commit-graph written after the branches, tags and HEAD last moved is current: opening the project again
    // writes none; once anything of them moved, the next opening writes it.
    void currentCommitGraphIsNotWrittenAgain_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("writes");
        QTest::newRow("nothing moved") << QString() << false;
        QTest::newRow("committed outside") << QStringLiteral("echo b > b.txt && git add -A && git commit -qm b") << true;
        QTest::newRow("tag added") << QStringLiteral("git tag v2") << true;
        QTest::newRow("branch added") << QStringLiteral("git branch idea/x") << true;
        QTest::newRow("refs packed") << QStringLiteral("git pack-refs --all") << true;
        QTest::newRow("detached commit") << QStringLiteral("git switch -q --detach && git commit -q --allow-empty -m d")
                                         << true;
    }

    void currentCommitGraphIsNotWrittenAgain()
    {
        QFETCH(QString, change);
        QFETCH(bool, writes);
        GitFixture repo;
        repo.write(QStringLiteral("a.txt"), "a\n");
        repo.commit(QStringLiteral("Start"));
        repo.sh(QStringLiteral("git tag v1"));
        auto watcher = quietWatcher();
        QSignalSpy graphUpdated(&watcher->upkeep(), &HistoryUpkeep::commitGraphUpdated);
        startAndSettle(*watcher, repo.path());
        QTRY_VERIFY_WITH_TIMEOUT(graphUpdated.count() >= 1 && watcher->upkeep().isIdle(), TestSupport::gitWaitMs);
        watcher->stopWatching();
        QTest::qWait(20); // a later write is told from the graph's by its time

        if (!change.isEmpty())
            repo.sh(change);
        QTemporaryDir traces;
        const QString trace = traces.filePath(QStringLiteral("events"));
        qputenv("GIT_TRACE2_EVENT", QFile::encodeName(trace));
        startAndSettle(*watcher, repo.path());
        QTRY_VERIFY_WITH_TIMEOUT(watcher->upkeep().isIdle(), TestSupport::gitWaitMs);
        qunsetenv("GIT_TRACE2_EVENT");
        QFile file(trace);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll().contains("\"commit-graph\",\"write\""), writes);
        QCOMPARE(repo.git({QStringLiteral("commit-graph"), QStringLiteral("verify")}), QString());
    }

    void notices_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("notice");
        QTest::newRow("older version") << "main" << ""
                                       << QStringLiteral("You're now viewing an older version. Your latest work is "
                                                         "safe \u2014 switch back to keep editing it.");
        QTest::newRow("master to main") << "master" << "main" << "You're now on your main version.";
        QTest::newRow("back to main") << "idea/new-home" << "main"
                                      << QStringLiteral("You're back on your main version. The saves you made on "
                                                        "\u201CNew Home\u201D are safe on that side copy \u2014 switch "
                                                        "back any time to see them.");
        QTest::newRow("side copy") << "main" << "idea/dark_mode"
                                   << QStringLiteral("You're now working on the side copy \u201CDark Mode\u201D. Your "
                                                     "main version stays untouched until you bring this back.");
        QTest::newRow("side to side") << "idea/a" << "idea/b"
                                      << QStringLiteral("You're now on \u201CB\u201D. Your work on \u201CA\u201D is "
                                                        "safe \u2014 switch back any time to see it.");
        QTest::newRow("older version to main") << "" << "main" << "You're now on your main version.";
        QTest::newRow("older version to side")
            << "" << "idea/x"
            << QStringLiteral("You're now working on the side copy \u201CX\u201D. Your main version stays untouched "
                              "until you bring this back.");
    }

    void notices()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, notice);
        QCOMPARE(FolderWatcher::branchSwitchNotice(from, to), notice);
    }

    void branchSwitchesAndConflicts()
    {
        GitFixture repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("First"));
        repo.createBranch(QStringLiteral("idea/new-home"));
        // The branch differs from what the first refresh finds: recorded without a notice.
        repo.switchTo(QStringLiteral("idea/new-home"));
        auto watcher = quietWatcher();
        startAndSettle(*watcher, repo.path());
        QCOMPARE(watcher->currentBranch(), QStringLiteral("idea/new-home"));
        QVERIFY(watcher->isOnSideBranch());
        QVERIFY(!watcher->branchSwitchNotice());

        repo.switchTo(QStringLiteral("main"));
        QCoro::waitFor(watcher->refreshStatus());
        QVERIFY(!watcher->isOnSideBranch());
        QVERIFY(watcher->branchSwitchNotice()->contains(QStringLiteral("\u201CNew Home\u201D")));

        repo.git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("--detach")});
        QCoro::waitFor(watcher->refreshStatus());
        QCOMPARE(watcher->currentBranch(), QString());
        QVERIFY(watcher->branchSwitchNotice()->startsWith(QStringLiteral("You're now viewing an older version.")));
        repo.switchTo(QStringLiteral("main"));
        QCoro::waitFor(watcher->refreshStatus());
        QCOMPARE(*watcher->branchSwitchNotice(), QStringLiteral("You're now on your main version."));

        repo.makeConflict();
        QCoro::waitFor(watcher->refreshStatus());
        QVERIFY(watcher->isInConflictState());
        repo.git({QStringLiteral("merge"), QStringLiteral("--abort")});
        QCoro::waitFor(watcher->refreshStatus());
        QVERIFY(!watcher->isInConflictState());
    }

    void errorTexts()
    {
        GitFixture repo;
        repo.commitEmpty(QStringLiteral("First"));
        auto watcher = quietWatcher();
        startAndSettle(*watcher, repo.path());
        QVERIFY(!watcher->gitError());

        const QString historyError = QString::fromUtf16(
            u"Something went wrong with this project’s version history. Try removing and re-adding the project, or "
            u"contact support if this keeps happening.");
        const QString readingError =
            QStringLiteral("VimboKelve is having trouble reading this project. Try closing and reopening it.");
        QVERIFY(QDir(repo.path()).rename(QStringLiteral(".git"), QStringLiteral("git-moved")));
        QCoro::waitFor(watcher->refreshStatus());
        QCOMPARE(watcher->gitError(), historyError);

        // A reading error never replaces a text already shown...
        const QString folder = repo.path();
        QVERIFY(QDir(folder).rename(QStringLiteral("git-moved"), QStringLiteral(".git")));
        QVERIFY(QDir().rename(folder, folder + QStringLiteral("-gone")));
        QCoro::waitFor(watcher->refreshStatus());
        QCOMPARE(watcher->gitError(), historyError);
        // ...and the first good refresh clears it.
        QVERIFY(QDir().rename(folder + QStringLiteral("-gone"), folder));
        QCoro::waitFor(watcher->refreshStatus());
        QVERIFY(!watcher->gitError());
        // Alone, it is shown. (A refresh the folder's return set off may still be under way, and end after.)
        QVERIFY(QDir().rename(folder, folder + QStringLiteral("-gone")));
        QTRY_VERIFY_WITH_TIMEOUT((QCoro::waitFor(watcher->refreshStatus()), watcher->gitError() == readingError),
                                 TestSupport::gitWaitMs);
        QVERIFY(QDir().rename(folder + QStringLiteral("-gone"), folder));
    }

    // A refresh asked for while a read runs reads the folder again after it: the older answer, coming back last,
    // never stands over what changed. The first read is held where git opens sub/.gitignore, a pipe nobody writes
    // to yet, after it compared the tracked files; the pipe then moves out of the folder.
    void refreshDuringAReadReadsAgainAfterIt()
    {
        QFile ownCall(QStringLiteral("/proc/self/syscall"));
        if (!ownCall.open(QIODevice::ReadOnly) || ownCall.readAll().isEmpty())
            QSKIP("this system does not show what call a process waits in");
        GitFixture repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("First"));
        repo.commitFile(QStringLiteral("sub/b.txt"), "b\n", QStringLiteral("Second"));
        auto watcher = quietWatcher();
        startAndSettle(*watcher, repo.path());
        QVERIFY(watcher->currentStatus().changedFiles.isEmpty());

        QTemporaryDir aside;
        QVERIFY(aside.isValid());
        const QByteArray pipe = QFile::encodeName(repo.filePath(QStringLiteral("sub/.gitignore")));
        const QByteArray moved = QFile::encodeName(aside.filePath(QStringLiteral("held")));
        QCOMPARE(::mkfifo(pipe.constData(), 0600), 0);
        auto first = watcher->refreshStatus();
        // git waits in its open of the pipe.
        const auto heldInOpen = [&] {
            for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
                QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
                QFile call(QStringLiteral("/proc/%1/syscall").arg(pid));
                if (comm.open(QIODevice::ReadOnly) && comm.readAll().startsWith("git")
                    && call.open(QIODevice::ReadOnly) && call.readAll().startsWith("257 "))
                    return true;
            }
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(heldInOpen(), TestSupport::gitWaitMs);
        QCOMPARE(::rename(pipe.constData(), moved.constData()), 0);
        repo.write(QStringLiteral("a.txt"), "changed\n");
        auto second = watcher->refreshStatus();
        QTest::qWait(300); // time for a second read of its own to come back first
        const int writer = ::open(moved.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        QVERIFY(writer >= 0);
        ::close(writer);
        QCoro::waitFor(std::move(first));
        QCoro::waitFor(std::move(second));
        QCOMPARE(watcher->currentStatus().changedFiles.size(), 1);
        QCOMPARE(watcher->currentStatus().changedFiles.first().name, QStringLiteral("a.txt"));
    }

    // Every watcher of the application keeps its snapshots in the one cache it was given.
    void sharedCache()
    {
        GitFixture repo;
        repo.commitEmpty(QStringLiteral("Only"));
        ProjectCache cache;
        {
            FolderWatcher first(cache);
            first.setIntervals(1h, 100ms);
            startAndSettle(first, repo.path());
            first.stopWatching();
        }
        QVERIFY(cache.contains(repo.path()));
        FolderWatcher second(cache);
        second.setIntervals(1h, 100ms);
        second.startWatching(repo.path());
        QCOMPARE(ids(second.commitLog()), QStringList{shortHash(repo)}); // shown at once
        QVERIFY(second.isRefreshing());
        QTRY_VERIFY_WITH_TIMEOUT(!second.isRefreshing(), TestSupport::gitWaitMs);
    }

    void unopenableFolderStillPolls()
    {
        FolderWatcher watcher;
        watcher.startMonitoring(QStringLiteral("/nonexistent/folder"));
        QCOMPARE(watcher.fileDescriptor(), -1);
    }

    // A page read ahead is the page a click would read, shown at once on the click.
    void readAheadPage()
    {
        GitFixture repo;
        writeDatedHistory(repo, 130);
        auto ahead = quietWatcher();
        startAndSettle(*ahead, repo.path());
        auto plain = quietWatcher();
        startAndSettle(*plain, repo.path());

        for (const int expected : {100, 130}) {
            ahead->readAheadCommits();
            QTRY_VERIFY_WITH_TIMEOUT(ahead->hasPageReadAhead(), TestSupport::gitWaitMs);
            ahead->loadMoreCommits();
            QCOMPARE(ahead->commitLog().size(), expected); // no read left to wait for
            plain->loadMoreCommits();
            QTRY_COMPARE_WITH_TIMEOUT(plain->commitLog().size(), expected, TestSupport::gitWaitMs);
            QCOMPARE(ids(ahead->commitLog()), ids(plain->commitLog()));
        }
        QVERIFY(!ahead->hasMoreCommits());
        ahead->readAheadCommits(); // nothing more to read
        QVERIFY(!ahead->hasPageReadAhead());
        QVERIFY(TestSupport::waitUntilGitIsIdle());
        QVERIFY(!ahead->hasPageReadAhead());
    }

    // History that changes between the read ahead and the click is not lost: the click reads the page again.
    void readAheadPageAfterNewHistory_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("a commit on top") << QStringLiteral("git commit -q --allow-empty -m Top");
        // Dated between the 51st and the 50th of 130 commits: the second page lists it.
        QTest::newRow("an old-dated commit on a new branch")
            << QStringLiteral("export GIT_AUTHOR_DATE=2024-01-01T10:08:25 GIT_COMMITTER_DATE=2024-01-01T10:08:25; "
                              "h=$(git commit-tree 'HEAD~80^{tree}' -p HEAD~80 -m Side) && git branch side \"$h\"");
    }

    void readAheadPageAfterNewHistory()
    {
        QFETCH(QString, change);
        GitFixture repo;
        writeDatedHistory(repo, 130);
        auto watcher = quietWatcher();
        startAndSettle(*watcher, repo.path());
        watcher->readAheadCommits();
        QTRY_VERIFY_WITH_TIMEOUT(watcher->hasPageReadAhead(), TestSupport::gitWaitMs);

        repo.sh(change);
        QCoro::waitFor(watcher->refreshStatus());
        const qsizetype shown = watcher->commitLog().size();
        watcher->loadMoreCommits();
        QTRY_VERIFY_WITH_TIMEOUT(watcher->commitLog().size() > shown, TestSupport::gitWaitMs);

        // The same rows as a watcher that opens the changed history and pages as far.
        auto fresh = quietWatcher();
        startAndSettle(*fresh, repo.path());
        while (fresh->commitLog().size() < watcher->commitLog().size()) {
            const qsizetype before = fresh->commitLog().size();
            fresh->loadMoreCommits();
            QTRY_VERIFY_WITH_TIMEOUT(fresh->commitLog().size() > before, TestSupport::gitWaitMs);
        }
        QCOMPARE(ids(watcher->commitLog()), ids(fresh->commitLog()).mid(0, watcher->commitLog().size()));
        QCOMPARE(ids(watcher->commitLog()).removeDuplicates(), 0);
    }

    // A click while the page is being read ahead waits for that read: git lists the page once.
    void clickDuringReadAheadReadsOnce()
    {
        GitFixture repo;
        writeDatedHistory(repo, 130);
        auto watcher = quietWatcher();
        startAndSettle(*watcher, repo.path());
        QVERIFY(TestSupport::waitUntilGitIsIdle());

        QTemporaryDir traces;
        const QString trace = traces.filePath(QStringLiteral("events"));
        qputenv("GIT_TRACE2_EVENT", QFile::encodeName(trace));
        watcher->readAheadCommits();
        watcher->loadMoreCommits();
        watcher->readAheadCommits();
        watcher->loadMoreCommits();
        QTRY_COMPARE_WITH_TIMEOUT(watcher->commitLog().size(), 100, TestSupport::gitWaitMs);
        QVERIFY(TestSupport::waitUntilGitIsIdle());
        qunsetenv("GIT_TRACE2_EVENT");
        QFile file(trace);
        QVERIFY(file.open(QIODevice::ReadOnly));
        int listings = 0; // the back-fill's statistics are another listing
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (line.contains("\"event\":\"start\"") && line.contains("\"log\"") && !line.contains("--shortstat"))
                ++listings;
        }
        QCOMPARE(listings, 1);
        QCOMPARE(ids(watcher->commitLog()).removeDuplicates(), 0);
    }

    void paging()
    {
        GitFixture repo;
        GitHistory history;
        history.commits(120, QStringLiteral("Commit %1"));
        history.applyTo(repo);
        auto watcher = quietWatcher();
        startAndSettle(*watcher, repo.path());
        QCOMPARE(watcher->commitLog().size(), 50);
        QVERIFY(watcher->hasMoreCommits());

        watcher->loadMoreCommits();
        watcher->loadMoreCommits(); // ignored while the page loads
        QTRY_COMPARE_WITH_TIMEOUT(watcher->commitLog().size(), 100, TestSupport::gitWaitMs);
        QVERIFY(TestSupport::waitUntilGitIsIdle()); // a second page would have been asked for by now
        QCOMPARE(watcher->commitLog().size(), 100);
        QVERIFY(watcher->hasMoreCommits());

        watcher->loadMoreCommits();
        QTRY_COMPARE_WITH_TIMEOUT(watcher->commitLog().size(), 120, TestSupport::gitWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!watcher->hasMoreCommits(), TestSupport::gitWaitMs);
        QCOMPARE(ids(watcher->commitLog()).removeDuplicates(), 0);
        QCOMPARE(watcher->commitLog().last().message, QStringLiteral("Commit 1"));

        QCoro::waitFor(watcher->refreshAll());
        QCOMPARE(watcher->commitLog().size(), 50);
        QVERIFY(watcher->hasMoreCommits());
    }

    // What a list model follows: a full load resets, a page announces exactly its rows, the back-fill and the
    // replaced pending entry announce the rows they changed.
    void commitLogRowSignals()
    {
        GitFixture repo;
        GitHistory history;
        for (int i = 1; i <= 60; ++i)
            history.commit(QStringLiteral("Commit %1").arg(i), {{QStringLiteral("f%1.txt").arg(i), QByteArray::number(i) + '\n'}});
        history.applyTo(repo);
        auto watcher = quietWatcher();
        QSignalSpy resets(watcher.get(), &FolderWatcher::commitLogReset);
        QSignalSpy inserted(watcher.get(), &FolderWatcher::commitsInserted);
        QSignalSpy changed(watcher.get(), &FolderWatcher::commitsChanged);
        startAndSettle(*watcher, repo.path());
        QCOMPARE(resets.count(), 1);
        QCOMPARE(watcher->commitLog().size(), 50);
        QCOMPARE(inserted.count(), 0);

        // The newest rows have their one file each, with the rows or announced in place.
        for (int row = 0; row < FolderWatcher::backfillDepth; ++row)
            QCOMPARE(watcher->commitLog().at(row).filesChanged, 1);
        for (const QVariantList& rows : std::as_const(changed))
            QVERIFY(rows.at(0).toInt() >= 0 && rows.at(1).toInt() < FolderWatcher::backfillDepth);
        changed.clear();

        watcher->loadMoreCommits();
        QTRY_COMPARE_WITH_TIMEOUT(inserted.count(), 1, TestSupport::gitWaitMs);
        QCOMPARE(inserted.takeFirst(), (QVariantList{50, 10}));
        QCOMPARE(watcher->commitLog().size(), 60);
        QCOMPARE(watcher->commitLog().last().message, QStringLiteral("Commit 1"));

        // The pending entry goes in at the top and is replaced in place by the real commit.
        repo.write(QStringLiteral("new.txt"), "x");
        repo.commit(QStringLiteral("New file"));
        watcher->insertPendingCommit(QStringLiteral("New file"));
        QCOMPARE(inserted.takeFirst(), (QVariantList{0, 1}));
        QTRY_VERIFY_WITH_TIMEOUT(watcher->commitLog().first().id != QStringLiteral("pending"), TestSupport::gitWaitMs);
        QCOMPARE(changed.first(), (QVariantList{0, 0}));
        QCOMPARE(resets.count(), 1);

        // A full load resets (the pages beyond the first are dropped); so does stopping.
        QCoro::waitFor(watcher->loadAll());
        QCOMPARE(resets.count(), 2);
        QCOMPARE(watcher->commitLog().size(), 50);
        QCOMPARE(inserted.count(), 0);
        watcher->stopWatching();
        QCOMPARE(resets.count(), 3);
        QVERIFY(watcher->commitLog().isEmpty());
    }

    // Commits made by another program reach the timeline with the next status refresh: new ones at the top,
    // and after a rewritten history only the commits that still exist.
    void followsHistoryChangedOutside()
    {
        GitFixture repo;
        GitHistory history;
        history.commits(60, QStringLiteral("Commit %1"));
        history.applyTo(repo);
        auto watcher = quietWatcher();
        startAndSettle(*watcher, repo.path());
        watcher->loadMoreCommits();
        QTRY_COMPARE_WITH_TIMEOUT(watcher->commitLog().size(), 60, TestSupport::gitWaitMs);
        QSignalSpy resets(watcher.get(), &FolderWatcher::commitLogReset);
        QSignalSpy inserted(watcher.get(), &FolderWatcher::commitsInserted);

        // Nothing changed: nothing moves.
        QCoro::waitFor(watcher->refreshStatus());
        QCOMPARE(resets.count() + inserted.count(), 0);

        repo.write(QStringLiteral("a.txt"), "a");
        repo.write(QStringLiteral("b.txt"), "b");
        repo.commit(QStringLiteral("From a terminal"));
        repo.commitEmpty(QStringLiteral("And another"));
        QCoro::waitFor(watcher->refreshStatus());
        QTRY_COMPARE_WITH_TIMEOUT(inserted.count(), 1, TestSupport::gitWaitMs);
        QCOMPARE(inserted.takeFirst(), (QVariantList{0, 2}));
        QCOMPARE(resets.count(), 0);
        QCOMPARE(watcher->commitLog().size(), 62); // the loaded pages stay
        QCOMPARE(watcher->commitLog().at(0).message, QStringLiteral("And another"));
        QCOMPARE(watcher->commitLog().at(1).message, QStringLiteral("From a terminal"));
        QCOMPARE(watcher->branchList().value(0).tipHash, shortHash(repo));
        QTRY_COMPARE_WITH_TIMEOUT(watcher->commitLog().at(1).filesChanged, 2, TestSupport::gitWaitMs);

        // A reset and new commits: the dropped commits leave.
        repo.git({QStringLiteral("reset"), QStringLiteral("-q"), QStringLiteral("--hard"), QStringLiteral("HEAD~4")});
        repo.commitEmpty(QStringLiteral("Rewritten"));
        QCoro::waitFor(watcher->refreshStatus());
        QTRY_COMPARE_WITH_TIMEOUT(resets.count(), 1, TestSupport::gitWaitMs);
        const QStringList messages = [&] {
            QStringList list;
            for (const CommitEntry& entry : watcher->commitLog())
                list.append(entry.message);
            return list;
        }();
        QCOMPARE(messages.first(), QStringLiteral("Rewritten"));
        QCOMPARE(messages.at(1), QStringLiteral("Commit 58"));
        for (const QString& gone : {"And another", "From a terminal", "Commit 60", "Commit 59"})
            QVERIFY2(!messages.contains(gone), qPrintable(gone));
        QCOMPARE(ids(watcher->commitLog()).removeDuplicates(), 0);

        // A branch moved back without new commits is followed too.
        repo.git({QStringLiteral("reset"), QStringLiteral("-q"), QStringLiteral("--hard"), QStringLiteral("HEAD~1")});
        QCoro::waitFor(watcher->refreshStatus());
        QTRY_COMPARE_WITH_TIMEOUT(watcher->commitLog().first().message, QStringLiteral("Commit 58"),
                                  TestSupport::gitWaitMs);
    }

    // A snapshot made in the application shows its file count once it replaces the pending entry.
    void newSnapshotShowsItsFileCount()
    {
        GitFixture repo;
        repo.commitEmpty(QStringLiteral("Start"));
        auto watcher = quietWatcher();
        startAndSettle(*watcher, repo.path());
        QCoro::waitFor(watcher->pauseAndWait());
        repo.write(QStringLiteral("a.txt"), "a");
        repo.write(QStringLiteral("b.txt"), "b");
        repo.write(QStringLiteral("c.txt"), "c");
        repo.commit(QStringLiteral("Three files"));
        watcher->insertPendingCommit(QStringLiteral("Three files"));
        watcher->resume();
        QTRY_VERIFY_WITH_TIMEOUT(watcher->commitLog().first().id == shortHash(repo), TestSupport::gitWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(watcher->commitLog().first().filesChanged, 3, TestSupport::gitWaitMs);
        QCOMPARE(watcher->commitLog().size(), 2);
    }

    void backfillFillsFileCounts()
    {
        GitFixture repo;
        repo.write(QStringLiteral("a.txt"), "a");
        repo.write(QStringLiteral("b.txt"), "b");
        repo.commit(QStringLiteral("Two files"));
        auto watcher = quietWatcher();
        watcher->startWatching(repo.path());
        QTRY_COMPARE_WITH_TIMEOUT(watcher->commitLog().value(0).filesChanged, 2, TestSupport::gitWaitMs);
    }

    void pendingEntryIsReplaced()
    {
        GitFixture repo;
        repo.commitEmpty(QStringLiteral("Start"));
        const QString parent = shortHash(repo);
        auto watcher = quietWatcher();
        startAndSettle(*watcher, repo.path());
        for (const char* name : {"a.txt", "b.txt", "c.txt"})
            repo.write(QString::fromLatin1(name), "x");
        QCoro::waitFor(watcher->refreshStatus());

        repo.commit(QStringLiteral("Three new files"));
        watcher->insertPendingCommit(QStringLiteral("Three new files"));
        const CommitEntry pending = watcher->commitLog().first();
        QCOMPARE(pending.id, QStringLiteral("pending"));
        QCOMPARE(pending.filesChanged, 3);
        QCOMPARE(pending.parentHashes, QList<QString>{parent});
        QCOMPARE(watcher->branchList().value(0).tipHash, QStringLiteral("pending"));

        QTRY_VERIFY_WITH_TIMEOUT(watcher->commitLog().first().id != QStringLiteral("pending"), TestSupport::gitWaitMs);
        QCOMPARE(watcher->commitLog().first().id, shortHash(repo));
        QCOMPARE(watcher->commitLog().size(), 2);
        QCOMPARE(watcher->branchList().value(0).tipHash, shortHash(repo));
        QTRY_VERIFY_WITH_TIMEOUT(watcher->currentStatus().changedFiles.isEmpty(), TestSupport::gitWaitMs);
    }

    void upsertBranch()
    {
        GitFixture repo;
        repo.commitEmpty(QStringLiteral("Start"));
        auto watcher = quietWatcher();
        startAndSettle(*watcher, repo.path());
        QSignalSpy changes(watcher.get(), &FolderWatcher::branchListChanged);
        watcher->upsertBranch(QString(), QStringLiteral("x"));
        QCOMPARE(changes.count(), 0);
        watcher->upsertBranch(QStringLiteral("idea/new"), QStringLiteral("abc1234"));
        QCOMPARE(watcher->branchList().last().name, QStringLiteral("idea/new"));
        watcher->upsertBranch(QStringLiteral("main"), QStringLiteral("def5678"));
        QCOMPARE(watcher->branchList().first().tipHash, QStringLiteral("def5678"));
        QCOMPARE(changes.count(), 2);
        // A full load over an unchanged repository is silent for every other list.
        QSignalSpy log(watcher.get(), &FolderWatcher::commitLogChanged);
        QSignalSpy tags(watcher.get(), &FolderWatcher::tagsChanged);
        QCoro::waitFor(watcher->loadAll());
        QCOMPARE(log.count(), 0);
        QCOMPARE(tags.count(), 0);
    }

    void teammatesFromTheCloudCopy()
    {
        const QString name = TestEnv::uniqueName(QStringLiteral("team"));
        // The test server knows one user: the address names it, the token comes from the watcher's caller.
        const QString url = QString(TestEnv::createHttpsRepo(name))
                                .replace(QStringLiteral("https://"), QStringLiteral("https://") + TestEnv::gitUser() + u'@');

        // A teammate's clone pushes main, two ideas with known dates, and a branch the user also has.
        GitFixture teammate;
        teammate.commitEmpty(QStringLiteral("Start"));
        teammate.addRemote(QStringLiteral("origin"), TestEnv::withCredentials(url));
        const auto branchAt = [&](const QString& branch, const QString& date) {
            teammate.sh(QStringLiteral("git switch -q -c %1 main && GIT_COMMITTER_DATE='%2' git commit -q --allow-empty "
                                       "-m work && git switch -q main")
                            .arg(branch, date));
        };
        branchAt(QStringLiteral("idea/older"), QStringLiteral("2026-01-05T10:00:00Z"));
        branchAt(QStringLiteral("idea/new-home"), QStringLiteral("2026-01-07T10:00:00Z"));
        branchAt(QStringLiteral("shared"), QStringLiteral("2026-01-09T10:00:00Z"));
        teammate.git({QStringLiteral("push"), QStringLiteral("-q"), QStringLiteral("origin"), QStringLiteral("--all")});

        GitFixture mine;
        mine.commitEmpty(QStringLiteral("Mine"));
        mine.createBranch(QStringLiteral("shared"));
        auto watcher = quietWatcher();
        startAndSettle(*watcher, mine.path());
        QCoro::waitFor(watcher->checkTeammates(TestEnv::gitToken(), url));
        QVERIFY(!watcher->isCheckingTeammates());

        QStringList names;
        for (const auto& copy : watcher->teammateCopies())
            names.append(copy.branchName);
        QCOMPARE(names, (QStringList{QStringLiteral("idea/new-home"), QStringLiteral("idea/older")}));
        const TeammateCopy& newest = watcher->teammateCopies().first();
        QCOMPARE(newest.displayName, QStringLiteral("New Home"));
        QCOMPARE(newest.date, QDateTime::fromString(QStringLiteral("2026-01-07T10:00:00Z"), Qt::ISODate));
        QVERIFY(!newest.authorName.isEmpty());

        // Fetch refused (wrong token): the refs already fetched are listed.
        QCoro::waitFor(watcher->checkTeammates(QStringLiteral("wrong"), url));
        QCOMPARE(watcher->teammateCopies().size(), 2);
        QVERIFY(!watcher->gitError());
    }
};

QTEST_GUILESS_MAIN(TestFolderWatcher)
#include "test_folderwatcher.moc"
