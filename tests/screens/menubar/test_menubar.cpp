/*
 * Checks a small window that lists projects with their change counts and passes clicks on to the
 * rest of the program. A Fixture owns the shared objects and the window, and records both the
 * window's callbacks and the navigation events in one string list, so their relative order can be
 * compared. Cases fill the project store, poll real Git repositories where counts matter, then
 * show the window and read its rows, pill and labels. State set before show() is compared
 * directly, while store or poll changes made afterwards reach the open window later and are waited
 * for.
 */
#include "support/WidgetTestMain.h"
#include "support/GitFixture.h"
#include "screens/dashboard/ScreenTesting.h"
#include "support/DrawnText.h"
#include "support/TestEnv.h"
#include "support/Waits.h"

#include "design/AppContext.h"
#include "design/AppObjects.h"
#include "design/PlainText.h"
#include "design/ProgressSpinner.h"
#include "monitoring/MenuBarPoller.h"
#include "projects/AppEvents.h"
#include "projects/AppSettings.h"
#include "projects/ProjectStore.h"
#include "screens/menubar/MenuBarView.h"

#include <QLineEdit>
#include <QSignalSpy>
#include "design/SheetFrame.h"
#include <QtTest>
#include <memory>
#include <qcoro/qcorotask.h>

using namespace std::chrono_literals;

namespace {

// A negative kelvedDaysAgo, the default, leaves lastKelvedAt unset; zero or more sets it that many
// days back. Each project gets a new random id, so keep the returned object when a test needs to
// refer to that id later.
Project makeProject(const QString& name, const QString& path, int kelvedDaysAgo = -1)
{
    Project p;
    p.id = QUuid::createUuid();
    p.name = name;
    p.path = path;
    p.createdAt = QDateTime::currentDateTimeUtc().addDays(-10);
    if (kelvedDaysAgo >= 0)
        p.lastKelvedAt = QDateTime::currentDateTimeUtc().addDays(-kelvedDaysAgo);
    return p;
}

// The shared objects and the window on them; what the window asks of the shell is written down in `calls`.
struct Fixture {
    AppObjects objects;
    QStringList calls;
    // Declared last so that it is destroyed first, while the objects it was built on and the list
    // its callbacks write to still exist.
    std::unique_ptr<MenuBarView> view;

    Fixture()
    {
        // Sets the starting state explicitly, so a case does not depend on what the shared objects
        // held when they were built.
        store()->setProjects({});
        settings()->setNamingStyle(NamingStyle::vimbo);
        // Writes "project <id> <action>". An event without an action would leave a space at the
        // end, which trimmed() removes, giving "project <id>".
        QObject::connect(events(), &AppEvents::navigateToProject, &objects, [this](const QVariantMap& details) {
            calls << QStringLiteral("project %1 %2")
                         .arg(details.value(AppEvents::projectId).value<QUuid>().toString(),
                              details.value(AppEvents::action).toString())
                         .trimmed();
            // The conversion above would also accept an id sent as a string, so the stored type is
            // checked separately.
            QCOMPARE(details.value(AppEvents::projectId).typeId(), QMetaType::QUuid);
        });
        QObject::connect(events(), &AppEvents::navigateToSettings, &objects, [this] { calls << "settings"; });
    }
    // The fixture keeps ownership, so the returned pointer is valid only until the next show() or
    // a reset of `view`. With withUpdates false the checkForUpdates callback stays empty, and the
    // window then leaves that action row out.
    MenuBarView* show(bool withUpdates = true)
    {
        MenuBarView::Actions actions;
        actions.showMainWindow = [this] { calls << "window"; };
        if (withUpdates)
            actions.checkForUpdates = [this] { calls << "updates"; };
        actions.quit = [this] { calls << "quit"; };
        view = std::make_unique<MenuBarView>(context(), actions);
        view->show();
        return view.get();
    }
    AppContext& context() { return objects.context(); }
    AppSettings* settings() { return context().settings; }
    ProjectStore* store() { return context().projectStore; }
    AppEvents* events() { return context().events; }
    void poll()
    {
        // Blocks until the polling coroutine has finished, while still processing events. A window
        // that is already open may show the result a little later, so callers wait for its texts.
        QCoro::waitFor(context().menuBarPoller->poll(store()->projects(), settings(), context().reminderService));
    }
};

// Keeps the order of the rows, so comparing the result checks sorting as well as filtering.
QStringList names(const MenuBarView& view)
{
    QStringList list;
    for (const MenuBarProjectRow* row : view.rows())
        list << row->project().name;
    return list;
}

} // namespace

class MenuBarTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { ScreenTesting::prepareProcess(); }
    void init() { ScreenTesting::failOnWarnings(); }

    // No projects: no pill, no search, the empty state and the action rows (three without an update check).
    void empty()
    {
        Fixture f;
        MenuBarView* view = f.show(false);
        QCOMPARE(view->width(), 280);
        QCOMPARE(view->pillText(), QString());
        QVERIFY(!view->isSearchShown());
        QCOMPARE(view->emptyText(), QStringLiteral("No projects tracked"));
        QStringList labels;
        for (const MenuBarActionRow* row : view->actionRows())
            labels << row->text();
        QCOMPARE(labels, (QStringList{"Open VimboKelve", "Settings", "Quit VimboKelve"}));
        // Destroys the first window before the second is built; the assignment in show() alone
        // would construct the new one while the old one still exists.
        f.view.reset();
        QCOMPARE(f.show(true)->actionRows().size(), 4);
    }

    // Counts, badges, the kelve button and the texts at each naming level.
    void rowsAndPill_data()
    {
        // Each data row holds the wording of one naming style: the pill with changes, the pill
        // without, and the status of a clean project. The "both" texts are the longest and so the
        // hardest to fit into the 280 pixel window.
        QTest::addColumn<NamingStyle>("style");
        QTest::addColumn<QString>("changesPill");
        QTest::addColumn<QString>("clearPill");
        QTest::addColumn<QString>("cleanStatus");
        QTest::newRow("friendly") << NamingStyle::vimbo << "2 unkelved" << "All clear" << "All kelved";
        QTest::newRow("both") << NamingStyle::both << "2 unkelved (uncommitted)" << "All clear (all committed)"
                              << "All kelved (all committed)";
        QTest::newRow("git") << NamingStyle::git << "2 uncommitted" << "All committed" << "All committed";
    }
    void rowsAndPill()
    {
        QFETCH(NamingStyle, style);
        QFETCH(QString, changesPill);
        QFETCH(QString, clearPill);
        QFETCH(QString, cleanStatus);
        GitFixture one, three, clean;
        for (GitFixture* repo : {&one, &three, &clean})
            repo->commitFile(QStringLiteral("index.html"), "<p>hi</p>\n", QStringLiteral("First"));
        // Leaves one edited tracked file in the first repository, three untracked files in the
        // second and nothing in the third. The expected file counts are 1, 3 and 0, so untracked
        // files count too.
        one.write(QStringLiteral("index.html"), "<p>changed</p>\n");
        for (const char* name : {"a.txt", "b.txt", "c.txt"})
            three.write(QString::fromLatin1(name), "new\n");
        Fixture f;
        f.settings()->setNamingStyle(style);
        const Project pOne = makeProject(QStringLiteral("One"), one.path(), 1);
        const Project pThree = makeProject(QStringLiteral("Three"), three.path(), 2);
        const Project pClean = makeProject(QStringLiteral("Clean"), clean.path(), 3);
        // Stored in the reverse of the expected order. The projects were last kelved 1, 2 and 3
        // days ago, and the window lists the most recent first: One, Three, Clean.
        f.store()->setProjects({pClean, pThree, pOne});
        f.store()->setActiveProjectId(pThree.id);
        // Polled before the window is built, because the comparisons below read the counts without
        // waiting.
        f.poll();
        MenuBarView* view = f.show();
        QCOMPARE(names(*view), (QStringList{"One", "Three", "Clean"}));
        // The pill counts projects, not files: two projects have changes, although four files are
        // changed in all.
        QCOMPARE(view->pillText(), changesPill);
        QCOMPARE(view->width(), 280);
        // At every level the pill is drawn whole, to its last fraction of a pixel, inside the window.
        auto* pill = view->findChild<QWidget*>(QStringLiteral("menuBarPill"));
        // True when the text, measured in fractions of a pixel, fits the pill's width less 16, and
        // the pill, mapped into window coordinates, lies wholly inside the window. It reads the
        // pill's size on each call, so it can be polled while the layout settles.
        const auto whole = [&](const QString& text) {
            return QFontMetricsF(Typography::captionSemibold.font()).horizontalAdvance(text) <= pill->width() - 16
                && view->rect().contains(QRect(pill->mapTo(view, QPoint()), pill->size()));
        };
        QTRY_VERIFY(whole(changesPill));
        // The accessible text is the same at each naming level; only the visible pill follows the
        // style.
        QCOMPARE(view->pillAccessibleText(), QStringLiteral("2 projects with unkelved changes"));

        const QList<MenuBarProjectRow*> rows = view->rows();
        QCOMPARE(rows[0]->statusText(), QStringLiteral("1 file changed"));
        QCOMPARE(rows[0]->badgeText(), QStringLiteral("1"));
        QCOMPARE(rows[0]->badgeAccessibleText(), QStringLiteral("1 unkelved file"));
        QVERIFY(rows[0]->kelveButton() != nullptr);
        QCOMPARE(rows[0]->kelveButton()->accessibleName(), QStringLiteral("Kelve One"));
        QCOMPARE(rows[1]->statusText(), QStringLiteral("3 files changed"));
        QCOMPARE(rows[1]->badgeAccessibleText(), QStringLiteral("3 unkelved files"));
        QVERIFY(rows[1]->isActive());
        QCOMPARE(rows[1]->accessibleName(), QStringLiteral("Three, 3 files changed, currently open"));
        QCOMPARE(rows[2]->statusText(), cleanStatus);
        QCOMPARE(rows[2]->badgeText(), QString());
        // kelveButton() is null for a project without changes, so anything that clicks it needs a
        // row with changes.
        QVERIFY(rows[2]->kelveButton() == nullptr);
        QVERIFY(!rows[2]->isActive());

        // One project with changes left: the header speaks of one.
        three.git({QStringLiteral("add"), QStringLiteral("-A")});
        three.git({QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("Saved")});
        f.poll();
        // Three is now clean and One still has its edit, so the count falls from 2 to 1.
        QTRY_COMPARE_WITH_TIMEOUT(view->pillAccessibleText(), QStringLiteral("1 projects with unkelved changes"),
                                  TestSupport::gitWaitMs);
        // Here -a is enough, since One's only change is to a tracked file; the new files in Three
        // had to be added first.
        one.git({QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-am"), QStringLiteral("Saved")});
        f.poll();
        QTRY_COMPARE_WITH_TIMEOUT(view->pillText(), clearPill, TestSupport::gitWaitMs);
        QCOMPARE(view->pillAccessibleText(), QStringLiteral("All projects are kelved"));
        // The pill has a new text of another length, so its fit is measured again.
        QTRY_VERIFY(whole(clearPill));
    }

    // The search field shows from five projects on and narrows the list by name, ignoring case.
    // A project's name and its status line are drawn in the order their characters are stored: a direction
    // control never turns "invoice\u202Eexe.txt" into "invoicetxt.exe".
    void rowTextsDrawnInStoredOrder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("status");
        const QString evil = QStringLiteral("invoice\u202Eexe.txt");
        // The control character goes into the name in one data row and into the status in the
        // other, so a failure shows which of the two texts let it through.
        QTest::newRow("name") << evil << QStringLiteral("2 unkelved files");
        QTest::newRow("status") << QStringLiteral("Site") << QStringLiteral("On idea ") + evil;
    }
    void rowTextsDrawnInStoredOrder()
    {
        QFETCH(QString, name);
        QFETCH(QString, status);
        MenuBarProjectRow row(makeProject(name, QStringLiteral("/srv/site"), 1), 2, status, true, false);
        row.resize(280, row.sizeHint().height());
        // The separator keeps neighbouring pieces of text from running together into a false
        // match.
        const QString drawn = DrawnText::of(row).join(u'|');
        QVERIFY2(!hasDirectionControls(drawn), qPrintable(drawn));
        // With the control character gone, the stored characters on either side of it stand next
        // to each other, which gives "invoiceexe.txt".
        QVERIFY2(drawn.contains(QStringLiteral("invoiceexe.txt")), qPrintable(drawn));
    }

    void search()
    {
        Fixture f;
        QList<Project> projects;
        int age = 0;
        // Ages rise from 1 to 5 days, so the newest-first order of the window is the same as the
        // order of this list.
        for (const char* name : {"Bakery Site", "Recipes", "bakery-app", "Garden", "Notes"})
            projects << makeProject(QString::fromLatin1(name), QStringLiteral("/srv/") + QString::fromLatin1(name), ++age);
        // Four projects, one below the number at which the field appears; setting the full list of
        // five then brings it up in the open window.
        f.store()->setProjects(projects.mid(0, 4));
        MenuBarView* view = f.show();
        QVERIFY(!view->isSearchShown());
        f.store()->setProjects(projects);
        QTRY_VERIFY_WITH_TIMEOUT(view->isSearchShown(), TestSupport::gitWaitMs);
        QCOMPARE(view->searchField()->placeholderText(), QStringLiteral("Search projects…"));

        QTest::keyClicks(view->searchField(), QStringLiteral("BAKERY"));
        // Compared without waiting, so the list has to be narrowed as the text changes.
        QCOMPARE(names(*view), (QStringList{"Bakery Site", "bakery-app"}));
        // Return does nothing; a path is not searched; a single space keeps the names that hold one.
        QTest::keyClick(view->searchField(), Qt::Key_Return);
        QVERIFY(f.calls.isEmpty());
        view->searchField()->setText(QStringLiteral("srv"));
        // Each path starts with "/srv/", so a search that looked at paths would have kept all five
        // projects.
        QCOMPARE(view->emptyText(), QStringLiteral("No matching projects"));
        view->searchField()->setText(QStringLiteral(" "));
        // The space is not trimmed away to an empty filter, which would show all the projects.
        // "Bakery Site" is the only name with a space in it.
        QCOMPARE(names(*view), QStringList{"Bakery Site"});

        // Fewer than five projects: the field goes, its text still narrows the list.
        view->searchField()->setText(QStringLiteral("notes"));
        // Keeps Bakery Site, Recipes and bakery-app. "Notes" is gone, so the filter "notes", still
        // in force though its field is hidden, matches nothing.
        f.store()->setProjects(projects.mid(0, 3));
        QTRY_VERIFY_WITH_TIMEOUT(!view->isSearchShown(), TestSupport::gitWaitMs);
        QCOMPARE(view->emptyText(), QStringLiteral("No matching projects"));
    }

    // Each row brings the main window up first and then posts its message at once.
    void actions()
    {
        GitFixture repo;
        repo.commitFile(QStringLiteral("index.html"), "<p>hi</p>\n", QStringLiteral("First"));
        repo.write(QStringLiteral("index.html"), "<p>changed</p>\n");
        Fixture f;
        const Project project = makeProject(QStringLiteral("Site"), repo.path(), 1);
        f.store()->setProjects({project});
        f.poll();
        MenuBarView* view = f.show();
        // Set before the first click: a full second keeps isNavigating() true long enough for the
        // direct checks that follow it.
        view->setNavigationResetDelay(1s);
        const QString id = project.id.toString();

        QTest::mouseClick(view->rows().first(), Qt::LeftButton);
        // Both entries must be there when the click returns, and "window" must come first.
        QCOMPARE(f.calls, (QStringList{"window", "project " + id}));
        QVERIFY(view->isNavigating());
        auto* spinner = view->findChild<ProgressSpinner*>(QStringLiteral("menuBarSpinner"));
        QVERIFY(spinner->isVisible() && spinner->isFadingIn());
        // The navigating state ends when the delay runs out, but the spinner is still visible
        // while it fades, so the two are waited for separately.
        QTRY_VERIFY_WITH_TIMEOUT(!view->isNavigating(), TestSupport::gitWaitMs);
        // It fades out, then goes.
        QVERIFY(!spinner->isFadingIn());
        QTRY_VERIFY_WITH_TIMEOUT(!spinner->isVisible(), TestSupport::gitWaitMs);

        f.calls.clear();
        QTest::mouseClick(view->rows().first()->kelveButton(), Qt::LeftButton);
        // The button lies inside a clickable row. Exactly two entries show that its click does not
        // also set off the row, which would add another "window" and a project entry without an
        // action.
        QCOMPARE(f.calls, (QStringList{"window", "project " + id + " kelveIt"}));

        f.calls.clear();
        for (MenuBarActionRow* row : view->actionRows())
            QTest::mouseClick(row, Qt::LeftButton);
        // "Open VimboKelve" records "window", and Settings records "window" and then "settings",
        // hence two in a row. The update check and Quit call their own callbacks without raising
        // the main window.
        QCOMPARE(f.calls, (QStringList{"window", "window", "settings", "updates", "quit"}));
    }
};

VK_WIDGET_TEST_MAIN(MenuBarTest)
#include "test_menubar.moc"
