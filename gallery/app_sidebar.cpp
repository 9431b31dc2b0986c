// The main window's content and its sidebar: no projects, a flat list of rows in every state, groups, renaming,
// the open project's Editions, the questions it asks and its context menus.
#include "Gallery.h"

#include "app/ContentView.h"
#include "app/SidebarDialogs.h"
#include "app/SidebarEditionList.h"
#include "app/SidebarView.h"
#include "design/Alert.h"
#include "design/AppContext.h"
#include "design/AppObjects.h"
#include "monitoring/FolderWatcher.h"
#include "monitoring/MenuBarPoller.h"
#include "projects/AppSettings.h"
#include "projects/NavigationState.h"
#include "projects/ProjectStore.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QMenu>
#include <QTimer>
#include <QHBoxLayout>
#include <QProcess>
#include <QTemporaryDir>
#include <qcoro/qcorotask.h>

namespace {

// A repository folder that lives as long as the page; `changed` leaves a file that is not kelved.
QString repository(QObject* owner, bool changed)
{
    // QTemporaryDir is not a QObject and cannot take a parent, so the owner's destroyed signal
    // deletes it, and its destructor removes the folder. The returned path is good only while the
    // owner lives.
    auto* dir = new QTemporaryDir();
    QObject::connect(owner, &QObject::destroyed, [dir] { delete dir; });
    // execute() blocks until git has finished, so the folder is already a repository when the path
    // is returned.
    QProcess::execute(QStringLiteral("git"), {QStringLiteral("init"), QStringLiteral("-q"), dir->path()});
    // An untracked file is enough for git to report a change, so this repository needs no commit.
    // Without `changed` it stays empty.
    if (changed) {
        QFile file(dir->filePath(QStringLiteral("notes.txt")));
        if (file.open(QIODevice::WriteOnly))
            file.write("unsaved\n");
    }
    return dir->path();
}

// A repository with its main line and three Editions (in progress, live, archived); the main line is checked out.
QString editionsRepository(QObject* owner)
{
    // Same lifetime rule as repository(): the folder goes when the owner is destroyed.
    auto* dir = new QTemporaryDir();
    QObject::connect(owner, &QObject::destroyed, [dir] { delete dir; });
    const QString path = dir->path();
    Gallery::git(path, {QStringLiteral("init"), QStringLiteral("-q")});
    Gallery::writeFile(path, QStringLiteral("index.html"), "<h1>Bakery</h1>\n");
    Gallery::git(path, {QStringLiteral("add"), QStringLiteral("-A")});
    // The commit has to come before the branches, because git can't create a branch while there is
    // no commit for it to point at.
    Gallery::git(path, {QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("Start")});
    const struct {
        const char* branch;
        const char* name;
        const char* status;
    } editions[] = {{"release/summer-menu", "Summer Menu", "in_progress"},
                    {"release/spring-sale", "Spring Sale", "live"},
                    {"release/winter-2023", "Winter 2023", "archived"}};
    for (const auto& e : editions) {
        const QString branch = QString::fromLatin1(e.branch);
        // `git branch` creates the branch without checking it out, so all three Editions start at
        // the "Start" commit and the main line stays current.
        Gallery::git(path, {QStringLiteral("branch"), branch});
        // The name and the status are kept in the repository's own git config, under the branch:
        // for the first one, branch.release/summer-menu.description becomes "Summer Menu". They
        // vanish with the temporary folder.
        Gallery::git(path, {QStringLiteral("config"), QStringLiteral("branch.") + branch + QStringLiteral(".description"),
                            QString::fromLatin1(e.name)});
        Gallery::git(path, {QStringLiteral("config"), QStringLiteral("branch.") + branch + QStringLiteral(".vimboStatus"),
                            QString::fromLatin1(e.status)});
    }
    return path;
}

// The context is held by value, but the settings, stores and pollers reached through it belong to
// the AppObjects under `root`. A Page can be copied freely, yet its context must not be used after
// the root is deleted.
struct Page {
    QWidget* root;
    AppContext context;
};

// A page widget owning its shared objects.
Page page(const QSize& size)
{
    auto* root = new QWidget;
    root->setFixedSize(size);
    auto* objects = new AppObjects(root);
    return {root, objects->context()};
}

// Builds a project in memory only; the caller puts it into a store. The id is new on each call, so
// pages find their projects by position in the list and never by a fixed id.
Project project(const QString& name, const QString& path, int kelvedMinutesAgo)
{
    Project p;
    p.id = QUuid::createUuid();
    p.name = name;
    p.path = path;
    p.createdAt = QDateTime::currentDateTimeUtc().addDays(-30);
    // Zero means kelved just now, and a negative number leaves the time unset, which stands for
    // never kelved.
    if (kelvedMinutesAgo >= 0)
        p.lastKelvedAt = QDateTime::currentDateTimeUtc().addSecs(-60 * kelvedMinutesAgo);
    return p;
}

// Rows of every kind: open with fresh changes, pinned and backed up, stale changes, a backup error, published,
// a missing folder.
QList<Project> sampleProjects(QObject* owner, AppSettings* settings)
{
    settings->setGithubToken(QStringLiteral("token"));
    settings->setGithubUsername(QStringLiteral("sam"));
    settings->setFtpHost(QStringLiteral("ftp.example.org"));
    settings->setFtpUsername(QStringLiteral("sam"));
    settings->setFtpPassword(QStringLiteral("secret"));
    // The order is part of the contract, since pages pick rows by index: 1 is the project that
    // gets opened, 2 is renamed, 4 is dragged, and 3, 4 and 5 are put into groups. Add new samples
    // at the end.
    QList<Project> list;
    Project portfolio = project(QStringLiteral("Portfolio Site"), repository(owner, true), 12);
    portfolio.isPinned = true;
    portfolio.isSynced = true;
    // Equal times mean that nothing has been kelved since the last backup.
    portfolio.lastBackedUpAt = portfolio.lastKelvedAt;
    list.append(portfolio);
    Project shop = project(QStringLiteral("Bakery Shop"), repository(owner, true), 5);
    shop.isSynced = true;
    list.append(shop);
    // 60 * 26 minutes is 26 hours, so this project was last kelved a little over a day ago.
    list.append(project(QStringLiteral("Thesis Chapter Drafts and Notes for the Spring Term"),
                        repository(owner, true), 60 * 26));
    Project blog = project(QStringLiteral("Travel Blog"), repository(owner, false), 60 * 24 * 3);
    blog.lastBackupError = QStringLiteral("Authentication failed");
    list.append(blog);
    // Kelved 12 days ago and published 2 days ago, so the published copy is newer than the last
    // kelve.
    Project recipes = project(QStringLiteral("Recipes"), repository(owner, false), 60 * 24 * 12);
    recipes.lastPublishedAt = QDateTime::currentDateTimeUtc().addDays(-2);
    list.append(recipes);
    // The path names no folder and -1 leaves the project never kelved.
    list.append(project(QStringLiteral("Old Photos"), QStringLiteral("/nonexistent/old-photos"), -1));
    return list;
}

// Builds a page around one sidebar. `fill` prepares the stores and may also create the sidebar
// through the reference, which it must do when it has to call methods on it. If it leaves the
// pointer null, a plain sidebar is created afterwards.
QWidget* sidebarPage(const std::function<void(Page&, SidebarView*&)>& fill)
{
    Page p = page({280, 640});
    auto* layout = new QHBoxLayout(p.root);
    layout->setContentsMargins(0, 0, 0, 0);
    SidebarView* sidebar = nullptr;
    // This runs before the default sidebar is built, so that sidebar starts from stores that are
    // already filled.
    fill(p, sidebar);
    if (sidebar == nullptr)
        sidebar = new SidebarView(p.context, 280, p.root);
    layout->addWidget(sidebar);
    return p.root;
}

// Fills the page in a fixed order: projects into the store, then a finished poll of their folders,
// then navigation to Bakery Shop at index 1. Call it before creating a sidebar that should start
// from this state.
void withSamples(Page& p)
{
    const QList<Project> list = sampleProjects(p.root, p.context.settings);
    p.context.projectStore->setProjects(list);
    // waitFor() runs a local event loop until the poll task is done, so the code after it never
    // works with a half-finished poll.
    QCoro::waitFor(p.context.menuBarPoller->poll(list, nullptr, nullptr));
    p.context.navigation->navigate(NavigationDestination::project(list.at(1).id));
}

// `fill` does nothing here, so sidebarPage() creates the sidebar on stores to which the page has
// added no project.
VK_GALLERY_PAGE("app-sidebar-empty", [](const GalleryContext&) -> QWidget* {
    return sidebarPage([](Page&, SidebarView*&) {});
});

VK_GALLERY_PAGE("app-sidebar-projects", [](const GalleryContext&) -> QWidget* {
    return sidebarPage([](Page& p, SidebarView*&) { withSamples(p); });
});

VK_GALLERY_PAGE("app-sidebar-groups", [](const GalleryContext&) -> QWidget* {
    return sidebarPage([](Page& p, SidebarView*&) {
        withSamples(p);
        // This is a copy. The group ids set on it below reach the store only through the second
        // setProjects() call.
        QList<Project> list = p.context.projectStore->projects();
        const ProjectGroup clients{QUuid::createUuid(), QStringLiteral("Clients"), 1, true};
        const ProjectGroup archive{QUuid::createUuid(), QStringLiteral("Archive"), 2, false};
        // The groups go in before the projects that refer to them, so the store never holds a
        // project whose group it doesn't know.
        p.context.projectStore->setGroups({clients, archive});
        // Clients gets Bakery Shop, the open project, and Recipes; Archive gets Travel Blog and
        // Old Photos. Portfolio Site and the thesis stay ungrouped, so the page shows rows both
        // inside and outside groups.
        list[1].groupId = clients.id;
        list[4].groupId = clients.id;
        list[3].groupId = archive.id;
        list[5].groupId = archive.id;
        p.context.projectStore->setProjects(list);
    });
});

// A project on its way into a group: its row dimmed, the group's header lit.
VK_GALLERY_PAGE("app-sidebar-drag", [](const GalleryContext&) -> QWidget* {
    return sidebarPage([](Page& p, SidebarView*& sidebar) {
        withSamples(p);
        const ProjectGroup clients{QUuid::createUuid(), QStringLiteral("Clients"), 1, true};
        p.context.projectStore->setGroups({clients});
        // The drag calls need a sidebar to act on, so it is created here. Assigning it through the
        // reference stops sidebarPage() from making a second one.
        sidebar = new SidebarView(p.context, 280, p.root);
        // No mouse events are involved: the drag is started on Recipes and moved over the group by
        // direct calls. No drop follows, so the state in between stays on screen.
        sidebar->beginDrag(p.context.projectStore->projects().at(4).id);
        sidebar->groupDropEntered(clients.id);
    });
});

// The dialog itself is the page. It takes a Project and not the app's context, so no stores,
// repository or sidebar are needed.
VK_GALLERY_PAGE("app-sidebar-dialog-remove-fork", [](const GalleryContext& c) -> QWidget* {
    Project fork;
    fork.name = QStringLiteral("Bakery Shop");
    fork.isForked = true;
    fork.forkedFromOwner = QStringLiteral("ana");
    fork.remoteURL = QStringLiteral("https://github.com/sam/bakery-shop.git");
    return SidebarDialogs::removeFork(fork, SidebarDialogs::gitHubRepository(fork), c.naming, nullptr);
});

VK_GALLERY_PAGE("app-sidebar-dialog-remove", [](const GalleryContext&) -> QWidget* {
    Project shop;
    shop.name = QStringLiteral("Bakery Shop");
    return SidebarDialogs::removeProject(shop, nullptr);
});

VK_GALLERY_PAGE("app-sidebar-dialog-delete-group", [](const GalleryContext&) -> QWidget* {
    return SidebarDialogs::deleteGroup({QUuid::createUuid(), QStringLiteral("Clients"), 1, true}, nullptr);
});

// The sidebar with groups and the context menu of `kind` ("projectRow" or "groupSection") open on its first one.
QWidget* contextMenuPage(const QString& kind, const QString& menuName)
{
    return sidebarPage([kind, menuName](Page& p, SidebarView*& sidebar) {
        withSamples(p);
        QList<Project> list = p.context.projectStore->projects();
        const ProjectGroup clients{QUuid::createUuid(), QStringLiteral("Clients"), 1, true};
        p.context.projectStore->setGroups({clients});
        // Recipes moves into Clients, so the group has a row in it when its menu opens.
        list[4].groupId = clients.id;
        p.context.projectStore->setProjects(list);
        sidebar = new SidebarView(p.context, 280, p.root);
        // The timer below fires after sidebarPage() has returned, when `p` and the `sidebar`
        // reference no longer exist. The pointers are copied into locals so the callback can
        // capture them by value.
        QWidget* root = p.root;
        SidebarView* view = sidebar;
        // The zero timer waits for the event loop, by which time the sidebar has been put into the
        // page's layout. With the view as context object, the callback is dropped if the view is
        // destroyed first.
        QTimer::singleShot(0, view, [root, view, kind, menuName] {
            // findChild() matches the object name and returns the first hit. `kind` must name a
            // widget that exists in this sidebar, because the target is used straight away.
            QWidget* target = view->findChild<QWidget*>(kind);
            const QPoint at(40, 12);
            // The event carries the same point twice, in the target's coordinates and in screen
            // coordinates, so both have to be derived from `at`.
            QContextMenuEvent event(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
            // sendEvent() returns only after the event has been handled, so the menu can be looked
            // up on the next line. If no menu has that name, the page shows the sidebar alone.
            QCoreApplication::sendEvent(target, &event);
            if (auto* menu = view->findChild<QMenu*>(menuName))
                Gallery::showMenu(root, menu, target);
        });
    });
}

VK_GALLERY_PAGE("app-sidebar-project-menu",
                [](const GalleryContext&) { return contextMenuPage(QStringLiteral("projectRow"), QStringLiteral("projectContextMenu")); });
VK_GALLERY_PAGE("app-sidebar-group-menu",
                [](const GalleryContext&) { return contextMenuPage(QStringLiteral("groupSection"), QStringLiteral("groupContextMenu")); });

VK_GALLERY_PAGE("app-sidebar-dialog-folder-not-found", [](const GalleryContext&) -> QWidget* {
    Project gone;
    gone.name = QStringLiteral("Old Photos");
    return SidebarDialogs::folderNotFound(gone, nullptr);
});

VK_GALLERY_PAGE("app-sidebar-renaming", [](const GalleryContext&) -> QWidget* {
    return sidebarPage([](Page& p, SidebarView*& sidebar) {
        withSamples(p);
        sidebar = new SidebarView(p.context, 280, p.root);
        // Renaming is started on the view, so the sidebar must exist first. Index 2 is the thesis
        // project, the longest name in the list.
        sidebar->startProjectRename(p.context.projectStore->projects().at(2).id);
    });
});

// The open project's Editions under its row, ungrouped and inside a group.
void withEditions(Page& p, bool grouped)
{
    // This repeats the steps of withSamples() because the path of project 1 has to be replaced
    // before the store, the poll and the watcher see it.
    QList<Project> list = sampleProjects(p.root, p.context.settings);
    list[1].path = editionsRepository(p.root);
    if (grouped) {
        const ProjectGroup clients{QUuid::createUuid(), QStringLiteral("Clients"), 1, true};
        p.context.projectStore->setGroups({clients});
        list[1].groupId = clients.id;
        list[4].groupId = clients.id;
    }
    p.context.projectStore->setProjects(list);
    QCoro::waitFor(p.context.menuBarPoller->poll(list, nullptr, nullptr));
    p.context.navigation->navigate(NavigationDestination::project(list.at(1).id));
    // The folder is watched before the refresh, which takes no path of its own. Waiting for the
    // refresh means the repository has been read by the time sidebarPage() creates the sidebar.
    Gallery::watch(p.context.folderWatcher, list.at(1).path);
    QCoro::waitFor(p.context.folderWatcher->refreshAll());
}

VK_GALLERY_PAGE("app-sidebar-editions", [](const GalleryContext&) -> QWidget* {
    return sidebarPage([](Page& p, SidebarView*&) { withEditions(p, false); });
});

VK_GALLERY_PAGE("app-sidebar-editions-grouped", [](const GalleryContext&) -> QWidget* {
    return sidebarPage([](Page& p, SidebarView*&) { withEditions(p, true); });
});

VK_GALLERY_PAGE("app-sidebar-dialog-edition-switch-failed", [](const GalleryContext&) -> QWidget* {
    // A real switch that git refuses: the folder is on Summer Menu with a change to a page Spring Sale holds
    // differently, and the sentence is the one the switch itself reports.
    auto* owner = new QObject;
    const QString path = editionsRepository(owner);
    // The commit made here gives Spring Sale a different index.html from the "Start" version that
    // Summer Menu still has.
    Gallery::git(path, {QStringLiteral("switch"), QStringLiteral("-q"), QStringLiteral("release/spring-sale")});
    Gallery::writeFile(path, QStringLiteral("index.html"), "<h1>Spring Sale</h1>\n");
    Gallery::git(path, {QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-am"), QStringLiteral("Sale page")});
    // The tree is clean after the commit, so this switch goes through. The edit that follows is
    // left uncommitted, and switching back would overwrite it, which is what makes git refuse.
    Gallery::git(path, {QStringLiteral("switch"), QStringLiteral("-q"), QStringLiteral("release/summer-menu")});
    Gallery::writeFile(path, QStringLiteral("index.html"), "<h1>Summer Menu</h1>\n");
    const std::optional<QString> sentence =
        QCoro::waitFor(switchEditionPaused(nullptr, QStringLiteral("release/spring-sale"), path));
    Edition spring;
    spring.displayName = QStringLiteral("Spring Sale");
    Alert* alert = SidebarDialogs::editionSwitchFailed(spring, sentence.value_or(QString()), nullptr);
    // The repository had to exist before the alert, because the alert needs the sentence. From
    // here the owner belongs to the alert, so the folder is removed when the alert is destroyed.
    owner->setParent(alert);
    return alert;
});

VK_GALLERY_PAGE("app-main-window-content", [](const GalleryContext&) -> QWidget* {
    Page p = page({1100, 650});
    // The samples are loaded and the project is opened before ContentView is built, so it starts
    // with a current destination.
    withSamples(p);
    auto* layout = new QHBoxLayout(p.root);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ContentView(p.context, p.root));
    // The content shows its first destination without watching it (the app opens on the dashboard): the page
    // watches the open project as a click on its row would, and reads its history and status before the picture.
    const NavigationDestination open = p.context.navigation->currentDestination();
    // The lookup gives nothing when the destination's project is not in the store, and then no
    // folder is watched.
    if (const auto project = p.context.projectStore->project(open.projectId))
        Gallery::watch(p.context.folderWatcher, project->path);
    return p.root;
});

} // namespace

// A failure whose reply from the server runs long: the first lines in a box that scrolls, every line selectable.
VK_GALLERY_PAGE("app-sidebar-dialog-failure-long-reply", [](const GalleryContext&) -> QWidget* {
    QString reply = QStringLiteral("GitHub answered: 502 Bad Gateway. The server sent this page:\n\n");
    for (int line = 1; line <= 60; ++line)
        reply += QStringLiteral("<div class=\"error-detail\">upstream request %1 timed out after 30000 ms "
                                "(edge fra-04, trace 6c1f%2)</div>\n")
                     .arg(line)
                     .arg(line * 7919, 6, 16, QLatin1Char('0'));
    return SidebarDialogs::failure(QStringLiteral("Couldn’t remove the GitHub copy"), reply, nullptr);
});
