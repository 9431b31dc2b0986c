// Real histories: a generated history of 100,000 commits with a merge in every five (the idea commit and its
// keep in one second), 1,000 tags, 3,000 files and a 24 MB diff, read from a fresh clone. Timeline pages before
// and after the commit-graph, the poll's status before and after the index refresh, the large diff and the moment
// the file counts appear, each against the same git command run bare. The history is built once and kept in the
// build folder.
#include "BenchHistory.h"
#include "BenchSupport.h"
#include "git/GitDiff.h"
#include "git/GitRunner.h"
#include "git/GitStatus.h"
#include "git/GitTimeline.h"
#include "monitoring/FolderWatcher.h"
#include "monitoring/HistoryUpkeep.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace std::chrono_literals;
using Bench::git;
using Bench::median;
using Bench::millisWithStall;
using Bench::runBare;
using BenchHistory::kBigLines;
using BenchHistory::kCommits;
using BenchHistory::kFiles;
using BenchHistory::removeCommitGraph;

namespace {

double elapsedMillis(const std::function<void()>& work)
{
    QElapsedTimer clock;
    clock.start();
    work();
    return clock.nsecsElapsed() / 1e6;
}

// Engine and bare runs alternate, so that a change in the machine's load hits both alike.
void compare(const char* what, int repeats, const std::function<double()>& engine,
             const std::function<double()>& bare, const char* target)
{
    engine();
    bare();
    std::vector<double> ours;
    std::vector<double> theirs;
    for (int i = 0; i < repeats; ++i) {
        theirs.push_back(bare());
        ours.push_back(engine());
    }
    const double a = median(ours);
    const double b = median(theirs);
    std::printf("  %-46s engine %8.2f ms  bare git %8.2f ms  ratio %5.2f   target: %s\n", what, a, b, a / b, target);
}

// Dates every tracked file and the index into one past second, as a fresh clone or copy leaves them.
void makeRacy(const QString& repo)
{
    const qint64 second = QDateTime::currentSecsSinceEpoch() - 5;
    QProcess process;
    process.setWorkingDirectory(repo);
    process.start(QStringLiteral("/bin/sh"),
                  {QStringLiteral("-c"),
                   QStringLiteral("git ls-files -z | xargs -0 touch -d @%1; touch -d @%1 .git/index").arg(second)});
    if (!process.waitForFinished(120000) || process.exitCode() != 0)
        qFatal("touch failed");
}

bool childrenAboveParents(const QList<CommitEntry>& page)
{
    QSet<QString> listed;
    for (const CommitEntry& entry : page) {
        for (const QString& parent : entry.parentHashes) {
            if (listed.contains(parent))
                return false;
        }
        listed.insert(entry.id);
    }
    return true;
}

void benchTimeline(const QString& repo)
{
    using namespace GitService;
    std::printf("\ntimeline (pages of 50, %d commits, every local branch)\n", kCommits);
    removeCommitGraph(repo);
    const QList<CommitEntry> first = QCoro::waitFor(commits(repo, 50, 0));
    std::printf("  without a commit-graph: first page of %lld, never a parent above its child: %s\n",
                qlonglong(first.size()), childrenAboveParents(first) ? "yes" : "NO");
    compare("first page, no commit-graph (vs date order)", 5,
            [&] { return elapsedMillis([&] { QCoro::waitFor(commits(repo, 50, 0)); }); },
            [&] { return runBare(repo, commitsArguments(50, 0)); }, "under 100 ms");
    QStringList plain = commitsArguments(50, 0);
    plain.removeOne(QStringLiteral("--date-order"));
    compare("first page, no commit-graph (vs plain order)", 11,
            [&] { return elapsedMillis([&] { QCoro::waitFor(commits(repo, 50, 0)); }); },
            [&] { return runBare(repo, plain); }, "under 100 ms");

    const QStringList write{QStringLiteral("commit-graph"), QStringLiteral("write"), QStringLiteral("--reachable"),
                            QStringLiteral("--split"), QStringLiteral("--no-progress")};
    std::printf("  commit-graph written in %.0f ms, rewritten with nothing new in %.0f ms (in the background)\n",
                runBare(repo, write), runBare(repo, write));
    const QList<CommitEntry> ordered = QCoro::waitFor(commits(repo, 50, 0));
    std::printf("  with the commit-graph: same first page as before: %s\n", ordered == first ? "yes" : "no");
    compare("first page, commit-graph", 21,
            [&] { return elapsedMillis([&] { QCoro::waitFor(commits(repo, 50, 0)); }); },
            [&] { return runBare(repo, commitsArguments(50, 0)); }, "under 20 ms");
    compare("page at skip 50,000, commit-graph", 11,
            [&] { return elapsedMillis([&] { QCoro::waitFor(commits(repo, 50, 50'000)); }); },
            [&] { return runBare(repo, commitsArguments(50, 50'000)); }, "under 60 ms");
    compare("page at skip 99,950, commit-graph", 5,
            [&] { return elapsedMillis([&] { QCoro::waitFor(commits(repo, 50, 99'950)); }); },
            [&] { return runBare(repo, commitsArguments(50, 99'950)); }, "under 60 ms");

    // The next page goes on from the loaded entries instead of walking them again; the bare run is the first page
    // (git's cost of 50 entries) and the old way, --skip.
    const QStringList tips = Bench::git(repo, {QStringLiteral("rev-parse"), QStringLiteral("--branches")})
                                 .split(u'\n', Qt::SkipEmptyParts);
    for (const int count : {1'000, 10'000, 40'000, 80'000}) {
        const QList<CommitEntry> loaded = QCoro::waitFor(commits(repo, count, 0));
        const QList<CommitEntry> next = QCoro::waitFor(commitsAfter(repo, loaded, 50));
        const bool same = next == QCoro::waitFor(commits(repo, 50, count));
        const double starts = elapsedMillis([&] { continuationStarts(loaded, tips); });
        std::printf("  after %6d loaded: same page as --skip: %s, start points computed in %.2f ms\n", count,
                    same ? "yes" : "NO", starts);
        char label[96];
        std::snprintf(label, sizeof label, "next page after %d (vs first page)", count);
        compare(label, 11, [&] { return elapsedMillis([&] { QCoro::waitFor(commitsAfter(repo, loaded, 50)); }); },
                [&] { return runBare(repo, commitsArguments(50, 0)); }, "under 3x");
        std::snprintf(label, sizeof label, "next page after %d (vs --skip)", count);
        compare(label, 5, [&] { return elapsedMillis([&] { QCoro::waitFor(commitsAfter(repo, loaded, 50)); }); },
                [&] { return runBare(repo, commitsArguments(50, count)); }, "under 60 ms");
    }
}

void benchStatus(const QString& repo)
{
    using namespace GitService;
    std::printf("\nstatus poll on a fresh clone (%d files, all racily clean)\n", kFiles);
    const QStringList arguments = readOnlyQueryArguments(
        {QStringLiteral("status"), QStringLiteral("--porcelain"), QStringLiteral("-z")});
    const QStringList refreshing{QStringLiteral("status"), QStringLiteral("--porcelain"), QStringLiteral("-z")};
    makeRacy(repo);
    const auto engine = [&] { return elapsedMillis([&] { QCoro::waitFor(GitService::status(repo)); }); };
    std::vector<double> racy;
    for (int i = 0; i < 5; ++i)
        racy.push_back(engine());
    std::printf("  %-46s engine %8.2f ms\n", "before the refresh", median(racy));

    HistoryUpkeep upkeep;
    bool refreshed = false;
    QObject::connect(&upkeep, &HistoryUpkeep::indexRefreshed, [&] { refreshed = true; });
    upkeep.setFolder(repo);
    QElapsedTimer clock;
    clock.start();
    upkeep.refreshIndex();
    Bench::waitFor([&] { return refreshed; }, 60000, 1);
    std::printf("  index refreshed once, in %lld ms\n", clock.elapsed());
    // Bare: git's own status, which saves a refreshed index.
    compare("status after the refresh", 21, engine, [&] { return runBare(repo, refreshing); },
            "within 1.2x of a refreshed bare status");
    Q_UNUSED(arguments);
}

void benchDiff(const QString& repo)
{
    using namespace GitService;
    const QString hash = git(repo, {QStringLiteral("rev-parse"), QStringLiteral("data-import^{commit}")});
    const QStringList arguments = readOnlyQueryArguments({QStringLiteral("-c"), QStringLiteral("core.quotePath=false"),
                                                          QStringLiteral("diff"), hash + QStringLiteral("~1"), hash});
    const qsizetype bytes = QCoro::waitFor(runGit(arguments, repo, 600.0)).toUtf8().size();
    std::printf("\ndiff of %.1f MB (%d lines)\n", bytes / 1e6, kBigLines);

    // The longest time the window's thread went without answering while the diff was read.
    double longestStall = 0;
    const auto engine = [&] {
        QList<DiffLine> lines;
        const double ms = millisWithStall([&] { lines = QCoro::waitFor(commitDiff(hash, repo)); }, longestStall);
        if (lines.size() < kBigLines)
            qFatal("short diff");
        return ms;
    };
    compare("diff ready (parsed on the reader thread)", 7, engine, [&] { return runBare(repo, arguments); },
            "within 1.1x of git");
    // The same ticks with nothing to do: what the machine's load alone takes from the window's thread.
    double idleStall = 0;
    {
        QTimer tick;
        QElapsedTimer sinceTick;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            idleStall = std::max(idleStall, sinceTick.nsecsElapsed() / 1e6);
            sinceTick.restart();
        });
        sinceTick.start();
        tick.start(1);
        Bench::waitFor([] { return false; }, 2000);
    }
    std::printf("  longest the window's thread went without answering meanwhile: %.1f ms (idle, same ticks: %.1f ms)\n",
                longestStall, idleStall);
    const QString text = QCoro::waitFor(runGit(arguments, repo, 600.0));
    std::vector<double> parse;
    for (int i = 0; i < 5; ++i)
        parse.push_back(elapsedMillis([&] { parseDiff(text); }));
    std::printf("  the same text parsed whole, on one thread: %.1f ms\n", median(parse));
}

// "What changed?" on a 24 MB change: workingChanges against git's own diff of it, and the longest the window's
// thread went without answering, once staged and once as a file git does not track.
void benchWorkingChanges(const QString& repo)
{
    using namespace GitService;
    QTemporaryDir place;
    const QString work = place.filePath(QStringLiteral("work"));
    git(repo, {QStringLiteral("worktree"), QStringLiteral("add"), QStringLiteral("-q"), QStringLiteral("-f"),
               QStringLiteral("--detach"), work, QStringLiteral("data-import")});
    git(work, {QStringLiteral("reset"), QStringLiteral("-q"), QStringLiteral("--soft"), QStringLiteral("HEAD~1")});
    std::printf("\n\"What changed?\" on the 24 MB change (working folder)\n");
    for (const bool tracked : {true, false}) {
        if (!tracked)
            git(work, {QStringLiteral("rm"), QStringLiteral("-q"), QStringLiteral("--cached"),
                       QStringLiteral("big/data.txt")});
        double longestStall = 0;
        double freeing = 0;
        const auto engine = [&] {
            ChangedLines changes;
            const double ms = millisWithStall([&] { changes = QCoro::waitFor(workingChanges(work)); }, longestStall);
            if (changes.total < (tracked ? kBigLines : newFileLineLimit - 5))
                qFatal("short diff");
            // What the view's owner pays when it lets them go, apart.
            freeing = std::max(freeing, elapsedMillis([&] { changes = {}; }));
            return ms;
        };
        // git's diff of the same text: the staged change.
        const QStringList bare{QStringLiteral("diff"), QStringLiteral("HEAD"), QStringLiteral("data-import")};
        compare(tracked ? "staged, vs git diff" : "untracked file, vs git diff of it", 7, engine,
                [&] { return runBare(work, bare); }, "within 1.3x of git");
        std::printf("  longest the window's thread went without answering: %.1f ms (target: under 50 ms); freeing "
                    "the lines afterwards: %.1f ms\n",
                    longestStall, freeing);
    }
    git(repo, {QStringLiteral("worktree"), QStringLiteral("remove"), QStringLiteral("-f"), work});
}

void benchFileCounts(const QString& repo)
{
    std::printf("\nopening the project (commit-graph present): when the page and the file counts appear\n");
    std::vector<double> page;
    std::vector<double> counts;
    for (int i = 0; i < 7; ++i) {
        FolderWatcher watcher; // a cache of its own: nothing left from the run before
        watcher.setIntervals(1h, 500ms);
        QElapsedTimer clock;
        clock.start();
        watcher.startWatching(repo);
        Bench::waitFor([&] { return !watcher.commitLog().isEmpty(); }, 60000, 1);
        page.push_back(clock.nsecsElapsed() / 1e6);
        Bench::waitFor(
            [&] {
                return std::any_of(watcher.commitLog().begin(), watcher.commitLog().end(),
                                   [](const CommitEntry& entry) { return entry.filesChanged > 0; });
            },
            60000, 1);
        counts.push_back(clock.nsecsElapsed() / 1e6);
        Bench::waitFor([&] { return !watcher.isLoading(); }, 60000);
        watcher.stopWatching();
    }
    std::vector<double> bare;
    for (int i = 0; i < 7; ++i)
        bare.push_back(runBare(repo, GitService::filesChangedCountsArguments(FolderWatcher::backfillDepth)));
    std::printf("  first page shown %.1f ms, file counts shown %.1f ms after the start; bare git's counts alone "
                "%.1f ms   target: counts with the page (about 10 ms)\n",
                median(page), median(counts), median(bare));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    Bench::TemporaryHome home;

    const QString clone = BenchHistory::sharedClone();
    // Sections named on the command line (timeline, status, diff, working, counts), else all.
    const QStringList wanted = app.arguments().mid(1);
    const auto run = [&](const char* name, void (*section)(const QString&)) {
        if (wanted.isEmpty() || wanted.contains(QLatin1String(name)))
            section(clone);
    };
    run("timeline", benchTimeline);
    run("status", benchStatus);
    run("diff", benchDiff);
    run("working", benchWorkingChanges);
    run("counts", benchFileCounts);
    return 0;
}
