// The dashboard (first run with its card and tour, empty, with projects, a refused folder), the welcome tour's
// pages, the glossary and the tray's project window, empty and full.
#include "Gallery.h"

#include "design/AppContext.h"
#include "monitoring/MenuBarPoller.h"
#include "projects/AppSettings.h"
#include "projects/ProjectStore.h"
#include "design/Motion.h"
#include "screens/dashboard/DashboardCards.h"
#include "screens/dashboard/DashboardView.h"
#include "screens/dashboard/GlossaryView.h"
#include "screens/menubar/MenuBarView.h"
#include "screens/dashboard/WelcomeSheet.h"
#include "design/AppObjects.h"
#include "design/HintState.h"

#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QTimer>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTemporaryDir>
#include <qcoro/qcorotask.h>

namespace {

// Builds gallery pages for the dashboard, the tour, the glossary and the tray window from real
// views on made-up data. The dashboard, tour and tray builders call page() first, which resets the
// settings and the store, then load samples if wanted and create the view last, so it starts from
// finished data. The root widget owns the shared objects and the temporary repositories, so a
// Page's context is valid only while its root lives. Hover pages send their enter event from a
// zero timer, once the page has been assembled.
struct Page {
    QWidget* root;
    AppContext context;
};

// A page of `size` owning its shared objects; the settings start at the page's naming level.
Page page(const GalleryContext& c, QSize size, bool firstRun, bool gitHub = false)
{
    auto* root = new QWidget;
    root->setFixedSize(size);
    auto* objects = new AppObjects(root);
    // This is a reference, so the hints set below go into the shared context itself and are also
    // part of the copy returned in the Page.
    AppContext& context = objects->context();
    context.hints = new HintState(root);
    context.settings->setNamingStyle(c.naming);
    context.settings->setHasSeenOnboarding(!firstRun);
    // Without GitHub the values are written as empty and not skipped, so nothing already in the
    // settings can show up on the page.
    context.settings->setGithubToken(gitHub ? QStringLiteral("token") : QString());
    context.settings->setGithubUsername(gitHub ? QStringLiteral("sam") : QString());
    // The store is emptied explicitly, so the page starts without projects whatever the store held
    // before.
    context.projectStore->setProjects({});
    context.projectStore->setGroups({});
    return {root, context};
}

// A repository folder that lives as long as `owner`, with `changed` files not kelved.
QString repository(QObject* owner, int changed)
{
    // The folder is deleted with `owner`, through its destroyed signal, since QTemporaryDir can't
    // have a QObject parent.
    auto* dir = new QTemporaryDir();
    QObject::connect(owner, &QObject::destroyed, [dir] { delete dir; });
    Gallery::git(dir->path(), {QStringLiteral("init"), QStringLiteral("-q")});
    Gallery::writeFile(dir->path(), QStringLiteral("index.html"), "<h1>Hi</h1>\n");
    Gallery::git(dir->path(), {QStringLiteral("add"), QStringLiteral("-A")});
    // After this commit the tree is clean, so the files written below are the only changes. With
    // `changed` at 3 these are page-0.html, page-1.html and page-2.html; at 0 nothing is left to
    // kelve.
    Gallery::git(dir->path(), {QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("Start")});
    for (int i = 0; i < changed; ++i)
        Gallery::writeFile(dir->path(), QStringLiteral("page-%1.html").arg(i), "<p>new</p>\n");
    return dir->path();
}

// A negative `kelvedMinutesAgo` leaves the project never kelved; zero means just now.
Project project(const QString& name, const QString& path, int kelvedMinutesAgo)
{
    Project p;
    p.id = QUuid::createUuid();
    p.name = name;
    p.path = path;
    p.createdAt = QDateTime::currentDateTimeUtc().addDays(-40);
    if (kelvedMinutesAgo >= 0)
        p.lastKelvedAt = QDateTime::currentDateTimeUtc().addSecs(-60 * kelvedMinutesAgo);
    return p;
}

// Five projects with a group, published and backed-up marks and a never-kelved one.
QList<Project> samples(Page& p, bool withChanges, bool homePaths)
{
    // The group is stored here, but the projects are only returned: the caller has to pass them to
    // setProjects(). Keep Bakery Shop at index 2, since menuBar() makes that project the active
    // one.
    const ProjectGroup clients{QUuid::createUuid(), QStringLiteral("Clients"), 1, true};
    p.context.projectStore->setGroups({clients});
    QList<Project> list;
    // With changes on, Portfolio Site gets three changed files and Bakery Shop one; the other
    // three repositories stay clean in both cases.
    Project portfolio = project(QStringLiteral("Portfolio Site"), repository(p.root, withChanges ? 3 : 0), 12);
    portfolio.isPinned = true;
    portfolio.isSynced = true;
    portfolio.lastPublishedAt = QDateTime::currentDateTimeUtc().addDays(-1);
    list << portfolio;
    list << project(QStringLiteral("Garden Planner"), repository(p.root, 0), -1);
    Project shop = project(QStringLiteral("Bakery Shop"), repository(p.root, withChanges ? 1 : 0), 5);
    shop.isSynced = true;
    shop.groupId = clients.id;
    list << shop;
    list << project(QStringLiteral("Thesis Chapter Drafts and Notes for the Spring Term"), repository(p.root, 0), 60 * 26);
    Project recipes = project(QStringLiteral("Recipes"), repository(p.root, 0), 60 * 24 * 12);
    recipes.groupId = clients.id;
    list << recipes;
    // Paths as a person's home folder would hold them (the folders are only counted where changes matter).
    for (Project& item : list) {
        // "Portfolio Site" becomes Projects/portfolio-site under the home folder. toLower()
        // returns a new string, so the project's name keeps its capitals. The temporary
        // repositories remain on disk, but the projects no longer point at them.
        if (homePaths)
            item.path = QDir::homePath() + QStringLiteral("/Projects/") + item.name.toLower().replace(QLatin1Char(' '), QLatin1Char('-'));
    }
    return list;
}

QWidget* dashboard(const GalleryContext& c, bool firstRun, bool withProjects, bool refused = false)
{
    // `withProjects` also decides whether a GitHub account is filled in, so the page with projects
    // is the connected one.
    Page p = page(c, {1000, 720}, firstRun, withProjects);
    if (withProjects)
        p.context.projectStore->setProjects(samples(p, false, true));
    auto* layout = new QHBoxLayout(p.root);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* view = new DashboardView(p.context, p.root);
    // With a zero delay the view doesn't hold its content back when the page first appears.
    view->setEntryDelay(std::chrono::milliseconds(0));
    layout->addWidget(view);
    // A signal reaches only the receivers connected at that moment, so it is emitted after the
    // view has been created.
    if (refused)
        Q_EMIT p.context.projectStore->folderRefused(
            QStringLiteral("The folder “Old Photos” doesn’t exist. Choose another folder."));
    return p.root;
}

// A sheet drawn inside a page.
QWidget* asChild(QDialog* sheet, QWidget* parent)
{
    sheet->setParent(parent);
    // Qt::Widget turns the dialog from a window of its own into an ordinary child, drawn inside
    // the parent. It is also made non-modal so that it doesn't block other windows.
    sheet->setWindowFlags(Qt::Widget);
    sheet->setWindowModality(Qt::NonModal);
    return sheet;
}

// `index` counts the calls to next(), so 0 stays on the first page of the tour and 3 reaches the
// fourth.
QWidget* tourPage(const GalleryContext& c, int index)
{
    Page p = page(c, WelcomeSheet::sheetSize, true);
    auto* sheet = new WelcomeSheet(p.context.settings);
    asChild(sheet, p.root);
    for (int i = 0; i < index; ++i)
        sheet->next();
    return p.root;
}

// The menu-bar window with `projects` projects (three of the first five with changes unless `allKelved`), and
// "Check for Updates…" only where the build has an update feed.
QWidget* menuBar(const GalleryContext& c, int projects, const QString& search = {}, bool allKelved = false,
                 bool updateFeed = true)
{
    // The height of 10 is only a placeholder: page() fixes the size, and the next two lines lift
    // that limit so the panel's contents decide it.
    Page p = page(c, {MenuBarView::panelWidth, 10}, false);
    p.root->setMinimumSize(0, 0);
    p.root->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    if (projects > 0) {
        // The real repository paths are kept here, because the poll below has to read those
        // folders. `allKelved` acts on these five samples only; projects added after them follow
        // their own pattern.
        QList<Project> list = samples(p, !allKelved, false);
        // Numbering continues after the five samples, so i = 5 gives "Side project 1", kelved 300
        // minutes ago. Odd values of i get one changed file, even ones none.
        for (int i = int(list.size()); i < projects; ++i)
            list << project(QStringLiteral("Side project %1").arg(i - 4), repository(p.root, i % 2), 60 * i);
        // Fewer than five projects cuts the list: 4 drops Recipes. At least three must remain,
        // because index 2 becomes the active project.
        list = list.mid(0, projects);
        p.context.projectStore->setProjects(list);
        p.context.projectStore->setActiveProjectId(list.at(2).id);
        // The poll is awaited, so its results are in before the view is created.
        QCoro::waitFor(p.context.menuBarPoller->poll(list, nullptr, nullptr));
    }
    auto* layout = new QHBoxLayout(p.root);
    layout->setContentsMargins(0, 0, 0, 0);
    MenuBarView::Actions actions;
    actions.showMainWindow = [] {};
    // An action that is left unset tells the view that the build has no update feed.
    if (updateFeed)
        actions.checkForUpdates = [] {};
    actions.quit = [] {};
    auto* view = new MenuBarView(p.context, actions, p.root);
    if (!search.isEmpty())
        view->searchField()->setText(search);
    layout->addWidget(view);
    return p.root;
}

VK_GALLERY_PAGE("dashboard-first-run", [](const GalleryContext& c) { return dashboard(c, true, false); });
VK_GALLERY_PAGE("dashboard-first-run-tour", [](const GalleryContext& c) -> QWidget* {
    QWidget* root = dashboard(c, true, false);
    // The window behind the sheet is dimmed; the sheet has a 1-point outline.
    auto* dim = new QWidget(root);
    // Siblings created later are drawn on top, so the order of creation matters: dimming first,
    // then the outline, then the sheet.
    dim->setGeometry(root->rect());
    dim->setAutoFillBackground(true);
    QPalette shade = dim->palette();
    shade.setColor(QPalette::Window, QColor(0, 0, 0, c.look == Look::dark ? 110 : 60));
    dim->setPalette(shade);
    auto* outline = new QWidget(root);
    outline->setAutoFillBackground(true);
    QPalette line = outline->palette();
    line.setColor(QPalette::Window, Palette::border.resolve(c.look));
    outline->setPalette(line);
    // The outline is a filled rectangle one point larger than the sheet on each side. It starts at
    // y = 39 and the sheet at 40, so only a one-point rim stays visible.
    outline->setGeometry(QRect(QPoint((root->width() - WelcomeSheet::sheetSize.width()) / 2 - 1, 39),
                               WelcomeSheet::sheetSize + QSize(2, 2)));
    auto* tour = new WelcomeSheet(nullptr);
    asChild(tour, root);
    tour->move(outline->x() + 1, 40);
    return root;
});
VK_GALLERY_PAGE("dashboard-empty", [](const GalleryContext& c) { return dashboard(c, false, false); });
VK_GALLERY_PAGE_PER_LEVEL("dashboard-projects", [](const GalleryContext& c) { return dashboard(c, false, true); });
VK_GALLERY_PAGE("dashboard-folder-refused", [](const GalleryContext& c) { return dashboard(c, false, false, true); });
VK_GALLERY_PAGE("dashboard-welcome-tour-1", [](const GalleryContext& c) { return tourPage(c, 0); });
VK_GALLERY_PAGE("dashboard-welcome-tour-2", [](const GalleryContext& c) { return tourPage(c, 1); });
VK_GALLERY_PAGE("dashboard-welcome-tour-3", [](const GalleryContext& c) { return tourPage(c, 2); });
VK_GALLERY_PAGE("dashboard-welcome-tour-4", [](const GalleryContext& c) { return tourPage(c, 3); });
VK_GALLERY_PAGE("dashboard-glossary", [](const GalleryContext&) -> QWidget* {
    auto* root = new QWidget;
    root->setFixedSize(1000, 1200);
    auto* layout = new QHBoxLayout(root);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* view = new GlossaryView(root);
    view->setEntryDelay(std::chrono::milliseconds(0));
    layout->addWidget(view);
    return root;
});
VK_GALLERY_PAGE("dashboard-menubar-empty", [](const GalleryContext& c) { return menuBar(c, 0); });
VK_GALLERY_PAGE_PER_LEVEL("dashboard-menubar-full", [](const GalleryContext& c) { return menuBar(c, 4); });
// Every project kelved: the "All clear" pill; a build without an update feed offers no update check.
VK_GALLERY_PAGE_PER_LEVEL("dashboard-menubar-all-clear",
                          [](const GalleryContext& c) { return menuBar(c, 4, {}, true, false); });
// Nine projects are the five samples plus four side projects, and no search text is entered.
VK_GALLERY_PAGE("dashboard-menubar-search", [](const GalleryContext& c) { return menuBar(c, 9); });
VK_GALLERY_PAGE("dashboard-menubar-no-match", [](const GalleryContext& c) { return menuBar(c, 6, QStringLiteral("zebra")); });

// The pointer over one card of the dashboard: the card lifts and takes the hover outline and shadow (motion on for
// this page, the lift being motion).
VK_GALLERY_PAGE("dashboard-card-hovered", [](const GalleryContext& c) -> QWidget* {
    // The override is static and so applies to the whole program, not just this page. It is set
    // before the dashboard is built and goes back to true when the page is destroyed.
    Motion::setReduceMotionOverride(false);
    QWidget* root = dashboard(c, false, true);
    QObject::connect(root, &QObject::destroyed, [] { Motion::setReduceMotionOverride(true); });
    QTimer::singleShot(0, root, [root] {
        if (auto* card = root->findChild<DashboardCard*>()) {
            // The three positions are local, scene and global. They are simply equal, since the
            // event only has to announce that the pointer has arrived.
            QEnterEvent enter(QPointF(8, 8), QPointF(8, 8), QPointF(8, 8));
            QApplication::sendEvent(card, &enter);
        }
    });
    return root;
});

// The header's spinner while the window brings a project forward.
VK_GALLERY_PAGE("dashboard-menubar-opening-project", [](const GalleryContext& c) -> QWidget* {
    QWidget* root = menuBar(c, 4);
    auto* view = root->findChild<MenuBarView*>();
    // The long delay has to be set before navigating; it keeps the opening state from being reset
    // while the page is on show. The null id stands for no real project.
    view->setNavigationResetDelay(std::chrono::minutes(1));
    view->navigateToProject(QUuid(), false);
    return root;
});

// The pointer over the second project row.
VK_GALLERY_PAGE("dashboard-menubar-row-hovered", [](const GalleryContext& c) -> QWidget* {
    QWidget* root = menuBar(c, 4);
    QTimer::singleShot(0, root, [root] {
        const QList<MenuBarProjectRow*> rows = root->findChildren<MenuBarProjectRow*>();
        // The second row exists only with two or more projects; with fewer, the page is shown
        // without a hover.
        if (rows.size() > 1) {
            QEnterEvent enter(QPointF(8, 8), QPointF(8, 8), QPointF(8, 8));
            QApplication::sendEvent(rows.at(1), &enter);
        }
    });
    return root;
});

} // namespace
