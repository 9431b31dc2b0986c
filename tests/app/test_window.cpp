#include "app/AppShell.h"
#include "app/ContentView.h"
#include "app/MainWindow.h"
#include "app/SidebarView.h"
#include "app/ProjectSidebarItem.h"
#include "app/SidebarItem.h"
#include "design/AppContext.h"
#include "design/Motion.h"
#include "monitoring/FolderWatcher.h"
#include "monitoring/MenuBarPoller.h"
#include "projects/NavigationState.h"
#include "platform/UpdateChecker.h"
#include "projects/AppSettings.h"
#include "projects/ProjectStore.h"
#include "design/TextField.h"
#include "sheets/cloud/BackupFlow.h"
#include "sheets/cloud/BackupSheet.h"
#include "sheets/cloud/CloudFormParts.h"
#include "sheets/cloud/RepoDetailsSheet.h"
#include "sheets/snapshot/KelveItComposer.h"
#include "sheets/snapshot/KelveItSheet.h"
#include "platform/Endpoints.h"
#include "support/FailOnWarnings.h"
#include "support/FakeHttpServer.h"
#include "support/GitFixture.h"
#include "support/ShownWindow.h"
#include "support/TestEnv.h"
#include "support/Waits.h"
#include "design/AppObjects.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <QtTest>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Window-manager checks: runs on the test environment's X display (Xvfb with openbox) and its system tray.
namespace {

QString x11(const QString& program, const QStringList& args)
{
    QProcessEnvironment env;
    env.insert(QStringLiteral("DISPLAY"), qEnvironmentVariable("DISPLAY"));
    const TestEnv::ProcessResult result = TestEnv::runProcess(program, args, {}, {}, env);
    if (!result.ok())
        qWarning("%s failed: %s", qPrintable(program), result.err.constData());
    return QString::fromUtf8(result.out).trimmed();
}

// The window the window manager holds active, or empty in a moment when none is (one window giving way to the next).
QString activeWindow()
{
    QProcessEnvironment env;
    env.insert(QStringLiteral("DISPLAY"), qEnvironmentVariable("DISPLAY"));
    return QString::fromUtf8(
               TestEnv::runProcess(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}, {}, {}, env).out)
        .trimmed();
}

// A property of this process's tray item, read over the bus on a connection of its own.
QVariant trayItemProperty(const QString& name)
{
    QDBusConnection probe = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("trayProbe"));
    const QDBusMessage listCall =
        QDBusMessage::createMethodCall("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                                       "org.freedesktop.DBus.Properties", "Get")
        << QStringLiteral("org.kde.StatusNotifierWatcher") << QStringLiteral("RegisteredStatusNotifierItems");
    const QDBusMessage list = probe.call(listCall);
    const QStringList items = qdbus_cast<QStringList>(list.arguments().value(0).value<QDBusVariant>().variant());
    for (const QString& item : items) {
        const QString service = item.section(QLatin1Char('/'), 0, 0);
        const QDBusReply<uint> pid = probe.interface()->servicePid(service);
        if (!pid.isValid() || pid.value() != uint(QCoreApplication::applicationPid()))
            continue;
        const QDBusMessage get = QDBusMessage::createMethodCall(service, "/StatusNotifierItem",
                                                                "org.freedesktop.DBus.Properties", "Get")
                                 << QStringLiteral("org.kde.StatusNotifierItem") << name;
        QDBusPendingCall pending = probe.asyncCall(get);
        QDBusPendingCallWatcher watcher(pending);
        QEventLoop loop;
        QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        loop.exec();
        if (!pending.isFinished() || pending.isError())
            return {};
        return pending.reply().arguments().value(0).value<QDBusVariant>().variant();
    }
    return {};
}

// A click in the middle of `widget`, through the display server.
void clickOn(const QWidget* widget)
{
    const QPoint at = widget->mapToGlobal(widget->rect().center());
    x11("xdotool", {"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
}

// Tab pressed until `target` has the keyboard; false when a round of the sheet never reaches it.
bool tabTo(const QWidget* target)
{
    for (int press = 0; press < 20; ++press) {
        if (QTest::qWaitFor([&] { return target->hasFocus(); }, 300))
            return true;
        x11("xdotool", {"key", "Tab"});
    }
    return target->hasFocus();
}

// The keyboard is in `sheet`, on a control a person can see.
bool keyboardIsOnAShownPartOf(const QWidget* sheet)
{
    const QWidget* focus = QApplication::focusWidget();
    return QApplication::activeWindow() == sheet
        && (focus == nullptr || (focus->window() == sheet && focus->isVisible()));
}

// The project "Site" in `repo`, the only one in the store.
Project addSite(AppObjects& objects, const GitFixture& repo)
{
    Project project;
    project.id = QUuid::createUuid();
    project.name = QStringLiteral("Site");
    project.path = repo.path();
    project.createdAt = QDateTime::currentDateTimeUtc();
    objects.context().projectStore->setProjects({project});
    return project;
}

// The project "Site" with a changed page, the only one in the store; show() opens the main window on the display.
struct ChangedSite {
    GitFixture repo;
    AppObjects objects;
    Project project;
    UpdateChecker updates{QUrl(), QStringLiteral("1.0")};
    std::unique_ptr<AppShell> shell;

    ChangedSite()
    {
        repo.commitFile(QStringLiteral("index.html"), "<p>hi</p>\n", QStringLiteral("First"));
        repo.write(QStringLiteral("index.html"), "<p>changed</p>\n");
        project = addSite(objects, repo);
    }
    AppContext& context() { return objects.context(); }
    MainWindow* window() const { return shell->mainWindow(); }
    // False when the window never became the active one.
    bool show()
    {
        shell = std::make_unique<AppShell>(context(), &updates);
        shell->showMainWindow();
        return QTest::qWaitForWindowActive(window());
    }
    // False when the project's screen never saw the changed file.
    bool openProject()
    {
        context().navigation->navigate(NavigationDestination::project(project.id));
        return QTest::qWaitFor([&] { return !context().folderWatcher->currentStatus().changedFiles.isEmpty(); },
                               20000);
    }
};

// Calls `seen` at each expose of `window` that shows it, before the window paints for it.
class ExposeWatch : public QObject {
public:
    ExposeWatch(QWindow* window, std::function<void()> seen) : m_seen(std::move(seen))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed())
            m_seen();
        return false;
    }

private:
    std::function<void()> m_seen;
};

// Once armed, holds the window's next frame back for `ms`: what changed then is painted late.
class FrameHold : public QObject {
public:
    FrameHold(QWidget* window, int ms) : m_window(window), m_ms(ms) { window->installEventFilter(this); }
    void arm() { m_armed = true; }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::UpdateRequest || !std::exchange(m_armed, false))
            return false;
        QTimer::singleShot(m_ms, m_window, [window = m_window] {
            QCoreApplication::postEvent(window, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
        });
        return true;
    }

private:
    QWidget* m_window;
    int m_ms;
    bool m_armed = false;
};

// Holds every git run this process starts until release(): git opens its trace (GIT_TRACE2_EVENT, set until the
// holder goes) first thing, and the trace is a pipe nobody reads until then.
class HeldGit {
public:
    HeldGit()
    {
        if (::mkfifo(QFile::encodeName(m_pipe).constData(), 0600) == 0)
            qputenv("GIT_TRACE2_EVENT", QFile::encodeName(m_pipe));
    }
    ~HeldGit()
    {
        qunsetenv("GIT_TRACE2_EVENT");
        release();
        (void)TestSupport::waitUntilGitIsIdle();
        m_stop = true;
        // A writer of its own wakes the reader wherever it waits (opening, or reading); it sees the end and stops.
        while (!m_done) {
            const int fd = ::open(QFile::encodeName(m_pipe).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
            QThread::msleep(1);
        }
        m_reader.join();
    }
    HeldGit(const HeldGit&) = delete;
    HeldGit& operator=(const HeldGit&) = delete;

    bool holds() const { return qEnvironmentVariableIsSet("GIT_TRACE2_EVENT"); }
    void release()
    {
        if (m_reader.joinable())
            return;
        m_reader = std::thread([this] {
            while (!m_stop) {
                const int fd = ::open(QFile::encodeName(m_pipe).constData(), O_RDONLY);
                char bytes[4096];
                while (fd >= 0 && ::read(fd, bytes, sizeof bytes) > 0) {
                }
                if (fd >= 0)
                    ::close(fd);
            }
            m_done = true;
        });
    }

private:
    QTemporaryDir m_folder;
    QString m_pipe = m_folder.filePath(QStringLiteral("trace"));
    std::atomic<bool> m_stop = false;
    std::atomic<bool> m_done = false;
    std::thread m_reader;
};

} // namespace

class WindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        TestEnv::isolateProcess();
        // Past the first run: the welcome tour would take the focus from the window.
        AppSettings settings;
        settings.setHasSeenOnboarding(true);
        QVERIFY2(QSystemTrayIcon::isSystemTrayAvailable(), "the test environment's tray is not on the bus");
    }

    // The window's title and sizes as the window manager sees them; closing it keeps the process and the tray,
    // and the tray's "Open VimboKelve" brings it back.
    void windowOnTheDesktop()
    {
        AppObjects objects;
        UpdateChecker updates(QUrl(), QStringLiteral("1.0"));
        AppShell shell(objects.context(), &updates);
        MainWindow* window = shell.mainWindow();
        shell.showMainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const QString id = QString::number(window->winId());

        QTRY_VERIFY(x11("xprop", {"-id", id, "_NET_WM_NAME"}).endsWith(QStringLiteral("\"VimboKelve\"")));
        QCOMPARE(window->size(), QSize(1300, 750));
        QVERIFY(x11("xdotool", {"getwindowgeometry", id}).contains(QStringLiteral("Geometry: 1300x750")));

        // The window manager keeps the window at its smallest size and lets it grow.
        x11("xdotool", {"windowsize", id, "600", "400"});
        QTRY_COMPARE(window->size(), QSize(1100, 650));
        x11("xdotool", {"windowsize", id, "1400", "820"});
        QTRY_COMPARE(window->size(), QSize(1400, 820));

        QSignalSpy quit(&shell, &AppShell::quitting);
        x11("wmctrl", {"-i", "-c", id});
        QTRY_VERIFY(!window->isVisible());
        QCOMPARE(quit.count(), 0);
        QVERIFY(shell.trayIcon() != nullptr && shell.trayIcon()->isVisible());
        QCOMPARE(trayItemProperty(QStringLiteral("Status")).toString(), QStringLiteral("Active"));

        shell.trayIcon()->contextMenu()->findChild<QAction*>(QStringLiteral("trayOpen"))->trigger();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const QString shownId = QString::number(window->winId());
        QTRY_COMPARE(x11("xdotool", {"search", "--onlyvisible", "--name", "^VimboKelve$"}), shownId);
        QTRY_COMPARE(activeWindow(), shownId);
        QCOMPARE(window->size(), QSize(1400, 820));
    }

    // A start reads the keyring once the window is drawn and the project it opens has its rows painted: the keyring's
    // library and first round trips stay out of those frames. The secrets then arrive. The project's git runs are
    // held until the window has been drawn a while, so its rows come well after the first frame, and the frame that
    // paints them is held back 40 ms.
    void keyringReadAfterTheFirstRows()
    {
        GitFixture repo;
        repo.commitFile(QStringLiteral("index.html"), "<p>hi</p>\n", QStringLiteral("First"));
        AppObjects objects(nullptr, AppSettings::SecretsRead::whenAsked);
        AppContext& context = objects.context();
        addSite(objects, repo);
        UpdateChecker updates(QUrl(), QStringLiteral("1.0"));
        HeldGit held;
        QVERIFY(held.holds());
        AppShell shell(context, &updates, nullptr, QStringLiteral("vimbokelve://open/Site"));
        std::optional<bool> askedAtFirstFrame, askedAtRows, askedAtRowsFrame;
        FrameHold hold(shell.mainWindow(), 40);
        connect(context.folderWatcher, &FolderWatcher::commitLogChanged, this, [&] {
            if (!askedAtRows && !context.folderWatcher->commitLog().isEmpty()) {
                askedAtRows = context.settings->secretsRequested();
                hold.arm();
            }
        });
        connect(shell.mainWindow(), &MainWindow::framePainted, this, [&] {
            if (askedAtRows && !askedAtRowsFrame)
                askedAtRowsFrame = context.settings->secretsRequested();
        });
        shell.start();
        ExposeWatch watch(shell.mainWindow()->windowHandle(), [&] {
            if (!askedAtFirstFrame)
                askedAtFirstFrame = context.settings->secretsRequested();
        });
        QVERIFY(QTest::qWaitForWindowExposed(shell.mainWindow()));
        QTest::qWait(200);
        QVERIFY(context.folderWatcher->isLoading());
        QVERIFY(!context.settings->secretsRequested());
        held.release();
        QTRY_VERIFY_WITH_TIMEOUT(context.settings->isLoaded(), 20000);
        QCOMPARE(askedAtFirstFrame, std::optional(false));
        QCOMPARE(askedAtRows, std::optional(false));
        QCOMPARE(askedAtRowsFrame, std::optional(false));
        context.folderWatcher->stopWatching();
        QVERIFY(TestSupport::waitUntilGitIsIdle());
    }

    // The window shows the program's own copy of its icon until the first rows are drawn: the desktop theme's
    // (here one that has it) is looked up after them, its first look-up reading the theme's index.
    void themeIconAfterTheFirstRows()
    {
        const QString name = QStringLiteral("org.vimbokelve.VimboKelve");
        QTemporaryDir themes;
        QVERIFY(QDir(themes.path()).mkpath(QStringLiteral("hicolor/scalable/apps")));
        QFile index(themes.filePath(QStringLiteral("hicolor/index.theme")));
        QVERIFY(index.open(QIODevice::WriteOnly));
        index.write("[Icon Theme]\nName=Hicolor\nDirectories=scalable/apps\n\n"
                    "[scalable/apps]\nSize=48\nMinSize=8\nMaxSize=512\nType=Scalable\n");
        index.close();
        QVERIFY(QFile::copy(QStringLiteral(":/vimbokelve/icons/%1.svg").arg(name),
                            themes.filePath(QStringLiteral("hicolor/scalable/apps/%1.svg").arg(name))));
        const QStringList searched = QIcon::themeSearchPaths();
        QIcon::setThemeSearchPaths(QStringList{themes.path()} + searched);
        const auto restore = qScopeGuard([&] { QIcon::setThemeSearchPaths(searched); });
        QCOMPARE(AppShell::icon(name).name(), name);

        GitFixture repo;
        repo.commitFile(QStringLiteral("index.html"), "<p>hi</p>\n", QStringLiteral("First"));
        AppObjects objects;
        AppContext& context = objects.context();
        addSite(objects, repo);
        UpdateChecker updates(QUrl(), QStringLiteral("1.0"));
        AppShell shell(context, &updates, nullptr, QStringLiteral("vimbokelve://open/Site"));
        MainWindow* window = shell.mainWindow();
        QVERIFY(!window->windowIcon().isNull());
        std::optional<QString> atRowsFrame;
        connect(window, &MainWindow::framePainted, this, [&] {
            if (!atRowsFrame && window->windowHandle()->isExposed() && !context.folderWatcher->isLoading()
                && !context.folderWatcher->commitLog().isEmpty())
                atRowsFrame = window->windowIcon().name();
        });
        shell.start();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTRY_VERIFY_WITH_TIMEOUT(atRowsFrame.has_value(), 20000);
        QCOMPARE(*atRowsFrame, QString());
        QTRY_COMPARE_WITH_TIMEOUT(window->windowIcon().name(), name, 5000);

        // A window that goes while the look-up waits for the screen's entrance takes the wait with it.
        {
            AppShell early(context, &updates, nullptr, QStringLiteral("vimbokelve://open/Site"));
            bool rowsFrame = false;
            connect(early.mainWindow(), &MainWindow::framePainted, this, [&] {
                rowsFrame = rowsFrame || !context.folderWatcher->commitLog().isEmpty();
            });
            early.start();
            QVERIFY(QTest::qWaitForWindowExposed(early.mainWindow()));
            QTRY_VERIFY_WITH_TIMEOUT(rowsFrame, 20000);
        }
        QTest::qWait(Motion::screen.durationMs() + 200);
        context.folderWatcher->stopWatching();
        QVERIFY(TestSupport::waitUntilGitIsIdle());
    }

    // The welcome tour of a first start leaves the window free: no modal window blocks it, Ctrl+Q quits from
    // the tour, the sidebar divider moves, and closing the window closes the tour.
    void welcomeTourLeavesTheWindowFree()
    {
        AppObjects objects;
        objects.context().settings->setHasSeenOnboarding(false);
        UpdateChecker updates(QUrl(), QStringLiteral("1.0"));
        AppShell shell(objects.context(), &updates);
        MainWindow* window = shell.mainWindow();
        shell.showMainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QPointer<QDialog> tour;
        QTRY_VERIFY((tour = window->findChild<QDialog*>(QStringLiteral("welcomeSheet"))) && tour->isVisible());
        QVERIFY(QTest::qWaitForWindowActive(tour));
        QCOMPARE(QGuiApplication::modalWindow(), nullptr);
        QCOMPARE(QApplication::activeModalWidget(), nullptr);

        // The divider is dragged on the display, through the window manager, as a person would.
        auto* content = qobject_cast<ContentView*>(window->centralWidget());
        QVERIFY(content);
        const int before = content->sidebarWidth();
        const QPoint grip = content->divider()->mapToGlobal(content->divider()->rect().center());
        x11("xdotool", {"mousemove", QString::number(grip.x()), QString::number(grip.y()), "mousedown", "1"});
        x11("xdotool", {"mousemove", QString::number(grip.x() + 20), QString::number(grip.y()), "mousemove",
                        QString::number(grip.x() + 40), QString::number(grip.y()), "mouseup", "1"});
        QTRY_COMPARE(content->sidebarWidth(), before + 40);

        QSignalSpy quit(&shell, &AppShell::quitting);
        QTest::keyClick(tour, Qt::Key_Q, Qt::ControlModifier);
        QCOMPARE(quit.count(), 1);

        x11("wmctrl", {"-i", "-c", QString::number(window->winId())});
        QTRY_VERIFY(!window->isVisible());
        QTRY_VERIFY(tour.isNull() || !tour->isVisible());
        objects.context().settings->setHasSeenOnboarding(true);
    }

    // A sheet is a dialog of the main window: transient for it, centred on it, window-modal, not minimisable.
    void sheetsBelongToTheWindow()
    {
        ChangedSite site;
        QVERIFY(site.show());
        AppShell& shell = *site.shell;
        MainWindow* window = site.window();
        QVERIFY(site.openProject());

        shell.action(QStringLiteral("whatChanged"))->trigger();
        QDialog* sheet = nullptr;
        QTRY_VERIFY((sheet = qobject_cast<QDialog*>(QApplication::activeModalWidget())) != nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        QCOMPARE(sheet->parentWidget(), window);
        QCOMPARE(sheet->windowModality(), Qt::WindowModal);
        const QString sheetId = QString::number(sheet->winId());
        const QString windowId = QString::number(window->winId(), 16);
        QTRY_VERIFY(x11("xprop", {"-id", sheetId, "WM_TRANSIENT_FOR"}).endsWith(QStringLiteral("0x") + windowId));
        QTRY_VERIFY(x11("xprop", {"-id", sheetId, "_NET_WM_WINDOW_TYPE"}).contains(QStringLiteral("_NET_WM_WINDOW_TYPE_DIALOG")));
        QVERIFY(x11("xprop", {"-id", sheetId, "_NET_WM_STATE"}).contains(QStringLiteral("_NET_WM_STATE_MODAL")));
        // The window manager is told the sheet offers no minimising of its own (the functions of the Motif
        // hints leave out "minimize", 8).
        const QStringList motif = x11("xprop", {"-id", sheetId, "_MOTIF_WM_HINTS"}).section(u'=', 1).split(u',');
        QVERIFY(motif.size() >= 2);
        QVERIFY(motif[0].trimmed().toUInt(nullptr, 16) & 1);
        QCOMPARE(motif[1].trimmed().toUInt(nullptr, 16) & 8, 0u);
        // Centred over the window, not over the screen.
        QTRY_VERIFY(qAbs(sheet->frameGeometry().center().x() - window->frameGeometry().center().x()) <= 2);
        sheet->reject();
    }

    // The kelve-it sheet opens over its window, whole on the screen with its title bar: by Ctrl+S, by Ctrl+S a
    // moment after another sheet closed (the moments that made a sheet open at the screen's corner), and growing
    // with a private key's warning over a window that reaches below the screen.
    void kelveSheetOpensWholeOverTheWindow_data()
    {
        QTest::addColumn<bool>("afterAnotherSheet");
        QTest::addColumn<bool>("lowWithAKey");
        QTest::newRow("Ctrl+S") << false << false;
        QTest::newRow("Ctrl+S right after another sheet closed") << true << false;
        QTest::newRow("a private key, the window reaching below the screen") << true << true;
    }
    void kelveSheetOpensWholeOverTheWindow()
    {
        QFETCH(bool, afterAnotherSheet);
        QFETCH(bool, lowWithAKey);
        ChangedSite site;
        if (lowWithAKey)
            site.repo.write(QStringLiteral("deploy"), "-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEAAAAA\n"
                                                      "-----END OPENSSH PRIVATE KEY-----\n");
        AppContext& context = site.context();
        context.settings->setHasConfirmedSnapshotIdentity(true);
        QVERIFY(site.show());
        AppShell& shell = *site.shell;
        MainWindow* window = site.window();
        const QString windowId = QString::number(window->winId());
        if (lowWithAKey) {
            const QRect screen = window->screen()->availableGeometry();
            // Its lower part below the screen's edge.
            x11("xdotool", {"windowmove", windowId, "x", QString::number(screen.bottom() - 500)});
            QTRY_VERIFY(window->geometry().bottom() > screen.bottom());
        }
        QVERIFY(site.openProject());

        // The moment between the close and the key decides where the window system would have put the sheet.
        const QList<int> pauses = afterAnotherSheet ? QList<int>{60, 90, 105, 120, 135, 150, 180, 210} : QList<int>{0};
        for (const int pause : pauses) {
            if (afterAnotherSheet) {
                shell.action(QStringLiteral("whatChanged"))->trigger();
                QDialog* other = nullptr;
                QTRY_VERIFY((other = qobject_cast<QDialog*>(QApplication::activeModalWidget())) != nullptr);
                QTRY_COMPARE(activeWindow(), QString::number(other->winId()));
                x11("xdotool", {"key", "Escape"});
                QTest::qWait(pause);
            }
            // A key sent before the window is active again reaches no window (a slow machine takes longer).
            QTRY_COMPARE(activeWindow(), windowId);
            x11("xdotool", {"key", "ctrl+s"});
            KelveItSheet* sheet = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT(
                (sheet = qobject_cast<KelveItSheet*>(QApplication::activeModalWidget())) != nullptr, 20000);
            QTRY_VERIFY_WITH_TIMEOUT(sheet->composer()->isOpeningDone(), 20000);
            QTRY_COMPARE(activeWindow(), QString::number(sheet->winId()));
            if (lowWithAKey)
                QTRY_VERIFY(sheet->findChild<QWidget*>(QStringLiteral("privateFileWarning"))->isVisible());
            const ShownWindow main = shownOnDisplay(window->winId());
            const QRect screen = window->screen()->geometry();
            // Where it settles once the window manager has framed it and the sheet has its height.
            QTRY_VERIFY2(screen.contains(shownOnDisplay(sheet->winId()).frame()),
                         qPrintable(QStringLiteral("off the screen after a pause of %1 ms").arg(pause)));
            const ShownWindow shown = shownOnDisplay(sheet->winId());
            QVERIFY(shown.frameOffset.y() > 0); // a title bar, on the screen
            QVERIFY2(qAbs(shown.client.center().x() - main.client.center().x()) <= 1,
                     qPrintable(QStringLiteral("not over its window after a pause of %1 ms").arg(pause)));
            QVERIFY(main.client.contains(shown.client.center()));
            sheet->reject();
            QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
        }
    }

    // Tab through the window after a click on a project, on the real display: down the sidebar as it reads (the
    // projects before the entries under them), then the project screen's toolbar.
    void tabGoesDownTheSidebarThenToTheToolbar()
    {
        ChangedSite site;
        const Project& project = site.project;
        AppContext& context = site.context();
        QVERIFY(site.show());
        MainWindow* window = site.window();
        auto* sidebar = window->findChild<SidebarView*>();
        QTRY_VERIFY(sidebar->projectItem(project.id) != nullptr);
        clickOn(sidebar->projectItem(project.id));
        QTRY_VERIFY_WITH_TIMEOUT(!context.folderWatcher->currentStatus().changedFiles.isEmpty(), 20000);
        QTRY_COMPARE(activeWindow(), QString::number(window->winId()));

        const QStringList expected = {"addMenuButton", "Site",     "Glossary",      "Settings",     "Send Feedback",
                                      "showInFileManager", "moreButton", "tryIdeaButton", "kelveItButton"};
        QStringList reached;
        for (int press = 0; press < expected.size(); ++press) {
            x11("xdotool", {"key", "Tab"});
            const QString want = expected[press];
            const auto name = [](const QWidget* w) {
                if (!w)
                    return QString();
                if (auto* item = qobject_cast<const ProjectSidebarItem*>(w))
                    return item->project().name;
                if (auto* item = qobject_cast<const SidebarItem*>(w))
                    return item->label();
                return w->objectName();
            };
            static_cast<void>(QTest::qWaitFor([&] { return name(QApplication::focusWidget()) == want; }, 2000));
            reached.append(name(QApplication::focusWidget()));
        }
        QCOMPARE(reached, expected);
    }

    // A filled note the person is expected to replace or extend takes what is typed at its end: the kelve sheet's
    // suggested description, and the saved one under "Edit message".
    void filledNotesTakeTypingAtTheirEnd()
    {
        ChangedSite site;
        AppContext& context = site.context();
        context.settings->setHasConfirmedSnapshotIdentity(true);
        QVERIFY(site.show());
        AppShell& shell = *site.shell;
        QVERIFY(site.openProject());

        shell.action(QStringLiteral("kelveIt"))->trigger();
        KelveItSheet* sheet = nullptr;
        QTRY_VERIFY((sheet = qobject_cast<KelveItSheet*>(QApplication::activeModalWidget())) != nullptr);
        QVERIFY(QTest::qWaitForWindowActive(sheet));
        QTRY_VERIFY_WITH_TIMEOUT(sheet->composer()->isOpeningDone(), 20000);
        const QString suggested = sheet->composer()->message();
        QVERIFY(!suggested.isEmpty());
        QTRY_COMPARE(activeWindow(), QString::number(sheet->winId()));
        x11("xdotool", {"type", "--delay", "30", " now"});
        QTRY_COMPARE(sheet->composer()->message(), suggested + QStringLiteral(" now"));

        sheet->composer()->kelve();
        QTRY_VERIFY_WITH_TIMEOUT(sheet->isComplete(), 20000);
        auto* edit = sheet->findChild<QAbstractButton*>(QStringLiteral("editMessage"));
        QTRY_VERIFY(edit && edit->isVisible());
        clickOn(edit);
        auto* editor = sheet->findChild<QPlainTextEdit*>(QStringLiteral("amendEditor"));
        QTRY_VERIFY(editor->isVisible() && editor->hasFocus());
        x11("xdotool", {"type", "--delay", "30", " again"});
        QTRY_COMPARE(editor->toPlainText(), suggested + QStringLiteral(" now again"));
        sheet->reject();
    }

    // A click on the main window behind a sheet leaves the keyboard with the sheet: what is typed next goes into
    // the sheet, and nothing reaches the window behind it.
    void sheetKeepsTheKeyboard()
    {
        ChangedSite site;
        const Project& project = site.project;
        AppContext& context = site.context();
        QVERIFY(site.show());
        AppShell& shell = *site.shell;
        MainWindow* window = site.window();
        QVERIFY(site.openProject());

        shell.action(QStringLiteral("kelveIt"))->trigger();
        KelveItSheet* sheet = nullptr;
        QTRY_VERIFY((sheet = qobject_cast<KelveItSheet*>(QApplication::activeModalWidget())) != nullptr);
        QVERIFY(QTest::qWaitForWindowActive(sheet));
        QTRY_VERIFY_WITH_TIMEOUT(sheet->composer()->isOpeningDone(), 20000);
        sheet->composer()->setMessage(QString());
        const QString sheetId = QString::number(sheet->winId());
        QTRY_COMPARE(activeWindow(), sheetId);

        // The sidebar's lower end, clear of the sheet.
        const QPoint behind = window->mapToGlobal(QPoint(30, window->height() - 30));
        QVERIFY(!sheet->frameGeometry().contains(behind));
        x11("xdotool", {"mousemove", QString::number(behind.x()), QString::number(behind.y()), "click", "1"});
        QTRY_COMPARE(activeWindow(), sheetId);
        x11("xdotool", {"type", "--delay", "30", "Fixed"});
        QTRY_COMPARE(sheet->composer()->message(), QStringLiteral("Fixed"));
        QCOMPARE(context.navigation->currentDestination(), NavigationDestination::project(project.id));

        // A window manager that gives the window behind the focus as asked: the sheet takes it back.
        x11("xdotool", {"windowfocus", QString::number(window->winId())});
        QTRY_COMPARE(x11("xdotool", {"getwindowfocus"}), sheetId);
        x11("xdotool", {"type", "--delay", "30", " it"});
        QTRY_COMPARE(sheet->composer()->message(), QStringLiteral("Fixed it"));
        QCOMPARE(context.navigation->currentDestination(), NavigationDestination::project(project.id));
        sheet->reject();
    }

    // After "Saved to GitHub" Return presses "Done", wherever the keyboard was: still in the field Return saved
    // from, on "Save to GitHub" that Space pressed (hidden now), moved on with Tab, or put back by a click. The
    // keyboard never stays on a hidden control.
    void returnAfterSavingPressesDone_data()
    {
        QTest::addColumn<bool>("fromButton"); // saved by Space on "Save to GitHub", else by Return in the field
        QTest::addColumn<QString>("then");     // what the person does before Return
        for (const bool fromButton : {false, true}) {
            for (const char* then : {"nothing", "tab", "click"})
                QTest::addRow("%s, then %s", fromButton ? "button" : "field", then) << fromButton << QString(then);
        }
    }

    void returnAfterSavingPressesDone()
    {
        QFETCH(bool, fromButton);
        QFETCH(QString, then);
        FakeHttpServer api;
        Endpoints::set(QStringLiteral("githubWebHost"), QStringLiteral("github.com"));
        Endpoints::set(QStringLiteral("githubApiBase"), api.baseUrl());
        api.on("GET", "/repos/ann/site", FakeHttpServer::json(200, R"({"description":"Old","homepage":"","topics":[]})"));
        api.on("PATCH", "/repos/ann/site", FakeHttpServer::json(200, "{}"));
        GitFixture repo;
        repo.commitFile(QStringLiteral("index.html"), "<p>hi</p>\n", QStringLiteral("First"));
        AppObjects objects;
        Project project = addSite(objects, repo);
        project.remoteURL = QStringLiteral("https://github.com/ann/site.git");
        project.isSynced = true;
        objects.context().settings->setGithubToken(QStringLiteral("tok-1"));
        UpdateChecker updates(QUrl(), QStringLiteral("1.0"));
        AppShell shell(objects.context(), &updates);
        MainWindow* window = shell.mainWindow();
        shell.showMainWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QPointer<RepoDetailsSheet> sheet = new RepoDetailsSheet(objects.context(), project, window);
        sheet->open();
        QVERIFY(QTest::qWaitForWindowActive(sheet));
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->isLoading(), 20000);
        auto* description = sheet->findChild<DetailField*>(QStringLiteral("descriptionField"))->edit();
        auto* save = sheet->findChild<QAbstractButton*>(QStringLiteral("saveButton"));
        clickOn(description);
        QTRY_VERIFY(description->hasFocus());
        x11("xdotool", {"key", "End", "type", "--delay", "30", " site"});
        QTRY_COMPARE(description->text(), QStringLiteral("Old site"));
        if (fromButton) {
            QVERIFY(tabTo(save));
            x11("xdotool", {"key", "space"});
        } else {
            x11("xdotool", {"key", "Return"});
        }
        QTRY_VERIFY_WITH_TIMEOUT(sheet->isSaved(), 20000);
        QVERIFY(!save->isVisible());
        QVERIFY(keyboardIsOnAShownPartOf(sheet));

        if (then == QLatin1String("tab"))
            x11("xdotool", {"key", "Tab"});
        else if (then == QLatin1String("click"))
            clickOn(description);
        QTRY_VERIFY(keyboardIsOnAShownPartOf(sheet));
        x11("xdotool", {"key", "Return"});
        QTRY_VERIFY(sheet.isNull() || !sheet->isVisible());
        QCOMPARE(sheet.isNull() ? QDialog::Accepted : sheet->result(), QDialog::Accepted);
    }

    // A first share typed into the backup sheet: Return in the description shares, and after "Shared!" Return
    // presses "Done" with the keyboard where it was left, moved on with Tab, or after a click in the sheet.
    void returnAfterSharingPressesDone_data()
    {
        QTest::addColumn<QString>("then");
        for (const char* then : {"nothing", "tab", "click"})
            QTest::addRow("%s", then) << QString(then);
    }

    void returnAfterSharingPressesDone()
    {
        QFETCH(QString, then);
        FakeHttpServer api;
        TestEnv::pointCodeHostsAt(api.baseUrl());
        GitFixture repo;
        repo.commitFile(QStringLiteral("index.html"), "<p>hi</p>\n", QStringLiteral("First"));
        AppObjects objects;
        AppContext& context = objects.context();
        QVERIFY(QCoro::waitFor(context.settings->whenLoaded(std::chrono::seconds(20))));
        context.settings->setApiKey(QString());
        context.settings->setGithubToken(TestEnv::gitToken());
        context.settings->setGithubUsername(QStringLiteral("ann"));
        context.settings->setHasConfirmedSnapshotIdentity(true);
        Project project = addSite(objects, repo);
        project.name = TestEnv::uniqueName(QStringLiteral("Shop"));
        context.projectStore->setProjects({project});
        const QByteArray path = "/repos/ann/" + Backup::repositoryName(project.name).toUtf8();
        const QString remote = TestEnv::createHttpsRepo(QStringLiteral("ann/") + Backup::repositoryName(project.name));
        api.on("GET", path, FakeHttpServer::json(404, "{}"));
        api.on("POST", "/user/repos",
               FakeHttpServer::json(201, QJsonDocument(QJsonObject{{"clone_url", remote}}).toJson()));
        api.on("PATCH", path, FakeHttpServer::json(200, "{}"));
        api.on("PUT", path + "/topics", FakeHttpServer::json(200, "{}"));
        UpdateChecker updates(QUrl(), QStringLiteral("1.0"));
        AppShell shell(context, &updates);
        MainWindow* window = shell.mainWindow();
        shell.showMainWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QPointer<BackupSheet> sheet = new BackupSheet(context, project, BackupSheet::allSections(), window);
        sheet->open();
        QVERIFY(QTest::qWaitForWindowActive(sheet));
        auto* description = sheet->findChild<TextField*>(QStringLiteral("descriptionField"))->edit();
        QTRY_VERIFY(description->isVisible());
        clickOn(description);
        QTRY_VERIFY(description->hasFocus());
        x11("xdotool", {"type", "--delay", "30", "A shop"});
        QTRY_COMPARE(description->text(), QStringLiteral("A shop"));
        x11("xdotool", {"key", "Return"});
        QTRY_VERIFY_WITH_TIMEOUT(sheet->state().isComplete, 20000);
        QVERIFY(!description->isVisible());
        QVERIFY(keyboardIsOnAShownPartOf(sheet));

        if (then == QLatin1String("tab"))
            x11("xdotool", {"key", "Tab"});
        else if (then == QLatin1String("click"))
            clickOn(sheet->findChild<QWidget*>(QStringLiteral("sharedTitle")));
        QTRY_VERIFY(keyboardIsOnAShownPartOf(sheet));
        x11("xdotool", {"key", "Return"});
        QTRY_VERIFY(sheet.isNull() || !sheet->isVisible());
        QCOMPARE(sheet.isNull() ? QDialog::Accepted : sheet->result(), QDialog::Accepted);
    }

    // Ctrl+S a moment after an edit outside the program, before the watcher has seen it: the folder is read
    // then, and the kelve-it sheet opens with the edit in it.
    void kelveShortcutReadsTheFolder()
    {
        GitFixture repo;
        repo.commitFile(QStringLiteral("index.html"), "<p>hi</p>\n", QStringLiteral("First"));
        AppObjects objects;
        const Project project = addSite(objects, repo);
        AppContext& context = objects.context();
        // The watcher would see the edit only much later.
        context.folderWatcher->setIntervals(std::chrono::hours(1), std::chrono::hours(1));
        UpdateChecker updates(QUrl(), QStringLiteral("1.0"));
        AppShell shell(context, &updates);
        MainWindow* window = shell.mainWindow();
        shell.showMainWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        context.navigation->navigate(NavigationDestination::project(project.id));
        QTRY_VERIFY_WITH_TIMEOUT(context.folderWatcher->watchedURL() == project.path
                                     && !context.folderWatcher->isLoading(), 20000);
        QVERIFY(context.folderWatcher->currentStatus().changedFiles.isEmpty());

        repo.write(QStringLiteral("index.html"), "<p>changed</p>\n");
        QTRY_COMPARE(activeWindow(), QString::number(window->winId()));
        x11("xdotool", {"key", "ctrl+s"});
        KelveItSheet* sheet = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((sheet = qobject_cast<KelveItSheet*>(QApplication::activeModalWidget())) != nullptr,
                                 20000);
        QTRY_VERIFY_WITH_TIMEOUT(sheet->composer()->isOpeningDone(), 20000);
        QCOMPARE(context.folderWatcher->currentStatus().changedFiles.size(), 1);
        QCOMPARE(context.navigation->currentDestination(), NavigationDestination::project(project.id));
        sheet->reject();

        // With nothing to kelve the key opens nothing.
        repo.commit(QStringLiteral("Second"));
        QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
        QTRY_COMPARE(activeWindow(), QString::number(window->winId()));
        x11("xdotool", {"key", "ctrl+s"});
        // The sheet would open in the turn that reads the folder.
        QTRY_VERIFY_WITH_TIMEOUT(context.folderWatcher->currentStatus().changedFiles.isEmpty(), 20000);
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
    }

    // The tray shows the filled icon exactly while a project has unsaved files.
    void trayIconFollowsTheCounts()
    {
        GitFixture repo;
        repo.commitFile(QStringLiteral("index.html"), "<p>hi</p>\n", QStringLiteral("First"));
        AppObjects objects;
        addSite(objects, repo);
        AppContext& context = objects.context();
        UpdateChecker updates(QUrl(), QStringLiteral("1.0"));
        AppShell shell(context, &updates);
        QVERIFY(shell.trayIcon() != nullptr);
        const auto pollOnce = [&] {
            QCoro::waitFor(context.menuBarPoller->poll(context.projectStore->projects(), context.settings,
                                                       context.reminderService));
        };

        pollOnce();
        QCOMPARE(shell.trayIconName(), QStringLiteral("vimbokelve-symbolic"));
        QTRY_COMPARE(trayItemProperty(QStringLiteral("IconName")).toString(), QStringLiteral("vimbokelve-symbolic"));

        repo.write(QStringLiteral("index.html"), "<p>changed</p>\n");
        pollOnce();
        QCOMPARE(shell.trayIconName(), QStringLiteral("vimbokelve-changes-symbolic"));
        QTRY_COMPARE(trayItemProperty(QStringLiteral("IconName")).toString(),
                     QStringLiteral("vimbokelve-changes-symbolic"));

        repo.commit(QStringLiteral("Second"));
        pollOnce();
        QTRY_COMPARE(trayItemProperty(QStringLiteral("IconName")).toString(), QStringLiteral("vimbokelve-symbolic"));
    }
};

// The window needs the real X display and window manager; the tray icons come from an icon theme folder built
// from the program's own files, as an installation puts them.
int main(int argc, char* argv[])
{
    if (!TestEnv::useXDisplay())
        return 1;
    QTemporaryDir data;
    const QString source = qEnvironmentVariable("VK_SOURCE_DIR");
    const QString theme = data.path() + QStringLiteral("/icons/hicolor");
    QDir().mkpath(theme + QStringLiteral("/symbolic/apps"));
    bool copied = QFile::copy(QStringLiteral("/usr/share/icons/hicolor/index.theme"), theme + "/index.theme");
    for (const char* name : {"vimbokelve-symbolic.svg", "vimbokelve-changes-symbolic.svg"})
        copied = copied && QFile::copy(source + "/packaging/icons/" + name, theme + "/symbolic/apps/" + name);
    if (!copied) {
        std::fprintf(stderr, "could not build the icon theme folder from %s\n", qPrintable(source));
        return 1;
    }
    qputenv("XDG_DATA_DIRS", (data.path() + QStringLiteral(":/usr/share")).toUtf8());
    QApplication app(argc, argv);
    WindowTest test;
    return TestSupport::runFailingOnWarnings(&test, argc, argv);
}

#include "test_window.moc"
