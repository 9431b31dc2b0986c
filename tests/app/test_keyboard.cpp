/*
 * Walks the keyboard focus through the program's screens, sheets and separate windows, and fails
 * where Tab misses a control, where a control has no accessible name or where its focus can't be
 * seen. The three data-driven tests differ in how they build the widget; each then hands it to
 * tabRound, which lists the expected controls with tabStops, presses Tab and compares pictures of
 * a control with and without the focus. GitFixture supplies real repositories, and a local server
 * answers the one GitHub request set up here. initTestCase redirects the endpoint before a view is
 * built.
 */
#include "support/WidgetTestMain.h"
#include "support/FakeHttpServer.h"
#include "support/GitFixture.h"
#include "support/TestEnv.h"
#include "support/Waits.h"
#include "screens/project/ScreenFixture.h"

#include "app/ContentView.h"
#include "app/QuitConfirmation.h"
#include "app/SidebarDialogs.h"
#include "app/SidebarView.h"
#include "app/UpdatePrompt.h"
#include "design/Alert.h"
#include "design/AppContext.h"
#include "design/AppObjects.h"
#include "design/Motion.h"
#include "design/ProgressSpinner.h"
#include "monitoring/FolderWatcher.h"
#include "platform/Endpoints.h"
#include "projects/AppSettings.h"
#include "projects/NavigationState.h"
#include "projects/ProjectStore.h"
#include "screens/dashboard/DashboardView.h"
#include "screens/dashboard/GlossaryView.h"
#include "screens/dashboard/WelcomeSheet.h"
#include "screens/settings/SettingsView.h"
#include "sheets/cloud/BackupSheet.h"
#include "sheets/cloud/CloneSheet.h"
#include "sheets/cloud/ConnectBitbucketRepoSheet.h"
#include "sheets/snapshot/TerminologyGraduationSheet.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QtTest>
#include <functional>
#include <memory>

namespace {

QString describe(const QWidget* widget)
{
    const auto* button = qobject_cast<const QAbstractButton*>(widget);
    // All three parts go into one arg call, so a %1 or %2 inside a button's text isn't taken for a
    // placeholder. A button reads like QPushButton "cancelButton" (Cancel); the brackets are left
    // out for other widgets and for buttons without text.
    return QStringLiteral("%1 \"%2\"%3")
        .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName(),
             button && !button->text().isEmpty() ? QStringLiteral(" (") + button->text() + u')' : QString());
}

// Whether a person acts on `widget` itself: a button, or a field they can type in.
bool isActionable(const QWidget* widget)
{
    // The focus policy isn't asked here, so a button that refuses Tab still lands in the list of
    // stops and is reported as missed.
    if (qobject_cast<const QAbstractButton*>(widget))
        return true;
    // A read-only field isn't required by this function; tabStops still lists it if its focus
    // policy accepts Tab.
    if (const auto* field = qobject_cast<const QLineEdit*>(widget))
        return !field->isReadOnly();
    if (const auto* edit = qobject_cast<const QTextEdit*>(widget))
        return !edit->isReadOnly();
    // QPlainTextEdit doesn't derive from QTextEdit, so it needs a cast of its own.
    if (const auto* edit = qobject_cast<const QPlainTextEdit*>(widget))
        return !edit->isReadOnly();
    return false;
}

// The controls of `window` that Tab must reach: those that take Tab and every other button or field; of a group
// of exclusive choices only the chosen one (the arrow keys move between them).
QList<QWidget*> tabStops(QWidget* window)
{
    QList<QWidget*> stops;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        // Of three exclusive buttons with the first one checked, only the first is kept. A group
        // with none checked adds no stop.
        const auto* choice = qobject_cast<QAbstractButton*>(widget);
        if (choice && choice->autoExclusive() && !choice->isChecked())
            continue;
        // findChildren also returns what lies inside dialogs parented to this window, and the
        // window() test drops those. A widget with a focus proxy passes the focus on and doesn't
        // hold it itself, so listing it would report it as missed.
        if (widget->window() == window && ((widget->focusPolicy() & Qt::TabFocus) || isActionable(widget))
            && widget->isVisibleTo(window) && widget->isEnabled() && !widget->focusProxy())
            stops.append(widget);
    }
    return stops;
}

QImage around(QWidget* window, QWidget* widget)
{
    const QRect area(widget->mapTo(window, QPoint(0, 0)), widget->size());
    // Three pixels more on each side take in a ring drawn just outside the control: for a control
    // of 20 by 10 the area is 26 by 16.
    return window->grab(area.adjusted(-3, -3, 3, 3)).toImage();
}

QString nameOf(QWidget* widget)
{
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    // No accessible interface gives an empty string, which tabRound treats like a missing name.
    return accessible ? accessible->text(QAccessible::Name) : QString();
}

// Waits until nothing in `window` is loading any more: no spinner turns.
void settle(QWidget* window)
{
    const auto busy = [window] {
        // Searched anew on each call, so spinners created during the wait count too. Hidden ones
        // are ignored, as they may stay in the window after loading.
        for (auto* spinner : window->findChildren<ProgressSpinner*>()) {
            if (spinner->isVisibleTo(window))
                return true;
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(!busy(), TestSupport::gitWaitMs);
}

// Tabs once round `window`: every control that takes Tab gets the focus in turn, has an accessible name and is
// drawn differently (its focus ring) while it holds the focus.
void tabRound(QWidget* window)
{
    window->activateWindow();
    QApplication::setActiveWindow(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
    settle(window);
    // Taken after settling, so that controls which come with the loaded content are in the list.
    const QList<QWidget*> stops = tabStops(window);
    QVERIFY(!stops.isEmpty());

    // Holds the widgets in the order the focus met them. The first repeat ends the round; the
    // press limit only stops a round that doesn't close, for example after 34 presses for 12
    // stops.
    QList<QWidget*> visited;
    QWidget* previous = nullptr;
    // The picture of the previous control while it had the focus, kept until the next Tab has
    // moved on and the same area can be drawn without it.
    QImage previousFocused;
    // Room for the controls that only show once the focus comes near them (a timeline row's buttons).
    for (int press = 0; press < 2 * stops.size() + 10; ++press) {
        // Before anything has the focus, the first Tab goes to the window itself.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window, Qt::Key_Tab);
        QWidget* focused = QApplication::focusWidget();
        QVERIFY(focused);
        // The control just left is drawn again; an unchanged picture means that nothing showed its
        // focus. If Tab left the focus where it was, there is nothing to compare and the check
        // below ends the loop.
        if (previous && previous != focused)
            QVERIFY2(around(window, previous) != previousFocused, qPrintable(describe(previous) + " shows no focus"));
        // Comes after the comparison so that the last control is judged too, once Tab has wrapped
        // round to the first.
        if (visited.contains(focused))
            break;
        visited.append(focused);
        QVERIFY2(!nameOf(focused).isEmpty(), qPrintable(describe(focused) + " has no accessible name"));
        previous = focused;
        previousFocused = around(window, focused);
    }
    QStringList missed;
    // Only the expected stops are checked. Other widgets the focus visited are accepted, and all
    // the missed ones are gathered so that one failure names them together.
    for (QWidget* stop : stops) {
        if (!visited.contains(stop))
            missed << describe(stop);
    }
    QVERIFY2(missed.isEmpty(), qPrintable(QStringLiteral("not reached by Tab: ") + missed.join(QStringLiteral(", "))));
}

// A project with two snapshots and unsaved work, on main, on an idea, or in the middle of a conflicting merge.
void prepare(GitFixture& repo, const QString& state)
{
    repo.commitFile(QStringLiteral("notes.txt"), "one\n", QStringLiteral("First"));
    repo.commitFile(QStringLiteral("notes.txt"), "two\n", QStringLiteral("Second"));
    if (state == QLatin1String("idea")) {
        // The third commit goes on the new branch, so the idea is one commit ahead of where it
        // started.
        repo.switchToNew(QStringLiteral("idea/new-home-page"));
        repo.commitFile(QStringLiteral("home.html"), "<h1>Home</h1>\n", QStringLiteral("New home page"));
    } else if (state == QLatin1String("conflict")) {
        repo.makeConflict();
        // Leaves the folder as makeConflict made it, without the further edit below.
        return;
    }
    // Not committed, so git reports a change against the last commit. An empty state comes
    // straight here from the two commits.
    repo.write(QStringLiteral("notes.txt"), "three\n");
}

using Build = std::function<QWidget*(AppContext&)>;

PullRequest suggestedChange()
{
    PullRequest change;
    // Has to match the number in the path that the local server answers in initTestCase.
    change.number = 7;
    change.title = QStringLiteral("New menu page");
    change.body = QStringLiteral("Please look at the new menu.");
    change.authorLogin = QStringLiteral("kim");
    change.branchName = QStringLiteral("kim/menu");
    change.baseBranch = QStringLiteral("main");
    change.createdAt = QDateTime::currentDateTimeUtc().addSecs(-3600);
    return change;
}

} // namespace

// Lets a Build function be a column of test data and be read back with QFETCH.
Q_DECLARE_METATYPE(Build)

class KeyboardTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        TestEnv::isolateProcess();
        // tabRound compares pictures, and a running animation could make two of them differ where
        // no focus ring is drawn.
        Motion::setReduceMotionOverride(true);
        Endpoints::set(QStringLiteral("githubApiBase"), m_github.baseUrl());
        // The file list of change 7 holds a single added file with four new lines, in the array
        // form GitHub uses for it.
        const QJsonObject file{{"filename", "menu.html"}, {"status", "added"}, {"additions", 4}, {"deletions", 0}};
        m_github.on("GET", "/repos/team/garden/pulls/7/files?per_page=100&page=1",
                    FakeHttpServer::json(200, QJsonDocument(QJsonArray{file}).toJson()));
    }

    void screens_data()
    {
        QTest::addColumn<QString>("screen");
        // screens() compares these names as text. A name without a branch there falls through to
        // the project screen, and one ending in "failure" also gets an error shown on it.
        for (const char* name :
             {"sidebar", "settings", "dashboard", "project", "project after a failure", "main window at a project"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    void screens()
    {
        QFETCH(QString, screen);
        GitFixture repo;
        prepare(repo, {});
        Screen project(repo.path(), true, QStringLiteral("https://github.example/team/garden.git"));
        // The stored project replaces the fixture's own, so that navigating by its id finds it in
        // the project store.
        project.project = project.context().projectStore->addProject(QStringLiteral("Garden Planner"), repo.path());

        // Declared after the repository and the Screen, so the widget is destroyed before both of
        // them and the context it uses.
        std::unique_ptr<QWidget> shown;
        if (screen == QLatin1String("sidebar")) {
            shown = std::make_unique<SidebarView>(project.context(), 240);
        } else if (screen == QLatin1String("settings")) {
            shown = std::make_unique<SettingsView>(project.context());
        } else if (screen == QLatin1String("main window at a project")) {
            // The whole window content: the sidebar, the project screen with its toolbar, the hint bar.
            auto content = std::make_unique<ContentView>(project.context());
            project.context().navigation->navigate(NavigationDestination::project(project.project.id));
            // The project screen fills only after the watcher has read the folder; tabRound would
            // otherwise work from an incomplete list of controls.
            QTRY_VERIFY_WITH_TIMEOUT(project.watcher()->isWatching() && !project.watcher()->isLoading(),
                                     TestSupport::gitWaitMs);
            shown = std::move(content);
        } else if (screen == QLatin1String("dashboard")) {
            // The getting-started card shows until the welcome tour has been seen; the tour itself is put away.
            project.settings()->setHasSeenOnboarding(false);
            shown = std::make_unique<DashboardView>(project.context());
        } else {
            project.show();
            if (screen.endsWith(QLatin1String("failure")))
                project.view->showActionError(QStringLiteral("Couldn’t switch to that version."));
            // release() gives up the Screen's ownership, so that the view has one owner and is
            // deleted once.
            shown.reset(project.view.release());
        }
        shown->resize(1000, 700);
        shown->show();
        // topLevelWidgets returns a list of its own, so deleting a tour inside the loop doesn't
        // disturb the iteration. A tour left open would be a second window beside the one under
        // test.
        for (auto* tour : QApplication::topLevelWidgets()) {
            if (qobject_cast<WelcomeSheet*>(tour))
                delete tour;
        }
        if (auto* dashboard = qobject_cast<DashboardView*>(shown.get()))
            QTRY_VERIFY_WITH_TIMEOUT(dashboard->appeared(), TestSupport::gitWaitMs);
        tabRound(shown.get());
    }

    void sheets_data()
    {
        QTest::addColumn<QString>("sheet");
        // Says whether the sheet is opened for one commit of the log. The state column goes to
        // prepare(), where empty text means plain unsaved work.
        QTest::addColumn<bool>("forEntry");
        QTest::addColumn<QString>("state");
        QTest::newRow("what changed") << ProjectSheet::whatChanged << false << QString();
        QTest::newRow("try an idea") << ProjectSheet::tryIdea << false << QString();
        QTest::newRow("start an Edition") << ProjectSheet::startEdition << false << QString();
        QTest::newRow("share") << ProjectSheet::shareProject << false << QString();
        QTest::newRow("go back") << ProjectSheet::goBack << true << QString();
        QTest::newRow("peek") << ProjectSheet::peek << true << QString();
        QTest::newRow("explain") << ProjectSheet::explain << true << QString();
        QTest::newRow("mark a version") << ProjectSheet::markVersion << true << QString();
        QTest::newRow("kelve it") << ProjectSheet::kelveIt << false << QString();
        QTest::newRow("keep idea") << ProjectSheet::keepIdea << false << QStringLiteral("idea");
        QTest::newRow("toss idea") << ProjectSheet::tossIdea << false << QStringLiteral("idea");
        QTest::newRow("compare") << ProjectSheet::compare << true << QStringLiteral("idea");
        QTest::newRow("conflicts") << ProjectSheet::conflict << false << QStringLiteral("conflict");
        QTest::newRow("backup") << ProjectSheet::backup << false << QString();
        QTest::newRow("publish") << ProjectSheet::publish << false << QString();
        QTest::newRow("repository details") << ProjectSheet::repoDetails << false << QString();
        QTest::newRow("suggest a change") << ProjectSheet::createSuggestion << false << QStringLiteral("idea");
        QTest::newRow("suggested change") << ProjectSheet::suggestedChange << false << QString();
    }

    void sheets()
    {
        QFETCH(QString, sheet);
        QFETCH(bool, forEntry);
        QFETCH(QString, state);
        GitFixture repo;
        prepare(repo, state);
        Screen screen(repo.path(), true, QStringLiteral("https://github.com/team/garden.git"));
        screen.settings()->setGithubToken(QStringLiteral("tok-1"));
        screen.show();
        std::optional<CommitEntry> entry;
        // last() needs a log that isn't empty, so the history must have been read by now;
        // prepare() makes at least two commits in each state.
        if (forEntry)
            entry = screen.watcher()->commitLog().last();
        // This sheet shows a PullRequest rather than a commit, so it is opened by a call of its
        // own.
        QDialog* shown = sheet == ProjectSheet::suggestedChange ? screen.view->presentSuggestedChange(suggestedChange())
                                                                 : screen.view->presentSheet(sheet, entry);
        QVERIFY(shown);
        tabRound(shown);
        shown->reject();
    }

    // Windows of their own: the alerts, the update prompt and the sheets opened outside a project.
    void windows_data()
    {
        // The column holds a function instead of a widget, so that each window is made inside
        // windows(), with a context that lives as long as it does.
        QTest::addColumn<Build>("build");
        Project project;
        project.id = QUuid::createUuid();
        project.name = QStringLiteral("Garden Planner");
        project.path = QStringLiteral("/tmp/nowhere");
        QTest::newRow("quit") << Build([](AppContext&) { return QuitConfirmation::createAlert(2); });
        // The project is captured by value, because the local variable is gone by the time
        // windows() calls the function.
        QTest::newRow("remove fork") << Build([project](AppContext&) {
            return SidebarDialogs::removeFork(project, QStringLiteral("team/garden"), NamingStyle::vimbo, nullptr);
        });
        QTest::newRow("update available") << Build([](AppContext&) {
            UpdateCheckResult result;
            result.status = UpdateCheckResult::Status::available;
            result.info = {QStringLiteral("2.0"), QUrl(QStringLiteral("https://example.com/download"))};
            return UpdatePrompt::show(nullptr, result, QStringLiteral("1.0"));
        });
        QTest::newRow("welcome") << Build([](AppContext& context) { return new WelcomeSheet(context.settings); });
        QTest::newRow("clone") << Build([](AppContext& context) { return new CloneSheet(context); });
        QTest::newRow("glossary") << Build([](AppContext&) { return new GlossaryView; });
        QTest::newRow("naming level") << Build([](AppContext& context) {
            return new TerminologyGraduationSheet(context.settings, context.events);
        });
        QTest::newRow("public name") << Build([](AppContext& context) {
            auto* model = new BackupStateModel;
            auto* prompt = new PublicNamePrompt(context, model, {});
            // The prompt's constructor takes the model, so the model has to exist first. Becoming
            // its child afterwards means that deleting the prompt frees both.
            model->setParent(prompt);
            return prompt;
        });
        QTest::newRow("connect Bitbucket") << Build([project](AppContext& context) {
            return new ConnectBitbucketRepoSheet(context, project, {});
        });
    }

    void windows()
    {
        QFETCH(Build, build);
        AppObjects objects;
        // The settings load asynchronously and the next line writes to them, so the row waits up
        // to 20 seconds and fails if they don't load.
        QVERIFY(QCoro::waitFor(objects.context().settings->whenLoaded(std::chrono::seconds(20))));
        objects.context().settings->setGithubToken(QStringLiteral("tok-1"));
        // Turns null if the window deletes itself during the round, and the delete at the end then
        // does nothing.
        QPointer<QWidget> window = build(objects.context());
        window->show();
        tabRound(window);
        // Deleted here, while the objects behind its context still exist.
        delete window.data();
    }

private:
    FakeHttpServer m_github;
};

VK_WIDGET_TEST_MAIN(KeyboardTest)
#include "test_keyboard.moc"
