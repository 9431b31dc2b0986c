// The repository details sheet against the GitHub fake and the AI fake: reading the About box, saving only the
// parts that changed, a failed read that blocks saving until it is read again, projects not on GitHub, and
// topic suggestions.
#include "support/WidgetTestMain.h"
#include "SheetTestSupport.h"
#include "support/GitHubFake.h"
#include "design/StyledButton.h"
#include "design/PlainButton.h"
#include "sheets/cloud/CloudFormParts.h"
#include "sheets/cloud/RepoDetailsSheet.h"
#include "support/TestEnv.h"
#include "support/Waits.h"
#include "design/AppObjects.h"
#include "design/ErrorLine.h"

#include <QLineEdit>

namespace {

// Both the key under which replies are registered and the start of the request lines the tests
// expect. It has to match the ann/site part of the remote address that open() uses by default.
const QByteArray kRepo = "/repos/ann/site";

FakeHttpServer::Reply details(const QByteArray& json)
{
    return FakeHttpServer::json(200, json);
}

// Lists the writes that reached the fake and leaves out GET, so the read made on opening doesn't
// count. Bodies are printed as compact JSON, so an expected line must have no spaces between
// tokens, as in PATCH /repos/ann/site {"homepage":""}.
QByteArrayList sentLines(const FakeHttpServer& server)
{
    QByteArrayList lines;
    for (const auto& request : server.requests())
        if (request.method != "GET")
            lines << request.method + ' ' + request.path + ' ' + QJsonDocument(request.json()).toJson(QJsonDocument::Compact);
    return lines;
}

// The name must belong to a DetailField inside the sheet, because the result of the search is
// dereferenced straight away.
QLineEdit* field(QWidget* sheet, const char* name)
{
    return sheet->findChild<DetailField*>(QLatin1String(name))->edit();
}

StyledButton* button(QWidget* sheet, const char* name)
{
    return sheet->findChild<StyledButton*>(QLatin1String(name));
}

} // namespace

// Each test registers the host's replies, opens a sheet with open(), works its widgets as a user
// would and compares the requests that arrived. The fakes and the Git repository last for the
// whole class, while the app objects are built anew for each test.
class RepoDetailsSheetTest : public QObject {
    Q_OBJECT
    GitHubFake m_api;
    FakeHttpServer m_ai;
    // Declared after both fakes, so it is destroyed before them and the servers outlive the app
    // objects that talk to them.
    std::unique_ptr<AppObjects> m_objects;
    std::unique_ptr<GitFixture> m_repo;

    AppContext& context() { return m_objects->context(); }

    // Shows a sheet for the shared repository and returns once its first read has ended, well or
    // badly. Passing nullopt gives a project without a remote that isn't marked as synced. Replies
    // must be registered before this call, because the read happens inside it.
    std::unique_ptr<RepoDetailsSheet> open(std::optional<QString> remote = QStringLiteral("https://github.com/ann/site.git"))
    {
        Project project;
        project.id = QUuid::createUuid();
        project.name = QStringLiteral("Site");
        project.path = m_repo->path();
        project.remoteURL = remote;
        project.isSynced = remote.has_value();
        auto sheet = std::make_unique<RepoDetailsSheet>(context(), project);
        // The unique_ptr owns the sheet. With delete-on-close left on, closing it with Escape
        // would free it a second time.
        sheet->setAttribute(Qt::WA_DeleteOnClose, false);
        sheet->show();
        // On failure the macro leaves with a plain return, which doesn't compile in a function
        // that returns a value, hence the lambda. A timeout is still recorded as a failure, but by
        // default the sheet is returned and the test goes on.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(!sheet->isLoading(), TestSupport::gitWaitMs); }();
        return sheet;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_api.setUp(&m_ai);
        m_repo = std::make_unique<GitFixture>();
        // The one committed file. Its name is what the topic suggestion test looks for in the
        // prompt.
        m_repo->commitFile("app.py", "print(1)", "Start");
    }

    void init()
    {
        // The fakes are shared between tests, so they are reset first; the tests that compare the
        // full list of requests count on starting with none.
        m_api.reset();
        m_ai.reset();
        m_objects = std::make_unique<AppObjects>();
        // The values below are set after the settings have finished loading. If that doesn't
        // happen within 20 seconds, init fails and Qt Test doesn't run the test function.
        QVERIFY(QCoro::waitFor(context().settings->whenLoaded(std::chrono::seconds(20))));
        context().settings->setGithubToken(QStringLiteral("tok-1"));
        context().settings->setAiProvider(AIProvider::claude);
        context().settings->setApiKey(QStringLiteral("key-1"));
        // Both writes succeed unless a test registers another reply for the same method and path,
        // as refusedSaveKeepsTheForm does with a 403.
        m_api.on("PATCH", kRepo, FakeHttpServer::json(200, "{}"));
        m_api.on("PUT", kRepo + "/topics", FakeHttpServer::json(200, "{}"));
    }

    void savesOnlyWhatChanged_data()
    {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("homepage");
        QTest::addColumn<QString>("topics");
        QTest::addColumn<QByteArrayList>("sent");
        // Split at the commas this gives Web, a blank, Photo Album and a blank. The blanks are
        // dropped, capitals become small and the inner space becomes a hyphen, which leaves web
        // and photo-album. The other two fields equal the loaded values, so no PATCH is expected.
        QTest::newRow("topics cleaned") << "Old" << "https://old.example" << "Web , , Photo Album ,"
                                        << QByteArrayList{"PUT /repos/ann/site/topics {\"names\":[\"web\",\"photo-album\"]}"};
        // The topics text is exactly what the loaded list turns into, so it counts as unchanged
        // and no PUT follows.
        QTest::newRow("description trimmed") << "New words " << "https://old.example" << "web, photos"
                                             << QByteArrayList{"PATCH /repos/ann/site {\"description\":\"New words\"}"};
        // A cleared field has to be sent as an explicit empty value, since leaving it out would
        // mean unchanged. The PATCH goes before the PUT, and the untouched description isn't in
        // it.
        QTest::newRow("website and topics cleared") << "Old" << "" << ""
                                                    << QByteArrayList{"PATCH /repos/ann/site {\"homepage\":\"\"}",
                                                                      "PUT /repos/ann/site/topics {\"names\":[]}"};
    }

    void savesOnlyWhatChanged()
    {
        QFETCH(QString, description);
        QFETCH(QString, homepage);
        QFETCH(QString, topics);
        QFETCH(QByteArrayList, sent);
        m_api.on("GET", kRepo, details("{\"description\":\"Old\",\"homepage\":\"https://old.example\",\"topics\":[\"web\",\"photos\"]}"));
        auto sheet = open();
        QCOMPARE(sheet->editedDescription(), QStringLiteral("Old"));
        QCOMPARE(sheet->editedTopics(), QStringLiteral("web, photos"));
        QCOMPARE(m_api.requests().first().header("Authorization"), QByteArray("Bearer tok-1"));
        // Nothing has been edited yet, so there is nothing to save.
        QVERIFY(!button(sheet.get(), "saveButton")->isEnabled());

        field(sheet.get(), "descriptionField")->setText(description);
        field(sheet.get(), "homepageField")->setText(homepage);
        field(sheet.get(), "topicsField")->setText(topics);
        QVERIFY(sheet->hasChanges());
        QTest::mouseClick(button(sheet.get(), "saveButton"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(sheet->isSaved(), TestSupport::gitWaitMs);
        // Comparing the whole list checks the order of the writes and also that no further write
        // was made.
        QCOMPARE(sentLines(m_api), sent);
        // Only "Done" shows; the fields keep what was typed.
        QVERIFY(button(sheet.get(), "doneButton")->isVisible());
        QVERIFY(!button(sheet.get(), "saveButton")->isVisible());
        QVERIFY(!button(sheet.get(), "cancelButton")->isVisible());
        // The field isn't rewritten with the cleaned value: in the second row it still ends in a
        // space, although "New words" was sent without one.
        QCOMPARE(sheet->editedDescription(), description);
        // "Saved to GitHub" makes room for itself (the sheet stays 480 wide and at most 520 high): every field
        // keeps its height and its text whole.
        QCOMPARE(sheet->width(), 480);
        QVERIFY(sheet->height() <= 520);
        for (const char* name : {"descriptionField", "homepageField", "topicsField"}) {
            auto* box = sheet->findChild<QWidget*>(QLatin1String(name));
            // Retried because the layout may need a few turns of the event loop before the boxes
            // reach their final height.
            QTRY_COMPARE(box->height(), box->sizeHint().height());
        }
        // One more character brings the form back.
        QTest::keyClicks(field(sheet.get(), "topicsField"), "x");
        QVERIFY(!sheet->isSaved());
        QVERIFY(button(sheet.get(), "saveButton")->isVisible());
        QVERIFY(button(sheet.get(), "cancelButton")->isVisible());
    }

    void failedReadBlocksSavingUntilReadAgain()
    {
        // The first read gets the 500 and the second one the details. That second body has no
        // homepage, which the sheet has to treat as an empty one.
        m_api.onSequence("GET", kRepo, {FakeHttpServer::json(500, "{}"), details("{\"description\":\"D\",\"topics\":[]}")});
        auto sheet = open();
        QCOMPARE(sheet->loadError().value_or(QString()),
                 QString::fromUtf16(u"Couldn’t load the details from GitHub. GitHub is temporarily unavailable. Try "
                                    u"again in a moment."));
        QVERIFY(sheet->findChild<ErrorLine*>("loadError")->isVisible());
        QVERIFY(!field(sheet.get(), "descriptionField")->isEnabled());
        QVERIFY(!sheet->hasChanges());
        QVERIFY(!button(sheet.get(), "saveButton")->isEnabled());
        // Called directly to get past the disabled button: the method itself must refuse to save
        // while the details haven't been read.
        sheet->saveDetails();
        QVERIFY(sentLines(m_api).isEmpty());

        QTest::mouseClick(sheet->findChild<PlainButton*>("retryLoadButton"), Qt::LeftButton);
        // The click has to set the loading state before it returns, otherwise this wait would end
        // at its first check.
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->isLoading(), TestSupport::gitWaitMs);
        QVERIFY(!sheet->loadError());
        QCOMPARE(sheet->editedDescription(), QStringLiteral("D"));
        QVERIFY(field(sheet.get(), "descriptionField")->isEnabled());
        QTest::keyClicks(field(sheet.get(), "homepageField"), "https://site.example");
        QTest::mouseClick(button(sheet.get(), "saveButton"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(sheet->isSaved(), TestSupport::gitWaitMs);
        // The homepage counted as empty after the read, so the typed address is the one difference
        // and the description stays out of the body.
        const QByteArrayList sent{"PATCH /repos/ann/site {\"homepage\":\"https://site.example\"}"};
        QCOMPARE(sentLines(m_api), sent);
    }

    void refusedSaveKeepsTheForm()
    {
        m_api.on("GET", kRepo, details("{\"description\":\"D\",\"homepage\":\"\",\"topics\":[]}"));
        m_api.on("PATCH", kRepo, FakeHttpServer::json(403, "{}"));
        auto sheet = open();
        QTest::keyClicks(field(sheet.get(), "descriptionField"), "!");
        QTest::mouseClick(button(sheet.get(), "saveButton"), Qt::LeftButton);
        // Waits for the end of the attempt rather than for isSaved(), which must stay false here.
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->isSaving(), TestSupport::gitWaitMs);
        QCOMPARE(sheet->errorMessage().value_or(QString()),
                 QString::fromUtf16(u"Couldn’t save your changes. VimboKelve doesn’t have permission to do that on "
                                    u"GitHub. Check that your token has the ‘repo’ scope."));
        QVERIFY(!sheet->isSaved());
        // The edit still counts as a change after the refusal, so the same save can be tried again
        // without retyping.
        QVERIFY(sheet->hasChanges());
        QVERIFY(button(sheet.get(), "saveButton")->isEnabled());
    }

    void notOnGitHub_data()
    {
        QTest::addColumn<QString>("remote");
        // A QString column can't hold a missing optional, so the empty string stands for no remote
        // and the test turns it into nullopt.
        QTest::newRow("not shared") << QString();
        QTest::newRow("bitbucket") << "https://bitbucket.org/team/site.git";
    }

    void notOnGitHub()
    {
        QFETCH(QString, remote);
        auto sheet = open(remote.isEmpty() ? std::nullopt : std::optional<QString>(remote));
        QVERIFY(!sheet->loadError());
        QVERIFY(!sheet->findChild<ErrorLine*>("loadError")->isVisible());
        QTest::keyClicks(field(sheet.get(), "descriptionField"), "Typed");
        QVERIFY(!button(sheet.get(), "saveButton")->isEnabled());
        // Not even a read may go out for such a project.
        QVERIFY(m_api.requests().isEmpty());
        QTest::keyClick(sheet.get(), Qt::Key_Escape);
        QVERIFY(!sheet->isVisible());
    }

    // The sheet gets a copy of the project whose remote address is missing, while the store holds
    // the same project with it. The description can load only if the sheet takes the address from
    // the store.
    void addressFromTheStore()
    {
        m_api.on("GET", kRepo, details("{\"description\":\"From GitHub\"}"));
        Project stored;
        stored.id = QUuid::createUuid();
        stored.name = QStringLiteral("Site");
        stored.path = m_repo->path();
        stored.remoteURL = QStringLiteral("https://github.com/ann/site.git");
        context().projectStore->setProjects({stored});
        Project copy = stored;
        copy.remoteURL.reset();
        RepoDetailsSheet sheet(context(), copy);
        // This sheet lives on the stack, so it must never delete itself when closed.
        sheet.setAttribute(Qt::WA_DeleteOnClose, false);
        sheet.show();
        QTRY_VERIFY_WITH_TIMEOUT(!sheet.isLoading(), TestSupport::gitWaitMs);
        QCOMPARE(sheet.editedDescription(), QStringLiteral("From GitHub"));
    }

    void suggestedTopicsJoinTheTypedOnes()
    {
        m_api.on("GET", kRepo, details("{\"topics\":[\"web\"]}"));
        m_ai.on("POST", "/v1/messages", aiReply("Web, Photos."));
        auto sheet = open();
        auto* suggest = sheet->findChild<PlainButton*>("suggestButton");
        QTest::mouseClick(suggest, Qt::LeftButton);
        QVERIFY(!suggest->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->isSuggestingTopics(), TestSupport::gitWaitMs);
        // The reply "Web, Photos." is put in small letters, loses its full stop and is added after
        // the existing text. A repeated topic isn't dropped at this point, so web appears twice.
        QCOMPARE(sheet->editedTopics(), QStringLiteral("web, web, photos"));
        QVERIFY(sentPrompt(m_ai.requests().last()).contains("app.py"));

        context().settings->setApiKey(QString());
        // Without an API key the button is hidden in the open sheet at once; no reopening is
        // needed.
        QVERIFY(!suggest->isVisibleTo(sheet.get()));
    }
};

VK_WIDGET_TEST_MAIN(RepoDetailsSheetTest)
#include "test_repodetails_sheet.moc"
