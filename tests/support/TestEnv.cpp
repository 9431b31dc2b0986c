/*
 * Cuts a test process off from the person's own settings and connects it to the local servers of
 * the test environment. The servers are described by VK_ variables and secret files; require() and
 * requireSecret() abort the process when one is missing, so the helpers built on them don't check
 * again. isolateProcess() changes the environment of the whole process, and programs started with
 * runProcess() inherit it, so it belongs before code that reads those variables. The helpers that
 * create repositories fail the current test and return an empty string.
 */
#include "support/TestEnv.h"

#include "platform/Endpoints.h"
#include "platform/KeychainHelper.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QtTest>
#include <qt6keychain/keychain.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace TestEnv {
namespace {

// Owns the temporary root folder and doubles as the mark that the process is isolated: null until
// isolateProcess() has gone through.
std::unique_ptr<QTemporaryDir>& isolationRoot()
{
    static std::unique_ptr<QTemporaryDir> root;
    return root;
}

// Runs at exit; dropping the QTemporaryDir deletes the folder with all that the test left in it.
void removeIsolationRoot()
{
    isolationRoot().reset();
}

// The result of write() needs no check: QSaveFile remembers a failed write and commit() then
// returns false, leaving no half-written file at the path.
bool writeFile(const QString& path, const QByteArray& content)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(content);
    return file.commit();
}

// Reads a log with one JSON object a line. Blank lines and lines that don't parse as an object are
// skipped, so an entry that is only half written is left out until a later read. A file that can't
// be opened gives an empty list, just like an empty log.
QList<QJsonObject> readJsonLines(const QString& path)
{
    QList<QJsonObject> entries;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return entries;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray& line : lines) {
        if (line.trimmed().isEmpty())
            continue;
        const QJsonDocument doc = QJsonDocument::fromJson(line);
        if (doc.isObject())
            entries.append(doc.object());
    }
    return entries;
}

// Calls the test's control interface, which sits on the same service and path as the desktop
// notifications. It waits for the reply; an error reply or a missing bus gives false.
bool callNotificationControl(const QString& method, const QVariantList& args)
{
    QDBusMessage message = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"), QStringLiteral("org.vimbokelve.TestNotifications"),
        method);
    message.setArguments(args);
    const QDBusMessage reply = QDBusConnection::sessionBus().call(message);
    return reply.type() == QDBusMessage::ReplyMessage;
}

}  // namespace

// The secret lies in a file named like the variable, inside VK_SECRETS_DIR. The content is
// returned as it stands, without trimming.
QString requireSecret(const char* name)
{
    const QString dir = require("VK_SECRETS_DIR");
    QFile file(dir + QLatin1Char('/') + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "The test environment holds no secret %s in %s.\n", name, qPrintable(dir));
        std::abort();
    }
    return QString::fromUtf8(file.readAll());
}

// A variable set to an empty value counts as missing. Ending the whole process here means that
// callers never get an empty string.
QString require(const char* name)
{
    const QByteArray value = qgetenv(name);
    if (value.isEmpty()) {
        std::fprintf(stderr, "The test environment is not running: %s is not set (run the tests with make test).\n", name);
        std::abort();
    }
    return QString::fromUtf8(value);
}

// Asks without aborting, for code that also works without the servers, such as isolateProcess().
bool isRunning()
{
    return !qEnvironmentVariableIsEmpty("VK_TESTENV_STATE");
}

// Has to run before the application object is made, because Qt picks its platform plugin then.
bool useXDisplay()
{
    const QByteArray display = qgetenv("VK_X_DISPLAY");
    if (display.isEmpty()) {
        std::fprintf(stderr, "VK_X_DISPLAY is not set: the test environment's X display is not running\n");
        return false;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("DISPLAY", display);
    return true;
}

void isolateProcess()
{
    if (isolationRoot())
        return;
    // tempPath() follows TMPDIR, so the root must be made before the loop below points TMPDIR into
    // the root itself.
    auto root = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/vk-test-XXXXXX"));
    if (!root->isValid()) {
        std::fprintf(stderr, "Cannot create a temporary home folder: %s\n", qPrintable(root->errorString()));
        std::abort();
    }
    const QString base = root->path();
    const QList<QPair<const char*, QString>> folders = {
        {"HOME", base + QStringLiteral("/home")},
        {"XDG_CONFIG_HOME", base + QStringLiteral("/config")},
        {"XDG_DATA_HOME", base + QStringLiteral("/data")},
        {"XDG_STATE_HOME", base + QStringLiteral("/state")},
        {"XDG_CACHE_HOME", base + QStringLiteral("/cache")},
        // Temporary files of one test process stay apart from those of tests running at the same time.
        {"TMPDIR", base + QStringLiteral("/tmp")},
    };
    // The folders are made as well as named, since programs expect TMPDIR to exist and don't
    // create it.
    for (const auto& [name, path] : folders) {
        QDir().mkpath(path);
        qputenv(name, QFile::encodeName(path));
    }

    // Only the test's own git configuration counts.
    for (const char* name : {"GIT_CONFIG_GLOBAL", "GIT_CONFIG_SYSTEM", "GIT_DIR", "GIT_WORK_TREE", "GIT_INDEX_FILE",
             "GIT_OBJECT_DIRECTORY", "GIT_ALTERNATE_OBJECT_DIRECTORIES", "GIT_CEILING_DIRECTORIES", "GIT_SSL_CAINFO",
             "GIT_SSL_CAPATH", "GIT_SSL_NO_VERIFY", "GIT_ASKPASS", "SSH_ASKPASS", "GIT_SSH", "GIT_SSH_COMMAND",
             "GIT_AUTHOR_NAME", "GIT_AUTHOR_EMAIL", "GIT_AUTHOR_DATE", "GIT_COMMITTER_NAME", "GIT_COMMITTER_EMAIL",
             "GIT_COMMITTER_DATE", "GIT_CONFIG_COUNT", "GIT_CONFIG_PARAMETERS", "EMAIL"})
        qunsetenv(name);
    // Git now skips the system-wide configuration. With GIT_CONFIG_GLOBAL unset above, it finds
    // the person's configuration through the new HOME, which is the .gitconfig written further
    // down.
    qputenv("GIT_CONFIG_NOSYSTEM", "1");

    // A fixed identity lets commits work on any machine, and switching off signing keeps git from
    // asking for a key. The text is only collected here; the HTTPS part may still be added before
    // it is written.
    QByteArray config = QByteArray("[user]\n\tname = ") + gitUserName + "\n\temail = " + gitUserEmail + "\n"
        "[init]\n"
        "\tdefaultBranch = main\n"
        "[commit]\n"
        "\tgpgSign = false\n"
        "[tag]\n"
        "\tgpgSign = false\n"
        "[core]\n"
        "\tautocrlf = false\n"
        "\thooksPath = " + QFile::encodeName(base) + "/hooks\n";
    // The person's own hooks, which git runs whatever the folder says: each runs the folder's hook of its name, so
    // that a test can plant one in .git/hooks (a test that wants none unsets core.hooksPath).
    QDir().mkpath(base + QStringLiteral("/hooks"));
    for (const char* hook : {"applypatch-msg", "pre-applypatch", "post-applypatch", "pre-commit", "pre-merge-commit",
                             "prepare-commit-msg", "commit-msg", "post-commit", "pre-rebase", "post-checkout",
                             "post-merge", "pre-push", "pre-receive", "update", "proc-receive", "post-receive",
                             "post-update", "reference-transaction", "push-to-checkout", "pre-auto-gc", "post-rewrite",
                             "sendemail-validate", "fsmonitor-watchman", "post-index-change"}) {
        const QString path = base + QStringLiteral("/hooks/") + QLatin1String(hook);
        if (!writeFile(path, "#!/bin/sh\nd=.git\n[ -d \"$d\" ] || d=$(git rev-parse --git-common-dir 2>/dev/null) || exit 0\n"
                             "h=\"$d/hooks/${0##*/}\"\n[ -x \"$h\" ] || exit 0\nexec \"$h\" \"$@\"\n")
            || !QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
            std::fprintf(stderr, "Cannot write the test hooks in %s\n", qPrintable(base));
            std::abort();
        }
    }
    if (isRunning()) {
        const QByteArray port = qgetenv("VK_GIT_HTTPS_PORT");
        config += "[http]\n";
        config += "\tsslCAInfo = " + qgetenv("VK_CA_FILE") + "\n";
        for (const char* host : {"VK_GITHUB_TEST_HOST", "VK_BITBUCKET_TEST_HOST"})
            config += "\tcurloptResolve = " + qgetenv(host) + ":" + port + ":127.0.0.1\n";
        // Qt connects to the session bus on first use, so the address must be in place before any
        // D-Bus call.
        qputenv("DBUS_SESSION_BUS_ADDRESS", qgetenv("VK_DBUS_ADDRESS"));
    } else {
        // Without the test environment there is no test bus, and the variable would still lead to
        // the desktop's own.
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    if (!writeFile(base + QStringLiteral("/home/.gitconfig"), config)) {
        std::fprintf(stderr, "Cannot write the test git configuration in %s\n", qPrintable(base));
        std::abort();
    }
    // Tests run at once share one keyring: each process keeps its items under a name of its own.
    KeychainHelper::setServiceName(
        QStringLiteral("%1.test-%2").arg(KeychainHelper::serviceName()).arg(QCoreApplication::applicationPid()));
    // Stored last, once every step has worked. The exit handler comes after it, so it finds a
    // folder to delete.
    isolationRoot() = std::move(root);
    std::atexit(removeIsolationRoot);
}

// Isolates the process on demand, so the path is never the person's real home.
QString homeDir()
{
    isolateProcess();
    return isolationRoot()->path() + QStringLiteral("/home");
}

// Runs a program to its end and blocks meanwhile. The variables in `extraEnv` are laid over the
// process environment and win where both name one. A program that doesn't start within 30 s gives
// only the error text in `err`.
ProcessResult runProcess(const QString& program, const QStringList& args, const QString& workDir,
                         const QByteArray& input, const QProcessEnvironment& extraEnv)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(extraEnv);
    process.setProcessEnvironment(env);
    if (!workDir.isEmpty())
        process.setWorkingDirectory(workDir);
    process.start(program, args);
    ProcessResult result;
    if (!process.waitForStarted(30000)) {
        result.err = process.errorString().toUtf8();
        return result;
    }
    if (!input.isEmpty())
        process.write(input);
    // The program sees the end of its input here; without this, one that reads until the end would
    // wait for the full time limit.
    process.closeWriteChannel();
    if (!process.waitForFinished(120000)) {
        // After 120 s the program is killed. What it had printed by then is still read below,
        // which helps to see where it hung.
        process.kill();
        process.waitForFinished(5000);
        result.crashed = true;
    }
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    if (process.exitStatus() == QProcess::CrashExit)
        result.crashed = true;
    // The exit code means something only when `crashed` is false, as a killed program has none of
    // its own.
    result.exitCode = process.exitCode();
    return result;
}

// 64 random bits written in base 36, at most 13 digits and small letters, so the name fits in
// paths, URLs and branch names. Tests running at once practically never get the same one.
QString uniqueName(const QString& prefix)
{
    return prefix + QLatin1Char('-') + QString::number(QRandomGenerator::global()->generate64(), 36);
}

// ---- HTTPS git server ----

QString hostName(Host host)
{
    return require(host == Host::GitHub ? "VK_GITHUB_TEST_HOST" : "VK_BITBUCKET_TEST_HOST");
}

int httpsPort()
{
    return require("VK_GIT_HTTPS_PORT").toInt();
}

QString httpsBaseUrl(Host host)
{
    return QStringLiteral("https://") + httpsHost(host);
}

QString httpsHost(Host host)
{
    return QStringLiteral("%1:%2").arg(hostName(host)).arg(httpsPort());
}

QString gitUser()
{
    return require("VK_GIT_USER");
}

QString gitToken()
{
    return requireSecret("VK_GIT_TOKEN");
}

QString caFile()
{
    return require("VK_CA_FILE");
}

// The host plays no part in the folder: both host names share one set of repositories.
QString httpsRepoFolder(const QString& name)
{
    return require("VK_GIT_SERVER_ROOT") + QLatin1Char('/') + name + QStringLiteral(".git");
}

// With --verify and --quiet git prints nothing for a branch that doesn't exist, so the result is
// then an empty string.
QString httpsRepoBranchTip(const QString& name, const QString& branch)
{
    const ProcessResult result = runProcess(QStringLiteral("git"),
                                            {QStringLiteral("-C"), httpsRepoFolder(name), QStringLiteral("rev-parse"),
                                             QStringLiteral("--verify"), QStringLiteral("--quiet"),
                                             QStringLiteral("refs/heads/") + branch});
    return QString::fromUtf8(result.out).trimmed();
}

void pointCodeHostsAt(const QString& apiBase)
{
    Endpoints::set(QStringLiteral("githubWebHost"), hostName(Host::GitHub));
    Endpoints::set(QStringLiteral("bitbucketWebHost"), hostName(Host::Bitbucket));
    Endpoints::set(QStringLiteral("githubApiBase"), apiBase);
    Endpoints::set(QStringLiteral("bitbucketApiBase"), apiBase + QStringLiteral("/2.0"));
}

QString httpsRepoUrl(const QString& name, Host host)
{
    return httpsBaseUrl(host) + QLatin1Char('/') + name + QStringLiteral(".git");
}

// Makes an empty bare repository whose first branch is main and returns its URL. The host only
// shapes the URL, so a name used for one host is taken for the other too. qFail() marks the test
// as failed but doesn't leave it; the caller goes on with an empty string.
QString createHttpsRepo(const QString& name, Host host)
{
    const QString folder = httpsRepoFolder(name);
    if (name.isEmpty() || name.contains(QStringLiteral("..")) || QFileInfo::exists(folder)) {
        QTest::qFail(qPrintable(QStringLiteral("cannot create server repository %1").arg(name)), __FILE__, __LINE__);
        return {};
    }
    const ProcessResult init = runProcess(QStringLiteral("git"),
        {QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("--bare"), QStringLiteral("-b"),
            QStringLiteral("main"), QStringLiteral("--"), folder});
    // With this setting git's HTTP backend accepts pushes to the repository, whether or not the
    // web server hands it a user name.
    const ProcessResult push = runProcess(QStringLiteral("git"),
        {QStringLiteral("-C"), folder, QStringLiteral("config"), QStringLiteral("http.receivepack"),
            QStringLiteral("true")});
    if (!init.ok() || !push.ok()) {
        QTest::qFail(qPrintable(QStringLiteral("git init --bare %1 failed: %2")
                                    .arg(folder, QString::fromUtf8(init.err + push.err))),
            __FILE__, __LINE__);
        return {};
    }
    return httpsRepoUrl(name, host);
}

// The options go before the git subcommand. The first, empty helper clears the list of helpers
// configured so far, leaving only the one given here. It answers "get" and ignores "store" and
// "erase". The shell reads the token from its file when git asks, so the token itself never
// appears among the arguments.
QStringList gitCredentialArgs()
{
    // Called only for its check: a missing token file aborts here rather than showing up later as
    // a refused login.
    requireSecret("VK_GIT_TOKEN");
    return {QStringLiteral("-c"), QStringLiteral("credential.helper="), QStringLiteral("-c"),
        QStringLiteral("credential.helper=!f() { test \"$1\" = get || exit 0; "
                       "printf 'username=%s\\npassword=%s\\n' \"$VK_GIT_USER\" "
                       "\"$(cat \"$VK_SECRETS_DIR/VK_GIT_TOKEN\")\"; }; f")};
}

QString withCredentials(const QString& httpsUrl)
{
    QUrl url(httpsUrl);
    url.setUserName(gitUser());
    url.setPassword(gitToken());
    // Full encoding keeps special characters in the name or token from breaking up the URL: an "@"
    // in the token becomes "%40".
    return url.toString(QUrl::FullyEncoded);
}

QList<AuthRecord> authLog(const QString& repoName)
{
    QList<AuthRecord> records;
    // The ".git/" at the end keeps similar names apart: "/app.git/" doesn't match
    // "/app2.git/info/refs". An empty `repoName` skips this test and returns the requests to all
    // repositories.
    const QString prefix = QLatin1Char('/') + repoName + QStringLiteral(".git/");
    for (const QJsonObject& o : readJsonLines(require("VK_GIT_AUTH_LOG"))) {
        AuthRecord r;
        r.host = o.value(QStringLiteral("host")).toString();
        r.method = o.value(QStringLiteral("method")).toString();
        r.path = o.value(QStringLiteral("path")).toString();
        r.query = o.value(QStringLiteral("query")).toString();
        r.hasAuth = o.value(QStringLiteral("has_auth")).toBool();
        r.user = o.value(QStringLiteral("user")).toString();
        r.password = o.value(QStringLiteral("password")).toString();
        r.accepted = o.value(QStringLiteral("accepted")).toBool();
        if (repoName.isEmpty() || r.path.startsWith(prefix))
            records.append(r);
    }
    return records;
}

// ---- notification server ----

QList<QJsonObject> notifications(bool thisProcessOnly, bool includeClose)
{
    QList<QJsonObject> result;
    const qint64 pid = QCoreApplication::applicationPid();
    for (const QJsonObject& o : readJsonLines(require("VK_NOTIFY_LOG"))) {
        // Tests running at once write to one log, so the process id tells their entries apart. An
        // entry without one reads as 0 and is left out.
        if (thisProcessOnly && o.value(QStringLiteral("pid")).toInteger() != pid)
            continue;
        if (!includeClose && o.value(QStringLiteral("method")).toString() != QStringLiteral("Notify"))
            continue;
        result.append(o);
    }
    return result;
}

// Acts as a click on the notification's button. True means only that the server answered the call;
// the program hears of the click through its own D-Bus signal, which needs the event loop.
bool invokeNotificationAction(uint id, const QString& actionKey)
{
    return callNotificationControl(QStringLiteral("InvokeAction"), {QVariant::fromValue(id), actionKey});
}

bool closeNotificationAsUser(uint id, uint reason)
{
    return callNotificationControl(QStringLiteral("Close"), {QVariant::fromValue(id), QVariant::fromValue(reason)});
}

// ---- keyring ----

namespace {
// Runs the job and waits for it (30 s at most); false when it never finished.
bool finish(QKeychain::Job& job)
{
    // The job lives on the caller's stack, so it must not delete itself when done, as QtKeychain
    // jobs do by default. Without the insecure fallback a missing keyring is an error instead of a
    // plain-text store.
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    bool done = false;
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        done = true;
        loop.quit();
    });
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    job.start();
    // A job that finished inside start() has already called quit(), which has no effect on a loop
    // that isn't running yet; exec() would then wait for the 30 s timer.
    if (!done)
        loop.exec();
    return done;
}
}  // namespace

bool keyringWrite(const QString& service, const QString& key, const QString& secret)
{
    QKeychain::WritePasswordJob job(service);
    job.setKey(key);
    job.setTextData(secret);
    return finish(job) && job.error() == QKeychain::NoError;
}

// No value covers a missing entry, a keyring error and a timeout alike. A stored empty secret does
// come back as a value.
std::optional<QString> keyringRead(const QString& service, const QString& key)
{
    QKeychain::ReadPasswordJob job(service);
    job.setKey(key);
    if (!finish(job) || job.error() != QKeychain::NoError)
        return std::nullopt;
    return job.textData();
}

// An entry that doesn't exist counts as deleted, so a test can clean up without knowing whether it
// was written.
bool keyringDelete(const QString& service, const QString& key)
{
    QKeychain::DeletePasswordJob job(service);
    job.setKey(key);
    return finish(job) && (job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound);
}

// ---- sshd ----

SshAccount ssh()
{
    SshAccount a;
    a.host = require("VK_SSH_HOST");
    a.port = require("VK_SSH_PORT").toInt();
    a.user = require("VK_SSH_USER");
    a.password = requireSecret("VK_SSH_PASSWORD");
    a.dir = require("VK_SSH_DIR");
    a.knownHosts = require("VK_SSH_KNOWN_HOSTS");
    return a;
}

// Copies the server's host keys into `knownHostsFile`, making its folder when needed. The file is
// overwritten, so hosts it listed before are gone.
bool trustSshServer(const QString& knownHostsFile)
{
    QFile source(ssh().knownHosts);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    const QByteArray keys = source.readAll();
    QDir().mkpath(QFileInfo(knownHostsFile).path());
    QFile target(knownHostsFile);
    return target.open(QIODevice::WriteOnly | QIODevice::Truncate) && target.write(keys) == keys.size();
}

// Hands over the whole tree, to the group named like the user as well. Changing owners takes the
// rights for it, normally root's; without them the result is false.
bool giveToSshUser(const QString& path)
{
    const SshAccount a = ssh();
    const ProcessResult r = runProcess(QStringLiteral("chown"),
        {QStringLiteral("-R"), a.user + QLatin1Char(':') + a.user, QStringLiteral("--"), path});
    return r.ok();
}

QString createSshRepo(const QString& name)
{
    const SshAccount a = ssh();
    const QString folder = a.dir + QLatin1Char('/') + name + QStringLiteral(".git");
    if (name.isEmpty() || name.contains(QStringLiteral("..")) || QFileInfo::exists(folder)) {
        QTest::qFail(qPrintable(QStringLiteral("cannot create ssh repository %1").arg(name)), __FILE__, __LINE__);
        return {};
    }
    const ProcessResult init = runProcess(QStringLiteral("git"),
        {QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("--bare"), QStringLiteral("-b"),
            QStringLiteral("main"), QStringLiteral("--"), folder});
    // The repository was made by the test's user, but the login on the server works as another.
    // That one needs to write there, and git refuses repositories that belong to somebody else.
    if (!init.ok() || !giveToSshUser(folder)) {
        QTest::qFail(qPrintable(QStringLiteral("cannot create ssh repository %1: %2")
                                    .arg(folder, QString::fromUtf8(init.err))),
            __FILE__, __LINE__);
        return {};
    }
    // The folder follows the port directly, so VK_SSH_DIR has to be an absolute path: port 2222
    // and /srv/a.git end up as ":2222/srv/a.git".
    return QStringLiteral("ssh://%1@%2:%3%4").arg(a.user, a.host).arg(a.port).arg(folder);
}

// ---- FTP server ----

FtpAccount ftp()
{
    FtpAccount a;
    a.host = require("VK_FTP_HOST");
    a.port = require("VK_FTP_PORT").toInt();
    a.user = require("VK_FTP_USER");
    a.password = requireSecret("VK_FTP_PASSWORD");
    a.root = require("VK_FTP_ROOT");
    return a;
}

// Same server folder and login as ftp(), with only the port changed. The plain FTP variables must
// therefore be set as well.
FtpAccount ftps()
{
    FtpAccount a = ftp();
    a.port = require("VK_FTPS_PORT").toInt();
    return a;
}

}  // namespace TestEnv
