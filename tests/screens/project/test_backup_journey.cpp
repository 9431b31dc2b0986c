// Sharing from the project screen and backing up again in the same window: first share, kelve, back up, kelve,
// back up, with the real backup sheet against the HTTPS git server and the GitHub REST fake.
#include "support/WidgetTestMain.h"
#include "ScreenFixture.h"
#include "design/StyledButton.h"
#include "projects/AppEvents.h"
#include "projects/AppSettings.h"
#include "projects/ProjectStore.h"
#include "services/HttpClient.h"
#include "sheets/cloud/BackupFlow.h"
#include "sheets/cloud/BackupSheet.h"
#include "support/FakeHttpServer.h"
#include "support/GitFixture.h"
#include "support/Waits.h"

#include <QJsonDocument>
#include <QJsonObject>

// Takes one project window through three backups in a row and checks that they reach the same
// repository. A GitFixture holds the local project, m_api answers the GitHub REST calls, and a
// separate HTTPS git server receives the pushes. Round one starts without a remote and has the
// repository made through the REST fake; rounds two and three start from a new commit and must
// find the remote already there. State carries over from round to round, so the test ends at the
// first failed one.
class TestBackupJourney : public QObject {
    Q_OBJECT
    FakeHttpServer m_api;

private Q_SLOTS:
    void initTestCase()
    {
        TestEnv::isolateProcess();
        TestEnv::require("VK_DBUS_ADDRESS");
        // m_api is a member, so the server behind this address lives as long as the test object.
        TestEnv::pointCodeHostsAt(m_api.baseUrl());
    }

    // Runs after the test function and fails it if HTTP requests are still open when the wait
    // ends.
    void cleanup() { QTRY_COMPARE_WITH_TIMEOUT(Http::requestsInFlight(), 0, TestSupport::gitWaitMs); }

    // Every backup after the first share goes to the repository the share made, whichever way the sheet is
    // opened: never the first-share sheet again, never a second repository.
    void shareThenBackUpTwice()
    {
        GitFixture repo;
        repo.commitFile(QStringLiteral("index.html"), "<h1>Garden</h1>\n", QStringLiteral("First"));
        Screen screen(repo.path());
        // The repository name is derived from the project name, so a unique name also gives a
        // unique repository on the git server.
        screen.project.name = TestEnv::uniqueName(QStringLiteral("Garden"));
        screen.context().projectStore->setProjects({screen.project});
        AppSettings* settings = screen.settings();
        // The credentials are set only after the settings report that they have loaded; a timeout
        // ends the test here.
        QVERIFY(QCoro::waitFor(settings->whenLoaded(std::chrono::seconds(20))));
        settings->setApiKey(QString());
        settings->setGithubToken(TestEnv::gitToken());
        settings->setGithubUsername(QStringLiteral("ann"));
        settings->setHasConfirmedSnapshotIdentity(true);

        const QString slug = Backup::repositoryName(screen.project.name);
        const QString server = QStringLiteral("ann/") + slug;
        const QString remote = TestEnv::createHttpsRepo(server);
        const QByteArray repoPath = "/repos/" + server.toUtf8();
        // Shared by both handlers: GET answers 404 until POST has set it, then 200, so the fake
        // changes its answer as soon as the repository is made.
        bool created = false;
        m_api.on("GET", repoPath, [&](const FakeHttpServer::Request&) {
            return created ? FakeHttpServer::json(200, R"({"private":true})")
                           : FakeHttpServer::json(404, R"({"message":"Not Found"})");
        });
        m_api.on("POST", "/user/repos", [&](const FakeHttpServer::Request&) {
            created = true;
            // The clone address points at the HTTPS git server, so REST calls and pushes go to
            // different servers.
            return FakeHttpServer::json(201, QJsonDocument(QJsonObject{{"clone_url", remote}}).toJson());
        });
        ProjectView* view = screen.show();

        // Odd rounds open the sheet by the shortcut event, even ones by the header's signal. A
        // failed check returns from this lambda only, so the callers ask currentTestFailed()
        // afterwards.
        const auto backUp = [&](int round, bool first) {
            if (round % 2)
                Q_EMIT screen.context().events->shortcut({{AppEvents::action, QStringLiteral("backup")}});
            else
                Q_EMIT screen.header()->backupRequested();
            auto* sheet = qobject_cast<BackupSheet*>(view->openSheet(ProjectSheet::backup));
            QVERIFY(sheet);
            QPointer<BackupSheet> guard(sheet);
            QCOMPARE(sheet->hasRemote(), !first);
            QCOMPARE(sheet->title(), first ? QStringLiteral("Set up cloud sharing") : QStringLiteral("Share"));
            // Both lookups must have ended before the click, so that the upload starts from a
            // settled state.
            QTRY_VERIFY_WITH_TIMEOUT(!sheet->state().isCheckingRemote && !sheet->state().isLoadingVisibility,
                                     TestSupport::gitWaitMs);
            QTest::mouseClick(sheet->uploadButton(), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(!sheet->state().isBackingUp, TestSupport::gitWaitMs);
            QVERIFY2(sheet->state().isComplete, qPrintable(sheet->state().errorMessage.value_or(QString())));
            QVERIFY(!sheet->offersFreeName());
            // Compares the server's branch with the local head, so a sheet that merely reports
            // success is not enough.
            QCOMPARE(TestEnv::httpsRepoBranchTip(server, QStringLiteral("main")), repo.head());
            QTest::keyClick(sheet, Qt::Key_Return); // Done
            QTRY_VERIFY_WITH_TIMEOUT(!guard, TestSupport::gitWaitMs);
            screen.settle();
        };

        backUp(1, true);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(screen.context().projectStore->project(screen.project.id)->remoteURL, std::optional<QString>(remote));
        for (int round = 2; round <= 3; ++round) {
            repo.commitFile(QStringLiteral("index.html"), QByteArray("<h1>Garden ") + QByteArray::number(round) + "</h1>\n",
                            QStringLiteral("Change %1").arg(round));
            QCoro::waitFor(screen.watcher()->refreshAll());
            backUp(round, false);
            if (QTest::currentTestFailed())
                return;
        }
        int creations = 0;
        for (const FakeHttpServer::Request& request : m_api.requests())
            creations += request.method == "POST" ? 1 : 0;
        // Three rounds, one POST: the later backups created nothing.
        QCOMPARE(creations, 1);
        QCOMPARE(repo.git({QStringLiteral("remote"), QStringLiteral("get-url"), QStringLiteral("origin")}).trimmed(), remote);
    }
};

VK_WIDGET_TEST_MAIN(TestBackupJourney)
#include "test_backup_journey.moc"
