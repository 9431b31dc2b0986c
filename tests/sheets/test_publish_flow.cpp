// Publishing a project folder: what is gathered (inside the project only, private and ignored files held back)
// and the upload against the test environment's FTP server and sshd.
#include "support/WidgetTestMain.h"
#include "git/GitError.h"
#include "projects/AppSettings.h"
#include "projects/ProjectStore.h"
#include "services/UserFacingMessage.h"
#include "sheets/publish/PublishFlow.h"
#include "support/GitFixture.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QStringList paths(const QList<DeployFile>& files)
{
    QStringList list;
    for (const DeployFile& file : files)
        list << file.relativePath;
    return list;
}

struct Outcome {
    std::optional<Publish::Gathered> gathered;
    QString failure;
};

QCoro::Task<Outcome> settle(Publish::Gather job)
{
    Outcome outcome;
    try {
        outcome.gathered = co_await Publish::gather(std::move(job));
    } catch (const std::exception& error) {
        outcome.failure = userFacingMessage(error);
    }
    co_return outcome;
}

Outcome gather(const QString& folder, const QString& outputPath = {}, const QString& name = QStringLiteral("Site"))
{
    return QCoro::waitFor(settle(Publish::Gather{name, folder, QStringLiteral("~/Site"), outputPath}));
}

const QByteArray kKey = "-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEAAAAA\n-----END OPENSSH PRIVATE KEY-----\n";

} // namespace

class TestPublishFlow : public QObject {
    Q_OBJECT

    FTPConfig config(bool sftp) const
    {
        if (sftp) {
            const TestEnv::SshAccount a = TestEnv::ssh();
            return FTPConfig{a.host, QString::number(a.port), a.user, a.password, FTPProtocol::sftp};
        }
        const TestEnv::FtpAccount a = TestEnv::ftp();
        return FTPConfig{a.host, QString::number(a.port), a.user, a.password, FTPProtocol::ftp};
    }
    // A new folder on the server: its path there and on this disk.
    QPair<QString, QString> serverFolder(bool sftp) const
    {
        const QString name = TestEnv::uniqueName(QStringLiteral("site"));
        if (sftp) {
            const QString path = TestEnv::ssh().dir + QLatin1Char('/') + name;
            return {path, path};
        }
        return {QLatin1Char('/') + name, TestEnv::ftp().root + QLatin1Char('/') + name};
    }

private Q_SLOTS:
    void initTestCase()
    {
        TestEnv::isolateProcess();
        QVERIFY(TestEnv::trustSshServer(FTPService::knownHostsFile()));
    }

    void gathersOnlyWhatBelongs_data()
    {
        QTest::addColumn<QString>("outputPath");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("heldBack");
        QTest::addColumn<QString>("failure");
        const QString refused = QStringLiteral(
            "Couldn’t read your project files: The folder to publish must be inside the project folder.");
        QTest::newRow("whole folder") << "" << QStringList{"dist/app.js", "index.html", "notes.txt"}
                                      << QStringList{"debug.log", "deploy.pem", "dist/cache/x.bin", "dist/deploy_key.txt"}
                                      << "";
        QTest::newRow("publish sub-folder") << "dist" << QStringList{"app.js"}
                                            << QStringList{"cache/x.bin", "deploy_key.txt"} << "";
        QTest::newRow("sub-folder missing") << "public" << QStringList{} << QStringList{}
                                            << "Couldn’t read your project files: Could not read project folder.";
        QTest::newRow("climbs out") << "../outside" << QStringList{} << QStringList{} << refused;
        QTest::newRow("absolute") << "/etc" << QStringList{} << QStringList{} << refused;
        QTest::newRow("link leaving the project") << "elsewhere" << QStringList{} << QStringList{} << refused;
    }

    void gathersOnlyWhatBelongs()
    {
        QFETCH(QString, outputPath);
        QFETCH(QStringList, files);
        QFETCH(QStringList, heldBack);
        QFETCH(QString, failure);

        QTemporaryDir outside;
        QFile(outside.filePath(QStringLiteral("secret.txt"))).open(QIODevice::WriteOnly);
        GitFixture repo;
        repo.write(QStringLiteral(".gitignore"), "*.log\ndist/cache/\n");
        repo.write(QStringLiteral("index.html"), "<h1>hi</h1>\n");
        repo.write(QStringLiteral("notes.txt"), "notes\n");
        repo.write(QStringLiteral("debug.log"), "log\n");
        repo.write(QStringLiteral("deploy.pem"), kKey);
        repo.write(QStringLiteral("dist/app.js"), "app\n");
        repo.write(QStringLiteral("dist/cache/x.bin"), "x");
        repo.write(QStringLiteral("dist/deploy_key.txt"), "Key for the server:\n" + kKey);
        QVERIFY(QFile::link(outside.path(), repo.filePath(QStringLiteral("elsewhere"))));

        const Outcome outcome = gather(repo.path(), outputPath);
        QCOMPARE(outcome.failure, failure);
        if (!failure.isEmpty())
            return;
        QCOMPARE(paths(outcome.gathered->files), files);
        QCOMPARE(paths(outcome.gathered->heldBack), heldBack);
    }

    void refusesMissingAndEmptyFolders()
    {
        QCOMPARE(gather(QStringLiteral("/nonexistent/vk-site")).failure,
                 QString::fromUtf16(u"Couldn’t read your project files: Project folder not found at “~/Site”."));
        GitFixture repo;
        repo.write(QStringLiteral(".hidden"), "x");
        QCOMPARE(gather(repo.path(), {}, QStringLiteral("Bakery")).failure,
                 QString::fromUtf16(u"Couldn’t read your project files: No publishable files found in “Bakery”. The "
                                    u"folder may only contain hidden or system files."));
    }

    void uploadsExactlyTheFiles_data()
    {
        QTest::addColumn<bool>("sftp");
        QTest::newRow("ftp") << false;
        QTest::newRow("sftp") << true;
    }

    void uploadsExactlyTheFiles()
    {
        QFETCH(bool, sftp);
        GitFixture repo;
        const QMap<QString, QByteArray> site{{QStringLiteral("index.html"), "<h1>hi</h1>\n"},
                                             {QStringLiteral("css/my style.css"), "body{}\n"},
                                             {QStringLiteral("img/logo.bin"), QByteArray("\x00\x01\xff\n", 4)}};
        for (auto it = site.begin(); it != site.end(); ++it)
            repo.write(it.key(), it.value());
        repo.write(QStringLiteral("deploy.pem"), kKey);
        const Outcome gathered = gather(repo.path());
        QVERIFY2(gathered.gathered, qPrintable(gathered.failure));

        ProjectStore store;
        AppSettings settings;
        Project project;
        project.id = QUuid::createUuid();
        project.name = QStringLiteral("Site");
        project.path = repo.path();
        store.setProjects({project});
        settings.setHasSeenPublishHint(false);

        const auto [remote, onDisk] = serverFolder(sftp);
        QList<QPair<int, int>> progress;
        Publish::Job job{project.id, gathered.gathered->files, remote + QStringLiteral("  "), config(sftp),
                         &store, &settings, [&](int done, int total) { progress << qMakePair(done, total); }};
        const Publish::Result result = QCoro::waitFor(Publish::run(job));
        QVERIFY2(result.published, qPrintable(result.errorMessage.value_or(QString())));

        QCOMPARE(progress, (QList<QPair<int, int>>{{0, 3}, {1, 3}, {2, 3}, {3, 3}}));
        QStringList found;
        for (const QFileInfo& info : QDir(onDisk).entryInfoList(QDir::Files | QDir::AllDirs | QDir::NoDotAndDotDot))
            found << info.fileName();
        QCOMPARE(found, (QStringList{"css", "img", "index.html"}));
        for (auto it = site.begin(); it != site.end(); ++it)
            QCOMPARE(readFile(onDisk + QLatin1Char('/') + it.key()), it.value());
        QVERIFY(store.project(project.id)->lastPublishedAt);
        QVERIFY(settings.hasSeenPublishHint());
    }

    void failureMidwayNamesTheFile_data() { uploadsExactlyTheFiles_data(); }

    void failureMidwayNamesTheFile()
    {
        QFETCH(bool, sftp);
        GitFixture repo;
        repo.write(QStringLiteral("a.txt"), "a\n");
        repo.write(QStringLiteral("locked/b.txt"), "b\n");
        repo.write(QStringLiteral("z.txt"), "z\n");
        const Outcome gathered = gather(repo.path());
        QVERIFY(gathered.gathered);

        // On the server a file stands where the folder "locked" would go.
        const auto [remote, onDisk] = serverFolder(sftp);
        QVERIFY(QDir().mkpath(onDisk));
        QFile blocker(onDisk + QStringLiteral("/locked"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        if (sftp)
            TestEnv::giveToSshUser(onDisk);

        ProjectStore store;
        Project project;
        project.id = QUuid::createUuid();
        project.path = repo.path();
        const QDateTime before = QDateTime::currentDateTimeUtc().addDays(-3);
        project.lastPublishedAt = before;
        store.setProjects({project});
        QList<QPair<int, int>> progress;
        Publish::Job job{project.id, gathered.gathered->files, remote, config(sftp), &store, nullptr,
                         [&](int done, int total) { progress << qMakePair(done, total); }};
        const Publish::Result result = QCoro::waitFor(Publish::run(job));

        QVERIFY(!result.published);
        QVERIFY2(result.errorMessage->startsWith(QString::fromUtf16(u"Couldn’t upload “locked/b.txt”. ")),
                 qPrintable(*result.errorMessage));
        QCOMPARE(progress, (QList<QPair<int, int>>{{0, 3}, {1, 3}}));
        QCOMPARE(readFile(onDisk + QStringLiteral("/a.txt")), QByteArray("a\n"));
        QVERIFY(!QFileInfo::exists(onDisk + QStringLiteral("/z.txt")));
        QCOMPARE(store.project(project.id)->lastPublishedAt, std::optional(before));
    }
};

VK_WIDGET_TEST_MAIN(TestPublishFlow)
#include "test_publish_flow.moc"
