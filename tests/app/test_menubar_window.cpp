#include "app/AppShell.h"
#include "app/ContentView.h"
#include "app/MainWindow.h"
#include "design/AppContext.h"
#include "design/Motion.h"
#include "monitoring/MenuBarPoller.h"
#include "platform/UpdateChecker.h"
#include "projects/AppEvents.h"
#include "projects/AppSettings.h"
#include "projects/NavigationState.h"
#include "projects/ProjectStore.h"
#include "screens/menubar/MenuBarView.h"
#include "screens/dashboard/WelcomeSheet.h"
#include "screens/settings/SettingsView.h"
#include "sheets/snapshot/KelveItComposer.h"
#include "sheets/snapshot/KelveItSheet.h"
#include "support/GitFixture.h"
#include "support/ShownWindow.h"
#include "support/TestEnv.h"
#include "design/AppObjects.h"

#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QSystemTrayIcon>
#include <QtTest>
#include <cstdio>
#include <qcoro/qcorotask.h>

// The tray's project window with the real shell, on the test environment's X display and tray.
namespace {

QString xdotool(const QStringList& args)
{
    QProcessEnvironment env;
    env.insert(QStringLiteral("DISPLAY"), qEnvironmentVariable("DISPLAY"));
    return QString::fromUtf8(TestEnv::runProcess(QStringLiteral("xdotool"), args, {}, {}, env).out).trimmed();
}

QString activeWindow()
{
    return xdotool({QStringLiteral("getactivewindow")});
}

// A click of the real pointer on the display at the middle of `widget`.
void clickOnDisplay(const QWidget* widget)
{
    const QPoint at = widget->mapToGlobal(widget->rect().center());
    xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
             QStringLiteral("1")});
}

// Whether the whole of `widget` shows: no part of it is cut by the list around it or by the window.
bool showsWhole(const QWidget* widget)
{
    return widget->isVisible() && widget->height() > 0 && widget->visibleRegion().boundingRect() == widget->rect();
}

KelveItSheet* openKelveSheet(MainWindow* window)
{
    for (KelveItSheet* sheet : window->findChildren<KelveItSheet*>()) {
        if (sheet->isVisible())
            return sheet;
    }
    return nullptr;
}

struct Shell {
    GitFixture repo;
    AppObjects objects;
    Project project;
    UpdateChecker updates;
    std::unique_ptr<AppShell> shell;

    // Without a `feed`, as the default build: no update feed.
    explicit Shell(const QUrl& feed = QUrl()) : updates(feed, QStringLiteral("1.0"))
    {
        repo.commitFile(QStringLiteral("index.html"), "<p>hi</p>\n", QStringLiteral("First"));
        repo.write(QStringLiteral("index.html"), "<p>changed</p>\n");
        project.id = QUuid::createUuid();
        project.name = QStringLiteral("Site");
        project.path = repo.path();
        project.createdAt = QDateTime::currentDateTimeUtc();
        context().settings->setHasSeenOnboarding(true);
        context().projectStore->setProjects({project});
        shell = std::make_unique<AppShell>(context(), &updates);
        QCoro::waitFor(context().menuBarPoller->poll(context().projectStore->projects(), context().settings,
                                                     context().reminderService));
    }
    ~Shell()
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible())
                dialog->reject();
        }
        shell.reset();
    }
    AppContext& context() { return objects.context(); }
    void poll()
    {
        QCoro::waitFor(context().menuBarPoller->poll(context().projectStore->projects(), context().settings,
                                                     context().reminderService));
    }
    MainWindow* window() { return shell->mainWindow(); }
    ContentView* content() { return static_cast<ContentView*>(window()->centralWidget()); }
    MenuBarView* openPanel()
    {
        Q_EMIT shell->trayIcon()->activated(QSystemTrayIcon::Trigger);
        MenuBarView* panel = shell->menuBarWindow();
        if (panel == nullptr || !QTest::qWaitForWindowExposed(panel))
            return nullptr;
        return panel;
    }
};

} // namespace

class MenuBarWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        TestEnv::isolateProcess();
        Motion::setReduceMotionOverride(true);
        QVERIFY2(QSystemTrayIcon::isSystemTrayAvailable(), "the test environment's tray is not on the bus");
    }

    // A click on the tray icon opens the frameless window near the pointer, on the screen.
    void trayOpensTheWindow()
    {
        Shell s;
        QCursor::setPos(QPoint(1900, 5));
        MenuBarView* panel = s.openPanel();
        QVERIFY(panel != nullptr);
        QVERIFY(panel->windowFlags().testFlag(Qt::Popup));
        QCOMPARE(panel->width(), 280);
        const QRect screen = panel->screen()->availableGeometry();
        QVERIFY(screen.contains(panel->frameGeometry()));
        QCOMPARE(panel->rows().size(), 1);
        QCOMPARE(panel->rows().first()->statusText(), QStringLiteral("1 file changed"));
    }

    // Without the icon's place (the tray on the bus tells none) the window opens by the pointer where the
    // pointer is at an edge of the screen, and at the top corner of the screen otherwise: never mid-screen.
    void opensByTheTray_data()
    {
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<QString>("where");
        QTest::newRow("pointer mid-screen") << QPoint(960, 600) << "top right corner";
        QTest::newRow("pointer at the top edge") << QPoint(1900, 5) << "below the pointer";
        QTest::newRow("pointer at the bottom edge") << QPoint(100, 1195) << "above the pointer";
    }
    void opensByTheTray()
    {
        QFETCH(QPoint, pointer);
        QFETCH(QString, where);
        Shell s;
        QCursor::setPos(pointer);
        QTRY_COMPARE(QCursor::pos(), pointer);
        MenuBarView* panel = s.openPanel();
        QVERIFY(panel != nullptr);
        const QRect screen = panel->screen()->availableGeometry();
        const QRect shown = panel->frameGeometry();
        QVERIFY(screen.contains(shown));
        if (where == QLatin1String("top right corner")) {
            QCOMPARE(shown.right(), screen.right());
            QVERIFY(shown.top() - screen.top() <= 8);
        } else if (where == QLatin1String("below the pointer")) {
            QVERIFY(shown.top() > pointer.y() && shown.top() - pointer.y() <= 8);
            QVERIFY(shown.left() <= pointer.x() && pointer.x() <= shown.right());
        } else {
            QVERIFY(shown.bottom() < pointer.y() && pointer.y() - shown.bottom() <= 8);
            QVERIFY(shown.left() <= pointer.x() && pointer.x() <= shown.right());
        }
        panel->hide();
    }

    // Unkelved changes that arrive while the window is open: every row shows at its height, the header's count
    // shows whole, Tab goes from control to control (each draws its focus), and the kelve button of a row
    // takes a click of the real pointer.
    void changesArriveWhileOpen_data()
    {
        QTest::addColumn<int>("projects");
        QTest::newRow("one project") << 1;
        QTest::newRow("two projects") << 2;
    }
    void changesArriveWhileOpen()
    {
        QFETCH(int, projects);
        Shell s;
        s.repo.git({QStringLiteral("commit"), QStringLiteral("-qam"), QStringLiteral("Kelved")});
        GitFixture second;
        second.commitFile(QStringLiteral("notes.txt"), "a\n", QStringLiteral("First"));
        if (projects == 2) {
            Project other = s.project;
            other.id = QUuid::createUuid();
            other.name = QStringLiteral("Notes");
            other.path = second.path();
            s.context().projectStore->setProjects({s.project, other});
        }
        s.poll();
        QCursor::setPos(QPoint(1900, 5));
        MenuBarView* panel = s.openPanel();
        QVERIFY(panel != nullptr);
        QTRY_COMPARE(panel->rows().size(), projects);
        QCOMPARE(panel->rows().first()->changedCount(), 0);

        s.repo.write(QStringLiteral("index.html"), "<p>changed again</p>\n");
        second.write(QStringLiteral("notes.txt"), "b\n");
        s.poll();
        QTRY_VERIFY(!panel->rows().isEmpty() && panel->rows().first()->changedCount() == 1);
        QCOMPARE(panel->pillText(), QStringLiteral("%1 unkelved").arg(projects));
        auto* list = panel->findChild<QScrollArea*>(QStringLiteral("menuBarProjects"));
        QVERIFY(list != nullptr);
        for (MenuBarProjectRow* row : panel->rows()) {
            QTRY_VERIFY2(showsWhole(row), qPrintable(row->project().name));
            QCOMPARE(row->height(), row->sizeHint().height());
        }
        QVERIFY(!list->verticalScrollBar()->isVisible());
        auto* pill = panel->findChild<QWidget*>(QStringLiteral("menuBarPill"));
        QTRY_VERIFY(pill->width() >= pill->sizeHint().width());
        QVERIFY(showsWhole(pill));

        // Round the window with Tab: only the controls, each with a focus ring of its own, take the focus.
        panel->rows().first()->setFocus(Qt::TabFocusReason);
        QSet<QWidget*> reached;
        for (int i = 0; i < 3 * projects + 6; ++i) {
            QWidget* focus = QApplication::focusWidget();
            QVERIFY(focus != nullptr);
            QVERIFY2(qobject_cast<QAbstractButton*>(focus) != nullptr, focus->metaObject()->className());
            reached.insert(focus);
            QTest::keyClick(focus, Qt::Key_Tab);
        }
        QCOMPARE(reached.size(), 2 * projects + int(panel->actionRows().size()));

        const QString head = s.repo.git({QStringLiteral("rev-parse"), QStringLiteral("HEAD")});
        clickOnDisplay(panel->rows().first()->kelveButton());
        QTRY_VERIFY_WITH_TIMEOUT(s.window()->isVisible(), 20000);
        QVERIFY(QTest::qWaitForWindowExposed(s.window()));
        KelveItSheet* sheet = nullptr;
        QTRY_VERIFY((sheet = openKelveSheet(s.window())) != nullptr);
        QTRY_VERIFY(sheet->composer()->isOpeningDone());
        QCOMPARE(s.repo.git({QStringLiteral("rev-parse"), QStringLiteral("HEAD")}), head);
    }

    // The tray icon's own menu offers what the window's footer offers, in the same order.
    void trayMenuOffersTheFooter()
    {
        Shell s;
        MenuBarView* panel = s.openPanel();
        QVERIFY(panel != nullptr);
        QStringList footer;
        for (const MenuBarActionRow* row : panel->actionRows())
            footer << row->text();
        QStringList menu;
        for (const QAction* action : s.shell->trayIcon()->contextMenu()->actions()) {
            if (!action->isSeparator())
                menu << action->text();
        }
        QCOMPARE(menu, footer);
    }

    // "Check for Updates…" is offered, in the window's footer and the tray's menu, only where there is an update
    // feed to check.
    void updateCheckNeedsAFeed_data()
    {
        QTest::addColumn<QUrl>("feed");
        QTest::newRow("default build") << QUrl();
        QTest::newRow("with a feed") << QUrl(QStringLiteral("https://updates.invalid/feed.json"));
    }
    void updateCheckNeedsAFeed()
    {
        QFETCH(QUrl, feed);
        Shell s(feed);
        MenuBarView* panel = s.openPanel();
        QVERIFY(panel != nullptr);
        const bool offered = !feed.isEmpty();
        QCOMPARE(panel->findChild<QAbstractButton*>(QStringLiteral("menuBarUpdates")) != nullptr, offered);
        QCOMPARE(s.shell->trayIcon()->contextMenu()->findChild<QAction*>(QStringLiteral("trayCheckForUpdates"))
                     != nullptr,
                 offered);
    }

    // The kelve button of a row, with the main window closed: the window opens in front, shows the project and
    // opens the kelve-it sheet over it, whole on the screen, which saves nothing by itself.
    void kelveButtonOpensTheSheet()
    {
        Shell s;
        QVERIFY(!s.window()->isVisible());
        const QString head = s.repo.git({QStringLiteral("rev-parse"), QStringLiteral("HEAD")});
        MenuBarView* panel = s.openPanel();
        QVERIFY(panel != nullptr);
        QTest::mouseClick(panel->rows().first()->kelveButton(), Qt::LeftButton);
        QVERIFY(QTest::qWaitForWindowExposed(s.window()));
        QTRY_VERIFY(!panel->isVisible());
        QCOMPARE(s.context().navigation->currentDestination(), NavigationDestination::project(s.project.id));
        QTRY_COMPARE(activeWindow().isEmpty(), false);
        KelveItSheet* sheet = nullptr;
        QTRY_VERIFY((sheet = openKelveSheet(s.window())) != nullptr);
        QTRY_VERIFY(sheet->composer()->isOpeningDone());
        QVERIFY(!sheet->isCountdownRunning());
        QTRY_COMPARE(activeWindow(), QString::number(sheet->winId()));
        const ShownWindow shown = shownOnDisplay(sheet->winId());
        const ShownWindow main = shownOnDisplay(s.window()->winId());
        QVERIFY(shown.frameOffset.y() > 0);
        QVERIFY(sheet->screen()->geometry().contains(shown.frame()));
        QVERIFY(qAbs(shown.client.center().x() - main.client.center().x()) <= 1);
        QCOMPARE(s.repo.git({QStringLiteral("rev-parse"), QStringLiteral("HEAD")}), head);
    }

    // A message may only pre-fill: the text arrives cut to 500 characters without control characters.
    void prefillIsCleaned()
    {
        Shell s;
        s.shell->showMainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(s.window()));
        const QString head = s.repo.git({QStringLiteral("rev-parse"), QStringLiteral("HEAD")});
        const QString message = QStringLiteral("Fix\u001b[31m menu\n") + QString(600, QLatin1Char('x'));
        Q_EMIT s.context().events->navigateToProject({{AppEvents::projectId, QVariant::fromValue(s.project.id)},
                                                      {AppEvents::action, QStringLiteral("kelveIt")},
                                                      {AppEvents::prefillMessage, message}});
        KelveItSheet* sheet = nullptr;
        QTRY_VERIFY((sheet = openKelveSheet(s.window())) != nullptr);
        QTRY_VERIFY(sheet->composer()->isOpeningDone());
        QCOMPARE(sheet->composer()->message(), (QStringLiteral("Fix[31m menu") + QString(600, QLatin1Char('x'))).left(500));
        QCOMPARE(s.repo.git({QStringLiteral("rev-parse"), QStringLiteral("HEAD")}), head);
    }

    // From five projects the search field shows; a click of the real pointer puts the caret in it and the real
    // keyboard's typing narrows the rows.
    void searchTakesTheRealKeyboard()
    {
        Shell s;
        QList<Project> projects;
        for (const char* name : {"Site", "Shop", "Blog", "Notes", "Photos"}) {
            Project p = s.project;
            p.id = QUuid::createUuid();
            p.name = QString::fromLatin1(name);
            projects.append(p);
        }
        s.context().projectStore->setProjects(projects);
        s.poll();
        QCursor::setPos(QPoint(1900, 5));
        MenuBarView* panel = s.openPanel();
        QVERIFY(panel != nullptr);
        QTRY_COMPARE(panel->rows().size(), 5);
        QLineEdit* search = panel->searchField();
        QVERIFY(search->isVisible());
        QTRY_VERIFY(!activeWindow().isEmpty());

        clickOnDisplay(search);
        QTRY_VERIFY(search->hasFocus());
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), QStringLiteral("ho")});
        QTRY_COMPARE(search->text(), QStringLiteral("ho"));
        QTRY_COMPARE(panel->rows().size(), 2);
        QStringList names;
        for (MenuBarProjectRow* row : panel->rows())
            names.append(row->project().name);
        QCOMPARE(names, QStringList({QStringLiteral("Shop"), QStringLiteral("Photos")}));
        panel->hide();
    }

    // A project id given as text navigates nowhere; the "Settings" row opens the settings in the main window.
    void typedUserInfo()
    {
        Shell s;
        Q_EMIT s.context().events->navigateToProject({{AppEvents::projectId, s.project.id.toString()},
                                                      {AppEvents::action, QStringLiteral("kelveIt")}});
        // The request is turned down at once: nothing is waiting to open a sheet.
        QCOMPARE(s.context().navigation->currentDestination(), NavigationDestination::dashboard());
        QVERIFY(openKelveSheet(s.window()) == nullptr);

        MenuBarView* panel = s.openPanel();
        QVERIFY(panel != nullptr);
        QTest::mouseClick(panel->findChild<QAbstractButton*>(QStringLiteral("menuBarSettings")), Qt::LeftButton);
        QVERIFY(QTest::qWaitForWindowExposed(s.window()));
        QCOMPARE(s.context().navigation->currentDestination(), NavigationDestination::settings());

        // The settings screen replays the welcome tour from its first page.
        auto* settings = qobject_cast<SettingsView*>(s.content()->destinationView());
        QVERIFY(settings != nullptr);
        settings->showWelcomeTour();
        auto* tour = qobject_cast<WelcomeSheet*>(settings->welcomeTour());
        QVERIFY(tour != nullptr);
        QCOMPARE(tour->currentPage(), 0);
        tour->reject();
    }
};

int main(int argc, char* argv[])
{
    if (!TestEnv::useXDisplay())
        return 1;
    QApplication app(argc, argv);
    MenuBarWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_menubar_window.moc"
