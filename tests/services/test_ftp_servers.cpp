// Publishing against the test environment's sshd (sftp and ssh through expect) and FTP server (curl), with
// passwords full of shell, Tcl and quote characters and folder and file names with blanks and quotes.
#include "FTPTestSupport.h"
#include "services/FTPService.h"
#include "support/SecretWatch.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QScopeGuard>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace FTPService;

namespace {

using ProgressLog = QList<QPair<int, int>>;

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QCoro::Task<void> listInto(QList<RemoteEntry>& entries, QString path, FTPConfig config)
{
    entries = co_await listRemoteFolder(path, config);
}

QList<RemoteEntry> list(const QString& path, const FTPConfig& config, bool* ok = nullptr)
{
    QList<RemoteEntry> entries;
    const FtpSettled result = settleFtp(listInto(entries, path, config));
    if (ok)
        *ok = result.ok;
    return entries;
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

// The names in a folder on this disk.
QStringList namesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Files written to a fresh folder, in this order.
QList<DeployFile> localFiles(const QTemporaryDir& dir, const QList<QPair<QString, QByteArray>>& items)
{
    QList<DeployFile> files;
    for (const auto& [name, bytes] : items) {
        writeBytes(dir.filePath(name), bytes);
        files << DeployFile{name, dir.filePath(name)};
    }
    return files;
}

// A local publish folder with awkward names.
struct Site {
    QTemporaryDir dir;
    QList<DeployFile> files;
    QMap<QString, QByteArray> contents;

    Site()
    {
        const QList<QPair<QString, QByteArray>> items{
            {QStringLiteral("index.html"), QByteArray("<h1>hi</h1>\n")},
            {QStringLiteral("css/my style's [1].css"), QByteArray("body{}\n")},
            {QStringLiteral("odd \"name\" #*?.txt"), QByteArray("\x00\x01 binary \xff", 12)},
        };
        for (const auto& [relative, bytes] : items) {
            QDir().mkpath(QFileInfo(dir.filePath(relative)).path());
            QFile file(dir.filePath(relative));
            if (file.open(QIODevice::WriteOnly))
                file.write(bytes);
            contents.insert(relative, bytes);
        }
        files = scanFiles(dir.path());
    }
};

} // namespace

class TestFtpServers : public QObject {
    Q_OBJECT

    FTPConfig sftpConfig() const
    {
        const TestEnv::SshAccount a = TestEnv::ssh();
        return FTPConfig{a.host, QString::number(a.port), a.user, a.password, FTPProtocol::sftp};
    }
    FTPConfig ftpConfig() const
    {
        const TestEnv::FtpAccount a = TestEnv::ftp();
        return FTPConfig{QStringLiteral("ftp://") + a.host + QLatin1Char('/'), QString::number(a.port), a.user,
                         a.password, FTPProtocol::ftp};
    }

private Q_SLOTS:
    void initTestCase()
    {
        TestEnv::isolateProcess();
        QVERIFY(TestEnv::trustSshServer(FTPService::knownHostsFile()));
    }

    void cleanup() { QCOMPARE(publishingTempFiles(), QStringList{}); }

    void sftpRoundTrip()
    {
        const FTPConfig config = sftpConfig();
        const QString root = TestEnv::ssh().dir;
        QVERIFY(config.password.contains(QLatin1Char('"')) && config.password.contains(QLatin1Char('$')));
        QVERIFY(settleFtp(testConnection(config)).ok);
        QCOMPARE(QCoro::waitFor(remoteWorkingDirectory(config)), QStringLiteral("/home/") + config.username);

        const QString folder = root + QStringLiteral("/site dir #1");
        QVERIFY(settleFtp(createRemoteFolder(folder, config)).ok);
        QVERIFY(settleFtp(createRemoteFolder(folder, config)).ok); // already there
        QVERIFY(list(root, config).contains(RemoteEntry{QStringLiteral("site dir #1"), true}));

        Site site;
        QCOMPARE(site.files.size(), 3);
        ProgressLog progress;
        {
            // expect answers the login from its environment; nothing else may hold the password.
            SecretWatch watch(config.password.toUtf8(), publishingTempFilePatterns(), {QStringLiteral("expect")});
            const FtpSettled result = settleFtp(uploadViaSFTP(site.files, folder + QStringLiteral("/www"), config,
                                                              [&](int done, int total) { progress << qMakePair(done, total); }));
            QVERIFY2(result.ok, qPrintable(result.description));
            QVERIFY2(watch.leaks().isEmpty(), qPrintable(watch.leaks().join(QStringLiteral(", "))));
        }
        QCOMPARE(progress, (ProgressLog{{0, 3}, {1, 3}, {2, 3}, {3, 3}}));
        for (auto it = site.contents.cbegin(); it != site.contents.cend(); ++it)
            QCOMPARE(readFile(folder + QStringLiteral("/www/") + it.key()), it.value());

        const QList<RemoteEntry> entries = list(folder + QStringLiteral("/www"), config);
        QCOMPARE(entries, (QList<RemoteEntry>{{QStringLiteral("css"), true},
                                              {QStringLiteral("index.html"), false},
                                              {QStringLiteral("odd \"name\" #*?.txt"), false}}));

        QVERIFY(settleFtp(deleteRemoteFolder(folder, config)).ok);
        QVERIFY(!QFileInfo::exists(folder));
    }

    void sftpRefusals()
    {
        const FTPConfig config = sftpConfig();
        // A file the server refuses fails the upload.
        Site site;
        ProgressLog progress;
        const FtpSettled refused = settleFtp(uploadViaSFTP(site.files, QStringLiteral("/root/vk-not-allowed"), config,
                                                           [&](int done, int total) { progress << qMakePair(done, total); }));
        QVERIFY(!refused.ok);
        QCOMPARE(refused.description,
                 QStringLiteral("Failed to upload ") + site.files.first().relativePath
                     + QStringLiteral(": File upload failed. Check that you have write permission to the selected "
                                      "server folder."));
        QCOMPARE(progress, (ProgressLog{{0, 3}}));

        // Names that cannot travel on one sftp command line are refused before anything runs.
        const FtpSettled badName = settleFtp(createRemoteFolder(TestEnv::ssh().dir + QStringLiteral("/a\nb"), config));
        QCOMPARE(badName.ftpError->kind(), FTPError::Kind::ConnectionFailed);
        QVERIFY(!QFileInfo::exists(TestEnv::ssh().dir + QStringLiteral("/a")));

        // Removal outside what may be removed runs nothing.
        const QString outside = TestEnv::ssh().dir + QStringLiteral("/../../../etc/vk-probe");
        QCOMPARE(settleFtp(deleteRemoteFolder(outside, config)).description, QStringLiteral("Path contains invalid characters."));
    }

    void sftpWrongPassword()
    {
        FTPConfig config = sftpConfig();
        config.password += QStringLiteral("x");
        QCOMPARE(settleFtp(testConnection(config)).ftpError, std::optional(FTPError::authenticationFailed()));
        bool ok = true;
        list(TestEnv::ssh().dir, config, &ok);
        QVERIFY(!ok);
        QCOMPARE(QCoro::waitFor(remoteWorkingDirectory(config)), QStringLiteral("/"));
        QCOMPARE(settleFtp(deleteRemoteFolder(TestEnv::ssh().dir + QStringLiteral("/x"), config)).ftpError,
                 std::optional(FTPError::authenticationFailed()));
        Site site;
        QCOMPARE(settleFtp(uploadViaSFTP(site.files, TestEnv::ssh().dir, config)).ftpError,
                 std::optional(FTPError::authenticationFailed()));
    }

    void ftpRoundTrip()
    {
        const FTPConfig config = ftpConfig();
        const QString root = TestEnv::ftp().root;
        QVERIFY(config.password.contains(QLatin1Char('"')) && config.password.contains(QLatin1Char('!')));
        QVERIFY(settleFtp(testConnection(config)).ok);
        QCOMPARE(QCoro::waitFor(remoteWorkingDirectory(config)), QStringLiteral("/"));

        const QString folder = QStringLiteral("/pub/site dir #1");
        QVERIFY(settleFtp(createRemoteFolder(folder + QStringLiteral("/empty [x]"), config)).ok);
        QVERIFY(QFileInfo(root + folder + QStringLiteral("/empty [x]")).isDir());
        QVERIFY(list(QStringLiteral("/pub"), config).contains(RemoteEntry{QStringLiteral("site dir #1"), true}));

        Site site;
        ProgressLog progress;
        {
            // expect answers the login from its environment; nothing else may hold the password.
            SecretWatch watch(config.password.toUtf8(), publishingTempFilePatterns(), {QStringLiteral("expect")});
            const FtpSettled result = settleFtp(uploadViaFTP(site.files, folder + QStringLiteral("/www"), config,
                                                             [&](int done, int total) { progress << qMakePair(done, total); }));
            QVERIFY2(result.ok, qPrintable(result.description));
            QVERIFY2(watch.leaks().isEmpty(), qPrintable(watch.leaks().join(QStringLiteral(", "))));
        }
        QCOMPARE(progress, (ProgressLog{{0, 3}, {1, 3}, {2, 3}, {3, 3}}));
        for (auto it = site.contents.cbegin(); it != site.contents.cend(); ++it)
            QCOMPARE(readFile(root + folder + QStringLiteral("/www/") + it.key()), it.value());
        const QList<RemoteEntry> entries = list(folder + QStringLiteral("/www/"), config);
        QCOMPARE(entries, (QList<RemoteEntry>{{QStringLiteral("css"), true},
                                              {QStringLiteral("index.html"), false},
                                              {QStringLiteral("odd \"name\" #*?.txt"), false}}));

        QVERIFY(settleFtp(deleteRemoteFolder(folder + QStringLiteral("/empty [x]"), config)).ok);
        QVERIFY(!QFileInfo::exists(root + folder + QStringLiteral("/empty [x]")));
    }

    // Names on the server as other programs may have made them: those that can't be shown or joined to a path
    // as they are, and those a line break cuts into pieces, are left out; the rest are listed exactly.
    void hostileNames_data()
    {
        QTest::addColumn<bool>("sftp");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("listed");
        const QString injected = QStringLiteral("fake\ndrwxr-xr-x    2 vktest   vktest       4096 Jan  1 00:00 injected");
        for (const bool sftp : {false, true}) {
            const char* tool = sftp ? "sftp" : "ftp";
            const auto row = [&](const char* what, const QString& name, const QStringList& listed) {
                QTest::addRow("%s: %s", tool, what) << sftp << name << listed;
            };
            row("plain", QStringLiteral("plain"), {QStringLiteral("plain")});
            row("blanks and quotes", QStringLiteral("my 'site' \"2\""), {QStringLiteral("my 'site' \"2\"")});
            row("leading dash", QStringLiteral("-rf"), {QStringLiteral("-rf")});
            row("backslash", QStringLiteral("back\\slash"), {QStringLiteral("back\\slash")});
            row("accents", QString::fromUtf16(u"café"), {QString::fromUtf16(u"café")});
            row("tab", QStringLiteral("tab\there"), {});
            row("line break", QStringLiteral("new\nline"), {});
            row("escape", QStringLiteral("esc\x1bx"), {});
            row("delete", QStringLiteral("del\x7fx"), {});
            // sftp prints every name behind the folder listed, so a forged line can't pass for an entry.
            if (sftp)
                row("forged entry", injected, {});
        }
    }

    void hostileNames()
    {
        QFETCH(bool, sftp);
        QFETCH(QString, name);
        QFETCH(QStringList, listed);
        const QString unique = TestEnv::uniqueName(QStringLiteral("names"));
        const QString onDisk = (sftp ? TestEnv::ssh().dir : TestEnv::ftp().root) + QLatin1Char('/') + unique;
        const QString path = sftp ? onDisk : QLatin1Char('/') + unique;
        QVERIFY(QDir().mkpath(onDisk + QLatin1Char('/') + name));
        QVERIFY(QDir().mkpath(onDisk + QStringLiteral("/zz-last")));
        bool ok = false;
        const QList<RemoteEntry> entries = list(path, sftp ? sftpConfig() : ftpConfig(), &ok);
        QVERIFY(ok);
        QStringList names;
        for (const RemoteEntry& entry : entries) {
            QVERIFY(entry.isDirectory);
            names << entry.name;
        }
        QCOMPARE(names, listed + QStringList{QStringLiteral("zz-last")});
    }

    void ftpWrongPassword()
    {
        FTPConfig config = ftpConfig();
        config.password = QStringLiteral("wrong");
        QCOMPARE(settleFtp(testConnection(config)).ftpError, std::optional(FTPError::authenticationFailed()));
        Site site;
        ProgressLog progress;
        const FtpSettled result = settleFtp(uploadViaFTP(site.files, QStringLiteral("/pub/x"), config,
                                                         [&](int done, int total) { progress << qMakePair(done, total); }));
        // One sentence for a refused login, as over SFTP: no file named in front of it.
        QCOMPARE(result.ftpError, std::optional(FTPError::authenticationFailed()));
        QCOMPARE(progress, (ProgressLog{{0, 3}}));
        QVERIFY(!QFileInfo::exists(TestEnv::ftp().root + QStringLiteral("/pub/x")));
    }

    // A refusal of the server is told in curl's words for it, never in curl's warnings about its options.
    void ftpRefusalIsCurlsReason()
    {
        const QString folder = QLatin1Char('/') + TestEnv::uniqueName(QStringLiteral("full")) + QStringLiteral("/a/b");
        QVERIFY(QDir().mkpath(TestEnv::ftp().root + folder));
        QFile kept(TestEnv::ftp().root + folder + QStringLiteral("/kept.txt"));
        QVERIFY(kept.open(QIODevice::WriteOnly));
        kept.close();
        const FtpSettled result = settleFtp(deleteRemoteFolder(folder, ftpConfig()));
        QVERIFY(kept.exists());
        QVERIFY(result.ftpError);
        QCOMPARE(result.ftpError->kind(), FTPError::Kind::DeleteFailed);
        QVERIFY2(!result.description.contains(QLatin1String("Warning")), qPrintable(result.description));
        QCOMPARE(result.ftpError->text(), QStringLiteral("QUOT command failed with 550"));
    }

    // A folder the server doesn't have is told as missing, never as a refusal.
    void missingFolder_data()
    {
        QTest::addColumn<bool>("sftp");
        QTest::newRow("ftp") << false;
        QTest::newRow("sftp") << true;
    }
    void missingFolder()
    {
        QFETCH(bool, sftp);
        const QString unique = TestEnv::uniqueName(QStringLiteral("gone"));
        const QString base = sftp ? TestEnv::ssh().dir : QString();
        for (const QString& path : {base + QLatin1Char('/') + unique, base + QLatin1Char('/') + unique + QStringLiteral("/www/")}) {
            QList<RemoteEntry> entries;
            const FtpSettled result = settleFtp(listInto(entries, path, sftp ? sftpConfig() : ftpConfig()));
            QCOMPARE(result.ftpError, std::optional(FTPError::folderNotFound(path)));
        }
    }

    // A publish cut short leaves the site as it was, never half a file: each file goes up under a part name and
    // is renamed into place, and what a failed file left is removed. The test server cuts its connections, or
    // fails as on a full disk, 64 kB into a file stored below a folder of that name.
    void cutShortUploadKeepsTheOldFile_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("connection cut") << "vk-cut-transfer";
        QTest::newRow("disk full") << "vk-full-disk";
    }
    void cutShortUploadKeepsTheOldFile()
    {
        QFETCH(QString, fault);
        const QString folder = QLatin1Char('/') + TestEnv::uniqueName(QStringLiteral("cut")) + QLatin1Char('/') + fault;
        const QString onDisk = TestEnv::ftp().root + folder;
        writeBytes(onDisk + QStringLiteral("/big.bin"), "old\n");
        QTemporaryDir local;
        const QList<DeployFile> files = localFiles(
            local, {{QStringLiteral("a.txt"), "new\n"}, {QStringLiteral("big.bin"), QByteArray(512 * 1024, 'x')}});
        const FtpSettled result = settleFtp(uploadViaFTP(files, folder, ftpConfig()));
        QCOMPARE(result.description,
                 QStringLiteral("Failed to upload big.bin: The upload broke off before the file was complete."));
        QCOMPARE(readFile(onDisk + QStringLiteral("/a.txt")), QByteArray("new\n"));
        QCOMPARE(readFile(onDisk + QStringLiteral("/big.bin")), QByteArray("old\n"));
        QCOMPARE(namesIn(onDisk), (QStringList{QStringLiteral("a.txt"), QStringLiteral("big.bin")}));
    }

    // A name with a line break never reaches the FTP commands that rename the file into place, where its second
    // line would be a command of its own.
    void ftpNameWithLineBreakSendsNothing()
    {
        const QString folder = QLatin1Char('/') + TestEnv::uniqueName(QStringLiteral("crlf"));
        const QString onDisk = TestEnv::ftp().root + folder;
        writeBytes(onDisk + QStringLiteral("/index.html"), "kept\n");
        QTemporaryDir local;
        const QList<DeployFile> files = localFiles(local, {{QStringLiteral("a\r\nDELE index.html"), "x\n"}});
        const FtpSettled result = settleFtp(uploadViaFTP(files, folder, ftpConfig()));
        QVERIFY(result.ftpError);
        QCOMPARE(result.ftpError->kind(), FTPError::Kind::UploadFailed);
        QCOMPARE(readFile(onDisk + QStringLiteral("/index.html")), QByteArray("kept\n"));
        QCOMPARE(namesIn(onDisk), QStringList{QStringLiteral("index.html")});
    }

    // A file whose place on the server is taken (by a folder) fails under its own name, after the files before
    // it went up and before the ones after it; no part file stays behind.
    void fileInTheWayIsNamed_data()
    {
        QTest::addColumn<bool>("sftp");
        QTest::newRow("ftp") << false;
        QTest::newRow("sftp") << true;
    }
    void fileInTheWayIsNamed()
    {
        QFETCH(bool, sftp);
        const QString name = TestEnv::uniqueName(QStringLiteral("taken"));
        const QString folder = sftp ? TestEnv::ssh().dir + QLatin1Char('/') + name : QLatin1Char('/') + name;
        const QString onDisk = sftp ? folder : TestEnv::ftp().root + folder;
        // Made by the server's own user, who then writes there.
        for (const QString& made : {folder, folder + QStringLiteral("/b.txt"), folder + QStringLiteral("/b.txt/inside")})
            QVERIFY(settleFtp(createRemoteFolder(made, sftp ? sftpConfig() : ftpConfig())).ok);
        QTemporaryDir local;
        const QList<DeployFile> files = localFiles(
            local, {{QStringLiteral("a.txt"), "a\n"}, {QStringLiteral("b.txt"), "b\n"}, {QStringLiteral("c.txt"), "c\n"}});
        ProgressLog progress;
        const auto record = [&](int done, int total) { progress << qMakePair(done, total); };
        const FtpSettled result = settleFtp(sftp ? uploadViaSFTP(files, folder, sftpConfig(), record)
                                                 : uploadViaFTP(files, folder, ftpConfig(), record));
        QCOMPARE(result.description,
                 QStringLiteral("Failed to upload b.txt: The file was sent, but the server refused to put it in place. "
                                "Check that nothing else has its name."));
        QCOMPARE(progress.constLast(), qMakePair(1, 3));
        QCOMPARE(namesIn(onDisk), (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")}));
        QVERIFY(QFileInfo(onDisk + QStringLiteral("/b.txt/inside")).isDir());
    }

    // Plain FTP uses TLS whenever the server offers it: the second server requires it for the login and the data.
    void ftpOverTls()
    {
        const TestEnv::FtpAccount a = TestEnv::ftps();
        const FTPConfig config{a.host, QString::number(a.port), a.user, a.password, FTPProtocol::ftp};
        QVERIFY(QCoro::waitFor(offersEncryption(config)));
        QCOMPARE(QCoro::waitFor(offersEncryption(ftpConfig())), false);
        QVERIFY(settleFtp(testConnection(config)).ok);
        const QString folder = QLatin1Char('/') + TestEnv::uniqueName(QStringLiteral("tls"));
        Site site;
        const FtpSettled result = settleFtp(uploadViaFTP(site.files, folder, config));
        QVERIFY2(result.ok, qPrintable(result.description));
        QCOMPARE(readFile(a.root + folder + QStringLiteral("/index.html")), QByteArray("<h1>hi</h1>\n"));
        QCOMPARE(list(folder, config), (QList<RemoteEntry>{{QStringLiteral("css"), true},
                                                         {QStringLiteral("index.html"), false},
                                                         {QStringLiteral("odd \"name\" #*?.txt"), false}}));
    }

    // An SFTP server met for the first time is not trusted unseen: its fingerprint comes back to be checked,
    // and only that key, once accepted, goes into the application's own list. A changed key is refused.
    void sftpHostKeys()
    {
        const QString knownHosts = FTPService::knownHostsFile();
        QVERIFY(QFile::remove(knownHosts));
        const auto restore = qScopeGuard([&] { TestEnv::trustSshServer(knownHosts); });
        const TestEnv::ProcessResult keygen = TestEnv::runProcess(
            QStringLiteral("ssh-keygen"), {QStringLiteral("-l"), QStringLiteral("-E"), QStringLiteral("sha256"),
                                           QStringLiteral("-f"), TestEnv::ssh().knownHosts});
        QVERIFY(keygen.ok());
        const QString fingerprint = QString::fromUtf8(keygen.out).section(QLatin1Char(' '), 1, 1);
        QVERIFY(fingerprint.startsWith(QStringLiteral("SHA256:")));

        FTPConfig config = sftpConfig();
        QCOMPARE(settleFtp(testConnection(config)).ftpError, std::optional(FTPError::hostKeyUnknown(fingerprint)));
        Site site;
        const QString folder = TestEnv::ssh().dir + QLatin1Char('/') + TestEnv::uniqueName(QStringLiteral("keys"));
        QCOMPARE(settleFtp(uploadViaSFTP(site.files, folder, config)).ftpError,
                 std::optional(FTPError::hostKeyUnknown(fingerprint)));
        QVERIFY(!QFileInfo::exists(folder));
        QVERIFY(!QFileInfo::exists(TestEnv::homeDir() + QStringLiteral("/.ssh/known_hosts")));
        // Another fingerprint than the server's is not taken for it.
        config.acceptedHostKey = QStringLiteral("SHA256:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA");
        QCOMPARE(settleFtp(testConnection(config)).ftpError, std::optional(FTPError::hostKeyUnknown(fingerprint)));

        config.acceptedHostKey = fingerprint;
        QVERIFY(settleFtp(testConnection(config)).ok);
        QVERIFY(readFile(knownHosts).contains(QByteArray("ssh-ed25519")));
        config.acceptedHostKey.clear();
        QVERIFY(settleFtp(uploadViaSFTP(site.files, folder, config)).ok);
        QVERIFY(!QFileInfo::exists(TestEnv::homeDir() + QStringLiteral("/.ssh/known_hosts")));

        // The server now shows another key than the trusted one: nothing is sent.
        const TestEnv::SshAccount a = TestEnv::ssh();
        QTemporaryDir keys;
        QVERIFY(TestEnv::runProcess(QStringLiteral("ssh-keygen"),
                                    {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"),
                                     QStringLiteral("-N"), QString(), QStringLiteral("-f"), keys.filePath("other")})
                    .ok());
        const QByteArray otherKey = readFile(keys.filePath("other.pub")).split(' ').mid(0, 2).join(' ');
        QFile file(knownHosts);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QStringLiteral("[%1]:%2 ").arg(a.host).arg(a.port).toUtf8() + otherKey + "\n");
        file.close();
        const QString other = folder + QStringLiteral("-changed");
        QCOMPARE(settleFtp(uploadViaSFTP(site.files, other, config)).ftpError, std::optional(FTPError::hostKeyChanged()));
        QCOMPARE(settleFtp(deleteRemoteFolder(folder + QStringLiteral("/css"), config)).ftpError,
                 std::optional(FTPError::hostKeyChanged()));
        QVERIFY(!QFileInfo::exists(other));
        QVERIFY(QFileInfo(folder + QStringLiteral("/css")).isDir());
    }
};

QTEST_GUILESS_MAIN(TestFtpServers)
#include "test_ftp_servers.moc"
