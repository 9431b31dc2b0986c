#include "git/GitRunner.h"

#include "platform/ChildProcess.h"
#include "git/GitError.h"
#include "git/GitIdentity.h"
#include "git/GitFolderRuns.h"
#include "git/GitRepoSettings.h"

#include <QRegularExpression>

#include <algorithm>
#include <atomic>
#include <unistd.h>

namespace GitService {

namespace {

std::atomic<int> g_runsInFlight{0};

// Counts one run from its start until its caller resumes.
struct RunInFlight {
    RunInFlight() { ++g_runsInFlight; }
    ~RunInFlight() { --g_runsInFlight; }
    RunInFlight(const RunInFlight&) = delete;
    RunInFlight& operator=(const RunInFlight&) = delete;
};

} // namespace

int runsInFlight()
{
    return g_runsInFlight;
}

QString gitExecutablePath()
{
    return QStringLiteral("/usr/bin/git");
}

bool isSlowVolumePath(const QString& folder)
{
    QString path = folder;
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    for (const auto prefix : {QLatin1String("/Volumes/"), QLatin1String("/media/"), QLatin1String("/run/media/"),
                              QLatin1String("/mnt/")}) {
        if (path.startsWith(prefix))
            return true;
    }
    return false;
}

namespace {

// Half the machine's memory, within 1 to 16 GiB: far above what git needs, far below what takes the machine.
quint64 gitMemoryLimit()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    const quint64 gib = quint64(1) << 30;
    const quint64 half = pages > 0 && pageSize > 0 ? quint64(pages) * quint64(pageSize) / 2 : 4 * gib;
    return std::clamp(half, gib, 16 * gib);
}

ChildProcess::Request gitRequest(QStringList arguments, QString folder, double timeoutSeconds,
                                 std::optional<Environment> environment)
{
    ChildProcess::Request request;
    request.executable = gitExecutablePath();
    // A repository's own setting never makes a read check signatures with a program it names.
    request.arguments = QStringList{QStringLiteral("-c"), QStringLiteral("log.showSignature=false")} + arguments;
    request.serialLaunch = isSlowVolumePath(folder);
    request.workingDirectory = std::move(folder);
    if (environment)
        request.environment = std::move(*environment);
    // Git's messages are matched as English text: no translation, whatever the user's language.
    request.environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    request.removeFromEnvironment = {QStringLiteral("LANGUAGE")};
    request.standardInputFromNull = true;
    // The limit is for a run that stopped moving (no CPU, no reads or writes, no output), never for one that
    // works long; everything git started goes with it, and no run grows without bound.
    request.timeLimit = ChildProcess::Milliseconds(qint64(std::max(0.0, timeoutSeconds) * 1000.0));
    request.limitIsStall = true;
    request.grace = ChildProcess::Milliseconds(3000);
    request.killAfter = ChildProcess::Milliseconds(1000);
    request.memoryLimit = gitMemoryLimit();
    // Something git started (an ssh connection kept for reuse, a helper daemon) may hold its output open after
    // git has exited: the run then ends with git's own result once what is in the pipes has been taken.
    request.readerWaitAfterExit = ChildProcess::Milliseconds(500);
    return request;
}

// A read-only query runs with its repository's settings guarded (GitRepoSettings.h), over what the caller gave.
QCoro::Task<std::optional<Environment>> guardedEnvironment(const QStringList& arguments, QString folder,
                                                           std::optional<Environment> environment)
{
    if (arguments.value(0) != QLatin1String(readOnlyMarker))
        co_return environment;
    Environment guarded = co_await readOnlyEnvironment(std::move(folder));
    if (environment)
        guarded.insert(*environment);
    co_return guarded;
}

// A run that makes a commit or a tag gets the identity git lacks in front of its arguments.
QCoro::Task<QStringList> withIdentity(QStringList arguments, QString folder, std::optional<Environment> environment)
{
    if (!makesCommitOrTag(arguments))
        co_return arguments;
    co_return (co_await commitIdentityOptions(folder, environment)) + arguments;
}

// Runs git, counted and stoppable in its folder. What a failed or stopped run that could write left in the
// repository is removed once no other run is in the folder.
QCoro::Task<ChildProcess::Outcome> runInFolder(ChildProcess::Request request)
{
    const QString folder = request.workingDirectory;
    const bool readOnly = request.arguments.contains(QLatin1String(readOnlyMarker));
    ChildProcess::Outcome outcome;
    {
        request.stopHandle = std::make_shared<ChildProcess::StopHandle>();
        const FolderRun counted(folder, request.stopHandle);
        outcome = co_await ChildProcess::run(std::move(request));
    }
    const bool failed = outcome.kind != ChildProcess::Outcome::Kind::Exited || outcome.exitStatus != 0;
    if (failed && !readOnly && outcome.kind != ChildProcess::Outcome::Kind::LaunchFailed)
        removeGitLeftovers(folder);
    co_return outcome;
}

// Throws unless git ran and exited with 0. `network`: the run talks to a server.
void checkOutcome(const ChildProcess::Outcome& outcome, bool network = false)
{
    switch (outcome.kind) {
    case ChildProcess::Outcome::Kind::LaunchFailed:
        throw GitError::commandFailed(outcome.launchError);
    case ChildProcess::Outcome::Kind::TimedOut:
        throw GitError::timeout(network ? GitError::Waited::Connection : GitError::Waited::Disk);
    case ChildProcess::Outcome::Kind::OutputTooLarge:
        throw GitError::invalidInput(
            QStringLiteral("Git gave back far more than expected, so VimboKelve stopped it. Try again."));
    case ChildProcess::Outcome::Kind::Stopped:
    case ChildProcess::Outcome::Kind::Signalled:
        throw GitError::killed();
    case ChildProcess::Outcome::Kind::Exited:
        break;
    }
    if (outcome.exitStatus == 0)
        return;
    // A setting switched off with a value git can't read for it (an empty number or choice): the run can't go
    // ahead without it.
    static const QRegularExpression unreadable(
        QStringLiteral("bad numeric config value '' for '([^']+)'|unable to parse '([^']+)' from command-line config"));
    const QRegularExpressionMatch setting = unreadable.match(QString::fromUtf8(outcome.standardError));
    if (setting.hasMatch())
        throw GitError::invalidInput(refusedSettingSentence(setting.captured(1).isEmpty() ? setting.captured(2)
                                                                                           : setting.captured(1)));
    if (!outcome.standardError.isEmpty())
        throw GitError::commandFailed(QString::fromUtf8(outcome.standardError));
    throw GitError::commandFailed(QString::fromUtf8(outcome.standardOutput));
}

} // namespace

QCoro::Task<QString> runGit(QStringList arguments, QString folder, double timeoutSeconds,
                            std::optional<Environment> environment)
{
    // Bad bytes become replacement characters; the rest of the text stays.
    co_return QString::fromUtf8(co_await runGitBytes(std::move(arguments), std::move(folder), timeoutSeconds,
                                                     std::move(environment)));
}

QCoro::Task<QByteArray> runGitBytes(QStringList arguments, QString folder, double timeoutSeconds,
                                    std::optional<Environment> environment)
{
    const RunInFlight counted;
    environment = co_await guardedEnvironment(arguments, folder, std::move(environment));
    arguments = co_await withIdentity(std::move(arguments), folder, environment);
    const ChildProcess::Outcome outcome = co_await runInFolder(
        gitRequest(std::move(arguments), std::move(folder), timeoutSeconds, std::move(environment)));
    checkOutcome(outcome);
    co_return outcome.standardOutput;
}

QCoro::Task<QString> runGitReportingStart(QStringList arguments, QString folder, double timeoutSeconds,
                                          Environment environment, std::function<void(qint64)> started)
{
    const RunInFlight counted;
    arguments = co_await withIdentity(std::move(arguments), folder, environment);
    ChildProcess::Request request = gitRequest(std::move(arguments), std::move(folder), timeoutSeconds,
                                               std::move(environment));
    request.started = std::move(started);
    const ChildProcess::Outcome outcome = co_await runInFolder(std::move(request));
    checkOutcome(outcome, true);
    co_return QString::fromUtf8(outcome.standardOutput);
}

QCoro::Task<QByteArray> runGitWithInput(QStringList arguments, QString folder, QByteArray input,
                                        QList<int> successStatuses, double timeoutSeconds)
{
    const RunInFlight counted;
    std::optional<Environment> environment = co_await guardedEnvironment(arguments, folder, std::nullopt);
    arguments = co_await withIdentity(std::move(arguments), folder, environment);
    ChildProcess::Request request = gitRequest(std::move(arguments), std::move(folder), timeoutSeconds,
                                               std::move(environment));
    request.standardInputFromNull = false;
    request.standardInput = std::move(input);
    const ChildProcess::Outcome outcome = co_await runInFolder(std::move(request));
    if (outcome.kind == ChildProcess::Outcome::Kind::Exited && successStatuses.contains(outcome.exitStatus))
        co_return outcome.standardOutput;
    checkOutcome(outcome);
    co_return outcome.standardOutput;
}

QCoro::Task<> runGitStreamed(QStringList arguments, QString folder, std::function<void(QByteArrayView)> consume,
                             double timeoutSeconds)
{
    const RunInFlight counted;
    std::optional<Environment> environment = co_await guardedEnvironment(arguments, folder, std::nullopt);
    arguments = co_await withIdentity(std::move(arguments), folder, environment);
    ChildProcess::Request request = gitRequest(std::move(arguments), std::move(folder), timeoutSeconds,
                                               std::move(environment));
    request.consumeOutput = [consume = std::move(consume)](const char* bytes, qsizetype size) {
        consume(QByteArrayView(bytes, size));
    };
    checkOutcome(co_await runInFolder(std::move(request)));
}

} // namespace GitService
