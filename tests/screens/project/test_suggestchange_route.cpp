// The project screen's suggest-a-change sheet on a shared GitHub project: it keeps the branch it was opened for
// when the folder moves to another idea, closes when the folder leaves the ideas, and a created suggested change
// heads the screen's list.
#include "support/WidgetTestMain.h"
#include "ScreenFixture.h"
#include "sheets/SuggestChangeFixture.h"
#include "projects/AppSettings.h"
#include "sheets/review/SuggestChangeSheet.h"
#include "support/FakeHttpServer.h"
#include "support/GitFixture.h"
#include "support/Waits.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>

// Runs one long scenario on a project screen built over a git fixture repository, with a fake HTTP
// server standing in for the code host. The server is a member, so the replies registered in the
// test and the requests it records stay reachable throughout. The host address has to be
// redirected to it before a screen is built. The test then moves the repository with git, waits
// for the watcher to notice, and checks both the sheet and what reached the server.
class TestSuggestChangeRoute : public QObject {
    Q_OBJECT
    FakeHttpServer m_api;

private Q_SLOTS:
    void initTestCase()
    {
        TestEnv::isolateProcess();
        TestEnv::require("VK_DBUS_ADDRESS");
        TestEnv::pointCodeHostsAt(m_api.baseUrl());
    }

    void branchSwitchedWhileOpen()
    {
        SuggestProject project;
        GitFixture& repo = project.repo;
        const QByteArray api = "/repos/" + project.serverName().toUtf8();
        m_api.on("GET", api + "/branches?per_page=100", FakeHttpServer::json(200, R"([{"name":"main"}])"));
        m_api.on("POST", api + "/pulls",
                 FakeHttpServer::json(201, QJsonDocument(QJsonObject{{"number", 12},
                                                                 {"title", "Logo"},
                                                                 {"html_url", "https://example.test/pr/12"}})
                                                .toJson()));

        Screen screen(repo.path(), true, project.remoteURL);
        screen.settings()->setGithubToken(TestEnv::gitToken());
        ProjectView* view = screen.show();
        auto* sheet = qobject_cast<SuggestChangeSheet*>(view->presentSheet(ProjectSheet::createSuggestion));
        QVERIFY(sheet);
        // The pointer turns null once the sheet is destroyed, so closing can be checked without
        // touching a dead object.
        QPointer<SuggestChangeSheet> guard(sheet);
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->isLoadingBranches(), TestSupport::gitWaitMs);
        QCOMPARE(sheet->destination(), QStringLiteral("main"));
        QVERIFY(sheet->needsBackup());

        // The folder moves to another idea: the sheet stays with the work it was opened for.
        repo.switchToNew(QStringLiteral("idea/other"));
        // A commit of its own gives idea/other a tip unlike workTip, so uploading the wrong branch
        // would show below.
        repo.commitFile(QStringLiteral("other.txt"), "other\n", QStringLiteral("Other"));
        // Without this wait the sheet could seem to keep its branch merely because the switch had
        // not been noticed yet.
        QCoro::waitFor(screen.watcher()->refreshStatus());
        QCOMPARE(screen.watcher()->currentBranch(), QStringLiteral("idea/other"));
        QVERIFY(guard);
        QCOMPARE(sheet->currentBranch(), QStringLiteral("idea/logo"));

        QTest::keyClicks(sheet->findChild<QLineEdit*>(QStringLiteral("titleField")), QStringLiteral("Logo"));
        QTest::keyClick(sheet, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(sheet->face() == SuggestChangeSheet::Face::sent, TestSupport::gitWaitMs);
        // value(0) gives a default entry for an empty list, so a missing change fails the
        // comparison instead of crashing.
        QCOMPARE(view->pullRequests().value(0).number, 12);
        QCOMPARE(TestEnv::httpsRepoBranchTip(project.serverName(), QStringLiteral("idea/logo")), project.workTip);
        // An empty tip means the server has no such branch: only the work the sheet was opened for
        // went up.
        QCOMPARE(TestEnv::httpsRepoBranchTip(project.serverName(), QStringLiteral("idea/other")), QString());
        QCOMPARE(m_api.requests().last().json().value("head").toString(), QStringLiteral("idea/logo"));
        screen.settle();
        // On the sent face, Return closes the sheet rather than sending again.
        QTest::keyClick(sheet, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!guard, TestSupport::gitWaitMs);

        // Leaving the ideas closes an open sheet.
        sheet = qobject_cast<SuggestChangeSheet*>(view->presentSheet(ProjectSheet::createSuggestion));
        QVERIFY(sheet);
        guard = sheet;
        repo.switchTo(QStringLiteral("main"));
        QCoro::waitFor(screen.watcher()->refreshStatus());
        QTRY_VERIFY_WITH_TIMEOUT(!guard, TestSupport::gitWaitMs);
        // On main the sheet is refused outright, and presentSheet returns null.
        QVERIFY(!view->presentSheet(ProjectSheet::createSuggestion));
    }
};

VK_WIDGET_TEST_MAIN(TestSuggestChangeRoute)
#include "test_suggestchange_route.moc"
