/*
 * Tests the program's shell from outside: its main window and menus, shortcuts, tray window
 * position, quit questions, start-up actions, update prompts and notification clicks. Most cases
 * build a Fixture with real Git repositories, project data and an AppShell, act on the shell, then
 * read signal spies, navigation state or the alerts left on the window. The quit questions block
 * the call that raises them, so the code that answers them is armed on a polling timer beforehand
 * and runs inside the alert's own event loop. Settings and running work are shared within the
 * process, which is why cases set them up explicitly and let them end.
 */
#include "support/WidgetTestMain.h"
#include "app/AppShell.h"
#include "app/ContentView.h"
#include "app/MainWindow.h"
#include "app/QuitConfirmation.h"
#include "app/SidebarItem.h"
#include "design/AppContext.h"
#include "monitoring/FolderWatcher.h"
#include "monitoring/KelveReminderService.h"
#include "monitoring/MenuBarPoller.h"
#include "platform/UpdateChecker.h"
#include "platform/UserNotifications.h"
#include "projects/AppEvents.h"
#include "projects/AppSettings.h"
#include "projects/FolderMetadataFile.h"
#include "projects/NavigationState.h"
#include "projects/ProjectStore.h"
#include "projects/RunningWork.h"
#include "support/FakeHttpServer.h"
#include "support/FullDisk.h"
#include "support/GitFixture.h"
#include "support/TestEnv.h"
#include "support/Waits.h"
#include "design/AppObjects.h"

#include <QLineEdit>
#include <QMenuBar>
#include "design/Alert.h"
#include "design/StyledButton.h"
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QtTest>
#include <memory>
#include <qcoro/qcorotask.h>

namespace {

// Answers the next application-modal alert: records its texts and buttons and clicks the named button.
struct AlertAnswer {
    QString text;
    QString informative;
    QStringList buttons;
    // Empty when the alert has no default button.
    QString defaultButton;
    // Stays false when no alert came up, which is how quitConfirmation checks that an unchanged
    // project raises no question.
    bool seen = false;
};

// Returns at once; the work happens later, when an event loop runs the timer. Call it before the
// action that opens the alert, because that action does not return until the alert is closed.
// `answer` is written from the timer, so it must still exist then, and the timer ends only once an
// alert has been seen.
void answerNextAlert(AlertAnswer* answer, const QString& button)
{
    auto* timer = new QTimer();
    timer->setInterval(10);
    // The timer is also the connection's context object, so deleting it removes the lambda too.
    QObject::connect(timer, &QTimer::timeout, timer, [answer, button, timer] {
        auto* alert = qobject_cast<Alert*>(QApplication::activeModalWidget());
        if (alert == nullptr)
            return;
        // Stopped before anything is clicked: a click may lead to another alert, and this answer
        // is meant for one alert only.
        timer->stop();
        timer->deleteLater();
        answer->seen = true;
        answer->text = alert->text();
        answer->informative = alert->informativeText();
        for (QAbstractButton* b : alert->buttons())
            answer->buttons.append(b->text());
        // The texts are copied out now because the alert may be gone by the time the test compares
        // them.
        answer->defaultButton = alert->defaultButton() != nullptr ? alert->defaultButton()->text() : QString();
        for (QAbstractButton* b : alert->buttons()) {
            if (b->text() == button) {
                b->click();
                // Leaves right after the click, without touching the alert again.
                return;
            }
        }
        // No button has the wanted text. Rejecting ends the modal loop, so the test goes on to
        // fail in its comparisons instead of hanging.
        alert->reject();
    });
    timer->start();
}

// Runs `act` on the alert named `name` once it is the modal one.
void whenAlertShows(const QString& name, std::function<void(Alert*)> act)
{
    // Same polling as answerNextAlert, but it waits for a given object name and passes over other
    // alerts. Two of these can therefore be armed together, as quitWhileWorkRuns does for the
    // question and for the waiting alert that follows it.
    auto* timer = new QTimer();
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [name, act, timer] {
        auto* alert = qobject_cast<Alert*>(QApplication::activeModalWidget());
        if (alert == nullptr || alert->objectName() != name)
            return;
        // The timer is finished before `act` runs, since `act` may close this alert and let the
        // next one open.
        timer->stop();
        timer->deleteLater();
        act(alert);
    });
    timer->start();
}

// QFAIL records the failure and returns from this helper only; the caller carries on, and the
// alert stays open.
void clickButton(Alert* alert, const QString& text)
{
    for (QAbstractButton* b : alert->buttons()) {
        if (b->text() == text)
            return b->click();
    }
    QFAIL(qPrintable("no button " + text));
}

} // namespace

// Each slot is one case, and a slot ending in _data supplies the rows for the slot of the same
// name. Cases build their own AppObjects and shell, so window, navigation and project state start
// afresh, while the stored settings written in initTestCase carry over to all of them.
class ShellTest : public QObject {
    Q_OBJECT

    // Projects in real repositories; the first `changed` of them have a file that is not kelved.
    struct Fixture {
        // Members are destroyed in reverse order, and that order matters: the shell goes first,
        // then the update checker and the objects it refers to, and the repositories last, after
        // everything that may still look into them.
        std::vector<std::unique_ptr<GitFixture>> repos;
        std::unique_ptr<AppObjects> objects = std::make_unique<AppObjects>();
        // No feed address, so these cases ask no server; updateWindows builds its own checker for
        // that.
        UpdateChecker updates{QUrl(), QStringLiteral("1.0")};
        std::unique_ptr<AppShell> shell;

        // `changed` may not exceed `projects` to have its full effect. Fixture(2, 1) gives
        // "Project 0" with a committed readme.txt and an uncommitted notes.txt, and "Project 1"
        // with the commit alone.
        Fixture(int projects, int changed)
        {
            QList<Project> list;
            for (int i = 0; i < projects; ++i) {
                auto repo = std::make_unique<GitFixture>();
                repo->commitFile(QStringLiteral("readme.txt"), "hello\n", QStringLiteral("First"));
                if (i < changed)
                    repo->write(QStringLiteral("notes.txt"), "unsaved\n");
                Project p;
                p.id = QUuid::createUuid();
                p.name = QStringLiteral("Project %1").arg(i);
                p.path = repo->path();
                p.createdAt = QDateTime::currentDateTimeUtc();
                list.append(p);
                repos.push_back(std::move(repo));
            }
            // The projects are registered before the shell is built, so the shell finds them in
            // place from its start.
            context().projectStore->setProjects(list);
            shell = std::make_unique<AppShell>(context(), &updates);
            // With no delay the updater starts as soon as events are processed, which lets
            // startUpActions wait for it briefly.
            shell->setUpdaterStartDelay(std::chrono::milliseconds(0));
        }
        AppContext& context() { return objects->context(); }
        // Shows the window (the start-up actions run) and takes one count of unsaved files.
        void showAndCount()
        {
            shell->showMainWindow();
            // Waits for the poll to finish, so the count is settled when the caller goes on to
            // quit. The window must be shown first: quitBeforeTheWindowWasShown checks that a
            // count taken without it raises no question.
            QCoro::waitFor(context().menuBarPoller->poll(context().projectStore->projects(), context().settings,
                                                         context().reminderService));
        }
    };

private Q_SLOTS:
    void initTestCase()
    {
        // Must come before the settings are touched, so that what is written below lands in the
        // test's own storage.
        TestEnv::isolateProcess();
        // Past the first run: the welcome tour would take the focus from the window.
        AppSettings settings;
        // Written through a temporary AppSettings; the AppObjects created later read the stored
        // value.
        settings.setHasSeenOnboarding(true);
    }

    void windowAndMenus()
    {
        // The window is never shown here, so no window manager can change the size that is
        // compared.
        Fixture f(0, 0);
        MainWindow* window = f.shell->mainWindow();
        QCOMPARE(window->windowTitle(), QStringLiteral("VimboKelve"));
        QCOMPARE(window->size(), QSize(1300, 750));
        QCOMPARE(window->minimumSize(), QSize(1100, 650));
        QStringList menus;
        for (QAction* menu : window->menuBar()->actions())
            menus.append(menu->text());
        QCOMPARE(menus, QStringList({"&File", "&Edit", "&Help"}));
        const auto texts = [&](const char* name) {
            QStringList out;
            // A separator becomes a dash. An item without a shortcut keeps the joining space,
            // which is why the expected "About VimboKelve " ends in one.
            for (QAction* a : window->menuBar()->findChild<QMenu*>(name)->actions())
                out.append(a->isSeparator() ? QStringLiteral("—") : a->text() + " " + a->shortcut().toString());
            return out;
        };
        QCOMPARE(texts("fileMenu"), QStringList({"Kelve It Ctrl+S", "What Changed Ctrl+D", "Back It Up Ctrl+B", "—",
                                                 "Settings… Ctrl+,", "—", "Quit Ctrl+Q"}));
        // Redo has different keys on different desktops, so the expected text is taken from Qt's
        // standard key and not written out.
        QCOMPARE(texts("editMenu"), QStringList({"Undo Ctrl+Z", "Redo " + QKeySequence(QKeySequence::Redo).toString(), "—", "Cut Ctrl+X", "Copy Ctrl+C",
                                                 "Paste Ctrl+V", "Select All Ctrl+A", "—", "Search Timeline Ctrl+F"}));
        QCOMPARE(texts("helpMenu"), QStringList({"Send Feedback... ", "Report a Bug... ", "—", "VimboKelve Help ", "—",
                                                 "Check for Updates… ", "About VimboKelve "}));
    }

    // On a project with unsaved work and a GitHub account every project shortcut posts its action; on the
    // dashboard their menu items are off and the keys post nothing.
    void shortcutsPostOnTheBus_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("onProject");
        QTest::newRow("Ctrl+S") << int(Qt::Key_S) << "kelveIt" << true;
        QTest::newRow("Ctrl+D") << int(Qt::Key_D) << "whatChanged" << true;
        QTest::newRow("Ctrl+B") << int(Qt::Key_B) << "backup" << true;
        QTest::newRow("Ctrl+F") << int(Qt::Key_F) << "search" << true;
        // An empty action name marks a key that belongs to no action: the enabled check is skipped
        // and no signal may arrive.
        QTest::newRow("Ctrl+N opens nothing and posts nothing") << int(Qt::Key_N) << "" << true;
        QTest::newRow("Ctrl+S on the dashboard") << int(Qt::Key_S) << "kelveIt" << false;
        QTest::newRow("Ctrl+D on the dashboard") << int(Qt::Key_D) << "whatChanged" << false;
        QTest::newRow("Ctrl+B on the dashboard") << int(Qt::Key_B) << "backup" << false;
    }

    void shortcutsPostOnTheBus()
    {
        QFETCH(int, key);
        QFETCH(QString, action);
        QFETCH(bool, onProject);
        Fixture f(1, 1);
        // Token and user name together stand for the connected GitHub account, which the backup
        // row needs for its action to be enabled.
        f.context().settings->setGithubToken(QStringLiteral("token"));
        f.context().settings->setGithubUsername(QStringLiteral("sam"));
        f.shell->showMainWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.shell->mainWindow()));
        if (onProject) {
            f.context().navigation->navigate(NavigationDestination::project(f.context().projectStore->projects()[0].id));
            // The folder is read in the background. Waiting until notes.txt counts as changed
            // keeps the enabled check below from running against a status that is not there yet.
            QTRY_VERIFY_WITH_TIMEOUT(!f.context().folderWatcher->currentStatus().changedFiles.isEmpty(),
                                     TestSupport::gitWaitMs);
        }
        if (!action.isEmpty())
            QCOMPARE(f.shell->action(action)->isEnabled(), onProject);
        // Only what the shell posts counts here: the project screen's own handling stays out.
        QObject::disconnect(f.context().events, &AppEvents::shortcut, nullptr, nullptr);
        // Created after the disconnect on purpose: disconnecting every receiver of the signal
        // would cut off the spy as well.
        QSignalSpy shortcuts(f.context().events, &AppEvents::shortcut);
        // Compared again after the key press, so a shortcut that opened a window or dialog would
        // fail the case even if it posted nothing.
        const int windows = QApplication::topLevelWidgets().size();

        QTest::keyClick(f.shell->mainWindow(), Qt::Key(key), Qt::ControlModifier);

        if (action.isEmpty() || !onProject) {
            QCOMPARE(shortcuts.count(), 0);
        } else {
            QCOMPARE(shortcuts.count(), 1);
            QCOMPARE(shortcuts.at(0).at(0).toMap(), QVariantMap({{"action", action}}));
        }
        QCOMPARE(QApplication::topLevelWidgets().size(), windows);
    }

    // Where the tray's window opens on a 1920 × 1200 screen: by the icon where the tray tells its place, else by a
    // pointer on a panel or at an edge, else at the corner of the panel that reserves the most room; always whole
    // on the screen, clear of the panels.
    void trayWindowPlace_data()
    {
        QTest::addColumn<QRect>("icon");
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QPoint>("place");
        const QRect full(0, 0, 1920, 1200);
        // The expected places follow from the 280 × 400 window and a gap of 4. Here y is 1172 - 4
        // - 400 = 768, above the icon, and centring on the icon would pass the right edge, so x is
        // 1920 - 280 = 1640.
        QTest::newRow("icon on a bottom panel") << QRect(1880, 1172, 24, 24) << QPoint(960, 600)
                                                << QRect(0, 0, 1920, 1170) << QPoint(1640, 768);
        // There is room to centre here: the icon's middle is 1511, and 1511 - 140 = 1371. Below
        // the icon y is 2 + 24 + 4 = 30, already clear of the panel that ends at 28.
        QTest::newRow("icon on a top panel") << QRect(1500, 2, 24, 24) << QPoint(960, 600) << QRect(0, 28, 1920, 1172)
                                             << QPoint(1371, 30);
        // Centred on the pointer, 1000 - 140 = 860. Four above the pointer would still overlap the
        // panel, so y is held at 1170 - 400 = 770.
        QTest::newRow("pointer on a bottom panel") << QRect() << QPoint(1000, 1185) << QRect(0, 0, 1920, 1170)
                                                   << QPoint(860, 770);
        QTest::newRow("pointer at the top edge, no panel") << QRect() << QPoint(1900, 5) << full << QPoint(1640, 10);
        QTest::newRow("pointer mid-screen, top panel") << QRect() << QPoint(960, 600) << QRect(0, 28, 1920, 1172)
                                                       << QPoint(1640, 32);
        QTest::newRow("pointer mid-screen, bottom panel") << QRect() << QPoint(960, 600) << QRect(0, 0, 1920, 1160)
                                                          << QPoint(1640, 756);
        // The panel's lower end counts as the corner. x is held at 48, where the free area begins,
        // and y comes from the last pixel row: 1199 - 4 - 400 = 795.
        QTest::newRow("pointer mid-screen, left panel") << QRect() << QPoint(960, 600) << QRect(48, 0, 1872, 1200)
                                                        << QPoint(48, 795);
        QTest::newRow("pointer mid-screen, no panel") << QRect() << QPoint(960, 600) << full << QPoint(1640, 4);
    }
    void trayWindowPlace()
    {
        QFETCH(QRect, icon);
        QFETCH(QPoint, pointer);
        QFETCH(QRect, available);
        QFETCH(QPoint, place);
        const QSize size(280, 400);
        const QPoint at = AppShell::menuBarWindowPosition(size, icon, pointer, QRect(0, 0, 1920, 1200), available);
        QCOMPARE(at, place);
        // Holds for every row independently of the exact place, so a wrongly written expected
        // value that overlaps a panel fails too.
        QVERIFY(available.contains(QRect(at, size)));
    }

    // The edit commands reach a text field with the focus and nothing else: with a sidebar entry focused they do
    // nothing, and say nothing (a warning fails the test); in a text field Select All selects its text.
    void editCommandsOnlyForText_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Select All") << int(Qt::Key_A);
        QTest::newRow("Copy") << int(Qt::Key_C);
        QTest::newRow("Undo") << int(Qt::Key_Z);
    }
    void editCommandsOnlyForText()
    {
        QFETCH(int, key);
        Fixture f(1, 0);
        f.shell->showMainWindow();
        MainWindow* window = f.shell->mainWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        auto* entry = window->findChild<SidebarItem*>();
        QVERIFY(entry != nullptr);
        // The window has to be active already, otherwise the focus would not move to the entry and
        // the check below would fail.
        entry->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), entry);
        QTest::keyClick(entry, Qt::Key(key), Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), entry);

        // Placed straight into the window without a layout, only to have a text field that can
        // take the focus. It is deleted below while the window still exists.
        auto* field = new QLineEdit(QStringLiteral("some words"), window);
        field->show();
        field->setFocus();
        // Triggered as an action and not as a key press, because QLineEdit handles Ctrl+A by
        // itself and the key would not show that the menu command reaches the field.
        f.shell->action(QStringLiteral("selectAll"))->trigger();
        QCOMPARE(field->selectedText(), QStringLiteral("some words"));
        delete field;
    }

    // Ctrl+, shows the settings screen in the main window.
    void settingsShortcutShowsSettings()
    {
        Fixture f(0, 0);
        f.shell->showMainWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.shell->mainWindow()));
        QTest::keyClick(f.shell->mainWindow(), Qt::Key_Comma, Qt::ControlModifier);
        auto* content = qobject_cast<ContentView*>(f.shell->mainWindow()->centralWidget());
        QVERIFY(content);
        QCOMPARE(content->destinationKey(), QStringLiteral("settings"));
        QVERIFY(content->destinationView()->findChild<QWidget*>(QStringLiteral("settingsTitle")));

        // The reminders switch starts and stops the reminder service at once.
        auto* reminders = content->destinationView()->findChild<QAbstractButton*>(QStringLiteral("remindersToggle"));
        QVERIFY(reminders);
        QVERIFY(!f.context().reminderService->isRunning());
        reminders->click();
        QVERIFY(f.context().reminderService->isRunning());
        reminders->click();
        QVERIFY(!f.context().reminderService->isRunning());
    }

    // `changed` is also the number the question must give. One of two changed gives "1 project" in
    // the singular, three of three gives "3 projects". An empty button means that no question is
    // expected.
    void quitConfirmation_data()
    {
        QTest::addColumn<int>("projects");
        QTest::addColumn<int>("changed");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("informative");
        QTest::addColumn<bool>("quits");
        const QString one = "You have unsaved changes in 1 project. Your files are safe, but you might want to kelve "
                            "your work before quitting.";
        const QString three = "You have unsaved changes in 3 projects. Your files are safe, but you might want to "
                              "kelve your work before quitting.";
        QTest::newRow("one of two changed, quit anyway") << 2 << 1 << "Quit Anyway" << one << true;
        QTest::newRow("three changed, cancel") << 3 << 3 << "Cancel" << three << false;
        QTest::newRow("nothing changed: no question") << 1 << 0 << "" << "" << true;
    }

    // Ctrl+Q, the tray's Quit and the session's end all come to the same question.
    void quitConfirmation()
    {
        QFETCH(int, projects);
        QFETCH(int, changed);
        QFETCH(QString, button);
        QFETCH(QString, informative);
        QFETCH(bool, quits);
        Fixture f(projects, changed);
        f.showAndCount();
        // Makes sure the question rests on the right count before quitting is tried; with a wrong
        // count the comparisons further down would be hard to read.
        QCOMPARE(f.context().menuBarPoller->unkelvedProjectCount(), changed);
        QSignalSpy quit(f.shell.get(), &AppShell::quitting);
        AlertAnswer answer;
        if (!button.isEmpty())
            answerNextAlert(&answer, button);

        // Returns only after the question has been answered, so everything below can be checked
        // without waiting. The answer is armed only in rows that expect a question.
        QTest::keyClick(f.shell->mainWindow(), Qt::Key_Q, Qt::ControlModifier);

        QCOMPARE(answer.seen, !button.isEmpty());
        if (answer.seen) {
            QCOMPARE(answer.text, QStringLiteral("You have unkelved work"));
            QCOMPARE(answer.informative, informative);
            QCOMPARE(answer.buttons.size(), 2);
            QVERIFY(answer.buttons.contains("Quit Anyway"));
            QVERIFY(answer.buttons.contains("Cancel"));
            QCOMPARE(answer.defaultButton, QStringLiteral("Quit Anyway"));
        }
        QCOMPARE(quit.count(), quits ? 1 : 0);
        // Asking to quit does not hide the window, whichever button was pressed; only the signal
        // tells the outcomes apart.
        QVERIFY(f.shell->mainWindow()->isVisible());
    }

    // A project file that could not be written is told in one alert on the window; a second failure while it is
    // open joins it; Return closes it.
    void unwrittenFolderFilesAreTold()
    {
        // Declared before the fixture so that it outlives the shell and the store that write to
        // it.
        FullDisk disk;
        QVERIFY2(disk.isMounted(), qPrintable(disk.error()));
        Fixture f(0, 0);
        f.shell->showMainWindow();
        ProjectStore& store = *f.context().projectStore;
        // The project is added while there is still room; only the rename after fill() runs into
        // the full disk. The markup in the new name must come through in the alert as plain
        // characters.
        const Project project = store.addProject(QStringLiteral("Site"), disk.path());
        MainWindow* window = f.shell->mainWindow();
        QVERIFY(disk.fill());
        store.renameProject(project.id, QStringLiteral("Site <b>&"));
        const QList<Alert*> alerts = window->findChildren<Alert*>(QStringLiteral("folderFileNotice"));
        // The alert exists as soon as renameProject returns, but it becomes visible later, hence
        // the wait that follows.
        QCOMPARE(alerts.size(), 1);
        Alert* alert = alerts.first();
        QTRY_VERIFY_WITH_TIMEOUT(alert->isVisible(), TestSupport::gitWaitMs);
        QCOMPARE(alert->text(), QString::fromUtf16(u"Couldn’t save in your project folder"));
        const QString metadata = ProjectStore::metadataNotSavedText(QStringLiteral("Site <b>&"));
        QCOMPARE(alert->informativeText(), metadata);
        QCOMPARE(alert->buttons().size(), 1);
        QCOMPARE(alert->buttons().first()->text(), QStringLiteral("OK"));

        // The same failure again adds nothing; another one joins the alert shown.
        store.renameProject(project.id, QStringLiteral("Site <b>&"));
        store.reportFolderFileNotSaved(ProjectStore::tossedIdeaNotSavedText(QStringLiteral("Blue")));
        QCOMPARE(window->findChildren<Alert*>(QStringLiteral("folderFileNotice")).size(), 1);
        QCOMPARE(alert->informativeText(),
                 metadata + QStringLiteral("\n\n")
                     + QString::fromUtf16(u"VimboKelve couldn’t note the tossed idea “Blue” in your project folder, "
                                          u"so the timeline won’t show it. The disk may be full, or the folder may "
                                          u"not let you make changes."));

        // The alert deletes itself once closed, so its end is watched through a QPointer and the
        // plain pointer is not used again.
        QPointer<Alert> closing(alert);
        QTest::keyClick(alert, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(closing.isNull(), TestSupport::gitWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(FolderMetadataFile::commitsInFlight(), 0,
                                  TestSupport::gitWaitMs); // nothing left in the folder
    }

    // Quitting while a backup or a publish runs asks first, and quits only once the work has ended.
    void quitWhileWorkRuns_data()
    {
        QTest::addColumn<QString>("answer");     // to the question
        QTest::addColumn<QString>("whileWaiting"); // "end" the work, or the button pressed
        QTest::addColumn<bool>("quits");
        QTest::newRow("cancel") << "Cancel" << "" << false;
        QTest::newRow("quit when done") << "Quit When Done" << "end" << true;
        QTest::newRow("don't quit after all") << "Quit When Done" << QString::fromUtf16(u"Don’t Quit") << false;
        // No button is pressed in this row. Both pieces of work end while the question is open,
        // which must close it and let the quit go on without the waiting alert.
        QTest::newRow("work ends while asked") << "end" << "" << true;
    }
    void quitWhileWorkRuns()
    {
        QFETCH(QString, answer);
        QFETCH(QString, whileWaiting);
        QFETCH(bool, quits);
        // No project has unsaved changes, so the question about running work is the only one that
        // can come up.
        Fixture f(1, 0);
        f.showAndCount();
        std::optional<RunningWork::Entry> backup;
        // The work counts as running for as long as the entry exists; reset() ends it. Entries
        // left over after a cancelled quit end with the test function, so the next row starts
        // idle.
        backup.emplace(RunningWork::Kind::Backup, QStringLiteral("Project 0"));
        std::optional<RunningWork::Entry> publish;
        publish.emplace(RunningWork::Kind::Publish, QStringLiteral("Site"));
        QSignalSpy quit(f.shell.get(), &AppShell::quitting);
        QString asked;
        bool waited = false;
        whenAlertShows(QStringLiteral("quitWhileRunning"), [&](Alert* alert) {
            asked = alert->text() + u'|' + alert->informativeText();
            if (answer == "end") {
                backup.reset();
                publish.reset();
            } else {
                clickButton(alert, answer);
            }
        });
        if (!whileWaiting.isEmpty())
            whenAlertShows(QStringLiteral("quitWaiting"), [&](Alert* alert) {
                waited = true;
                if (whileWaiting == "end") {
                    backup.reset();
                    // Ending one of two pieces of work must not be enough. A failure here leaves
                    // only this lambda, not the test function.
                    QVERIFY(alert->isVisible()); // the publish still runs
                    publish.reset();
                } else {
                    clickButton(alert, whileWaiting);
                }
            });

        // Runs through both alerts before it returns, which is why the lambdas above can refer to
        // local variables.
        f.shell->requestQuit();

        QCOMPARE(asked, QString::fromUtf16(u"Your work is still being sent|“Project 0” is being backed up to the cloud. "
                                           u"“Site” is being published to your web server. Quitting now would cut "
                                           u"them short. VimboKelve can quit as soon as they’re done."));
        QCOMPARE(waited, !whileWaiting.isEmpty());
        QCOMPARE(quit.count(), quits ? 1 : 0);
        // The entries made here are the only work registered, so being idle must match both of
        // them having ended.
        QCOMPARE(RunningWork::shared().isIdle(), !backup && !publish);
    }

    // Before the window was ever shown the counts are not consulted: quitting goes on at once.
    void quitBeforeTheWindowWasShown()
    {
        Fixture f(1, 1);
        QCoro::waitFor(f.context().menuBarPoller->poll(f.context().projectStore->projects(), f.context().settings,
                                                       f.context().reminderService));
        QCOMPARE(f.context().menuBarPoller->unkelvedProjectCount(), 1);
        QSignalSpy quit(f.shell.get(), &AppShell::quitting);
        // No answer is armed: if a question did come up, this call would wait on it and not
        // return.
        f.shell->requestQuit();
        QCOMPARE(quit.count(), 1);
    }

    // Where the desktop has no tray (as here), closing the window is quitting, through the same question.
    void closingWithoutTray_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("quits");
        QTest::newRow("cancel keeps the window") << "Cancel" << false;
        QTest::newRow("quit anyway") << "Quit Anyway" << true;
    }

    void closingWithoutTray()
    {
        QFETCH(QString, button);
        QFETCH(bool, quits);
        QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
        Fixture f(1, 1);
        QCOMPARE(f.shell->trayIcon(), nullptr);
        f.showAndCount();
        QSignalSpy quit(f.shell.get(), &AppShell::quitting);
        AlertAnswer answer;
        answerNextAlert(&answer, button);

        // close() reports whether the window accepted. After "Cancel" it returns false and the
        // window stays; after "Quit Anyway" it returns true and the window is hidden.
        const bool closed = f.shell->mainWindow()->close();

        QVERIFY(answer.seen);
        QCOMPARE(closed, quits);
        QCOMPARE(f.shell->mainWindow()->isVisible(), !quits);
        QCOMPARE(quit.count(), quits ? 1 : 0);
    }

    // Each showing runs the start-up actions; the quiet update check starts once per process.
    void startUpActions()
    {
        Fixture f(0, 0);
        QSignalSpy services(f.shell.get(), &AppShell::servicesStarted);
        QSignalSpy updater(f.shell.get(), &AppShell::updaterStarted);
        f.shell->showMainWindow();
        QCOMPARE(services.count(), 1);
        // The updater starts from a timer, so it needs the event loop, while the services have
        // already started when showMainWindow returns.
        QVERIFY(updater.wait());
        f.shell->mainWindow()->hide();
        f.shell->showMainWindow();
        QCOMPARE(services.count(), 2);
        // Neither the second showing nor a direct call may start it again. The limit applies to
        // one shell: the quiet rows of updateWindows each get a check from their own new shell.
        f.shell->startSoftwareUpdater();
        QCOMPARE(updater.count(), 1);
    }

    // The quiet check says something only when there is a newer version; asked for, it always answers.
    void updateWindows_data()
    {
        QTest::addColumn<QByteArray>("feed");
        QTest::addColumn<bool>("userAsked");
        QTest::addColumn<QString>("text");
        const QByteArray newer = R"({"version": "1.2", "url": "https://vimbokelve.org/download"})";
        // "1.0.0" must count as equal to the running "1.0", so a missing last part is no
        // difference.
        const QByteArray same = R"({"version": "1.0.0", "url": "https://vimbokelve.org/download"})";
        QTest::newRow("newer, quiet") << newer << false << "VimboKelve 1.2 is available";
        QTest::newRow("newer, asked") << newer << true << "VimboKelve 1.2 is available";
        QTest::newRow("same, quiet") << same << false << "";
        QTest::newRow("same, asked") << same << true << "You’re up to date";
        QTest::newRow("broken feed, quiet") << QByteArray("<html>") << false << "";
        QTest::newRow("broken feed, asked") << QByteArray("<html>") << true << "Couldn’t check for updates";
    }

    void updateWindows()
    {
        QFETCH(QByteArray, feed);
        QFETCH(bool, userAsked);
        QFETCH(QString, text);
        FakeHttpServer server;
        server.on("GET", "/feed.json", FakeHttpServer::json(200, feed));
        AppObjects objects;
        UpdateChecker updates(QUrl(server.baseUrl() + "/feed.json"), QStringLiteral("1.0"));
        AppShell shell(objects.context(), &updates);
        // Puts off the check that showing the window would start, so the only request the server
        // sees is the one made below.
        shell.setUpdaterStartDelay(std::chrono::hours(1));
        shell.showMainWindow();
        QSignalSpy finished(&shell, &AppShell::updateCheckFinished);
        if (userAsked)
            shell.checkForUpdates();
        else
            shell.startSoftwareUpdater();
        // The prompt is looked up right after this signal, so it has to exist by the time the
        // signal is sent.
        QVERIFY(finished.wait());
        QCOMPARE(server.requests().size(), 1);
        auto* prompt = shell.mainWindow()->findChild<Alert*>(QStringLiteral("updatePrompt"));
        QCOMPARE(prompt != nullptr, !text.isEmpty());
        if (prompt != nullptr)
            QCOMPARE(prompt->text(), text);
    }

    // A click on a reminder or on a failed backup's notice brings the window forward at that project, whatever
    // screen it showed; a notification of a project no longer registered only shows the window.
    void notificationClickOpensTheProject_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("Time to kelve!") << "kelve-reminder-";
        QTest::newRow("backup failed") << "backup-failed-";
        QTest::newRow("project removed since") << "removed";
    }
    void notificationClickOpensTheProject()
    {
        QFETCH(QString, kind);
        TestEnv::require("VK_NOTIFY_LOG");
        Fixture f(2, 0);
        Project project = f.context().projectStore->projects()[1];
        // A name not used before keeps the search below from matching a backup notice that an
        // earlier run left in the log.
        project.name = TestEnv::uniqueName(QStringLiteral("Shop"));
        f.context().projectStore->setProjects({f.context().projectStore->projects()[0], project});
        f.shell->showMainWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.shell->mainWindow()));
        // Settings is neither project's screen and the window is hidden, so the click has to do
        // both: show the window and go to the project.
        f.context().navigation->navigate(NavigationDestination::settings());
        f.shell->mainWindow()->hide();

        QString prefix = kind;
        if (kind == QLatin1String("backup-failed-")) {
            prefix += project.name;
            KelveReminderService::notifyBackupFailed(project.name, project.id);
        } else {
            // Covers the reminder row and the "removed" row: the latter sends a normal reminder,
            // and its project is taken away only after the notification has appeared.
            prefix = QStringLiteral("kelve-reminder-") + project.id.toString(QUuid::WithoutBraces).toUpper();
            QCoro::waitFor(f.context().reminderService->sendReminder(project));
        }
        QJsonObject shown;
        QVERIFY(QTest::qWaitFor([&] {
            for (const QJsonObject& n : TestEnv::notifications())
                if (n.value("hints").toObject().value(QLatin1String(UserNotificationCenter::identifierHint)).toString().startsWith(prefix))
                    shown = n;
            return !shown.isEmpty();
        }, 5000));
        QCOMPARE(shown.value("actions").toArray().first().toString(), QStringLiteral("default"));
        // Has to happen between the showing and the click, so that the notification refers to a
        // project the store no longer knows.
        if (kind == QLatin1String("removed"))
            f.context().projectStore->setProjects({f.context().projectStore->projects()[0]});

        QVERIFY(TestEnv::invokeNotificationAction(uint(shown.value("id").toDouble())));
        QVERIFY(QTest::qWaitForWindowActive(f.shell->mainWindow()));
        if (kind == QLatin1String("removed")) {
            // Nothing is expected to happen, so there is nothing to wait for; the pause gives a
            // wrong navigation time to show itself.
            QTest::qWait(200);
            QCOMPARE(f.context().navigation->currentDestination().kind, NavigationDestination::Kind::settings);
        } else {
            QTRY_COMPARE(f.context().navigation->currentDestination(), NavigationDestination::project(project.id));
        }
    }

    // Without a tray the window is the only way in: the person is told once, never again in a later run.
    void missingTrayToldOnce()
    {
        QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
        // Each pass builds new objects and a new shell, as two runs of the program would. Only
        // what the first pass stored in the settings can keep the second one quiet.
        for (const bool firstRun : {true, false}) {
            AppObjects objects;
            // The address is under .invalid, which never resolves, and the one-hour delay keeps
            // the check from starting at all.
            UpdateChecker updates(QUrl(QStringLiteral("https://updates.invalid/feed.json")), QStringLiteral("1.0"));
            AppShell shell(objects.context(), &updates);
            shell.setUpdaterStartDelay(std::chrono::hours(1));
            shell.showMainWindow();
            QPointer<Alert> notice = shell.noticeMissingTray();
            QCOMPARE(notice != nullptr, firstRun);
            if (!notice)
                continue;
            QCOMPARE(notice->text(), QStringLiteral("Your desktop has no system tray"));
            QCOMPARE(notice->informativeText(),
                     QString::fromUtf16(u"VimboKelve usually waits in the system tray and keeps an eye on your projects "
                                        u"from there. Your desktop doesn’t show one, so this window is the way in. "
                                        u"Closing it quits VimboKelve."));
            QTRY_VERIFY_WITH_TIMEOUT(notice->isVisible(), TestSupport::gitWaitMs);
            QTest::keyClick(notice, Qt::Key_Return);
            QTRY_VERIFY_WITH_TIMEOUT(notice.isNull(), TestSupport::gitWaitMs);
            // Asking again in the same run gives no second notice either, even though the first
            // one has been closed and deleted.
            QCOMPARE(shell.noticeMissingTray(), nullptr);
        }
    }
};

// The include that follows brings in the generated meta-object code, needed because ShellTest
// declares Q_OBJECT in a source file and not in a header.
VK_WIDGET_TEST_MAIN(ShellTest)
#include "test_shell.moc"
