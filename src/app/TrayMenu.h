#pragma once
#include <functional>

class QMenu;
class QWidget;

// The tray icon's menu offers what the menu-bar window's footer offers: "Open VimboKelve", "Settings", "Check for
// Updates…" (only with its action), a separator and "Quit VimboKelve".
namespace TrayMenu {

struct Actions {
    std::function<void()> open;
    std::function<void()> settings;
    std::function<void()> checkForUpdates;
    std::function<void()> quit;
};

// The caller owns the menu; its actions are named trayOpen, traySettings, trayCheckForUpdates and trayQuit.
QMenu* create(Actions actions, QWidget* parent = nullptr);

} // namespace TrayMenu
