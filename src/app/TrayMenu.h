#pragma once
#include <functional>

class QMenu;
class QWidget;

// The tray icon's menu: "Open VimboKelve", "Check for Updates…", a separator and "Quit".
namespace TrayMenu {

struct Actions {
    std::function<void()> open;
    std::function<void()> checkForUpdates;
    std::function<void()> quit;
};

// The caller owns the menu; its actions are named trayOpen, trayCheckForUpdates and trayQuit.
QMenu* create(Actions actions, QWidget* parent = nullptr);

} // namespace TrayMenu
