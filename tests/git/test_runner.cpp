#include "GitTestHome.h"
#include "platform/ChildProcess.h"
#include "git/GitError.h"
#include "git/GitFolderRuns.h"
#include "git/GitRunner.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>
#include <atomic>
#include <future>
#include <csignal>
#include <cstdio>
#include <thread>
#include <unistd.h>

using namespace GitService;

namespace {

struct RunResult {
    bool ok = false;
    QString text; // the output, or the failure's payload
    GitError::Kind kind = GitError::Kind::CommandFailed;
};

QCoro::Task<RunResult> capture(QStringList arguments, QString folder, double timeout, std::optional<Environment> env)
{
    try {
        co_return RunResult{true, co_await runGit(arguments, folder, timeout, env), {}};
    } catch (const GitError& error) {
        co_return RunResult{false, error.text(), error.kind()};
    }
}

RunResult run(const QStringList& arguments, const QString& folder, double timeout = 30,
              std::optional<Environment> env = std::nullopt)
{
    return QCoro::waitFor(capture(arguments, folder, timeout, std::move(env)));
}

// git runs `command` through the shell as an alias.
QStringList alias(const QString& command)
{
    return {QStringLiteral("-c"), QStringLiteral("alias.t=!") + command, QStringLiteral("t")};
}

ChildProcess::Outcome runChild(ChildProcess::Request request)
{
    auto task = [](ChildProcess::Request r) -> QCoro::Task<ChildProcess::Outcome> {
        co_return co_await ChildProcess::run(std::move(r));
    };
    return QCoro::waitFor(task(std::move(request)));
}

// In a process of its own: a run still going when the application ends; says whether what awaited it went on.
int runOutlivingTheApplication(char* program)
{
    std::atomic<bool> resumed = false;
    {
        int argc = 1;
        QCoreApplication app(argc, &program);
        ChildProcess::Request request;
        request.executable = QStringLiteral("/bin/sleep");
        request.arguments = {QStringLiteral("0.3")};
        [](ChildProcess::Request r, std::atomic<bool>& flag) -> QCoro::Task<> {
            co_await ChildProcess::run(std::move(r));
            flag = true;
        }(std::move(request), resumed);
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
    std::printf("%s\n", resumed ? "resumed" : "not resumed");
    return 0;
}

// In a process of its own: starts a shell that starts a grandchild, prints both ids, then waits to be killed.
// `early`: the watcher of the program's children is started first, as the program's start does.
int startFamilyAndWait(bool early)
{
    if (early)
        ChildProcess::startOwnerWatcher();
    ChildProcess::Request request;
    request.executable = QStringLiteral("/bin/sh");
    request.arguments = {QStringLiteral("-c"), QStringLiteral("sleep 120 & echo \"grandchild $!\"; exec sleep 120")};
    request.timeLimit = ChildProcess::Milliseconds(600000);
    request.started = [](qint64 pid) { std::printf("child %lld\n", static_cast<long long>(pid)); std::fflush(stdout); };
    request.consumeOutput = [](const char* bytes, qsizetype size) {
        std::fwrite(bytes, 1, size_t(size), stdout);
        std::fflush(stdout);
    };
    ChildProcess::start(std::move(request), [](ChildProcess::Outcome) {});
    std::this_thread::sleep_for(std::chrono::seconds(60));
    return 0;
}

// In a process of its own: a run started while the launcher has exactly one idle thread; prints how it ended.
int runWithOneIdleThread()
{
    ChildProcess::runBlocking([] {});
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // the thread that ran it now waits for work
    ChildProcess::Request request;
    request.executable = QStringLiteral("/bin/echo");
    request.arguments = {QStringLiteral("ran")};
    request.timeLimit = ChildProcess::Milliseconds(3000);
    request.grace = ChildProcess::Milliseconds(500);
    std::promise<ChildProcess::Outcome> ended;
    ChildProcess::start(std::move(request), [&ended](ChildProcess::Outcome outcome) { ended.set_value(outcome); });
    const ChildProcess::Outcome outcome = ended.get_future().get();
    std::printf("%d %s", int(outcome.kind), outcome.standardOutput.constData());
    std::fflush(stdout);
    return 0;
}

// Starts this test program in one of its helper modes, without a leak check: it ends with work in flight.
void startHelper(QProcess& process, const QString& mode)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       environment.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
    process.setProcessEnvironment(environment);
    process.start(QCoreApplication::applicationFilePath(), {mode});
}

// True while `pid` runs (a zombie no longer does).
bool isRunning(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close >= 0 && text.size() > close + 2 && text[close + 2] != 'Z';
}

bool waitUntilGone(const QList<qint64>& pids, int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds) {
        if (std::none_of(pids.begin(), pids.end(), isRunning))
            return true;
        QThread::msleep(50);
    }
    return false;
}

} // namespace

class TestRunner : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<GitTestHome> m_home;
    QString m_repo;

private Q_SLOTS:
    void initTestCase()
    {
        m_home = std::make_unique<GitTestHome>();
        m_repo = m_home->makeRepository(QStringLiteral("repo"));
    }

    void outcomes_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        const int failed = int(GitError::Kind::CommandFailed);

        QTest::newRow("output untrimmed") << alias(QStringLiteral("printf 'abc\\n'")) << true << 0 << QStringLiteral("abc\n");
        QTest::newRow("real git output") << QStringList{QStringLiteral("symbolic-ref"), QStringLiteral("HEAD")} << true
                                         << 0 << QStringLiteral("refs/heads/main\n");
        QTest::newRow("exit 128, error text")
            << QStringList{QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("nosuch")} << false
            << failed << QStringLiteral("fatal: Needed a single revision\n");
        QTest::newRow("error text wins over output") << alias(QStringLiteral("echo out; echo err >&2; exit 1")) << false
                                                     << failed << QStringLiteral("err\n");
        QTest::newRow("output when no error text") << alias(QStringLiteral("echo out; exit 3")) << false << failed
                                                   << QStringLiteral("out\n");
        QTest::newRow("nothing printed") << alias(QStringLiteral("exit 1")) << false << failed << QString();
        QTest::newRow("success ignores error text") << alias(QStringLiteral("echo err >&2")) << true << 0 << QString();
        QTest::newRow("invalid UTF-8 decoded lossily")
            << alias(QStringLiteral("printf 'caf\\351 ok'")) << true << 0 << QStringLiteral("caf\uFFFD ok");
        QTest::newRow("invalid UTF-8 in the error text")
            << alias(QStringLiteral("printf 'bad \\377\\n' >&2; exit 2")) << false << failed
            << QStringLiteral("bad \uFFFD\n");
        QTest::newRow("killed by a signal") << alias(QStringLiteral("kill -KILL $PPID")) << false
                                            << int(GitError::Kind::Killed) << QString();
        // Something git started keeps the pipes open well past the time limit; git itself has ended.
        QTest::newRow("output held open after git ended")
            << alias(QStringLiteral("sleep 90 & echo done")) << true << 0 << QStringLiteral("done\n");
        QTest::newRow("failure held open after git ended")
            << alias(QStringLiteral("sleep 90 & echo err >&2; exit 1")) << false << failed << QStringLiteral("err\n");
        QTest::newRow("standard input is the null device")
            << alias(QStringLiteral("cat; readlink /proc/$$/fd/0")) << true << 0 << QStringLiteral("/dev/null\n");
    }

    void outcomes()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, ok);
        QFETCH(int, kind);
        QFETCH(QString, text);
        const RunResult result = run(arguments, m_repo);
        QCOMPARE(result.ok, ok);
        if (!ok)
            QCOMPARE(int(result.kind), kind);
        QCOMPARE(result.text, text);
    }

    // Only a stop the runner did not send itself reads as stopped; its own stop at the time limit is a time-out.
    void timeLimitOrStop_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<double>("timeLimit");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("sentence");
        const QString slow = GitError::timeout(GitError::Waited::Disk).errorDescription();
        const QString stopped = QStringLiteral("Git was stopped before it could finish.");
        QTest::newRow("time limit reached") << alias(QStringLiteral("sleep 30")) << 0.3 << int(GitError::Kind::Timeout)
                                            << slow;
        QTest::newRow("time limit, failure status after the stop")
            << alias(QStringLiteral("trap 'exit 1' TERM; sleep 30 & wait")) << 0.3 << int(GitError::Kind::Timeout)
            << slow;
        QTest::newRow("terminated from outside") << alias(QStringLiteral("kill -TERM $PPID; sleep 5")) << 30.0
                                                 << int(GitError::Kind::Killed) << stopped;
        QTest::newRow("killed from outside") << alias(QStringLiteral("kill -KILL $PPID")) << 30.0
                                             << int(GitError::Kind::Killed) << stopped;
    }

    void timeLimitOrStop()
    {
        QFETCH(QStringList, arguments);
        QFETCH(double, timeLimit);
        QFETCH(int, kind);
        QFETCH(QString, sentence);
        const RunResult result = run(arguments, m_repo, timeLimit);
        QVERIFY(!result.ok);
        QCOMPARE(int(result.kind), kind);
        const GitError error = result.kind == GitError::Kind::Timeout ? GitError::timeout() : GitError::killed();
        QCOMPARE(error.errorDescription(), sentence);
    }

    void messagesStayEnglish()
    {
        // A translated git would print this in German; the runner asks for untranslated messages.
        qputenv("LANGUAGE", "de");
        const RunResult result = run({QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("nosuch")},
                                     m_repo);
        qunsetenv("LANGUAGE");
        QCOMPARE(result.text, QStringLiteral("fatal: Needed a single revision\n"));
    }

    void environment_data()
    {
        QTest::addColumn<std::optional<Environment>>("given");
        QTest::addColumn<QString>("expected");
        QTest::newRow("none: inherited") << std::optional<Environment>() << QStringLiteral("old||C.UTF-8");
        QTest::newRow("added") << std::optional<Environment>(Environment{{QStringLiteral("VK_NEW"), QStringLiteral("1")}})
                               << QStringLiteral("old|1|C.UTF-8");
        QTest::newRow("given value wins")
            << std::optional<Environment>(Environment{{QStringLiteral("VK_OLD"), QStringLiteral("new")}})
            << QStringLiteral("new||C.UTF-8");
    }

    void environment()
    {
        QFETCH(std::optional<Environment>, given);
        QFETCH(QString, expected);
        qputenv("VK_OLD", "old");
        qputenv("LC_ALL", "de_DE.UTF-8");
        const RunResult result =
            run(alias(QStringLiteral("printf '%s|%s|%s' \"$VK_OLD\" \"$VK_NEW\" \"$LC_ALL\"")), m_repo, 30, given);
        qunsetenv("LC_ALL");
        QVERIFY(result.ok);
        QCOMPARE(result.text, expected);
        // The rest of the application's environment is there too.
        QCOMPARE(run(alias(QStringLiteral("printf %s \"$HOME\"")), m_repo, 30, given).text, m_home->path());
    }

    void largeOutputIsReadWhole()
    {
        const RunResult result = run(alias(QStringLiteral("head -c 3000000 /dev/zero | tr '\\0' a")), m_repo);
        QVERIFY(result.ok);
        QCOMPARE(result.text.size(), 3000000);
    }

    void runsSideBySide()
    {
        const QString head = run({QStringLiteral("rev-parse"), QStringLiteral("HEAD")}, m_repo).text;
        QVERIFY(head.endsWith(QLatin1Char('\n')));
        std::vector<QCoro::Task<RunResult>> tasks;
        for (int i = 0; i < 16; ++i)
            tasks.push_back(capture({QStringLiteral("rev-parse"), QStringLiteral("HEAD")}, m_repo, 30, std::nullopt));
        for (auto& task : tasks)
            QCOMPARE(QCoro::waitFor(task).text, head);
    }

    // git dies of the termination request, but the shell it started ignores it and keeps the pipes.
    void timeLimit_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("ignores the termination request") << QStringLiteral("trap '' TERM; exec sleep 20");
    }

    void timeLimit()
    {
        QFETCH(QString, command);
        QElapsedTimer clock;
        clock.start();
        const RunResult result = run(alias(command), m_repo, 0.5);
        const qint64 elapsed = clock.elapsed();
        QVERIFY(!result.ok);
        QCOMPARE(result.kind, GitError::Kind::Timeout);
        // Whether git dies of the request or not, the run ends by the limit plus the grace period, long before the
        // 20 s the command would take.
        QVERIFY2(elapsed < 10000, qPrintable(QString::number(elapsed)));
    }

    void refusedLaunch()
    {
        QElapsedTimer clock;
        clock.start();
        const RunResult result = run({QStringLiteral("status")}, m_home->path() + QStringLiteral("/missing"), 0.2);
        QVERIFY(!result.ok);
        QCOMPARE(result.kind, GitError::Kind::CommandFailed);
        QCOMPARE(result.text, QString::fromLocal8Bit(strerror(ENOENT)));
        QVERIFY(clock.elapsed() < 3000); // long before the time-out could have fired
    }

    void launchLayerResolvesOnce()
    {
        // A refused launch: one outcome, and no time-out after it.
        std::atomic<int> calls{0};
        ChildProcess::Request request;
        request.executable = QStringLiteral("/nonexistent/tool");
        request.timeLimit = ChildProcess::Milliseconds(50);
        request.grace = ChildProcess::Milliseconds(50);
        ChildProcess::Outcome first;
        ChildProcess::start(request, [&](ChildProcess::Outcome outcome) {
            if (calls++ == 0)
                first = std::move(outcome);
        });
        // The timer thread passes the time limit, then the grace a time-out would wait for after it.
        auto passed = std::make_shared<std::atomic<bool>>(false);
        ChildProcess::DelayedWork::schedule(request.timeLimit + ChildProcess::Milliseconds(1), [passed, grace = request.grace] {
            ChildProcess::DelayedWork::schedule(grace + ChildProcess::Milliseconds(1), [passed] { *passed = true; });
        });
        QTRY_VERIFY(passed->load());
        QCOMPARE(calls.load(), 1);
        QCOMPARE(first.kind, ChildProcess::Outcome::Kind::LaunchFailed);
        QVERIFY(!first.launchError.isEmpty());
    }

    void launchLayerKillsTheGroup()
    {
        // The shell and its child ignore SIGTERM; with a process group of its own, SIGKILL reaches them both.
        ChildProcess::Request request;
        request.executable = QStringLiteral("/bin/sh");
        request.arguments = {QStringLiteral("-c"), QStringLiteral("trap '' TERM; sleep 8 & wait")};
        request.timeLimit = ChildProcess::Milliseconds(200);
        request.killAfter = ChildProcess::Milliseconds(200);
        request.grace = ChildProcess::Milliseconds(3000);
        QElapsedTimer clock;
        clock.start();
        const auto outcome = runChild(request);
        QCOMPARE(outcome.kind, ChildProcess::Outcome::Kind::TimedOut);
        QCOMPARE(outcome.signal, SIGKILL);
        QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed()))); // before the grace ends
    }

    void launchLayerStopsReadersAfterExit()
    {
        // Policy of a bounded wait after the child's end: what the readers have is the outcome.
        ChildProcess::Request request;
        request.executable = QStringLiteral("/bin/sh");
        request.arguments = {QStringLiteral("-c"), QStringLiteral("sleep 8 & echo early")};
        request.readerWaitAfterExit = ChildProcess::Milliseconds(200);
        const auto outcome = runChild(request);
        QCOMPARE(outcome.kind, ChildProcess::Outcome::Kind::Exited);
        QCOMPARE(outcome.standardOutput, QByteArray("early\n"));
    }

    // A run stopped by its limit or from outside, or one that ends while something it started goes on, leaves
    // no process of its group behind.
    void nothingOfTheGroupOutlivesTheRun_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("stopFromOutside");
        QTest::addColumn<int>("kind");
        QTest::newRow("time limit") << QStringLiteral("sleep 30 & echo $!; wait") << false
                                    << int(ChildProcess::Outcome::Kind::TimedOut);
        QTest::newRow("stopped from outside") << QStringLiteral("sleep 30 & echo $!; wait") << true
                                              << int(ChildProcess::Outcome::Kind::Stopped);
        QTest::newRow("ended, a helper lingers") << QStringLiteral("sleep 30 >/dev/null 2>&1 & echo $!") << false
                                                 << int(ChildProcess::Outcome::Kind::Exited);
    }

    void nothingOfTheGroupOutlivesTheRun()
    {
        QFETCH(QString, script);
        QFETCH(bool, stopFromOutside);
        QFETCH(int, kind);
        ChildProcess::Request request;
        request.executable = QStringLiteral("/bin/sh");
        request.arguments = {QStringLiteral("-c"), script};
        request.timeLimit = ChildProcess::Milliseconds(stopFromOutside ? 60000 : 500);
        request.grace = ChildProcess::Milliseconds(3000);
        request.readerWaitAfterExit = ChildProcess::Milliseconds(200);
        if (stopFromOutside) {
            request.stopHandle = std::make_shared<ChildProcess::StopHandle>();
            ChildProcess::DelayedWork::schedule(ChildProcess::Milliseconds(300),
                                                [handle = request.stopHandle] { handle->stop(); });
        }
        const auto outcome = runChild(request);
        QCOMPARE(int(outcome.kind), kind);
        const qint64 grandchild = outcome.standardOutput.trimmed().toLongLong();
        QVERIFY(grandchild > 0);
        const bool gone = waitUntilGone({grandchild}, 3000);
        if (!gone)
            ::kill(pid_t(grandchild), SIGKILL);
        QVERIFY(gone);
    }

    // The child leads a session of its own: no terminal for anything it starts to wait on, and a group to stop.
    void childLeadsItsOwnSession()
    {
        ChildProcess::Request request;
        request.executable = QStringLiteral("/bin/sh");
        request.arguments = {QStringLiteral("-c"), QStringLiteral("echo $$; cut -d' ' -f5,6 /proc/$$/stat")};
        const QList<QByteArray> lines = runChild(request).standardOutput.trimmed().split('\n');
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[1], lines[0] + ' ' + lines[0]);
    }

    // kill -9 of the program: what it started, and what that started, ends with it, whether the watcher was
    // started by the first run or at the program's start.
    void childrenDieWithTheProgram_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("watcher from the first run") << QStringLiteral("--start-family-and-wait");
        QTest::newRow("watcher from the start") << QStringLiteral("--start-family-and-wait-early");
    }
    void childrenDieWithTheProgram()
    {
        QFETCH(QString, mode);
        QProcess program;
        startHelper(program, mode);
        QVERIFY(program.waitForStarted(10000));
        QMap<QByteArray, qint64> ids;
        QElapsedTimer clock;
        clock.start();
        while (ids.size() < 2 && clock.elapsed() < 20000) {
            program.waitForReadyRead(200);
            while (program.canReadLine()) {
                const QList<QByteArray> words = program.readLine().trimmed().split(' ');
                if (words.size() == 2)
                    ids.insert(words[0], words[1].toLongLong());
            }
        }
        QCOMPARE(ids.size(), 2);
        QVERIFY(isRunning(ids.value("child")) && isRunning(ids.value("grandchild")));
        ::kill(pid_t(program.processId()), SIGKILL);
        QVERIFY(program.waitForFinished(10000));
        const bool gone = waitUntilGone(ids.values(), 5000);
        for (qint64 pid : ids)
            ::kill(pid_t(pid), SIGKILL);
        QVERIFY(gone);
    }

    void outputIsBounded_data()
    {
        QTest::addColumn<QString>("script");
        QTest::newRow("standard output") << QStringLiteral("exec yes");
        QTest::newRow("standard error") << QStringLiteral("exec yes >&2");
    }

    void outputIsBounded()
    {
        QFETCH(QString, script);
        ChildProcess::Request request;
        request.executable = QStringLiteral("/bin/sh");
        request.arguments = {QStringLiteral("-c"), script};
        request.outputLimit = 1 << 20;
        const auto outcome = runChild(request);
        QCOMPARE(outcome.kind, ChildProcess::Outcome::Kind::OutputTooLarge);
        QVERIFY(outcome.standardOutput.size() <= request.outputLimit);
        QVERIFY(outcome.standardError.size() <= request.outputLimit);
    }

    // The bound holds for what the child starts too: here awk, started by the shell, wants 256 MiB.
    void memoryIsBounded()
    {
        ChildProcess::Request request;
        request.executable = QStringLiteral("/bin/sh");
        request.arguments = {QStringLiteral("-c"),
                             QStringLiteral("awk 'BEGIN { s = \"x\"; for (i = 0; i < 28; i++) s = s s; print length(s) }' "
                                            "2>/dev/null || exit 3")};
        request.memoryLimit = quint64(64) << 20;
        const auto outcome = runChild(request);
        QCOMPARE(outcome.kind, ChildProcess::Outcome::Kind::Exited);
        QCOMPARE(outcome.exitStatus, 3);
        QVERIFY(outcome.standardOutput.isEmpty());
    }

    // A stall limit stops a run that does nothing, never one that keeps working past it.
    void stallLimit_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("kind");
        QTest::newRow("idle") << QStringLiteral("sleep 20") << int(ChildProcess::Outcome::Kind::TimedOut);
        QTest::newRow("output keeps coming") << QStringLiteral("for i in $(seq 15); do echo $i; sleep 0.1; done")
                                             << int(ChildProcess::Outcome::Kind::Exited);
        QTest::newRow("writes to disk, says nothing")
            << QStringLiteral("for i in $(seq 15); do head -c 100000 /dev/zero > \"$0\"; sleep 0.1; done")
            << int(ChildProcess::Outcome::Kind::Exited);
        // send and recv count in no read or write total, and take far less than a tick of processor time.
        QTest::newRow("talks through a socket, says nothing")
            << QStringLiteral("exec python3 -c 'import socket, time\na, b = socket.socketpair()\nfor i in range(15):\n"
                              "    a.send(b\"x\" * 1000); b.recv(1000); time.sleep(0.1)'")
            << int(ChildProcess::Outcome::Kind::Exited);
    }

    void stallLimit()
    {
        QFETCH(QString, script);
        QFETCH(int, kind);
        QTemporaryDir scratch;
        ChildProcess::Request request;
        request.executable = QStringLiteral("/bin/sh");
        request.arguments = {QStringLiteral("-c"), script, scratch.filePath(QStringLiteral("work"))};
        request.timeLimit = ChildProcess::Milliseconds(800);
        request.limitIsStall = true;
        QElapsedTimer clock;
        clock.start();
        const auto outcome = runChild(request);
        QCOMPARE(int(outcome.kind), kind);
        QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
    }

    // A person's stop reaches the runs of that folder only.
    void stopRunsInStopsThatFolderOnly()
    {
        const QString other = m_home->makeRepository(QStringLiteral("other"));
        QElapsedTimer clock;
        clock.start();
        auto stopped = capture(alias(QStringLiteral("sleep 20")), m_repo, 60, std::nullopt);
        auto untouched = capture(alias(QStringLiteral("sleep 1; echo done")), other, 60, std::nullopt);
        ChildProcess::DelayedWork::schedule(ChildProcess::Milliseconds(300), [folder = m_repo] {
            ChildProcess::postToGuiThread([folder] { stopRunsIn(folder); });
        });
        const RunResult first = QCoro::waitFor(stopped);
        QVERIFY(!first.ok);
        QCOMPARE(first.kind, GitError::Kind::Killed);
        QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(QCoro::waitFor(untouched).text, QStringLiteral("done\n"));
    }

    // What a failed git leaves in .git goes, unless another run is still in the folder.
    void failedRunLeavesNoTemporaryFiles_data()
    {
        QTest::addColumn<bool>("otherRun");
        QTest::newRow("no other run") << false;
        QTest::newRow("another run in the folder") << true;
    }

    void failedRunLeavesNoTemporaryFiles()
    {
        QFETCH(bool, otherRun);
        const QString objects = m_repo + QStringLiteral("/.git/objects/");
        QVERIFY(QDir().mkpath(objects + QStringLiteral("ab")));
        QVERIFY(QDir().mkpath(objects + QStringLiteral("tmp_objdir-incoming-x1")));
        const QStringList leftovers{QStringLiteral("pack/tmp_pack_x1"), QStringLiteral("pack/tmp_idx_x1"),
                                    QStringLiteral("ab/tmp_obj_x1"), QStringLiteral("tmp_objdir-incoming-x1/a")};
        const QStringList kept{QStringLiteral("ab/cdef"), QStringLiteral("pack/pack-kept.keep")};
        for (const QString& name : leftovers + kept) {
            QFile file(objects + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("partial");
        }
        std::optional<QCoro::Task<RunResult>> other;
        if (otherRun)
            other.emplace(capture(alias(QStringLiteral("sleep 1")), m_repo, 30, std::nullopt));
        QVERIFY(!run(alias(QStringLiteral("exit 1")), m_repo).ok);
        if (other)
            QVERIFY(QCoro::waitFor(*other).ok);
        for (const QString& name : leftovers)
            QVERIFY2(QFile::exists(objects + name) == otherRun, qPrintable(name));
        for (const QString& name : kept) {
            QVERIFY2(QFile::exists(objects + name), qPrintable(name));
            QFile::remove(objects + name);
        }
        removeGitLeftovers(m_repo);
    }

    void slowVolumes_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("slow");
        QTest::newRow("volume") << QStringLiteral("/Volumes/Disk/project") << true;
        QTest::newRow("volumes folder itself") << QStringLiteral("/Volumes/") << false;
        QTest::newRow("media") << QStringLiteral("/media/me/usb/p") << true;
        QTest::newRow("run media") << QStringLiteral("/run/media/me/usb") << true;
        QTest::newRow("mnt") << QStringLiteral("/mnt/share") << true;
        QTest::newRow("mnt itself") << QStringLiteral("/mnt") << false;
        QTest::newRow("home") << QStringLiteral("/home/me/media/x") << false;
        QTest::newRow("lookalike") << QStringLiteral("/mntx/y") << false;
    }

    void slowVolumes()
    {
        QFETCH(QString, folder);
        QFETCH(bool, slow);
        QCOMPARE(isSlowVolumePath(folder), slow);
    }

    void slowVolumeLaunchRuns()
    {
        ChildProcess::Request request;
        request.executable = QStringLiteral("/bin/echo");
        request.arguments = {QStringLiteral("hi")};
        request.serialLaunch = true;
        QCOMPARE(runChild(request).standardOutput, QByteArray("hi\n"));
    }

    void gitPath()
    {
        QCOMPARE(gitExecutablePath(), QStringLiteral("/usr/bin/git"));
    }

    // Three tasks a run gives the launcher (two readers, the launch) each get a thread, however many stand idle:
    // the launch never waits behind a reader that waits for it.
    void launchNeverWaitsBehindItsReaders()
    {
        QProcess child;
        startHelper(child, QStringLiteral("--run-with-one-idle-thread"));
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.readAllStandardOutput(), QByteArray("0 ran\n"));
    }

    // A run that ends after the application does not resume what awaited it on its background thread, over what
    // the application left behind.
    void runEndingAfterTheApplicationResumesNothing()
    {
        QProcess child;
        // What awaited the run is left as it stands when the process ends: no leak to report.
        startHelper(child, QStringLiteral("--run-outliving-the-application"));
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(child.readAllStandardOutput(), QByteArray("not resumed\n"));
    }
};

int main(int argc, char** argv)
{
    if (argc == 2 && qstrcmp(argv[1], "--run-outliving-the-application") == 0)
        return runOutlivingTheApplication(argv[0]);
    if (argc == 2 && qstrcmp(argv[1], "--start-family-and-wait") == 0)
        return startFamilyAndWait(false);
    if (argc == 2 && qstrcmp(argv[1], "--start-family-and-wait-early") == 0)
        return startFamilyAndWait(true);
    if (argc == 2 && qstrcmp(argv[1], "--run-with-one-idle-thread") == 0)
        return runWithOneIdleThread();
    QCoreApplication app(argc, argv);
    TestRunner test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "test_runner.moc"
