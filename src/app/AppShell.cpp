#include "app/AppShell.h"

#include "app/ContentView.h"
#include "app/FolderFileNotice.h"
#include "app/LinkRouter.h"
#include "app/MainWindow.h"
#include "app/QuitConfirmation.h"
#include "app/TrayMenu.h"
#include "app/UpdatePrompt.h"
#include "design/Alert.h"
#include "design/StyledButton.h"
#include "design/ApplyAppearance.h"
#include "design/Motion.h"
#include "git/GitRepoSettings.h"
#include "monitoring/FolderWatcher.h"
#include "monitoring/KelveReminderService.h"
#include "monitoring/MenuBarPoller.h"
#include "platform/ChildProcess.h"
#include "platform/Endpoints.h"
#include "platform/Sleep.h"
#include "platform/UpdateChecker.h"
#include "platform/UserDefaults.h"
#include "platform/UserNotifications.h"
#include "projects/AppEvents.h"
#include "projects/AppSettings.h"
#include "projects/NavigationState.h"
#include "projects/ProjectStore.h"
#include "projects/RunningWork.h"
#include "screens/menubar/MenuBarView.h"
#include "screens/dashboard/WelcomeSheet.h"
#include "services/FeedbackMail.h"

#include <QApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QMenuBar>
#include <QScreen>
#include <QSessionManager>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWindow>
#include <qcoro/qcorotask.h>

namespace {

// How often, and at most how long, the start looks whether its first rows are in before what waits for them (a
// window kept off the screen has it done all the same); at most how long it then waits for the frame that paints
// them.
constexpr std::chrono::milliseconds firstRowsLook{16};
constexpr std::chrono::milliseconds firstRowsWait{5000};
constexpr std::chrono::milliseconds firstRowsFrame{100};
constexpr std::chrono::milliseconds frameLook{4};

const QString appIconName = QStringLiteral("org.vimbokelve.VimboKelve");

// What the start's first frame does not need waits for the window to be drawn with the first page of a project
// opening at start, and for the frame that paints its rows: the keyring's first read (its library loaded, a session
// opened with it, a round trip per secret), when `readSecrets`, and the desktop theme's application icon, whose
// first look-up reads the theme's index on the window's thread (the window shows the program's own copy until
// then; the look-up waits for the screen's entrance to end too). What shows a secret fills it in when it arrives.
QCoro::Task<> afterFirstRows(MainWindow* window, AppContext context, bool readSecrets)
{
    // Each wait ends inside the window's destruction when the window goes first: nothing of it is touched then.
    const auto drawn = [&] {
        const QWindow* handle = window->windowHandle();
        return handle && handle->isExposed() && !context.folderWatcher->isLoading();
    };
    if ((co_await sleepWhile([&] { return !drawn(); }, firstRowsLook, firstRowsWait, window)).ownerGone)
        co_return;
    bool painted = false;
    const QMetaObject::Connection frame =
        QObject::connect(window, &MainWindow::framePainted, window, [&painted] { painted = true; });
    if ((co_await sleepWhile([&] { return !painted; }, frameLook, firstRowsFrame, window)).ownerGone)
        co_return; // its connections went with it
    QObject::disconnect(frame);
    if (readSecrets)
        context.settings->readSecrets();
    if (!co_await sleepPrecisely(std::chrono::milliseconds(Motion::screen.durationMs()), window))
        co_return;
    // A theme without it leaves the program's copy as it is.
    if (const QIcon themed = AppShell::icon(appIconName); themed.name() == appIconName)
        window->setWindowIcon(themed);
}

} // namespace

AppShell::AppShell(const AppContext& context, UpdateChecker* updates, QObject* parent, QString startLink)
    : QObject(parent), m_context(context), m_updates(updates), m_startLink(std::move(startLink))
{
    readStartProjectSettings();
    m_context.checkForUpdates = [this] { checkForUpdates(); };
    // "Take a tour" in the settings replays the welcome tour.
    m_context.makeWelcomeTour = [settings = m_context.settings](QWidget* parent) -> QDialog* {
        return new WelcomeSheet(settings, parent);
    };
    m_window = new MainWindow();
    m_window->setAttribute(Qt::WA_DeleteOnClose, false);
    // The desktop theme's icon replaces it once the first rows are drawn (afterFirstRows).
    m_window->setWindowIcon(builtInIcon(appIconName));
    const auto first = m_startLink.isEmpty() ? ContentView::FirstScreen::now : ContentView::FirstScreen::later;
    m_content = new ContentView(m_context, m_window, first);
    m_window->setCentralWidget(m_content);
    buildMenus();
    buildTray();
    // The project actions act only on a shown project that has something for them.
    connect(m_context.navigation, &NavigationState::currentDestinationChanged, this, &AppShell::updateMenuStates);
    connect(m_context.folderWatcher, &FolderWatcher::currentStatusChanged, this, &AppShell::updateMenuStates);
    connect(m_context.folderWatcher, &FolderWatcher::watchedURLChanged, this, &AppShell::updateMenuStates);
    for (auto signal : {&AppSettings::githubTokenChanged, &AppSettings::githubUsernameChanged})
        connect(m_context.settings, signal, this, &AppShell::updateMenuStates);
    updateMenuStates();

    // With a tray the window only hides and the process lives on; without one, closing it is quitting.
    QApplication::setQuitOnLastWindowClosed(false);
    m_window->setCloseHandler([this] {
        if (m_tray != nullptr)
            return true;
        if (!confirmQuit())
            return false;
        Q_EMIT quitting();
        return true;
    });
    connect(m_window, &MainWindow::shown, this, &AppShell::startServices);
    connect(&UserNotificationCenter::shared(), &UserNotificationCenter::activated, this,
            &AppShell::openFromNotification);
    connect(this, &AppShell::quitting, QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);

    Appearance::follow(*m_context.settings);
    connect(m_context.settings, &AppSettings::appearanceModeChanged, this,
            [this] { m_context.settings->applyAppearance(); });
    connect(m_context.settings, &AppSettings::kelveRemindersEnabledChanged, this,
            &AppShell::remindersEnabledChanged);
    connect(m_context.menuBarPoller, &MenuBarPoller::projectStatusesChanged, this, &AppShell::updateTrayIcon);
    connect(m_context.projectStore, &ProjectStore::folderFileNotSaved, this, &AppShell::showFolderFileNotice);
    connect(UserDefaults::writeWatch(), &UserDefaults::WriteWatch::notSaved, this, [this] {
        if (m_settingsNotice || !m_window)
            return;
        m_settingsNotice = FolderFileNotice::createSettingsAlert(m_window);
        m_settingsNotice->open();
    });
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::commitDataRequest, this, &AppShell::commitDataRequested,
                Qt::DirectConnection);
}

AppShell::~AppShell()
{
    delete m_menuBar;
    delete m_tray;
    delete m_trayMenu;
    delete m_window;
}

MainWindow* AppShell::mainWindow() const
{
    return m_window;
}

QSystemTrayIcon* AppShell::trayIcon() const
{
    return m_tray;
}

QString AppShell::trayIconName(bool hasUnsavedFiles)
{
    return hasUnsavedFiles ? QStringLiteral("vimbokelve-changes-symbolic") : QStringLiteral("vimbokelve-symbolic");
}

QIcon AppShell::icon(const QString& name)
{
    // The installed icon theme first; the copy built into the program where it is not installed.
    return QIcon::fromTheme(name, builtInIcon(name));
}

QIcon AppShell::builtInIcon(const QString& name)
{
    return QIcon(QStringLiteral(":/vimbokelve/icons/%1.svg").arg(name));
}

QAction* AppShell::addAction(QMenu* menu, const QString& objectName, const QString& text,
                             const QKeySequence& shortcut, std::function<void()> trigger)
{
    QAction* action = menu->addAction(text);
    action->setObjectName(objectName);
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    connect(action, &QAction::triggered, this, [trigger = std::move(trigger)] { trigger(); });
    return action;
}

QAction* AppShell::action(const QString& objectName) const
{
    return m_window->menuBar()->findChild<QAction*>(objectName);
}

void AppShell::updateMenuStates()
{
    const bool onProject = m_context.navigation->currentDestination().kind == NavigationDestination::Kind::project
        && m_context.folderWatcher->watchedURL().has_value();
    const bool hasChanges = onProject && !m_context.folderWatcher->currentStatus().changedFiles.isEmpty();
    // Kelve It reads the folder when asked: a change the watcher has not seen yet counts too.
    action(QStringLiteral("kelveIt"))->setEnabled(onProject);
    action(QStringLiteral("whatChanged"))->setEnabled(hasChanges);
    action(QStringLiteral("backup"))->setEnabled(onProject && m_context.settings->isGitHubConnected());
    action(QStringLiteral("search"))->setEnabled(onProject);
}

void AppShell::forwardToFocus(const char* slot)
{
    // Only a control that edits text has the slot; a row or a button with the focus takes no edit command.
    QWidget* focus = QApplication::focusWidget();
    if (focus != nullptr && focus->metaObject()->indexOfSlot((QByteArray(slot) + "()").constData()) >= 0)
        QMetaObject::invokeMethod(focus, slot);
}

void AppShell::buildMenus()
{
    QMenuBar* bar = m_window->menuBar();

    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("fileMenu"));
    addAction(file, QStringLiteral("kelveIt"), QStringLiteral("Kelve It"), QKeySequence(Qt::CTRL | Qt::Key_S),
              [this] { postShortcut(QStringLiteral("kelveIt")); });
    addAction(file, QStringLiteral("whatChanged"), QStringLiteral("What Changed"),
              QKeySequence(Qt::CTRL | Qt::Key_D), [this] { postShortcut(QStringLiteral("whatChanged")); });
    addAction(file, QStringLiteral("backup"), QStringLiteral("Back It Up"), QKeySequence(Qt::CTRL | Qt::Key_B),
              [this] { postShortcut(QStringLiteral("backup")); });
    file->addSeparator();
    addAction(file, QStringLiteral("settings"), QStringLiteral("Settings…"), QKeySequence(Qt::CTRL | Qt::Key_Comma),
              [this] { Q_EMIT m_context.events->navigateToSettings({}); })
        ->setMenuRole(QAction::PreferencesRole);
    file->addSeparator();
    QAction* quit = addAction(file, QStringLiteral("quit"), QStringLiteral("Quit"), QKeySequence(Qt::CTRL | Qt::Key_Q),
                              [this] { requestQuit(); });
    quit->setMenuRole(QAction::QuitRole);
    // Quitting works from any window of the application that no question blocks (the welcome tour too).
    quit->setShortcutContext(Qt::ApplicationShortcut);

    // The standard edit actions work on the focused text field; the field's own key handling comes first.
    QMenu* edit = bar->addMenu(QStringLiteral("&Edit"));
    edit->setObjectName(QStringLiteral("editMenu"));
    addAction(edit, QStringLiteral("undo"), QStringLiteral("Undo"), QKeySequence::Undo,
              [this] { forwardToFocus("undo"); });
    addAction(edit, QStringLiteral("redo"), QStringLiteral("Redo"), QKeySequence::Redo,
              [this] { forwardToFocus("redo"); });
    edit->addSeparator();
    addAction(edit, QStringLiteral("cut"), QStringLiteral("Cut"), QKeySequence::Cut,
              [this] { forwardToFocus("cut"); });
    addAction(edit, QStringLiteral("copy"), QStringLiteral("Copy"), QKeySequence::Copy,
              [this] { forwardToFocus("copy"); });
    addAction(edit, QStringLiteral("paste"), QStringLiteral("Paste"), QKeySequence::Paste,
              [this] { forwardToFocus("paste"); });
    addAction(edit, QStringLiteral("selectAll"), QStringLiteral("Select All"), QKeySequence::SelectAll,
              [this] { forwardToFocus("selectAll"); });
    edit->addSeparator();
    addAction(edit, QStringLiteral("search"), QStringLiteral("Search Timeline"), QKeySequence(Qt::CTRL | Qt::Key_F),
              [this] { postShortcut(QStringLiteral("search")); });

    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("helpMenu"));
    addAction(help, QStringLiteral("sendFeedback"), QStringLiteral("Send Feedback..."), {},
              [] { FeedbackMail::open(QStringLiteral("VimboKelve Beta Feedback")); });
    addAction(help, QStringLiteral("reportBug"), QStringLiteral("Report a Bug..."), {},
              [] { FeedbackMail::open(QStringLiteral("VimboKelve Bug Report")); });
    help->addSeparator();
    addAction(help, QStringLiteral("help"), QStringLiteral("VimboKelve Help"), {}, [] {
        const QUrl page(Endpoints::helpPage(), QUrl::StrictMode);
        if (page.isValid())
            QDesktopServices::openUrl(page);
    });
    help->addSeparator();
    addAction(help, QStringLiteral("checkForUpdates"), QStringLiteral("Check for Updates…"), {},
              [this] { checkForUpdates(); });
    addAction(help, QStringLiteral("about"), QStringLiteral("About VimboKelve"), {},
              [this] { UpdatePrompt::showAbout(m_window, m_updates->currentVersion()); })
        ->setMenuRole(QAction::AboutRole);
}

void AppShell::showFolderFileNotice(const QString& sentence)
{
    // One alert at a time: a later failure joins the one shown.
    if (m_folderFileNotice) {
        const QString shown = m_folderFileNotice->informativeText();
        if (!shown.contains(sentence))
            m_folderFileNotice->setInformativeText(shown + QStringLiteral("\n\n") + sentence);
        return;
    }
    m_folderFileNotice = FolderFileNotice::createAlert(sentence, m_window);
    m_folderFileNotice->open();
}

void AppShell::buildTray()
{
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    m_tray = new QSystemTrayIcon();
    m_tray->setObjectName(QStringLiteral("trayIcon"));
    m_tray->setToolTip(QStringLiteral("VimboKelve"));
    // The update check is offered only where the build names an update feed.
    const bool updateFeed = m_updates->isConfigured();
    m_trayMenu = TrayMenu::create({[this] { showMainWindow(); },
                                   [this] {
                                       showMainWindow();
                                       Q_EMIT m_context.events->navigateToSettings({});
                                   },
                                   updateFeed ? std::function<void()>([this] { checkForUpdates(); }) : nullptr,
                                   [this] { requestQuit(); }});
    m_tray->setContextMenu(m_trayMenu);
    updateTrayIcon();

    // A click on the icon opens the project list (built at the first click); it closes once it loses focus.
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            showMenuBarWindow();
    });
    m_tray->show();
}

MenuBarView* AppShell::menuBarWindow() const
{
    return m_menuBar;
}

void AppShell::buildMenuBarWindow()
{
    const bool updateFeed = m_updates->isConfigured();
    MenuBarView::Actions actions;
    actions.showMainWindow = [this] {
        if (!m_menuBar.isNull())
            m_menuBar->hide();
        showMainWindow();
    };
    if (updateFeed) {
        actions.checkForUpdates = [this] {
            if (!m_menuBar.isNull())
                m_menuBar->hide();
            checkForUpdates();
        };
    }
    actions.quit = [this] {
        if (!m_menuBar.isNull())
            m_menuBar->hide();
        requestQuit();
    };
    m_menuBar = new MenuBarView(m_context, std::move(actions));
    m_menuBar->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    m_menuBar->setWindowTitle(QStringLiteral("VimboKelve projects"));
}

QPoint AppShell::menuBarWindowPosition(QSize size, QRect icon, QPoint pointer, QRect screen, QRect available)
{
    constexpr int gap = 4;
    constexpr int edgeBand = 32; // a panel that hides itself reserves no room
    QRect anchor = icon;
    if (anchor.isEmpty()) {
        const bool onPanel = !available.contains(pointer) || pointer.x() < screen.left() + edgeBand
            || pointer.x() > screen.right() - edgeBand || pointer.y() < screen.top() + edgeBand
            || pointer.y() > screen.bottom() - edgeBand;
        if (onPanel) {
            anchor = QRect(pointer, QSize(1, 1));
        } else {
            // The tray sits in the panel that reserves the most room; at the top where none does.
            const int top = available.top() - screen.top();
            const int bottom = screen.bottom() - available.bottom();
            const int left = available.left() - screen.left();
            const int right = screen.right() - available.right();
            const int most = std::max({top, bottom, left, right});
            if (most == 0 || top == most)
                anchor = QRect(available.right(), screen.top(), 1, top);
            else if (bottom == most)
                anchor = QRect(available.right(), available.bottom() + 1, 1, bottom);
            else if (left == most)
                anchor = QRect(screen.left(), available.bottom(), left, 1);
            else
                anchor = QRect(available.right() + 1, available.bottom(), right, 1);
        }
    }
    // Below an icon in the upper half of the screen, above one in the lower half; centred on it, on the screen.
    int x = anchor.center().x() - size.width() / 2;
    int y = anchor.center().y() < available.center().y() ? anchor.bottom() + 1 + gap : anchor.top() - gap - size.height();
    x = std::clamp(x, available.left(), std::max(available.left(), available.right() + 1 - size.width()));
    y = std::clamp(y, available.top(), std::max(available.top(), available.bottom() + 1 - size.height()));
    return {x, y};
}

void AppShell::showMenuBarWindow()
{
    if (m_tray == nullptr)
        return;
    if (m_menuBar.isNull())
        buildMenuBarWindow();
    m_menuBar->adjustSize();
    const QSize size = m_menuBar->sizeHint().expandedTo(m_menuBar->size());
    const QRect icon = m_tray != nullptr ? m_tray->geometry() : QRect();
    const QPoint pointer = QCursor::pos();
    const QScreen* screen = QGuiApplication::screenAt(icon.isEmpty() ? pointer : icon.center());
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    if (screen != nullptr)
        m_menuBar->move(menuBarWindowPosition(size, icon, pointer, screen->geometry(), screen->availableGeometry()));
    m_menuBar->show();
    m_menuBar->raise();
    m_menuBar->activateWindow();
}

void AppShell::updateTrayIcon()
{
    const QString name = trayIconName(m_context.menuBarPoller->hasUnkelvedChanges());
    if (name == m_trayIconName)
        return;
    m_trayIconName = name;
    if (m_tray != nullptr)
        m_tray->setIcon(icon(name));
}

const QString AppShell::missingTrayTitle = QStringLiteral("Your desktop has no system tray");
const QString AppShell::missingTrayText = QString::fromUtf8(
    "VimboKelve usually waits in the system tray and keeps an eye on your projects from there. Your desktop "
    "doesn\u2019t show one, so this window is the way in. Closing it quits VimboKelve.");

Alert* AppShell::noticeMissingTray()
{
    if (m_tray != nullptr)
        return nullptr;
    const auto defaults = UserDefaults::open();
    const QString key = QStringLiteral("vimbokelve.desktop.hasSeenMissingTrayNotice");
    if (defaults->value(key, false).toBool())
        return nullptr;
    defaults->setValue(key, true);
    UserDefaults::save(*defaults);
    Alert* alert = createMissingTrayNotice(m_window);
    alert->open();
    return alert;
}

Alert* AppShell::createMissingTrayNotice(QWidget* parent)
{
    auto* alert = new Alert(parent);
    alert->setObjectName(QStringLiteral("missingTrayNotice"));
    alert->setSymbol(QStringLiteral("info.circle.fill"), Palette::info);
    alert->setWindowTitle(missingTrayTitle);
    alert->setText(missingTrayTitle);
    alert->setInformativeText(missingTrayText);
    alert->setDefaultButton(alert->addButton(QStringLiteral("OK"), Alert::Role::accept));
    return alert;
}

// The settings listing of the project a start link opens, the first run in its folder, is read while the window is
// built: its first page's runs then start as the project is opened, not once the screen has been built and painted.
void AppShell::readStartProjectSettings()
{
    if (m_startLink.isEmpty() || !LinkRouter::isOwnLink(m_startLink))
        return;
    const std::optional<LinkRequest> request = LinkRouter::route(m_startLink, m_context.projectStore->projects());
    if (!request || request->kind != LinkRequest::Kind::navigateToProject)
        return;
    if (const std::optional<Project> project = m_context.projectStore->project(request->projectId)) {
        GitService::readSettingsAhead(project->path);
        m_startFolder = project->path;
    }
}

void AppShell::start()
{
    // The start link's project starts its first page's reads before the window is shown, so that they run while
    // it is shown and painted. The settings listing read ahead is taken first if it is back: the reads then start
    // at once instead of at the event loop's next turn.
    if (const std::optional<QString> folder = std::exchange(m_startFolder, std::nullopt)) {
        ChildProcess::runPostedWork();
        m_context.folderWatcher->startWatching(*folder);
    }
    showMainWindow();
    noticeMissingTray();
    if (!m_startLink.isEmpty())
        handleLink(std::exchange(m_startLink, {}));
    m_content->showFirstDestination();
    afterFirstRows(m_window, m_context, !m_context.settings->secretsRequested());
}

void AppShell::showMainWindow()
{
    if (m_window->isMinimized())
        m_window->showNormal();
    else
        m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void AppShell::activate(const QString& link)
{
    if (link.isEmpty())
        showMainWindow();
    else
        handleLink(link);
}

void AppShell::handleLink(const QString& link)
{
    if (!LinkRouter::isOwnLink(link))
        return;
    showMainWindow();
    if (const std::optional<LinkRequest> request = LinkRouter::route(link, m_context.projectStore->projects()))
        LinkRouter::post(*m_context.events, *request);
}

void AppShell::openFromNotification(const QVariantMap& userInfo)
{
    showMainWindow();
    const QUuid id(userInfo.value(QStringLiteral("projectId")).toString());
    if (id.isNull() || !m_context.projectStore->project(id))
        return;
    LinkRequest request;
    request.kind = LinkRequest::Kind::navigateToProject;
    request.projectId = id;
    LinkRouter::post(*m_context.events, request);
}

void AppShell::postShortcut(const QString& action)
{
    Q_EMIT m_context.events->shortcut({{AppEvents::action, action}});
}

void AppShell::startServices()
{
    m_quitPoller = m_context.menuBarPoller;
    m_context.settings->applyAppearance();
    if (m_context.settings->kelveRemindersEnabled()) {
        UserNotificationCenter::shared().requestAuthorization();
        m_context.reminderService->start(m_context.projectStore, m_context.settings);
    }
    QTimer::singleShot(m_updaterStartDelay, this, &AppShell::startSoftwareUpdater);
    // Every showing restarts the count of unsaved files (its start ends a loop that runs). It starts a turn later:
    // a project opened right after the window shows (a link given at start) is then being read, and the count
    // waits for its first page instead of reading every project beside it.
    m_context.menuBarPoller->followWatcher(m_context.folderWatcher);
    QTimer::singleShot(0, m_context.menuBarPoller,
                       [poller = m_context.menuBarPoller, store = m_context.projectStore, settings = m_context.settings,
                        reminders = m_context.reminderService] { poller->start(store, settings, reminders); });
    Q_EMIT servicesStarted();
}

void AppShell::remindersEnabledChanged()
{
    if (m_context.settings->kelveRemindersEnabled()) {
        UserNotificationCenter::shared().requestAuthorization();
        m_context.reminderService->start(m_context.projectStore, m_context.settings);
    } else {
        m_context.reminderService->stop();
    }
}

bool AppShell::waitForRunningWork()
{
    RunningWork& work = RunningWork::shared();
    if (work.isIdle())
        return true;
    QWidget* parent = m_window && m_window->isVisible() ? m_window.data() : nullptr;
    std::unique_ptr<Alert> ask(QuitConfirmation::createRunningAlert(work.items(), parent));
    ask->setAttribute(Qt::WA_DeleteOnClose, false); // read after it closes
    ask->setWindowModality(Qt::ApplicationModal);
    // Work that ends while the question is open leaves nothing to ask.
    const QMetaObject::Connection ended = connect(&work, &RunningWork::idle, ask.get(), [&ask] { ask->reject(); });
    ask->exec();
    disconnect(ended);
    if (work.isIdle())
        return true;
    if (!QuitConfirmation::isQuitWhenDone(*ask))
        return false;
    std::unique_ptr<Alert> waiting(QuitConfirmation::createWaitingAlert(parent));
    waiting->setAttribute(Qt::WA_DeleteOnClose, false);
    waiting->setWindowModality(Qt::ApplicationModal);
    connect(&work, &RunningWork::idle, waiting.get(), [&waiting] { waiting->accept(); });
    waiting->exec();
    return work.isIdle();
}

bool AppShell::confirmQuit()
{
    // Backups and publishes under way end first, whatever else is asked.
    if (!waitForRunningWork())
        return false;
    if (m_quitPoller.isNull())
        return true;
    const int count = m_quitPoller->unkelvedProjectCount();
    if (count <= 0)
        return true;
    QWidget* parent = m_window->isVisible() ? m_window.data() : nullptr;
    std::unique_ptr<Alert> alert(QuitConfirmation::createAlert(count, parent));
    alert->setAttribute(Qt::WA_DeleteOnClose, false); // read after it closes
    alert->setWindowModality(Qt::ApplicationModal);
    alert->exec();
    return QuitConfirmation::isQuitAnyway(*alert);
}

void AppShell::requestQuit()
{
    if (confirmQuit())
        Q_EMIT quitting();
}

void AppShell::commitDataRequested(QSessionManager& manager)
{
    // The session is ending: ask like any other quit, when the session lets us.
    if (manager.allowsInteraction()) {
        const bool quit = confirmQuit();
        manager.release();
        if (!quit)
            manager.cancel();
    }
}

void AppShell::checkForUpdates()
{
    [](QPointer<AppShell> self) -> QCoro::Task<> {
        const UpdateCheckResult result = co_await self->m_updates->check();
        if (self.isNull())
            co_return;
        UpdatePrompt::show(self->m_window, result, self->m_updates->currentVersion());
        Q_EMIT self->updateCheckFinished();
    }(this);
}

void AppShell::startSoftwareUpdater()
{
    if (m_updaterStartedOnce)
        return;
    m_updaterStartedOnce = true;
    Q_EMIT updaterStarted();
    if (!m_updates->isConfigured())
        return;
    [](QPointer<AppShell> self) -> QCoro::Task<> {
        const UpdateCheckResult result = co_await self->m_updates->check();
        if (self.isNull())
            co_return;
        if (result.status == UpdateCheckResult::Status::available)
            UpdatePrompt::show(self->m_window, result, self->m_updates->currentVersion());
        Q_EMIT self->updateCheckFinished();
    }(this);
}
