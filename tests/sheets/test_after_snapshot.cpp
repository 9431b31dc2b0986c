// What follows a snapshot: the automatic backup to the cloud copy (against the HTTPS git server, with the
// notices on the recording notification server) and the automatic upload to the web server (FTP and SFTP).
#include "support/WidgetTestMain.h"
#include "SnapshotBench.h"
#include "design/Motion.h"
#include "git/GitError.h"
#include "git/GitSync.h"
#include "platform/Endpoints.h"
#include "projects/FolderMetadataFile.h"
#include "projects/RunningWork.h"
#include "design/Alert.h"
#include "sheets/publish/PublishFlow.h"
#include "sheets/publish/PublishAfterSnapshot.h"
#include "sheets/publish/PublishSheet.h"
#include "sheets/publish/ServerFolderPicker.h"
#include "sheets/snapshot/KelveItCompletion.h"
#include "sheets/snapshot/AfterSnapshot.h"
#include "support/TestEnv.h"
#include "support/Waits.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>

using namespace AfterSnapshot;
using namespace PublishAfterSnapshot;
using BackupHost = KelveReminderService::BackupHost;

Q_DECLARE_METATYPE(TestEnv::Host)
Q_DECLARE_METATYPE(std::optional<BackupHost>)

namespace {

QString serverHead(const QString& name)
{
    return QString::fromUtf8(TestEnv::runProcess(QStringLiteral("git"),
                                                 {QStringLiteral("-C"), TestEnv::httpsRepoFolder(name),
                                                  QStringLiteral("rev-parse"), QStringLiteral("--verify"),
                                                  QStringLiteral("--quiet"), QStringLiteral("main")})
                                 .out)
        .trimmed();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

void connectAccounts(AppSettings& settings, bool github, bool bitbucket)
{
    const QString token = TestEnv::gitToken();
    settings.setGithubToken(github ? token : QString());
    settings.setGithubUsername(github ? QStringLiteral("octo") : QString());
    settings.setBitbucketToken(bitbucket ? token : QString());
    settings.setBitbucketWorkspace(bitbucket ? QStringLiteral("team") : QString());
}

void configureServer(AppSettings& settings, FTPProtocol protocol)
{
    if (protocol == FTPProtocol::sftp) {
        const TestEnv::SshAccount a = TestEnv::ssh();
        settings.setFtpHost(QStringLiteral("  ") + a.host + QStringLiteral("\n"));
        settings.setFtpPort(QString::number(a.port));
        settings.setFtpUsername(a.user);
        settings.setFtpPassword(a.password);
    } else {
        const TestEnv::FtpAccount a = TestEnv::ftp();
        settings.setFtpHost(QStringLiteral(" ") + a.host);
        settings.setFtpPort(QString::number(a.port));
        settings.setFtpUsername(a.user);
        settings.setFtpPassword(a.password);
    }
    settings.setFtpProtocol(protocol);
}

// The server the settings point at and `folder` on it, as a publish through the sheet records them.
PublishTarget publishedTo(const AppSettings& settings, const QString& folder)
{
    return PublishTarget{::Publish::serverOf(FTPConfig{settings.ftpHost(), settings.ftpPort(), settings.ftpUsername(),
                                                       settings.ftpPassword(), settings.ftpProtocol()}),
                         folder};
}

// Publishes the project's folder through the publish sheet's flow to `remote` on the server set now.
void publishThroughTheSheet(SnapshotBench& bench, const QString& remote)
{
    const Project project = bench.stored();
    const ::Publish::Gathered gathered =
        QCoro::waitFor(::Publish::gather({project.name, project.path, project.displayPath(), QString()}));
    ::Publish::Job job;
    job.projectId = project.id;
    job.files = gathered.files;
    job.remotePath = remote;
    job.config = FTPConfig{bench.settings.ftpHost().trimmed(), bench.settings.ftpPort(), bench.settings.ftpUsername(),
                           bench.settings.ftpPassword(), bench.settings.ftpProtocol()};
    job.store = bench.context.projectStore;
    QVERIFY(QCoro::waitFor(::Publish::run(job)).published);
    QCOMPARE(bench.stored().publishedHere, std::optional(publishedTo(bench.settings, remote)));
    QCOMPARE(bench.stored().publishRemotePath, std::optional(remote));
}

// Opens the publish sheet, picks `remote` on the server set now and presses Publish; `ending` then ends the run
// as the person or the server does.
void publishInTheSheet(SnapshotBench& bench, const QString& remote, const std::function<void(PublishSheet&)>& ending)
{
    PublishSheet sheet(bench.context, bench.stored());
    sheet.show();
    QVERIFY(QTest::qWaitFor([&] { return !sheet.picker()->isLoading(); }, TestSupport::gitWaitMs));
    sheet.picker()->showState(remote, {}, std::nullopt, false);
    sheet.publish();
    ending(sheet);
}

// Where a remote folder of the test servers lies on disk, and a fresh one for a test.
QString remoteFolder(FTPProtocol protocol, QString* onDisk)
{
    const QString name = TestEnv::uniqueName(QStringLiteral("site"));
    if (protocol == FTPProtocol::sftp) {
        *onDisk = TestEnv::ssh().dir + QLatin1Char('/') + name;
        return *onDisk;
    }
    *onDisk = TestEnv::ftp().root + QStringLiteral("/pub/") + name;
    return QStringLiteral("/pub/") + name;
}

} // namespace

class AfterSnapshotTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        TestEnv::isolateProcess();
        Endpoints::set(QStringLiteral("githubWebHost"), TestEnv::hostName(TestEnv::Host::GitHub));
        Endpoints::set(QStringLiteral("bitbucketWebHost"), TestEnv::hostName(TestEnv::Host::Bitbucket));
        Motion::setReduceMotionOverride(true);
        QVERIFY(TestEnv::trustSshServer(FTPService::knownHostsFile()));
    }

    // Which remote gets a backup and with which account's token: https on the configured host only, with that
    // host's account connected.
    void backupChoice_data()
    {
        QTest::addColumn<QString>("remote");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("github");
        QTest::addColumn<bool>("bitbucket");
        QTest::addColumn<std::optional<BackupHost>>("expected");
        const QString gh = TestEnv::hostName(TestEnv::Host::GitHub);
        const QString bb = TestEnv::hostName(TestEnv::Host::Bitbucket);
        const std::optional<BackupHost> none;
        QTest::newRow("github") << "https://" + gh + ":8443/o/r.git" << true << true << false
                                << std::optional(BackupHost::GitHub);
        QTest::newRow("github, host in capitals") << "https://" + gh.toUpper() + "/o/r.git" << true << true << false
                                                  << std::optional(BackupHost::GitHub);
        QTest::newRow("scheme in capitals") << "HTTPS://" + gh + "/o/r.git" << true << true << true << none;
        QTest::newRow("bitbucket") << "https://" + bb + "/o/r.git" << true << false << true
                                   << std::optional(BackupHost::Bitbucket);
        QTest::newRow("backup off") << "https://" + gh + "/o/r.git" << false << true << true << none;
        QTest::newRow("github not connected") << "https://" + gh + "/o/r.git" << true << false << true << none;
        QTest::newRow("bitbucket with only github connected") << "https://" + bb + "/o/r.git" << true << true << false
                                                              << none;
        QTest::newRow("plain http") << "http://" + gh + "/o/r.git" << true << true << true << none;
        QTest::newRow("scp form") << "git@" + gh + ":o/r.git" << true << true << true << none;
        QTest::newRow("ssh url") << "ssh://git@" + gh + "/o/r.git" << true << true << true << none;
        QTest::newRow("host as a prefix") << "https://" + gh + ".evil.example/o/r.git" << true << true << true << none;
        QTest::newRow("host in the path") << "https://evil.example/" + gh + "/r.git" << true << true << true << none;
        QTest::newRow("host as the user") << "https://" + gh + "@evil.example/r.git" << true << true << true << none;
        QTest::newRow("other host") << "https://git.example.org/o/r.git" << true << true << true << none;
        QTest::newRow("no remote") << "" << true << true << true << none;
    }
    void backupChoice()
    {
        QFETCH(QString, remote);
        QFETCH(bool, enabled);
        QFETCH(bool, github);
        QFETCH(bool, bitbucket);
        QFETCH(std::optional<BackupHost>, expected);
        AppSettings settings;
        QVERIFY(QCoro::waitFor(settings.whenLoaded(std::chrono::seconds(20))));
        settings.setAutoBackupEnabled(enabled);
        settings.setGithubToken(github ? QStringLiteral("gh-token") : QString());
        settings.setGithubUsername(github ? QStringLiteral("octo") : QString());
        settings.setBitbucketToken(bitbucket ? QStringLiteral("bb-token") : QString());
        settings.setBitbucketWorkspace(bitbucket ? QStringLiteral("team") : QString());
        Project project;
        project.id = QUuid::createUuid();
        project.name = QStringLiteral("Site");
        project.path = QStringLiteral("/tmp/site");
        if (!remote.isEmpty())
            project.remoteURL = remote;
        const std::optional<Backup> backup = backupFor(project, std::nullopt, settings);
        QCOMPARE(backup.has_value(), expected.has_value());
        if (!backup)
            return;
        QCOMPARE(backup->host, *expected);
        QCOMPARE(backup->token, *expected == BackupHost::GitHub ? QStringLiteral("gh-token") : QStringLiteral("bb-token"));
        QCOMPARE(backup->remoteURL, remote);
        QCOMPARE(backup->folder, project.path);

        // Shared while the sheet was open: the store's record brings the remote.
        Project unshared = project;
        unshared.remoteURL.reset();
        QVERIFY(!backupFor(unshared, std::nullopt, settings));
        const std::optional<Backup> fromStore = backupFor(unshared, project, settings);
        QVERIFY(fromStore);
        QCOMPARE(fromStore->remoteURL, remote);
    }

    // Git's own texts decide the sentence; a number in an address or a name is not a refused login.
    void failureSentences_data()
    {
        QTest::addColumn<QString>("gitText");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("authentication failed")
            << "remote: Invalid credentials\nfatal: Authentication failed for 'https://github.com/o/r.git/'"
            << accessKeySentence;
        QTest::newRow("403 status") << "fatal: unable to access 'https://github.com/o/r.git/': The requested URL "
                                       "returned error: 403"
                                    << accessKeySentence;
        QTest::newRow("401 status") << "error: RPC failed; HTTP 401 curl 22 The requested URL returned error: 401"
                                    << accessKeySentence;
        QTest::newRow("no user name") << "fatal: could not read Username for 'https://github.com': terminal prompts "
                                         "disabled"
                                      << accessKeySentence;
        QTest::newRow("403 in an address")
            << "fatal: unable to access 'https://github.com/team403/r.git/': Could not resolve host: github.com"
            << offlineSentence;
        QTest::newRow("network unreachable") << "fatal: unable to access 'https://github.com/o/r.git/': Failed to "
                                                "connect to github.com port 443: Network is unreachable"
                                             << offlineSentence;
        QTest::newRow("rejected, 401 in a branch name")
            << "To https://github.com/o/r.git\n ! [rejected]        fix-401 -> fix-401 (fetch first)\nerror: "
               "failed to push some refs to 'https://github.com/o/r.git'"
            << newerChangesSentence;
        QTest::newRow("non-fast-forward") << "hint: Updates were rejected because the tip of your current branch is "
                                             "behind (non-fast-forward)"
                                          << newerChangesSentence;
        QTest::newRow("anything else") << "fatal: the remote end hung up unexpectedly" << notThroughSentence;
    }
    void failureSentences()
    {
        QFETCH(QString, gitText);
        QFETCH(QString, sentence);
        QCOMPARE(backupFailureSentence(gitText), sentence);
        QCOMPARE(backupFailureSentence(std::make_exception_ptr(GitError::commandFailed(gitText))), sentence);
    }

    void failureSentencesForOtherErrors()
    {
        // Only a git command failure is read; its text in any other error counts for nothing.
        QCOMPARE(backupFailureSentence(std::make_exception_ptr(GitError::timeout())), notThroughSentence);
        QCOMPARE(backupFailureSentence(std::make_exception_ptr(GitError::invalidInput(
                     QStringLiteral("Invalid remote URL")))),
                 notThroughSentence);
        QCOMPARE(backupFailureSentence(std::make_exception_ptr(std::runtime_error("authentication 403"))),
                 notThroughSentence);
    }

    // Every push waits for the settings commit under way in its folder: the cloud gets it with the rest.
    void pushTakesTheSettingsCommitUnderWay_data()
    {
        QTest::addColumn<QString>("push");
        for (const char* push : {"current branch", "every branch", "a named branch"})
            QTest::newRow(push) << QString::fromLatin1(push);
    }
    void pushTakesTheSettingsCommitUnderWay()
    {
        QFETCH(QString, push);
        SnapshotBench bench;
        const QString name = TestEnv::uniqueName();
        const QString url = TestEnv::createHttpsRepo(name, TestEnv::Host::GitHub);
        QTRY_COMPARE_WITH_TIMEOUT(FolderMetadataFile::commitsInFlight(), 0, TestSupport::gitWaitMs);
        bench.repo.commitFile(QStringLiteral(".gitignore"), "own\n", QStringLiteral("Own ignore file"));
        // The person's own filter makes the commit take a second: a push that did not wait would leave it behind.
        const QString attributes = TestEnv::homeDir() + QStringLiteral("/slow-attributes");
        QFile file(attributes);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(".gitignore filter=slow\n") > 0);
        file.close();
        bench.repo.git({"config", "--global", "filter.slow.clean", "sleep 1; cat"});
        bench.repo.git({"config", "--global", "core.attributesFile", attributes});
        const auto restore = qScopeGuard([&] {
            bench.repo.git({"config", "--global", "--unset", "core.attributesFile"});
            bench.repo.git({"config", "--global", "--remove-section", "filter.slow"});
        });
        QVERIFY(!FolderMetadataFile::ensureIgnored(bench.repo.path()).isEmpty());
        const QString folder = bench.repo.path();
        if (push == QLatin1String("current branch"))
            QCoro::waitFor(GitService::push(folder, url, TestEnv::gitToken()));
        else if (push == QLatin1String("every branch"))
            QCoro::waitFor(GitService::pushAll(folder, url, TestEnv::gitToken()));
        else
            QCoro::waitFor(GitService::pushBranch(folder, url, TestEnv::gitToken(), QStringLiteral("main")));
        QCOMPARE(bench.repo.git({"log", "-1", "--format=%s"}), FolderMetadataFile::commitMessage);
        QCOMPARE(serverHead(name), bench.repo.head());
    }

    // A backup through the sheet to each host: the token goes to its own host, the record is updated and the
    // earlier failure cleared, and the success notice names the host when its switch is on.
    void backupAfterSnapshot_data()
    {
        QTest::addColumn<TestEnv::Host>("host");
        QTest::addColumn<bool>("notifySucceeded");
        QTest::addColumn<QString>("notice");
        // The settings commit made before the snapshot goes into the backup as well.
        QTest::addColumn<bool>("ignoreFileLacksEntry");
        QTest::newRow("github, notice on") << TestEnv::Host::GitHub << true << "“%1” backed up to GitHub ✓" << false;
        QTest::newRow("github, notice off") << TestEnv::Host::GitHub << false << "" << false;
        QTest::newRow("bitbucket, notice on")
            << TestEnv::Host::Bitbucket << true << "“%1” backed up to Bitbucket ✓" << false;
        QTest::newRow("github, ignore file lacks an entry") << TestEnv::Host::GitHub << false << "" << true;
    }
    void backupAfterSnapshot()
    {
        QFETCH(TestEnv::Host, host);
        QFETCH(bool, notifySucceeded);
        QFETCH(QString, notice);
        QFETCH(bool, ignoreFileLacksEntry);
        SnapshotBench bench;
        const QString name = TestEnv::uniqueName();
        const QString url = TestEnv::createHttpsRepo(name, host);
        bench.project.name = name;
        bench.context.projectStore->setProjects({bench.project});
        bench.context.projectStore->setLastBackupError(bench.project.id, QStringLiteral("An earlier failure"));
        bench.settings.setAutoBackupEnabled(true);
        bench.settings.setNotifyBackupSucceeded(notifySucceeded);
        connectAccounts(bench.settings, true, true);
        if (ignoreFileLacksEntry) {
            QTRY_COMPARE_WITH_TIMEOUT(FolderMetadataFile::commitsInFlight(), 0, TestSupport::gitWaitMs);
            bench.repo.commitFile(QStringLiteral(".gitignore"), ".vimbokelve.json\n.claude/\n",
                                  QStringLiteral("Own ignore file"));
        }

        // The sheet was opened before the project was shared: the store's record has the remote.
        auto sheet = bench.kelved(bench.project);
        Project shared = bench.stored();
        shared.remoteURL = url;
        bench.context.projectStore->setProjects({shared});
        sheet->pressDone();
        QTRY_VERIFY_WITH_TIMEOUT(bench.stored().lastBackedUpAt.has_value(), TestSupport::gitWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(sheet.isNull(), TestSupport::gitWaitMs);

        if (ignoreFileLacksEntry) {
            // The settings commit went in before the snapshot: the snapshot is the newest commit, and backed up.
            QTRY_COMPARE_WITH_TIMEOUT(FolderMetadataFile::commitsInFlight(), 0, TestSupport::gitWaitMs);
            QCOMPARE(bench.repo.git({"log", "-1", "--format=%s", "HEAD~1"}), FolderMetadataFile::commitMessage);
            QVERIFY(bench.repo.git({"log", "-1", "--format=%s"}) != FolderMetadataFile::commitMessage);
        }
        QCOMPARE(serverHead(name), bench.repo.head());
        const Project stored = bench.stored();
        QVERIFY(stored.isSynced);
        QCOMPARE(stored.remoteURL, std::optional(url));
        QCOMPARE(stored.lastBackupError, std::nullopt);
        const QString fixedUser = host == TestEnv::Host::GitHub ? QStringLiteral("x-access-token")
                                                                : QStringLiteral("x-bitbucket-api-token-auth");
        const QList<TestEnv::AuthRecord> log = TestEnv::authLog(name);
        QVERIFY(std::any_of(log.begin(), log.end(), [&](const TestEnv::AuthRecord& r) {
            return r.accepted && r.user == fixedUser && r.password == TestEnv::gitToken();
        }));
        QCOMPARE(noticesFor(name), notice.isEmpty() ? QStringList{} : QStringList{notice.arg(name)});
    }

    // Failed backups leave the sentence on the project and, with the failure switch on, a notice.
    void backupFailures_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("notifyFailed");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("token refused") << "wrong token" << true << accessKeySentence;
        QTest::newRow("rejected push") << "rejected" << true << newerChangesSentence;
        QTest::newRow("unreachable server") << "unreachable" << true << offlineSentence;
        QTest::newRow("rejected, notice off") << "rejected" << false << newerChangesSentence;
    }
    void backupFailures()
    {
        QFETCH(QString, how);
        QFETCH(bool, notifyFailed);
        QFETCH(QString, sentence);
        SnapshotBench bench;
        const QString name = TestEnv::uniqueName();
        QString url = TestEnv::createHttpsRepo(name);
        QString token = TestEnv::gitToken();
        if (how == "wrong token") {
            token = QStringLiteral("expired-token");
        } else if (how == "rejected") {
            // Another device pushed first.
            GitFixture other;
            other.commitFile(QStringLiteral("other.txt"), "other\n", QStringLiteral("From another device"));
            QVERIFY(other.run(TestEnv::gitCredentialArgs() + QStringList{"push", url, "HEAD:main"}).ok());
        } else {
            url = QStringLiteral("https://%1:1/%2.git").arg(TestEnv::hostName(TestEnv::Host::GitHub), name);
        }
        const QString serverBefore = serverHead(name);
        bench.project.name = name;
        bench.project.remoteURL = url;
        bench.context.projectStore->setProjects({bench.project});
        bench.settings.setNotifyBackupFailed(notifyFailed);

        const Backup backup{bench.repo.path(), url, token, BackupHost::GitHub, bench.project.id, name};
        QCoro::waitFor(autoBackup(backup, bench.context.projectStore, bench.context.settings));
        const Project stored = bench.stored();
        QCOMPARE(stored.lastBackupError, std::optional(sentence));
        QVERIFY(!stored.lastBackedUpAt);
        QCOMPARE(serverHead(name), serverBefore);
        QCOMPARE(noticesFor(name),
                 notifyFailed ? QStringList{QStringLiteral("Backup didn’t go through")} : QStringList{});
        if (how == "wrong token") {
            for (const TestEnv::AuthRecord& r : TestEnv::authLog(name))
                QVERIFY(!r.accepted);
        }
    }

    // A folder's backups take turns: one asked for while another pushes joins it, which pushes again with the
    // newer values, so the last outcome recorded is the newest one's and no failure lands after a later success.
    void backupsOfAFolderTakeTurns_data()
    {
        QTest::addColumn<bool>("sharedMeanwhile"); // else a second automatic backup is asked for
        QTest::newRow("a later backup joins") << false;
        QTest::newRow("a share from the sheet went through meanwhile") << true;
    }
    void backupsOfAFolderTakeTurns()
    {
        QFETCH(bool, sharedMeanwhile);
        SnapshotBench bench;
        const QString name = TestEnv::uniqueName();
        const QString url = TestEnv::createHttpsRepo(name);
        bench.project.name = name;
        bench.project.remoteURL = url;
        bench.context.projectStore->setProjects({bench.project});
        bench.settings.setNotifyBackupFailed(false);
        bench.settings.setNotifyBackupSucceeded(false);

        const Backup refused{bench.repo.path(), url, QStringLiteral("expired-token"), BackupHost::GitHub,
                             bench.project.id, name};
        QCoro::Task<> first = autoBackup(refused, bench.context.projectStore, bench.context.settings);
        QVERIFY(!first.isReady());
        QCOMPARE(RunningWork::shared().items(),
                 (QList<RunningWork::Item>{{RunningWork::Kind::Backup, name}})); // quitting asks meanwhile
        if (sharedMeanwhile) {
            bench.context.projectStore->markBackedUp(bench.project.id, url, QDateTime::currentDateTimeUtc());
        } else {
            bench.repo.commitFile(QStringLiteral("second.txt"), "second\n", QStringLiteral("Second snapshot"));
            Backup accepted = refused;
            accepted.token = TestEnv::gitToken();
            QCoro::Task<> second = autoBackup(accepted, bench.context.projectStore, bench.context.settings);
            QVERIFY(second.isReady()); // joined the running one
        }

        QCoro::waitFor(std::move(first));
        if (!sharedMeanwhile)
            QCOMPARE(serverHead(name), bench.repo.head());
        const Project stored = bench.stored();
        QVERIFY(stored.lastBackedUpAt);
        QCOMPARE(stored.lastBackupError, std::nullopt);
        QVERIFY(RunningWork::shared().isIdle());
    }

    // The folder to publish stays inside the project folder.
    void publishFolders_data()
    {
        QTest::addColumn<QString>("subPath");
        QTest::addColumn<QString>("expected"); // relative to the project folder; "-" for none
        QTest::newRow("whole folder") << "" << "";
        QTest::newRow("sub-folder") << "site" << "site";
        QTest::newRow("nested, with dots") << "./site/../site/www" << "site/www";
        QTest::newRow("climbs out") << "../elsewhere" << "-";
        QTest::newRow("absolute") << "/etc" << "-";
        QTest::newRow("link out of the folder") << "outside" << "-";
        QTest::newRow("missing") << "nothing-here" << "-";
    }
    void publishFolders()
    {
        QFETCH(QString, subPath);
        QFETCH(QString, expected);
        QTemporaryDir parent;
        const QString root = parent.filePath(QStringLiteral("project"));
        QVERIFY(QDir().mkpath(root + QStringLiteral("/site/www")));
        QVERIFY(QDir().mkpath(parent.filePath(QStringLiteral("elsewhere"))));
        QVERIFY(QFile::link(parent.filePath(QStringLiteral("elsewhere")), root + QStringLiteral("/outside")));
        const std::optional<QString> folder = publishFolder(root, subPath);
        if (expected == "-") {
            QCOMPARE(folder, std::nullopt);
            return;
        }
        const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
        QCOMPARE(folder, std::optional(expected.isEmpty() ? canonicalRoot : canonicalRoot + u'/' + expected));
    }

    // Publishing after a snapshot only when the server is configured, publishing is on and the project was
    // published before.
    void publishChoice_data()
    {
        QTest::addColumn<bool>("configured");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("published");
        QTest::addColumn<bool>("expected");
        QTest::newRow("all three") << true << true << true << true;
        QTest::newRow("not configured") << false << true << true << false;
        QTest::newRow("publishing off") << true << false << true << false;
        QTest::newRow("never published") << true << true << false << false;
    }
    void publishChoice()
    {
        QFETCH(bool, configured);
        QFETCH(bool, enabled);
        QFETCH(bool, published);
        QFETCH(bool, expected);
        SnapshotBench bench;
        configureServer(bench.settings, FTPProtocol::sftp);
        if (!configured)
            bench.settings.setFtpPassword(QString());
        bench.settings.setAutoPublishEnabled(enabled);
        Project project = bench.project;
        if (published) {
            project.lastPublishedAt = QDateTime::currentDateTimeUtc().addDays(-1);
            project.publishedHere = publishedTo(bench.settings, QStringLiteral("/www"));
        }
        // Chosen in the sheet afterwards, but never published to: the automatic publish keeps to its record.
        project.publishRemotePath = QStringLiteral("/elsewhere");
        const std::optional<PublishAfterSnapshot::Publish> publish = publishFor(project, bench.settings);
        QCOMPARE(publish.has_value(), expected);
        if (!publish)
            return;
        const TestEnv::SshAccount account = TestEnv::ssh();
        QCOMPARE(publish->config.host, account.host); // trimmed
        QVERIFY(publish->config.ftpProtocol == FTPProtocol::sftp);
        QCOMPARE(publish->remotePath, QStringLiteral("/www"));
        QCOMPARE(publish->folder, QFileInfo(bench.repo.path()).canonicalFilePath());
    }

    // Through the sheet: the whole folder, or its publish sub-folder, lands on the server and the time is
    // recorded, after the sheet has closed.
    void publishAfterSnapshot_data()
    {
        QTest::addColumn<FTPProtocol>("protocol");
        QTest::addColumn<QString>("outputPath");
        QTest::newRow("ftp, whole folder") << FTPProtocol::ftp << "";
        QTest::newRow("sftp, whole folder") << FTPProtocol::sftp << "";
        QTest::newRow("ftp, sub-folder") << FTPProtocol::ftp << "public";
        QTest::newRow("sftp, sub-folder") << FTPProtocol::sftp << "public";
    }
    void publishAfterSnapshot()
    {
        QFETCH(FTPProtocol, protocol);
        QFETCH(QString, outputPath);
        SnapshotBench bench;
        bench.repo.write(QStringLiteral("public/app.js"), "run()\n"); // saved by the snapshot below
        configureServer(bench.settings, protocol);
        bench.settings.setAutoPublishEnabled(true);
        QString onDisk;
        const QDateTime before = QDateTime::currentDateTimeUtc().addDays(-1);
        bench.project.lastPublishedAt = before;
        bench.project.publishRemotePath = remoteFolder(protocol, &onDisk);
        bench.project.publishedHere = publishedTo(bench.settings, *bench.project.publishRemotePath);
        if (!outputPath.isEmpty())
            bench.project.publishOutputPath = outputPath;
        bench.context.projectStore->setProjects({bench.project});

        auto sheet = bench.kelved();
        sheet->pressDone();
        QTRY_VERIFY_WITH_TIMEOUT(sheet.isNull(), TestSupport::gitWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(bench.stored().lastPublishedAt > before, TestSupport::gitWaitMs);
        if (outputPath.isEmpty()) {
            QCOMPARE(readFile(onDisk + QStringLiteral("/index.html")), QByteArray("<h1>hi</h1>\n"));
            QCOMPARE(readFile(onDisk + QStringLiteral("/public/app.js")), QByteArray("run()\n"));
            QCOMPARE(readFile(onDisk + QStringLiteral("/page-0.html")), QByteArray("<p>new</p>\n"));
            QVERIFY(!QFile::exists(onDisk + QStringLiteral("/.gitignore")));
        } else {
            QCOMPARE(readFile(onDisk + QStringLiteral("/app.js")), QByteArray("run()\n"));
            QVERIFY(!QFile::exists(onDisk + QStringLiteral("/index.html")));
        }
    }

    // Nothing to publish, or a failed upload: nothing recorded, nothing reported.
    void publishWithoutResult_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("empty after filtering") << "empty";
        QTest::newRow("login refused") << "wrong password";
    }
    void publishWithoutResult()
    {
        QFETCH(QString, how);
        SnapshotBench bench;
        QString onDisk;
        PublishAfterSnapshot::Publish publish{bench.repo.path(), remoteFolder(FTPProtocol::ftp, &onDisk),
                        FTPConfig{TestEnv::ftp().host, QString::number(TestEnv::ftp().port), TestEnv::ftp().user,
                                  TestEnv::ftp().password, FTPProtocol::ftp},
                        bench.project.id, bench.repo.path(), QString(), bench.project.name};
        if (how == "empty") {
            QTemporaryDir empty;
            writeFile(empty.filePath(QStringLiteral(".hidden")), "x");
            writeFile(empty.filePath(QStringLiteral("node_modules/lib.js")), "x");
            publish.folder = empty.path();
            publish.projectFolder = empty.path();
            QCoro::waitFor(autoPublish(publish, bench.context.projectStore));
        } else {
            publish.config.password = QStringLiteral("wrong");
            QCoro::waitFor(autoPublish(publish, bench.context.projectStore));
        }
        QCOMPARE(bench.stored().lastPublishedAt, std::nullopt);
        QVERIFY(!QFileInfo::exists(onDisk + QStringLiteral("/index.html")));
        QCOMPARE(noticesFor(bench.project.name), QStringList{});
    }

    // The automatic publish holds back what the publish sheet holds back: files the key scan flags and files the
    // ignore rules leave out stay off the server.
    void publishAfterSnapshotHoldsBack_data()
    {
        QTest::addColumn<FTPProtocol>("protocol");
        QTest::newRow("ftp") << FTPProtocol::ftp;
        QTest::newRow("sftp") << FTPProtocol::sftp;
    }
    void publishAfterSnapshotHoldsBack()
    {
        QFETCH(FTPProtocol, protocol);
        SnapshotBench bench;
        bench.repo.write(QStringLiteral(".gitignore"), ".vimbokelve.json\n.vimbokelve/\n*.log\nprivate/\nid_rsa\n");
        bench.repo.write(QStringLiteral("deploy.pem"),
                         "-----BEGIN RSA PRIVATE KEY-----\nMIIEowIBAAKCAQEA\n-----END RSA PRIVATE KEY-----\n");
        bench.repo.commit(QStringLiteral("Keys and rules"));
        bench.repo.write(QStringLiteral("id_rsa"),
                         "-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEAAAAA\n-----END OPENSSH PRIVATE KEY-----\n");
        bench.repo.write(QStringLiteral("deploy_key"),
                         "-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEAAAAA\n-----END OPENSSH PRIVATE KEY-----\n");
        bench.repo.write(QStringLiteral("debug.log"), "password=hunter2\n");
        bench.repo.write(QStringLiteral("private/notes.txt"), "mine\n");
        configureServer(bench.settings, protocol);
        bench.settings.setAutoPublishEnabled(true);
        QString onDisk;
        const QDateTime before = QDateTime::currentDateTimeUtc().addDays(-1);
        bench.project.lastPublishedAt = before;
        bench.project.publishRemotePath = remoteFolder(protocol, &onDisk);
        bench.project.publishedHere = publishedTo(bench.settings, *bench.project.publishRemotePath);
        bench.context.projectStore->setProjects({bench.project});

        auto sheet = bench.kelved();
        sheet->pressDone();
        QTRY_VERIFY_WITH_TIMEOUT(bench.stored().lastPublishedAt > before, TestSupport::gitWaitMs);
        QCOMPARE(readFile(onDisk + QStringLiteral("/index.html")), QByteArray("<h1>hi</h1>\n"));
        QCOMPARE(readFile(onDisk + QStringLiteral("/page-0.html")), QByteArray("<p>new</p>\n"));
        QVERIFY(!QFileInfo::exists(onDisk + QStringLiteral("/deploy.pem")));
        QVERIFY(!QFileInfo::exists(onDisk + QStringLiteral("/id_rsa")));
        QVERIFY(!QFileInfo::exists(onDisk + QStringLiteral("/deploy_key")));
        QVERIFY(!QFileInfo::exists(onDisk + QStringLiteral("/debug.log")));
        QVERIFY(!QFileInfo::exists(onDisk + QStringLiteral("/private")));
    }

    // A publishing record that came only with the folder file starts no automatic publish; a publish through
    // the sheet on this machine does.
    void folderFileRecordWaitsForTheSheet()
    {
        SnapshotBench bench;
        configureServer(bench.settings, FTPProtocol::ftp);
        bench.settings.setAutoPublishEnabled(true);
        QString onDisk;
        const QString remote = remoteFolder(FTPProtocol::ftp, &onDisk);
        writeFile(bench.repo.filePath(QStringLiteral(".vimbokelve.json")),
                  QStringLiteral("{\"name\": \"Copied\", \"isSynced\": false, \"lastPublishedAt\": "
                                 "\"2026-01-02T03:04:05Z\", \"publishRemotePath\": \"%1\"}")
                      .arg(remote)
                      .toUtf8());
        bench.context.projectStore->setProjects({});
        const Project imported = QCoro::waitFor(bench.context.projectStore->importProject(bench.repo.path()));
        QVERIFY(imported.isPublished());
        QCOMPARE(imported.publishRemotePath, std::optional(remote));
        QVERIFY(!imported.publishedHere);
        QCOMPARE(publishFor(imported, bench.settings).has_value(), false);

        // Kelved with the copied record: nothing goes to the server.
        auto sheet = bench.kelved(imported);
        sheet->pressDone();
        QTRY_VERIFY_WITH_TIMEOUT(sheet.isNull(), TestSupport::gitWaitMs);
        QTest::qWait(3000);
        QVERIFY(!QFileInfo::exists(onDisk + QStringLiteral("/index.html")));

        // Once through the sheet's flow, the record is the person's own.
        const ::Publish::Gathered gathered = QCoro::waitFor(
            ::Publish::gather({imported.name, imported.path, imported.displayPath(), QString()}));
        ::Publish::Job job;
        job.projectId = imported.id;
        job.files = gathered.files;
        job.remotePath = remote;
        job.config = publishFor([&] { Project p = imported; p.publishedHere = publishedTo(bench.settings, remote); return p; }(),
                                bench.settings)->config;
        job.store = bench.context.projectStore;
        QVERIFY(QCoro::waitFor(::Publish::run(job)).published);
        QCOMPARE(bench.context.projectStore->project(imported.id)->publishedHere,
                 std::optional(publishedTo(bench.settings, remote)));
        QVERIFY(publishFor(*bench.context.projectStore->project(imported.id), bench.settings).has_value());
    }

    // A publish record holds for the server it was made on: host, port, protocol and user name as set now. A
    // record from before that names no server counts as none.
    void publishHoldsForItsServer_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<bool>("expected");
        QTest::newRow("this server") << "same" << true;
        QTest::newRow("this server, written otherwise") << "same, other spelling" << true;
        QTest::newRow("another host") << "host" << false;
        QTest::newRow("another port") << "port" << false;
        QTest::newRow("another protocol") << "protocol" << false;
        QTest::newRow("another user") << "user" << false;
        QTest::newRow("stored before servers were recorded") << "old" << false;
        QTest::newRow("stored before folders were recorded") << "no folder" << false;
    }
    void publishHoldsForItsServer()
    {
        QFETCH(QString, record);
        QFETCH(bool, expected);
        SnapshotBench bench;
        configureServer(bench.settings, FTPProtocol::ftp);
        bench.settings.setAutoPublishEnabled(true);
        Project project = bench.project;
        project.lastPublishedAt = QDateTime::currentDateTimeUtc().addDays(-1);
        const TestEnv::FtpAccount a = TestEnv::ftp();
        FTPConfig config{a.host, QString::number(a.port), a.user, a.password, FTPProtocol::ftp};
        if (record == "same, other spelling")
            config.host = QStringLiteral("FTP://") + a.host + QStringLiteral("/");
        else if (record == "host")
            config.host = QStringLiteral("localhost");
        else if (record == "port")
            config.port = QString::number(TestEnv::ftps().port);
        else if (record == "protocol")
            config.ftpProtocol = FTPProtocol::sftp;
        else if (record == "user")
            config.username = a.user + QStringLiteral("2");
        project.publishedHere = PublishTarget{::Publish::serverOf(config), QStringLiteral("/www")};
        if (record == "old" || record == "no folder") {
            QJsonObject stored = project.toJson();
            QJsonObject server = stored.value(QStringLiteral("publishedHere")).toObject();
            server.remove(QStringLiteral("folder"));
            stored.insert(QStringLiteral("publishedHere"), record == "old" ? QJsonValue(true) : QJsonValue(server));
            project = *Project::fromJson(stored);
            QVERIFY(!project.publishedHere);
        }
        QCOMPARE(publishFor(project, bench.settings).has_value(), expected);
    }

    // The automatic publish goes where the sheet last published, server and folder together: a folder only chosen
    // in the sheet on another server (its run called off at the private-file question, or failed there) never
    // becomes its target. Back on the first server, a snapshot updates that server's folder and makes nothing
    // else there.
    void publishFollowsTheSheetsLastUpload_data()
    {
        QTest::addColumn<FTPProtocol>("other");
        QTest::addColumn<QString>("how");
        for (const FTPProtocol other : {FTPProtocol::ftp, FTPProtocol::sftp}) {
            for (const char* how : {"called off", "failed"})
                QTest::addRow("%s, %s", other == FTPProtocol::sftp ? "SFTP server" : "second FTP server", how)
                    << other << QString::fromLatin1(how);
        }
    }
    void publishFollowsTheSheetsLastUpload()
    {
        QFETCH(FTPProtocol, other);
        QFETCH(QString, how);
        SnapshotBench bench;
        configureServer(bench.settings, FTPProtocol::ftp);
        bench.settings.setAutoPublishEnabled(true);
        QString siteOnDisk;
        const QString site = remoteFolder(FTPProtocol::ftp, &siteOnDisk);
        publishInTheSheet(bench, site, [](PublishSheet& sheet) {
            QVERIFY(QTest::qWaitFor([&] { return sheet.isComplete(); }, TestSupport::gitWaitMs));
        });
        QVERIFY(QFileInfo::exists(siteOnDisk + QStringLiteral("/index.html")));

        configureServer(bench.settings, other);
        if (other == FTPProtocol::ftp)
            bench.settings.setFtpPort(QString::number(TestEnv::ftps().port));
        QString otherOnDisk;
        const QString otherSite = remoteFolder(other, &otherOnDisk);
        if (how == "called off") {
            bench.repo.write(QStringLiteral("deploy.pem"),
                             "-----BEGIN RSA PRIVATE KEY-----\nMIIEowIBAAKCAQEA\n-----END RSA PRIVATE KEY-----\n");
            bench.repo.commit(QStringLiteral("Key"));
        } else {
            writeFile(otherOnDisk, "a file where the folder would be\n"); // no folder can be made there
        }
        publishInTheSheet(bench, otherSite, [&](PublishSheet& sheet) {
            if (how == "called off") {
                Alert* alert = nullptr;
                QVERIFY(QTest::qWaitFor([&] {
                    alert = sheet.findChild<Alert*>(QStringLiteral("heldBackAlert"));
                    return alert && alert->isVisible();
                }, TestSupport::gitWaitMs));
                alert->findChild<QAbstractButton*>(QStringLiteral("cancelPublish"))->click();
                QVERIFY(QTest::qWaitFor([&] { return !sheet.isPublishing(); }, TestSupport::gitWaitMs));
            } else {
                QVERIFY(QTest::qWaitFor([&] { return sheet.errorMessage().has_value(); }, TestSupport::gitWaitMs));
            }
            QVERIFY(!sheet.isComplete());
        });

        configureServer(bench.settings, FTPProtocol::ftp);
        const QDateTime before = *bench.stored().lastPublishedAt;
        auto sheet = bench.kelved();
        sheet->pressDone();
        QTRY_VERIFY_WITH_TIMEOUT(bench.stored().lastPublishedAt > before, TestSupport::gitWaitMs);
        QCOMPARE(readFile(siteOnDisk + QStringLiteral("/page-0.html")), QByteArray("<p>new</p>\n"));
        const QString otherOnFirst = TestEnv::ftp().root + otherSite;
        if (other == FTPProtocol::ftp && how == "failed")
            QVERIFY(QFileInfo(otherOnFirst).isFile()); // the same place: still the file put in the way
        else
            QVERIFY(!QFileInfo::exists(otherOnFirst));
    }

    // A kelve while automatic publishing waits for a first publish to the server now set says so in the
    // completion view, once; after that publish the view says nothing and the upload follows.
    void completionTellsOnceThatPublishingWaits()
    {
        SnapshotBench bench;
        configureServer(bench.settings, FTPProtocol::ftp);
        bench.settings.setAutoPublishEnabled(true);
        QString siteOnDisk;
        publishThroughTheSheet(bench, remoteFolder(FTPProtocol::ftp, &siteOnDisk));
        auto sheet = bench.kelved();
        QCOMPARE(sheet->findChild<KelveItCompletion*>()->publishNote(), QString());
        sheet->pressDone();

        configureServer(bench.settings, FTPProtocol::sftp);
        for (const bool first : {true, false}) {
            sheet = bench.kelved();
            QCOMPARE(sheet->findChild<KelveItCompletion*>()->publishNote(),
                     first ? PublishAfterSnapshot::waitingSentence() : QString());
            QCOMPARE(sheet->findChild<QWidget*>(QStringLiteral("publishWaitsNote"))->isVisibleTo(sheet), first);
            sheet->pressDone();
        }
        QString newOnDisk;
        publishThroughTheSheet(bench, remoteFolder(FTPProtocol::sftp, &newOnDisk));
        sheet = bench.kelved();
        QCOMPARE(sheet->findChild<KelveItCompletion*>()->publishNote(), QString());
    }

    // After the server changed, a snapshot uploads nothing to the new one (no folder made there, no publish
    // recorded) until the person publishes through the sheet; then the automatic publish goes to the new server.
    void serverChangeWaitsForTheSheet_data()
    {
        QTest::addColumn<FTPProtocol>("protocol");
        QTest::addColumn<bool>("tls");
        // The second FTP server shares the first one's folder on disk: an upload there would land in the site.
        QTest::newRow("second FTP server") << FTPProtocol::ftp << true;
        QTest::newRow("SFTP server") << FTPProtocol::sftp << false;
    }
    void serverChangeWaitsForTheSheet()
    {
        QFETCH(FTPProtocol, protocol);
        QFETCH(bool, tls);
        SnapshotBench bench;
        configureServer(bench.settings, FTPProtocol::ftp);
        bench.settings.setAutoPublishEnabled(true);
        QString siteOnDisk;
        const QString site = remoteFolder(FTPProtocol::ftp, &siteOnDisk);
        publishThroughTheSheet(bench, site);
        QVERIFY(QFileInfo::exists(siteOnDisk + QStringLiteral("/index.html")));

        configureServer(bench.settings, protocol);
        if (tls)
            bench.settings.setFtpPort(QString::number(TestEnv::ftps().port));
        auto sheet = bench.kelved();
        sheet->pressDone();
        QTRY_VERIFY_WITH_TIMEOUT(sheet.isNull(), TestSupport::gitWaitMs);

        // Through the sheet to a folder of the new server; the next snapshot follows it there.
        QString newOnDisk;
        const QString newSite = remoteFolder(protocol, &newOnDisk);
        publishThroughTheSheet(bench, newSite);
        const QDateTime sheetPublish = *bench.stored().lastPublishedAt;
        sheet = bench.kelved();
        sheet->pressDone();
        QTRY_VERIFY_WITH_TIMEOUT(bench.stored().lastPublishedAt > sheetPublish, TestSupport::gitWaitMs);
        QCOMPARE(readFile(newOnDisk + QStringLiteral("/page-1.html")), QByteArray("<p>new</p>\n"));

        // The old site kept what the first publish sent; the old folder was not made on the new server.
        QVERIFY(!QFileInfo::exists(siteOnDisk + QStringLiteral("/page-0.html")));
        QVERIFY(!QFileInfo::exists(siteOnDisk + QStringLiteral("/page-1.html")));
        if (protocol == FTPProtocol::sftp)
            QVERIFY(!QFileInfo::exists(TestEnv::ssh().dir + site));
    }
};

VK_WIDGET_TEST_MAIN(AfterSnapshotTest)
#include "test_after_snapshot.moc"
