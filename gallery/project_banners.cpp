// The project screen's banners: each one alone (at the three naming levels), the question before hiding
// tool-made files, and a screen of a real repository with several banners at once.
#include "Gallery.h"

#include "design/Alert.h"
#include "design/AppContext.h"
#include "git/GitSetup.h"
#include "monitoring/FolderWatcher.h"
#include "projects/AppSettings.h"
#include "projects/ProjectStore.h"
#include "screens/project/ChangesBannerView.h"
#include "screens/project/NoticeBanners.h"
#include "screens/project/ProjectView.h"
#include "screens/project/StatusBanners.h"
#include "screens/project/TidyUp.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <qcoro/qcorotask.h>

namespace {

// Builds the gallery pages for the project screen's banners, from hand-filled widgets stacked in a
// fixed-width column up to a ProjectView over a git repository created on disk. The column pages
// pass counts, messages and kinds straight to the widgets. The last page instead reaches its state
// through git commands, waits for the folder watcher to notice the result, and records the failed
// share in the project store. The macros at the end tie a page name to the builder that returns
// its widget.
QWidget* column(int width, const QList<QWidget*>& widgets)
{
    auto* page = new QWidget;
    page->setFixedWidth(width);
    auto* layout = new QVBoxLayout(page);
    // No side margins, so a banner can run the full width of the page; content that needs an inset
    // has to bring its own.
    layout->setContentsMargins(0, 0, 0, 16);
    layout->setSpacing(12);
    // The layout is installed on the page, so addWidget makes each widget a child of the page and
    // deleting the page frees them all.
    for (QWidget* widget : widgets)
        layout->addWidget(widget);
    return page;
}

QWidget* changesBanners(const GalleryContext& c)
{
    // The views below get this same settings object, so a flag left true in it would carry over
    // into the page.
    c.settings->setHasSeenNudge(false);
    auto* few = new ChangesBannerView(c.settings, nullptr);
    few->setCounts(1, 0, false);
    auto* toolMade = new ChangesBannerView(c.settings, nullptr);
    toolMade->setCounts(4, 3, true);
    auto* many = new ChangesBannerView(c.settings, nullptr);
    many->setCounts(12, 5, true);
    return column(1000, {few, toolMade, many});
}

QWidget* statusBanners(const GalleryContext& c)
{
    auto* error = new StatusBanner(StatusBanner::Kind::gitError, c.settings);
    error->setMessage(QStringLiteral("Couldn\u2019t read your project\u2019s history. Check that the folder is still "
                                     "there and try again."));
    // The column has no side margins, so this row gets a wrapper with 28 pixels left and right. On
    // the 1000 pixel page that leaves it 944.
    auto* suggestion = new QWidget;
    auto* padding = new QVBoxLayout(suggestion);
    padding->setContentsMargins(28, 8, 28, 0);
    padding->addWidget(new SuggestChangeRow);
    return column(1000, {error, new StatusBanner(StatusBanner::Kind::conflict, c.settings),
                         new StatusBanner(StatusBanner::Kind::pausedWork, c.settings), suggestion});
}

QWidget* noticeBanners(const GalleryContext&)
{
    // Every notice a switch can leave, in the watcher's own words.
    QList<QWidget*> banners;
    // Pairs hold the branch left and the branch arrived at. The first two pass a null QString on
    // one side each; the other three cover idea to main, main to idea and idea to idea.
    const QList<std::pair<QString, QString>> switches{{QStringLiteral("main"), QString()},
                                                       {QString(), QStringLiteral("main")},
                                                       {QStringLiteral("idea/dark-mode"), QStringLiteral("main")},
                                                       {QStringLiteral("main"), QStringLiteral("idea/dark-mode")},
                                                       {QStringLiteral("idea/dark-mode"), QStringLiteral("idea/new-menu")}};
    for (const auto& [from, to] : switches)
        banners << new BranchSwitchBannerView(FolderWatcher::branchSwitchNotice(from, to));
    return column(1000, banners + QList<QWidget*>{
                         new BackupErrorBannerView(QStringLiteral("Couldn\u2019t reach GitHub.")),
                         new BackupErrorBannerView(QStringLiteral(
                             "The cloud copy refused the upload because it has newer saves that this folder "
                             "doesn\u2019t have yet. Get the latest first, then share again; your own saves stay "
                             "safe here until then, and nothing in this folder is changed or lost."))});
}

QWidget* tidyQuestion(const GalleryContext&)
{
    // The two numbers of a group are equal in the first (214 and 214), and the second is zero in
    // the others, so both extremes appear in one question.
    const TidyUp::Groups groups{{QStringLiteral("Downloaded code libraries"), {QStringLiteral("node_modules/")}, 214, 214},
                                {QStringLiteral("Build files"), {QStringLiteral("dist/")}, 6, 0},
                                {QStringLiteral("System files"), {QStringLiteral(".DS_Store")}, 1, 0}};
    return TidyUp::createAlert(groups, nullptr);
}

// A real repository with tool-made changes, a conflict, paused work and a failed share.
QWidget* screenWithBanners(const GalleryContext& c)
{
    // QTemporaryDir deletes its folder in its destructor, so a local object would take the
    // repository away on return, while the ProjectView still shows it.
    auto* folder = new QTemporaryDir; // lives for the whole run
    const QString path = folder->path();
    Gallery::git(path, {QStringLiteral("init"), QStringLiteral("-q")});
    Gallery::writeFile(path, QStringLiteral("index.html"), "<h1>Garden</h1>\n");
    Gallery::writeFile(path, QStringLiteral("build/site.js"), "built\n");
    Gallery::git(path, {QStringLiteral("add"), QStringLiteral("-A")});
    Gallery::git(path, {QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("First page")});
    // After the commit the folder has nothing left to set aside, and git makes no stash entry from
    // a clean folder. This new file gives it something, and being untracked it is only picked up
    // because of -u.
    Gallery::writeFile(path, QStringLiteral("notes.txt"), "set aside\n");
    // The message is GitService's own marker, converted from UTF-16, so the entry follows the
    // constant if that ever changes.
    Gallery::git(path, {QStringLiteral("stash"), QStringLiteral("push"), QStringLiteral("-q"), QStringLiteral("-u"),
                        QStringLiteral("-m"), QString::fromUtf16(GitService::kAutoStashMarker)});
    // Written after the stash, which would otherwise sweep these changes up too. The first two
    // files are committed already and end up modified; debug.log is new and stays untracked.
    Gallery::writeFile(path, QStringLiteral("index.html"), "<h1>Garden Planner</h1>\n");
    Gallery::writeFile(path, QStringLiteral("build/site.js"), "built again\n");
    Gallery::writeFile(path, QStringLiteral("debug.log"), "log\n");

    c.settings->setHasSeenNudge(false);
    AppContext& context = Gallery::watching(c, path);
    // Events are handled for up to 20 ms a pass until the watcher reports the stash. There is no
    // time limit, so the stash above must have produced an entry or the page never finishes.
    while (!context.folderWatcher->hasStashedWork())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Blocks until the status has been read again, so the view is built on the folder's final
    // state.
    QCoro::waitFor(context.folderWatcher->refreshStatus());

    // The error is stored under the id of the project returned here, so adding comes first. This
    // copy dates from before the error, which the view can therefore only learn of through the
    // context's store.
    const Project project = context.projectStore->addProject(QStringLiteral("Garden Planner"), path);
    context.projectStore->setLastBackupError(project.id, QStringLiteral("Couldn\u2019t reach GitHub."));
    auto* page = new QWidget;
    page->setFixedSize(1100, 600);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ProjectView(context, project, page));
    return page;
}

VK_GALLERY_PAGE_PER_LEVEL("project-banners-changes", changesBanners);
VK_GALLERY_PAGE_PER_LEVEL("project-banners-status", statusBanners);
VK_GALLERY_PAGE("project-banners-notices", noticeBanners);
VK_GALLERY_PAGE("project-tidy-question", tidyQuestion);
VK_GALLERY_PAGE("project-screen-banners", screenWithBanners);

} // namespace
