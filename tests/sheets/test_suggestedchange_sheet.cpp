// The suggested change's sheet against the GitHub REST fake and the AI fake: its files read whole, the summary
// asked for after them, what it shows when either fails, and its buttons, keys and the decline question.
#include "support/WidgetTestMain.h"
#include "SheetTestSupport.h"
#include "support/GitHubFake.h"
#include "design/Alert.h"
#include "design/AvatarView.h"
#include "design/StyledButton.h"
#include "design/Icons.h"
#include "design/SheetParts.h"
#include "sheets/review/SuggestedChangeDetailSheet.h"
#include "sheets/review/SuggestedChangeFlow.h"
#include "support/TestEnv.h"
#include "support/Waits.h"
#include "design/AppObjects.h"
#include "design/SymbolView.h"
#include "design/TokenLabel.h"

#include <QScrollArea>
#include <QScrollBar>

namespace {

// The page number is appended by each route, so page 1 and page 2 can answer differently. The
// query is part of the key, which also fixes the page size the sheet must ask for.
const QByteArray kFiles = "/repos/ann/site/pulls/7/files?per_page=100&page=";

FakeHttpServer::Reply files(const QJsonArray& list)
{
    return FakeHttpServer::json(200, QJsonDocument(list).toJson());
}

// Has the fields of one entry in GitHub's file list that the rows and the summary are built from.
QJsonObject file(const QString& name, const QString& status, int additions, int deletions)
{
    return {{"filename", name}, {"status", status}, {"additions", additions}, {"deletions", deletions}};
}

// Pass std::nullopt for a request without a description. The creation time is counted back from
// now, so the byline reads "3 hr. ago" whenever the test runs.
PullRequest change(std::optional<QString> body = QStringLiteral("Please look at the new menu."))
{
    PullRequest pr;
    pr.number = 7;
    pr.title = QStringLiteral("New menu page");
    pr.body = std::move(body);
    pr.authorLogin = QStringLiteral("kim");
    // Deliberately no usable address: the sheet must then leave the picture out.
    pr.authorAvatarURL = QStringLiteral("not a picture address");
    pr.branchName = QStringLiteral("kim/menu");
    pr.baseBranch = QStringLiteral("main");
    pr.createdAt = QDateTime::currentDateTimeUtc().addSecs(-3 * 3600);
    return pr;
}

// Asks whether the widget would show within the sheet, whatever the state of the sheet's own
// window. A widget that doesn't exist counts as not shown, so the sheet may either hide a part or
// not build it.
bool shown(QWidget* sheet, const char* name)
{
    auto* widget = sheet->findChild<QWidget*>(QLatin1String(name));
    return widget && widget->isVisibleTo(sheet);
}

} // namespace

// The two fakes live for the whole run, while the app objects and the sheet are made anew for each
// test. Most tests go through open(), which builds a sheet on a GitHub project and counts finished
// actions in m_actions.
class SuggestedChangeSheetTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { m_api.setUp(&m_ai); }

    // Runs before every data row as well. The sheet of the test before is already gone by then, so
    // the app objects it used can be replaced.
    void init()
    {
        m_api.reset();
        m_ai.reset();
        m_objects = std::make_unique<AppObjects>();
        AppSettings* settings = m_objects->context().settings;
        // Waits for the stored settings while events keep running, so the values set below are put
        // on top of loaded settings.
        QVERIFY(QCoro::waitFor(settings->whenLoaded(std::chrono::seconds(20))));
        settings->setGithubToken(QStringLiteral("tok-1"));
        settings->setAiProvider(AIProvider::claude);
        // Tests that want a summary set a key themselves, and do so before they open the sheet.
        settings->setApiKey(QString());
        m_actions = 0;
    }

    // The sheet was built on the context of m_objects, so it has to go before init() replaces
    // that.
    void cleanup() { m_sheet.reset(); }

    // The outcome of trying out or accepting shows above the buttons and the sheet keeps its 520 by 600: the
    // summary, files and notes above give up the room.
    void messagesKeepTheSheetsSize()
    {
        Project project;
        project.id = QUuid::createUuid();
        project.name = QStringLiteral("Site");
        project.path = TestEnv::homeDir();
        m_objects->context().settings->setApiKey(QStringLiteral("sk-test"));
        PullRequest pr = change(QStringLiteral("I added the spring menu and moved the old one to the archive.\nThe "
                                               "prices are the ones Sam sent on Monday."));
        // Built directly and without a remote address. The files and the summary are handed in
        // below, so the layout doesn't depend on answers from the fakes.
        SuggestedChangeDetailSheet sheet(m_objects->context(), project, pr, {});
        QList<PRFile> files;
        for (const char* name : {"menu/spring.html", "menu/index.html", "menu/winter.html", "assets/a.jpg", "b.txt"})
            files << PRFile{QString::fromLatin1(name), QStringLiteral("modified"), 1, 1};
        sheet.showFiles(files);
        sheet.showSummary(false, QStringLiteral("Adds a spring menu page with new prices, renames the winter menu and "
                                                "removes the old price list."));
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        QCOMPARE(sheet.size(), QSize(520, 600));
        auto* scroll = child<QScrollArea>(&sheet, "detailScroll");
        // A maximum of 0 means that everything fits without scrolling. This is the state before
        // the messages arrive, so what follows is due to them alone.
        QCOMPARE(scroll->verticalScrollBar()->maximum(), 0);
        // Both messages at once, with long texts, ask for more room than either alone.
        sheet.showMessages(QStringLiteral("Switched to “kim/menu”. Your current work is safely stored."),
                           QString::fromUtf16(u"Couldn’t accept the change: GitHub can’t take it in as it is. It may "
                                              u"clash with newer changes, or still wait for a check or a review."));
        // Polled, as the message need not be visible at once.
        QTRY_VERIFY(child<QWidget>(&sheet, "errorMessage")->isVisible());
        QVERIFY(child<QWidget>(&sheet, "successMessage")->isVisible());
        QCOMPARE(sheet.size(), QSize(520, 600));
    }

    // Every page of files, then the summary of them; the header and notes as the host wrote them.
    void filesThenSummary()
    {
        // 96 plain entries and the four below make 100, a full page, so the sheet can't know that
        // it has everything and must ask for page 2. That page holds one entry, which ends the
        // reading: 101 files in two requests.
        QJsonArray first;
        for (int i = 0; i < 96; ++i)
            first.append(file(QStringLiteral("src/page%1.html").arg(i), QStringLiteral("modified"), 1, 0));
        first.append(file(QStringLiteral("menu.html"), QStringLiteral("added"), 40, 0));
        first.append(file(QStringLiteral("old.html"), QStringLiteral("removed"), 0, 12));
        first.append(file(QStringLiteral("about.html"), QStringLiteral("renamed"), 0, 0));
        // The capital letter is on purpose: the status is compared exactly, so this row is
        // expected to get the pencil of a changed file and not the plus of an added one.
        first.append(file(QStringLiteral("Styles.css"), QStringLiteral("Added"), 3, 2));
        m_api.on("GET", kFiles + "1", files(first));
        // 315 characters, far wider than the sheet. Its start and end are easy to recognise when
        // the middle is cut.
        const QString longPath = QStringLiteral("assets/") + QString(300, u'x') + QStringLiteral("/end.png");
        m_api.on("GET", kFiles + "2", files({file(longPath, QStringLiteral("modified"), 0, 0)}));
        m_ai.on("POST", "/v1/messages", aiReply(QStringLiteral("Adds a menu page and removes the old one.")));
        m_objects->context().settings->setApiKey(QStringLiteral("sk-test"));

        open();
        // Both loads start at once visible: the card with its heading only, and "Loading files...".
        QVERIFY(m_sheet->isLoadingFiles());
        QVERIFY(shown(m_sheet.get(), "loadingFiles"));
        QVERIFY(shown(m_sheet.get(), "summaryCard"));
        QVERIFY(!shown(m_sheet.get(), "summarizing"));
        QVERIFY(!shown(m_sheet.get(), "summaryText"));
        // The summary is asked for after the files, so once it is there both loads are over and
        // the rest can be read without waiting.
        QTRY_VERIFY_WITH_TIMEOUT(m_sheet->aiSummary().has_value(), TestSupport::gitWaitMs);
        QVERIFY(!m_sheet->isLoadingAI());
        QCOMPARE(child<TokenLabel>(m_sheet.get(), "summaryText")->text(),
                 QStringLiteral("Adds a menu page and removes the old one."));

        QCOMPARE(m_sheet->files().size(), 101);
        QCOMPARE(m_api.requests().size(), 2);
        QCOMPARE(m_api.requests().first().header("Authorization"), QByteArray("Bearer tok-1"));
        QCOMPARE(m_ai.requests().size(), 1);
        // Ties the prompt to the files the sheet holds, so a request sent after the first page
        // only would not match.
        QVERIFY(sentPrompt(m_ai.requests().first()).contains(
            SuggestedChangeDetailSheet::summaryRequest(m_sheet->change(), m_sheet->files())));
        // The line above builds its expectation with the sheet's own function. This fixed text
        // checks the form of the list independently of it.
        QVERIFY(sentPrompt(m_ai.requests().first()).contains(
            QStringLiteral("\nFiles changed:\nsrc/page0.html\n")));

        // Name, symbol, added and removed. A count of zero shows no number: old.html has 0 added
        // and 12 removed, so only "-12" appears, and the renamed file shows neither.
        const QList<std::tuple<QString, QString, QString, QString>> rows{
            {"menu.html", "plus.circle.fill", "+40", ""},
            {"old.html", "minus.circle.fill", "", "-12"},
            {"about.html", "arrow.right.circle.fill", "", ""},
            {"Styles.css", "pencil.circle.fill", "+3", "-2"},
        };
        for (const auto& [name, symbol, added, removed] : rows) {
            QWidget* row = child<QWidget>(m_sheet.get(), qPrintable(QStringLiteral("file:") + name));
            QCOMPARE(row->findChild<SymbolView*>(QStringLiteral("statusSymbol"))->symbol(), symbol);
            // A label that isn't there reads as an empty string, which is how the table writes a
            // count that must not show.
            auto* plus = row->findChild<QLabel*>(QStringLiteral("additions"));
            auto* minus = row->findChild<QLabel*>(QStringLiteral("deletions"));
            QCOMPARE(plus ? plus->text() : QString(), added);
            QCOMPARE(minus ? minus->text() : QString(), removed);
        }
        // A long path stays on one line, cut in its middle.
        auto* longName = child<QWidget>(m_sheet.get(), qPrintable(QStringLiteral("file:") + longPath))
                             ->findChild<TokenLabel*>(QStringLiteral("filename"));
        // One line shows that the path didn't wrap; the two checks after it show that folder and
        // file name both survived the cut.
        QCOMPARE(longName->shownLines().size(), 1);
        QVERIFY(longName->shownLines().first().startsWith(QStringLiteral("assets/")));
        QVERIFY(longName->shownLines().first().endsWith(QStringLiteral("/end.png")));

        QCOMPARE(child<TokenLabel>(m_sheet.get(), "changeTitle")->text(), QStringLiteral("New menu page"));
        QCOMPARE(child<QLabel>(m_sheet.get(), "byline")->text(), QStringLiteral("@kim \u00B7 3 hr. ago"));
        QVERIFY(!shown(m_sheet.get(), "authorPicture")); // no usable address: no picture, no placeholder
        QCOMPARE(child<TokenLabel>(m_sheet.get(), "notesText")->text(), QStringLiteral("Please look at the new menu."));
        QVERIFY(!shown(m_sheet.get(), "noFiles"));
    }

    // What the sheet says when there is nothing to list, the list fails, or no key is set.
    void fileListStates_data()
    {
        QTest::addColumn<QString>("remote");
        // For the row with 0 the route exists all the same, and the request count shows that it
        // wasn't used.
        QTest::addColumn<int>("status");          // of the file list; 0: not asked
        QTest::addColumn<bool>("withKey");
        QTest::addColumn<std::optional<QString>>("body");
        QTest::addColumn<bool>("noFiles");        // "No files listed." shows
        QTest::addColumn<bool>("failed");         // the failure sentence shows
        QTest::addColumn<QString>("promptEnd");   // the end of the text sent to the AI; empty: nothing sent
        const QString gh = QStringLiteral("https://github.com/ann/site.git");
        QTest::newRow("no files") << gh << 200 << true << std::optional<QString>() << true << false
                                  << "\nFiles changed:\n\n\nDescription:\nNo description provided.";
        // A failed file list doesn't stop the summary: it is still asked for, with an empty list
        // of files.
        QTest::newRow("list fails") << gh << 500 << true << std::optional<QString>(QStringLiteral(" \n ")) << false << true
                                    << "\nFiles changed:\n\n\nDescription:\n \n ";
        QTest::newRow("bitbucket") << "https://bitbucket.org/ann/site.git" << 0 << true << std::optional<QString>()
                                   << true << false << "\nFiles changed:\n\n\nDescription:\nNo description provided.";
        // Without a key the files are still loaded, but there is no summary card and nothing goes
        // to the AI.
        QTest::newRow("no key") << gh << 200 << false << std::optional<QString>() << true << false << "";
    }

    void fileListStates()
    {
        QFETCH(QString, remote);
        QFETCH(int, status);
        QFETCH(bool, withKey);
        QFETCH(std::optional<QString>, body);
        QFETCH(bool, noFiles);
        QFETCH(bool, failed);
        QFETCH(QString, promptEnd);
        m_api.on("GET", kFiles + "1", FakeHttpServer::json(status, status == 200 ? "[]" : R"({"message":"boom"})"));
        m_ai.on("POST", "/v1/messages", aiReply(QStringLiteral("A summary.")));
        if (withKey)
            m_objects->context().settings->setApiKey(QStringLiteral("sk-test"));
        open(remote, change(body));
        QTRY_VERIFY_WITH_TIMEOUT(!m_sheet->isLoadingFiles(), TestSupport::gitWaitMs);
        // Waited for separately, since the summary only starts when the files are done. Without a
        // key it would never come.
        if (withKey)
            QTRY_VERIFY_WITH_TIMEOUT(m_sheet->aiSummary().has_value(), TestSupport::gitWaitMs);
        QCOMPARE(shown(m_sheet.get(), "noFiles"), noFiles);
        QCOMPARE(shown(m_sheet.get(), "filesError"), failed);
        if (failed)
            QVERIFY(child<TokenLabel>(m_sheet.get(), "filesError")
                        ->text()
                        .startsWith(QString::fromUtf16(u"Couldn’t load the changed files: ")));
        // One request also for the status 500, so a failed list isn't asked for again by itself.
        QCOMPARE(m_api.requests().size(), status == 0 ? 0 : 1);
        QCOMPARE(shown(m_sheet.get(), "summaryCard"), withKey);
        QVERIFY(!shown(m_sheet.get(), "notesCard")); // no body, or one of blanks only
        QCOMPARE(m_ai.requests().size(), promptEnd.isEmpty() ? 0 : 1);
        if (!promptEnd.isEmpty())
            QVERIFY2(sentPrompt(m_ai.requests().first()).endsWith(promptEnd), qPrintable(sentPrompt(m_ai.requests().first())));
        // A failed list has its own place in the sheet; errorMessage() stays empty for the
        // actions.
        QVERIFY(!m_sheet->errorMessage());
    }

    // Declining asks first; "Cancel" changes nothing, "Decline" closes it on the host and the sheet goes.
    void declineAsksFirst()
    {
        m_api.on("GET", kFiles + "1", FakeHttpServer::json(200, "[]"));
        m_api.on("PATCH", "/repos/ann/site/pulls/7", FakeHttpServer::json(200, "{}"));
        open();
        QTRY_VERIFY_WITH_TIMEOUT(!m_sheet->isLoadingFiles(), TestSupport::gitWaitMs);
        // Drops the file list request, so every request seen from here on comes from declining.
        m_api.clearRequests();
        // "Cancel" has to be first, because "Decline" closes the sheet and leaves nothing to
        // click.
        for (const QString& answer : {QStringLiteral("Cancel"), QStringLiteral("Decline")}) {
            QTest::mouseClick(m_sheet->declineButton(), Qt::LeftButton);
            Alert* box = nullptr;
            // The question is looked up again on each poll and kept in box once it exists.
            QTRY_VERIFY_WITH_TIMEOUT((box = m_sheet->findChild<Alert*>(QStringLiteral("confirmDecline"))),
                                     TestSupport::gitWaitMs);
            QCOMPARE(box->text(), QStringLiteral("Decline this suggested change?"));
            QCOMPARE(box->informativeText(), QStringLiteral("The suggestion will be closed. This can't be undone."));
            QVERIFY(m_api.requests().isEmpty());
            for (QAbstractButton* b : box->buttons())
                if (b->text() == answer)
                    b->click();
            if (answer == QStringLiteral("Cancel")) {
                // Waits until the first question is gone; otherwise the next round could find the
                // old one by its name and click that.
                QTRY_VERIFY_WITH_TIMEOUT(!m_sheet->findChild<Alert*>(QStringLiteral("confirmDecline")),
                                         TestSupport::gitWaitMs);
                QVERIFY(m_api.requests().isEmpty());
                QCOMPARE(m_sheet->runningAction(), SuggestedChangeDetailSheet::Action::none);
            }
        }
        // Exactly 1 after both rounds: the cancelled question didn't tell the list, the confirmed
        // one did.
        QTRY_COMPARE_WITH_TIMEOUT(m_actions, 1, TestSupport::gitWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!m_sheet->isVisible(), TestSupport::gitWaitMs);
        QCOMPARE(m_api.requests().first().method, QByteArray("PATCH"));
    }

    // While one action runs every action button waits and Return does nothing; Escape and Close close.
    void oneActionAtATime()
    {
        m_api.on("GET", kFiles + "1", FakeHttpServer::json(200, "[]"));
        // This merge is left without an answer until dropHanging() below, so accepting stays in
        // progress for as long as the checks need.
        m_api.on("PUT", "/repos/ann/site/pulls/7/merge", FakeHttpServer::Reply{200, {}, {}, true});
        open();
        QTest::keyClick(m_sheet.get(), Qt::Key_Return); // Accept is the default
        // The file list is requested as well, so the test waits until the newest request is the
        // merge.
        QTRY_VERIFY_WITH_TIMEOUT(!m_api.requests().isEmpty() && m_api.requests().last().method == "PUT",
                                 TestSupport::gitWaitMs);
        QCOMPARE(m_sheet->runningAction(), SuggestedChangeDetailSheet::Action::accepting);
        QCOMPARE(m_sheet->acceptButton()->text(), QStringLiteral("Accepting..."));
        QVERIFY(isButtonBusy(m_sheet->acceptButton()));
        for (StyledButton* b : {m_sheet->tryOutButton(), m_sheet->declineButton(), m_sheet->acceptButton()})
            QVERIFY(!b->isEnabled());
        // Compared with the count just before the second Return, as the number of earlier requests
        // isn't what matters here.
        const qsizetype sent = m_api.requests().size();
        QTest::keyClick(m_sheet.get(), Qt::Key_Return);
        QCOMPARE(m_api.requests().size(), sent);
        QTest::mouseClick(child<StyledButton>(m_sheet.get(), "closeButton"), Qt::LeftButton);
        QVERIFY(!m_sheet->isVisible());
        // The merge hasn't been answered, so closing the sheet may not count as a finished action.
        QCOMPARE(m_actions, 0);

        // Replaces, and so destroys, the first sheet while its accept is still waiting for the
        // host.
        open();
        QTRY_VERIFY_WITH_TIMEOUT(!m_sheet->isLoadingFiles(), TestSupport::gitWaitMs);
        QTest::keyClick(m_sheet.get(), Qt::Key_Escape);
        QVERIFY(!m_sheet->isVisible());
        // The merge request fails once its connection goes (a retry is refused); the accept that outlived its sheet
        // ends with it.
        m_api.on("PUT", "/repos/ann/site/pulls/7/merge", FakeHttpServer::json(503, "{}"));
        m_api.dropHanging();
        // Gives the event loop time to finish that accept here, so that it doesn't run on into the
        // next test.
        QTest::qWait(500);
    }

    // Without a host that takes suggested changes, accepting and declining say so at once and send nothing.
    void hostNotRecognized_data()
    {
        // No address at all and an address on a host that isn't supported must end the same way.
        QTest::addColumn<std::optional<QString>>("remote");
        QTest::newRow("not shared") << std::optional<QString>();
        QTest::newRow("another host") << std::optional<QString>(QStringLiteral("https://example.com/ann/site.git"));
    }

    // Calls the two actions directly and checks right after each, without waiting: the answer has
    // to be there before any event runs.
    void hostNotRecognized()
    {
        QFETCH(std::optional<QString>, remote);
        open(remote);
        m_sheet->acceptChange();
        QCOMPARE(m_sheet->errorMessage(), AcceptChange::hostNotRecognized);
        QCOMPARE(m_sheet->runningAction(), SuggestedChangeDetailSheet::Action::none);
        m_sheet->declineChange();
        // The second refusal replaces the first, so the sheet shows the message of the action
        // tried last.
        QCOMPARE(m_sheet->errorMessage(), DeclineChange::hostNotRecognized);
        QVERIFY(shown(m_sheet.get(), "errorMessage"));
        // No action was started, so the buttons must not be left waiting.
        QVERIFY(m_sheet->acceptButton()->isEnabled());
        QVERIFY(m_api.requests().isEmpty());
        QCOMPARE(m_actions, 0);
    }

private:
    // Call it after the routes and the API key are set, as loading starts when the sheet opens.
    // Calling it again replaces the sheet of the call before. The project counts as synced exactly
    // when it has a remote address.
    void open(std::optional<QString> remote = QStringLiteral("https://github.com/ann/site.git"), PullRequest pr = change())
    {
        Project project;
        project.id = QUuid::createUuid();
        project.name = QStringLiteral("Site");
        project.path = TestEnv::homeDir();
        project.remoteURL = std::move(remote);
        project.isSynced = project.remoteURL.has_value();
        m_sheet = std::make_unique<SuggestedChangeDetailSheet>(m_objects->context(), project, pr, [this] { ++m_actions; });
        // The unique_ptr owns the sheet. If closing deleted it too, it would be freed twice, and
        // the checks of isVisible() after closing would read freed memory.
        m_sheet->setAttribute(Qt::WA_DeleteOnClose, false);
        m_sheet->show();
    }

    // Ends the run with the missing name instead of returning null, so callers can use the result
    // directly. QVERIFY can't do this here, as it returns without a value.
    template <class T>
    static T* child(QWidget* sheet, const char* name)
    {
        auto* found = sheet->findChild<T*>(QString::fromLatin1(name));
        if (!found)
            qFatal("no child %s", name);
        return found;
    }

    GitHubFake m_api;
    FakeHttpServer m_ai;
    std::unique_ptr<AppObjects> m_objects;
    // Declared after m_objects, so it is destroyed first and never outlives the context it was
    // built on.
    std::unique_ptr<SuggestedChangeDetailSheet> m_sheet;
    // How often the sheet reported a finished action; set back to 0 by init().
    int m_actions = 0;
};

VK_WIDGET_TEST_MAIN(SuggestedChangeSheetTest)
#include "test_suggestedchange_sheet.moc"
