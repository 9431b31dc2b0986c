#pragma once
#include "monitoring/ProjectCache.h"

#include <QObject>
#include <functional>

class AppEvents;
class QDialog;
class QWidget;
class AppSettings;
class FolderWatcher;
class HintState;
class KelveReminderService;
class MenuBarPoller;
class NavigationState;
class ProjectStore;

// The shared objects of the running application. The shell builds them once and hands this context to every
// screen and sheet in its constructor; no widget reaches a shared object any other way. The pointers are not
// owned here.
struct AppContext {
    AppSettings* settings = nullptr;
    ProjectStore* projectStore = nullptr;
    MenuBarPoller* menuBarPoller = nullptr;
    KelveReminderService* reminderService = nullptr;
    NavigationState* navigation = nullptr;
    FolderWatcher* folderWatcher = nullptr;
    AppEvents* events = nullptr;
    HintState* hints = nullptr;
    ProjectCache* projectCache = nullptr; // the watcher's snapshots of recently left projects
    std::function<void()> checkForUpdates; // asks the software updater to check now; empty without one
    std::function<QDialog*(QWidget* parent)> makeWelcomeTour; // the welcome tour over `parent`; empty without one
};
