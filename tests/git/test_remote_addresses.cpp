// Address handling of the remote operations: host detection, normalisation, the strict address check, the
// Bitbucket user, the secure temporary files and the credential channel (without a server).
#include "git/CredentialChannel.h"
#include "git/CredentialFolders.h"
#include "git/GitRemote.h"
#include "git/GitSync.h"
#include "git/GitTeammates.h"
#include "git/TempFile.h"
#include "platform/Endpoints.h"
#include "RemoteTestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <qcoro/qcorotask.h>

#include <optional>
#include <sys/stat.h>
#include <utime.h>

// Checks how remote addresses are parsed, matched to the configured code hosts, rewritten and
// refused, and how temporary files, credential folders and the credential channel behave, with no
// git server involved. Most checks are pairs: a slot ending in _data fills a table, and the slot
// of the same name runs once per row. initTestCase must run first, because it moves git's user
// settings into a temporary home and sets the two host names that the tables use. Operations that
// return a task are driven to their end through settle, failure or QCoro::waitFor, so each check
// sees a finished result. The channel checks either call the reply function with bytes or run a
// real git while an event loop serves the channel.
Q_DECLARE_METATYPE(RemoteHost::Kind)

class TestRemoteAddresses : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;

    // Runs `git credential <action>` with the channel's helper as git's own credential step would, `input` on its
    // standard input, while the event loop serves the channel. The run's process is announced as `runPid`, or as
    // git itself when that is 0.
    static QString credential(const GitService::CredentialChannel& channel, const QString& action,
                              const QByteArray& input, qint64 runPid = 0)
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Git must have nobody else to ask: 0 stops the terminal prompt, and a variable that is
        // set but empty also keeps git from falling back to SSH_ASKPASS. Empty output then means
        // that the channel gave no answer.
        env.insert(QStringLiteral("GIT_TERMINAL_PROMPT"), QStringLiteral("0"));
        env.insert(QStringLiteral("GIT_ASKPASS"), QString());
        process.setProcessEnvironment(env);
        // The channel's arguments are settings for git itself, so they have to stand before the
        // subcommand.
        process.start(QStringLiteral("git"), channel.gitArguments() + QStringList{QStringLiteral("credential"), action});
        // The process is announced before its input is written. Git reads the whole question
        // before it calls a helper, so the channel knows the run by the time the helper connects.
        channel.runStarted()(runPid ? runPid : process.processId());
        process.write(input);
        process.closeWriteChannel();
        QEventLoop loop;
        // A blocking wait would stop this thread's event loop, which serves the channel, and the
        // helper would wait for an answer that can't come. The nested loop keeps both going until
        // git ends.
        QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
        // If git failed to start or has already ended, no further finished signal comes, and the
        // loop would run forever.
        if (process.state() != QProcess::NotRunning)
            loop.exec();
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    // Folds an outcome into one text: "ran" for success, the description for InvalidInput,
    // "failed" for another kind of error. A comparison with a message therefore also proves that
    // the error was of the kind InvalidInput.
    static QString failure(QCoro::Task<void> task)
    {
        const Settled result = settle(std::move(task));
        if (result.ok)
            return QStringLiteral("ran");
        return result.kind == GitError::Kind::InvalidInput ? result.description : QStringLiteral("failed");
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        // Global git settings written by a test land in this folder instead of the home of the
        // person running it.
        qputenv("HOME", QFile::encodeName(m_home.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath(QStringLiteral("config"))));
        // Without the system-wide settings, a key such as user.name starts out unset, which
        // globalConfig relies on.
        qputenv("GIT_CONFIG_NOSYSTEM", "1");
        // Detection goes by these configured names. The tables below spell them out, so a change
        // here has to be made there too.
        Endpoints::set(QStringLiteral("githubWebHost"), QStringLiteral("host-g.example"));
        Endpoints::set(QStringLiteral("bitbucketWebHost"), QStringLiteral("host-b.example"));
    }

    void parsesAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("parts"); // form|scheme|user|host|port|path, empty: nothing
        // The host is put in lower case, while the path keeps its .git and loses its leading
        // slash: "Host.Example/o/r.git" becomes host.example and o/r.git.
        QTest::newRow("https") << "https://Host.Example/o/r.git" << "url|https||host.example||o/r.git";
        QTest::newRow("port and user") << "ssh://git@host.example:22/o/r.git" << "url|ssh|git|host.example|22|o/r.git";
        // Everything before the "@" stays together as the user, so "u:p" is not split into a name
        // and a password.
        QTest::newRow("user with a colon") << "https://u:p@host.example/x" << "url|https|u:p|host.example||x";
        QTest::newRow("query and fragment") << "https://host.example/o/r?x=1#y" << "url|https||host.example||o/r";
        // The "#" ends the host part, so the "/o/r" behind it belongs to the fragment and the path
        // comes out empty.
        QTest::newRow("fragment before a slash") << "https://host.example#/o/r" << "url|https||host.example||";
        // The colons inside the brackets belong to the host. The port starts after the closing
        // bracket, and the brackets stay in the result.
        QTest::newRow("IPv6 with port") << "https://[::1]:8443/o/r" << "url|https||[::1]|8443|o/r";
        // This form is no URL, so "?x" is an ordinary part of the path and is kept, unlike in the
        // "query and fragment" row.
        QTest::newRow("scp") << "git@Host.example:o/r.git?x" << "scp||git|host.example||o/r.git?x";
        QTest::newRow("scp without user") << "host.example:o/r" << "scp|||host.example||o/r";
        // An address without a scheme still loses its fragment, and its scheme field stays empty
        // instead of being filled with https.
        QTest::newRow("bare") << "host.example/o/r#readme" << "bare|||host.example||o/r";
        // Port numbers run from 1 to 65535. The values just outside, 0 and 65536, make the whole
        // address unreadable rather than an address without a port. The same goes for a colon with
        // nothing behind it and for "22x".
        QTest::newRow("port zero") << "https://host.example:0/o" << "";
        QTest::newRow("port too large") << "https://host.example:65536/o" << "";
        QTest::newRow("empty port") << "https://host.example:/o" << "";
        QTest::newRow("port not a number") << "https://host.example:22x/o" << "";
        // A scheme has to begin with a letter, so "1ttp" gives nothing.
        QTest::newRow("bad scheme") << "1ttp://host.example/o" << "";
        QTest::newRow("host with a space") << "https://ho st/o" << "";
        // The C++ literal holds a single backslash. Programs disagree on whether it ends the host,
        // so such an address gives nothing instead of a guess.
        QTest::newRow("backslash") << "https://a\\@host.example/o" << "";
        QTest::newRow("empty host") << "https:///o/r" << "";
        // The address in this row is one space, which is treated like no address.
        QTest::newRow("empty") << " " << "";
    }
    void parsesAddresses()
    {
        QFETCH(QString, address);
        QFETCH(QString, parts);
        const std::optional<RemoteAddress> parsed = RemoteAddress::parse(address);
        // Stays empty when nothing was parsed, which is what the rows with empty parts expect.
        QString found;
        if (parsed) {
            // The form's number is the index into this list, so the names must keep the order of
            // the enum, and a form added there needs a name here.
            const char* forms[] = {"url", "scp", "bare"};
            // A missing part leaves an empty field, so there are always five bars:
            // "host.example:o/r" becomes "scp|||host.example||o/r".
            found = QStringList{QString::fromLatin1(forms[int(parsed->form)]), parsed->scheme, parsed->user, parsed->host,
                                parsed->port ? QString::number(*parsed->port) : QString(), parsed->path}
                        .join(u'|');
        }
        QCOMPARE(found, parts);
    }

    void detect_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<RemoteHost::Kind>("expected");
        QTest::newRow("github https") << "https://host-g.example/owner/repo.git" << RemoteHost::GitHub;
        QTest::newRow("github scp-like") << "git@host-g.example:owner/repo.git" << RemoteHost::GitHub;
        QTest::newRow("github ssh with port") << "ssh://git@host-g.example:22/owner/repo.git" << RemoteHost::GitHub;
        QTest::newRow("github without scheme") << "host-g.example/owner/repo" << RemoteHost::GitHub;
        QTest::newRow("bitbucket https") << "https://host-b.example/team/repo.git" << RemoteHost::Bitbucket;
        // Host names are compared without regard to capitals.
        QTest::newRow("bitbucket capitals") << "https://HOST-B.EXAMPLE/team/repo.git" << RemoteHost::Bitbucket;
        QTest::newRow("bitbucket with user") << "https://x@host-b.example/team/repo.git" << RemoteHost::Bitbucket;
        // From here on, the configured name appears somewhere other than as the whole host: in the
        // path, as the start of a longer name, or as the user before the "@". None of these may
        // count as the code host.
        QTest::newRow("host in the path") << "https://evil.example/host-g.example/x.git" << RemoteHost::Other;
        QTest::newRow("longer host name") << "https://host-g.example.evil.example/x.git" << RemoteHost::Other;
        QTest::newRow("host as user name") << "https://host-g.example@evil.example/x.git" << RemoteHost::Other;
        // The host ends at the "#", so this address leads to evil.example, and the
        // "@host-g.example" is part of the fragment.
        QTest::newRow("host after fragment") << "https://evil.example#@host-g.example/x" << RemoteHost::Other;
        QTest::newRow("backslash trick") << "https://evil.example\\@host-g.example/x" << RemoteHost::Other;
        // A sub-domain is a different host: the match is on the full configured name, not on its
        // ending.
        QTest::newRow("sub-domain") << "https://www.host-g.example/owner/repo" << RemoteHost::Other;
        // In the scp-like form the host stands before the colon. What follows is a path, even if
        // it begins with a host name.
        QTest::newRow("scp-like elsewhere") << "git@evil.example:host-g.example/x.git" << RemoteHost::Other;
        QTest::newRow("empty") << "" << RemoteHost::Other;
    }
    void detect()
    {
        QFETCH(QString, address);
        QFETCH(RemoteHost::Kind, expected);
        QCOMPARE(RemoteHost::detect(address), expected);
    }

    void configuredHostWithPort()
    {
        // The port becomes part of the configured host for this test. The plain name is put back
        // at the end, because the tables of the other tests expect it.
        Endpoints::set(QStringLiteral("githubWebHost"), QStringLiteral("host-g.example:8443"));
        QCOMPARE(RemoteHost::detect(QStringLiteral("https://host-g.example:8443/o/r.git")), RemoteHost::GitHub);
        // The port of the configured host stays in the result. The extra "/tree/main" is cut after
        // owner and repository, and ".git" is added.
        QCOMPARE(RemoteHost::normalizedRepositoryURL(QStringLiteral("https://host-g.example:8443/o/r/tree/main")),
                 std::optional<QString>(QStringLiteral("https://host-g.example:8443/o/r.git")));
        Endpoints::set(QStringLiteral("githubWebHost"), QStringLiteral("host-g.example"));
    }

    void normalizedRepositoryURL_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected"); // empty: nothing
        // The shape that most rows come down to: https, the configured host, owner, and the name
        // with ".git" once, whether it was typed or not.
        const QString repo = QStringLiteral("https://host-g.example/owner/repo.git");
        QTest::newRow("no scheme") << "host-g.example/owner/repo" << repo;
        QTest::newRow("tree page") << "https://host-g.example/owner/repo/tree/main" << repo;
        QTest::newRow("query") << "https://host-g.example/owner/repo.git?tab=readme" << repo;
        QTest::newRow("fragment") << "https://host-g.example/owner/repo#readme" << repo;
        // An ssh URL is turned into https, whereas the scp-like form further down is kept as
        // typed.
        QTest::newRow("ssh") << "ssh://git@host-g.example/owner/repo.git" << repo;
        QTest::newRow("surrounding space") << "  https://host-g.example/owner/repo \n" << repo;
        QTest::newRow("bitbucket") << "https://host-b.example/team/site" << "https://host-b.example/team/site.git";
        QTest::newRow("scp-like kept") << "git@host-g.example:owner/repo.git" << "git@host-g.example:owner/repo.git";
        QTest::newRow("scp-like with a bad host") << "git@ho\tst:owner/repo" << "";
        // Owner and repository are both needed, so an address that stops after the owner gives
        // nothing.
        QTest::newRow("owner only") << "https://host-g.example/owner" << "";
        QTest::newRow("other host") << "https://example.org/owner/repo" << "";
        QTest::newRow("capital host") << "https://HOST-G.EXAMPLE/owner/repo" << repo;
        // The port and the user that were typed are dropped, as are ":22" and "git@" in the ssh
        // row. The host part of the result is the configured one.
        QTest::newRow("port") << "https://host-g.example:443/owner/repo.git" << repo;
        QTest::newRow("ssh with port") << "ssh://git@host-g.example:22/owner/repo.git" << repo;
        QTest::newRow("user") << "https://x-bitbucket-api-token-auth@host-g.example/owner/repo.git" << repo;
        QTest::newRow("query after the name") << "https://host-g.example/owner/repo?tab=readme" << repo;
        QTest::newRow("port that is no number") << "https://host-g.example:x/owner/repo" << "";
        QTest::newRow("look-alike path") << "https://evil.example/host-g.example/owner/repo" << "";
        QTest::newRow("look-alike host") << "https://host-g.example.evil.example/owner/repo" << "";
        QTest::newRow("empty") << "   " << "";
        // Line breaks around an address are trimmed, as in the "surrounding space" row, but one
        // inside it means the address is refused. Cutting it there would name another repository
        // than the one typed.
        QTest::newRow("scp-like line break") << "git@host-g.example:owner/repo\nx" << "";
        // Ssh would read a host that begins with "-" as an option, and ProxyCommand names a
        // program to start.
        QTest::newRow("scp-like host option") << "x@-oProxyCommand=y:p" << "";
        QTest::newRow("line break in name") << "https://host-g.example/owner/re\npo" << "";
        QTest::newRow("tab in owner") << "host-g.example/ow\tner/repo" << "";
    }
    void normalizedRepositoryURL()
    {
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        const std::optional<QString> result = RemoteHost::normalizedRepositoryURL(typed);
        // No result and an empty expectation are both an empty string here, so one column serves
        // for accepted and refused input.
        QCOMPARE(result.value_or(QString()), expected);
    }

    void addresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("safe");
        QTest::addColumn<QString>("forGit");
        // Without a user in an https address for Bitbucket, the fixed name is put in. The next
        // rows show that a user already there is kept and that the scp-like form stays as it is.
        QTest::newRow("bitbucket gets the user") << "https://host-b.example/team/repo.git" << true
                                                 << "https://x-bitbucket-api-token-auth@host-b.example/team/repo.git";
        QTest::newRow("bitbucket user kept") << "https://someone@host-b.example/team/repo.git" << true
                                             << "https://someone@host-b.example/team/repo.git";
        QTest::newRow("bitbucket scp-like kept") << "git@host-b.example:team/repo.git" << true
                                                 << "git@host-b.example:team/repo.git";
        QTest::newRow("github unchanged") << "https://host-g.example/owner/repo.git" << true
                                          << "https://host-g.example/owner/repo.git";
        // The strict check looks at the form of an address, not at whose host it is, so this one
        // passes. It gets no user name, because the host is not the configured one.
        QTest::newRow("look-alike gets no user") << "https://host-b.example.evil.example/r.git" << true
                                                 << "https://host-b.example.evil.example/r.git";
        // Git would take an argument beginning with "--upload-pack=" as an option that names a
        // program to run, even though the end of this text looks like an scp-like address.
        QTest::newRow("option") << "--upload-pack=touch /tmp/x;x@h:p" << false << "";
        QTest::newRow("option without space") << "-oProxyCommand=x@h:p" << false << "";
        // Taking the brackets off would leave a host beginning with "-", which ssh reads as an
        // option. The check therefore has to look inside the brackets, with or without a user,
        // port or scheme.
        QTest::newRow("bracketed host option") << "ssh://[-oProxyCommand=x]/y" << false << "";
        QTest::newRow("bracketed host option after a user") << "ssh://git@[-oProxyCommand=x]:22/y" << false << "";
        QTest::newRow("bracketed scp-like host option") << "git@[-oProxyCommand=x]:y" << false << "";
        // Nothing is trimmed here, unlike in normalizedRepositoryURL: an address has to be exact
        // by the time it is given to git.
        QTest::newRow("leading space") << " https://host-g.example/o/r" << false << "";
        QTest::newRow("line feed") << "https://host-g.example/o/r\n--x" << false << "";
        // The hex escape ends before the "r", which is no hex digit, so the text holds the single
        // character 1 between "o" and "r".
        QTest::newRow("control character") << QStringLiteral("https://host-g.example/o\x01r") << false << "";
        // Plain http would send a token unencrypted, so it is refused even for a configured host.
        QTest::newRow("http") << "http://host-g.example/o/r" << false << "";
        QTest::newRow("file") << "file:///tmp/repo" << false << "";
        // Git's ext transport runs the rest of the address as a command.
        QTest::newRow("ext transport") << "ext::sh -c touch% /tmp/x" << false << "";
        QTest::newRow("local path") << "/tmp/repo" << false << "";
        QTest::newRow("empty") << "" << false << "";
    }
    void addresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, safe);
        QFETCH(QString, forGit);
        QCOMPARE(GitService::isSafeRemoteURL(address), safe);
        // The address for git is compared for accepted rows alone. The refused ones have no
        // expected form, and their column is just left empty.
        if (safe)
            QCOMPARE(GitService::addressForGit(address), forGit);
    }

    void credentialedURL()
    {
        const QString user = QStringLiteral("u");
        // The user goes right behind "://", for http as well as https. This function only builds
        // the text; the strict check is what refuses http.
        QCOMPARE(GitService::credentialedURL(QStringLiteral("http://h/x"), user), QStringLiteral("http://u@h/x"));
        QCOMPARE(GitService::credentialedURL(QStringLiteral("https://h"), user), QStringLiteral("https://u@h"));
        // An "@" after the first "/" is not a user.
        QCOMPARE(GitService::credentialedURL(QStringLiteral("https://h/a@b"), user), QStringLiteral("https://u@h/a@b"));
        QCOMPARE(GitService::credentialedURL(QStringLiteral("ssh://git@h/x"), user), QStringLiteral("ssh://git@h/x"));
    }

    void invalidAddressesRunNothing()
    {
        QTemporaryDir folder;
        // This file would appear if git took the address below as an option and ran its "touch",
        // so its absence shows that the command didn't run.
        const QString marker = folder.filePath(QStringLiteral("x"));
        const QString address = QStringLiteral("--upload-pack=touch ") + marker + QStringLiteral(";x@h:p");
        const QString token = QStringLiteral("secret");
        // The folder is a real repository, so a refusal can't come from a missing one.
        QVERIFY(QProcess::execute(QStringLiteral("git"), {QStringLiteral("init"), QStringLiteral("-q"), folder.path()}) == 0);

        QCOMPARE(failure(GitService::push(folder.path(), address, token)), QStringLiteral("Invalid remote URL"));
        QCOMPARE(failure(GitService::pushAll(folder.path(), address, token)), QStringLiteral("Invalid remote URL"));
        // Forty hex digits have the form of a full commit id, so the refusal is about the address
        // and not about the tip.
        QCOMPARE(failure(GitService::forcePush(folder.path(), address, token, QString(40, u'a'))), QStringLiteral("Invalid remote URL"));
        QCOMPARE(failure(GitService::pull(folder.path(), address, token)), QStringLiteral("Invalid remote URL"));
        QCOMPARE(failure(GitService::replaceWithRemote(folder.path(), address, token)), QStringLiteral("Invalid remote URL"));
        QCOMPARE(failure(GitService::fetchTeammates(folder.path(), address, token)), QStringLiteral("Invalid remote URL"));
        QCOMPARE(failure(GitService::clone(address, folder.filePath(QStringLiteral("copy")), token)), QStringLiteral("Invalid remote URL"));
        QCOMPARE(failure(GitService::addRemote(QStringLiteral("origin"), address, folder.path())), QStringLiteral("Invalid remote URL"));
        QCOMPARE(failure(GitService::setRemoteURL(QStringLiteral("origin"), address, folder.path())), QStringLiteral("Invalid remote URL"));
        // This function returns a value, while failure takes a task without one, so a small
        // coroutine drops the value. It captures by reference, which works because failure runs it
        // to its end before the temporary lambda goes away.
        QCOMPARE(failure([&]() -> QCoro::Task<void> { co_await GitService::fetchAheadBehind(folder.path(), address, token); }()),
                 QStringLiteral("Invalid remote URL"));
        // The count has no way to report an error to its caller: a refused address gives 0, the
        // same as nothing new.
        QCOMPARE(QCoro::waitFor(GitService::remoteAheadCount(QStringLiteral("main"), folder.path(), address, token)), 0);
        QVERIFY(!QFile::exists(marker));
        QVERIFY(!QFile::exists(folder.filePath(QStringLiteral("copy"))));
    }

    void addRemoteChecksNameFirst()
    {
        QTemporaryDir folder;
        QVERIFY(QProcess::execute(QStringLiteral("git"), {QStringLiteral("init"), QStringLiteral("-q"), folder.path()}) == 0);
        // Both the name and the address are unfit here. Getting the message about the name shows
        // which of the two is checked first.
        QCOMPARE(failure(GitService::addRemote(QStringLiteral("-x"), QStringLiteral("nope"), folder.path())),
                 QStringLiteral("Invalid remote name"));
        const QString url = QStringLiteral("git@host-g.example:owner/repo.git");
        // Adding a remote and changing its address just write the repository's configuration, so
        // no server is needed for these two calls.
        QVERIFY(settle(GitService::addRemote(QStringLiteral("origin"), url, folder.path())).ok);
        QVERIFY(settle(GitService::setRemoteURL(QStringLiteral("origin"), QStringLiteral("https://host-g.example/o/r.git"),
                                                folder.path())).ok);
        QProcess git;
        git.setWorkingDirectory(folder.path());
        // Plain git reads the address back, so the check doesn't depend on the code that wrote it.
        git.start(QStringLiteral("git"), {QStringLiteral("remote"), QStringLiteral("get-url"), QStringLiteral("origin")});
        QVERIFY(git.waitForFinished());
        QCOMPARE(QString::fromUtf8(git.readAllStandardOutput()).trimmed(), QStringLiteral("https://host-g.example/o/r.git"));
    }

    void globalConfig()
    {
        const QString key = QStringLiteral("user.name");
        // Has to come before the value is set: a key that is missing gives no value rather than an
        // empty string.
        QCOMPARE(QCoro::waitFor(GitService::globalConfigValue(key)), std::nullopt);
        QVERIFY(settle(GitService::setGlobalConfig(key, QStringLiteral("Ada Lovelace"))).ok);
        QCOMPARE(QCoro::waitFor(GitService::globalConfigValue(key)), std::optional<QString>(QStringLiteral("Ada Lovelace")));
        // Shows that the value went into the temporary home of initTestCase.
        QVERIFY(QFile(m_home.filePath(QStringLiteral(".gitconfig"))).exists());
        // A git key needs a section and a name with a dot between them, so "user name" is refused
        // before anything is written. Reading with a bad key, as below, gives no value instead of
        // an error.
        QCOMPARE(failure(GitService::setGlobalConfig(QStringLiteral("user name"), QStringLiteral("x"))),
                 QStringLiteral("Invalid config key"));
        QCOMPARE(QCoro::waitFor(GitService::globalConfigValue(QStringLiteral("-x"))), std::nullopt);
    }

    void secureTempFile()
    {
        // The curly apostrophe takes three bytes in UTF-8, so the seven bytes read back show that
        // the text was encoded as UTF-8 and its line break left alone.
        const QString content = QStringLiteral("a’b\nc");
        const QString path = TempFile::createSecure(QStringLiteral("vimbokelve_test"), QStringLiteral("txt"), content, 0600);
        QVERIFY(path.startsWith(QDir::tempPath() + QStringLiteral("/vimbokelve_test_")));
        QVERIFY(path.endsWith(QStringLiteral(".txt")));
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
        // The mask covers the set-user, set-group and sticky bits besides the nine permission
        // bits. Exactly 0600 means that the owner can read and write and others can do nothing.
        QCOMPARE(info.st_mode & 07777, 0600u);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), content.toUtf8());
        TempFile::remove(path);
        QVERIFY(!QFile::exists(path));
        TempFile::remove(path); // already gone: ignored

        // An empty extension must not leave a dot at the end of the name, and 0700 lets the owner
        // run the file as a script.
        const QString script = TempFile::createSecure(QStringLiteral("vimbokelve_test"), QString(), QStringLiteral("x"), 0700);
        QCOMPARE(::stat(QFile::encodeName(script).constData(), &info), 0);
        QCOMPARE(info.st_mode & 07777, 0700u);
        // A folder on the way to the file may have a dot in its name, so if there is one, only the
        // file name's own suffix is looked at.
        QVERIFY(!script.contains(QLatin1Char('.')) || QFileInfo(script).suffix().isEmpty());
        TempFile::remove(script);

        // Text that cannot be encoded: code 2, nothing left behind.
        const QDir temp(QDir::tempPath());
        // The listing is compared before and after, so files that other runs left in the shared
        // temporary folder don't disturb the result.
        const QStringList before = temp.entryList({QStringLiteral("vimbokelve_bad_*")});
        try {
            // 0xD800 is half of a surrogate pair. Alone it stands for no character and has no
            // UTF-8 form, so the encoding has to fail.
            TempFile::createSecure(QStringLiteral("vimbokelve_bad"), QString(), QString(QChar(0xD800)), 0600);
            QFAIL("created");
        } catch (const TempFileError& error) {
            QCOMPARE(error.code(), TempFileError::Code::EncodeFailed);
            QCOMPARE(error.errorDescription(), QStringLiteral("Failed to encode temp file content."));
        }
        QCOMPARE(temp.entryList({QStringLiteral("vimbokelve_bad_*")}), before);
    }

    void leftoversRemoved()
    {
        const QString prefix = QStringLiteral("vimbokelve_leftover");
        // Made through TempFile, so this process knows it as its own. The copies below have
        // matching names but were not made that way.
        const QString old = TempFile::createSecure(prefix, QStringLiteral("sh"), QStringLiteral("x"), 0700);
        // A file of a crashed run: not known to this process, ten minutes old.
        const QString crashed = QDir(QDir::tempPath()).filePath(
            prefix + QStringLiteral("_") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".sh"));
        QVERIFY(QFile::copy(old, crashed));
        // Has the same form of name as the crashed run's file but keeps its fresh time, so its age
        // alone has to protect it.
        const QString recent = QDir(QDir::tempPath()).filePath(
            prefix + QStringLiteral("_") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".sh"));
        QVERIFY(QFile::copy(old, recent));
        const QString unrelated = QDir(QDir::tempPath()).filePath(prefix + QStringLiteral("_mine.sh"));
        QVERIFY(QFile::copy(old, unrelated));
        struct utimbuf past {};
        // An hour back is well past the ten-minute limit used below. The recent file is left out
        // of the loop.
        past.actime = past.modtime = time(nullptr) - 3600;
        for (const QString& path : {old, crashed, unrelated})
            QCOMPARE(::utime(QFile::encodeName(path).constData(), &past), 0);

        // The result is the number of files removed: one of the four, since each of the others
        // fails one condition.
        QCOMPARE(TempFile::removeLeftovers(prefix, std::chrono::minutes(10)), 1);
        QVERIFY(!QFile::exists(crashed));
        QVERIFY(QFile::exists(old));       // still in use by this process
        QVERIFY(QFile::exists(recent));    // may belong to a run in flight elsewhere
        QVERIFY(QFile::exists(unrelated)); // not one of ours
        for (const QString& path : {old, recent, unrelated})
            TempFile::remove(path);
    }

    // At start, the credential folders that stopped runs left behind are removed: only the application's own,
    // only those whose process is gone, never through a link, never one that holds more than its socket.
    void staleCredentialFoldersSwept_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("removed");
        QTest::newRow("process gone") << "gone" << true;
        QTest::newRow("process number used again") << "reused" << true;
        QTest::newRow("open channel of a running process") << "open" << false;
        QTest::newRow("holds more than its socket") << "more" << false;
        QTest::newRow("link named like one") << "link" << false;
        QTest::newRow("another name") << "other" << false;
    }
    void staleCredentialFoldersSwept()
    {
        QFETCH(QString, kind);
        QFETCH(bool, removed);
        QTemporaryDir runtime;
        // The channel puts its socket into a folder below this one, and the path of a Unix socket
        // is limited to about a hundred bytes.
        QVERIFY(runtime.path().size() < 60);
        const QByteArray before = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
        // A failing check leaves the function early, so a guard puts the variable back instead of
        // a line at the end.
        const auto restore = qScopeGuard([&] { qputenv("XDG_RUNTIME_DIR", before); });

        QProcess ended;
        ended.start(QStringLiteral("true"));
        QVERIFY(ended.waitForStarted());
        // The number has to be read before the wait below, since QProcess reports 0 once the
        // process has ended.
        const QString gonePid = QString::number(ended.processId());
        QVERIFY(ended.waitForFinished());
        const QString self = QString::number(QCoreApplication::applicationPid());

        std::optional<GitService::CredentialChannel> channel;
        QString folder;
        // Makes a folder with a plain file named "socket" in it and remembers its path in folder,
        // which the check at the end looks at.
        const auto makeFolder = [&](const QString& name) {
            folder = runtime.filePath(name);
            QVERIFY(QDir().mkpath(folder));
            QFile socket(folder + QStringLiteral("/socket"));
            QVERIFY(socket.open(QIODevice::WriteOnly));
        };
        if (kind == "gone") {
            makeFolder(QStringLiteral("vimbokelve-credential-%1-4242-a1B2c3").arg(gonePid));
        } else if (kind == "reused") {
            // The process number is that of this running test, so a number in use doesn't by
            // itself protect a folder. The second number, 1, is what has to tell it apart from a
            // folder of this process.
            makeFolder(QStringLiteral("vimbokelve-credential-%1-1-a1B2c3").arg(self));
        } else if (kind == "open") {
            channel.emplace(GitService::CredentialChannel::Answer{QStringLiteral("host-g.example"),
                                                                  QStringLiteral("x-access-token"), QStringLiteral("t")});
            folder = QFileInfo(channel->socketPath()).path();
            // The channel's folder must lie in the folder that gets swept, or its survival would
            // prove nothing.
            QCOMPARE(QFileInfo(folder).path(), runtime.path());
        } else if (kind == "more") {
            // The process is gone, as in the first case, so the extra file alone has to keep the
            // folder.
            makeFolder(QStringLiteral("vimbokelve-credential-%1-4242-a1B2c3").arg(gonePid));
            QFile mine(folder + QStringLiteral("/notes.txt"));
            QVERIFY(mine.open(QIODevice::WriteOnly));
        } else if (kind == "link") {
            makeFolder(QStringLiteral("elsewhere"));
            const QString target = folder;
            // From here on folder means the link. Its name fits and its process is gone, so being
            // a link is what must keep it.
            folder = runtime.filePath(QStringLiteral("vimbokelve-credential-%1-4242-a1B2c3").arg(gonePid));
            QVERIFY(QFile::link(target, folder));
        } else {
            // Starts like the channel's folders but has no process number to check, so it can't be
            // told to be a leftover.
            makeFolder(QStringLiteral("vimbokelve-credential-mine"));
        }

        GitService::removeStaleCredentialFolders();
        // For a link, exists() looks at the target. The second test makes sure that a link whose
        // target is gone still counts as present.
        QCOMPARE(!QFileInfo(folder).exists() && !QFileInfo(folder).isSymLink(), removed);
        if (kind == "open")
            QVERIFY(QFileInfo::exists(channel->socketPath()));
        if (kind == "link")
            QVERIFY(QFileInfo::exists(runtime.filePath(QStringLiteral("elsewhere/socket"))));
    }

    void credentialReplies_data()
    {
        QTest::addColumn<QByteArray>("request"); // the channel's nonce is "n0"
        QTest::addColumn<QByteArray>("reply");   // empty: refused
        QTest::addColumn<int>("port");           // the run's port
        // The lines each accepted request starts with. The rows add protocol and host, and change
        // one thing at a time.
        const QByteArray get = "action=get\ntimeout=900\nnonce=n0\n";
        // The quotes, the dollar sign, the space and the backquotes must arrive unchanged: the
        // reply is plain lines for git, with no shell quoting.
        const QByteArray both = "username=x-access-token\npassword=t'o\"k$en `x`\n";
        QTest::newRow("user name and password") << get + "protocol=https\nhost=host-g.example\n" << both << 443;
        // Git already has the user name, so the reply holds the password alone.
        QTest::newRow("user in the address") << get + "protocol=https\nhost=host-g.example\nusername=me\n"
                                             << QByteArray("password=t'o\"k$en `x`\n") << 443;
        QTest::newRow("capitals") << get + "protocol=https\nhost=HOST-G.example\n" << both << 443;
        // The port is the run's too; git names none for 443.
        QTest::newRow("443 written") << get + "protocol=https\nhost=host-g.example:443\n" << both << 443;
        QTest::newRow("other port") << get + "protocol=https\nhost=host-g.example:9999\n" << QByteArray() << 443;
        QTest::newRow("run's own port") << get + "protocol=https\nhost=host-g.example:8443\n" << both << 8443;
        // A host without a port means 443, which is not the port of this run, so it is refused
        // just like a wrong port.
        QTest::newRow("no port for a run elsewhere") << get + "protocol=https\nhost=host-g.example\n" << QByteArray()
                                                     << 8443;
        // A colon with nothing behind it is not taken as the default port.
        QTest::newRow("empty port") << get + "protocol=https\nhost=host-g.example:\n" << QByteArray() << 443;
        QTest::newRow("port not a number") << get + "protocol=https\nhost=host-g.example:44x\n" << QByteArray() << 443;
        QTest::newRow("other host") << get + "protocol=https\nhost=evil.example\n" << QByteArray() << 443;
        QTest::newRow("longer host") << get + "protocol=https\nhost=host-g.example.evil.example\n" << QByteArray() << 443;
        QTest::newRow("host as user") << get + "protocol=https\nhost=host-g.example@evil.example\n" << QByteArray() << 443;
        QTest::newRow("plain http") << get + "protocol=http\nhost=host-g.example\n" << QByteArray() << 443;
        QTest::newRow("no host") << get + "protocol=https\n" << QByteArray() << 443;
        // The request is right except for its action: a reply is given to "get" alone, so a
        // "store" is refused even with the correct nonce.
        QTest::newRow("a store") << QByteArray("action=store\ntimeout=900\nnonce=n0\nprotocol=https\nhost=host-g.example\n")
                                 << QByteArray() << 443;
        QTest::newRow("wrong nonce") << QByteArray("action=get\ntimeout=900\nnonce=n1\nprotocol=https\nhost=host-g.example\n")
                                     << QByteArray() << 443;
        QTest::newRow("no nonce") << QByteArray("action=get\ntimeout=900\nprotocol=https\nhost=host-g.example\n")
                                  << QByteArray() << 443;
    }
    void credentialReplies()
    {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, reply);
        QFETCH(int, port);
        const GitService::CredentialChannel::Answer answer{QStringLiteral("host-g.example"), QStringLiteral("x-access-token"),
                                                           QStringLiteral("t'o\"k$en `x`"), port};
        QCOMPARE(GitService::CredentialChannel::reply(request, "n0", answer), reply);
        // A token that would end its line early is never sent.
        QCOMPARE(GitService::CredentialChannel::reply(request, "n0", {answer.host, answer.user, QStringLiteral("a\npassword=b")}),
                 QByteArray());
    }

    // git's own credential step gets the token through the channel once; a process outside the run gets nothing,
    // and a "store" never starts a caching daemon that would keep it.
    // Git's own credential client answers only under the run's https transport (the token reaching it, once, is
    // in the remote tests): not for another process, not for the run's git asking by itself.
    void channelAnswersOnlyTheTransport()
    {
        // The empty line at the end closes the question in git's credential format.
        const QByteArray question = "protocol=https\nhost=host-g.example\n\n";
        QString folder;
        {
            // The channel lives in its own block so that its destructor has run when the last
            // check looks for the folder.
            GitService::CredentialChannel channel({QStringLiteral("host-g.example"), QStringLiteral("x-access-token"),
                                                   QStringLiteral("t'o\"k$en")});
            folder = QFileInfo(channel.socketPath()).path();
            struct stat info {};
            QCOMPARE(::stat(QFile::encodeName(folder).constData(), &info), 0);
            // Other users can't enter the folder, and so can't reach the socket in it.
            QCOMPARE(info.st_mode & 07777, 0700u);

            // Not started by the run's process: refused, and the channel still waits for the run.
            QCOMPARE(credential(channel, QStringLiteral("fill"), question, /*runPid*/ 1), QString());
            QVERIFY(channel.isOpen());
            // The run's git itself, without a transport: refused all the same.
            QCOMPARE(credential(channel, QStringLiteral("fill"), question), QString());
            QVERIFY(channel.isOpen());
            // After a login that worked, git tells its helpers to keep the credentials. The call's
            // output is not compared; what counts is that the channel's folder goes away
            // afterwards.
            credential(channel, QStringLiteral("approve"),
                       "protocol=https\nhost=host-g.example\nusername=x-access-token\npassword=t'o\"k$en\n\n");
        }
        QVERIFY(!QFileInfo::exists(folder));
    }

    void parsers()
    {
        // NUL stands between the fields, so a field can hold line breaks, tabs or other control
        // characters. Each record is ref name, short id, author and date.
        const QChar n(0);
        const QString listing = QStringLiteral("refs/remotes/origin/login-page") + n + QStringLiteral("abc1234") + n
            + n + QStringLiteral("2024-03-04T10:00:00+01:00") + n + QStringLiteral("\n refs/remotes/origin/main\t")
            + n + QStringLiteral("def5678") + n + n + n + QStringLiteral("\nrefs/heads/local") + n
            + QStringLiteral("fff") + n + n + n + QStringLiteral("\nrefs/remotes/x") + n + QStringLiteral("y") + n
            + QStringLiteral("Ann") + QChar(0x1F) + QStringLiteral("Lee\nd") + n + QStringLiteral("d") + n
            + QStringLiteral("\nrefs/remotes/origin/cut") + n;
        const QList<TeammateRow> rows = GitService::parseTeammateRows(listing);
        // Five records give three rows: the one under refs/heads is no remote branch, and the last
        // is cut off after its name.
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0], (TeammateRow{"origin/login-page", "abc1234", "", "2024-03-04T10:00:00+01:00"}));
        // The space before this record's name and the tab after it are trimmed, and missing author
        // and date become empty texts.
        QCOMPARE(rows[1], (TeammateRow{"origin/main", "def5678", "", ""}));
        // The line break within the author's name doesn't end the record, since NUL marks the
        // fields.
        QCOMPARE(rows[2], (TeammateRow{"x", "y", QStringLiteral("Ann") + QChar(0x1F) + QStringLiteral("Lee\nd"), "d"}));

        using GitService::AheadBehind;
        // The listing puts the snapshots ahead first, while the struct begins with those behind,
        // so "2" and "1" change places.
        QCOMPARE(GitService::parseAheadBehind(QStringLiteral("2\t1\n")), (AheadBehind{1, 2}));
        // With a single number, both counts get it. Empty input gives zeros, and a field that is
        // no number counts as 0: "x" and "3" become behind 3, ahead 0.
        QCOMPARE(GitService::parseAheadBehind(QStringLiteral("5\n")), (AheadBehind{5, 5}));
        QCOMPARE(GitService::parseAheadBehind(QString()), (AheadBehind{0, 0}));
        QCOMPARE(GitService::parseAheadBehind(QStringLiteral("x\t3")), (AheadBehind{3, 0}));
    }
};

QTEST_GUILESS_MAIN(TestRemoteAddresses)
#include "test_remote_addresses.moc"
