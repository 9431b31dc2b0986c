#pragma once
// What the benchmarks of the real window share: the X display, an isolated home, the application's names, and the
// main window with its objects.
#include "BenchSupport.h"
#include "app/AppShell.h"
#include "app/MainWindow.h"
#include "app/ProjectSidebarItem.h"
#include "app/SidebarView.h"
#include "design/AppContext.h"
#include "design/AppObjects.h"
#include "monitoring/FolderWatcher.h"
#include "platform/UpdateChecker.h"
#include "projects/AppSettings.h"
#include "projects/ProjectStore.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QTest>
#include <cstdio>

namespace BenchWindow {

// Runs `body(app)` in an application on the X display, with a home of its own and the names the program gives
// itself (so its settings are where it keeps them); without a display says why and returns 2.
template <typename Body>
int run(int argc, char** argv, Body body)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "needs an X display: run bench/window-bench.sh\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    TestEnv::isolateProcess();
    Bench::isolateGit(qEnvironmentVariable("HOME"));
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("VimboKelve"));
    QApplication::setOrganizationDomain(QStringLiteral("vimbokelve.org"));
    return body(app);
}

// The one project the program starts with, "History" at `folder`; the welcome tour seen, so no window of it comes
// in front of the main window.
inline void registerHistory(const QString& folder)
{
    ProjectStore store;
    for (const Project& project : store.projects())
        store.removeProject(project.id);
    store.addProject(QStringLiteral("History"), folder);
    AppSettings().setHasSeenOnboarding(true);
}

// As run(), with the session bus this runs on (dbus-run-session) kept for the programs the benchmark starts, as on
// a desktop; without one the program would start a bus of its own on the X display.
template <typename Body>
int runOnSessionBus(int argc, char** argv, Body body)
{
    const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    return run(argc, argv, [&](QApplication& app) {
        if (!bus.isEmpty())
            qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
        return body(app);
    });
}

// The application's objects and its main window, shown on the screen. The update check is not configured, so it
// never asks the network.
struct Window {
    AppObjects objects;
    UpdateChecker updates{QUrl(), QStringLiteral("0")};
    AppShell shell{objects.context(), &updates};

    Window()
    {
        shell.showMainWindow();
        if (!QTest::qWaitForWindowExposed(shell.mainWindow()))
            qFatal("the window was not shown");
    }

    FolderWatcher* watcher() { return objects.context().folderWatcher; }

    // The sidebar's item of the project `id`.
    ProjectSidebarItem* projectItem(const QUuid& id)
    {
        auto* sidebar = shell.mainWindow()->findChild<SidebarView*>();
        ProjectSidebarItem* item = sidebar ? sidebar->projectItem(id) : nullptr;
        if (!item)
            qFatal("no project in the sidebar");
        return item;
    }

    // Waits (two minutes at most) until the open project's history is read and the watcher has nothing running.
    void waitForWatcher(int checkMs = 20)
    {
        FolderWatcher* w = watcher();
        Bench::waitFor(
            [&] {
                return !w->commitLog().isEmpty() && !w->isLoading() && !w->isRefreshing() && !w->isLoadingLists();
            },
            120000, checkMs);
    }
};

} // namespace BenchWindow
