#pragma once
#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>

// Access to the test environment that scripts/testenv.sh starts (private D-Bus session with keyring and
// notification server, HTTPS git server, sshd, FTP server). Its settings arrive as VK_* variables.
namespace TestEnv {

// The value of a variable that the test environment exported; fails the calling test loudly when unset.
QString require(const char* name);
// A secret of the test environment (VK_GIT_TOKEN, VK_SSH_PASSWORD, VK_FTP_PASSWORD), read from its file: no
// secret is in the environment of the tests, so a leak check finds one wherever a process environment holds it.
QString requireSecret(const char* name);

// True when scripts/testenv.sh has started the environment this process runs in.
bool isRunning();

// For a test's main function: Qt draws on the test environment's X display (and window manager). False, and says
// why, when that display is not running.
bool useXDisplay();

// Gives this process a temporary HOME, XDG config/data/state/cache folders and TMPDIR, GIT_CONFIG_NOSYSTEM=1,
// a global git config with an identity, init.defaultBranch=main and (environment running) the test CA and the
// two test host names. Keeps DBUS_SESSION_BUS_ADDRESS on the private bus (unset when no environment runs, so no
// test reaches a real desktop session). Call it in initTestCase; later calls do nothing. The folders are removed
// when the process exits.
void isolateProcess();
// The identity in that git configuration.
inline constexpr const char* gitUserName = "VimboKelve Tester";
inline constexpr const char* gitUserEmail = "tester@vimbokelve.test";
QString homeDir();

struct ProcessResult {
    int exitCode = -1;
    bool crashed = false;
    QByteArray out;
    QByteArray err;
    bool ok() const { return !crashed && exitCode == 0; }
};

// Runs a program synchronously (two minutes at most). `extraEnv` entries are added to this process's environment.
ProcessResult runProcess(const QString& program, const QStringList& args, const QString& workDir = {},
                         const QByteArray& input = {}, const QProcessEnvironment& extraEnv = {});

// A name unique in this run, for server repositories and folders: "<prefix>-<random>".
QString uniqueName(const QString& prefix = QStringLiteral("repo"));

// ---- HTTPS git server ----
enum class Host { GitHub, Bitbucket };
QString hostName(Host host);          // github.vk.test / bitbucket.vk.test
int httpsPort();
QString httpsBaseUrl(Host host);      // https://github.vk.test:PORT
QString httpsHost(Host host);         // github.vk.test:PORT, the web host of the server's addresses
QString gitUser();                    // the one user name the server accepts
QString gitToken();                   // and its token
QString caFile();

// Creates an empty bare repository `name`.git on the server (`name` may hold one "owner/" level) with push
// enabled, and returns its https address on `host`.
QString createHttpsRepo(const QString& name, Host host = Host::GitHub);
QString httpsRepoUrl(const QString& name, Host host = Host::GitHub);
QString httpsRepoFolder(const QString& name);  // the bare repository's folder on the server
// The commit the server's branch `branch` of repository `name` points at; empty when it has no such branch.
QString httpsRepoBranchTip(const QString& name, const QString& branch);
// Points the code hosts' web host settings at the two test host names and their interfaces at `apiBase` (GitHub
// at its root, Bitbucket under "/2.0").
void pointCodeHostsAt(const QString& apiBase);
// `-c` options for git that answer the server's login with the test user and token, read from this process's
// environment by a credential helper: the token stays out of every command line (tests that watch for it leak
// run at the same time). For fixture set-up: repo.run(TestEnv::gitCredentialArgs() + QStringList{"push", ...}).
QStringList gitCredentialArgs();
// The address with the test user and token in it. It puts the token on git's command line, where a concurrent
// test watching for leaks sees it: prefer gitCredentialArgs().
QString withCredentials(const QString& httpsUrl);

struct AuthRecord {
    QString host;       // Host header, "github.vk.test:PORT"
    QString method;     // GET / POST
    QString path;       // "/owner/repo.git/info/refs"
    QString query;
    bool hasAuth = false;  // an Authorization header arrived
    QString user;
    QString password;
    bool accepted = false;
};
// Every request the git server received, oldest first; with `repoName`, only those for that repository.
QList<AuthRecord> authLog(const QString& repoName = {});

// ---- notification server ----
// The recorded Notify calls (JSON objects with method, app_name, replaces_id, app_icon, summary, body, actions,
// hints, expire_timeout, id, sender, pid). By default only those this process made; CloseNotification calls too
// when `includeClose` is set.
QList<QJsonObject> notifications(bool thisProcessOnly = true, bool includeClose = false);
// Makes the server emit ActionInvoked(id, key) / NotificationClosed(id, reason), as if the user had acted.
bool invokeNotificationAction(uint id, const QString& actionKey = QStringLiteral("default"));
bool closeNotificationAsUser(uint id, uint reason = 2);

// ---- keyring (Secret Service through QtKeychain, waited for synchronously) ----
bool keyringWrite(const QString& service, const QString& key, const QString& secret);
std::optional<QString> keyringRead(const QString& service, const QString& key);  // nullopt: no such entry
bool keyringDelete(const QString& service, const QString& key);

// ---- sshd ----
struct SshAccount {
    QString host;        // 127.0.0.1
    int port = 0;
    QString user;
    QString password;    // full of shell, Tcl and quote characters
    QString dir;         // a folder in the user's home that tests may write in (owned by the user)
    QString knownHosts;  // a known_hosts file holding the server's host key
};
SshAccount ssh();
// Creates a bare repository `name`.git in the ssh test folder, owned by the ssh user, and returns its
// ssh://user@127.0.0.1:PORT/... address.
QString createSshRepo(const QString& name);
// Writes the server's host key into `knownHostsFile` (the application's own list of known servers), as if the
// person had trusted it: for tests whose subject is not the first connection.
bool trustSshServer(const QString& knownHostsFile);
// Hands a path under the ssh test folder to the ssh user (after a test wrote files there as itself).
bool giveToSshUser(const QString& path);

// ---- FTP server ----
struct FtpAccount {
    QString host;  // 127.0.0.1
    int port = 0;
    QString user;
    QString password;
    QString root;  // the server's root folder on disk (writable)
};
FtpAccount ftp();
// The same user and root on a second server that offers explicit TLS (the test CA's certificate) and requires it.
FtpAccount ftps();

}  // namespace TestEnv
