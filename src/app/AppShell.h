#pragma once
#include "design/AppContext.h"

#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <QString>
#include <chrono>

class Alert;
class ContentView;
class MainWindow;
class MenuBarView;
class QAction;
class QMenu;
class QSessionManager;
class Alert;
class QSystemTrayIcon;
class UpdateChecker;

// The running application around its shared objects: the main window with its menus and shortcuts, the tray
// icon, links, the start-up actions each time the window is shown, software updates and every way of quitting.
class AppShell : public QObject {
    Q_OBJECT
public:
    // `context` and `updates` outlive the shell. `startLink` is the link the program was launched with, which
    // start() opens: the window's first screen waits for it rather than being built to be replaced.
    AppShell(const AppContext& context, UpdateChecker* updates, QObject* parent = nullptr, QString startLink = {});
    ~AppShell() override;

    MainWindow* mainWindow() const;
    // Nothing where the desktop has no tray.
    QSystemTrayIcon* trayIcon() const;
    // The icon name the tray shows now: "vimbokelve-symbolic", or "vimbokelve-changes-symbolic" while any project
    // has unsaved files.
    QString trayIconName() const { return m_trayIconName; }
    static QString trayIconName(bool hasUnsavedFiles);
    static QIcon icon(const QString& name);
    // The copy of an icon built into the program.
    static QIcon builtInIcon(const QString& name);
    // The window the tray icon opens; nothing where the desktop has no tray or before the icon was first clicked.
    MenuBarView* menuBarWindow() const;
    // Opens the tray's window by the tray icon, on the icon's screen.
    void showMenuBarWindow();
    // Where a window of `size` opens by the tray icon at `icon` (global; empty where the tray doesn't tell) on a
    // screen of `screen` with `available` free of panels, the pointer at `pointer`. Without the icon's place, the
    // pointer stands for it when it is on a panel or at an edge of the screen, else the screen's corner at its panel.
    static QPoint menuBarWindowPosition(QSize size, QRect icon, QPoint pointer, QRect screen, QRect available);

    // The launch: shows the main window, the notice of a missing tray, then opens the start link; the window shows
    // the dashboard where the link shows no screen.
    void start();
    // Shows the main window and brings it to the front.
    void showMainWindow();
    // Where the desktop has no tray, says once (ever) that the window is the way in and closing it quits. The
    // notice shown, or nothing.
    Alert* noticeMissingTray();
    static Alert* createMissingTrayNotice(QWidget* parent);
    static const QString missingTrayTitle;
    static const QString missingTrayText;
    // A launch of the program handed over its link; an empty link only shows the window.
    void activate(const QString& link);
    // Brings the window forward and posts what a link of the scheme asks for; any other link does nothing.
    void handleLink(const QString& link);
    // A click on a notification: the window comes forward, at the project the notification names when it is
    // still registered.
    void openFromNotification(const QVariantMap& userInfo);
    // Posts a shortcut message ("kelveIt", "whatChanged", "backup", "search").
    void postShortcut(const QString& action);

    // Asks before quitting while projects have unsaved files; true when quitting may go on.
    bool confirmQuit();
    // While backups or publishes run: asks, then waits for them to end; true when quitting may go on.
    bool waitForRunningWork();
    // Quits after the confirmation.
    void requestQuit();

    // A check the person asked for: always answers in a window.
    void checkForUpdates();
    // Starts the quiet update check (once per process); says something only when a newer version exists.
    void startSoftwareUpdater();
    void setUpdaterStartDelay(std::chrono::milliseconds delay) { m_updaterStartDelay = delay; }

    // Menu actions by object name, for the menus' owner and tests.
    QAction* action(const QString& objectName) const;

Q_SIGNALS:
    void servicesStarted();
    // Quitting was asked for and confirmed; the application's event loop ends next.
    void quitting();
    void updaterStarted();
    // A check has ended (its window, if any, is open).
    void updateCheckFinished();

private:
    void readStartProjectSettings();
    void buildMenus();
    void buildTray();
    void buildMenuBarWindow();
    void startServices();
    void remindersEnabledChanged();
    void updateTrayIcon();
    void updateMenuStates();
    void showFolderFileNotice(const QString& sentence);
    void commitDataRequested(QSessionManager& manager);
    QAction* addAction(QMenu* menu, const QString& objectName, const QString& text, const QKeySequence& shortcut,
                       std::function<void()> trigger);
    void forwardToFocus(const char* slot);

    AppContext m_context;
    UpdateChecker* m_updates;
    QPointer<MainWindow> m_window;
    ContentView* m_content;
    QString m_startLink; // until start() opens it
    std::optional<QString> m_startFolder; // the folder of the project it opens, until start() watches it
    QPointer<Alert> m_folderFileNotice; // open while it tells of folder files that could not be written
    QPointer<Alert> m_settingsNotice;   // open while it tells that the settings file could not be written
    QSystemTrayIcon* m_tray = nullptr;
    QMenu* m_trayMenu = nullptr;
    QPointer<MenuBarView> m_menuBar;
    QString m_trayIconName;
    // Set when the window is first shown; until then quitting never asks.
    QPointer<MenuBarPoller> m_quitPoller;
    bool m_updaterStartedOnce = false;
    std::chrono::milliseconds m_updaterStartDelay{3000};
};
