// The suggest-a-change sheet: its form, its three faces and the work its buttons start, against the HTTPS git
// server, the code host fakes and the AI fake.
#include "support/WidgetTestMain.h"
#include "SheetTestSupport.h"
#include "SuggestChangeFixture.h"
#include "design/Picker.h"
#include "design/PlainButton.h"
#include "design/StyledButton.h"
#include "design/SheetParts.h"
#include "sheets/review/SuggestChangeSheet.h"
#include "support/TestEnv.h"
#include "support/Waits.h"
#include "design/ProgressSpinner.h"
#include "design/TokenLabel.h"

#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>

using Face = SuggestChangeSheet::Face;
// Registers Face with Qt's metatype system so that faces_data() can hold it in a test column and
// faces() can fetch it. The macro has to stand at global scope, ahead of the first use of the type
// in addColumn or QFETCH.
Q_DECLARE_METATYPE(SuggestChangeSheet::Face)

class TestSuggestChangeSheet : public QObject, private SuggestChangeFixture {
    Q_OBJECT

    template <typename T = QWidget>
    static T* find(SuggestChangeSheet* sheet, const char* name)
    {
        // Looks through all descendants by object name and casts to T, so a widget of that name
        // with another type also comes back as null.
        T* widget = sheet->findChild<T*>(QString::fromLatin1(name));
        // Aborts the whole test program rather than failing one test, which is why callers use the
        // result without a null check.
        if (!widget)
            qFatal("no widget %s", name);
        return widget;
    }
    // isVisibleTo() tells whether the widget would be visible if the sheet were, so this also
    // works on a sheet that was never shown. A hidden container between the widget and the sheet
    // makes the answer false.
    static bool shown(SuggestChangeSheet* sheet, const char* name) { return find(sheet, name)->isVisibleTo(sheet); }
    static StyledButton* createButton(SuggestChangeSheet* sheet) { return find<StyledButton>(sheet, "createButton"); }

    // A folder on main with the work "idea/logo" checked out.
    static void makeIdea(GitFixture& repo)
    {
        // The order matters: the first commit gives the branch a base, and the second lands only
        // on idea/logo. The work is then exactly one commit ahead, and the folder is left with
        // idea/logo checked out.
        repo.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("First"));
        repo.switchToNew(QStringLiteral("idea/logo"));
        repo.commitFile(QStringLiteral("logo.svg"), "<svg/>\n", QStringLiteral("Add logo"));
    }

    // A sheet for `branch` of a project without a cloud copy: nothing is loaded.
    std::unique_ptr<SuggestChangeSheet> localSheet(const QString& branch = QStringLiteral("idea/logo"),
                                                   const std::optional<QString>& remote = std::nullopt)
    {
        Project project;
        project.id = QUuid::createUuid();
        project.name = QStringLiteral("Site");
        project.path = QDir::tempPath();
        project.remoteURL = remote;
        auto sheet = std::make_unique<SuggestChangeSheet>(context(), project, branch, nullptr);
        // The unique_ptr owns the sheet. If closing it also deleted it, the tests that press
        // Escape or Return would end in a double delete.
        sheet->setAttribute(Qt::WA_DeleteOnClose, false);
        return sheet;
    }

private Q_SLOTS:
    void initTestCase() { setUpFixture(); }
    void init()
    {
        // Runs before each test function and each data row. Clearing the API key gives every test
        // the same start: opensOnAnEmptyForm() counts on the draft button being hidden, and the AI
        // tests set a key themselves before they build a sheet.
        resetFixture();
        settings().setApiKey(QString());
    }

    void opensOnAnEmptyForm()
    {
        auto sheet = localSheet(QStringLiteral("idea/new_home-page"));
        sheet->show();
        QVERIFY(QTest::qWaitForWindowExposed(sheet.get()));
        QCOMPARE(sheet->size(), QSize(520, 640));
        QCOMPARE(sheet->face(), Face::form);
        // The friendly name drops the part before the slash, turns underscore and hyphen into
        // spaces and capitalises each word: "idea/new_home-page" becomes "New Home Page".
        QCOMPARE(find<TokenLabel>(sheet.get(), "sourceBranch")->text(), QStringLiteral("New Home Page"));
        // Without a remote there is no branch list to choose from, so the destination is typed
        // into a plain field and the picker stays hidden.
        QVERIFY(shown(sheet.get(), "destinationField"));
        QVERIFY(!shown(sheet.get(), "destinationPicker"));
        QCOMPARE(find<QLineEdit>(sheet.get(), "destinationField")->placeholderText(), QStringLiteral("e.g. dev or main"));
        QVERIFY(!shown(sheet.get(), "draftWithAIButton"));
        QVERIFY(!shown(sheet.get(), "webNote") && !shown(sheet.get(), "uploadNote") && !shown(sheet.get(), "errorLine"));
        QCOMPARE(createButton(sheet.get())->text(), QStringLiteral("Suggest change"));
        QVERIFY(!createButton(sheet.get())->isEnabled());
        // The title field has the keyboard.
        QVERIFY(QTest::qWaitForWindowActive(sheet.get()));
        // focusWidget() is null while no window of the program is active, hence the wait for
        // activation just before.
        QCOMPARE(QApplication::focusWidget(), find<QLineEdit>(sheet.get(), "titleField"));
    }

    // The main button needs a destination and, unless Bitbucket refused, a title; white space counts as nothing.
    void mainButton_data()
    {
        QTest::addColumn<QString>("destination");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("blocked");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("both") << "dev" << "Logo" << false << true;
        QTest::newRow("no destination") << "" << "Logo" << false << false;
        QTest::newRow("blank destination") << "   " << "Logo" << false << false;
        QTest::newRow("blank title") << "dev" << "  " << false << false;
        // With creation blocked, the title no longer counts, and the spaces around "dev" do not
        // disable the button either.
        QTest::newRow("blocked, no title") << " dev " << "" << true << true;
        QTest::newRow("blocked, no destination") << "" << "Logo" << true << false;
    }
    void mainButton()
    {
        QFETCH(QString, destination);
        QFETCH(QString, title);
        QFETCH(bool, blocked);
        QFETCH(bool, enabled);
        auto sheet = localSheet();
        // Typing into the fields, instead of calling the sheet's setters, also checks that edits
        // reach the sheet and refresh the button. An empty string sends no key at all.
        QTest::keyClicks(find<QLineEdit>(sheet.get(), "destinationField"), destination);
        QTest::keyClicks(find<QLineEdit>(sheet.get(), "titleField"), title);
        sheet->setApiBlocked(blocked);
        // destination() returns the text exactly as typed, so " dev " keeps its spaces and "   "
        // is not turned into an empty string. White space is disregarded only when deciding
        // whether the button is enabled.
        QCOMPARE(sheet->destination(), destination);
        QCOMPARE(createButton(sheet.get())->isEnabled(), enabled);
        QCOMPARE(createButton(sheet.get())->text(),
                 blocked ? QStringLiteral("Open Bitbucket to finish") : QStringLiteral("Suggest change"));
        QCOMPARE(createButton(sheet.get())->symbol(),
                 blocked ? QStringLiteral("arrow.up.right") : QStringLiteral("paperplane.fill"));
    }

    // The picker offers the shared branches but the work's own, by their friendly names, and selects raw names.
    void picker()
    {
        auto sheet = localSheet();
        // The only branch is the work itself, which cannot be its own destination. Nothing is left
        // to offer, so the picker stays hidden and the hint shows.
        sheet->setBranches({"idea/logo"});
        QVERIFY(!shown(sheet.get(), "destinationPicker"));
        QVERIFY(shown(sheet.get(), "destinationHint"));

        // Three names go in and two are offered: idea/logo is left out, and the others keep their
        // order, so index 1 below is feature/new_home.
        sheet->setBranches({"main", "idea/logo", "feature/new_home"});
        auto* picker = find<Picker>(sheet.get(), "destinationPicker");
        QVERIFY(shown(sheet.get(), "destinationPicker"));
        QVERIFY(!shown(sheet.get(), "destinationField"));
        QStringList offered;
        for (QAction* action : picker->menu()->actions())
            offered.append(action->text());
        QCOMPARE(offered, (QStringList{QStringLiteral("Main"), QStringLiteral("New Home")}));
        picker->menu()->actions().at(1)->trigger();
        // The label is only for reading. The destination must stay the raw branch name, since "New
        // Home" could not be turned back into feature/new_home.
        QCOMPARE(sheet->destination(), QStringLiteral("feature/new_home"));
        QCOMPARE(picker->text(), QStringLiteral("New Home"));
    }

    void aiButtonWhileDrafting()
    {
        context().settings->setApiKey(QStringLiteral("key"));
        auto sheet = localSheet();
        auto* ai = find<PlainButton>(sheet.get(), "draftWithAIButton");
        QVERIFY(ai->isVisibleTo(sheet.get()));
        QCOMPARE(ai->text(), QStringLiteral("Draft with AI"));
        QCOMPARE(ai->symbol(), QStringLiteral("sparkles"));
        // Sets the state directly, so this test needs no repository and no prepared AI reply.
        sheet->setDrafting(true);
        QCOMPARE(ai->text(), QString::fromUtf16(u"Drafting…"));
        QVERIFY(!ai->isEnabled());
        QVERIFY(sheet->findChild<ProgressSpinner*>()->isVisibleTo(sheet.get()));
        // The fields stay editable.
        QVERIFY(find<QLineEdit>(sheet.get(), "titleField")->isEnabled());
    }

    void notesAndErrorInOrder()
    {
        auto sheet = localSheet();
        sheet->setApiBlocked(true);
        sheet->setNeedsBackup(true);
        sheet->setErrorMessage(QStringLiteral("Something <b>failed</b>"));
        sheet->show();
        // The positions compared below are only meaningful once the layout has run, which happens
        // when the sheet is shown.
        QVERIFY(QTest::qWaitForWindowExposed(sheet.get()));
        QWidget* web = find(sheet.get(), "webNote");
        QWidget* upload = find(sheet.get(), "uploadNote");
        QWidget* error = find(sheet.get(), "errorLine");
        QVERIFY(web->isVisible() && upload->isVisible() && error->isVisible());
        // y() is relative to the parent widget, so this comparison holds only as long as the three
        // lines share one parent.
        QVERIFY(web->y() < upload->y() && upload->y() < error->y());
        auto* text = find<QLabel>(sheet.get(), "errorText");
        // text() returns the same string whatever the format, so this is the check that proves the
        // tags are displayed literally and not rendered as bold.
        QCOMPARE(text->textFormat(), Qt::PlainText);
        QCOMPARE(text->text(), QStringLiteral("Something <b>failed</b>"));
    }

    // The sheet keeps its 520 by 640 with the notes and a failure: the form scrolls, the failure into view.
    void notesScrollWithTheForm()
    {
        auto sheet = localSheet();
        sheet->setBranches({QStringLiteral("main"), QStringLiteral("dev")});
        sheet->setDestination(QStringLiteral("dev"));
        sheet->setTitleText(QStringLiteral("Add a page for the new seasonal menu"));
        sheet->show();
        QVERIFY(QTest::qWaitForWindowExposed(sheet.get()));
        // The size before any note appears, to be compared with the size after the notes are added
        // and again after they are removed.
        QCOMPARE(sheet->size(), QSize(520, 640));
        sheet->setApiBlocked(true);
        sheet->setNeedsBackup(true);
        sheet->setErrorMessage(QString::fromUtf16(u"There’s nothing new to suggest yet — your work matches the "
                                                  u"destination."));
        auto* scroll = find<QScrollArea>(sheet.get(), "formScroll");
        QWidget* error = find(sheet.get(), "errorLine");
        QTRY_VERIFY(error->isVisible());
        QCOMPARE(sheet->size(), QSize(520, 640));
        const auto inView = [&] {
            const QRect shown(error->mapTo(scroll->viewport(), QPoint(0, 0)), error->size());
            return scroll->viewport()->rect().contains(shown);
        };
        // Retries because the scroll area can only reach the new line after the layout has grown,
        // which may take further turns of the event loop.
        QTRY_VERIFY(inView());
        sheet->setApiBlocked(false);
        sheet->setNeedsBackup(false);
        sheet->setErrorMessage(std::nullopt);
        QCOMPARE(sheet->size(), QSize(520, 640));
    }

    void cancelWhileSending()
    {
        auto sheet = localSheet();
        // Destination and title are both filled in, so the disabled button below can only come
        // from the sending state and not from a missing entry.
        sheet->setDestination(QStringLiteral("dev"));
        sheet->setTitleText(QStringLiteral("Logo"));
        sheet->setCreating(true);
        QCOMPARE(createButton(sheet.get())->text(), QString::fromUtf16(u"Sending…"));
        QVERIFY(isButtonBusy(createButton(sheet.get())));
        QVERIFY(!createButton(sheet.get())->isEnabled());
        sheet->show();
        QSignalSpy closed(sheet.get(), &QDialog::finished);
        // Escape still closes the sheet while it is sending, as a rejection. On the confirmation
        // faces the same key must do nothing, see faces().
        QTest::keyClick(sheet.get(), Qt::Key_Escape);
        QCOMPARE(closed.size(), 1);
        QCOMPARE(closed.first().first().toInt(), int(QDialog::Rejected));
    }

    // The two confirmation faces: "Open on the web" only for an https page on the GitHub web host itself;
    // Return closes, Escape does not.
    void faces_data()
    {
        QTest::addColumn<Face>("face");
        QTest::addColumn<std::optional<QString>>("address");
        QTest::addColumn<bool>("openOnWeb");
        const QString host = TestEnv::hostName(TestEnv::Host::GitHub);
        using Address = std::optional<QString>;
        QTest::newRow("sent") << Face::sent << Address("https://" + host + "/team/site/pull/7") << true;
        // Host names do not depend on case, so capitals must not hide the button. QUrl lower-cases
        // the host, which lets the comparison with the opened page in faces() hold for this row
        // too.
        QTest::newRow("sent, host written in capitals") << Face::sent << Address("https://" + host.toUpper() + "/team/site/pull/7") << true;
        QTest::newRow("sent without an address") << Face::sent << Address() << false;
        QTest::newRow("sent, unusable address") << Face::sent << Address("not an address") << false;
        QTest::newRow("another host") << Face::sent << Address("https://example.test/pr/7") << false;
        // The host has to match as a whole. This one merely begins with the right name and belongs
        // to another domain.
        QTest::newRow("host as a prefix") << Face::sent << Address("https://" + host + ".evil.example/pr/7") << false;
        QTest::newRow("plain http") << Face::sent << Address("http://127.0.0.9/team/site/pull/7") << false;
        QTest::newRow("http on the host") << Face::sent << Address("http://" + host + "/team/site/pull/7") << false;
        QTest::newRow("a file") << Face::sent << Address("file:///etc/passwd") << false;
        // The scheme and host are right here and in the next row, yet a user name or an explicit
        // port is enough to withhold the button.
        QTest::newRow("a user before the host") << Face::sent << Address("https://me@" + host + "/team/site/pull/7") << false;
        QTest::newRow("another port") << Face::sent << Address("https://" + host + ":8443/team/site/pull/7") << false;
        QTest::newRow("handed off") << Face::handedOff << Address() << false;
    }
    void faces()
    {
        QFETCH(Face, face);
        QFETCH(std::optional<QString>, address);
        QFETCH(bool, openOnWeb);
        auto sheet = localSheet(QStringLiteral("idea/logo"), TestEnv::httpsRepoUrl(QStringLiteral("team/site")));
        // Only the sent face takes a pull request. The handed-off row leaves its address empty
        // because showHandedOff() has no use for one.
        if (face == Face::sent) {
            PullRequest created;
            created.number = 7;
            created.htmlURL = address;
            sheet->showCreated(created);
        } else {
            sheet->showHandedOff();
        }
        sheet->show();
        QCOMPARE(sheet->face(), face);
        QVERIFY(!shown(sheet.get(), "suggestForm"));
        QCOMPARE(shown(sheet.get(), "openOnWebButton"), openOnWeb);
        if (openOnWeb) {
            find<QAbstractButton>(sheet.get(), "openOnWebButton")->click();
            // The fixture records the pages that would be opened, so the list must hold exactly
            // this one address, unchanged.
            QCOMPARE(m_pages.urls, QList<QUrl>{QUrl(*address)});
        }
        QSignalSpy closed(sheet.get(), &QDialog::finished);
        // Escape has to be tried first: Return closes the sheet, and after that an ignored Escape
        // would prove nothing.
        QTest::keyClick(sheet.get(), Qt::Key_Escape);
        QVERIFY(closed.isEmpty());
        QTest::keyClick(sheet.get(), Qt::Key_Return);
        QCOMPARE(closed.size(), 1);
    }

    // Shown on a GitHub project: the host's branches fill the picker with "dev" chosen; a refused list shows
    // its sentence and leaves the destination empty.
    void loadsTheHostsBranches_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("picker");
        QTest::addColumn<QString>("destination");
        QTest::addColumn<bool>("error");
        // "dev" is preselected although the host lists "main" before it.
        QTest::newRow("listed") << 200 << true << "dev" << false;
        QTest::newRow("refused") << 401 << false << "" << true;
    }
    void loadsTheHostsBranches()
    {
        QFETCH(int, status);
        QFETCH(bool, picker);
        QFETCH(QString, destination);
        QFETCH(bool, error);
        GitFixture repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("First"));
        Project project;
        project.path = repo.path();
        project.remoteURL = TestEnv::httpsBaseUrl(TestEnv::Host::GitHub) + QStringLiteral("/team/site.git");
        // The answer must be in place before show(), because showing the sheet is what starts the
        // request.
        m_api.on("GET", "/repos/team/site/branches?per_page=100",
                 FakeHttpServer::json(status, status == 200 ? R"([{"name":"main"},{"name":"dev"},{"name":"idea/logo"}])"
                                                            : R"({"message":"Bad credentials"})"));
        SuggestChangeSheet sheet(context(), project, QStringLiteral("idea/logo"), nullptr);
        // The sheet lives on the stack, so it must never delete itself on closing.
        sheet.setAttribute(Qt::WA_DeleteOnClose, false);
        sheet.show();
        // Relies on the loading flag being set already when show() returns. Otherwise the wait
        // would end at once and the checks below would see the form before the answer.
        QTRY_VERIFY_WITH_TIMEOUT(!sheet.isLoadingBranches(), TestSupport::gitWaitMs);
        QCOMPARE(shown(&sheet, "destinationPicker"), picker);
        QCOMPARE(sheet.destination(), destination);
        QCOMPARE(shown(&sheet, "errorLine"), error);
        QVERIFY(!shown(&sheet, "uploadNote"));
        if (picker)
            QCOMPARE(find<Picker>(&sheet, "destinationPicker")->text(), QStringLiteral("Dev"));
        // Typed text goes to the title once the destinations are there, not into the list.
        QVERIFY(QTest::qWaitForWindowActive(&sheet));
        // Types into whichever widget has the focus instead of naming the title field. If the
        // picker had taken the focus, the letters would go there and the next two checks would
        // notice.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Logo"));
        QCOMPARE(find<QLineEdit>(&sheet, "titleField")->text(), QStringLiteral("Logo"));
        QCOMPARE(sheet.destination(), destination);
    }

    // A failed explanation keeps the new title and what the person wrote as the description.
    void draftKeepsTheTitleWhenTheExplanationFails()
    {
        context().settings->setApiKey(QStringLiteral("key"));
        // Fixes the provider, since the fake below answers on the path that this provider's
        // requests use.
        context().settings->setAiProvider(AIProvider::claude);
        GitFixture repo;
        makeIdea(repo);
        Project project;
        project.path = repo.path();
        // The replies are used up in order: the first request, for the title, gets "New logo", and
        // the second, for the explanation, gets status 500.
        m_ai.onSequence("POST", "/v1/messages", {aiReply(QStringLiteral("New logo")), FakeHttpServer::json(500, "{}")});
        auto sheet = std::make_unique<SuggestChangeSheet>(context(), project, QStringLiteral("idea/logo"), nullptr);
        sheet->setAttribute(Qt::WA_DeleteOnClose, false);
        sheet->setDestination(QStringLiteral("main"));
        sheet->setDescriptionText(QStringLiteral("mine"));
        find<PlainButton>(sheet.get(), "draftWithAIButton")->click();
        // Drafting has to be on as soon as click() returns, or the wait below would pass before
        // any work was done.
        QVERIFY(sheet->isDrafting());
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->isDrafting(), TestSupport::gitWaitMs);
        QCOMPARE(find<QLineEdit>(sheet.get(), "titleField")->text(), QStringLiteral("New logo"));
        QCOMPARE(find<QPlainTextEdit>(sheet.get(), "descriptionField")->toPlainText(), QStringLiteral("mine"));
        // Only the fixed start and end of the sentence are compared, which leaves the reason in
        // between free to change.
        QVERIFY(sheet->errorMessage()->startsWith(QStringLiteral("Couldn't draft with AI: ")));
        QVERIFY(sheet->errorMessage()->endsWith(QStringLiteral(" You can write your own.")));
    }

    // Bitbucket refuses the creation: the work is sent, the page opens and the hand-off face shows.
    void bitbucketHandOff()
    {
        // A fresh name for each run keeps this repository apart from others on the git server.
        const QString name = TestEnv::uniqueName(QStringLiteral("handoff"));
        GitFixture repo;
        makeIdea(repo);
        Project project;
        project.path = repo.path();
        project.remoteURL = TestEnv::createHttpsRepo(QStringLiteral("team/") + name, TestEnv::Host::Bitbucket);
        // The 403 is what turns a normal creation into the hand-off. The path must carry the same
        // team and repository name as the remote address, or the fake would not match the request.
        m_api.on("POST", "/2.0/repositories/team/" + name.toUtf8() + "/pullrequests",
                 FakeHttpServer::json(403, R"({"type":"error"})"));
        SuggestChangeSheet sheet(context(), project, QStringLiteral("idea/logo"), nullptr);
        sheet.setAttribute(Qt::WA_DeleteOnClose, false);
        sheet.setDestination(QStringLiteral("main"));
        sheet.setTitleText(QStringLiteral("Logo"));
        sheet.show();
        // Return on the form starts the main button's work, where on the confirmation faces it
        // closes the sheet.
        QTest::keyClick(&sheet, Qt::Key_Return);
        QVERIFY(sheet.isCreating());
        QTRY_VERIFY_WITH_TIMEOUT(!sheet.isCreating(), TestSupport::gitWaitMs);
        QCOMPARE(sheet.face(), Face::handedOff);
        QVERIFY(sheet.apiBlocked());
        QCOMPARE(m_pages.urls.size(), 1);
        // Only the host is compared, so the rest of the address can change without breaking this
        // test.
        QCOMPARE(m_pages.urls.first().host(), TestEnv::hostName(TestEnv::Host::Bitbucket));
        QVERIFY(shown(&sheet, "handedOffFace"));
    }
};

// The moc file included after this line has to follow the class, because Q_OBJECT is used in a
// source file rather than a header.
VK_WIDGET_TEST_MAIN(TestSuggestChangeSheet)
#include "test_suggestchange_sheet.moc"
