/*
 * Drives a Git timeline list through real repositories and hand-made commit logs, and compares
 * what it shows with expected rows or with a second timeline given the same state at once. There
 * are two ways in: a Screen puts a FolderWatcher on a fixture repository and lets its log reach
 * the view, while the model tests hand TimelineInputs straight to a TimelineModel or to a view
 * without a watcher. Loading runs in the background, so the watcher tests wait for an expected log
 * size before they read rows. Data rows of one test function may share a repository and its
 * timeline through m_shared, so a row that uses one has to leave it fit for the next.
 */
#include "support/WidgetTestMain.h"
#include "design/AppContext.h"
#include "design/StyledButton.h"
#include "design/Motion.h"
#include "design/PlainText.h"
#include "design/ProgressSpinner.h"
#include "git/GitError.h"
#include "git/GitSnapshot.h"
#include "monitoring/FolderWatcher.h"
#include "projects/AppSettings.h"
#include "design/SheetFrame.h"
#include "screens/project/TimelineBars.h"
#include "screens/project/TimelineView.h"
#include "support/AsyncOutcome.h"
#include "support/DrawnText.h"
#include "support/GitFixture.h"
#include "support/GitHistory.h"
#include "support/TestEnv.h"
#include "support/Waits.h"
#include "design/AppObjects.h"
#include "design/ProgressSpinner.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QScrollBar>
#include <QScreen>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>

#include <map>

using namespace std::chrono_literals;

namespace {

// The snapshot rows the list shows, by message, top to bottom.
QStringList shownMessages(const TimelineModel& model)
{
    QStringList messages;
    // Headers, the load button's row and the start card are passed over, so the result can be
    // compared one to one with the messages of a commit log, whatever stands between the
    // snapshots.
    for (const TimelineItem& item : model.items())
        if (item.kind == TimelineItem::Kind::commit)
            messages.append(item.commit().message);
    return messages;
}

// The day headers, in brackets, and the snapshot rows' messages, top to bottom.
QStringList daysAndMessages(const TimelineModel& model)
{
    // The brackets keep a header apart from a message: two saves of one day give "[Mar 4, 2021]",
    // "Two", "One". The load button's row and the start card leave no trace here, so equal lists
    // say nothing about those; tests that care also compare layout(), rowCount() or hasItem().
    QStringList sequence;
    for (const TimelineItem& item : model.items())
        if (item.kind == TimelineItem::Kind::dateHeader)
            sequence.append(QStringLiteral("[") + item.label() + QStringLiteral("]"));
        else if (item.kind == TimelineItem::Kind::commit)
            sequence.append(item.commit().message);
    return sequence;
}

// Finds the kinds the two lists above leave out, such as loadMore and projectStarted. An empty
// model gives false.
bool hasItem(const TimelineModel& model, TimelineItem::Kind kind)
{
    for (const TimelineItem& item : model.items())
        if (item.kind == kind)
            return true;
    return false;
}

QStringList buttonNames(const TimelineView& view)
{
    QStringList names;
    for (QAbstractButton* button : view.hoverButtons())
        names.append(button->objectName());
    // Sorted so that expected lists can be written alphabetically, without regard to where the
    // buttons stand: "tag:v1.0" comes after "peek" and before "undo". The order on screen is
    // checked through shownActionButtons() instead.
    names.sort();
    return names;
}

// Returns the button of the active row with that object name, or nullptr when the row doesn't
// offer it; tests use the null to show that an action is absent. Tag chips are found as "tag:" and
// the tag's name. The button stays the view's own, so look it up again after another row becomes
// active.
QAbstractButton* hoverButton(const TimelineView& view, const QString& name)
{
    for (QAbstractButton* button : view.hoverButtons())
        if (button->objectName() == name)
            return button;
    return nullptr;
}

// The action buttons of the active row, in their order.
QList<StyledButton*> shownActionButtons(const TimelineView& view)
{
    QList<StyledButton*> buttons;
    // hoverButtons() also holds the tag chips, which are no StyledButton and drop out at the cast.
    // That is why hoverActions expects three names for the tagged row (goBack, peek, tag:v1.0) but
    // two labels.
    for (QAbstractButton* button : view.hoverButtons())
        if (auto* styled = qobject_cast<StyledButton*>(button))
            buttons.append(styled);
    return buttons;
}

Project projectFor(const GitFixture& repo, bool synced = false)
{
    Project project;
    project.id = QUuid::createUuid();
    project.name = QStringLiteral("Shop");
    project.path = repo.path();
    // Three days back on purpose: pagingUntilTheEnd expects the start card to carry the date of
    // the first save from 2019, which could not be told from this date if the two were close. The
    // id is new with each call, so two views of one repository show two different projects.
    project.createdAt = QDateTime::currentDateTime().addDays(-3);
    project.isSynced = synced;
    return project;
}

// A timeline on a real watcher watching `repo`, shown in a window of a desktop size.
struct Screen {
    // Declared before the view, so it is destroyed after it: the view holds on to this context and
    // must go first.
    AppObjects objects;
    std::unique_ptr<TimelineView> view;

    explicit Screen(const GitFixture& repo, bool synced = false)
    {
        // An hour is far longer than a test runs, so tests that change a repository from outside
        // ask for the news themselves with refreshStatus() or refreshAll(). The intervals are set
        // before watching starts, so the watch begins with them.
        objects.context().folderWatcher->setIntervals(1h, 100ms);
        objects.context().folderWatcher->startWatching(repo.path());
        // The view is made right after watching starts, without waiting for the log. A test has to
        // wait for settled() and the number of entries it expects before it reads rows. The size
        // set below fixes the width rows are laid out in, and tests that compare two Screens pixel
        // by pixel count on it being the same.
        view = std::make_unique<TimelineView>(objects.context(), projectFor(repo, synced));
        view->resize(900, 700);
        view->show();
    }
    FolderWatcher& watcher() { return *objects.context().folderWatcher; }
    // True once the watcher has a folder and none of its three kinds of loading is under way. It
    // says nothing about what was loaded, since an empty repository settles too, so callers ask
    // for the size of commitLog() in the same condition.
    bool settled() { return !watcher().isLoading() && !watcher().isRefreshing() && !watcher().isLoadingLists() && watcher().isWatching(); }
    // Makes the topmost row with this message the hovered one by sending a mouse move straight to
    // the list's viewport, so the real pointer plays no part. Without a matching row the test
    // fails here, but QFAIL returns from this helper alone: the caller runs on unless it asks
    // QTest::currentTestFailed().
    void hover(const QString& message)
    {
        for (qsizetype i = 0; i < view->model()->items().size(); ++i)
            if (view->model()->item(int(i)).commit().message == message) {
                // Scrolling comes first because visualRect() gives the place at the present scroll
                // position; a rectangle taken before it would be stale for a row out of view.
                view->list()->scrollTo(view->model()->index(int(i)));
                const QRect rect = view->list()->visualRect(view->model()->index(int(i)));
                // Half the width across and eight pixels below the row's top edge: a row 600 wide
                // whose top is at 40 gets the point (300, 48). Near the top, the point lies in the
                // row both before and after it grows to hold its buttons.
                const QPointF pos = rect.topLeft() + QPoint(rect.width() / 2, 8);
                QMouseEvent move(QEvent::MouseMove, pos, view->list()->viewport()->mapToGlobal(pos), Qt::NoButton,
                                 Qt::NoButton, Qt::NoModifier);
                QCoreApplication::sendEvent(view->list()->viewport(), &move);
                return;
            }
        QFAIL(qPrintable(QStringLiteral("no row ") + message));
    }
};

// A history with every kind of entry, one tag and a body that holds the word "fix"; main is current.
GitHistory mixedHistory()
{
    GitHistory history;
    // Seven commits and a merge make eight entries. The tests built on this history wait for
    // exactly that number, and rowsNeverOverlap for nine after adding one, so a commit added here
    // means new counts there and new expected lists in filtersAndSearch_data.
    history.commit(QStringLiteral("First page"), {{QStringLiteral("a.txt"), "1\n"}});
    history.commit(QStringLiteral("Auto-saved before switching"), {{QStringLiteral("a.txt"), "2\n"}});
    // In lower case this is an ordinary save: the filter test expects it under "Saves" and not
    // under "Ideas", so the wording that marks an idea is compared with its letter case.
    history.commit(QStringLiteral("started exploring: lower case"), {{QStringLiteral("a.txt"), "3\n"}});
    // The word in the body is in capitals and the message lacks it, so a search for "fix" finds
    // this entry through its body alone.
    history.commit(QStringLiteral("Menu colours\n\nA FIX for the dark menu"));
    // The tag lands on the commit just made, "Menu colours", which the "Versions" filter then
    // keeps as its single row.
    history.tag(QStringLiteral("v1.0"), QStringLiteral("First version"));
    history.commit(QStringLiteral("Fix login typo"), {{QStringLiteral("b.txt"), "x\n"}});
    history.commit(QStringLiteral("Paused your work before going back"), {{QStringLiteral("a.txt"), "4\n"}});
    history.branch(QStringLiteral("idea/dark-mode"));
    history.commit(QStringLiteral("Started exploring: Dark Mode"), {{QStringLiteral("c.txt"), "c\n"}});
    history.switchTo(QStringLiteral("main"));
    // Main has no commit of its own since the idea branched off, yet the merge adds an entry, the
    // eighth and newest, which carries the latest mark and is the row the keyboard tests keep hold
    // of.
    history.merge(QStringLiteral("idea/dark-mode"), QStringLiteral("Keep idea: Dark Mode"));
    return history;
}

// A project for a timeline shown without a watcher.
Project projectWithoutFolder()
{
    Project project;
    project.name = QStringLiteral("Shop");
    // The folder exists but is never watched: views made with this project get their rows through
    // showInputs().
    project.path = QDir::tempPath();
    project.createdAt = QDateTime::currentDateTime();
    return project;
}

// 300 entries on one line of history, newest first, four a day: saves and auto-saves, a body now and then, and
// fixes only far down. With `ideaLane`, entries 5 to 40 are an idea branch beside the main line, which goes from
// entry 4 on to entry 41.
TimelineInputs longHistory(bool ideaLane)
{
    TimelineInputs inputs;
    const int count = 300;
    for (int i = 0; i < count; ++i) {
        CommitEntry entry;
        // The ids only have to differ from one another. The offset gives each six hex digits, from
        // 100000 for entry 0 to 10012b for entry 299, padded to seven places.
        entry.id = QStringLiteral("%1").arg(i + 0x100000, 7, 16);
        entry.fullHash = entry.id;
        // The first case wins, so entry 283 is a fix although 283 % 4 is 3. That makes 20 fixes
        // (280 to 299), 70 auto-saves (3, 7, up to 279) and 210 saves. Tests lean on these
        // numbers: 280 entries hold "sa", and "fix" has no match in the first 280.
        if (i >= 280)
            entry.message = QStringLiteral("Fix footer %1").arg(i);
        else if (i % 4 == 3)
            entry.message = QStringLiteral("Auto-saved before switching %1").arg(i);
        else
            entry.message = QStringLiteral("Save %1").arg(i);
        // Entries 0, 5, up to 295 have a body, 60 in all. A search for "body 3" finds just 30 and
        // 35, few enough to be shown in one go.
        if (i % 5 == 0)
            entry.body = QStringLiteral("body %1").arg(i);
        // Seven hours apart: entries 0 and 1 fall on 1 March 2021 at 10:00 and 03:00, entry 2 on
        // 28 February at 20:00. UTC has no clock change, so the spacing holds over the whole log.
        entry.date = QDateTime(QDate(2021, 3, 1), QTime(10, 0), Qt::UTC).addSecs(-qint64(i) * 7 * 3600);
        // Before the append, last() is still the next newer entry, which gets this one as its
        // parent. Done after it, each entry would become its own parent. The oldest entry keeps no
        // parent.
        if (i > 0)
            inputs.commitLog.last().parentHashes = {entry.id};
        inputs.commitLog.append(entry);
    }
    inputs.branches = {{QStringLiteral("main"), inputs.commitLog.first().id}};
    if (ideaLane) {
        // Entry 4 skips to 41 as its parent, so entries 5 to 40 hang on the idea branch alone, and
        // 40 still leads to 41, where the two lines meet. The fixed positions need a log of more
        // than 41 entries.
        inputs.commitLog[4].parentHashes = {inputs.commitLog[41].id};
        inputs.branches.append({QStringLiteral("idea/menu"), inputs.commitLog[5].id});
    }
    inputs.currentBranch = QStringLiteral("main");
    return inputs;
}

// A repository and its watched timeline, shared by the data rows of one test function that leave them as
// they found them.
struct SharedScreen {
    // Declared before the screen so that the timeline and its watcher are destroyed while the
    // folder they watch still exists. The screen stays null when shared() was asked for the
    // repository alone.
    GitFixture repo;
    std::unique_ptr<Screen> screen;
};

} // namespace

// Qt Test calls the private slots in the order they stand here; a slot ending in _data fills the
// table for the one it is named after, which then runs once for each row. init() runs before each
// of those runs, and that is what the sharing through m_shared is built on.
class TimelineTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        TestEnv::isolateProcess();
        // With motion reduced, a picture taken right after a change is not caught halfway through
        // an animation. A test that lifts this has to set it back, since it holds for the whole
        // process.
        Motion::setReduceMotionOverride(true);
    }

    // What the rows of the previous test function shared goes when the next function starts.
    void init()
    {
        // This runs before each data row, but the function's name stays the same from row to row,
        // so the map is emptied only at the first row of another function. hoverActions thus
        // builds two timelines, one for each branch, and uses them for its whole table.
        if (m_sharedBy != QLatin1String(QTest::currentTestFunction()))
            m_shared.clear();
        m_sharedBy = QLatin1String(QTest::currentTestFunction());
    }

    // No init() follows the last test function, so what it shared is let go here, while the
    // application is still running.
    void cleanupTestCase() { m_shared.clear(); }

    void filterNames()
    {
        // Each filter has to come back from its own name. An unknown name gives an empty optional,
        // which compares unequal to any filter, so the check covers that case too. Names are
        // matched exactly: "saves" in lower case and "All " with a blank are refused below.
        for (CommitTypeFilter filter : allCommitTypeFilters())
            QVERIFY(commitTypeFilterFromString(toString(filter)) == filter);
        QCOMPARE(toString(CommitTypeFilter::autoSaves), QStringLiteral("Auto-saves"));
        QVERIFY(!commitTypeFilterFromString(QStringLiteral("saves")));
        QVERIFY(!commitTypeFilterFromString(QStringLiteral("All ")));
    }

    void filtersAndSearch_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("search");
        // Says which rows stay, not their order: the test puts them into the order of the
        // watcher's log itself.
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("filtering");
        const QString keep = QStringLiteral("Keep idea: Dark Mode");
        const QString started = QStringLiteral("Started exploring: Dark Mode");
        const QString paused = QStringLiteral("Paused your work before going back");
        const QString fix = QStringLiteral("Fix login typo");
        const QString menu = QStringLiteral("Menu colours");
        const QString lower = QStringLiteral("started exploring: lower case");
        const QString autoSaved = QStringLiteral("Auto-saved before switching");
        const QString first = QStringLiteral("First page");
        QTest::newRow("all") << "All" << "" << QStringList{keep, started, paused, fix, menu, lower, autoSaved, first}
                             << false;
        // Blanks around a search don't count, so one of blanks alone shows the whole list and is
        // not filtering: the start card stays. "fix with spaces" below is the same rule with a
        // word in it.
        QTest::newRow("spaces only") << "All" << " \t " << QStringList{keep, started, paused, fix, menu, lower,
                                                                      autoSaved, first} << false;
        // Types and tags are separate matters: "Menu colours" is listed here as a save and again
        // under "Versions" because it carries the tag.
        QTest::newRow("saves") << "Saves" << "" << QStringList{fix, menu, lower, first} << true;
        QTest::newRow("ideas") << "Ideas" << "" << QStringList{keep, started} << true;
        QTest::newRow("auto-saves") << "Auto-saves" << "" << QStringList{paused, autoSaved} << true;
        QTest::newRow("versions") << "Versions" << "" << QStringList{menu} << true;
        QTest::newRow("FIX in message or body") << "All" << "FIX" << QStringList{fix, menu} << true;
        QTest::newRow("fix with spaces") << "All" << "  fix\t" << QStringList{fix, menu} << true;
        QTest::newRow("ideas and a search") << "Ideas" << "keep" << QStringList{keep} << true;
        QTest::newRow("nothing matches") << "All" << "zebra" << QStringList{} << true;
    }

    // Drives the real controls (a chip, the keyboard, the toggle) on one shared timeline. Its last
    // steps clear the filter and the search, without which the next data row would start from this
    // one's rows.
    void filtersAndSearch()
    {
        QFETCH(QString, filter);
        QFETCH(QString, search);
        QFETCH(QStringList, expected);
        QFETCH(bool, filtering);
        Screen& screen = shared(QStringLiteral("mixed"), [](GitFixture& repo) { mixedHistory().applyTo(repo); });
        QTRY_VERIFY_WITH_TIMEOUT(screen.settled() && screen.watcher().commitLog().size() == 8, TestSupport::gitWaitMs);
        // Made once the log is loaded; from here on it checks each change the model announces
        // against the rules for item models and fails the test on a breach, such as a row count
        // that doesn't fit the rows announced.
        QAbstractItemModelTester tester(screen.view->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);

        screen.view->setSearchOpen(true);
        // The filter's number is used as the chip's position, so the chips have to stand in the
        // order of the enumerators.
        QTest::mouseClick(screen.view->searchBar()->chips().at(int(*commitTypeFilterFromString(filter))),
                          Qt::LeftButton);
        QTest::keyClicks(screen.view->searchBar()->field(), search);
        QVERIFY(screen.view->activeFilter() == *commitTypeFilterFromString(filter));
        QCOMPARE(screen.view->model()->isFiltering(), filtering);
        // The rows keep the watcher's order.
        QStringList inLogOrder;
        for (const CommitEntry& entry : screen.watcher().commitLog())
            if (expected.contains(entry.message))
                inLogOrder.append(entry.message);
        // An expected message that is misspelt or missing from the log would silently drop out of
        // inLogOrder and weaken the next comparison; the sizes catch it.
        QCOMPARE(inLogOrder.size(), expected.size());
        QCOMPARE(shownMessages(*screen.view->model()), inLogOrder);
        const bool noMatch = expected.isEmpty();
        // The list and the panel take turns: with no match the panel replaces the list, otherwise
        // it stays hidden.
        QCOMPARE(screen.view->statePanel()->isVisible(), noMatch);
        QCOMPARE(screen.view->list()->isVisible(), !noMatch);
        if (noMatch)
            QCOMPARE(screen.view->statePanel()->texts(),
                     (QStringList{QStringLiteral("No matching entries"), QStringLiteral("Try a different search or filter.")}));
        // Filtering hides the start card and gives no row the newest mark.
        QCOMPARE(hasItem(*screen.view->model(), TimelineItem::Kind::projectStarted), !filtering);
        // The newest save may well be among the matches, as in the "ideas" row, yet neither its
        // latest mark nor its undo may show while other rows are hidden.
        for (const TimelineItem& item : screen.view->model()->items())
            if (item.kind == TimelineItem::Kind::commit && filtering)
                QVERIFY(!item.isLatest && !item.offersUndo);

        // Close clears both and brings every row back.
        QTest::mouseClick(screen.view->searchToggle(), Qt::LeftButton);
        QVERIFY(!screen.view->isSearchOpen());
        QCOMPARE(screen.view->searchText(), QString());
        QVERIFY(screen.view->activeFilter() == CommitTypeFilter::all);
        QCOMPARE(shownMessages(*screen.view->model()).size(), 8);
        // Opened again to see that the text field itself was emptied and not just the search the
        // view keeps. The next data row starts from this open, empty search.
        QTest::mouseClick(screen.view->searchToggle(), Qt::LeftButton);
        QCOMPARE(screen.view->searchBar()->field()->text(), QString());
    }

    void searchComparesCanonicalForms_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("search");
        QTest::addColumn<bool>("matches");
        // The same word in two spellings: U+00E9 is one character, the other an e followed by the
        // combining accent U+0301. Matching in a common form lets either find the other.
        const QString composed = QStringLiteral("Caf\u00E9 menu");
        const QString decomposed = QStringLiteral("Cafe\u0301 menu");
        QTest::newRow("composed text, decomposed search") << composed << QStringLiteral("cafe\u0301") << true;
        QTest::newRow("decomposed text, composed search") << decomposed << QStringLiteral("CAF\u00C9") << true;
        // Shows which common form is used. With accents split off, "Cafe" plus an accent would
        // contain "cafe" and match; with composed letters the last one differs and the entry is
        // left out.
        QTest::newRow("no accent is another word") << composed << QStringLiteral("cafe ") << false;
        QTest::newRow("lower-case Greek") << QStringLiteral("\u039C\u0395\u039D\u039F\u03A5") << QStringLiteral("\u03BC\u03B5\u03BD")
                                          << true;
        // Both the capital sigma and the small one used at the end of a word fold to the ordinary
        // small sigma, so the search matches although neither character is the other's plain lower
        // case.
        QTest::newRow("final sigma") << QStringLiteral("\u039D\u0395\u039F\u03A3 menu") << QStringLiteral("\u03BD\u03B5\u03BF\u03C2")
                                     << true;
        QTest::newRow("Kelvin sign") << QStringLiteral("300 \u212A oven") << QStringLiteral("300 k") << true;
        // Folding goes letter for letter here: a sharp s stays one character and does not grow
        // into two, so "grosse" finds nothing.
        QTest::newRow("sharp s is not ss") << QStringLiteral("Gro\u00DFe Karte") << QStringLiteral("grosse") << false;
        // U+10400 and its small form U+10428 each take two UTF-16 units. Folding unit by unit
        // would leave them apart; they have to be folded as whole characters.
        QTest::newRow("letters beyond the first plane") << QStringLiteral("\U00010400 menu") << QStringLiteral("\U00010428 MENU")
                                                       << true;
    }

    // Sends the message through a real commit, so the search meets the text as Git gives it back,
    // then filters the watcher's log directly without any view.
    void searchComparesCanonicalForms()
    {
        QFETCH(QString, message);
        QFETCH(QString, search);
        QFETCH(bool, matches);
        GitFixture repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n", message);
        // A second entry that none of the searches matches: a filter that kept everything would
        // give two entries where one is expected.
        repo.commitFile(QStringLiteral("b.txt"), "b\n", QStringLiteral("Other"));
        AppObjects objects;
        QCoro::waitFor(objects.context().folderWatcher->loadAll());
        objects.context().folderWatcher->startWatching(repo.path());
        QTRY_VERIFY_WITH_TIMEOUT(objects.context().folderWatcher->commitLog().size() == 2, TestSupport::gitWaitMs);
        const QList<CommitEntry> log = objects.context().folderWatcher->commitLog();
        const QList<CommitEntry> kept = filteredLog(log, CommitTypeFilter::all, search, {});
        QCOMPARE(kept.size(), matches ? 1 : 0);
        // Compared in composed form, so the check holds whichever of the two spellings the log
        // carries.
        if (matches)
            QCOMPARE(kept.first().message.normalized(QString::NormalizationForm_C),
                     message.normalized(QString::NormalizationForm_C));
    }

    // A search of one character is answered from which characters an entry's texts hold, a longer one looked for
    // only where all of its characters are held: either way an entry matches exactly when its message or body
    // contains the search ignoring case.
    void searchByCharactersHeld_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("body"); // null: none
        QTest::addColumn<QString>("search");
        QTest::addColumn<bool>("matches");
        QTest::newRow("letter in the message") << "Fix" << QString() << "x" << true;
        QTest::newRow("letter in the body only") << "Fix" << "zoom" << "z" << true;
        QTest::newRow("letter in neither") << "Fix" << "zoom" << "q" << false;
        QTest::newRow("digit") << "Take 9" << QString() << "9" << true;
        QTest::newRow("other case") << "fix" << QString() << "F" << true;
        // The first of a pair with the next row: a one-character search may not be answered with
        // yes merely because another character of the text sets the same bit, while the character
        // itself must still be found.
        QTest::newRow("a character held by another one's bit") << "Fix!" << QString() << "=" << false;
        QTest::newRow("that character itself") << "a=b" << QString() << "=" << true;
        QTest::newRow("accented, other case") << "Caf\u00E9" << QString() << "\u00C9" << true;
        QTest::newRow("beyond Latin-1") << "\u65E5\u672C" << QString() << "\u672C" << true;
        // Both letters are held, so the quick look lets the entry through and the text itself has
        // to decide: the letters stand the other way round.
        QTest::newRow("all held, not in that order") << "ba" << QString() << "ab" << false;
        // Message and body are searched one after the other and not as one joined text, so a match
        // can't run from the end of one into the start of the other.
        QTest::newRow("split between message and body") << "a" << "b" << "ab" << false;
    }

    void searchByCharactersHeld()
    {
        QFETCH(QString, message);
        QFETCH(QString, body);
        QFETCH(QString, search);
        QFETCH(bool, matches);
        CommitEntry entry;
        entry.id = QStringLiteral("abc0001");
        entry.message = message;
        // A null string in the table leaves the optional body unset, which is how an entry without
        // a body looks; an empty string would set it.
        if (!body.isNull())
            entry.body = body;
        QCOMPARE(filteredLog({entry}, CommitTypeFilter::all, search, {}).size(), matches ? 1 : 0);
    }

    // A folded text is searched a block of places at a time (8, 16 or 32, as it is kept in two bytes a character
    // or in Latin-1): a search placed at every place of texts of every length around those blocks, and one whose
    // first and last letters agree where the rest does not, are found where a plain search finds them, in both
    // kinds of text; a Latin-1 text followed by the search itself, as the room past a kept text may hold, is read
    // no further than its end.
    void searchFindsEveryPlace()
    {
        // The lengths in UTF-16 units are 2, 3, 4, 8, 9, 17, 3 and 36: on and just past the block
        // sizes 8 and 16, and one longer than a block of 32. The third holds a character of two
        // units, so it can be tried in the wide text alone. They are in lower case already, as the
        // folded texts they are looked for in.
        const QStringList needles{"ab", "abc", "a\U00010428b", "abcdefgh", "abcdefghi", "abcdefghijklmnopq",
                                  "\u00E9t\u00E9", "abcdefghijklmnopqrstuvwxyz0123456789"};
        for (const QString& needle : needles) {
            const TimelineQuery query(needle);
            // Changes the middle unit: "abc" becomes "azc", whose first and last letters still
            // agree with the search, so a match decided from the two ends would be wrong. For "ab"
            // the middle is the last letter and it becomes "az".
            QString nearMiss = needle;
            nearMiss[needle.size() / 2] = u'z';
            // Up to 80 places, which is more than two blocks of 32, so texts shorter than a block,
            // of whole blocks and with a rest after them are all tried. Length 0 checks the empty
            // text.
            for (qsizetype length = 0; length <= 80; ++length) {
                for (qsizetype at = 0; at <= length; ++at) {
                    for (const QString& put : {needle, nearMiss}) {
                        QString text(length, u'x');
                        // Near the end the piece sticks out and the cut below shortens it. With
                        // "ab" at place 9 of 10 the text is nine x and an "a", which must not
                        // match; at place 10 nothing but filler remains.
                        text.replace(at, put.size(), put);
                        text.truncate(length);
                        const bool expected = text.contains(needle);
                        const bool latin1 = std::all_of(text.cbegin(), text.cend(),
                                                        [](QChar c) { return c.unicode() <= 0xFF; });
                        const QByteArray narrow = text.toLatin1();
                        // Right after the text's end stands the search itself, repeated often
                        // enough to fill the room a padded search may read. A search that took a
                        // match from behind the end would say yes where the text alone says no.
                        // The view passed below covers just the first length bytes.
                        const QByteArray padded = narrow + needle.toLatin1().repeated(TimelineQuery::kReadAhead);
                        if (query.matchesFolded(text) != expected
                            || (latin1 && query.matchesFolded(QLatin1StringView(narrow)) != expected)
                            || (latin1 && query.matchesFoldedPadded(QLatin1StringView(padded.constData(), length))
                                    != expected))
                            QFAIL(qPrintable(QStringLiteral("\"%1\" in \"%2\"").arg(needle, text)));
                    }
                }
            }
        }
    }

    // A search over many entries is shared with helper threads a part at a time: it keeps exactly the entries a
    // plain search keeps, in their order, over the whole log or among earlier matches, with a type filter too.
    void searchOfManyEntries_data()
    {
        QTest::addColumn<CommitTypeFilter>("filter");
        QTest::addColumn<QString>("search");
        // Whether the search may look at every third entry only, the way a longer search goes
        // through the matches of a shorter one.
        QTest::addColumn<bool>("amongEarlier");
        QTest::newRow("a word") << CommitTypeFilter::all << "needle" << false;
        QTest::newRow("a letter, other case") << CommitTypeFilter::all << "N" << false;
        QTest::newRow("among earlier matches") << CommitTypeFilter::all << "needle" << true;
        QTest::newRow("auto-saves with a word") << CommitTypeFilter::autoSaves << "needle" << false;
        QTest::newRow("nothing found") << CommitTypeFilter::all << "zebra" << false;
    }

    void searchOfManyEntries()
    {
        QFETCH(CommitTypeFilter, filter);
        QFETCH(QString, search);
        QFETCH(bool, amongEarlier);
        QList<CommitEntry> log;
        SearchTexts texts;
        QList<qsizetype> slots;
        // Steps of 13, 7 and 11 share no factor, so each mix occurs: entry 91 is an auto-save with
        // the word in its message, entry 77 holds it in message and body and must still be counted
        // once, entry 1 has neither. Matches lie all along the log, so the parts handed to the
        // helpers each have some to put in order.
        for (int i = 0; i < 10'000; ++i) {
            CommitEntry entry;
            entry.id = QStringLiteral("%1").arg(i, 7, 16, QLatin1Char('0'));
            entry.message = (i % 13 == 0 ? QStringLiteral("Auto-saved before %1") : QStringLiteral("Save %1")).arg(i);
            if (i % 7 == 0)
                entry.message += QStringLiteral(" NeedLe");
            if (i % 11 == 0)
                entry.body = QStringLiteral("a needle in the body");
            log.append(entry);
            // slots[i] is where the search texts of log[i] are kept. The two lists have to grow
            // together, as a search reads an entry's texts through its slot.
            slots.append(texts.add(entry));
        }
        // Positions in the log, rising: 0, 3, up to 9999, which makes 3,334 of the 10,000.
        QList<qsizetype> among;
        for (qsizetype i = 0; i < log.size(); i += 3)
            among.append(i);
        QList<qsizetype> expected;
        for (qsizetype i = 0; i < log.size(); ++i) {
            const CommitEntry& e = log[i];
            // Written for the two filters the table uses: anything but "all" is taken as
            // auto-saves. A row with another filter needs its own condition here.
            const bool typeKept = filter == CommitTypeFilter::all || e.commitType().kind == CommitType::Kind::AutoSave;
            const bool found = e.message.contains(search, Qt::CaseInsensitive)
                || (e.body && e.body->contains(search, Qt::CaseInsensitive));
            if ((!amongEarlier || i % 3 == 0) && typeKept && found)
                expected.append(i);
        }
        // A null list means the whole log. The matches have to come back in log order, however the
        // parts were shared out.
        QCOMPARE(matchingEntries(log, texts, slots, filter, search, {}, amongEarlier ? &among : nullptr), expected);
        // The same in two steps after a match already kept, as a search going on in turns adds them.
        QList<qsizetype> kept{-1};
        const TimelineQuery query(search);
        const qsizetype count = amongEarlier ? among.size() : log.size();
        // Splits the work into the ranges [0, split) and [split, count). Over the whole log that
        // is 10,000 / 3 + 1 = 3,334, among the earlier matches 3,334 / 3 + 1 = 1,112. There the
        // ranges count places in the shorter list, not in the log.
        const qsizetype split = count / 3 + 1;
        for (const auto& [from, to] : {std::pair{qsizetype(0), split}, std::pair{split, count}})
            appendMatchingEntries(kept, log, texts, slots, filter, query, {}, amongEarlier ? &among : nullptr, from, to);
        QCOMPARE(kept, QList<qsizetype>{-1} + expected);
    }

    void searchMarking_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QList<qsizetype>>("starts");
        QTest::newRow("other case") << "Readme" << "READ" << QList<qsizetype>{0};
        // Looking goes on behind a match, not one letter further: after 0 the next start is 2, and
        // the match at 1, which would overlap, is skipped.
        QTest::newRow("no overlap") << "aaaa" << "aa" << QList<qsizetype>{0, 2};
        // The blanks around the search are dropped before it is looked for, so the last word is
        // found at 8 although no blank follows it.
        QTest::newRow("every occurrence") << "fix the fix" << " fix " << QList<qsizetype>{0, 8};
        QTest::newRow("absent") << "Menu" << "zebra" << QList<qsizetype>{};
        // An empty search lets every entry through but marks no letters.
        QTest::newRow("empty search") << "Menu" << "" << QList<qsizetype>{};
    }

    void searchMarking()
    {
        QFETCH(QString, message);
        QFETCH(QString, search);
        QFETCH(QList<qsizetype>, starts);
        const TimelineQuery query(search);
        QList<qsizetype> found;
        // The places count in the composed form of the message, so that is the text the marks have
        // to be drawn on. Each length is that of the search without its outer blanks, 3 for " fix
        // ".
        for (const auto& [start, length] : query.occurrences(TimelineQuery::nfc(message))) {
            found.append(start);
            QCOMPARE(length, query.text().size());
        }
        QCOMPARE(found, starts);
    }

    // The marked letters are drawn in the accent colour, those of the search in force; without a search the message
    // has none of it.
    void markingIsPainted()
    {
        GitFixture repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("Readme wording"));
        Screen screen(repo);
        QTRY_VERIFY_WITH_TIMEOUT(screen.settled() && screen.watcher().commitLog().size() == 1, TestSupport::gitWaitMs);
        // Counts the pixels of the message drawn in the accent colour and finds the leftmost one.
        // The row is looked up anew at each call, since a search changes the rows above it.
        // Without any such pixel the second value is the picture's width.
        auto accentPixels = [&] {
            QCoreApplication::processEvents(); // the list lays its rows out
            const int row = screen.view->model()->rowOf(screen.watcher().commitLog().first().id);
            const QRect rect = screen.view->list()->visualRect(screen.view->model()->index(row));
            // The message line, right of the graph column (the newest row's dot is drawn in the accent colour).
            const int left = int(TimelineDelegate::sidePadding + screen.view->model()->spineWidth() + 8);
            const QImage image = screen.view->list()->viewport()->grab(rect.adjusted(left, 0, 0, 0)).toImage();
            const QColor accent = Palette::accent.resolve(Look::light);
            int count = 0;
            int leftmost = image.width();
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    // A little play in each channel lets slightly blended pixels count, while the
                    // paler edges of letters do not. The checks below need a handful of pixels,
                    // not an exact number.
                    if (std::abs(c.red() - accent.red()) < 12 && std::abs(c.green() - accent.green()) < 12
                        && std::abs(c.blue() - accent.blue()) < 12) {
                        ++count;
                        leftmost = std::min(leftmost, x);
                    }
                }
            return std::pair{count, leftmost};
        };
        // The base for the rest: with no search nothing in this area is in the accent colour, so
        // what is counted later comes from the marks.
        QCOMPARE(accentPixels().first, 0);
        screen.view->setSearchOpen(true);
        screen.view->setSearchText(QStringLiteral("READ"));
        const auto [readCount, readLeft] = accentPixels();
        QVERIFY(readCount > 10);
        // The row's marked message is kept from paint to paint; a new search marks its own letters.
        screen.view->setSearchText(QStringLiteral("wording"));
        const auto [wordingCount, wordingLeft] = accentPixels();
        QVERIFY(wordingCount > 10);
        // "wording" is the second word of the message, so its first marked pixel has to lie well
        // to the right of that of "Readme". Marks kept from the search before would start at the
        // same place as then.
        QVERIFY2(wordingLeft > readLeft + 20, "the second word is marked, not the first");
    }

    // Names from the repository are drawn in the order their characters are stored: a direction control in a
    // message, a tag or an idea's description never turns "invoice\u202Eexe.txt" into "invoicetxt.exe".
    void rowNamesDrawnInStoredOrder_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("tag");
        // U+202E makes the text after it run from right to left where it is obeyed. The last row
        // of the table does the same with an isolate, U+2067 closed by U+2069.
        const QString evil = QStringLiteral("invoice\u202Eexe.txt");
        QTest::newRow("message") << evil << QString();
        QTest::newRow("tag") << QStringLiteral("Price list") << evil;
        // The text stands after an empty line and so becomes the commit's body, which an idea's
        // row shows as its description.
        QTest::newRow("idea description") << QStringLiteral("Started exploring: Prices\n\n") + evil << QString();
        QTest::newRow("isolate") << QStringLiteral("invoice\u2067exe.txt\u2069") << QString();
    }
    void rowNamesDrawnInStoredOrder()
    {
        QFETCH(QString, message);
        QFETCH(QString, tag);
        GitFixture repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n", message);
        if (!tag.isEmpty())
            repo.tag(tag, QStringLiteral("Tagged"));
        Screen screen(repo);
        QTRY_VERIFY_WITH_TIMEOUT(screen.settled() && screen.watcher().commitLog().size() == 1
                                     && screen.watcher().tags().size() == (tag.isEmpty() ? 0 : 1),
                                 TestSupport::gitWaitMs);
        // The row is found by its message as stored, control character and all: the log keeps the
        // name untouched, and the control is left out at drawing. Hovering adds the text of the
        // row's buttons to what is checked.
        screen.hover(message.section(u'\n', 0, 0));
        QCoreApplication::processEvents();
        // Joined with a bar, so two texts drawn side by side can't together make up the name
        // looked for.
        const QString drawn = DrawnText::of(*screen.view->list()->viewport()).join(u'|');
        QVERIFY2(!hasDirectionControls(drawn), qPrintable(drawn));
        // Leaving the control out is half of it; the letters also have to follow one another as
        // stored, with "exe.txt" right behind "invoice".
        QVERIFY2(drawn.contains(QStringLiteral("invoiceexe.txt")), qPrintable(drawn));
    }

    void emptyAndLoadingStates()
    {
        GitFixture repo;
        Screen screen(repo);
        screen.objects.context().settings->setNamingStyle(NamingStyle::git);
        // Here settled() is enough by itself: the repository has no commit, so there is no number
        // of entries to wait for.
        QTRY_VERIFY_WITH_TIMEOUT(screen.settled(), TestSupport::gitWaitMs);
        QVERIFY(screen.view->statePanel()->isVisible());
        QCOMPARE(screen.view->statePanel()->mode(), TimelineStatePanel::Mode::empty);
        QVERIFY(screen.view->statePanel()->findChild<ProgressSpinner*>()->isHidden());
        QCOMPARE(screen.view->statePanel()->texts().first(), QStringLiteral("No commits yet"));
        // The wording follows the setting at once, with nothing loaded again in between.
        screen.objects.context().settings->setNamingStyle(NamingStyle::vimbo);
        QCOMPARE(screen.view->statePanel()->texts().first(), QStringLiteral("No timeline yet"));
        QVERIFY(!screen.view->titleRow()->isVisible());
        QVERIFY(!screen.view->list()->isVisible());
        // A search left open still shows its bar.
        screen.view->setSearchOpen(true);
        QVERIFY(screen.view->searchBar()->isVisible());

        // Loading shows the spinner even over an older log.
        TimelineView shown(screen.objects.context(), projectFor(repo));
        AppContext bare;
        // A view without a watcher, fed by hand and never shown. Its parts are therefore asked
        // with isHidden(): isVisible() is false for a child of a window that isn't shown, whatever
        // its own state.
        TimelineView offline(bare, projectFor(repo));
        TimelineInputs inputs;
        CommitEntry entry;
        entry.id = QStringLiteral("abc1234");
        entry.message = QStringLiteral("Old");
        entry.date = QDateTime::currentDateTime();
        inputs.commitLog = {entry};
        // The first flag stands for loading and wins over the entry given with it: the panel shows
        // and the list is hidden. With the second flag alone, further down, the list stays and the
        // refresh strip shows above it.
        offline.showInputs(inputs, true, false);
        QCOMPARE(offline.statePanel()->mode(), TimelineStatePanel::Mode::loading);
        QVERIFY(!offline.statePanel()->isHidden());
        auto* spinner = offline.statePanel()->findChild<ProgressSpinner*>(QStringLiteral("timelineLoadingSpinner"));
        QVERIFY(spinner && !spinner->isHidden()); // the kit's spinner
        QVERIFY(offline.list()->isHidden());
        offline.showInputs(inputs, false, true);
        QVERIFY(offline.list()->isHidden() == false);
        QVERIFY(!offline.refreshBar()->parentWidget()->isHidden());
    }

    // A search typed, narrowed, widened and cleared step by step shows after each step the rows a timeline given
    // that search at once shows, and the keyboard's row stays current while it is shown.
    void searchStepByStep_data()
    {
        QTest::addColumn<QStringList>("steps");
        // "fix " with its blank has to stay in the field as typed but shows the same rows as
        // "fix". From there the search grows once more, shrinks and ends empty.
        QTest::newRow("typed, then erased") << QStringList{"f", "fi", "fix", "fix ", "fix l", "fix", "f", ""};
        QTest::newRow("longer in other letter case") << QStringList{"menu", "MENU C", "Menu colours", "menu", ""};
        QTest::newRow("body, then message") << QStringList{"a", "a fix", "a", "ix", "fix login", ""};
        // "park" matches no entry, and "ark" is not longer than it but shorter: looking among the
        // matches of "park" would find nothing, though both "Dark Mode" entries hold "ark".
        QTest::newRow("replaced, not longer") << QStringList{"dark", "park", "ark", "dark mode", "x", ""};
    }

    void searchStepByStep()
    {
        QFETCH(QStringList, steps);
        Screen& screen = shared(QStringLiteral("mixed"), [](GitFixture& repo) { mixedHistory().applyTo(repo); });
        QTRY_VERIFY_WITH_TIMEOUT(screen.settled() && screen.watcher().commitLog().size() == 8, TestSupport::gitWaitMs);
        TimelineModel& model = *screen.view->model();
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        screen.view->setSearchOpen(true);
        const QString kept = QStringLiteral("Keep idea: Dark Mode");
        screen.view->list()->setFocus(Qt::TabFocusReason);
        // The newest entry is the merge "Keep idea: Dark Mode". It is made both the active row and
        // the list's current one, as the keyboard would, and is followed through each step.
        screen.view->setHoveredRow(model.rowOf(screen.watcher().commitLog().first().id));
        screen.view->list()->setCurrentIndex(model.index(screen.view->hoveredRow()));
        for (const QString& step : steps) {
            // Selecting everything first makes the first letter replace the old search. The
            // letters arrive one by one, so "fix l" also passes through "f", "fi" and "fix" on its
            // way.
            QTest::keyClick(screen.view->searchBar()->field(), Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(screen.view->searchBar()->field(), step);
            // Nothing is typed for an empty step, so the selected text has to be deleted.
            if (step.isEmpty())
                QTest::keyClick(screen.view->searchBar()->field(), Qt::Key_Backspace);
            QCOMPARE(screen.view->searchText(), step);
            // A model with no past: whatever the long-used one keeps from earlier searches, its
            // rows and lines have to equal those of this one.
            TimelineModel fresh;
            TimelineInputs inputs = model.inputs();
            inputs.commitLog = model.log(); // read from the watcher's list
            fresh.setInputs(inputs);
            fresh.setFilter(CommitTypeFilter::all, step);
            QCOMPARE(daysAndMessages(model), daysAndMessages(fresh));
            QCOMPARE(model.layout(), fresh.layout());
            const QModelIndex current = screen.view->list()->currentIndex();
            // Checked whenever the merge is shown, not just while it stays: "f" hides it, as its
            // message has no such letter, and the emptied search at the end has to make it the
            // current row again.
            if (shownMessages(model).contains(kept)) {
                QVERIFY2(current.isValid(), qPrintable(step));
                QCOMPARE(model.item(current.row()).commit().message, kept);
            }
        }
        screen.view->setSearchOpen(false);
    }

    // The log changes under a search (a snapshot on top, one reworded under its id, some dropped, one gone and
    // back, a page below): every search then finds what it finds in a timeline given that log at once, erasing a
    // letter too, and clearing it shows that log's rows, not those shown before the search.
    void searchFollowsTheLog_data()
    {
        QTest::addColumn<QList<QStringList>>("logs"); // each entry "id message|body", newest first
        // The id runs up to the first blank, then comes the message, and behind a bar the body: e5
        // is "Menu colours" with the body "dark header", e2 has no body.
        const QStringList base{"e5 Menu colours|dark header", "e4 Fix login", "e3 Footer|login footer", "e2 First"};
        QTest::newRow("a snapshot on top")
            << QList<QStringList>{base, QStringList{"e6 Login page|new form"} + base};
        QTest::newRow("reworded under its id")
            << QList<QStringList>{base, QStringList{"e5 Menu fonts|light header"} + base.mid(1)};
        const QStringList accented{"e5 Menu colours|dark header", "e4 Fix l\u00F6gin|login form",
                                   "e3 Footer|login footer", "e2 First"};
        QTest::newRow("reworded beyond ASCII and back") << QList<QStringList>{base, accented, base};
        QTest::newRow("newest dropped, older kept")
            << QList<QStringList>{base, base.mid(2), base};
        // First e4 goes and e7 comes on top; then e4 returns above e7 instead of below e5. Texts
        // and matches kept by id have to follow an entry to its new place.
        QTest::newRow("one gone and back in another place")
            << QList<QStringList>{base, QStringList{"e7 Gallery"} + base.mid(0, 1) + base.mid(2),
                                  QStringList{"e4 Fix login", "e7 Gallery"} + base.mid(0, 1) + base.mid(2)};
        QTest::newRow("a page below") << QList<QStringList>{base.mid(0, 2), base};
        // Texts replaced under their ids leave theirs behind until they are cleared away; the rows above keep theirs.
        QList<QStringList> rewordings{base.mid(1), base};
        // The same id gets 1,100 texts in a row while e5 stays untouched above it. At the end
        // "take 1099" has to be found and "take 5" not: the text that held it has been replaced.
        for (int i = 0; i < 1100; ++i)
            rewordings.append(base.mid(0, 1) + QStringList{QStringLiteral("e4 Fix take %1|header %1").arg(i)}
                              + base.mid(2));
        // The last log is the one before with e1 added below, so it goes in as a page, right after
        // the many rewordings.
        rewordings.append(rewordings.last() + QStringList{"e1 Gallery|gallery fonts"});
        QTest::newRow("reworded many times") << rewordings;
    }

    void searchFollowsTheLog()
    {
        QFETCH(QList<QStringList>, logs);
        const QStringList searches{"logi", "menu", "login", "header", "footer", "e", "gallery", "fonts", "form",
                                   "take 1099", "take 5", "x", "l\u00F6gin", "FIX L", ""};
        // Turns the short notation into inputs. Entries are a day apart, so each has a day header
        // of its own, and each is the parent of the one before it, which makes a single line of
        // history.
        const auto inputsOf = [](const QStringList& log) {
            TimelineInputs inputs;
            for (qsizetype i = 0; i < log.size(); ++i) {
                const qsizetype space = log[i].indexOf(u' ');
                const QStringList texts = log[i].mid(space + 1).split(u'|');
                CommitEntry entry;
                entry.id = log[i].left(space);
                entry.fullHash = entry.id;
                entry.message = texts[0];
                if (texts.size() > 1)
                    entry.body = texts[1];
                entry.date = QDateTime(QDate(2021, 3, 1), QTime(10, 0), Qt::UTC).addDays(-i);
                if (i > 0)
                    inputs.commitLog.last().parentHashes = {entry.id};
                inputs.commitLog.append(entry);
            }
            return inputs;
        };
        // The log handed over with each change, or read in place from the caller's list, which changes before
        // the model is told.
        for (const bool followed : {false, true}) {
            TimelineModel model;
            QList<CommitEntry> followedLog;
            if (followed)
                model.followLog(&followedLog);
            // The log given last, which tells a page from a replaced log in the next round.
            QStringList shown;
            for (const QStringList& log : logs) {
                // The log changes under a search typed letter by letter, which is then erased.
                model.setFilter(CommitTypeFilter::all, QStringLiteral("logi"));
                model.setFilter(CommitTypeFilter::all, QStringLiteral("login"));
                const TimelineInputs inputs = inputsOf(log);
                // A page is a longer log that starts with exactly the entries shown before. From
                // e5, e4 to e5, e4, e3, e2 it is one, and two entries go in at place 2; a reworded
                // entry breaks the equal beginning and the whole log is given anew.
                const bool page = !shown.isEmpty() && log.size() > shown.size() && log.mid(0, shown.size()) == shown;
                if (followed && page)
                    followedLog.append(inputs.commitLog.sliced(shown.size()));
                else if (followed)
                    followedLog = inputs.commitLog;
                const QList<CommitEntry>& given = followed ? followedLog : inputs.commitLog;
                if (page) {
                    model.insertLogEntries(given, int(shown.size()), int(log.size() - shown.size()));
                } else {
                    if (followed)
                        model.followLog(&followedLog);
                    model.setInputs(inputs);
                }
                shown = log;
                // With the 1,103 logs of the long row, the fifteen searches are checked for the
                // last two alone. The others still go into the model under a typed search, which
                // is what piles up the replaced texts.
                if (logs.size() > 10 && &log != &logs.last() && &log != &logs[logs.size() - 2])
                    continue;
                for (const QString& search : searches) {
                    model.setFilter(CommitTypeFilter::all, search);
                    TimelineModel fresh;
                    fresh.setInputs(inputsOf(log));
                    fresh.setFilter(CommitTypeFilter::all, search);
                    // Names the log, the search and the way the log was given, since one data row
                    // runs through many combinations.
                    const QString where = log.join(u',') + QStringLiteral(" / ") + search
                        + (followed ? QStringLiteral(" / followed") : QString());
                    QVERIFY2(shownMessages(model) == shownMessages(fresh), qPrintable(where));
                }
            }
        }
    }

    // A search that shows the rows in view at once and the rest in later turns of the event loop ends with the rows
    // a timeline given that search at once shows; what it shows meanwhile is their beginning, with the day headers
    // and lines those rows have in the end. With lanes besides the main line all rows come at once.
    void searchShownInSteps_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("ideaLane");
        QTest::addColumn<QString>("finishing"); // for each step, whether rows are left to come: y or n
        QTest::newRow("most match, narrowed") << QStringList{"s", "sa", "save", "save 1"} << false << "yyyy";
        // Twenty entries hold "fix" and ten hold "fix footer 29", more than the six rows shown at
        // once, so a rest is left to come. A single one holds "fix footer 299", and nothing is
        // left.
        QTest::newRow("far down, then one") << QStringList{"fix", "fix footer 29", "fix footer 299"} << false << "yyn";
        QTest::newRow("in the bodies") << QStringList{"body", "body 3"} << false << "yn";
        // Clearing the search brings the whole list back in one go, so the last step leaves
        // nothing to come.
        QTest::newRow("erased and cleared") << QStringList{"save 2", "save", "s", ""} << false << "yyyn";
        QTest::newRow("an idea lane") << QStringList{"s", "sa", "save"} << true << "nnn";
    }

    void searchShownInSteps()
    {
        QFETCH(QStringList, steps);
        QFETCH(bool, ideaLane);
        QFETCH(QString, finishing);
        const TimelineInputs inputs = longHistory(ideaLane);
        TimelineModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setInputs(inputs);
        // Six rows stand for a list's viewport. Without this call a model shows a search in one
        // go, as the fresh one below does.
        model.setRowsAtOnce(6);
        for (qsizetype i = 0; i < steps.size(); ++i) {
            const QString& search = steps[i];
            model.setFilter(CommitTypeFilter::all, search);
            TimelineModel fresh;
            fresh.setInputs(inputs);
            fresh.setFilter(CommitTypeFilter::all, search);
            QVERIFY(!fresh.isFinishing());
            QVERIFY2(model.isFinishing() == (finishing[i] == u'y'), qPrintable(search));
            if (model.isFinishing()) {
                // The rows in view (six, a header or more between) and their lines, as they will stay.
                QVERIFY(model.layout().size() >= 6 && model.layout().size() < fresh.layout().size());
                // The rows shown early are compared with the same number from the full result. A
                // line or header that would change once later rows arrive shows up as a difference
                // here.
                QCOMPARE(model.layout(), fresh.layout().first(model.layout().size()));
                const QStringList shown = daysAndMessages(model);
                QCOMPARE(shown, daysAndMessages(fresh).first(shown.size()));
                QVERIFY(model.matchCount() > 0);
                // Waits with the event loop running, which is where the remaining rows are added.
                // The tester made above watches those insertions too.
                QTRY_VERIFY(!model.isFinishing()); // in turns of the event loop
            }
            QCOMPARE(daysAndMessages(model), daysAndMessages(fresh));
            QCOMPARE(model.layout(), fresh.layout());
            QCOMPARE(model.matchCount(), fresh.matchCount());
            QCOMPARE(model.maxLane(), fresh.maxLane());
        }
    }

    // Reading ahead the memory a search will use, before a search, between its steps or while its rows are still
    // to come, changes no row and keeps the room taken for the first keystroke.
    void searchReadAheadChangesNothing()
    {
        const TimelineInputs inputs = longHistory(false);
        TimelineModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setInputs(inputs);
        model.setRowsAtOnce(6);
        // Each call does a part of the preparation and says whether it is complete, so the loop
        // takes it to its end before anything is measured.
        while (!model.prepareSearch()) {
        }
        // Reads the search's memory from its start to its end in the smallest steps of time. That
        // more than eight are needed shows that a step stops after its part and doesn't run
        // through in one go.
        const auto warm = [&] {
            model.startWarmingSearch();
            int steps = 0;
            while (model.warmSearchStep(1))
                ++steps;
            QVERIFY(steps > 8); // a step reads a part, however short its time
        };
        const QStringList shown = daysAndMessages(model);
        warm();
        QVERIFY(model.isSearchPrepared());
        QCOMPARE(daysAndMessages(model), shown);
        for (const QString& search : {QStringLiteral("s"), QStringLiteral("sa"), QStringLiteral("s"), QString()}) {
            model.setFilter(CommitTypeFilter::all, search);
            // Once while the rows of this search may still be to come and once after finish() has
            // added them: reading ahead must not disturb either state.
            warm();
            model.finish();
            warm();
            TimelineModel fresh;
            fresh.setInputs(inputs);
            fresh.setFilter(CommitTypeFilter::all, search);
            QCOMPARE(daysAndMessages(model), daysAndMessages(fresh));
            QCOMPARE(model.layout(), fresh.layout());
        }
        // The prepared room has outlived four searches, the last of them empty, so the next first
        // letter finds it ready.
        QVERIFY(model.isSearchPrepared());
    }

    // What a search shows in the list's viewport at once is what it shows when all of its rows are there: rows and
    // lines, also with an idea's lane that runs on far below the rows in view, and with the list scrolled to its
    // end, where the place kept depends on every match above it.
    void searchShowsItsViewportAtOnce_data()
    {
        QTest::addColumn<bool>("ideaLane");
        QTest::addColumn<bool>("scrolled");
        QTest::newRow("the main line") << false << false;
        QTest::newRow("an idea lane") << true << false;
        QTest::newRow("the main line, scrolled to the end") << false << true;
        QTest::newRow("an idea lane, scrolled to the end") << true << true;
    }

    void searchShowsItsViewportAtOnce()
    {
        QFETCH(bool, ideaLane);
        QFETCH(bool, scrolled);
        // A context with no watcher behind it: the view shows what showInputs() gives it, and
        // nothing loads or refreshes in between.
        AppContext bare;
        const Project project = projectWithoutFolder();
        TimelineView view(bare, project);
        view.resize(900, 700);
        view.show();
        view.showInputs(longHistory(ideaLane), false, false);
        view.setSearchOpen(true);
        QScrollBar* bar = view.list()->verticalScrollBar();
        // Narrowed, then erased.
        for (const QString& search : {QStringLiteral("s"), QStringLiteral("sa"), QStringLiteral("save 2"),
                                      QStringLiteral("sa"), QStringLiteral("s")}) {
            // Each search starts from the bottom of the rows the one before left, so the place to
            // keep has to be worked out from the new matches each time.
            if (scrolled)
                bar->setValue(bar->maximum());
            view.setSearchText(search);
            // With a lane beside the main line all rows come at once, without one a rest is left.
            // For the main line scrolled to its end neither answer is demanded; there the pictures
            // and the scroll position decide.
            if (ideaLane || !scrolled)
                QCOMPARE(view.model()->isFinishing(), !ideaLane);
            // Taken before the event loop runs again, so this is what the first paint after the
            // keystroke shows. The same picture and scroll position are asked for once the rest
            // has come.
            const QImage atOnce = view.list()->viewport()->grab().toImage();
            const int shownAt = bar->value();
            QCOMPARE(shownAt > 0, scrolled);
            QTRY_VERIFY(!view.model()->isFinishing());
            QCOMPARE(bar->value(), shownAt);
            QCOMPARE(view.list()->viewport()->grab().toImage(), atOnce);
        }
    }

    // A search cleared shows the rows as a fresh timeline shows them: their places, lines and pixels, also when
    // the rows, their tags or the list's width changed while it was in force. Its first letter keeps few rows
    // ("f") or the rows at the top ("s").
    void clearedSearchShowsTheRowsAgain_data()
    {
        QTest::addColumn<QString>("during");
        QTest::addColumn<bool>("ideaLane");
        QTest::addColumn<QString>("letter");
        // Five events, with and without the lane, and two letters: twenty rows. "f" is also in
        // "before", so it keeps the 70 auto-saves and the 20 fixes.
        for (const char* during : {"nothing", "a page", "tags", "width", "closed"})
            for (const bool ideaLane : {false, true})
                for (const char* letter : {"f", "s"})
                    QTest::addRow("%s%s, \"%s\"", during, ideaLane ? ", an idea lane" : "", letter)
                        << QString::fromLatin1(during) << ideaLane << QString::fromLatin1(letter);
    }

    void clearedSearchShowsTheRowsAgain()
    {
        QFETCH(QString, during);
        QFETCH(bool, ideaLane);
        QFETCH(QString, letter);
        TimelineInputs inputs = longHistory(ideaLane);
        // What the view shows before the search; `inputs` is what it should show in the end. The
        // two differ just where the log or the tags change during the search.
        TimelineInputs first = inputs;
        if (during == QStringLiteral("a page")) {
            // The first 250 of the 300 entries, with the mark that more exist. The other 50 arrive
            // as a page while the search is in force.
            first.commitLog.resize(inputs.commitLog.size() - 50);
            first.hasMoreCommits = true;
        }
        if (during == QStringLiteral("tags"))
            inputs.tags = {{QStringLiteral("v1"), QStringLiteral("v1"), inputs.commitLog[2].id, {}, {}}};
        AppContext bare;
        const Project project = projectWithoutFolder();
        TimelineView view(bare, project);
        view.resize(900, 700);
        view.show();
        view.showInputs(first, false, false);
        view.setSearchOpen(true);
        QTest::qWait(20); // the search's memory read ahead, and room taken for the rows put aside
        const QString word = letter == QStringLiteral("f") ? QStringLiteral("fix") : QStringLiteral("save");
        // A letter, a word and back to two letters: "f", "fix", "fi" or "s", "save", "sa". Each is
        // finished before the next, so the test is about clearing a complete search, not one still
        // under way.
        for (const QString& search : {letter, word, word.left(2)}) {
            view.setSearchText(search);
            view.model()->finish();
        }
        if (during == QStringLiteral("a page") || during == QStringLiteral("tags"))
            view.showInputs(inputs, false, false);
        if (during == QStringLiteral("width"))
            view.resize(760, 700);
        // Closing the bar is the other way to clear a search, and it must bring back the same rows
        // as emptying the text.
        if (during == QStringLiteral("closed"))
            view.setSearchOpen(false);
        else
            view.setSearchText(QString());
        QVERIFY(!view.model()->isFiltering());
        view.setHoveredRow(-1); // the rows at rest: closing the search gives the list the focus and its row

        TimelineView fresh(bare, project);
        fresh.resize(view.size());
        fresh.show();
        fresh.showInputs(inputs, false, false);
        // The bar takes room from the list, so both views need it in the same state before places
        // and pictures can be compared.
        fresh.setSearchOpen(during != QStringLiteral("closed"));
        QCoreApplication::sendPostedEvents(); // the search bar's place in the layouts
        QCOMPARE(view.model()->rowCount(), fresh.model()->rowCount());
        // Goes one past the last row, where rowTop() gives the end of the list: that way the
        // height of the last row is compared too.
        for (int row = 0; row <= fresh.model()->rowCount(); ++row)
            QCOMPARE(view.rowTop(row), fresh.rowTop(row));
        QCOMPARE(view.positions().projectStarted, fresh.positions().projectStarted);
        QCOMPARE(view.graph(), fresh.graph());
        QScrollBar* bar = view.list()->verticalScrollBar();
        QCOMPARE(bar->maximum(), fresh.list()->verticalScrollBar()->maximum());
        // At the bottom the picture depends on the height of each row above, so a small slip
        // anywhere in the list shows.
        for (QScrollBar* b : {bar, fresh.list()->verticalScrollBar()})
            b->setValue(b->maximum());
        QCOMPARE(view.list()->viewport()->grab().toImage(), fresh.list()->viewport()->grab().toImage());
    }

    // Anything that changes the rows while the rest of a search is still to come (the next letter, a letter
    // erased, the search cleared, another filter, a page landing below, another log) leaves the rows the change
    // gives at once, whether it comes before the rest was searched or after.
    void changesWhileFinishing_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("steps"); // steps of the rest taken before it
        // Seven kinds of change, each after none to three steps of the remaining work: 28 rows, so
        // the change meets that work at different stages.
        for (const char* change : {"next letter", "letter erased", "cleared", "filter", "page", "page, read in place",
                                   "another log"})
            for (int steps : {0, 1, 2, 3})
                QTest::addRow("%s after %d steps", change, steps) << QString::fromLatin1(change) << steps;
    }

    void changesWhileFinishing()
    {
        QFETCH(QString, change);
        QFETCH(int, steps);
        const TimelineInputs whole = longHistory(false);
        const qsizetype firstPage = whole.commitLog.size() - 50;
        TimelineInputs inputs = whole;
        const bool paging = change.startsWith(QStringLiteral("page"));
        if (paging)
            inputs.commitLog.resize(firstPage);
        // The caller's own list for the row that reads in place. It has to exist before the model
        // and keep its address, as the model goes on reading from it.
        QList<CommitEntry> followed = inputs.commitLog;
        TimelineModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        if (change == QStringLiteral("page, read in place"))
            model.followLog(&followed);
        model.setInputs(inputs);
        model.setRowsAtOnce(6);
        CommitTypeFilter filter = CommitTypeFilter::all;
        QString search = QStringLiteral("sa");
        model.setFilter(filter, QStringLiteral("s"));
        model.setFilter(filter, search);
        QVERIFY(model.isFinishing());
        // 280 of the 300 entries hold "sa", so a count below 100 shows that the log has been
        // searched in part so far and that the change really comes in between.
        QVERIFY(model.matchCount() < 100); // the rest not yet searched
        for (int i = 0; i < steps; ++i)
            model.finishStep();
        QVERIFY(model.isFinishing()); // searched, laid out, the items made: not yet shown
        TimelineInputs now = inputs;
        if (change == QStringLiteral("next letter")) {
            search = QStringLiteral("sav");
        } else if (change == QStringLiteral("letter erased")) {
            search = QStringLiteral("s");
        } else if (change == QStringLiteral("cleared")) {
            search.clear();
        } else if (change == QStringLiteral("filter")) {
            filter = CommitTypeFilter::autoSaves;
        } else if (paging) {
            now = whole;
            // The list is full-grown before the model is told, as with a watcher that adds a page
            // to its own log. The model then learns the place, 250, and the number, 50.
            followed = whole.commitLog;
            model.insertLogEntries(change.endsWith(QStringLiteral("in place")) ? followed : now.commitLog,
                                   int(firstPage), int(now.commitLog.size() - firstPage));
        } else {
            // The same entries from oldest to newest, with their parents unchanged: nothing found
            // so far stands where it stood.
            std::reverse(now.commitLog.begin(), now.commitLog.end());
            model.setInputs(now);
        }
        // For a letter, the cleared search and the filter this call is the change itself. For a
        // page or another log it repeats the search already in force, which must leave the rows
        // right as well.
        model.setFilter(filter, search);
        TimelineModel fresh;
        fresh.setInputs(now);
        fresh.setFilter(filter, search);
        // The change may again leave a rest to come. What is shown until then has to be the
        // beginning of the final rows.
        if (model.isFinishing())
            QCOMPARE(model.layout(), fresh.layout().first(model.layout().size()));
        model.finish();
        QCOMPARE(daysAndMessages(model), daysAndMessages(fresh));
        QCOMPARE(model.layout(), fresh.layout());
        QCOMPARE(model.matchCount(), fresh.matchCount());
        // And the search after it grows and shrinks from there as from a search shown at once.
        for (const QString& next : {search + QStringLiteral("e"), search}) {
            model.setFilter(filter, next);
            fresh.setFilter(filter, next);
            model.finish();
            QCOMPARE(daysAndMessages(model), daysAndMessages(fresh));
            QCOMPARE(model.layout(), fresh.layout());
        }
    }

    // A row's version tags are read from the model's groups of them, numbered anew with each change of the tags: a
    // row kept in place shows its own new tags and is told to repaint.
    void keptRowsFollowTheirTags()
    {
        TimelineInputs inputs;
        for (int i = 0; i < 3; ++i) {
            CommitEntry entry;
            entry.id = QStringLiteral("e%1").arg(3 - i);
            entry.fullHash = entry.id;
            entry.message = QStringLiteral("Change %1").arg(3 - i);
            entry.date = QDateTime(QDate(2021, 3, 1), QTime(10, 0), Qt::UTC).addDays(-i);
            if (i > 0)
                inputs.commitLog.last().parentHashes = {entry.id};
            inputs.commitLog.append(entry);
        }
        // The name also serves as the first field here, and the two optional ones stay unset; the
        // test looks at names and commits only.
        const auto tag = [](const QString& name, const QString& commit) {
            return VersionTag{name, name, commit, std::nullopt, std::nullopt};
        };
        const auto tagsShown = [](const TimelineModel& model) {
            QStringList shown;
            for (const TimelineItem& item : model.items())
                if (item.kind == TimelineItem::Kind::commit)
                    for (const VersionTag& t : item.tags())
                        shown.append(item.row().id + u'=' + t.name);
            return shown;
        };
        TimelineModel model;
        inputs.tags = {tag(QStringLiteral("v1"), QStringLiteral("e2"))};
        model.setInputs(inputs);
        QCOMPARE(tagsShown(model), QStringList{QStringLiteral("e2=v1")});
        // Made after the first inputs, so it counts what the second change of the tags announces.
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // e3's tag comes first: e2's group is now the second.
        inputs.tags = {tag(QStringLiteral("v2"), QStringLiteral("e3")),
                       tag(QStringLiteral("v1"), QStringLiteral("e2"))};
        model.setInputs(inputs);
        QCOMPARE(tagsShown(model), (QStringList{QStringLiteral("e3=v2"), QStringLiteral("e2=v1")}));
        QCOMPARE(changed.size(), 1);
        const int e3 = model.rowOf(QStringLiteral("e3"));
        // One signal may cover several rows; what matters is that e3 lies within its range,
        // otherwise its new tag would wait for some other repaint.
        QVERIFY(changed[0][0].toModelIndex().row() <= e3 && changed[0][1].toModelIndex().row() >= e3);
    }

    // File counts that arrive after the rows are shown: each row shows its entry's count, whose row is told to
    // repaint, with or without a search, and after the search changes; no row comes or goes.
    void fileCountsArriveInPlace_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<bool>("followed"); // the log read in place from the caller's list
        QTest::newRow("all rows") << QString() << false;
        QTest::newRow("searching") << QStringLiteral("fix") << false;
        QTest::newRow("all rows, read in place") << QString() << true;
        QTest::newRow("searching, read in place") << QStringLiteral("fix") << true;
    }

    void fileCountsArriveInPlace()
    {
        QFETCH(QString, search);
        QFETCH(bool, followed);
        // Entries 0 and 2, which get the counts, both match "fix", so they are on show in each of
        // the four data rows.
        const QStringList messages{"Fix login", "Menu colours", "Fix footer", "First"}; // newest first
        TimelineInputs inputs;
        for (qsizetype i = 0; i < messages.size(); ++i) {
            CommitEntry entry;
            entry.id = QStringLiteral("abc%1").arg(i, 4, 10, QLatin1Char('0'));
            entry.fullHash = entry.id;
            entry.message = messages[i];
            entry.date = QDateTime(QDate(2021, 3, 1), QTime(10, 0), Qt::UTC).addDays(-i);
            if (i > 0)
                inputs.commitLog.last().parentHashes = {entry.id};
            inputs.commitLog.append(entry);
        }
        // Changed below before the model is told. When it is followed, the model reads from it
        // directly; otherwise the entries reach it through changeLogEntries().
        QList<CommitEntry> counted = inputs.commitLog; // the caller's own list
        TimelineModel model;
        if (followed)
            model.followLog(&counted);
        model.setInputs(inputs);
        model.setFilter(CommitTypeFilter::all, search);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy insertions(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removals(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);

        counted[0].filesChanged = 3;
        counted[2].filesChanged = 5;
        // Takes the first and the last position, both included: 0 and 3 for four entries. That
        // differs from insertLogEntries(), which takes a place and a number. The range may hold
        // entries that did not change.
        model.changeLogEntries(counted, 0, int(counted.size() - 1));
        QCOMPARE(resets.count() + insertions.count() + removals.count(), 0);
        const auto countsShown = [&] {
            for (int row = 0; row < model.rowCount(); ++row) {
                const TimelineItem& item = model.item(row);
                if (item.kind != TimelineItem::Kind::commit)
                    continue;
                // Looked up by id, because under a search the rows skip entries and a row's number
                // says nothing about its place in the log.
                const auto entry = std::find_if(counted.cbegin(), counted.cend(),
                                                [&](const CommitEntry& e) { return e.id == item.row().id; });
                QVERIFY(entry != counted.cend());
                QCOMPARE(item.commit().filesChanged, entry->filesChanged);
            }
        };
        countsShown();
        for (const QString& message : {QStringLiteral("Fix login"), QStringLiteral("Fix footer")}) {
            const int row = model.rowOf(counted[messages.indexOf(message)].id);
            // The model is free to announce one wide range or several small ones; it is enough
            // that one of them covers the row.
            const bool repainted = std::any_of(changes.cbegin(), changes.cend(), [&](const QList<QVariant>& change) {
                return change[0].toModelIndex().row() <= row && row <= change[1].toModelIndex().row();
            });
            QVERIFY2(repainted, qPrintable(message));
        }
        // Turns the search round, so entries that had no row when the counts came get one now and
        // must show theirs, then turns it back.
        model.setFilter(CommitTypeFilter::all, search.isEmpty() ? QStringLiteral("fix") : QString());
        countsShown();
        model.setFilter(CommitTypeFilter::all, search);
        countsShown();

        // The newest entry replaced under another id (a pending snapshot that was made) is more than a count.
        counted[0].id = QStringLiteral("abd0000");
        counted[0].fullHash = counted[0].id;
        counted[0].message = QStringLiteral("Fix login form");
        model.changeLogEntries(counted, 0, 0);
        TimelineInputs now = inputs;
        now.commitLog = counted;
        TimelineModel fresh;
        fresh.setInputs(now);
        fresh.setFilter(CommitTypeFilter::all, search);
        QCOMPARE(shownMessages(model), shownMessages(fresh));
        QCOMPARE(model.rowOf(QStringLiteral("abd0000")), fresh.rowOf(QStringLiteral("abd0000")));
        countsShown();
    }

    // The start card closes the timeline once its first save is loaded, dated by that save (the project was
    // added three days ago), with the year of an earlier year.
    void pagingUntilTheEnd()
    {
        GitFixture repo;
        GitHistory history;
        // An early date for the first save alone: with the empty date below, the later ones no
        // longer take it.
        history.at(QStringLiteral("2019-03-04T10:00:00"));
        history.commit(QStringLiteral("Save 1"));
        history.at({});
        history.commits(119, QStringLiteral("Later save %1"));
        history.applyTo(repo);
        Screen screen(repo);
        QTRY_VERIFY_WITH_TIMEOUT(screen.settled() && screen.watcher().commitLog().size() == 50, TestSupport::gitWaitMs);
        QAbstractItemModelTester tester(screen.view->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        // 120 saves come in pages of 50, so two clicks lead from 50 to 100 and then to 120. Until
        // the last page is there, the button's row stands at the end and the start card may not
        // appear.
        for (int loaded : {100, 120}) {
            QVERIFY(hasItem(*screen.view->model(), TimelineItem::Kind::loadMore));
            QVERIFY(!hasItem(*screen.view->model(), TimelineItem::Kind::projectStarted));
            QVERIFY(!screen.view->positions().projectStarted.has_value());
            auto* button = screen.view->list()->findChild<QAbstractButton*>(QStringLiteral("loadEarlierSaves"));
            QVERIFY(button);
            QCOMPARE(button->text(), QStringLiteral("Load earlier saves"));
            QTest::mouseClick(button, Qt::LeftButton);
            QTRY_COMPARE_WITH_TIMEOUT(screen.watcher().commitLog().size(), loaded, TestSupport::gitWaitMs);
            // The watcher's log and the list's rows are waited for separately, since the rows
            // follow the log and need not change in the same moment.
            QTRY_COMPARE_WITH_TIMEOUT(shownMessages(*screen.view->model()).size(), loaded, TestSupport::gitWaitMs);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!hasItem(*screen.view->model(), TimelineItem::Kind::loadMore), TestSupport::gitWaitMs);
        QCOMPARE(shownMessages(*screen.view->model()).first(), QStringLiteral("Later save 119"));
        QCOMPARE(shownMessages(*screen.view->model()).last(), QStringLiteral("Save 1"));
        // The start card is the second to last row, as one more row follows it.
        const TimelineItem& started = screen.view->model()->items().at(screen.view->model()->rowCount() - 2);
        QCOMPARE(started.kind, TimelineItem::Kind::projectStarted);
        QCOMPARE(started.label(), QStringLiteral("Mar 4, 2019"));
        screen.view->list()->scrollTo(screen.view->model()->index(screen.view->model()->rowCount() - 1),
                                      QAbstractItemView::PositionAtBottom);
        QVERIFY(DrawnText::of(*screen.view->list()->viewport()).contains(QStringLiteral("Mar 4, 2019")));
        // The graph's spine closes at the start card.
        QVERIFY(screen.view->positions().projectStarted.has_value());
        QVERIFY(screen.view->graph().spine.has_value());
    }

    // A page of earlier saves goes below the rows shown: the list stays where the person scrolled it and the
    // keyboard focus stays where it was (on the button when it was pressed from the keyboard).
    // The next page is read while the person scrolls to "Load earlier saves", not before: the click shows it at once.
    void scrollingToTheButtonReadsAhead()
    {
        GitFixture repo;
        GitHistory history;
        history.commits(120, QStringLiteral("Save %1"));
        history.applyTo(repo);
        Screen screen(repo);
        QVERIFY(QTest::qWaitForWindowExposed(screen.view.get()));
        QTRY_VERIFY_WITH_TIMEOUT(screen.settled() && screen.watcher().commitLog().size() == 50, TestSupport::gitWaitMs);
        // That no page was read ahead means something only once Git has nothing left to do; a read
        // still under way would not show yet.
        QVERIFY(TestSupport::waitUntilGitIsIdle());
        QVERIFY(!screen.watcher().hasPageReadAhead()); // screens away from the button

        TimelineListView* list = screen.view->list();
        list->scrollTo(screen.view->model()->index(screen.view->model()->rowCount() - 1), QAbstractItemView::PositionAtBottom);
        QTRY_VERIFY_WITH_TIMEOUT(screen.watcher().hasPageReadAhead(), TestSupport::gitWaitMs);
        auto* button = list->findChild<QAbstractButton*>(QStringLiteral("loadEarlierSaves"));
        QVERIFY(button && button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
        // Compared without waiting: the page has already been read, so the click itself has to
        // bring the rows.
        QCOMPARE(shownMessages(*screen.view->model()).size(), 100);
        // The first page ends with "Save 71", so 70 and 69 are the first two of the new page.
        // Their order shows that it went in newest first.
        QVERIFY(shownMessages(*screen.view->model()).indexOf(QStringLiteral("Save 70"))
                < shownMessages(*screen.view->model()).indexOf(QStringLiteral("Save 69")));
    }

    void pagingKeepsThePlace_data()
    {
        QTest::addColumn<bool>("keyboard");
        QTest::newRow("clicked") << false;
        QTest::newRow("pressed from the keyboard") << true;
    }

    void pagingKeepsThePlace()
    {
        QFETCH(bool, keyboard);
        GitFixture repo;
        GitHistory history;
        history.commits(120, QStringLiteral("Save %1"));
        history.applyTo(repo);
        AppObjects objects;
        objects.context().folderWatcher->setIntervals(1h, 100ms);
        objects.context().folderWatcher->startWatching(repo.path());
        // The timeline in a window with a control before it, where a lost focus would go.
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        auto* before = new QPushButton(QStringLiteral("Dashboard"), &window);
        column->addWidget(before);
        auto* view = new TimelineView(objects.context(), projectFor(repo));
        column->addWidget(view, 1);
        window.resize(900, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        FolderWatcher& watcher = *objects.context().folderWatcher;
        QTRY_VERIFY_WITH_TIMEOUT(!watcher.isLoading() && !watcher.isRefreshing() && !watcher.isLoadingLists() && watcher.commitLog().size() == 50,
                                 TestSupport::gitWaitMs);

        QScrollBar* bar = view->list()->verticalScrollBar();
        auto* button = view->list()->findChild<QAbstractButton*>(QStringLiteral("loadEarlierSaves"));
        QVERIFY(button);
        view->list()->scrollTo(view->model()->index(view->model()->rowCount() - 1), QAbstractItemView::PositionAtBottom);
        QTRY_VERIFY(button->isVisible());
        const int scrolled = bar->value();
        QVERIFY(scrolled > 0);
        // The point is just inside the viewport's top edge, so this is the uppermost row in view.
        // It is remembered by identity, not by number, so it can be found again whatever rows come
        // in.
        const QModelIndex topRow = view->list()->indexAt(QPoint(10, 1));
        const size_t topLine = view->model()->item(topRow.row()).identity;
        // Where the top row is drawn in every frame while the page lands.
        struct Frames : QObject {
            TimelineView* view = nullptr;
            size_t line = 0;
            QList<int> tops;
            bool eventFilter(QObject*, QEvent* event) override
            {
                if (event->type() == QEvent::Paint && view->hasRowTops()) {
                    const QList<TimelineItem>& items = view->model()->items();
                    for (qsizetype i = 0; i < items.size(); ++i)
                        if (items[i].identity == line)
                            tops << view->list()->visualRect(view->model()->index(int(i))).top();
                }
                // False lets the paint go on to the viewport; true would swallow it.
                return false;
            }
        } frames;
        frames.view = view;
        frames.line = topLine;
        const int topBefore = view->list()->visualRect(topRow).top();
        view->list()->viewport()->installEventFilter(&frames);
        QWidget* focused = nullptr;
        if (keyboard) {
            button->setFocus(Qt::TabFocusReason);
            QCOMPARE(QApplication::focusWidget(), button);
            focused = button;
            QTest::keyClick(button, Qt::Key_Space);
        } else {
            view->list()->setFocus(Qt::MouseFocusReason);
            QTest::mouseClick(button, Qt::LeftButton);
            // A click may move the focus, so the widget that has it afterwards is the one that
            // must still have it when the page is in.
            focused = QApplication::focusWidget();
            QVERIFY(focused);
        }
        QTRY_COMPARE_WITH_TIMEOUT(shownMessages(*view->model()).size(), 100, TestSupport::gitWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!watcher.isRefreshing(), TestSupport::gitWaitMs);
        // Leaves time for late layout and focus events, which could still move the list after the
        // rows are there.
        QTest::qWait(50);

        QCOMPARE(bar->value(), scrolled);
        QCOMPARE(view->model()->item(view->list()->indexAt(QPoint(10, 1)).row()).identity, topLine);
        view->list()->viewport()->removeEventFilter(&frames);
        // Without a single frame the loop below would pass without having checked anything.
        QVERIFY(!frames.tops.isEmpty());
        for (int top : std::as_const(frames.tops))
            QCOMPARE(top, topBefore);
        QCOMPARE(QApplication::focusWidget(), focused);
        QVERIFY(shownMessages(*view->model()).indexOf(QStringLiteral("Save 70"))
                < shownMessages(*view->model()).indexOf(QStringLiteral("Save 69")));

        // The last page takes the button away: the place stays, and a focus it had goes to the list.
        const int kept = bar->value();
        if (keyboard)
            QTest::keyClick(button, Qt::Key_Space);
        else
            QTest::mouseClick(button, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(shownMessages(*view->model()).size(), 120, TestSupport::gitWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!hasItem(*view->model(), TimelineItem::Kind::loadMore), TestSupport::gitWaitMs);
        QTest::qWait(50);
        QCOMPARE(bar->value(), kept);
        // The button disappears with the last page. If it had the focus, that has to pass to the
        // list and not to the "Dashboard" button above; otherwise the focus stays where it was.
        QCOMPARE(QApplication::focusWidget(), focused == button ? static_cast<QWidget*>(view->list()) : focused);
    }

    // Reopened from the cache, the timeline refreshes behind a strip above its rows: rows scrolled to stay where
    // they stand on the screen when the strip goes (as when a page asked for meanwhile lands).
    void refreshStripKeepsTheRowsInPlace()
    {
        GitFixture repo;
        GitHistory history;
        history.commits(120, QStringLiteral("Save %1"));
        history.applyTo(repo);
        GitFixture other;
        other.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("Other"));
        Screen screen(repo);
        QVERIFY(QTest::qWaitForWindowExposed(screen.view.get()));
        QTRY_VERIFY_WITH_TIMEOUT(screen.settled() && screen.watcher().commitLog().size() == 50, TestSupport::gitWaitMs);
        // Going to another folder and back is what makes the first log come from the cache: on the
        // return its rows are there at once while a refresh is running.
        screen.watcher().startWatching(other.path());
        QTRY_VERIFY_WITH_TIMEOUT(screen.settled() && screen.watcher().commitLog().size() == 1, TestSupport::gitWaitMs);

        screen.watcher().startWatching(repo.path());
        QVERIFY(screen.watcher().isRefreshing());
        QWidget* strip = screen.view->refreshBar()->parentWidget();
        QVERIFY(!strip->isHidden());
        // Applies the pending layout now, so the strip takes its room before the first
        // measurement. The same is done after it has gone.
        screen.view->layout()->activate();
        TimelineListView* list = screen.view->list();
        list->verticalScrollBar()->setValue(600);
        const QModelIndex topRow = list->indexAt(QPoint(10, 1));
        const size_t topLine = screen.view->model()->item(topRow.row()).identity;
        // Measured in the view and not in the viewport: when the strip goes, the viewport moves up
        // by its height, so a row that is to stand still on the screen has to move within the
        // viewport. Gives -1 if the row is gone.
        const auto placeOf = [&] {
            for (int row = 0; row < screen.view->model()->rowCount(); ++row)
                if (screen.view->model()->item(row).identity == topLine)
                    return list->viewport()->mapTo(screen.view.get(), list->visualRect(screen.view->model()->index(row)).topLeft()).y();
            return -1;
        };
        const int before = placeOf();

        QTRY_VERIFY_WITH_TIMEOUT(screen.settled() && !screen.watcher().isRefreshing(), TestSupport::gitWaitMs);
        QVERIFY(strip->isHidden());
        screen.view->layout()->activate();
        QCOMPARE(placeOf(), before);
    }

    // Pages and back-filled counts are taken row by row, with a search in force too (only the page is filtered);
    // the rows then are those of the whole log laid out at once, including the line a page gives a merge row
    // above it (the kept idea's snapshots come with the second page).
    void followsTheWatcherRowByRow_data()
    {
        QTest::addColumn<QString>("search");
        QTest::newRow("every snapshot") << QString();
        QTest::newRow("searching") << QStringLiteral("home");
    }

    void followsTheWatcherRowByRow()
    {
        QFETCH(QString, search);
        GitFixture repo;
        GitHistory history;
        // The history has 104 entries: the first page, 30 old saves, two on the idea, 70 on main
        // and the merge. The first 50 are the merge and saves 70 to 22; the next 50 are saves 21
        // to 1, the two of the idea and old saves 30 to 4. Four are left, so more commits remain.
        history.at(QStringLiteral("2020-12-01T09:00:00"));
        history.commit(QStringLiteral("First page"));
        history.at(QStringLiteral("2020-12-02T10:00:00"));
        history.commits(30, QStringLiteral("Old %1"));
        history.branch(QStringLiteral("idea/new-home-page"));
        history.at(QStringLiteral("2021-01-02T09:00:00"));
        history.commit(QStringLiteral("Started exploring: New Home Page"));
        history.at(QStringLiteral("2021-01-02T10:00:00"));
        history.commit(QStringLiteral("Bigger home header"), {{QStringLiteral("a.txt"), "1\n"}});
        history.switchTo(QStringLiteral("main"));
        history.at(QStringLiteral("2021-02-01T10:00:00"));
        // Each tenth save names home, so the search has matches on both pages: six on the first
        // (the merge, 70, 60, 50, 40, 30) and four more on the second (20, 10 and the idea's two).
        for (int i = 1; i <= 70; ++i)
            history.commit(i % 10 == 0 ? QStringLiteral("Home photos %1").arg(i) : QStringLiteral("Save %1").arg(i));
        history.at(QStringLiteral("2021-03-01T09:00:00"));
        history.merge(QStringLiteral("idea/new-home-page"), QStringLiteral("Keep idea: New Home Page"));
        // With the branch gone, the idea's snapshots are reached through the merge alone.
        history.deleteBranch(QStringLiteral("idea/new-home-page"));
        history.applyTo(repo);

        Screen screen(repo);
        QTRY_VERIFY_WITH_TIMEOUT(screen.settled() && screen.watcher().commitLog().size() == 50, TestSupport::gitWaitMs);
        TimelineModel& model = *screen.view->model();
        screen.view->setSearchOpen(!search.isEmpty());
        screen.view->setSearchText(search);
        const int shownBefore = int(shownMessages(model).size());
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy removals(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy insertions(&model, &QAbstractItemModel::rowsInserted);
        const QString mergeId = screen.watcher().commitLog().first().id;
        // The merge's second parent is not in the log yet, so its row has one line. The second
        // arrives with the page, into a row already shown.
        QCOMPARE(model.item(model.rowOf(mergeId)).row().connections.size(), 1); // the idea is not loaded yet

        if (search.isEmpty()) {
            auto* button = screen.view->list()->findChild<QAbstractButton*>(QStringLiteral("loadEarlierSaves"));
            QVERIFY(button);
            QTest::mouseClick(button, Qt::LeftButton);
        } else {
            // While searching there is no load button to press, so the watcher is asked for the
            // page directly.
            QVERIFY(!hasItem(model, TimelineItem::Kind::loadMore));
            screen.watcher().loadMoreCommits();
        }
        QTRY_VERIFY_WITH_TIMEOUT(screen.settled() && screen.watcher().commitLog().size() == 100, TestSupport::gitWaitMs);
        QTest::qWait(0);
        QVERIFY(screen.watcher().hasMoreCommits());
        // A reset or a removal would give the same rows in the end but lose the list's place and
        // current row; the page has to come as insertions only.
        QCOMPARE(resets.count(), 0);
        QCOMPARE(removals.count(), 0);
        QVERIFY(insertions.count() >= 1);
        QVERIFY(shownMessages(model).size() > shownBefore);

        // Everything the watcher knows, gathered into one set of inputs for a model and a view
        // that never saw the log in pieces.
        TimelineInputs whole;
        whole.commitLog = screen.watcher().commitLog();
        whole.tags = screen.watcher().tags();
        whole.branches = screen.watcher().branchList();
        whole.currentBranch = screen.watcher().currentBranch();
        whole.hasMoreCommits = screen.watcher().hasMoreCommits();
        TimelineModel fresh;
        fresh.setInputs(whole);
        fresh.setFilter(CommitTypeFilter::all, search);
        QCOMPARE(model.log(), whole.commitLog);
        QCOMPARE(model.rowCount(), fresh.rowCount());
        for (int row = 0; row < model.rowCount(); ++row) {
            const TimelineItem& a = model.item(row);
            const TimelineItem& b = fresh.item(row);
            const QByteArray where = QByteArray::number(row);
            // Identity is compared as well as content: the row laid out in pieces and the one laid
            // out at once have to count as the same row.
            QVERIFY2(a.kind == b.kind && a.identity == b.identity && a.label() == b.label(), where);
            QVERIFY2(a.row() == b.row() && a.index == b.index, where);
            QVERIFY2(a.isLatest == b.isLatest && a.offersUndo == b.offersUndo && a.tags() == b.tags(), where);
        }
        QVERIFY(model.item(model.rowOf(mergeId))
                    .row().connections.contains(GraphConnection{GraphConnectionType::mergeLeft, 1, 0}));

        // The rows below the page's place were laid out on from the ones above: they stand where a timeline
        // given the whole log at once puts them, the graph with them.
        AppContext context;
        TimelineView atOnce(context, projectFor(repo));
        atOnce.resize(screen.view->size());
        atOnce.show();
        atOnce.setSearchOpen(!search.isEmpty());
        atOnce.setSearchText(search);
        atOnce.showInputs(whole);
        QCOMPARE(atOnce.model()->rowCount(), model.rowCount());
        // The place after the last row is included, so the full height of the list is compared as
        // well.
        for (int row = 0; row <= model.rowCount(); ++row)
            QVERIFY2(screen.view->rowTop(row) == atOnce.rowTop(row), QByteArray::number(row));
        QVERIFY(screen.view->graph() == atOnce.graph());
    }

    void dateHeaders()
    {
        GitFixture repo;
        GitHistory history;
        history.at(QStringLiteral("2021-03-04T10:00:00"));
        history.commit(QStringLiteral("One"));
        history.at(QStringLiteral("2021-03-04T11:00:00"));
        history.commit(QStringLiteral("Two"));
        history.at(QStringLiteral("2021-05-01T11:00:00"));
        history.commit(QStringLiteral("Three"));
        history.applyTo(repo);
        Screen screen(repo);
        QTRY_VERIFY_WITH_TIMEOUT(screen.settled() && screen.watcher().commitLog().size() == 3, TestSupport::gitWaitMs);
        const QStringList sequence = daysAndMessages(*screen.view->model());
        // Rows run from newest to oldest, and a header stands only where the day changes: "Two"
        // and "One" share theirs.
        QCOMPARE(sequence, (QStringList{QStringLiteral("[May 1, 2021]"), QStringLiteral("Three"),
                                        QStringLiteral("[Mar 4, 2021]"), QStringLiteral("Two"), QStringLiteral("One")}));
    }

    // Rows are ordered by commit date, so the day headers read the commit date too: an author date out of
    // step with it (a rebase, a cherry-pick) cannot put a day twice.
    void dayHeadersFollowTheCommitDate()
    {
        GitFixture repo;
        GitHistory history;
        // The first date is the author's, the second the commit's. From top to bottom the author
        // dates would read 5, 3 and 5 August and name the fifth twice; the commit dates read 5, 4
        // and 3.
        history.at(QStringLiteral("2021-08-05T10:00:00"), QStringLiteral("2021-08-03T10:00:00"));
        history.commit(QStringLiteral("One"));
        history.at(QStringLiteral("2021-08-03T10:00:00"), QStringLiteral("2021-08-04T10:00:00"));
        history.commit(QStringLiteral("Two"));
        history.at(QStringLiteral("2021-08-05T12:00:00"));
        history.commit(QStringLiteral("Three"));
        history.applyTo(repo);
        Screen screen(repo);
        QTRY_VERIFY_WITH_TIMEOUT(screen.settled() && screen.watcher().commitLog().size() == 3, TestSupport::gitWaitMs);
        const QStringList sequence = daysAndMessages(*screen.view->model());
        QCOMPARE(sequence, (QStringList{"[Aug 5, 2021]", "Three", "[Aug 4, 2021]", "Two", "[Aug 3, 2021]", "One"}));
    }

    // Commit dates that run backwards along the history (a wrong clock, an imported history): a header never
    // repeats a day nor goes back up in time; a row dated later than the header above it stays under it.
    void dayHeadersOnlyGoBack_data()
    {
        QTest::addColumn<QStringList>("days"); // the commit days of the snapshots, oldest first
        QTest::addColumn<QStringList>("expected");
        // From the top the days are 8, 2, 6 and 1 March. S2 from the sixth is later than the
        // header of the second above it, so it gets none and stays under it.
        QTest::newRow("a day between later ones")
            << QStringList{"2021-03-01", "2021-03-06", "2021-03-02", "2021-03-08"}
            << QStringList{"[Mar 8, 2021]", "S4", "[Mar 2, 2021]", "S3", "S2", "[Mar 1, 2021]", "S1"};
        QTest::newRow("a day coming back")
            << QStringList{"2021-03-01", "2021-03-07", "2021-03-08", "2021-03-07", "2021-03-08"}
            << QStringList{"[Mar 8, 2021]", "S5", "[Mar 7, 2021]", "S4", "S3", "S2", "[Mar 1, 2021]", "S1"};
        // S3 opens the list with 1 March, and the rows below it, from the sixth and the fifth, are
        // both later: one header serves all three.
        QTest::newRow("newest snapshot dated in the past")
            << QStringList{"2021-03-05", "2021-03-06", "2021-03-01"}
            << QStringList{"[Mar 1, 2021]", "S3", "S2", "S1"};
    }

    void dayHeadersOnlyGoBack()
    {
        QFETCH(QStringList, days);
        QFETCH(QStringList, expected);
        GitFixture repo;
        GitHistory history;
        for (qsizetype i = 0; i < days.size(); ++i) {
            history.at(days[i] + QStringLiteral("T10:00:00"));
            history.commit(QStringLiteral("S%1").arg(i + 1));
        }
        history.applyTo(repo);
        Screen screen(repo);
        QTRY_VERIFY_WITH_TIMEOUT(screen.settled() && screen.watcher().commitLog().size() == days.size(),
                                 TestSupport::gitWaitMs);
        QCOMPARE(daysAndMessages(*screen.view->model()), expected);
    }

    // The same on a page loaded later: its first row, dated later than the header above it, gets none.
    void dayHeadersOnlyGoBackOverPages()
    {
        GitFixture repo;
        GitHistory history;
        history.at(QStringLiteral("2021-03-01T10:00:00"));
        history.commit(QStringLiteral("Old"));
        history.at(QStringLiteral("2021-03-09T10:00:00"));
        history.commit(QStringLiteral("Wrong clock"));
        history.at(QStringLiteral("2021-03-03T10:00:00"));
        // Fifty saves on 3 March fill the first page exactly, so "Wrong clock" from the ninth
        // opens the second. The header it has to be compared with belongs to the page above.
        history.commits(50, QStringLiteral("Save %1"));
        history.applyTo(repo);
        Screen screen(repo);
        QTRY_VERIFY_WITH_TIMEOUT(screen.settled() && screen.watcher().commitLog().size() == 50, TestSupport::gitWaitMs);
        screen.watcher().loadMoreCommits();
        QTRY_VERIFY_WITH_TIMEOUT(screen.settled() && screen.watcher().commitLog().size() == 52, TestSupport::gitWaitMs);
        const QStringList sequence = daysAndMessages(*screen.view->model());
        QCOMPARE(sequence.filter(QStringLiteral("[")),
                 (QStringList{QStringLiteral("[Mar 3, 2021]"), QStringLiteral("[Mar 1, 2021]")}));
        // The wrong date gets no header of its own, but it must not hide the next true step back:
        // "Old" from 1 March still gets one.
        QCOMPARE(sequence.mid(sequence.size() - 3),
                 (QStringList{QStringLiteral("Wrong clock"), QStringLiteral("[Mar 1, 2021]"), QStringLiteral("Old")}));
    }

    // The current dot marks the checked-out snapshot, not the newest row of another branch.
    void currentDotIsTheCheckedOutSnapshot_data()
    {
        QTest::addColumn<QString>("branch");
        QTest::addColumn<QString>("current");
        QTest::newRow("main") << "main" << "Main newer";
        QTest::newRow("Edition") << "release/summer-sale" << "Sale banner";
        QTest::newRow("idea") << "idea/dark-mode" << "Started exploring: Dark Mode";
    }

    void currentDotIsTheCheckedOutSnapshot()
    {
        QFETCH(QString, branch);
        QFETCH(QString, current);
        GitFixture repo;
        GitHistory history;
        history.at(QStringLiteral("2024-01-01T10:00:00"));
        history.commit(QStringLiteral("Base"));
        history.branch(QStringLiteral("release/summer-sale"));
        history.at(QStringLiteral("2024-01-02T10:00:00"));
        history.commit(QStringLiteral("Sale banner"));
        // The second argument names the starting point; without it the idea would start from the
        // branch just worked on and carry "Sale banner" in its past.
        history.branch(QStringLiteral("idea/dark-mode"), QStringLiteral("main"));
        history.at(QStringLiteral("2024-01-03T10:00:00"));
        history.commit(QStringLiteral("Started exploring: Dark Mode"));
        history.switchTo(QStringLiteral("main"));
        history.at(QStringLiteral("2024-01-04T10:00:00"));
        history.commit(QStringLiteral("Main newer"));
        history.switchTo(branch);
        history.applyTo(repo);
        Screen screen(repo);
        // The branch is waited for along with the log, as the mark depends on both.
        QTRY_VERIFY_WITH_TIMEOUT(screen.settled() && screen.watcher().commitLog().size() == 4
                                     && screen.watcher().currentBranch() == branch,
                                 TestSupport::gitWaitMs);
        // Collects each marked row, so the comparison also fails if a second row has the mark.
        QStringList latest;
        for (const TimelineItem& item : screen.view->model()->items())
            if (item.kind == TimelineItem::Kind::commit && item.isLatest)
                latest.append(item.commit().message);
        QCOMPARE(latest, QStringList{current});
    }

    // A commit made by another program shows in the timeline with the next status refresh, and a history
    // rewritten outside takes the commits that no longer exist away.
    void followsCommitsMadeOutside()
    {
        GitFixture repo;
        repo.commitEmpty(QStringLiteral("One"));
        repo.commitEmpty(QStringLiteral("Two"));
        Screen screen(repo);
        QTRY_VERIFY_WITH_TIMEOUT(screen.settled() && screen.watcher().commitLog().size() == 2, TestSupport::gitWaitMs);
        QAbstractItemModelTester tester(screen.view->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        repo.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("From a terminal"));
        // The watcher's own turn is an hour away, so the refresh is asked for here.
        QCoro::waitFor(screen.watcher().refreshStatus());
        QTRY_COMPARE_WITH_TIMEOUT(shownMessages(*screen.view->model()),
                                  (QStringList{QStringLiteral("From a terminal"), QStringLiteral("Two"),
                                               QStringLiteral("One")}),
                                  TestSupport::gitWaitMs);
        QCOMPARE(screen.view->model()->item(screen.view->model()->rowOf(screen.watcher().commitLog().first().id)).isLatest,
                 true);
        // HEAD is "From a terminal", so two steps back is "One". "Two" and the terminal's commit
        // are no longer reachable and have to leave the list, while "Instead" comes in on top.
        repo.git({QStringLiteral("reset"), QStringLiteral("-q"), QStringLiteral("--hard"), QStringLiteral("HEAD~2")});
        repo.commitEmpty(QStringLiteral("Instead"));
        QCoro::waitFor(screen.watcher().refreshStatus());
        QTRY_COMPARE_WITH_TIMEOUT(shownMessages(*screen.view->model()),
                                  (QStringList{QStringLiteral("Instead"), QStringLiteral("One")}), TestSupport::gitWaitMs);
    }

    // After commits and resets made from a terminal, the reloaded timeline draws exactly what a fresh open of the
    // same history draws: no line joins a commit it doesn't reach, no idea's commit sits on the main line.
    void lanesAfterTerminalChangesAreThoseOfAFreshOpen()
    {
        GitFixture repo;
        repo.commitEmpty(QStringLiteral("One"));
        repo.switchToNew(QStringLiteral("idea/dark-mode"));
        repo.commitEmpty(QStringLiteral("Started exploring: Dark Mode"));
        repo.commitEmpty(QStringLiteral("Only the idea"));
        repo.switchTo(QStringLiteral("main"));
        repo.commitEmpty(QStringLiteral("Two"));
        repo.commitEmpty(QStringLiteral("Three"));
        Screen screen(repo);
        QTRY_VERIFY_WITH_TIMEOUT(screen.settled() && screen.watcher().commitLog().size() == 5, TestSupport::gitWaitMs);
        // Opens a second timeline with its own watcher on the same repository and compares rows,
        // graph and finally the pictures. Both Screens have the same size, without which the
        // pictures could not be equal.
        const auto sameAsFreshOpen = [&](int entries) {
            QTRY_VERIFY_WITH_TIMEOUT(screen.settled() && screen.watcher().commitLog().size() == entries,
                                     TestSupport::gitWaitMs);
            QTest::qWait(0);
            Screen fresh(repo);
            QTRY_VERIFY_WITH_TIMEOUT(fresh.settled() && fresh.watcher().commitLog().size() == entries,
                                     TestSupport::gitWaitMs);
            QTest::qWait(0);
            const TimelineModel& a = *screen.view->model();
            const TimelineModel& b = *fresh.view->model();
            QCOMPARE(shownMessages(a), shownMessages(b));
            for (int row = 0; row < a.rowCount(); ++row) {
                const QByteArray where = QByteArray::number(row);
                QVERIFY2(a.item(row).kind == b.item(row).kind && a.item(row).identity == b.item(row).identity, where);
                QVERIFY2(a.item(row).row() == b.item(row).row() && a.item(row).isLatest == b.item(row).isLatest, where);
            }
            QVERIFY(screen.view->graph() == fresh.view->graph());
            // And as drawn.
            QVERIFY(screen.view->list()->viewport()->grab().toImage()
                    == fresh.view->list()->viewport()->grab().toImage());
        };
        repo.commitEmpty(QStringLiteral("Four"));
        QCoro::waitFor(screen.watcher().refreshStatus());
        // The counts follow the history. Main has four commits and the idea two, which makes 6;
        // going back two and adding one leaves three and two, which makes 5; one more on the idea
        // makes 6 again.
        sameAsFreshOpen(6);
        repo.git({QStringLiteral("reset"), QStringLiteral("-q"), QStringLiteral("--hard"), QStringLiteral("HEAD~2")});
        repo.commitEmpty(QStringLiteral("Instead"));
        QCoro::waitFor(screen.watcher().refreshStatus());
        sameAsFreshOpen(5);
        repo.switchTo(QStringLiteral("idea/dark-mode"));
        repo.commitEmpty(QStringLiteral("More of the idea"));
        QCoro::waitFor(screen.watcher().refreshStatus());
        sameAsFreshOpen(6);
    }

    void hoverActions_data()
    {
        QTest::addColumn<QString>("branch");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("naming");
        // The names are sorted and include the tag chips; the labels stand in the order shown and
        // leave the chips out.
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<bool>("assistant"); // an AI provider is set up
        const QStringList plain{"goBack", "markVersion", "peek"};
        QTest::newRow("regular, friendly") << "main" << "Menu colours" << int(NamingStyle::vimbo) << plain
                                           << QStringList{"Peek", "Go back to this", "Mark as version"} << false;
        QTest::newRow("regular, git words") << "main" << "Menu colours" << int(NamingStyle::git) << plain
                                            << QStringList{"View Diff", "Revert to this", "Create tag"} << false;
        QTest::newRow("newest save offers undo") << "main" << "Keep idea: Dark Mode" << int(NamingStyle::git)
                                                 << QStringList{"compare", "goBack", "markVersion", "peek", "undo"}
                                                 << QStringList{"Compare", "View Diff", "Revert to this",
                                                                "Reset last commit (soft)", "Create tag"} << false;
        QTest::newRow("tagged snapshot: no mark") << "main" << "Fix login typo" << int(NamingStyle::vimbo)
                                                  << QStringList{"goBack", "peek", "tag:v1.0"}
                                                  << QStringList{"Peek", "Go back to this"} << false;
        QTest::newRow("idea start on main") << "main" << "Started exploring: Dark Mode" << int(NamingStyle::vimbo)
                                            << QStringList{"compare", "goBack", "markVersion", "peek"}
                                            << QStringList{"Compare", "Peek", "Go back to this", "Mark as version"} << false;
        // On the idea's own branch its snapshot is the checked-out tip, so keep, toss and undo
        // join what the same row offers on main.
        QTest::newRow("idea start on the idea") << "idea/dark-mode" << "Started exploring: Dark Mode"
                                                << int(NamingStyle::vimbo)
                                                << QStringList{"compare", "goBack", "keep", "markVersion", "peek", "toss",
                                                               "undo"}
                                                << QStringList{"Keep", "Toss", "Compare", "Peek", "Go back to this",
                                                               "Undo last save", "Mark as version"} << false;
        QTest::newRow("auto-save: nothing") << "main" << "Auto-saved before switching" << int(NamingStyle::vimbo)
                                            << QStringList{} << QStringList{} << false;
        QTest::newRow("regular, with an assistant") << "main" << "Menu colours" << int(NamingStyle::vimbo)
                                                    << QStringList{"explain", "goBack", "markVersion", "peek"}
                                                    << QStringList{"Peek", "Explain", "Go back to this",
                                                                   "Mark as version"}
                                                    << true;
        // An assistant adds "explain" to rows that have actions; an auto-save has none and stays
        // bare.
        QTest::newRow("auto-save with an assistant: nothing")
            << "main" << "Auto-saved before switching" << int(NamingStyle::vimbo) << QStringList{} << QStringList{}
            << true;
    }

    void hoverActions()
    {
        QFETCH(QString, branch);
        QFETCH(QString, message);
        QFETCH(int, naming);
        QFETCH(QStringList, buttons);
        QFETCH(QStringList, labels);
        QFETCH(bool, assistant);
        // The rows on one branch share a timeline.
        Screen& screen = shared(branch, [&](GitFixture& repo) {
            GitHistory history;
            history.commit(QStringLiteral("Auto-saved before switching"), {{QStringLiteral("a.txt"), "1\n"}});
            history.commit(QStringLiteral("Menu colours"), {{QStringLiteral("a.txt"), "2\n"}});
            history.commit(QStringLiteral("Fix login typo"), {{QStringLiteral("b.txt"), "x\n"}});
            history.tag(QStringLiteral("v1.0"), QStringLiteral("First version"));
            history.branch(QStringLiteral("idea/dark-mode"));
            history.commit(QStringLiteral("Started exploring: Dark Mode"), {{QStringLiteral("c.txt"), "c\n"}});
            history.switchTo(QStringLiteral("main"));
            history.merge(QStringLiteral("idea/dark-mode"), QStringLiteral("Keep idea: Dark Mode"));
            history.switchTo(branch);
            history.applyTo(repo);
        });
        // The timeline is shared, so the settings of the data row before are still in force: both
        // are set for each row, also where the value is an ordinary one.
        screen.objects.context().settings->setNamingStyle(NamingStyle(naming));
        screen.objects.context().settings->setApiKey(assistant ? QStringLiteral("sk-test") : QString());
        // The key is kept in the keyring: the timelines of later tests start without one.
        const auto noKeyAfter = qScopeGuard([&] {
            screen.objects.context().settings->setApiKey(QString());
            QCoro::waitFor(screen.objects.context().settings->whenSecretsWritten());
        });
        QTRY_VERIFY_WITH_TIMEOUT(screen.settled() && screen.watcher().commitLog().size() == 5
                                     && screen.watcher().currentBranch() == branch,
                                 TestSupport::gitWaitMs);
        screen.hover(message);
        QCOMPARE(screen.view->hoveredId().isEmpty(), false);
        QCOMPARE(buttonNames(*screen.view), buttons);
        QStringList shownLabels;
        for (auto* button : shownActionButtons(*screen.view))
            shownLabels.append(button->text());
        QCOMPARE(shownLabels, labels);
        // Every action button carries its git command.
        if (QAbstractButton* peek = hoverButton(*screen.view, QStringLiteral("peek"))) {
            const QString id = screen.view->model()->item(screen.view->model()->rowOf(screen.view->hoveredId())).row().id;
            // The command compares the snapshot with the one before it: for an id of abc it reads
            // "git diff abc~1 abc".
            QCOMPARE(peek->property("gitTerm").toString(), QStringLiteral("git diff ") + id + QStringLiteral("~1 ") + id);
            // Pressing asks for the peek sheet with the row's snapshot.
            QSignalSpy requests(screen.view.get(), &TimelineView::sheetRequested);
            QTest::mouseClick(peek, Qt::LeftButton);
            QCOMPARE(requests.size(), 1);
            QCOMPARE(requests.first().at(0).toString(), QStringLiteral("peek"));
        }
        // Explain asks for its sheet with the row's snapshot.
        if (QAbstractButton* explain = hoverButton(*screen.view, QStringLiteral("explain"))) {
            QSignalSpy requests(screen.view.get(), &TimelineView::sheetRequested);
            QTest::mouseClick(explain, Qt::LeftButton);
            QCOMPARE(requests.size(), 1);
            QCOMPARE(requests.first().at(0).toString(), QStringLiteral("explain"));
            QCOMPARE(requests.first().at(1).value<std::optional<CommitEntry>>()->message, message);
        }
        // The row grew to hold its buttons; leaving the list takes them away.
        QTest::mouseMove(screen.view->titleRow());
        // hover() sent its move straight to the viewport, so the leave is sent there in the same
        // way and doesn't hang on where the real pointer is.
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(screen.view->list()->viewport(), &leave);
        QVERIFY(screen.view->hoverButtons().isEmpty());
    }

    // In a narrow column at git words the row's buttons wrap: each keeps its whole label, none overlap, and all
    // stay inside the row.
    void hoverButtonsWrapInNarrowColumns()
    {
        GitFixture repo;
        repo.commitFile(QStringLiteral("a.txt"), "1\n", QStringLiteral("Menu colours"));
        repo.switchToNew(QStringLiteral("idea/dark-mode"));
        repo.commitFile(QStringLiteral("c.txt"), "c\n", QStringLiteral("Started exploring: Dark Mode"));
        Screen screen(repo);
        screen.objects.context().settings->setNamingStyle(NamingStyle::git);
        screen.view->resize(520, 700);
        QTRY_VERIFY_WITH_TIMEOUT(screen.settled() && screen.watcher().commitLog().size() == 2
                                     && screen.watcher().currentBranch() == QStringLiteral("idea/dark-mode"),
                                 TestSupport::gitWaitMs);
        screen.hover(QStringLiteral("Started exploring: Dark Mode"));
        QWidget* overlay = screen.view->actionOverlay();
        QVERIFY(overlay);
        const QList<StyledButton*> buttons = shownActionButtons(*screen.view);
        // Keep, toss, compare, peek, go back, undo and mark as version: the fullest row there is
        // in these tests, at the longer git words.
        QCOMPARE(buttons.size(), 7);
        // The different top edges of the buttons, which is the number of lines they take.
        QSet<int> lines;
        for (qsizetype i = 0; i < buttons.size(); ++i) {
            const QRect rect = buttons[i]->geometry();
            QVERIFY2(rect.width() >= buttons[i]->sizeHint().width(), qPrintable(buttons[i]->text()));
            QVERIFY(overlay->rect().contains(rect));
            for (qsizetype j = 0; j < i; ++j)
                QVERIFY(!rect.intersects(buttons[j]->geometry()));
            lines.insert(rect.top());
        }
        QVERIFY(lines.size() >= 3); // Merge and Delete, then the others over two lines
        // A rectangle's right() and bottom() name its last pixel, hence the strict comparison with
        // the width of the viewport.
        QVERIFY(overlay->geometry().right() < screen.view->list()->viewport()->width());
        const int row = screen.view->model()->rowOf(screen.view->hoveredId());
        QVERIFY(overlay->geometry().bottom()
                < screen.view->list()->visualRect(screen.view->model()->index(row)).bottom());
    }

    // What the first hover and the first search keystroke need is made once the rows are on screen, before
    // anyone touches them: a hover then makes no widget, and the buttons made ahead stand on the hovered row
    // with its labels, its git commands and its Tab order.
    void readyBeforeTheFirstTouch()
    {
        GitFixture repo;
        repo.commitFile(QStringLiteral("a.txt"), "1\n", QStringLiteral("Menu colours"));
        repo.tag(QStringLiteral("v1.0"), QStringLiteral("First version"));
        repo.switchToNew(QStringLiteral("idea/dark-mode"));
        repo.commitFile(QStringLiteral("c.txt"), "c\n", QStringLiteral("Started exploring: Dark Mode"));
        Screen screen(repo);
        QTRY_VERIFY_WITH_TIMEOUT(screen.settled() && screen.watcher().commitLog().size() == 2
                                     && screen.watcher().currentBranch() == QStringLiteral("idea/dark-mode"),
                                 TestSupport::gitWaitMs);
        QVERIFY(QTest::qWaitForWindowActive(screen.view.get()));
        // Looked up by its name, because actionOverlay() gives null as long as no row is active,
        // while the widget already exists with the buttons made ahead.
        auto* overlay = screen.view->findChild<QWidget*>(QStringLiteral("timelineRowActions"));
        QVERIFY(overlay);
        const auto made = [&] {
            QStringList names;
            for (auto* button : overlay->findChildren<StyledButton*>(QString(), Qt::FindDirectChildrenOnly))
                names.append(button->objectName());
            names.sort();
            return names;
        };
        QTRY_COMPARE_WITH_TIMEOUT(made(),
                                  (QStringList{"compare", "goBack", "keep", "markVersion", "peek", "toss", "undo"}),
                                  TestSupport::gitWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(screen.view->model()->isSearchPrepared(), TestSupport::gitWaitMs);
        QVERIFY(screen.view->hoverButtons().isEmpty());
        QVERIFY(!screen.view->actionOverlay());
        // The number of widgets before the first touch. After a hover and after a key it has to be
        // the same, tag chip included: buttons are moved and relabelled, not made.
        const qsizetype widgets = screen.view->findChildren<QWidget*>().size();

        screen.hover(QStringLiteral("Menu colours"));
        QCOMPARE(buttonNames(*screen.view), (QStringList{"goBack", "peek", "tag:v1.0"}));
        QCOMPARE(screen.view->findChildren<QWidget*>().size(), widgets);
        const int row = screen.view->model()->rowOf(screen.view->hoveredId());
        const QString id = screen.view->model()->item(row).row().id;
        QCOMPARE(hoverButton(*screen.view, QStringLiteral("peek"))->property("gitTerm").toString(),
                 QStringLiteral("git diff ") + id + QStringLiteral("~1 ") + id);
        const QRect rowRect = screen.view->list()->visualRect(screen.view->model()->index(row));
        QVERIFY(rowRect.contains(screen.view->actionOverlay()->geometry()));

        // The keyboard's row: Tab runs from the list through its buttons in their order.
        TimelineListView* list = screen.view->list();
        // Focus is taken away first, so the list sees it arrive anew by Tab, which is the case in
        // which the keyboard gets a row.
        list->clearFocus();
        list->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY_WITH_TIMEOUT(list->hasFocus(), TestSupport::gitWaitMs);
        QTest::keyClick(list, Qt::Key_Home);
        QCOMPARE(screen.view->model()->item(screen.view->hoveredRow()).commit().message,
                 QStringLiteral("Started exploring: Dark Mode"));
        QCOMPARE(screen.view->findChildren<QWidget*>().size(), widgets);
        QStringList order;
        QTest::keyClick(list, Qt::Key_Tab);
        const auto inOverlay = [&] {
            return QApplication::focusWidget() && overlay->isAncestorOf(QApplication::focusWidget());
        };
        // Follows Tab from button to button and stops when the focus leaves the row; the limit of
        // seven ends the loop even if it never does.
        for (int i = 0; i < 7 && inOverlay(); ++i) {
            order.append(QApplication::focusWidget()->objectName());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QCOMPARE(order, (QStringList{"keep", "toss", "compare", "peek", "goBack", "undo", "markVersion"}));
    }

    // The timeline lists every branch, so the newest row can be another branch's tip: undo is offered on the
    // checked-out branch's own tip, and git is asked again right before the branch moves.
    void undoOnlyOnTheCheckedOutTip()
    {
        GitFixture repo;
        GitHistory history;
        history.at(QStringLiteral("2024-01-01T10:00:00"));
        history.commit(QStringLiteral("Base"));
        history.branch(QStringLiteral("idea/later"));
        history.switchTo(QStringLiteral("main"));
        history.at(QStringLiteral("2024-01-02T10:00:00"));
        // A commit's number in the plan. The hash exists only after applyTo() has made the
        // commits, so it is asked for further down.
        const int tip = history.commit(QStringLiteral("Main tip"));
        history.switchTo(QStringLiteral("idea/later"));
        history.at(QStringLiteral("2024-01-03T10:00:00"));
        history.commit(QStringLiteral("Started exploring: Later"));
        history.switchTo(QStringLiteral("main"));
        history.applyTo(repo);
        const QString mainTip = history.hash(tip);
        Screen screen(repo);
        QTRY_VERIFY_WITH_TIMEOUT(screen.settled() && screen.watcher().commitLog().size() == 3, TestSupport::gitWaitMs);
        QCOMPARE(shownMessages(*screen.view->model()).first(), QStringLiteral("Started exploring: Later"));
        QStringList offering;
        // Looks at all rows: the newest, on the idea, must not offer undo, and the checked-out tip
        // below it must.
        for (const TimelineItem& item : screen.view->model()->items())
            if (item.offersUndo)
                offering.append(item.commit().message);
        QCOMPARE(offering, QStringList{QStringLiteral("Main tip")});

        // Someone saves behind the screen's back: the button still shows, but git refuses to move the branch.
        screen.hover(QStringLiteral("Main tip"));
        QAbstractButton* undo = hoverButton(*screen.view, QStringLiteral("undo"));
        QVERIFY(undo);
        // The screen isn't told of this commit, so its button still refers to "Main tip", which is
        // no longer the tip.
        repo.commitEmpty(QStringLiteral("Outside save"));
        const QString outside = repo.head();
        QSignalSpy finished(screen.view.get(), &TimelineView::undoFinished);
        QTest::mouseClick(undo, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, TestSupport::gitWaitMs);
        QCOMPARE(finished.first().first().toBool(), false);
        QCOMPARE(repo.head(), outside);
        // Undoing must not leave the watcher paused, neither after a refusal nor, as checked at
        // the end, after a success.
        QVERIFY(!screen.watcher().isPaused());

        // On the current tip it moves the branch back and keeps the work as unsaved changes.
        repo.git({QStringLiteral("reset"), QStringLiteral("-q"), QStringLiteral("--hard"), mainTip});
        repo.write(QStringLiteral("w.txt"), "w\n");
        repo.commit(QStringLiteral("Work"));
        QCoro::waitFor(screen.watcher().refreshAll());
        QTRY_VERIFY_WITH_TIMEOUT(shownMessages(*screen.view->model()).contains(QStringLiteral("Work")),
                                 TestSupport::gitWaitMs);
        screen.hover(QStringLiteral("Work"));
        // Asked for again after the new hover: the button found for the earlier row need not be
        // the one this row shows.
        undo = hoverButton(*screen.view, QStringLiteral("undo"));
        QVERIFY(undo);
        QTest::mouseClick(undo, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, TestSupport::gitWaitMs);
        QCOMPARE(finished.last().first().toBool(), true);
        QCOMPARE(repo.head(), mainTip);
        // An A in the first column means added and staged: the commit is gone, but its file is
        // kept in the index and not just in the folder.
        QCOMPARE(repo.git({QStringLiteral("status"), QStringLiteral("--porcelain")}), QStringLiteral("A  w.txt"));
        QTRY_VERIFY_WITH_TIMEOUT(!shownMessages(*screen.view->model()).contains(QStringLiteral("Work")),
                                 TestSupport::gitWaitMs);
        QVERIFY(!screen.watcher().isPaused());
    }

    void noUndoForSharedProjects()
    {
        GitFixture repo;
        repo.commitEmpty(QStringLiteral("One"));
        repo.commitEmpty(QStringLiteral("Two"));
        Screen screen(repo, true);
        QTRY_VERIFY_WITH_TIMEOUT(screen.settled() && screen.watcher().commitLog().size() == 2, TestSupport::gitWaitMs);
        for (const TimelineItem& item : screen.view->model()->items())
            QVERIFY(!item.offersUndo);
        screen.hover(QStringLiteral("Two"));
        QVERIFY(!hoverButton(*screen.view, QStringLiteral("undo")));
        // Peek is there, so the row did become active; it is undo alone that a synced project
        // withholds.
        QVERIFY(hoverButton(*screen.view, QStringLiteral("peek")));
    }

    void undoRefusesAMovedOrDetachedHead()
    {
        GitFixture repo;
        const QString first = repo.commitEmpty(QStringLiteral("One"));
        const QString second = repo.commitEmpty(QStringLiteral("Two"));
        auto undo = [&](const QString& hash) {
            const auto outcome = runTask(GitService::undoSnapshotIfHead(hash, repo.path()));
            if (!outcome.ok())
                [&] { QVERIFY(outcome.errorAs<GitError>()); }();
            return outcome.ok();
        };
        QVERIFY(!undo(first));                    // not the tip
        // A text that Git would read as an option has to be turned down as no hash.
        QVERIFY(!undo(QStringLiteral("--all")));  // not a hash
        repo.git({QStringLiteral("switch"), QStringLiteral("-q"), QStringLiteral("--detach"), second});
        QVERIFY(!undo(second));                   // no branch checked out
        repo.switchTo(QStringLiteral("main"));
        QVERIFY(undo(second));
        QCOMPARE(repo.head(), first);
        // Undoing means going to the parent, and the first commit has none, so it is refused and
        // the head stays.
        QVERIFY(!undo(first));                    // the first snapshot has nothing before it
        QCOMPARE(repo.head(), first);
    }

    void tagChipsAndPopover()
    {
        GitFixture repo;
        repo.commitEmpty(QStringLiteral("One"));
        repo.tag(QStringLiteral("v1"), QStringLiteral("First"));
        repo.tag(QStringLiteral("launch"), QStringLiteral("Launch"));
        repo.commitEmpty(QStringLiteral("Two"));
        // Turns null if the label is deleted, so the check further down also shows that the
        // popover's content is still alive.
        QPointer<QLabel> content;
        std::function<void()> dismiss;
        Screen screen(repo);
        screen.view->setTagPopoverFactory(
            [&](const VersionTag& tag, const QString& folder, std::function<void()> done) {
                content = new QLabel(tag.name + QStringLiteral(" in ") + folder);
                // Kept so that the test can close the popover the way its content would, from
                // inside.
                dismiss = std::move(done);
                return content.data();
            });
        QTRY_VERIFY_WITH_TIMEOUT(screen.settled() && screen.watcher().commitLog().size() == 2
                                     && screen.watcher().tags().size() == 2,
                                 TestSupport::gitWaitMs);
        const int row = screen.view->model()->rowOf(screen.watcher().commitLog().at(1).id);
        QStringList names;
        for (const VersionTag& tag : screen.view->model()->item(row).tags())
            names.append(tag.name);
        QCOMPARE(names.size(), 2);
        // Compared as sets, so the order of two tags on one commit is left open.
        QCOMPARE(QSet<QString>(names.begin(), names.end()), (QSet<QString>{QStringLiteral("v1"), QStringLiteral("launch")}));

        screen.hover(QStringLiteral("One"));
        QAbstractButton* chip = hoverButton(*screen.view, QStringLiteral("tag:v1"));
        QVERIFY(chip);
        QCOMPARE(chip->cursor().shape(), Qt::PointingHandCursor);
        QTest::mouseClick(chip, Qt::LeftButton);
        QCOMPARE(screen.view->activeTagPopover(), QStringLiteral("v1"));
        QVERIFY(content);
        QCOMPARE(content->text(), QStringLiteral("v1 in ") + repo.path());
        // Another chip moves the popover to its tag.
        QTest::mouseClick(hoverButton(*screen.view, QStringLiteral("tag:launch")), Qt::LeftButton);
        QCOMPARE(screen.view->activeTagPopover(), QStringLiteral("launch"));
        dismiss();
        // Waits, as the popover may close after the call and not within it.
        QTRY_COMPARE_WITH_TIMEOUT(screen.view->activeTagPopover(), std::nullopt, TestSupport::gitWaitMs);
    }

    void searchBarFocusAndClear()
    {
        GitFixture repo;
        repo.commitEmpty(QStringLiteral("One"));
        Screen screen(repo);
        QTRY_VERIFY_WITH_TIMEOUT(screen.settled() && screen.watcher().commitLog().size() == 1, TestSupport::gitWaitMs);
        QVERIFY(QTest::qWaitForWindowActive(screen.view.get()));
        QCOMPARE(screen.view->searchToggle()->text(), QStringLiteral("Search"));
        QTest::mouseClick(screen.view->searchToggle(), Qt::LeftButton);
        QCOMPARE(screen.view->searchToggle()->text(), QStringLiteral("Close"));
        QTRY_VERIFY_WITH_TIMEOUT(screen.view->searchBar()->field()->hasFocus(), TestSupport::gitWaitMs);
        QCOMPARE(screen.view->searchBar()->field()->placeholderText(), QStringLiteral("Search timeline..."));
        QVERIFY(screen.view->searchBar()->clearButton()->isHidden());
        // Typed into whatever has the focus and not into the field by name, which shows that
        // opening the search is enough to start typing.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("o"));
        QCOMPARE(screen.view->searchText(), QStringLiteral("o"));
        QVERIFY(!screen.view->searchBar()->clearButton()->isHidden());
        QTest::mouseClick(screen.view->searchBar()->clearButton(), Qt::LeftButton);
        QCOMPARE(screen.view->searchText(), QString());
        QVERIFY(screen.view->searchBar()->clearButton()->isHidden());
        // Exactly one chip is highlighted: the active filter's.
        QTest::mouseClick(screen.view->searchBar()->chips().at(2), Qt::LeftButton);
        int checked = 0;
        for (FilterChip* chip : screen.view->searchBar()->chips())
            checked += chip->isChecked() ? 1 : 0;
        QCOMPARE(checked, 1);
        QVERIFY(screen.view->searchBar()->chips().at(2)->isChecked());
    }

    // The list is usable without a pointer: a current row moves over the snapshots, shows the buttons a hover
    // shows, Tab enters them and Escape leaves them.
    void keyboardPath()
    {
        GitFixture repo;
        repo.commitFile(QStringLiteral("a.txt"), "1\n", QStringLiteral("First page"));
        repo.tag(QStringLiteral("v1.0"), QStringLiteral("First version"));
        repo.switchToNew(QStringLiteral("idea/dark-mode"));
        repo.commitFile(QStringLiteral("c.txt"), "c\n", QStringLiteral("Started exploring: Dark Mode"));
        repo.switchTo(QStringLiteral("main"));
        repo.merge(QStringLiteral("idea/dark-mode"), QStringLiteral("Keep idea: Dark Mode"));
        repo.commitFile(QStringLiteral("a.txt"), "2\n", QStringLiteral("Menu colours"));
        Screen screen(repo);
        QTRY_VERIFY_WITH_TIMEOUT(screen.settled() && screen.watcher().commitLog().size() == 4, TestSupport::gitWaitMs);
        QVERIFY(QTest::qWaitForWindowActive(screen.view.get()));
        TimelineListView* list = screen.view->list();
        QCOMPARE(list->focusPolicy(), Qt::StrongFocus);
        list->clearFocus();
        list->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY_WITH_TIMEOUT(list->hasFocus(), TestSupport::gitWaitMs);
        // The message of the active row, or an empty text when hoveredRow() is below zero and no
        // row is active.
        const auto active = [&] {
            const int row = screen.view->hoveredRow();
            return row < 0 ? QString() : screen.view->model()->item(row).commit().message;
        };
        // Focus starts on the newest snapshot; the day headers are stepped over.
        QCOMPARE(active(), QStringLiteral("Menu colours"));
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(active(), QStringLiteral("Keep idea: Dark Mode"));
        QTest::keyClick(list, Qt::Key_End);
        QCOMPARE(active(), QStringLiteral("First page"));
        QTest::keyClick(list, Qt::Key_Down); // stays on the last one
        QCOMPARE(active(), QStringLiteral("First page"));
        // The four snapshots fit into one page, so a page up from the last leads to the first.
        // Keys that would lead past either end leave the row where it is.
        QTest::keyClick(list, Qt::Key_PageUp);
        QCOMPARE(active(), QStringLiteral("Menu colours"));
        QTest::keyClick(list, Qt::Key_Home);
        QCOMPARE(active(), QStringLiteral("Menu colours"));
        QTest::keyClick(list, Qt::Key_Up);
        QCOMPARE(active(), QStringLiteral("Menu colours"));

        // The current row shows the buttons a hover shows, with names for assistive technology.
        QCOMPARE(buttonNames(*screen.view), (QStringList{"goBack", "markVersion", "peek", "undo"}));
        for (QAbstractButton* button : screen.view->hoverButtons())
            QVERIFY(!button->accessibleName().isEmpty());
        QTest::keyClick(list, Qt::Key_End);
        const QString rowText =
            screen.view->model()->index(screen.view->hoveredRow()).data(Qt::AccessibleTextRole).toString();
        // The text for screen readers starts with the message, holds the date as dateLabel()
        // writes it, and ends with the version.
        QVERIFY2(rowText.startsWith(QStringLiteral("First page, ")), qPrintable(rowText));
        QVERIFY2(rowText.endsWith(QStringLiteral(", version v1.0")), qPrintable(rowText));
        QVERIFY(rowText.contains(dateLabel(screen.watcher().commitLog().last().date)));

        // Tab enters the row's buttons, in their order; Return presses one; Escape goes back to the list.
        QTest::keyClick(list, Qt::Key_Up);
        QTest::keyClick(list, Qt::Key_Up);
        QCOMPARE(active(), QStringLiteral("Keep idea: Dark Mode"));
        QTest::keyClick(list, Qt::Key_Tab);
        QWidget* focused = QApplication::focusWidget();
        QVERIFY(focused);
        // The merge is not an idea in progress on main, nor the tip, so neither keep nor undo is
        // there and compare is the first button.
        QCOMPARE(focused->objectName(), QStringLiteral("compare"));
        QTest::keyClick(focused, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("peek"));
        QSignalSpy requests(screen.view.get(), &TimelineView::sheetRequested);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().at(0).toString(), QStringLiteral("peek"));
        QCOMPARE(requests.first().at(1).value<std::optional<CommitEntry>>()->message,
                 QStringLiteral("Keep idea: Dark Mode"));
        // The pointer passing by does not take the row from the keyboard.
        screen.hover(QStringLiteral("Menu colours"));
        // The focus is in the row's buttons here. Had the hover taken the row, the focused button
        // would have vanished or come to act on another snapshot.
        QCOMPARE(active(), QStringLiteral("Keep idea: Dark Mode"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(list->hasFocus());
        QCOMPARE(active(), QStringLiteral("Keep idea: Dark Mode"));

        // A search that replaces most rows, and erasing it, keep the current snapshot current.
        QSignalSpy resets(screen.view->model(), &QAbstractItemModel::modelReset);
        for (const QString& search : {QStringLiteral("keep"), QString()}) {
            screen.view->setSearchText(search);
            QCOMPARE(list->currentIndex().data().toString(), QStringLiteral("Keep idea: Dark Mode"));
        }
        QCOMPARE(resets.size(), 2);
    }

    // The keyboard moving down while a search's rows are still to come lands where it lands on the rows shown in
    // full: the rows below come first.
    void keyboardReachesRowsStillToCome_data()
    {
        QTest::addColumn<QList<int>>("keys");
        QTest::newRow("End") << QList<int>{Qt::Key_End};
        // Home first, for a known start, then six pages down, which leads past the rows shown at
        // once.
        QTest::newRow("Page Down") << QList<int>{Qt::Key_Home} + QList<int>(6, Qt::Key_PageDown);
        QTest::newRow("Down past the rows shown") << QList<int>(40, Qt::Key_Down);
    }

    void keyboardReachesRowsStillToCome()
    {
        QFETCH(QList<int>, keys);
        AppContext bare;
        const Project project = projectWithoutFolder();
        QString landed[2];
        // The same keys on two views, one with rows still to come and one where they were waited
        // for. The flag picks the place in `landed`.
        for (const bool finishedFirst : {false, true}) {
            TimelineView view(bare, project);
            view.resize(900, 700);
            view.show();
            view.showInputs(longHistory(false), false, false);
            view.setSearchOpen(true);
            view.setSearchText(QStringLiteral("s"));
            QVERIFY(view.model()->isFinishing());
            if (finishedFirst)
                QTRY_VERIFY(!view.model()->isFinishing());
            for (const int key : keys)
                QTest::keyClick(view.list(), Qt::Key(key));
            QVERIFY(view.hoveredRow() >= 0);
            landed[finishedFirst] = view.model()->item(view.hoveredRow()).commit().message;
        }
        QCOMPARE(landed[0], landed[1]);
        if (QTest::currentDataTag() == QLatin1String("End"))
            QCOMPARE(landed[0], QStringLiteral("Auto-saved before switching 279"));
    }

    // Rows never overlap: whatever the naming level and width, each row's rectangle holds what it draws, the
    // next row starts where it ends, and the graph's positions agree with the list.
    void rowsNeverOverlap_data()
    {
        QTest::addColumn<int>("naming");
        QTest::addColumn<int>("width");
        for (int naming : {int(NamingStyle::vimbo), int(NamingStyle::both), int(NamingStyle::git)})
            for (int width : {420, 560, 900})
                QTest::addRow("naming %d, width %d", naming, width) << naming << width;
    }

    void rowsNeverOverlap()
    {
        QFETCH(int, naming);
        QFETCH(int, width);
        // Each row changes its timeline's naming and width: the rows share only the repository.
        const GitFixture& repo = shared(QStringLiteral("mixed with a long body"), [](GitFixture& repo) {
            GitHistory history = mixedHistory();
            history.switchTo(QStringLiteral("idea/dark-mode"));
            // The ninth entry, a second idea with a body long enough to wrap in the narrow widths,
            // so a row of several lines is among those checked.
            history.commit(QStringLiteral("Started exploring: Night Menu\n\n"
                                          "Darker menus for the evening, with softer borders and a calmer accent "
                                          "colour so that the shop reads well at night"));
            history.applyTo(repo);
        }, false).repo;
        Screen screen(repo);
        screen.view->resize(width, 700);
        QTRY_VERIFY_WITH_TIMEOUT(screen.settled() && screen.watcher().commitLog().size() == 9
                                     && screen.watcher().currentBranch() == QStringLiteral("idea/dark-mode"),
                                 TestSupport::gitWaitMs);
        QTest::qWait(0);
        // Measures each row three ways: what the delegate says it draws, what the list gives it,
        // and where the view's graph places it. A failed check returns from this lambda alone,
        // hence the question after each call whether the test has failed.
        const auto check = [&](const char* when) {
            TimelineListView* list = screen.view->list();
            const TimelineModel& model = *screen.view->model();
            const int scroll = list->verticalScrollBar()->value();
            for (int row = 0; row < model.rowCount(); ++row) {
                const QRect rect = list->visualRect(model.index(row));
                const TimelineItem& item = model.item(row);
                const bool hovered = item.kind == TimelineItem::Kind::commit && item.row().id == screen.view->hoveredId();
                const TimelineRowGeometry g = screen.view->delegate()->rowGeometry(item, hovered, list->viewport()->width(),
                                                                                 model.spineWidth());
                const QString where = QStringLiteral("%1, row %2").arg(QLatin1String(when)).arg(row);
                QVERIFY2(g.height <= rect.height(), qPrintable(where));
                // A row at rest takes its height and no more: no gap opens between rows.
                if (!hovered)
                    QVERIFY2(std::ceil(g.height) == rect.height(), qPrintable(where));
                QVERIFY2(g.block.bottom() <= rect.height(), qPrintable(where));
                // rowTop() counts from the top of the list's content, visualRect() from the top of
                // the viewport; the scroll position is the difference.
                QCOMPARE(qRound(screen.view->rowTop(row)) - scroll, rect.top());
                // bottom() is the last pixel inside a rectangle, so the next row starts one
                // further: after a row at 0 with height 40, bottom() is 39 and the next top is 40.
                if (row + 1 < model.rowCount())
                    QCOMPARE(list->visualRect(model.index(row + 1)).top(), rect.bottom() + 1);
                if (hovered && screen.view->actionOverlay()) {
                    const QRect overlay = screen.view->actionOverlay()->geometry();
                    QVERIFY2(overlay.top() >= rect.top() && overlay.bottom() <= rect.bottom(), qPrintable(where));
                }
            }
        };
        check("at rest");
        if (QTest::currentTestFailed())
            return;
        screen.hover(QStringLiteral("Started exploring: Night Menu"));
        check("hovered");
        if (QTest::currentTestFailed())
            return;
        // The styles are given by number, so a change in the order of NamingStyle changes what
        // this step switches to.
        screen.objects.context().settings->setNamingStyle(NamingStyle(naming == int(NamingStyle::git) ? 0 : 2));
        check("naming changed while hovered");
        if (QTest::currentTestFailed())
            return;
        screen.hover(QStringLiteral("Fix login typo"));
        check("next row hovered");
    }

    // A change of the active row paints only the rows it changes: what the window shows after each change, once
    // the motion has ended, is what painting the whole list afresh gives; the row left moves out of its look.
    void hoverRepaintsWhatItChanges_data()
    {
        QTest::addColumn<bool>("reduceMotion");
        QTest::newRow("motion") << false;
        QTest::newRow("reduced motion") << true;
    }

    void hoverRepaintsWhatItChanges()
    {
        QFETCH(bool, reduceMotion);
        const GitFixture& repo = shared(QStringLiteral("mixed"), [](GitFixture& repo) {
            mixedHistory().applyTo(repo);
        }, false).repo;
        Screen screen(repo);
        QTRY_VERIFY_WITH_TIMEOUT(screen.settled() && screen.watcher().commitLog().size() == 8, TestSupport::gitWaitMs);
        QVERIFY(QTest::qWaitForWindowExposed(screen.view.get()));
        // Set after the list has loaded and put back by the guard on each way out, as the override
        // outlives this test.
        Motion::setReduceMotionOverride(reduceMotion);
        const auto restore = qScopeGuard([] { Motion::setReduceMotionOverride(true); });
        QWidget* viewport = screen.view->list()->viewport();
        // Compares what the window really holds on the screen with a picture of the list painted
        // from scratch. A row that changed but was not asked to repaint differs between the two.
        const auto shownMatchesFresh = [&](const char* when) {
            QTest::qWait(400); // the motion ends
            // Carries out repaints already asked for, so that just the ones nobody asked for can
            // make a difference.
            QCoreApplication::sendPostedEvents(screen.view.get(), QEvent::UpdateRequest);
            const QPoint at = viewport->mapTo(screen.view.get(), QPoint());
            const QImage shown = screen.view->windowHandle()->screen()->grabWindow(
                screen.view->winId(), at.x(), at.y(), viewport->width(), viewport->height()).toImage();
            // Both pictures need the same pixel format before their raw values can be compared.
            const QImage fresh = viewport->grab().toImage().convertToFormat(shown.format());
            QVERIFY2(!shown.isNull() && shown.size() == fresh.size(), when);
            int differing = 0;
            for (int y = 0; y < shown.height(); ++y)
                for (int x = 0; x < shown.width(); ++x)
                    differing += shown.pixel(x, y) != fresh.pixel(x, y);
            QVERIFY2(differing == 0, qPrintable(QStringLiteral("%1: %2 pixels stale").arg(QLatin1String(when)).arg(differing)));
        };
        shownMatchesFresh("at rest");
        screen.hover(QStringLiteral("Started exploring: Dark Mode"));
        const QString left = screen.view->hoveredId();
        shownMatchesFresh("an idea hovered");
        screen.hover(QStringLiteral("Fix login typo"));
        if (!reduceMotion)
            QVERIFY(screen.view->hoverProgress(left) > 0.5); // moving out, not gone at once
        QTRY_VERIFY_WITH_TIMEOUT(screen.view->hoverProgress(left) < 0.001, 1000);
        shownMatchesFresh("the next row hovered");
        screen.hover(QStringLiteral("Keep idea: Dark Mode"));
        shownMatchesFresh("a row above hovered");
        screen.view->setHoveredRow(-1);
        shownMatchesFresh("left");
    }

    // The symbol turns and the strip fades with it: at the height of a swing both are drawn otherwise than at rest.
    void refreshBarPulsesUnderReducedMotion()
    {
        TimelineRefreshBar bar;
        bar.resize(300, bar.sizeHint().height());
        bar.show();
        QVERIFY(bar.isPulsing());
        auto* symbol = bar.findChild<ProgressSpinner*>(QStringLiteral("timelineRefreshSpinner"));
        QVERIFY(symbol && symbol->isVisible());
        const QImage rest = bar.grab().toImage();
        QTRY_VERIFY_WITH_TIMEOUT(bar.phase() > 0.6, TestSupport::gitWaitMs);
        const QImage swung = bar.grab().toImage();
        // A pixel in the corner of the strip, away from the symbol, shows the fading; the picture
        // of the symbol's own area below shows the turning.
        QVERIFY(rest.pixelColor(2, 2) != swung.pixelColor(2, 2));
        const QRect area = symbol->geometry();
        QVERIFY(rest.copy(area) != swung.copy(area));
        bar.hide();
        // A hidden bar stops its motion.
        QVERIFY(!bar.isPulsing());
    }

private:
    // The repository `key` of this test function's rows, built by `build` for the first of them, and with
    // `watched` its timeline.
    SharedScreen& shared(const QString& key, const std::function<void(GitFixture&)>& build, bool watched)
    {
        // A new key starts as a null pointer, which is what tells the first call from the later
        // ones. The reference stays good, since a map doesn't move its entries.
        std::unique_ptr<SharedScreen>& entry = m_shared[key];
        if (!entry) {
            entry = std::make_unique<SharedScreen>();
            build(entry->repo);
            // After `build`, so the watcher meets the finished history and not one still being
            // written.
            if (watched)
                entry->screen = std::make_unique<Screen>(entry->repo);
        }
        return *entry;
    }
    // For tests that want the timeline itself. It relies on the key having been made with a
    // watched screen, which this overload asks for.
    Screen& shared(const QString& key, const std::function<void(GitFixture&)>& build)
    {
        return *shared(key, build, true).screen;
    }

    // Lives over the data rows of one function and is emptied by init() and cleanupTestCase().
    // Timelines handed out as references from it are good until then.
    std::map<QString, std::unique_ptr<SharedScreen>> m_shared;
    // The function whose rows filled the map. It is empty before the first one, so the first
    // init() clears a map that holds nothing yet.
    QString m_sharedBy;
};

// The include below brings in the code Qt's moc makes for TimelineTest; as the class is declared
// in a source file and not in a header, it has to be included after it.
VK_WIDGET_TEST_MAIN(TimelineTest)
#include "test_timeline.moc"
