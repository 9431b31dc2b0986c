// The folder watcher: a burst of 1,000 file events in the top folder, the full load of a repository with
// 100,000 commits, and the cost of an idle watched project.
#include "BenchSupport.h"
#include "monitoring/FolderWatcher.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <sys/resource.h>

using namespace std::chrono_literals;
using Bench::git;
using Bench::waitFor;

namespace {

// Feeds the whole history to one git fast-import as a single stream, so 100,000 commits cost one
// process instead of one each. Returns the new folder's path.
QString makeRepository(const QString& parent, const QString& name, int commits)
{
    const QString folder = parent + QLatin1Char('/') + name;
    QDir().mkpath(folder);
    git(folder, {QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("main")});
    QByteArray stream;
    for (int i = 1; i <= commits; ++i) {
        const QByteArray message = "Snapshot " + QByteArray::number(i);
        // The data header must give the exact byte count of the message: "Snapshot 1" is 10 bytes,
        // "Snapshot 100000" is 15. Dates rise one second per commit.
        stream += "commit refs/heads/main\ncommitter Bench <b@x> " + QByteArray::number(1700000000 + i)
            + " +0000\ndata " + QByteArray::number(message.size()) + "\n" + message + "\n";
        // Later commits name no parent and no files: fast-import continues the branch from its
        // previous commit and keeps that tree, so readme.txt stays the only file.
        if (i == 1)
            stream += "M 644 inline readme.txt\ndata 6\nhello\n";
        stream += "\n";
    }
    git(folder, {QStringLiteral("fast-import"), QStringLiteral("--quiet")}, stream);
    // fast-import writes objects and the branch, not the index or the folder; without this
    // checkout, git status would report readme.txt as deleted.
    git(folder, {QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("main")});
    return folder;
}

// Runs an event loop instead of sleeping, so the watcher's timers and signals on this thread keep
// working meanwhile.
void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// User plus system time. RUSAGE_SELF leaves out child processes, so time spent inside git is not
// in the idle figure.
double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QTemporaryDir home;
    // Set before the first git call, since child processes inherit it: the user's own git settings
    // must not affect the runs.
    qputenv("HOME", home.path().toUtf8());
    qputenv("GIT_CONFIG_NOSYSTEM", "1");

    // 1. A burst of 1,000 file events.
    {
        const QString repo = makeRepository(home.path(), QStringLiteral("burst"), 1);
        FolderWatcher watcher;
        // With an hour between polls, the refreshes counted below come from file events.
        watcher.setIntervals(1h, 500ms);
        watcher.startWatching(repo);
        waitFor([&] { return !watcher.isLoading(); }, 10000);
        wait(300);
        int refreshes = 0;
        // Connected after the load has finished, so its status change is not counted.
        QObject::connect(&watcher, &FolderWatcher::currentStatusChanged, [&] { ++refreshes; });
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < 1000; ++i) {
            QFile file(repo + QStringLiteral("/burst-%1.txt").arg(i));
            if (!file.open(QIODevice::WriteOnly))
                qFatal("cannot write");
            if (i % 50 == 0)
                QCoreApplication::processEvents(); // let the events arrive during the burst
        }
        const qint64 burstMs = clock.elapsed();
        // The folder started with nothing changed, so the new files alone make exactly 1000.
        waitFor([&] { return watcher.currentStatus().changedFiles.size() == 1000; }, 10000);
        const qint64 shownMs = clock.elapsed();
        // Three debounce periods, so that a late refresh still enters the count.
        wait(1500);
        std::printf("burst of 1000 new files (written in %lld ms): %d status refresh(es); status shown %lld ms after "
                    "the last file (debounce 500 ms)\n",
                    burstMs, refreshes, shownMs - burstMs);

        // 2. Idle cost: nothing but one status query every 3 s.
        watcher.setIntervals(3s, 500ms);
        watcher.startWatching(repo);
        waitFor([&] { return !watcher.isLoading() && !watcher.isRefreshing() && !watcher.isLoadingLists(); }, 10000);
        wait(500);
        const double cpuBefore = cpuSeconds();
        QElapsedTimer idle;
        idle.start();
        // Spans polls 3 s apart three times (9 s), with 200 ms left for the last to finish.
        wait(9200);
        std::printf("idle watched project: %.1f ms of this process's CPU time in %.1f s (3 polls)\n",
                    (cpuSeconds() - cpuBefore) * 1000, idle.elapsed() / 1000.0);
    }

    // 3. The full load of 100,000 commits.
    {
        QElapsedTimer build;
        build.start();
        const QString repo = makeRepository(home.path(), QStringLiteral("long"), 100000);
        std::printf("built a repository of 100000 commits in %.1f s\n", build.elapsed() / 1000.0);
        FolderWatcher watcher;
        watcher.setIntervals(1h, 500ms);
        QElapsedTimer clock;
        clock.start();
        watcher.startWatching(repo);
        waitFor([&] { return !watcher.commitLog().isEmpty(); }, 60000);
        // Read before waiting for the rest of the load; both times come from the same clock.
        const qint64 firstMs = clock.elapsed();
        waitFor([&] { return !watcher.isLoading(); }, 60000);
        std::printf("100000-commit repository: first %lld entries shown %lld ms after the start (load done at %lld "
                    "ms)\n",
                    qint64(watcher.commitLog().size()), firstMs, clock.elapsed());
    }
    return 0;
}
