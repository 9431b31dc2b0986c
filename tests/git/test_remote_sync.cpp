// Pushes, pulls, clones, fetches, counts and replace-with-remote against the HTTPS git server of the test
// environment, with the token handed over only through the credential channel.
#include "RemoteTestSupport.h"
#include "git/CredentialChannel.h"
#include "git/GitRemote.h"
#include "git/GitRepoSettings.h"
#include "git/GitSync.h"
#include "git/GitTeammates.h"
#include "platform/Endpoints.h"
#include "support/GitFixture.h"
#include "support/ProgramScript.h"
#include "support/SecretWatch.h"
#include "support/SlowLink.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace GitService;

// Runs the remote operations against a real HTTPS git server and then looks from outside at what
// happened: the branch in the server's folder, the server's log of logins, and the files and
// folders left on this side. initTestCase has to run first, since it isolates the process, gives
// it its own runtime folder, registers the server's names as the code hosts and fetches the token
// that the slots share. Tests make server repositories under unique names, so heads and log
// entries read by name don't mix. Git's global configuration and the environment are shared
// between slots, so a test that changes them puts them back. Some slots plant settings or programs
// in a local repository and check that a run with the token isn't led astray by them.
Q_DECLARE_METATYPE(TestEnv::Host)

namespace {

// The server accepts only its test user, so working addresses name it; the token still comes from askpass.
QString asTestUser(const QString& url)
{
    return QString(url).replace(QStringLiteral("https://"), QStringLiteral("https://") + TestEnv::gitUser()
                                                                 + QLatin1Char('@'));
}

QString serverHead(const QString& name, const QString& ref = QStringLiteral("main"))
{
    // Reads the server's folder on disk, so the answer depends neither on the network nor on the
    // code under test. With --verify and --quiet a missing branch prints nothing, so an empty
    // result means that the branch doesn't exist.
    const TestEnv::ProcessResult result = TestEnv::runProcess(
        QStringLiteral("git"), {QStringLiteral("-C"), TestEnv::httpsRepoFolder(name), QStringLiteral("rev-parse"),
                                QStringLiteral("--verify"), QStringLiteral("--quiet"), ref});
    return QString::fromUtf8(result.out).trimmed();
}

bool fileContains(const QString& path, const QByteArray& text)
{
    QFile file(path);
    // A file that is missing or can't be read counts as not holding the text. Callers use this for
    // files that may not have been made at all.
    return file.open(QIODevice::ReadOnly) && file.readAll().contains(text);
}

// The credential channel's private folders, wherever they are made.
QStringList channelFolders()
{
    QStringList folders;
    // Both places are searched, but not their subfolders, so folders in a runtime folder below
    // /tmp are not listed twice.
    for (const QString& base : {qEnvironmentVariable("XDG_RUNTIME_DIR"), QStringLiteral("/tmp")}) {
        if (!base.isEmpty())
            folders += QDir(base).entryList({QStringLiteral("vimbokelve-credential-*")}, QDir::Dirs | QDir::Hidden);
    }
    return folders;
}

// What a program a test repository names does when it runs: writes its environment to `seen`, then fails.
enum class Probe { SubmoduleTransport, AlternateRefs, SshFetch, SshPush };

} // namespace

// The macro specialises a Qt template and so has to stand at global scope, after the enum and
// outside the unnamed namespace.
Q_DECLARE_METATYPE(Probe)

class TestRemoteSync : public QObject {
    Q_OBJECT

    QString m_token;
    // Lies directly under /tmp to keep the path short, since the path of a Unix socket inside it
    // is limited to about a hundred bytes.
    QTemporaryDir m_runtime{QStringLiteral("/tmp/vk-runtime-XXXXXX")};

private Q_SLOTS:
    void initTestCase()
    {
        // Comes first, so that the settings below are made in the isolated environment and the
        // later git calls see it.
        TestEnv::isolateProcess();
        // A runtime folder of this process's own: the checks on credential-channel folders see only its runs, not
        // those of tests running beside it.
        QVERIFY(m_runtime.isValid());
        // A runtime folder is meant to be open to its owner alone.
        QFile::setPermissions(m_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
        // The token is handed over just for configured hosts, so the server's two names have to be
        // registered before a push can log in. wrongTokenAndOtherHosts shows what happens under
        // other names.
        Endpoints::set(QStringLiteral("githubWebHost"), TestEnv::hostName(TestEnv::Host::GitHub));
        Endpoints::set(QStringLiteral("bitbucketWebHost"), TestEnv::hostName(TestEnv::Host::Bitbucket));
        m_token = TestEnv::gitToken();
    }

    void credentialRoundTrip()
    {
        // A credential store must never learn the token.
        QVERIFY(TestEnv::runProcess(QStringLiteral("git"), {QStringLiteral("config"), QStringLiteral("--global"),
                                                            QStringLiteral("credential.helper"), QStringLiteral("store")})
                    .ok());
        const QString name = TestEnv::uniqueName();
        const QString url = TestEnv::createHttpsRepo(name);
        GitFixture local;
        const QString head = local.commitFile(QStringLiteral("a.txt"), "one\n", QStringLiteral("First"));
        // Taken before the push and compared after it, to show that the run removed its channel
        // folder.
        const QStringList foldersBefore = channelFolders();

        Settled result;
        {
            // No process holds the token in its environment or command line, not even git.
            SecretWatch watch(m_token.toUtf8(), {QStringLiteral("vimbokelve*")});
            result = settle(push(local.path(), asTestUser(url), m_token));
            // Has to be asked while the watch still exists, and before the push's own result, so
            // that a leak is reported even if the push failed.
            QVERIFY2(watch.leaks().isEmpty(), qPrintable(watch.leaks().join(QStringLiteral(", "))));
        }
        QVERIFY2(result.ok, qPrintable(result.gitText));
        // A result without an error is not enough: the server's branch must be at the new commit.
        QCOMPARE(serverHead(name), head);
        QCOMPARE(channelFolders(), foldersBefore);

        const QList<TestEnv::AuthRecord> log = TestEnv::authLog(name);
        QVERIFY(!log.isEmpty());
        // One matching entry is enough, since git may first ask without credentials and log in
        // after the server demands it.
        QVERIFY(std::any_of(log.begin(), log.end(), [&](const TestEnv::AuthRecord& r) {
            return r.accepted && r.user == TestEnv::gitUser() && r.password == m_token;
        }));
        // The address is given to git directly, so neither it nor the token may end up in the
        // repository's configuration.
        QVERIFY(!fileContains(local.filePath(QStringLiteral(".git/config")), m_token.toUtf8()));
        // This is the file git's "store" helper writes by default. If it is missing, the helper
        // set up above was not given the credentials.
        QVERIFY(!QFile::exists(TestEnv::homeDir() + QStringLiteral("/.git-credentials")));
        QVERIFY(!fileContains(TestEnv::homeDir() + QStringLiteral("/.gitconfig"), m_token.toUtf8()));
        // The global configuration is shared with the later tests, which would otherwise run with
        // the store helper too.
        TestEnv::runProcess(QStringLiteral("git"), {QStringLiteral("config"), QStringLiteral("--global"),
                                                    QStringLiteral("--unset"), QStringLiteral("credential.helper")});
    }

    // Without a user in the address git asks for one; the helper answers with the host's fixed name.
    void fixedUserNames_data()
    {
        QTest::addColumn<TestEnv::Host>("host");
        QTest::addColumn<QString>("user");
        QTest::newRow("github") << TestEnv::Host::GitHub << "x-access-token";
        QTest::newRow("bitbucket") << TestEnv::Host::Bitbucket << "x-bitbucket-api-token-auth";
    }
    void fixedUserNames()
    {
        QFETCH(TestEnv::Host, host);
        QFETCH(QString, user);
        const QString name = TestEnv::uniqueName();
        const QString url = TestEnv::createHttpsRepo(name, host);
        GitFixture local;
        const QString head = local.commitEmpty(QStringLiteral("First"));
        // The address goes in without asTestUser here, so git has to ask for the user name as well
        // as the password.
        const Settled result = settle(push(local.path(), url, m_token));
        QVERIFY2(result.ok, qPrintable(result.gitText));
        QCOMPARE(serverHead(name), head);
        const QList<TestEnv::AuthRecord> log = TestEnv::authLog(name);
        QVERIFY(std::any_of(log.begin(), log.end(), [&](const TestEnv::AuthRecord& r) {
            return r.accepted && r.user == user && r.password == m_token;
        }));
        // Requests without a login may be in the log, but one that carries a login must use the
        // host's fixed name.
        for (const TestEnv::AuthRecord& r : log)
            QVERIFY(r.user == user || !r.hasAuth);
    }

    // A repository's own configuration may turn certificate checks off (with a resolver entry, for a server of
    // its choice); a run that carries the token checks them anyway.
    void certificateChecksOnTokenRuns_data()
    {
        QTest::addColumn<QString>("scope"); // which key turns the checks off
        QTest::newRow("everywhere") << "";
        QTest::newRow("for the host") << TestEnv::httpsBaseUrl(TestEnv::Host::GitHub);
        // Only a marker: the repository is made in the test itself, so its address isn't known yet
        // and is put in there.
        QTest::newRow("for the address") << "address";
    }
    void certificateChecksOnTokenRuns()
    {
        QFETCH(QString, scope);
        const QString name = TestEnv::uniqueName();
        const QString url = asTestUser(TestEnv::createHttpsRepo(name));
        GitFixture local;
        local.commitEmpty(QStringLiteral("First"));
        // The server's certificate is not trusted for this run: only the system's roots are.
        const QString systemRoots = QStringLiteral("/etc/ssl/certs/ca-certificates.crt");
        QVERIFY(QFile::exists(systemRoots));
        qputenv("GIT_SSL_CAINFO", QFile::encodeName(systemRoots));
        // The variable would make the later tests distrust the server as well, so a guard removes
        // it even if a check fails.
        const auto restore = qScopeGuard([] { qunsetenv("GIT_SSL_CAINFO"); });
        // Git takes the setting in general, for a host or for a full address, and the more exact
        // one wins. Setting the general key back would thus not be enough for the last two rows.
        const QString key = scope.isEmpty() ? QStringLiteral("http.sslVerify")
                                            : QStringLiteral("http.%1.sslVerify").arg(scope == "address" ? url : scope);
        local.git({QStringLiteral("config"), key, QStringLiteral("false")});

        const Settled result = settle(push(local.path(), url, m_token));
        QVERIFY(!result.ok);
        // Makes sure that the push failed at the certificate and not for some other reason, such
        // as a refused login.
        QVERIFY2(result.gitText.contains(QStringLiteral("certificate")), qPrintable(result.gitText));
        QCOMPARE(serverHead(name), QString());
        // The connection has to break off before git sends a login, so the token can't turn up in
        // the server's log.
        for (const TestEnv::AuthRecord& r : TestEnv::authLog(name))
            QVERIFY(r.password != m_token);
    }

    // A handed-over folder's own settings may send the connection elsewhere or trust another server; a run that
    // carries the token ignores them and reaches the configured server, or does not start.
    void repositoryConnectionSettingsOnTokenRuns_data()
    {
        QTest::addColumn<QString>("key");   // %BASE%: https://host:port, %URL%: the repository's address
        QTest::addColumn<QString>("value"); // %HOST%, %PORT%, %LEAK%: a file outside the repository
        // True means that the setting is ignored and the push arrives. False means that the run is
        // refused before it connects.
        QTest::addColumn<bool>("pushes");
        const QString roots = QStringLiteral("/etc/ssl/certs/ca-certificates.crt");
        QTest::newRow("resolver") << "http.curloptResolve" << "%HOST%:%PORT%:127.0.0.2" << true;
        QTest::newRow("resolver for the host") << "http.%BASE%.curloptResolve" << "%HOST%:%PORT%:127.0.0.2" << true;
        QTest::newRow("resolver for the address") << "http.%URL%.curloptResolve" << "%HOST%:%PORT%:127.0.0.2" << true;
        // These roots don't include the test server's certificate, so a push that followed this
        // setting would fail.
        QTest::newRow("certificate file") << "http.sslCAInfo" << roots << true;
        QTest::newRow("certificate file for the address") << "http.%URL%.sslCAInfo" << roots << true;
        // A push that followed this setting would go to port 9 of this machine instead of to the
        // server.
        QTest::newRow("proxy") << "http.proxy" << "http://127.0.0.1:9" << true;
        QTest::newRow("proxy for the host") << "http.%BASE%/.proxy" << "http://127.0.0.1:9" << true;
        // Git would call this helper with the credentials after a successful login, and it would
        // write them to the leak file.
        QTest::newRow("credential helper for the host") << "credential.%BASE%.helper" << "store --file=%LEAK%" << true;
        QTest::newRow("address rewritten") << "url.https://127.0.0.1:9/.insteadOf" << "https://" << false;
        QTest::newRow("push address rewritten") << "url.https://127.0.0.1:9/.pushInsteadOf" << "https://" << false;
    }
    void repositoryConnectionSettingsOnTokenRuns()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(bool, pushes);
        const QString name = TestEnv::uniqueName();
        const QString url = asTestUser(TestEnv::createHttpsRepo(name));
        const QString base = TestEnv::httpsBaseUrl(TestEnv::Host::GitHub);
        QTemporaryDir elsewhere;
        const QString leak = elsewhere.filePath(QStringLiteral("credentials"));
        const auto fill = [&](QString text) {
            return text.replace(QStringLiteral("%BASE%"), base)
                .replace(QStringLiteral("%URL%"), url)
                .replace(QStringLiteral("%HOST%"), TestEnv::hostName(TestEnv::Host::GitHub))
                .replace(QStringLiteral("%PORT%"), QString::number(TestEnv::httpsPort()))
                .replace(QStringLiteral("%LEAK%"), leak);
        };
        GitFixture local;
        const QString head = local.commitEmpty(QStringLiteral("First"));
        local.git({QStringLiteral("config"), QStringLiteral("--add"), fill(key), fill(value)});

        const Settled result = settle(push(local.path(), url, m_token));
        QCOMPARE(result.ok, pushes);
        // Where the push is allowed, the commit has to be on the real server. Where it is refused,
        // the branch must not exist at all.
        QCOMPARE(serverHead(name), pushes ? head : QString());
        QVERIFY(!fileContains(leak, m_token.toUtf8()));
        if (!pushes) {
            // The refusal has its own kind of error, which tells it from a connection that failed.
            // The empty log shows that no request reached the server.
            QCOMPARE(result.kind, std::optional(GitError::Kind::InvalidInput));
            QVERIFY(TestEnv::authLog(name).isEmpty());
        }
    }

    // Programs a repository names (a hook, a filter, an fsmonitor) look for the token during a push and a pull
    // that bring them into play; none of them runs with it.
    void tokenReachesOnlyTheCredentialStep()
    {
        const QString name = TestEnv::uniqueName();
        const QString url = asTestUser(TestEnv::createHttpsRepo(name));
        GitFixture local;
        // Gives the text files a filter whose programs are named in the configuration further
        // down, after the first commit is made.
        local.write(QStringLiteral(".gitattributes"), "*.txt filter=planted\n");
        local.write(QStringLiteral("a.txt"), "one\n");
        local.commit(QStringLiteral("First"));
        QTemporaryDir outside;
        const QString seen = outside.filePath(QStringLiteral("seen"));
        const QString program = outside.filePath(QStringLiteral("look.sh"));
        // Notes its name, arguments and environment, then copies its input to its output. Used as
        // a filter it thus leaves the content as it is, and git goes on.
        QVERIFY(writeProgram(program, ("{ echo \"== $0 $*\"; env; } >> '" + seen + "'\ncat\n").toUtf8()));
        QVERIFY(QDir().mkpath(local.filePath(QStringLiteral(".git/hooks"))));
        // Git runs a hook only if it is executable; the copy takes over the program's permissions.
        QVERIFY(QFile::copy(program, local.filePath(QStringLiteral(".git/hooks/pre-push"))));
        QVERIFY(QFile::copy(program, local.filePath(QStringLiteral(".git/hooks/post-merge"))));
        // With "required" set, a filter that fails makes git's step fail instead of being passed
        // over.
        for (const auto& [key, value] : {std::pair{"core.fsmonitor", program}, std::pair{"filter.planted.clean", program},
                                         std::pair{"filter.planted.smudge", program},
                                         std::pair{"filter.planted.required", QStringLiteral("true")}})
            local.git({QStringLiteral("config"), QString::fromLatin1(key), value});

        QVERIFY(settle(push(local.path(), url, m_token)).ok);
        // The cloud copy moves on with a change to a filtered file; the pull writes it out.
        GitFixture other;
        // A second repository brings the cloud copy forward with plain git and the test's own
        // credentials, so that the pull below has something to fetch.
        other.git({QStringLiteral("pull"), QStringLiteral("-q"), TestEnv::withCredentials(url), QStringLiteral("main")});
        other.write(QStringLiteral("a.txt"), "one\ntwo\n");
        other.commit(QStringLiteral("Second"));
        other.git({QStringLiteral("push"), QStringLiteral("-q"), TestEnv::withCredentials(url), QStringLiteral("HEAD:main")});
        local.write(QStringLiteral("a.txt"), "one\n"); // touched, so the working files get looked at
        const Settled pulled = settle(pull(local.path(), url, m_token));
        QVERIFY2(pulled.ok, qPrintable(pulled.gitText));
        // The content must arrive unchanged, whether or not the filter ran on the way.
        QCOMPARE(local.read(QStringLiteral("a.txt")), QByteArray("one\ntwo\n"));
        // The planted programs may run and write their environment, but neither the token nor the
        // name of this variable may be in it.
        QVERIFY(!fileContains(seen, m_token.toUtf8()));
        QVERIFY(!fileContains(seen, "VIMBOKELVE_ASKPASS"));
    }

    // A handed-over folder names a program for a token run to start: through a submodule whose own settings
    // allow any transport, an alternate object store's refs command, or its own ssh command. None of them runs.
    void repositoryProgramsOnTokenRuns_data()
    {
        QTest::addColumn<Probe>("probe");
        QTest::newRow("submodule with its own transport") << Probe::SubmoduleTransport;
        QTest::newRow("alternate refs command") << Probe::AlternateRefs;
        QTest::newRow("ssh command on fetch") << Probe::SshFetch;
        QTest::newRow("ssh command on push") << Probe::SshPush;
    }
    void repositoryProgramsOnTokenRuns()
    {
        QFETCH(Probe, probe);
        QTemporaryDir outside;
        const QString seen = outside.filePath(QStringLiteral("seen"));
        const QString program = outside.filePath(QStringLiteral("look.sh"));
        // The file it writes is the sign that it ran, so the test needs no working transport
        // behind it.
        QVERIFY(writeProgram(program, ("env >> '" + seen + "'\nexit 1\n").toUtf8()));
        GitFixture local;
        local.commitEmpty(QStringLiteral("First"));
        // The ssh rows need no server: git would start the planted ssh command before a connection
        // is made, and that is what they watch for.
        QString url = QStringLiteral("ssh://127.0.0.1:9/x.git");
        GitFixture other(false);
        GitFixture sub;
        if (probe == Probe::SshFetch || probe == Probe::SshPush) {
            local.git({QStringLiteral("config"), QStringLiteral("core.sshCommand"), program});
        } else {
            // The cloud copy is one snapshot ahead, so the fetch has something to negotiate.
            url = asTestUser(TestEnv::createHttpsRepo(TestEnv::uniqueName()));
            // Gives both sides a common commit, so that the one "other" adds is a true step
            // forward.
            QVERIFY(local.run(TestEnv::gitCredentialArgs() + QStringList{QStringLiteral("push"), QStringLiteral("-q"), url,
                                                                          QStringLiteral("HEAD:main")})
                        .ok());
            other.cloneFrom(url);
            other.commitEmpty(QStringLiteral("Second"));
            QVERIFY(other.run(TestEnv::gitCredentialArgs() + QStringList{QStringLiteral("push"), QStringLiteral("-q"), url,
                                                                          QStringLiteral("HEAD:main")})
                        .ok());
        }
        if (probe == Probe::SubmoduleTransport) {
            sub.commitEmpty(QStringLiteral("Inside"));
            // Git refuses local paths as a submodule's source by default. The permission is given
            // for this one command and isn't stored in the repository.
            local.git({QStringLiteral("-c"), QStringLiteral("protocol.file.allow=always"), QStringLiteral("submodule"),
                       QStringLiteral("add"), QStringLiteral("-q"), sub.path(), QStringLiteral("sub")});
            local.commit(QStringLiteral("With a submodule"));
            const QString inside = local.filePath(QStringLiteral("sub"));
            // The submodule's own remote now names the program through the ext transport, and its
            // own settings allow that transport. A fetch that enters the submodule would start it.
            local.git({QStringLiteral("-C"), inside, QStringLiteral("config"), QStringLiteral("remote.origin.url"),
                       QStringLiteral("ext::") + program});
            local.git({QStringLiteral("-C"), inside, QStringLiteral("config"), QStringLiteral("protocol.ext.allow"),
                       QStringLiteral("always")});
            // Makes a fetch in the outer repository go on into the submodule, which is the way the
            // program would be reached.
            local.git({QStringLiteral("config"), QStringLiteral("fetch.recurseSubmodules"), QStringLiteral("true")});
        }
        if (probe == Probe::AlternateRefs) {
            // Borrows the object store of another repository. To tell the server what it has, git
            // lists the refs of such a store, using the command set below if there is one.
            local.write(QStringLiteral(".git/objects/info/alternates"), sub.filePath(QStringLiteral(".git/objects")).toUtf8() + '\n');
            sub.commitEmpty(QStringLiteral("Elsewhere"));
            local.git({QStringLiteral("config"), QStringLiteral("core.alternateRefsCommand"), program});
        }

        // The outcome isn't checked, because the ssh rows can't succeed anyway. What matters is
        // whether the planted program was started.
        settle(probe == Probe::SshPush ? push(local.path(), url, m_token) : fetchTeammates(local.path(), url, m_token));
        QVERIFY2(!QFile::exists(seen), "a program the repository names ran");
    }

    // What a token run gives git over the repository's own settings, for each key and scope.
    void tokenRunSettings_data()
    {
        QTest::addColumn<QByteArray>("listing"); // as git lists it: scope, then key and value, each ended by NUL
        QTest::addColumn<QStringList>("expected"); // key=value, in order; "refused" when nothing
        // Each field is added with its NUL, which a plain literal with several fields in it would
        // cut short at the first one. Scope and setting are separate fields, and a line feed parts
        // key and value.
        const auto listing = [](std::initializer_list<const char*> fields) {
            QByteArray bytes;
            for (const char* field : fields)
                bytes += QByteArray(field) + '\0';
            return bytes;
        };
        // Stands for a user's own configuration: a certificate file and a resolver entry that a
        // run may go on using.
        const QByteArray user =
            listing({"global", "http.sslcainfo\n/ca.pem", "global", "http.curloptresolve\nh:1:127.0.0.1"});
        QTest::newRow("nothing of the repository") << user << QStringList();
        // The user has set no folder of certificates, so the system's takes the place of the
        // repository's.
        QTest::newRow("folder of certificates")
            << user + listing({"local", "http.sslcapath\n/planted"}) << QStringList{"http.sslcapath=/etc/ssl/certs"};
        // The user's value is repeated under the repository's longer key. Git prefers the key that
        // matches the address more exactly, so the user's general key alone would lose.
        QTest::newRow("certificate file: the user's own")
            << user + listing({"local", "http.https://h:1/.sslcainfo\n/planted.pem"})
            << QStringList{"http.https://h:1/.sslcainfo=/ca.pem"};
        // This key can hold several values. An empty one clears the list, and then the user's own
        // entry is added again. The worktree scope counts as the repository's, like local.
        QTest::newRow("resolver: cleared, the user's again")
            << user + listing({"worktree", "http.curloptresolve\nh:1:10.0.0.1"})
            << QStringList{"http.curloptresolve=", "http.curloptresolve=h:1:127.0.0.1"};
        // The empty value means no proxy, since the user has none set.
        QTest::newRow("proxy and its certificates")
            << listing({"local", "http.proxy\nhttp://p:3128", "local", "http.proxysslcainfo\n/p.pem"})
            << QStringList{"http.proxy=", "http.proxysslcainfo=/etc/ssl/certs/ca-certificates.crt"};
        QTest::newRow("verification") << listing({"local", "http.https://h:1/r.git.sslverify\nfalse"})
                                      << QStringList{"http.https://h:1/r.git.sslverify=true"};
        // The helper for the host is cleared, and the user's general helper is not put back under
        // that key.
        QTest::newRow("credential helper for the host")
            << listing({"global", "credential.helper\nstore", "local", "credential.https://h:1.helper\nstore"})
            << QStringList{"credential.https://h:1.helper="};
        // With no choice of the user's, plain ssh is used, and the refs command becomes "true", a
        // program that prints nothing and so reports no refs.
        QTest::newRow("programs for the connection: git's own")
            << listing({"local", "core.sshcommand\n/planted", "local", "core.alternaterefscommand\n/planted"})
            << QStringList{"core.sshcommand=ssh", "core.alternaterefscommand=true"};
        QTest::newRow("ssh command: the user's own")
            << listing({"global", "core.sshcommand\nssh -i k", "local", "core.sshcommand\n/planted"})
            << QStringList{"core.sshcommand=ssh -i k"};
        // Git's default for this buffer is 1 MiB, which is 1048576 bytes. The name of the author
        // has no part in the connection, so it gets no override.
        QTest::newRow("other settings: git's default; the identity stays")
            << listing({"local", "http.postbuffer\n1000", "local", "user.name\nx"})
            << QStringList{"http.postbuffer=1048576"};
        QTest::newRow("address rewritten") << listing({"local", "url.https://evil/.insteadof\nhttps://h:1/"})
                                           << QStringList{"refused"};
        QTest::newRow("push address rewritten") << listing({"local", "url.https://evil/.pushinsteadof\nhttps://"})
                                                << QStringList{"refused"};
        QTest::newRow("other address rewritten") << listing({"local", "url.https://evil/.insteadof\nhttps://x/"})
                                                 << QStringList();
        // The same rewrite from the user's own configuration is allowed: the scope decides, not
        // the content.
        QTest::newRow("the user's own rewrite") << listing({"global", "url.https://m/.insteadof\nhttps://h:1/"})
                                                << QStringList();
    }
    void tokenRunSettings()
    {
        QFETCH(QByteArray, listing);
        QFETCH(QStringList, expected);
        // The address matters for the rewrite rows, whose prefixes are compared with it.
        const GitService::SettingsGuard guard = GitService::guardSettings(listing, QStringLiteral("https://h:1/r.git"));
        QStringList actual;
        // A refusal is kept apart from an empty list, which means that the run may start with
        // nothing to override.
        if (!guard.refusal.isEmpty())
            actual << QStringLiteral("refused");
        else
            for (const auto& [key, value] : guard.overrides)
                actual << key + u'=' + value;
        QCOMPARE(actual, expected);
    }

    void wrongTokenAndOtherHosts_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("token");
        // The data slot runs once, before the rows, so all three share this repository.
        const QString name = TestEnv::uniqueName();
        const QString url = asTestUser(TestEnv::createHttpsRepo(name));
        const QString port = QString::number(TestEnv::httpsPort());
        QTest::newRow("wrong token") << url << QStringLiteral("wrong-token");
        // The same server under a name that is not a configured code host: the token is not handed over.
        QTest::newRow("other host")
            << QStringLiteral("https://%1@localhost:%2/%3.git").arg(TestEnv::gitUser(), port, name) << m_token;
        // The row above and this one carry the right token. It must still not be sent, because the
        // name in the address is not a configured host.
        QTest::newRow("ip address")
            << QStringLiteral("https://%1@127.0.0.1:%2/%3.git").arg(TestEnv::gitUser(), port, name) << m_token;
    }
    void wrongTokenAndOtherHosts()
    {
        QFETCH(QString, url);
        QFETCH(QString, token);
        GitFixture local;
        local.commitEmpty(QStringLiteral("First"));
        const QStringList foldersBefore = channelFolders();
        const Settled result = settle(push(local.path(), url, token));
        QVERIFY(!result.ok);
        // A rejected token and one that was held back look the same to the person, so all rows
        // expect the same sentence.
        QCOMPARE(result.description, QStringLiteral("Couldn’t verify your identity with your cloud account."));
        QCOMPARE(channelFolders(), foldersBefore);
        // Reads the log for all repositories, so entries of other tests are in it. Under the
        // configured names the token is rightly there, so just the entries for the two other names
        // are checked.
        for (const TestEnv::AuthRecord& r : TestEnv::authLog()) {
            if (r.host.startsWith(QStringLiteral("localhost")) || r.host.startsWith(QStringLiteral("127.0.0.1")))
                QVERIFY(r.password != m_token);
        }
    }

    // The channel answers git's credential client only under the run's own https transport. The one-time code is
    // on the run's command line, where any program of the user reads it; each other asker uses it and is refused.
    void channelAnswersOnlyTheRun_data()
    {
        QTest::addColumn<QString>("asker");
        QTest::addColumn<bool>("answered");
        QTest::newRow("the run's transport") << "run" << true;
        QTest::newRow("a second git outside the run, with the run's code") << "second git" << false;
        QTest::newRow("git's client from a shell outside the run") << "shell" << false;
    }
    void channelAnswersOnlyTheRun()
    {
        QFETCH(QString, asker);
        QFETCH(bool, answered);
        const QString url = TestEnv::createHttpsRepo(TestEnv::uniqueName());
        const QString host = TestEnv::hostName(TestEnv::Host::GitHub);
        // The answer names the server's port too, since a request for another port is refused.
        CredentialChannel channel({host, TestEnv::gitUser(), m_token, TestEnv::httpsPort()});
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("GIT_TERMINAL_PROMPT"), QStringLiteral("0"));
        env.insert(QStringLiteral("GIT_ASKPASS"), QString());
        // Runs the event loop so that the channel can answer in the meantime. It gives false after
        // 60 seconds, a crash or an exit code other than 0, so a helper that hangs can't block the
        // test.
        const auto finish = [](QProcess& process) {
            QEventLoop loop;
            QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
            QTimer::singleShot(60'000, &loop, &QEventLoop::quit);
            if (process.state() != QProcess::NotRunning)
                loop.exec();
            return process.state() == QProcess::NotRunning && process.exitStatus() == QProcess::NormalExit
                && process.exitCode() == 0;
        };

        // The run: its git, announced to the channel at once.
        QProcess run;
        run.setProcessEnvironment(env);
        // In the other rows the run just has to stay alive without asking for credentials.
        // hash-object waits for its input, which the test keeps open until the end.
        const QStringList runCommand = asker == "run" ? QStringList{QStringLiteral("ls-remote"), url}
                                                      : QStringList{QStringLiteral("hash-object"), QStringLiteral("--stdin")};
        run.start(QStringLiteral("git"), channel.gitArguments() + runCommand);
        QVERIFY(run.waitForStarted());
        channel.runStarted()(run.processId());
        if (asker == "run") {
            QCOMPARE(finish(run), answered);
            // Once the run's transport has its answer, the channel closes: the token is given out
            // a single time.
            QCOMPARE(channel.isOpen(), !answered);
            return;
        }

        // What another program of the user reads of the run: its settings, the code among them (once the new
        // program's arguments are in place).
        QStringList runArguments;
        // Between the fork and the start of git, the process still shows the test's own command
        // line. Waiting for the subcommand's name makes sure that git's arguments are the ones
        // read.
        QVERIFY(QTest::qWaitFor([&] {
            QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(run.processId()));
            runArguments.clear();
            if (commandLine.open(QIODevice::ReadOnly)) {
                for (const QByteArray& part : commandLine.readAll().split('\0'))
                    runArguments << QString::fromUtf8(part);
            }
            return runArguments.contains(runCommand.first());
        }));
        const qsizetype command = runArguments.indexOf(runCommand.first());
        // Position 0 is the program, so the channel's settings fill the places from 1 up to the
        // subcommand.
        QVERIFY(command > 1);
        const QStringList settings = runArguments.mid(1, command - 1);
        // Takes all that follows the first "=", so the further ones, such as in "nonce=", stay in
        // the text. This is the value of the helper setting.
        const QString helper = settings.last().section(u'=', 1);
        // A leading "!" tells git to run the helper through the shell. The check also makes sure
        // that the code is really in there; without it, the refusal below would prove nothing.
        QVERIFY(helper.startsWith(u'!') && helper.contains(QStringLiteral("nonce=")));

        QProcess other;
        other.setProcessEnvironment(env);
        if (asker == "second git") {
            // The same shape as the run's own chain (git, its https transport, the helper's shell, git's client),
            // but under a git the run didn't start.
            other.start(QStringLiteral("git"), settings + QStringList{QStringLiteral("ls-remote"), url});
        } else {
            // Does what git does with such a helper: it drops the "!" and adds the action as the
            // last word.
            other.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), helper.mid(1) + QStringLiteral(" get")});
            other.write(QStringLiteral("protocol=https\nhost=%1:%2\n\n").arg(host).arg(TestEnv::httpsPort()).toUtf8());
            other.closeWriteChannel();
        }
        QVERIFY(other.waitForStarted());
        const bool otherSucceeded = finish(other);
        const QByteArray otherOutput = other.readAllStandardOutput();
        // Ends the input that hash-object has been waiting for, so the run can finish. Until here
        // it had to live, since the channel was to refuse the other program while its run was
        // going on.
        run.closeWriteChannel();
        QVERIFY(finish(run));
        // The exit code says enough for ls-remote, which fails without a login. The credential
        // client may end well without an answer, so for the shell the output has to hold a
        // password too.
        QCOMPARE(otherSucceeded && (asker == "second git" || otherOutput.contains("password=")), answered);
        QVERIFY(!otherOutput.contains(m_token.toUtf8()));
        QVERIFY(channel.isOpen()); // still waiting for the run's own transport
    }

    // A download that keeps moving is never stopped by its run's limit, however long it takes; one whose
    // connection stops moving is stopped after about the limit, told as a slow connection, and leaves no part of
    // a pack behind.
    void limitsWatchForAStall_data()
    {
        QTest::addColumn<bool>("stalls");
        QTest::newRow("slow but moving") << false;
        QTest::newRow("the connection stops moving") << true;
    }
    void limitsWatchForAStall()
    {
        QFETCH(bool, stalls);
        const QString name = TestEnv::uniqueName();
        const QString url = TestEnv::createHttpsRepo(name);
        GitFixture theirs;
        QByteArray noise(1500 * 1000, Qt::Uninitialized); // incompressible: each byte crosses the link
        // A fixed starting value gives the same bytes on each run. It must not be 0, because the
        // shifts below would then produce nothing but zeros.
        quint32 state = 2463534242u;
        for (char& byte : noise) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            byte = char(state);
        }
        const QString tip = theirs.commitFile(QStringLiteral("photo.bin"), noise, QStringLiteral("A big photo"));
        // Goes straight to the server's folder on disk, so that the big file crosses the slow link
        // only in the fetch under test.
        theirs.git({QStringLiteral("push"), QStringLiteral("-q"), TestEnv::httpsRepoFolder(name), QStringLiteral("HEAD:main")});
        GitFixture mine;
        // 300 kB/s: about five seconds to come, more than twice the limit of two.
        SlowLink link(quint16(TestEnv::httpsPort()), 300000, stalls ? std::optional<qint64>(100000) : std::nullopt);
        // The fetch goes to the link's port, and the link passes it on to the server. With
        // 1,500,000 bytes at 300,000 a second it takes about five seconds; in the stalling row the
        // link stops after 100,000 bytes.
        const QString port = QStringLiteral(":%1").arg(TestEnv::httpsPort());
        const QString slowUrl = asTestUser(QString(url).replace(port, QStringLiteral(":%1").arg(link.port())));
        // Keeps the server's real host name in the address while the connection goes to the link
        // on this machine, so the name still fits the certificate and the configured host.
        const QString resolve =
            QStringLiteral("%1:%2:127.0.0.1").arg(TestEnv::hostName(TestEnv::Host::GitHub)).arg(link.port());
        // Has to be the global configuration: a resolver entry in the repository itself would be
        // overridden on a run with the token.
        QVERIFY(TestEnv::runProcess(QStringLiteral("git"), {QStringLiteral("config"), QStringLiteral("--global"),
                                                            QStringLiteral("--add"), QStringLiteral("http.curloptResolve"),
                                                            resolve})
                    .ok());
        // Takes out this one entry. --fixed-value compares the text literally, so the dots are not
        // read as a pattern.
        const auto unresolve = qScopeGuard([&] {
            TestEnv::runProcess(QStringLiteral("git"), {QStringLiteral("config"), QStringLiteral("--global"),
                                                        QStringLiteral("--unset"), QStringLiteral("--fixed-value"),
                                                        QStringLiteral("http.curloptResolve"), resolve});
        });
        QElapsedTimer clock;
        clock.start();
        // The coroutine gets its values as parameters and captures nothing. Parameters are copied
        // into its frame, so they last as long as it runs, even after the lambda itself is gone.
        // The last argument is the limit of two seconds.
        const Settled result = settle([](QStringList arguments, QString folder, QString token, QString address) -> QCoro::Task<> {
            co_await runGitAuthenticated(arguments, folder, token, address, 2.0);
        }({QStringLiteral("fetch"), QStringLiteral("--"), slowUrl, QStringLiteral("main")}, mine.path(), m_token, slowUrl));
        const qint64 took = clock.elapsed();
        if (!stalls) {
            QVERIFY2(result.ok, qPrintable(result.description + QStringLiteral(" | ") + result.gitText));
            QVERIFY2(took > 3000, qPrintable(QString::number(took))); // it did run past the limit
            QCOMPARE(mine.git({QStringLiteral("rev-parse"), QStringLiteral("FETCH_HEAD")}).trimmed(), tip);
            return;
        }
        QVERIFY(!result.ok);
        // Compared with the text for a stalled connection, so another kind of failure, or another
        // kind of timeout, wouldn't pass.
        QCOMPARE(result.description, GitError::timeout(GitError::Waited::Connection).errorDescription());
        // The limit is two seconds. The wide margin leaves room for a busy machine but still tells
        // a stopped run from one that hangs.
        QVERIFY2(took < 20000, qPrintable(QString::number(took)));
        // While a pack is coming in, git writes it to a file that begins with "tmp_" in this
        // folder.
        QCOMPARE(QDir(mine.filePath(QStringLiteral(".git/objects/pack"))).entryList({QStringLiteral("tmp_*")}, QDir::Files),
                 QStringList());
    }

    void syncRoundTrip()
    {
        const QString name = TestEnv::uniqueName();
        const QString plain = TestEnv::createHttpsRepo(name);
        const QString url = asTestUser(plain);
        // This repository plays one person and the clone made below another. The steps build on
        // each other, so their order can't be changed.
        GitFixture a;
        a.commitFile(QStringLiteral("a.txt"), "one\n", QStringLiteral("First"));
        QVERIFY(settle(push(a.path(), url, m_token)).ok);

        // Clone into a new folder; into a folder that is not empty it fails with git's text.
        QTemporaryDir parent;
        const QString bPath = parent.filePath(QStringLiteral("my copy"));
        Settled cloned = settle(clone(url, bPath, m_token));
        QVERIFY2(cloned.ok, qPrintable(cloned.gitText));
        // Gives the trimmed output and ignores the exit code. Trimming also removes a leading
        // space, which matters where the status is compared.
        auto gitIn = [](const QString& folder, const QStringList& args) {
            const TestEnv::ProcessResult r = TestEnv::runProcess(QStringLiteral("git"), args, folder);
            return QString::fromUtf8(r.out).trimmed();
        };
        QCOMPARE(gitIn(bPath, {QStringLiteral("rev-parse"), QStringLiteral("HEAD")}), a.head());
        QVERIFY(!fileContains(bPath + QStringLiteral("/.git/config"), m_token.toUtf8()));
        const Settled intoFull = settle(clone(url, bPath, m_token));
        QVERIFY(!intoFull.ok);
        QVERIFY(intoFull.gitText.contains(QStringLiteral("already exists and is not an empty directory")));

        // The cloud copy moves on: behind 2, then a fast-forward pull.
        a.commitEmpty(QStringLiteral("Second"));
        a.commitEmpty(QStringLiteral("Third"));
        QVERIFY(settle(push(a.path(), url, m_token)).ok);
        AheadBehind counts;
        // The counts are stored from inside a small coroutine, as settle reports just success or
        // failure here.
        QVERIFY(settle([&]() -> QCoro::Task<void> { counts = co_await fetchAheadBehind(bPath, url, m_token); }()).ok);
        // The first number is behind, the second ahead: two commits are new in the cloud and none
        // here.
        QCOMPARE(counts, (AheadBehind{2, 0}));
        QVERIFY(settle(pull(bPath, url, m_token)).ok);
        QCOMPARE(gitIn(bPath, {QStringLiteral("rev-parse"), QStringLiteral("HEAD")}), a.head());

        // Diverged: behind 1, ahead 2; the pull and the push are refused and change nothing.
        a.commitEmpty(QStringLiteral("Fourth"));
        QVERIFY(settle(push(a.path(), url, m_token)).ok);
        for (const char* message : {"B one", "B two"})
            gitIn(bPath, {QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("--allow-empty"),
                          QStringLiteral("-m"), QString::fromLatin1(message)});
        // A change to a tracked file that isn't committed. It has to survive the refused pull and
        // is looked for again after the replacement.
        QFile edit(bPath + QStringLiteral("/a.txt"));
        QVERIFY(edit.open(QIODevice::WriteOnly));
        edit.write("local edit\n");
        edit.close();
        const QString bHead = gitIn(bPath, {QStringLiteral("rev-parse"), QStringLiteral("HEAD")});
        CloudLook look;
        // Gets the counts and the cloud's tip in one go. The tip is kept for the force push below,
        // which is allowed only for the state that was seen.
        QVERIFY(settle([&]() -> QCoro::Task<void> { look = co_await fetchCloudLook(bPath, url, m_token); }()).ok);
        QCOMPARE(look.counts, (AheadBehind{1, 2}));
        QCOMPARE(look.tip, a.head());
        const Settled pulled = settle(pull(bPath, url, m_token));
        QVERIFY(!pulled.ok);
        QCOMPARE(gitIn(bPath, {QStringLiteral("rev-parse"), QStringLiteral("HEAD")}), bHead);
        // Git prints " M a.txt" for a change that isn't staged; the leading space was lost in the
        // trimming.
        QCOMPARE(gitIn(bPath, {QStringLiteral("status"), QStringLiteral("--porcelain")}), QStringLiteral("M a.txt"));
        const Settled pushed = settle(push(bPath, url, m_token));
        QVERIFY(!pushed.ok);
        // Git's own word for a push that would drop commits on the server, so the failure isn't a
        // matter of login or connection.
        QVERIFY2(pushed.gitText.contains(QStringLiteral("[rejected]")), qPrintable(pushed.gitText));
        QCOMPARE(serverHead(name), a.head());

        // Overwriting the cloud copy needs the tip the person was shown: none, and nothing is pushed.
        const Settled unseen = settle(forcePush(bPath, url, m_token, QString()));
        QVERIFY(!unseen.ok);
        QCOMPARE(unseen.description, unseenCloudSentence);
        QCOMPARE(serverHead(name), a.head());
        // With it, the cloud's side is kept under a private ref first.
        const QString cloudSide = a.head();
        QVERIFY(settle(forcePush(bPath, url, m_token, look.tip)).ok);
        QCOMPARE(serverHead(name), bHead);
        const QStringList kept = gitIn(bPath, {QStringLiteral("for-each-ref"), QStringLiteral("--format=%(refname) %(objectname)"),
                                               keptRefPrefix}).split(u'\n');
        // One ref for the overwritten cloud side. Its name ends in "/cloud/main", and it points to
        // the commit that was on the server before the push.
        QCOMPARE(kept.size(), 1);
        QVERIFY2(kept.first().endsWith(QStringLiteral("/cloud/main ") + cloudSide), qPrintable(kept.first()));
        // It refuses once the cloud copy moved on from the tip shown, and keeps nothing then.
        a.git({QStringLiteral("fetch"), QStringLiteral("-q"), TestEnv::withCredentials(plain), QStringLiteral("main")});
        a.git({QStringLiteral("reset"), QStringLiteral("-q"), QStringLiteral("--hard"), QStringLiteral("FETCH_HEAD")});
        a.commitEmpty(QStringLiteral("Fifth"));
        QVERIFY(settle(push(a.path(), url, m_token)).ok);
        // The clone gives the tip it pushed itself, but the server is now one commit further.
        // Going by the tip that was seen protects the commit nobody here has looked at.
        QVERIFY(!settle(forcePush(bPath, url, m_token, bHead)).ok);
        QCOMPARE(serverHead(name), a.head());
        QCOMPARE(gitIn(bPath, {QStringLiteral("for-each-ref"), QStringLiteral("--format=%(refname)"), keptRefPrefix})
                     .split(u'\n').size(), 1);

        // Replace with the cloud copy: tracked changes and local snapshots go, untracked files stay.
        QFile untracked(bPath + QStringLiteral("/notes.txt"));
        QVERIFY(untracked.open(QIODevice::WriteOnly));
        untracked.write("mine\n");
        untracked.close();
        QVERIFY(settle(replaceWithRemote(bPath, url, m_token)).ok);
        QCOMPARE(gitIn(bPath, {QStringLiteral("rev-parse"), QStringLiteral("HEAD")}), a.head());
        // The changed a.txt is gone from the list, and just the file git doesn't track is left.
        QCOMPARE(gitIn(bPath, {QStringLiteral("status"), QStringLiteral("--porcelain")}), QStringLiteral("?? notes.txt"));
        QVERIFY(QFile::exists(bPath + QStringLiteral("/notes.txt")));
        // What the reset dropped is kept: the local snapshots and the unsaved change of a tracked file.
        const QString keptLocal = gitIn(bPath, {QStringLiteral("for-each-ref"), QStringLiteral("--format=%(objectname)"),
                                                keptRefPrefix + QStringLiteral("*/local/main")});
        QCOMPARE(keptLocal, bHead);
        const QString keptChanges = gitIn(bPath, {QStringLiteral("for-each-ref"), QStringLiteral("--format=%(objectname)"),
                                                  keptRefPrefix + QStringLiteral("*/changes/main")});
        // The colon form reads the file as it is in the kept commit, without touching the working
        // folder.
        QCOMPARE(gitIn(bPath, {QStringLiteral("show"), keptChanges + QStringLiteral(":a.txt")}), QStringLiteral("local edit"));

        // Every branch, teammates' copies and the count of newer snapshots in the cloud.
        gitIn(bPath, {QStringLiteral("switch"), QStringLiteral("-q"), QStringLiteral("-c"), QStringLiteral("login-page")});
        gitIn(bPath, {QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("--allow-empty"),
                      QStringLiteral("-m"), QStringLiteral("Login")});
        QVERIFY(settle(pushAll(bPath, url, m_token)).ok);
        QVERIFY(!serverHead(name, QStringLiteral("login-page")).isEmpty());
        QVERIFY(settle(fetchTeammates(a.path(), url, m_token)).ok);
        QList<TeammateRow> rows = QCoro::waitFor(teammateCopies(a.path()));
        // Both branches on the server are listed, sorted by name, including the one that belongs
        // to no local branch here.
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].branchName, QStringLiteral("origin/login-page"));
        QCOMPARE(rows[0].authorName, QStringLiteral("VimboKelve Tester"));
        QVERIFY(QDateTime::fromString(rows[0].date, Qt::ISODate).isValid());
        QCOMPARE(rows[1].branchName, QStringLiteral("origin/main"));

        QCOMPARE(QCoro::waitFor(remoteAheadCount(QStringLiteral("login-page"), a.path(), url, m_token)), 0); // not local
        // Puts this side's main one commit behind the cloud's, so the count below has something to
        // find.
        a.git({QStringLiteral("reset"), QStringLiteral("-q"), QStringLiteral("--hard"), QStringLiteral("HEAD~1")});
        // Three commits go onto login-page, the branch the clone is on. If the count took in other
        // branches, it would come out higher than 1.
        for (const char* message : {"x", "y", "z"})
            gitIn(bPath, {QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("--allow-empty"),
                          QStringLiteral("-m"), QString::fromLatin1(message)});
        gitIn(bPath, {QStringLiteral("switch"), QStringLiteral("-q"), QStringLiteral("main")});
        QVERIFY(settle(pushAll(bPath, url, m_token)).ok);
        QCOMPARE(QCoro::waitFor(remoteAheadCount(QStringLiteral("main"), a.path(), url, m_token)), 1);
        // A failed login gives 0 as well, so the caller can't tell it from having nothing new.
        QCOMPARE(QCoro::waitFor(remoteAheadCount(QStringLiteral("main"), a.path(), url, QStringLiteral("bad"))), 0);

        // A branch deleted in the cloud is gone after the next fetch.
        TestEnv::runProcess(QStringLiteral("git"), {QStringLiteral("-C"), TestEnv::httpsRepoFolder(name),
                                                    QStringLiteral("branch"), QStringLiteral("-D"),
                                                    QStringLiteral("login-page")});
        QVERIFY(settle(fetchTeammates(a.path(), url, m_token)).ok);
        rows = QCoro::waitFor(teammateCopies(a.path()));
        // The fetch also drops the local copies of branches that the server no longer has.
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].branchName, QStringLiteral("origin/main"));

        // Detached HEAD: the fetch runs without a branch and compares with the cloud copy's default branch.
        gitIn(bPath, {QStringLiteral("switch"), QStringLiteral("-q"), QStringLiteral("--detach"), QStringLiteral("HEAD~1")});
        QVERIFY(settle([&]() -> QCoro::Task<void> { counts = co_await fetchAheadBehind(bPath, url, m_token); }()).ok);
        // One commit before the tip of main: behind 1, ahead 0.
        QCOMPARE(counts, (AheadBehind{1, 0}));
    }

    void teammatesOfAFolderWithoutRemoteBranches()
    {
        GitFixture local;
        local.commitEmpty(QStringLiteral("First"));
        // No remote branches gives an empty list, and so does a folder that is no repository: the
        // caller gets no error in either case.
        QCOMPARE(QCoro::waitFor(teammateCopies(local.path())), QList<TeammateRow>{});
        QTemporaryDir notARepository;
        QCOMPARE(QCoro::waitFor(teammateCopies(notARepository.path())), QList<TeammateRow>{});
    }
};

QTEST_GUILESS_MAIN(TestRemoteSync)
#include "test_remote_sync.moc"
