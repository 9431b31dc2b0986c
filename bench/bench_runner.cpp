// What the git runner adds to one git run: 500 x `git rev-parse HEAD` through runGit, against the same
// command started directly (posix_spawn, read the output, waitpid). Then how long the calling thread is held
// while 14 runs are started at once, as opening a project does.
#include "git/GitRunner.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstdio>
#include <vector>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Handed to posix_spawn below, so the direct runs see the HOME and GIT_CONFIG_NOSYSTEM that main
// sets.
extern char** environ;

namespace {

constexpr int kRuns = 500;

// Setup only, never timed: blocks until git ends and aborts the benchmark on a timeout (30 s) or a
// non-zero exit code.
void git(const QString& folder, const QStringList& arguments)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral("/usr/bin/git"), arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        qFatal("git failed");
}

QByteArray runDirectly(const char* folder)
{
    int out[2];
    // Close-on-exec keeps both pipe ends out of git. The copy that adddup2 makes on descriptor 1
    // does not carry the flag, so git keeps just its standard output.
    if (pipe2(out, O_CLOEXEC) != 0)
        qFatal("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    // Changes the folder in the child alone; this process stays where it is.
    posix_spawn_file_actions_addchdir_np(&actions, folder);
    char* argv[] = {const_cast<char*>("/usr/bin/git"), const_cast<char*>("rev-parse"), const_cast<char*>("HEAD"),
                    nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ) != 0)
        qFatal("spawn");
    posix_spawn_file_actions_destroy(&actions);
    // Git must hold the last write end: with this one still open, the read loop would never see
    // the end of the output.
    close(out[1]);
    QByteArray bytes;
    char buffer[4096];
    ssize_t n = 0;
    // Drained before waitpid, so git cannot block on a full pipe while this process waits for it
    // to exit.
    while ((n = read(out[0], buffer, sizeof buffer)) > 0)
        bytes.append(buffer, n);
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return bytes;
}

// Runs one after another, each awaited before the next starts. The folder is taken by value so
// that it lives in the coroutine's frame across the suspensions.
QCoro::Task<qint64> throughRunner(QString folder, int runs)
{
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < runs; ++i)
        co_await GitService::runGit({QStringLiteral("rev-parse"), QStringLiteral("HEAD")}, folder);
    co_return clock.nsecsElapsed();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    // Set before the first git run, since every child inherits them: the user's and the system's
    // git settings then stay out of the timings.
    qputenv("HOME", home.path().toUtf8());
    qputenv("GIT_CONFIG_NOSYSTEM", "1");
    const QString repo = home.path() + QStringLiteral("/repo");
    QDir().mkpath(repo);
    git(repo, {QStringLiteral("init"), QStringLiteral("-q")});
    // The empty home gives git no identity, so it is passed here. Without a commit, HEAD would not
    // resolve.
    git(repo, {QStringLiteral("-c"), QStringLiteral("user.name=B"), QStringLiteral("-c"), QStringLiteral("user.email=b@x"),
               QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("--allow-empty"), QStringLiteral("-m"),
               QStringLiteral("x")});
    const QByteArray folder = repo.toLocal8Bit();

    // Warm up both paths (page cache, thread pool).
    for (int i = 0; i < 20; ++i)
        runDirectly(folder.constData());
    QCoro::waitFor(GitService::runGit({QStringLiteral("rev-parse"), QStringLiteral("HEAD")}, repo));

    // Alternate the two in blocks of ten to even out drift of the machine's load.
    constexpr int kBlock = 10;
    qint64 direct = 0;
    qint64 runner = 0;
    // 50 rounds of 10 runs each way. kRuns has to stay a multiple of kBlock: 505 would make 510
    // runs but still divide by 505.
    for (int done = 0; done < kRuns; done += kBlock) {
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < kBlock; ++i)
            runDirectly(folder.constData());
        direct += clock.nsecsElapsed();
        runner += QCoro::waitFor(throughRunner(repo, kBlock));
    }
    const double directMs = direct / 1e6;
    const double runnerMs = runner / 1e6;
    std::printf("git rev-parse HEAD x %d\n", kRuns);
    std::printf("  direct (posix_spawn + waitpid): %8.1f ms  (%.3f ms per run)\n", directMs, directMs / kRuns);
    std::printf("  runGit:                         %8.1f ms  (%.3f ms per run)\n", runnerMs, runnerMs / kRuns);
    std::printf("  ratio runGit / direct: %.3f (target <= 1.15)\n", runnerMs / directMs);

    // A large address space makes each launch cost more on the launching thread.
    std::vector<char> ballast(size_t(512) << 20, 1);
    std::vector<double> held;
    for (int round = 0; round < 21; ++round) {
        std::vector<QCoro::Task<QString>> runs;
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < 14; ++i)
            runs.push_back(GitService::runGit({QStringLiteral("rev-parse"), QStringLiteral("HEAD")}, repo));
        // Taken before any task is waited for, so it counts just the starting of the 14 runs, not
        // their completion.
        held.push_back(clock.nsecsElapsed() / 1e6);
        // Finishes every run before the next round, so rounds do not overlap.
        for (auto& run : runs)
            QCoro::waitFor(std::move(run));
    }
    std::sort(held.begin(), held.end());
    // With 21 sorted rounds, index 10 is the exact middle. The shift turns the ballast's
    // 536,870,912 bytes back into 512 MB.
    std::printf("14 runs started at once: the calling thread held %.2f ms (median; %d MB touched in this process)\n",
                held[held.size() / 2], int(ballast.size() >> 20));
    return 0;
}
