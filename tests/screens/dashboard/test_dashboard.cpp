/*
 * Drives the dashboard through clicks and keys and checks what it shows and what it changes in the
 * settings, the project store and the navigation. A test builds a Fixture, which holds the shared
 * objects and puts scripted answers in place of the folder dialogs, and then calls show() to
 * create the view on them. State that matters for the first display is set before show(); later
 * changes reach the view through the same shared objects. Results that arrive from the event loop
 * are awaited with the QTRY macros, while direct comparisons demand that the effect is there at
 * once.
 */
#include "support/WidgetTestMain.h"
#include "support/GitFixture.h"
#include "ScreenTesting.h"
#include "support/TestEnv.h"
#include "support/Waits.h"

#include "design/AppContext.h"
#include "design/StyledButton.h"
#include "design/FolderPanels.h"
#include "design/Motion.h"
#include "design/PlainText.h"
#include "design/SheetFrame.h"
#include "design/SheetParts.h"
#include "support/DrawnText.h"
#include "support/StoredSettings.h"
#include "projects/AppSettings.h"
#include "projects/NavigationState.h"
#include "projects/ProjectStore.h"
#include "screens/dashboard/DashboardCards.h"
#include "screens/dashboard/DashboardView.h"
#include "screens/dashboard/OnboardingCard.h"
#include "screens/dashboard/StaggeredEntry.h"
#include "screens/dashboard/WelcomeSheet.h"
#include "sheets/cloud/CloneSheet.h"
#include "design/AppObjects.h"
#include "design/HintState.h"
#include "design/GitTooltip.h"
#include "design/TokenLabel.h"
#include "monitoring/MenuBarPoller.h"

#include <QDialog>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <qcoro/qcorotask.h>

using namespace std::chrono_literals;

namespace {

// Answers for the folder dialogs without opening one. The test puts the answer into folder or
// folders beforehand; both start as nullopt, which stands for a cancelled dialog, so a test that
// sets nothing plays a user who cancels.
class ScriptedPanels : public FolderPanels {
public:
    std::optional<QString> folder;
    std::optional<QStringList> folders;
    // Counts the questions of both methods together: one click on the create card and one on the
    // open card make 2.
    int asked = 0;
    std::optional<QString> chooseFolder(const QString&, const QString&) override
    {
        ++asked;
        return folder;
    }
    std::optional<QStringList> chooseFolders(const QString&, const QString&) override
    {
        ++asked;
        return folders;
    }
};

// Builds a project without touching the store; the caller passes it on with setProjects. The kelve
// date is left unset, so the project counts as never kelved until a test fills it in.
Project makeProject(const QString& name, const QString& path)
{
    Project p;
    p.id = QUuid::createUuid();
    p.name = name;
    p.path = path;
    // Older than the kelve dates of Bakery and Old site in recentRows. The unkelved project is
    // still expected ahead of them there, which an order by the newest date of each project would
    // not give.
    p.createdAt = QDateTime::currentDateTimeUtc().addDays(-3);
    return p;
}

// The shared objects and a dashboard shown on them; the first run is over unless asked otherwise.
struct Fixture {
    // Declared before the view and so destroyed after it, since the view works on these objects
    // for as long as it lives.
    AppObjects objects;
    std::unique_ptr<DashboardView> view;
    // The fixture keeps its own pointer, so a test can set answers and read the count after the
    // panels have been installed.
    std::shared_ptr<ScriptedPanels> panels = std::make_shared<ScriptedPanels>();

    // Settings, store and panels are all prepared before a view exists, so the view made by show()
    // starts from an empty store and a settled first-run flag.
    explicit Fixture(bool firstRun = false)
    {
        settings()->setHasSeenOnboarding(!firstRun);
        store()->setProjects({});
        store()->setGroups({});
        // The instance is set on the class and not on one view, so it would outlive this fixture
        // if the destructor did not take it back.
        FolderPanels::setInstance(panels);
        context().hints = new HintState(&objects);
    }
    // The view goes first, while the panels and the shared objects are still there; then the
    // scripted panels are withdrawn so the next test does not meet them.
    ~Fixture()
    {
        view.reset();
        FolderPanels::setInstance(nullptr);
    }
    AppContext& context() { return objects.context(); }
    AppSettings* settings() { return context().settings; }
    ProjectStore* store() { return context().projectStore; }
    NavigationState* navigation() { return context().navigation; }
    // The fixture owns the view. The returned pointer is good until view.reset(), another call of
    // show() or the end of the fixture.
    DashboardView* show()
    {
        view = std::make_unique<DashboardView>(context());
        // One millisecond keeps the waits short but still leaves the entry to the event loop:
        // entryReplays relies on nothing having appeared when show() returns.
        view->setEntryDelay(1ms);
        view->resize(1000, 700);
        view->show();
        return view.get();
    }
    // Writes a made-up token and user name, which is all the dashboard needs to offer the download
    // card.
    void connectGitHub()
    {
        settings()->setGithubToken(QStringLiteral("token"));
        settings()->setGithubUsername(QStringLiteral("sam"));
    }
};

// Reduces the rows to project names in row order, so one comparison checks both which projects are
// listed and how they are sorted.
QStringList names(const QList<RecentProjectRow*>& rows)
{
    QStringList list;
    for (const RecentProjectRow* row : rows)
        list << row->project().name;
    return list;
}

} // namespace

// Qt Test calls initTestCase once and init before every test, once per row for those with a table.
// Each test makes its own Fixture and init clears the stored settings, so a first-run flag or
// token left by one test does not reach the next.
class DashboardTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { ScreenTesting::prepareProcess(); }
    void init()
    {
        // Qt Test drops this rule at the end of each test function, so it has to be set again here
        // and not once in initTestCase.
        ScreenTesting::failOnWarnings();
        // Comes before the test body builds its Fixture, whose AppSettings therefore starts from
        // cleared storage.
        TestSupport::clearStoredSettings();
    }

    // First run: greeting, the getting-started card and two cards; nothing below them; the tour opens at once.
    void firstRun()
    {
        // Passing true leaves hasSeenOnboarding false, the condition for both the card and the
        // tour.
        Fixture f(true);
        DashboardView* view = f.show();
        QVERIFY(view->isOnboardingShown());
        // The pointers are compared in order, so this pins which cards show and their places. No
        // GitHub account is connected, hence no third card.
        QCOMPARE(view->shownCards(), (QList<DashboardCard*>{view->createCard(), view->openCard()}));
        QCOMPARE(view->createCard()->title(), QStringLiteral("Start something new"));
        QCOMPARE(view->openCard()->subtitle(), QStringLiteral("Pick an existing folder"));
        QVERIFY(!view->isRecentLabelShown());
        QVERIFY(!view->isEmptyStateShown());
        // The tour opens some time after show(), so it is awaited. The null check comes first
        // because the condition is also evaluated while there is no sheet yet.
        QTRY_VERIFY_WITH_TIMEOUT(view->welcomeSheet() != nullptr && view->welcomeSheet()->isVisible(),
                                 TestSupport::gitWaitMs);
        QCOMPARE(view->welcomeSheet()->currentPage(), 0);

        // A project added during the first run lists below the cards while the card stays.
        view->welcomeSheet()->reject();
        // The view is neither rebuilt nor shown again, so the new row proves that it follows the
        // store.
        f.store()->addProject(QStringLiteral("Recipes"), QStringLiteral("/tmp/recipes"));
        QVERIFY(view->isOnboardingShown());
        QVERIFY(view->isRecentLabelShown());
        QCOMPARE(names(view->rows()), QStringList{QStringLiteral("Recipes")});
    }

    // The download card exists only with a connected GitHub account and is titled at the naming level.
    void cloneCardFollowsConnectionAndLevel_data()
    {
        QTest::addColumn<NamingStyle>("style");
        QTest::addColumn<QString>("title");
        QTest::newRow("friendly") << NamingStyle::vimbo << "Get a copy";
        QTest::newRow("both") << NamingStyle::both << "Get a copy (clone repository)";
        QTest::newRow("git") << NamingStyle::git << "Clone repository";
    }
    void cloneCardFollowsConnectionAndLevel()
    {
        QFETCH(NamingStyle, style);
        QFETCH(QString, title);
        Fixture f;
        DashboardView* view = f.show();
        // The number of cards goes from 2 to 3 and back to 2 as the account comes and goes, on one
        // and the same view.
        QCOMPARE(view->shownCards().size(), 2);
        f.connectGitHub();
        QCOMPARE(view->shownCards().size(), 3);
        // The style changes while the card is already on screen, so its title has to follow the
        // setting and not keep the wording it was built with.
        f.settings()->setNamingStyle(style);
        QCOMPARE(view->cloneCard()->title(), title);
        QCOMPARE(view->cloneCard()->subtitle(), QStringLiteral("Download from GitHub"));
        // Only the download card carries a git hint.
        QCOMPARE(view->cloneCard()->findChild<GitTooltip*>()->gitTerm(), QStringLiteral("git clone"));
        QVERIFY(view->createCard()->findChild<GitTooltip*>() == nullptr);
        // Equal shares of the row.
        QCOMPARE(view->createCard()->width(), view->cloneCard()->width());
        // Clearing the token alone removes the card; the user name written by connectGitHub is
        // still stored.
        f.settings()->setGithubToken(QString());
        QCOMPARE(view->shownCards().size(), 2);
    }

    // The download card opens the clone sheet; a finished download opens its project.
    void cloneCardOpensTheSheet()
    {
        Fixture f;
        f.connectGitHub();
        DashboardView* view = f.show();
        QTest::mouseClick(view->cloneCard(), Qt::LeftButton);
        // The cast checks the type as well: without a factory set by the test, the card must open
        // a real CloneSheet.
        QVERIFY(qobject_cast<CloneSheet*>(view->cloneSheet()) != nullptr);
        QVERIFY(view->cloneSheet()->isVisible());
        view->cloneSheet()->reject();
        // Waits until the view no longer reports a sheet, so the second half does not begin with
        // the old one still around.
        QTRY_VERIFY_WITH_TIMEOUT(view->cloneSheet() == nullptr, TestSupport::gitWaitMs);
        QCOMPARE(f.navigation()->currentDestination(), NavigationDestination::dashboard());

        // Takes over the callback that the dashboard hands to the sheet, which lets the test
        // announce a finished download without running one.
        std::function<void(const Project&)> cloned;
        view->setCloneSheetFactory([&cloned](const AppContext&, QWidget* parent,
                                                       std::function<void(const Project&)> onCloned) -> QDialog* {
            cloned = std::move(onCloned);
            // The plain dialog belongs to the parent the view supplies and deletes itself when
            // closed. The factory does not show it; the visibility check below expects the
            // dashboard to do so.
            auto* sheet = new QDialog(parent);
            sheet->setAttribute(Qt::WA_DeleteOnClose);
            return sheet;
        });
        QTest::mouseClick(view->cloneCard(), Qt::LeftButton);
        QVERIFY(view->cloneSheet() != nullptr && view->cloneSheet()->isVisible());
        // The project is in the store before the callback runs, so the destination opened next
        // refers to a project that exists.
        const Project added = f.store()->addProject(QStringLiteral("Shop"), QStringLiteral("/tmp/shop"));
        cloned(added);
        // Compared without a wait: the callback has to navigate before it returns.
        QCOMPARE(f.navigation()->currentDestination(), NavigationDestination::project(added.id));
        view->cloneSheet()->reject();
    }

    // Both of the card's controls dismiss it for good; with no projects the empty state takes its place.
    void dismissingTheCard_data()
    {
        QTest::addColumn<bool>("gotIt");
        QTest::newRow("close button") << false;
        QTest::newRow("Got it!") << true;
    }
    void dismissingTheCard()
    {
        QFETCH(bool, gotIt);
        Fixture f(true);
        DashboardView* view = f.show();
        // The tour opens by itself during a first run, so it is closed and gone before the card's
        // own buttons are used.
        QTRY_VERIFY_WITH_TIMEOUT(view->welcomeSheet() != nullptr, TestSupport::gitWaitMs);
        view->welcomeSheet()->reject();
        QTRY_VERIFY_WITH_TIMEOUT(view->welcomeSheet() == nullptr, TestSupport::gitWaitMs);
        OnboardingCard* card = view->onboardingCard();
        // The cast names the common base class, so both branches of the conditional yield one
        // pointer type.
        QTest::mouseClick(gotIt ? static_cast<QAbstractButton*>(card->gotItButton()) : card->closeButton(), Qt::LeftButton);
        QVERIFY(!view->isOnboardingShown());
        QVERIFY(view->isEmptyStateShown());
        QVERIFY(f.settings()->hasSeenOnboarding());
        // A second settings object reads the storage anew, which shows that the dismissal was
        // written out and not only kept in the fixture's object.
        AppSettings reloaded;
        QVERIFY(reloaded.hasSeenOnboarding());

        // The dashboard built again offers neither the card nor the tour.
        f.view.reset();
        view = f.show();
        QVERIFY(!view->isOnboardingShown());
        QTRY_VERIFY_WITH_TIMEOUT(view->appeared(), TestSupport::gitWaitMs); // the entry that shows the card is over
        // This says something only after the wait above, because a tour would not have opened yet
        // right after show().
        QVERIFY(view->welcomeSheet() == nullptr);
    }

    // The card's texts do not follow the naming level.
    void cardTextsAreFixed()
    {
        Fixture f(true);
        // At this level the term itself reads "Commit", so step 2 below still saying "Kelve it"
        // shows that the card does not look its words up.
        f.settings()->setNamingStyle(NamingStyle::git);
        DashboardView* view = f.show();
        QCOMPARE(OnboardingCard::steps.size(), 5);
        QCOMPARE(view->onboardingCard()->findChild<TokenLabel*>(QStringLiteral("onboardingStep2"))->text(),
                 QStringLiteral(
                     "Make changes to your files, then tap “Kelve it” to save a snapshot you can return to any time."));
        // The card's introduction and the first page of the tour must share one wording, so it is
        // compared with the page and not with a literal.
        QCOMPARE(view->onboardingCard()->findChild<TokenLabel*>(QStringLiteral("onboardingIntroduction"))->text(),
                 WelcomeSheet::pages().first().body);
        QTRY_VERIFY_WITH_TIMEOUT(view->welcomeSheet() != nullptr, TestSupport::gitWaitMs);
        view->welcomeSheet()->reject();
    }

    // Closing the tour without finishing keeps the first run: the tour returns when the card shows again.
    void closedTourReturns()
    {
        Fixture f(true);
        DashboardView* view = f.show();
        QTRY_VERIFY_WITH_TIMEOUT(view->welcomeSheet() != nullptr, TestSupport::gitWaitMs);
        // Escape rejects a QDialog. Unlike the card's own buttons, this must leave
        // hasSeenOnboarding false.
        QTest::keyClick(view->welcomeSheet(), Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(view->welcomeSheet() == nullptr, TestSupport::gitWaitMs);
        QVERIFY(!f.settings()->hasSeenOnboarding());
        QVERIFY(view->isOnboardingShown());
        // Hiding and showing the same view is enough to bring the tour back; it does not depend on
        // the view being built anew.
        view->hide();
        view->show();
        QTRY_VERIFY_WITH_TIMEOUT(view->welcomeSheet() != nullptr, TestSupport::gitWaitMs);
        // Finishing it from the last page removes the card.
        WelcomeSheet* tour = view->welcomeSheet();
        // Three calls lead from page 0 to page 3, the last one, where the forward button finishes
        // the tour instead of turning the page.
        for (int i = 0; i < 3; ++i)
            tour->next();
        QTest::mouseClick(tour->forwardButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(view->welcomeSheet() == nullptr, TestSupport::gitWaitMs);
        QVERIFY(f.settings()->hasSeenOnboarding());
        QVERIFY(!view->isOnboardingShown());
        QVERIFY(view->isEmptyStateShown());
    }

    // Rows in the display order with their chips, marks, lines and pills.
    void recentRows()
    {
        Fixture f;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const ProjectGroup group{QUuid::createUuid(), QStringLiteral("Clients"), 1, true};
        Project kelvedOld = makeProject(QStringLiteral("Old site"), QDir::homePath() + QStringLiteral("/sites/old"));
        kelvedOld.lastKelvedAt = now.addDays(-2);
        kelvedOld.groupId = QUuid::createUuid(); // its group is gone
        Project kelvedRecent = makeProject(QStringLiteral("Bakery"), QStringLiteral("/srv/bakery"));
        kelvedRecent.lastKelvedAt = now.addSecs(-120);
        // Bakery gets its two marks from being synced and having a publish date. Notes has neither
        // and must show no marks.
        kelvedRecent.isSynced = true;
        kelvedRecent.lastPublishedAt = now.addDays(-1);
        kelvedRecent.groupId = group.id;
        Project fresh = makeProject(QStringLiteral("Notes"), QStringLiteral("/srv/notes"));
        Project pinned = makeProject(QStringLiteral("Pinned"), QStringLiteral("/srv/pinned"));
        pinned.lastKelvedAt = now.addDays(-30);
        pinned.isPinned = true;
        f.store()->setGroups({group});
        // The list goes in as the exact reverse of the expected rows, so a view that merely kept
        // the store's order would fail.
        f.store()->setProjects({kelvedOld, kelvedRecent, fresh, pinned});
        DashboardView* view = f.show();

        QVERIFY(view->isRecentLabelShown());
        QVERIFY(!view->isEmptyStateShown());
        const QList<RecentProjectRow*> rows = view->rows();
        // Pinned leads in spite of its 30-day-old kelve, the never-kelved Notes follows, and then
        // come the kelved ones with the newest first: Bakery at 2 minutes, Old site at 2 days.
        QCOMPARE(names(rows), (QStringList{"Pinned", "Notes", "Bakery", "Old site"}));
        RecentProjectRow* notes = rows[1];
        QCOMPARE(notes->pillText(), QStringLiteral("New project"));
        QVERIFY(notes->pillIsNew());
        QCOMPARE(notes->detailLine(), QStringLiteral("/srv/notes · Not kelved yet"));
        QVERIFY(notes->marks().isEmpty());
        RecentProjectRow* bakery = rows[2];
        QCOMPARE(bakery->groupChip(), QStringLiteral("Clients"));
        QCOMPARE(bakery->marks(), (QStringList{"globe", "checkmark.icloud"}));
        QCOMPARE(bakery->detailLine(), QStringLiteral("/srv/bakery · Kelved 2 min. ago"));
        RecentProjectRow* old = rows[3];
        // A group id that matches no group in the store gives an empty chip, and the project is
        // still listed.
        QCOMPARE(old->groupChip(), QString());
        // A path below the home folder is shortened to start with a tilde; the /srv paths above
        // are shown in full.
        QCOMPARE(old->detailLine(), QStringLiteral("~/sites/old · Kelved 2 days ago"));

        // The pill follows the naming level at once.
        QCOMPARE(bakery->pillText(), QStringLiteral("All kelved"));
        // The row pointers taken earlier are used again after each change of style, so the rows
        // must be updated in place. Replacing them would leave bakery and notes dangling.
        f.settings()->setNamingStyle(NamingStyle::both);
        QCOMPARE(bakery->pillText(), QStringLiteral("All kelved (all committed)"));
        f.settings()->setNamingStyle(NamingStyle::git);
        QCOMPARE(bakery->pillText(), QStringLiteral("All committed"));
        // This pill is no naming-level term and reads the same after both changes.
        QCOMPARE(notes->pillText(), QStringLiteral("New project"));

        // A manual order takes over from the dates.
        Project a = fresh, b = kelvedRecent;
        // By the dates Notes would come first, as it did above. Its sort order of 2 against
        // Bakery's 1 must put it second.
        a.sortOrder = 2;
        b.sortOrder = 1;
        f.store()->setProjects({a, b});
        // Rows are asked for anew from here on, because pointers from before setProjects may not
        // outlast the change of list.
        QCOMPARE(names(view->rows()), (QStringList{"Bakery", "Notes"}));

        // A click, or Return on a focused row, opens its project.
        QTest::mouseClick(view->rows()[1], Qt::LeftButton);
        QCOMPARE(f.navigation()->currentDestination(), NavigationDestination::project(a.id));
        view->rows()[0]->setFocus();
        QTest::keyClick(view->rows()[0], Qt::Key_Return);
        // The click above is compared directly, while the effect of the key press is awaited.
        QTRY_COMPARE_WITH_TIMEOUT(f.navigation()->currentDestination(), NavigationDestination::project(b.id),
                                  TestSupport::gitWaitMs);
    }

    // A kelved project whose folder holds an unsaved file says so in the pill, as the sidebar does, in the warning
    // colours; "All kelved" comes back once the folder is kelved.
    void pillCountsUnsavedFiles()
    {
        Fixture f;
        GitFixture repo;
        repo.commitFile(QStringLiteral("index.html"), "<p>hi</p>\n", QStringLiteral("First"));
        // Written after the commit and not committed itself, so the folder now differs from its
        // last snapshot by exactly one file.
        repo.write(QStringLiteral("index.html"), "<p>changed</p>\n");
        Project site = makeProject(QStringLiteral("Site"), repo.path());
        // Makes this a kelved project; in recentRows a project without the date reads "New
        // project".
        site.lastKelvedAt = QDateTime::currentDateTimeUtc().addSecs(-60);
        f.store()->setProjects({site});
        // Runs one round of the poller to its end: waitFor keeps the event loop going until the
        // coroutine finishes, so its counts are in place when the next line runs.
        const auto poll = [&] {
            QCoro::waitFor(f.context().menuBarPoller->poll(f.store()->projects(), f.settings(),
                                                           f.context().reminderService));
        };
        // This round comes before the view exists, so a new row has to pick up counts already
        // held. The second round, further down, has to reach a row that is already on screen.
        poll();
        DashboardView* view = f.show();
        // value(0) gives a null pointer for an empty list where an index would be out of range,
        // and the check below turns that into an ordinary failure.
        RecentProjectRow* row = view->rows().value(0);
        QVERIFY(row);
        QCOMPARE(row->pillText(), QStringLiteral("1 file changed"));
        QVERIFY(row->pillShowsChanges());

        // The commit is made in the repository directly and leaves lastKelvedAt alone, so the pill
        // can change only through the poll that follows.
        repo.commit(QStringLiteral("Second"));
        poll();
        QCOMPARE(row->pillText(), QStringLiteral("All kelved"));
        QVERIFY(!row->pillShowsChanges());
    }

    // A project's name, its group and its folder are drawn in the order their characters are stored: a direction
    // control never turns "invoice\u202Eexe.txt" into "invoicetxt.exe".
    void rowNamesDrawnInStoredOrder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("folder");
        // U+202E is the right-to-left override. Each row puts the text that holds it into one
        // field only, so the name of a failing row tells which of the three let it through.
        const QString evil = QStringLiteral("invoice\u202Eexe.txt");
        QTest::newRow("name") << evil << QStringLiteral("Clients") << QStringLiteral("/srv/a");
        QTest::newRow("group") << QStringLiteral("Site") << evil << QStringLiteral("/srv/a");
        QTest::newRow("folder") << QStringLiteral("Site") << QStringLiteral("Clients") << QStringLiteral("/srv/") + evil;
    }
    void rowNamesDrawnInStoredOrder()
    {
        QFETCH(QString, name);
        QFETCH(QString, group);
        QFETCH(QString, folder);
        Fixture f;
        const ProjectGroup clients{QUuid::createUuid(), group, 1, true};
        Project project = makeProject(name, folder);
        project.groupId = clients.id;
        f.store()->setGroups({clients});
        f.store()->setProjects({project});
        DashboardView* view = f.show();
        QCOMPARE(view->rows().size(), 1);
        RecentProjectRow* row = view->rows().first();
        // Gives the row plenty of width, since a text cut short would fail the search for the
        // whole name below.
        row->resize(600, row->height());
        // The bar between the texts prevents a match that would span two neighbouring ones.
        const QString drawn = DrawnText::of(*row).join(u'|');
        QVERIFY2(!hasDirectionControls(drawn), qPrintable(drawn));
        // The control character is dropped and the rest keeps its stored order: "invoice" and
        // "exe.txt" give "invoiceexe.txt".
        QVERIFY2(drawn.contains(QStringLiteral("invoiceexe.txt")), qPrintable(drawn));
    }

    // The rows and the card enter after the screen shows and enter again on the next visit.
    void entryReplays()
    {
        Fixture f(true);
        f.store()->addProject(QStringLiteral("Recipes"), QStringLiteral("/tmp/recipes"));
        DashboardView* view = f.show();
        // Checked before the event loop has run, so the entry delay set in show() cannot have
        // passed yet.
        QVERIFY(!view->appeared());
        QVERIFY(!view->rows().first()->entry()->isReleased());
        QTRY_VERIFY_WITH_TIMEOUT(view->appeared(), TestSupport::gitWaitMs);
        // Needs no wait of its own: animations are off in this process, so a released row is
        // settled at once.
        QVERIFY(view->rows().first()->entry()->isSettled());
        QTRY_VERIFY_WITH_TIMEOUT(view->welcomeSheet() != nullptr, TestSupport::gitWaitMs);
        view->welcomeSheet()->reject();
        // Hiding must take the entry back immediately, otherwise the next visit would find the
        // rows already in place.
        view->hide();
        QVERIFY(!view->appeared());
        QVERIFY(!view->rows().first()->entry()->isReleased());
        // Ends the first run before the second visit, so the tour does not open again.
        f.settings()->setHasSeenOnboarding(true);
        view->show();
        QTRY_VERIFY_WITH_TIMEOUT(view->rows().first()->entry()->isSettled(), TestSupport::gitWaitMs);
    }

    // Creating and opening: the panels' answers go to the store; cancelling and refused folders change nothing.
    void createAndOpen()
    {
        Fixture f;
        DashboardView* view = f.show();
        QTemporaryDir root;
        const QString fresh = root.filePath(QStringLiteral("new-site"));
        // The folder exists but holds no repository yet; the check for .git further down shows
        // that creating a project makes one.
        QDir().mkpath(fresh);

        // Cancelled panels.
        QTest::mouseClick(view->createCard(), Qt::LeftButton);
        QTest::mouseClick(view->openCard(), Qt::LeftButton);
        // Shows that both clicks did reach the panels, so the unchanged store is the result of
        // cancelling and not of clicks that went nowhere.
        QCOMPARE(f.panels->asked, 2);
        QVERIFY(f.store()->projects().isEmpty());
        QCOMPARE(f.navigation()->currentDestination(), NavigationDestination::dashboard());
        // Cancelling is no error and leaves no message on the screen.
        QCOMPARE(view->problemText(), QString());

        // A new project opens at once.
        f.panels->folder = fresh;
        QTest::mouseClick(view->createCard(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(f.store()->projects().size(), 1, TestSupport::gitWaitMs);
        const Project created = f.store()->projects().first();
        QCOMPARE(created.path, fresh);
        QVERIFY(QFileInfo(fresh + QStringLiteral("/.git")).isDir());
        QTRY_COMPARE_WITH_TIMEOUT(f.navigation()->currentDestination(), NavigationDestination::project(created.id),
                                  TestSupport::gitWaitMs);

        // Three folders: three projects, the first one opened.
        GitFixture one, two, three;
        // The order here differs from that of the variables, so the project opened has to be the
        // first one chosen.
        f.panels->folders = QStringList{two.path(), one.path(), three.path()};
        QTest::mouseClick(view->openCard(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(f.store()->projects().size(), 4, TestSupport::gitWaitMs);
        // Index 0 holds the project created above, and the chosen folders are appended after it,
        // so the first of them is at index 1.
        QTRY_COMPARE_WITH_TIMEOUT(f.navigation()->currentDestination().id(),
                     NavigationDestination::project(f.store()->projects()[1].id).id(), TestSupport::gitWaitMs);
        QCOMPARE(f.store()->projects()[1].path, two.path());
        QCOMPARE(view->rows().size(), 4);
    }

    // Pairs the cards with kinds of folder that must be turned down. The sentence names the last
    // part of the path, except for a registered folder, where it names the project: "Known", not
    // the temporary folder.
    void refusedFolders_data()
    {
        QTest::addColumn<bool>("create");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("create missing") << true << "missing" << "The folder “gone” doesn’t exist. Choose another folder.";
        QTest::newRow("open missing") << false << "missing" << "The folder “gone” doesn’t exist. Choose another folder.";
        QTest::newRow("create file") << true << "file"
                                     << "VimboKelve can’t read the folder “notes.txt”. Check that you can open it, then try again.";
        QTest::newRow("open file") << false << "file"
                                   << "VimboKelve can’t read the folder “notes.txt”. Check that you can open it, then try again.";
        QTest::newRow("create registered") << true << "registered" << "“Known” is already one of your projects.";
    }
    // Sets up the folder for the row, answers the panel with it, and expects exactly one refusal,
    // the right sentence, and an unchanged store and destination.
    void refusedFolders()
    {
        QFETCH(bool, create);
        QFETCH(QString, kind);
        QFETCH(QString, sentence);
        Fixture f;
        QTemporaryDir root;
        QString folder;
        if (kind == QLatin1String("missing")) {
            folder = root.filePath(QStringLiteral("gone"));
        } else if (kind == QLatin1String("file")) {
            // A plain file exists at the path, so the refusal must differ from the one for a
            // missing folder.
            folder = root.filePath(QStringLiteral("notes.txt"));
            QFile file(folder);
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else {
            folder = root.path();
            Project known = makeProject(QStringLiteral("Known"), folder);
            f.store()->setProjects({known});
        }
        // Taken after the branch above has filled the store, so on the registered row the expected
        // list includes Known.
        const QList<Project> before = f.store()->projects();
        DashboardView* view = f.show();
        // Connected before the click, so a refusal sent while the click is still being handled is
        // counted too.
        QSignalSpy refused(f.store(), &ProjectStore::folderRefused);
        if (create)
            f.panels->folder = folder;
        else
            f.panels->folders = QStringList{folder};
        QTest::mouseClick(create ? view->createCard() : view->openCard(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(refused.count(), 1, TestSupport::gitWaitMs);
        // Compared as soon as the signal has been counted, so the view must show its sentence
        // without further delay.
        QCOMPARE(view->problemText(), sentence);
        QCOMPARE(f.store()->projects(), before);
        // On the rows with a missing folder this shows that turning it down did not create it on
        // the way.
        QVERIFY(!QFileInfo::exists(root.filePath(QStringLiteral("gone"))));
        QCOMPARE(f.navigation()->currentDestination(), NavigationDestination::dashboard());
    }
};

VK_WIDGET_TEST_MAIN(DashboardTest)
#include "test_dashboard.moc"
