#pragma once
// The project screen on a real repository, shared by the screen's tests.
#include "support/TestEnv.h"

#include "design/AppContext.h"
#include "design/AppObjects.h"
#include "monitoring/FolderWatcher.h"
#include "screens/project/ProjectHeaderView.h"
#include "screens/project/ProjectView.h"

#include <QDialog>
#include <QtTest>
#include <memory>
#include <qcoro/qcorotask.h>

using namespace std::chrono_literals;

// The shared objects, one project and its screen, shown. The watcher polls rarely: the tests say when to look.
// The sheets the screens of a test open as plain stand-ins (set once per test case).
inline QStringList& plainSheetNames()
{
    static QStringList names;
    return names;
}

inline QDialog* plainSheet(const SheetRequest& request, const QString& name);

struct Screen {
    AppObjects objects;
    Project project;
    std::unique_ptr<ProjectView> view;

    explicit Screen(const QString& folder, bool synced = false, std::optional<QString> remote = std::nullopt,
                    AppSettings::SecretsRead secrets = AppSettings::SecretsRead::atOnce)
        : objects(nullptr, secrets)
    {
        project.id = QUuid::createUuid();
        project.name = QStringLiteral("Garden Planner");
        project.path = folder;
        project.isSynced = synced;
        project.remoteURL = std::move(remote);
        watcher()->setIntervals(1h, 100ms);
        watcher()->startWatching(folder);
        QTRY_VERIFY_WITH_TIMEOUT(!watcher()->isLoading() && !watcher()->isRefreshing() && !watcher()->isLoadingLists(), 10000);
        QCoro::waitFor(watcher()->refreshStatus());
    }
    ~Screen()
    {
        view.reset();
        watcher()->stopWatching();
    }
    AppContext& context() { return objects.context(); }
    FolderWatcher* watcher() { return objects.context().folderWatcher; }
    AppSettings* settings() { return objects.context().settings; }
    ProjectView* show()
    {
        ProjectView::SheetRoutes routes = ProjectView::defaultSheetRoutes();
        for (const QString& name : plainSheetNames())
            routes.insert(name, [name](const SheetRequest& r) { return plainSheet(r, name); });
        view = std::make_unique<ProjectView>(context(), project, nullptr, std::move(routes));
        view->resize(1100, 650);
        view->show();
        return view.get();
    }
    ProjectHeaderView* header() { return view->header(); }
    template <typename T = QWidget>
    T* find(const char* name)
    {
        return view->findChild<T*>(QString::fromLatin1(name));
    }
    // Waits until the pause of an action has ended.
    void settle()
    {
        QTRY_VERIFY_WITH_TIMEOUT(!watcher()->isPaused(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!watcher()->isRefreshing() && !watcher()->isLoadingLists(), 10000);
        QCoro::waitFor(watcher()->refreshAll());
    }
};

inline QDialog* plainSheet(const SheetRequest& request, const QString& name)
{
    auto* sheet = new QDialog(request.parent);
    sheet->setObjectName(name);
    return sheet;
}

