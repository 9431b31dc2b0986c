#pragma once
// What the benchmarks share: git run to build histories, the same command run bare, made-up timeline entries and
// waiting on the event loop.
#include "git/GitRecords.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <fcntl.h>
#include <functional>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace Bench {

// The best of `runs` timings of `work`, in milliseconds.
template <typename Work>
double bestOf(int runs, Work work)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, double(timer.nsecsElapsed()) / 1e6);
    }
    return best;
}

// git that must succeed; its standard output without surrounding white space.
inline QString git(const QString& folder, const QStringList& arguments, const QByteArray& input = {})
{
    QProcess process;
    process.setWorkingDirectory(folder);
    // fast-import grows its heap in small steps; larger ones make building a history many times faster.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("GLIBC_TUNABLES"), QStringLiteral("glibc.malloc.top_pad=536870912"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral("/usr/bin/git"), arguments);
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(900000) || process.exitCode() != 0)
        qFatal("git %s failed: %s", qPrintable(arguments.join(u' ')), process.readAllStandardError().constData());
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The command exactly as the engine runs it, output to /dev/null; its time in milliseconds.
inline double runBare(const QString& folder, const QStringList& arguments)
{
    std::vector<QByteArray> storage{QByteArrayLiteral("/usr/bin/git")};
    for (const QString& argument : arguments)
        storage.push_back(argument.toUtf8());
    std::vector<char*> argv;
    for (QByteArray& item : storage)
        argv.push_back(item.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const QByteArray folderBytes = QFile::encodeName(folder);
    posix_spawn_file_actions_addchdir_np(&actions, folderBytes.constData());
    QElapsedTimer clock;
    clock.start();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        qFatal("spawn");
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        qFatal("bare git failed: %s", qPrintable(arguments.join(u' ')));
    return clock.nsecsElapsed() / 1e6;
}

// Runs the event loop for `ms` without waking otherwise (QTest::qWait wakes every few milliseconds).
inline void idle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until `done` (checked every `checkMs`) or `ms` have passed, without spinning.
template <typename Done>
void waitFor(Done done, int ms, int checkMs = 20)
{
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    check.start(checkMs);
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    if (!done())
        loop.exec();
}

// The milliseconds `work` took; `longestStall` grows to the longest this thread went without answering a tick
// meanwhile.
inline double millisWithStall(const std::function<void()>& work, double& longestStall)
{
    QTimer tick;
    QElapsedTimer sinceTick;
    double stall = 0;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        stall = std::max(stall, sinceTick.nsecsElapsed() / 1e6);
        sinceTick.restart();
    });
    sinceTick.start();
    tick.start(1);
    QElapsedTimer clock;
    clock.start();
    work();
    const double ms = clock.nsecsElapsed() / 1e6;
    longestStall = std::max(longestStall, std::max(stall, sinceTick.nsecsElapsed() / 1e6));
    return ms;
}

// Processor time of this process (RUSAGE_SELF) or of its ended children (RUSAGE_CHILDREN), in milliseconds.
inline double cpuMillis(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// git and this process with `home` as their own home and configuration, no system configuration, and the locale
// the runner gives git.
inline void isolateGit(const QString& home)
{
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_CONFIG_HOME", home.toUtf8());
    qputenv("GIT_CONFIG_NOSYSTEM", "1");
    qputenv("LC_ALL", "C.UTF-8");
}

// The made-up timeline entry number `n` (oldest first): a 7-digit id, a full hash made from it, and a date
// `spacing` seconds after the one before.
inline QString madeUpHash(int n)
{
    return QString::number(0x1000000 + n, 16).right(7);
}
inline CommitEntry madeUpEntry(int n, const QString& message, QList<QString> parents, const QDateTime& start,
                               int spacing)
{
    CommitEntry e;
    e.id = madeUpHash(n);
    e.fullHash = e.id + QStringLiteral("0123456789abcdef0123456789abcdef0");
    e.message = message;
    e.date = start.addSecs(qint64(n) * spacing);
    e.parentHashes = std::move(parents);
    return e;
}

// A temporary home that git and this process use (as isolateGit sets it up) until it goes.
struct TemporaryHome {
    QTemporaryDir dir;
    TemporaryHome() { isolateGit(dir.path()); }
    QString path() const { return dir.path(); }
};

// The machine's load averages (1, 5 and 15 minutes), as /proc/loadavg gives them.
inline QByteArray loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return "unknown";
    return file.readAll().split(' ').mid(0, 3).join(' ');
}

inline double median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace Bench
