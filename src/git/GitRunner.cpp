#include "git/GitRunner.h"

#include "platform/ChildProcess.h"
#include "git/GitError.h"
#include "git/GitFolderRuns.h"
#include "git/GitIdentity.h"
#include "git/GitRepoSettings.h"
#include "git/GitSafety.h"
#include "git/GitSettingsCache.h"

#include <QDir>
#include <QFileInfo>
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

// One run of git as the door takes it.
struct Run {
    QStringList arguments;
    QString folder;
    double timeoutSeconds = 30.0;
    std::optional<Environment> environment;
    std::optional<QByteArray> input;
    std::function<void(const char*, qsizetype)> consumeOutput;
    const ServerRun* server = nullptr;
    bool settingsRead = false; // the read of the repository's settings the guard itself needs
};

// What every run gets after the guard's settings. Hooks and a file-system monitor are the person's own or none:
// never the folder's (a hooks folder given relative to the folder is the folder's). A run that talks to the server
// gets https and ssh, no other transport; every other run gets none (a lazy fetch of a read would otherwise reach
// any address the folder names).
QList<ConfigOverride> doorSettings(const QByteArray& listing, bool talksToServer)
{
    QString hooks = personsOwnValue(listing, QStringLiteral("core.hookspath"));
    if (!hooks.startsWith(u'/') && !hooks.startsWith(QLatin1String("~/")))
        hooks = QStringLiteral("/dev/null");
    QString monitor = personsOwnValue(listing, QStringLiteral("core.fsmonitor"));
    if (monitor.isEmpty())
        monitor = QStringLiteral("false");
    QList<ConfigOverride> settings{
        {QStringLiteral("core.hooksPath"), hooks},
        {QStringLiteral("core.fsmonitor"), monitor},
        {QStringLiteral("gc.auto"), QStringLiteral("0")},
        {QStringLiteral("gc.autoDetach"), QStringLiteral("false")},
        {QStringLiteral("maintenance.auto"), QStringLiteral("false")},
        {QStringLiteral("submodule.recurse"), QStringLiteral("false")},
        {QStringLiteral("fetch.recurseSubmodules"), QStringLiteral("false")},
        {QStringLiteral("push.recurseSubmodules"), QStringLiteral("no")},
        {QStringLiteral("protocol.allow"), QStringLiteral("never")},
    };
    for (const char* other : {"ext", "fd", "file", "git", "http"})
        settings.append({QStringLiteral("protocol.%1.allow").arg(QLatin1String(other)), QStringLiteral("never")});
    const QString https = talksToServer ? QStringLiteral("always") : QStringLiteral("never");
    settings += {{QStringLiteral("protocol.https.allow"), https}, {QStringLiteral("protocol.ssh.allow"), https}};
    return settings;
}

// The run's environment: what the caller gave, then the guard over the repository's settings, then the door's.
// Throws GitError::invalidInput with the guard's sentence when the run must not go ahead.
QCoro::Task<Environment> guardedEnvironment(const Run& run)
{
    Environment environment = run.environment.value_or(Environment{});
    QByteArray listing;
    QList<ConfigOverride> settings;
    if (!run.settingsRead) {
        listing = co_await repositorySettings(run.folder);
        const SettingsGuard guard = guardSettings(listing, run.server ? run.server->address : QString());
        if (!guard.refusal.isEmpty())
            throw GitError::invalidInput(guard.refusal);
        settings = guard.overrides;
    }
    settings += doorSettings(listing, run.server != nullptr);
    if (run.server)
        settings += run.server->settings;
    environment.insert(configEnvironment(settings));
    co_return environment;
}

ChildProcess::Request gitRequest(QStringList arguments, QString folder, double timeoutSeconds,
                                 Environment environment)
{
    ChildProcess::Request request;
    request.executable = gitExecutablePath();
    // A repository's own setting never makes a read check signatures with a program it names.
    request.arguments = QStringList{QStringLiteral("-c"), QStringLiteral("log.showSignature=false")} + arguments;
    request.serialLaunch = isSlowVolumePath(folder);
    request.workingDirectory = std::move(folder);
    request.environment = std::move(environment);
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

// The git command a run starts: its first argument after the options git takes before it.
QString commandOf(const QStringList& arguments)
{
    qsizetype index = 0;
    while (index < arguments.size() && arguments[index].startsWith(u'-'))
        index += arguments[index] == QLatin1String("-c") || arguments[index] == QLatin1String("-C") ? 2 : 1;
    return arguments.value(index);
}

// git stash exits with 1 and says nothing when another program holds the index: the run then says so.
void tellSilentLock(ChildProcess::Outcome& outcome, bool stash, const QString& folder)
{
    if (stash && outcome.kind == ChildProcess::Outcome::Kind::Exited && outcome.exitStatus != 0
        && outcome.standardError.trimmed().isEmpty() && outcome.standardOutput.trimmed().isEmpty()
        && QFileInfo::exists(QDir(gitDirectory(folder)).filePath(QStringLiteral("index.lock"))))
        outcome.standardError = QByteArrayLiteral("fatal: Unable to create 'index.lock': File exists.");
}

// The door: the one place a git process starts.
QCoro::Task<ChildProcess::Outcome> launch(Run run)
{
    const RunInFlight counted;
    const bool stash = commandOf(run.arguments) == QLatin1String("stash");
    const QString folder = run.folder;
    Environment environment = co_await guardedEnvironment(run);
    if (!run.settingsRead)
        run.arguments = co_await withIdentity(std::move(run.arguments), run.folder, run.environment);
    ChildProcess::Request request = gitRequest(std::move(run.arguments), std::move(run.folder), run.timeoutSeconds,
                                               std::move(environment));
    if (run.input) {
        request.standardInputFromNull = false;
        request.standardInput = std::move(run.input);
    }
    request.consumeOutput = std::move(run.consumeOutput);
    if (run.server)
        request.started = run.server->started;
    ChildProcess::Outcome outcome = co_await runInFolder(std::move(request));
    tellSilentLock(outcome, stash, folder);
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
    const ChildProcess::Outcome outcome = co_await launch(
        Run{std::move(arguments), std::move(folder), timeoutSeconds, std::move(environment), {}, {}, nullptr, false});
    checkOutcome(outcome);
    co_return outcome.standardOutput;
}

QCoro::Task<QString> runGitWithServer(QStringList arguments, QString folder, double timeoutSeconds,
                                      Environment environment, ServerRun server)
{
    const ChildProcess::Outcome outcome = co_await launch(
        Run{std::move(arguments), std::move(folder), timeoutSeconds, std::move(environment), {}, {}, &server, false});
    checkOutcome(outcome, true);
    co_return QString::fromUtf8(outcome.standardOutput);
}

QCoro::Task<QByteArray> runGitWithInput(QStringList arguments, QString folder, QByteArray input,
                                        QList<int> successStatuses, double timeoutSeconds)
{
    const ChildProcess::Outcome outcome = co_await launch(
        Run{std::move(arguments), std::move(folder), timeoutSeconds, std::nullopt, std::move(input), {}, nullptr, false});
    if (outcome.kind == ChildProcess::Outcome::Kind::Exited && successStatuses.contains(outcome.exitStatus))
        co_return outcome.standardOutput;
    checkOutcome(outcome);
    co_return outcome.standardOutput;
}

QCoro::Task<> runGitStreamed(QStringList arguments, QString folder, std::function<void(QByteArrayView)> consume,
                             double timeoutSeconds)
{
    Run run{std::move(arguments), std::move(folder), timeoutSeconds, std::nullopt, std::nullopt, {}, nullptr, false};
    run.consumeOutput = [consume = std::move(consume)](const char* bytes, qsizetype size) {
        consume(QByteArrayView(bytes, size));
    };
    checkOutcome(co_await launch(std::move(run)));
}

QCoro::Task<QByteArray> repositorySettings(QString folder)
{
    co_return co_await SettingsCache::listing(folder, [folder]() -> QCoro::Task<QByteArray> {
        const ChildProcess::Outcome outcome = co_await launch(
            Run{{QStringLiteral("config"), QStringLiteral("--list"), QStringLiteral("--show-scope"),
                 QStringLiteral("--no-includes"), QStringLiteral("-z")},
                folder, 30.0, std::nullopt, std::nullopt, {}, nullptr, true});
        checkOutcome(outcome);
        co_return outcome.standardOutput;
    });
}

void readSettingsAhead(QString folder)
{
    [](QString folder) -> QCoro::Task<> {
        try {
            co_await repositorySettings(std::move(folder));
        } catch (const GitError&) {
        }
    }(std::move(folder));
}

} // namespace GitService
