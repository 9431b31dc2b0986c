// Smoke tests of the test environment and the fixture library: each server answers as the other tests expect.
#include "support/GitFixture.h"
#include "support/SecretWatch.h"
#include "support/TestEnv.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

// Data table columns are stored as QVariant, so the enum has to be a known metatype before
// addColumn and QFETCH can use it.
Q_DECLARE_METATYPE(TestEnv::Host)

class TestEnvTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void processIsIsolated();
    void gitFixtureBuildsHistory();
    void keyringStoresAndReads();
    void notificationsAreRecorded();
    void httpsGitAcceptsOnlyTheToken_data();
    void httpsGitAcceptsOnlyTheToken();
    void httpsGitAcceptsEachHostsFixedName_data();
    void httpsGitAcceptsEachHostsFixedName();
    void secretsStayOutOfEnvironments();
    void sshTakesThePasswordForGitAndSftp();
    void ftpTakesUploads();
};

void TestEnvTest::initTestCase()
{
    // When initTestCase fails, QtTest runs none of the test functions, so nothing below touches
    // the user's real session.
    QVERIFY2(TestEnv::isRunning(), "run under scripts/testenv.sh (make test)");
    TestEnv::isolateProcess();
}

void TestEnvTest::processIsIsolated()
{
    const QString home = TestEnv::homeDir();
    QCOMPARE(qEnvironmentVariable("HOME"), home);
    // path() of the home folder is its parent: for a home of /x/home the settings and temporary
    // folders must lie under /x.
    QVERIFY(qEnvironmentVariable("XDG_CONFIG_HOME").startsWith(QFileInfo(home).path()));
    QCOMPARE(qgetenv("GIT_CONFIG_NOSYSTEM"), QByteArray("1"));
    QVERIFY(QDir::tempPath().startsWith(QFileInfo(home).path() + '/'));
    QCOMPARE(qgetenv("DBUS_SESSION_BUS_ADDRESS"), qgetenv("VK_DBUS_ADDRESS"));
    // Asks Qt itself where it would store settings, which shows that the changed environment took
    // effect and not just that the variable is set.
    QSettings settings(QStringLiteral("VimboKelveTest"), QStringLiteral("Isolation"));
    QVERIFY2(settings.fileName().startsWith(qEnvironmentVariable("XDG_CONFIG_HOME") + '/'),
        qPrintable(settings.fileName()));
    GitFixture repo;
    // The scope in front of the value shows that the identity comes from the global configuration,
    // not from the repository or the system.
    QCOMPARE(repo.git({"config", "--show-scope", "--get", "user.email"}),
        QStringLiteral("global\ttester@vimbokelve.test"));
    QCOMPARE(repo.git({"config", "--get", "http.sslCAInfo"}), TestEnv::caFile());
}

void TestEnvTest::gitFixtureBuildsHistory()
{
    GitFixture repo;
    const QString first = repo.commitFile("a.txt", "one\n", "First");
    QCOMPARE(repo.currentBranch(), QStringLiteral("main"));
    repo.switchToNew("feature");
    repo.writeOddFiles();
    const QString odd = repo.commit("Odd names");
    repo.switchTo("main");
    const QString merged = repo.merge("feature");
    // Three commits are First, Odd names and the merge. A fast-forward would leave two and no
    // second parent, so the next check would fail as well.
    QCOMPARE(repo.git({"rev-list", "--count", "HEAD"}), QStringLiteral("3"));
    QCOMPARE(repo.git({"rev-parse", merged + "^2"}), odd);
    // With -z git ends names with a NUL and leaves them unquoted. Without it, names with special
    // characters come back quoted and escaped and would not match.
    const QStringList tracked =
        repo.git({"ls-files", "-z"}).split(QChar(0), Qt::SkipEmptyParts);
    for (const QString& name : GitFixture::oddFileNames())
        QVERIFY2(tracked.contains(name), qPrintable(name));

    repo.tag("v1", "First edition", first);
    // An annotated tag is an object of its own type; a lightweight one would answer "commit" here.
    QCOMPARE(repo.git({"cat-file", "-t", "v1"}), QStringLiteral("tag"));

    repo.write("loose.txt", "untracked\n");
    // The exact match also shows that the steps before left no other change in the working tree.
    QCOMPARE(repo.git({"status", "--porcelain"}), QStringLiteral("?? loose.txt"));

    repo.makeConflict();
    // The U filter lists unmerged paths, so this holds only while the conflict is unresolved.
    QCOMPARE(repo.git({"diff", "--name-only", "--diff-filter=U"}), QStringLiteral("conflict.txt"));
    QVERIFY(repo.read("conflict.txt").contains("<<<<<<<"));
}

void TestEnvTest::keyringStoresAndReads()
{
    const QString service = QStringLiteral("org.vimbokelve.TestEnv");
    const QString key = TestEnv::uniqueName("account");
    // An accented letter, both kinds of quotes, a dollar sign, a semicolon and a backslash: any
    // loss in encoding or quoting on the way to the keyring and back changes the text.
    const QString secret = QStringLiteral("s3cr\u00e9t \"'$;\\");
    QVERIFY(!TestEnv::keyringRead(service, key));
    QVERIFY(TestEnv::keyringWrite(service, key, secret));
    // Comparing with an optional tells a missing entry from one that holds other text.
    QCOMPARE(TestEnv::keyringRead(service, key), std::optional<QString>(secret));
    QVERIFY(TestEnv::keyringDelete(service, key));
    QVERIFY(!TestEnv::keyringRead(service, key));
}

void TestEnvTest::notificationsAreRecorded()
{
    QDBusInterface server(QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"), QStringLiteral("org.freedesktop.Notifications"),
        QDBusConnection::sessionBus());
    QVERIFY2(server.isValid(), qPrintable(server.lastError().message()));
    const QDBusReply<QStringList> caps = server.call(QStringLiteral("GetCapabilities"));
    QVERIFY(caps.value().contains(QStringLiteral("actions")));

    const QVariantMap hints{{QStringLiteral("x-vimbokelve-id"), QStringLiteral("backup-1")}};
    // The arguments follow the Notify call: application, replaced id, icon, summary, body,
    // actions, hints, timeout. The id must be 0u, as a plain 0 would be sent as a signed integer
    // and not match the signature; -1 leaves the timeout to the server.
    const QDBusReply<uint> first = server.call(QStringLiteral("Notify"), QStringLiteral("VimboKelve"), 0u,
        QString(), QStringLiteral("Saved \u2014 all good"), QStringLiteral("Body"), QStringList(), hints, -1);
    QVERIFY2(first.isValid(), qPrintable(first.error().message()));
    // Passing the first id asks for a replacement, and the server must answer with that same id.
    const QDBusReply<uint> replaced = server.call(QStringLiteral("Notify"), QStringLiteral("VimboKelve"),
        first.value(), QString(), QStringLiteral("Second"), QString(), QStringList(), QVariantMap(), -1);
    QCOMPARE(replaced.value(), first.value());

    const QList<QJsonObject> sent = TestEnv::notifications();
    // Counts the whole record without filtering it, so a notification sent by another test
    // function before this one would break the count.
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent[0].value("summary").toString(), QStringLiteral("Saved \u2014 all good"));
    QCOMPARE(sent[0].value("hints").toObject().value("x-vimbokelve-id").toString(), QStringLiteral("backup-1"));
    QCOMPARE(sent[0].value("id").toInteger(), qint64(first.value()));
    QCOMPARE(sent[1].value("replaces_id").toInteger(), qint64(first.value()));

    // The spy has to listen before the action is invoked, or the signal could pass unseen. The
    // signal is known only at run time, hence the SIGNAL string form.
    QSignalSpy invoked(&server, SIGNAL(ActionInvoked(uint, QString)));
    QVERIFY(TestEnv::invokeNotificationAction(first.value()));
    QTRY_COMPARE(invoked.size(), 1);
    QCOMPARE(invoked[0][0].toUInt(), first.value());
}

void TestEnvTest::httpsGitAcceptsOnlyTheToken_data()
{
    QTest::addColumn<bool>("rightToken");
    QTest::addColumn<bool>("bitbucket");
    QTest::newRow("github, right token") << true << false;
    QTest::newRow("bitbucket, right token") << true << true;
    QTest::newRow("wrong token") << false << false;
}

void TestEnvTest::httpsGitAcceptsOnlyTheToken()
{
    QFETCH(bool, rightToken);
    QFETCH(bool, bitbucket);
    const TestEnv::Host host = bitbucket ? TestEnv::Host::Bitbucket : TestEnv::Host::GitHub;
    const QString name = TestEnv::uniqueName("owner/smoke");
    const QString url = TestEnv::createHttpsRepo(name, host);
    QVERIFY(url.startsWith("https://" + TestEnv::hostName(host) + ":"));

    GitFixture repo;
    // Past git's 1 MiB post buffer, so the push goes out in chunks.
    QByteArray noise(3 << 20, Qt::Uninitialized);
    // The fixed seed gives the same bytes in every run. 3 MiB is 786,432 values of four bytes,
    // which fills the uninitialized array completely, and random data hardly compresses, so the
    // pack stays above the buffer size.
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
    repo.write("noise.bin", noise);
    repo.write("file.txt", "content\n");
    const QString commit = repo.commit("First");
    // The wrong token travels inside the address, while the right one is supplied through the
    // credential arguments and the plain address.
    QUrl wrong(url);
    wrong.setUserName(TestEnv::gitUser());
    wrong.setPassword(QStringLiteral("wrong-token"));
    const TestEnv::ProcessResult push = rightToken
        ? repo.run(TestEnv::gitCredentialArgs() + QStringList{"push", url, "main"})
        : repo.run({"push", wrong.toString(), "main"});
    QCOMPARE(push.ok(), rightToken);

    const QList<TestEnv::AuthRecord> log = TestEnv::authLog(name);
    QVERIFY(!log.isEmpty());
    QVERIFY(!log.last().hasAuth || log.last().user == TestEnv::gitUser());
    // Git may first ask without credentials and repeat the request once challenged, so the first
    // record with credentials is the one to judge.
    const auto withAuth = std::find_if(log.begin(), log.end(), [](const auto& r) { return r.hasAuth; });
    QVERIFY(withAuth != log.end());
    QCOMPARE(withAuth->password, rightToken ? TestEnv::gitToken() : QStringLiteral("wrong-token"));
    QCOMPARE(withAuth->accepted, rightToken);
    // A refused push leaves nothing to clone.
    if (!rightToken)
        return;

    GitFixture clone(false);
    clone.cloneFrom(url);
    // A commit id depends on the contents of its files, so equal ids show that the chunked push
    // arrived whole.
    QCOMPARE(clone.head(), commit);
}

// Each host is tried with its own fixed name and with the other's, so a server that took either
// name everywhere would fail.
void TestEnvTest::httpsGitAcceptsEachHostsFixedName_data()
{
    QTest::addColumn<TestEnv::Host>("host");
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("github, its name") << TestEnv::Host::GitHub << "x-access-token" << true;
    QTest::newRow("bitbucket, its name") << TestEnv::Host::Bitbucket << "x-bitbucket-api-token-auth" << true;
    QTest::newRow("github, bitbucket's name") << TestEnv::Host::GitHub << "x-bitbucket-api-token-auth" << false;
    QTest::newRow("bitbucket, github's name") << TestEnv::Host::Bitbucket << "x-access-token" << false;
    QTest::newRow("someone else") << TestEnv::Host::GitHub << "someone" << false;
}

void TestEnvTest::httpsGitAcceptsEachHostsFixedName()
{
    QFETCH(TestEnv::Host, host);
    QFETCH(QString, user);
    QFETCH(bool, accepted);
    const QString name = TestEnv::uniqueName("fixed");
    QUrl url(TestEnv::createHttpsRepo(name, host));
    // With the user in the address, git needs just the password from the helper.
    url.setUserName(user);
    GitFixture repo;
    repo.commitEmpty("First");
    // The token comes from its file through a credential helper; the user is the address's own.
    const QStringList token = {"-c", "credential.helper=", "-c",
                               "credential.helper=!f() { test \"$1\" = get || exit 0; "
                               "printf 'password=%s\\n' \"$(cat \"$VK_SECRETS_DIR/VK_GIT_TOKEN\")\"; }; f"};
    // The bare credential.helper entry clears the helpers configured before it, so the function
    // after it is the one asked. It answers "get" alone, as git also calls helpers with "store" or
    // "erase" once it knows the outcome.
    QCOMPARE(repo.run(token + QStringList{"push", url.toString(), "main"}).ok(), accepted);
    const QList<TestEnv::AuthRecord> log = TestEnv::authLog(name);
    // Searches all records because requests without credentials may be logged too. The refused
    // rows must also show the right token, so that the name is what was turned down.
    QVERIFY(std::any_of(log.begin(), log.end(), [&](const TestEnv::AuthRecord& r) {
        return r.hasAuth && r.user == user && r.password == TestEnv::gitToken() && r.accepted == accepted;
    }));
}

void TestEnvTest::secretsStayOutOfEnvironments()
{
    const QStringList secrets = {TestEnv::gitToken(), TestEnv::ssh().password, TestEnv::ftp().password};
    const QString environment = QProcessEnvironment::systemEnvironment().toStringList().join('\n');
    for (const QString& secret : secrets)
        QVERIFY(!secret.isEmpty() && !environment.contains(secret));

    // A process holding the secret in its environment is a leak, unless a program allowed to hold it
    // started it.
    for (const bool allowed : {false, true}) {
        // A fresh value per round, so a process left from the round before cannot be taken for
        // this holder.
        const QByteArray secret = "vk-watch-" + TestEnv::uniqueName().toUtf8();
        SecretWatch watch(secret, {}, allowed ? QStringList{"sh"} : QStringList{});
        QProcess holder;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VK_HELD", QString::fromUtf8(secret));
        holder.setProcessEnvironment(env);
        // The trailing "true" keeps the shell from replacing itself with sleep as its last
        // command, so sh stays alive as the parent of sleep.
        holder.start("/bin/sh", {"-c", "sleep 30; true"});
        QVERIFY(holder.waitForStarted());
        // In the allowed round this passes at once, since no leak is expected there to wait for.
        QTRY_VERIFY(!watch.leaks().isEmpty() || allowed);
        const int samples = watch.samples(); // the holder ran through the whole of the next one
        // An empty leak list proves something only after a sampling with the holder alive, so the
        // holder is not killed until the count has risen.
        QTRY_VERIFY(watch.samples() > samples);
        holder.kill();
        holder.waitForFinished();
        if (allowed)
            QCOMPARE(watch.leaks(), QStringList());
        else
            QVERIFY2(watch.leaks().first().startsWith("environment of "), qPrintable(watch.leaks().join(", ")));
    }
}

namespace {

// Runs `command` under expect, answering every password prompt with VK_TEST_SECRET; returns its exit code.
TestEnv::ProcessResult underExpect(const QStringList& command, const QString& workDir, const QString& password,
                                   const QProcessEnvironment& extra = {})
{
    // The password goes through the environment and is read by expect as $env(VK_TEST_SECRET), so
    // its quotes and brackets are never parsed as script text.
    QProcessEnvironment env = extra;
    env.insert("VK_TEST_SECRET", password);
    QStringList quoted;
    // Braces make Tcl take a word literally, with its spaces, dollar signs and brackets. The words
    // must therefore not contain unbalanced braces.
    for (const QString& word : command)
        quoted << QLatin1Char('{') + word + QLatin1Char('}');
    // Leaving out the first letter matches both "Password:" and "password:". After each answer
    // exp_continue goes on waiting, so repeated prompts are answered too; an sftp prompt means the
    // login worked and is closed with "bye". At end of file the fourth value from wait is the
    // command's exit status, which becomes expect's own.
    const QString script = "set timeout 60\n"
                           "spawn " + quoted.join(' ') + "\n"
                           "expect {\n"
                           "  -re {assword:} { send -- \"$env(VK_TEST_SECRET)\\r\"; exp_continue }\n"
                           "  -re {sftp> $} { send \"bye\\r\"; exp_continue }\n"
                           "  eof\n"
                           "}\n"
                           "lassign [wait] pid spawnid oserr code\n"
                           "exit $code\n";
    return TestEnv::runProcess("/usr/bin/expect", {"-c", script}, workDir, {}, env);
}

QString sshOptions(const TestEnv::SshAccount& a)
{
    // One string for GIT_SSH_COMMAND, which git hands to a shell. The known hosts path is not
    // quoted, so it must not contain spaces. Ignoring the user's configuration and switching off
    // keys leaves the login to the password.
    return "-F /dev/null -o UserKnownHostsFile=" + a.knownHosts +
           " -o StrictHostKeyChecking=yes -o PubkeyAuthentication=no";
}

}  // namespace

void TestEnvTest::sshTakesThePasswordForGitAndSftp()
{
    const TestEnv::SshAccount a = TestEnv::ssh();
    // These characters mean something to a shell or to Tcl, so an account without them would no
    // longer test the quoting.
    QVERIFY(a.password.contains('"') && a.password.contains('\'') && a.password.contains('['));
    const QString name = TestEnv::uniqueName("ssh");
    const QString url = TestEnv::createSshRepo(name);
    // No slash stands between port and folder, so a.dir must begin with one. The last arg call
    // fills %3 and %4 together, so a percent sign in the folder is not taken for a placeholder.
    QCOMPARE(url, QStringLiteral("ssh://%1@127.0.0.1:%2%3/%4.git").arg(a.user).arg(a.port).arg(a.dir, name));

    GitFixture repo;
    const QString commit = repo.commitFile("file.txt", "over ssh\n", "First");
    QProcessEnvironment env;
    env.insert("GIT_SSH_COMMAND", "ssh " + sshOptions(a));
    const TestEnv::ProcessResult push = underExpect({"git", "push", url, "main"}, repo.path(), a.password, env);
    QVERIFY2(push.ok(), push.out.constData());
    // Reads the branch from the server's folder on disk, not over ssh, so the check does not
    // depend on the connection under test. The safe.directory setting lets git open a repository
    // owned by another user.
    QCOMPARE(GitFixture(false).run({"-c", "safe.directory=*", "--git-dir", a.dir + "/" + name + ".git", "rev-parse", "main"}).out.trimmed(),
        commit.toUtf8());

    // One prompt only: ssh would otherwise ask again after a refusal, and underExpect would send
    // the same wrong password each time.
    const TestEnv::ProcessResult wrong = underExpect(
        {"sftp", "-P", QString::number(a.port), "-o", "NumberOfPasswordPrompts=1", "-F", "/dev/null", "-o",
            "UserKnownHostsFile=" + a.knownHosts, "-o", "PubkeyAuthentication=no", a.user + "@" + a.host},
        {}, "wrong password");
    QVERIFY(!wrong.ok());
    const TestEnv::ProcessResult right = underExpect(
        {"sftp", "-P", QString::number(a.port), "-F", "/dev/null", "-o", "UserKnownHostsFile=" + a.knownHosts, "-o",
            "PubkeyAuthentication=no", a.user + "@" + a.host},
        {}, a.password);
    QVERIFY2(right.ok(), right.out.constData());
}

void TestEnvTest::ftpTakesUploads()
{
    const TestEnv::FtpAccount a = TestEnv::ftp();
    QTemporaryDir local;
    QFile file(local.filePath("r\u00e9sum\u00e9.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("published\n");
    // Closing writes out the buffered bytes before curl opens the file by its name.
    file.close();
    // curl reads the credentials from its standard input, as a config file.
    QString user = a.user + ":" + a.password;
    // Backslashes go first. The password a"b becomes a\"b; in the other order the backslash added
    // for the quote would be doubled, and the quote would end the value early.
    user.replace("\\", "\\\\").replace("\"", "\\\"");
    const QByteArray config = "user = \"" + user.toUtf8() + "\"\n";
    const QString target = QStringLiteral("ftp://%1:%2/site/page.txt").arg(a.host).arg(a.port);
    const TestEnv::ProcessResult upload = TestEnv::runProcess("/usr/bin/curl",
        {"-sS", "--ftp-create-dirs", "-K", "-", "-T", file.fileName(), target}, {}, config);
    QVERIFY2(upload.ok(), upload.err.constData());
    // Read from the server's root folder on disk, which shows where the upload landed and that the
    // missing folder "site" was made.
    QFile stored(a.root + "/site/page.txt");
    QVERIFY(stored.open(QIODevice::ReadOnly));
    QCOMPARE(stored.readAll(), QByteArray("published\n"));

    // The same server and user with a wrong password. It only lists the root, so it could change
    // nothing there even if it were let in, and curl reports the refused login through its exit
    // code.
    const TestEnv::ProcessResult refused = TestEnv::runProcess("/usr/bin/curl",
        {"-sS", "-K", "-", "--list-only", QStringLiteral("ftp://%1:%2/").arg(a.host).arg(a.port)}, {},
        "user = \"" + a.user.toUtf8() + ":nope\"\n");
    QVERIFY(!refused.ok());
}

QTEST_MAIN(TestEnvTest)
#include "test_testenv.moc"
