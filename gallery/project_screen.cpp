// The project screen's frame and header in each state of a real repository, made in a temporary folder.
#include "Gallery.h"

#include "design/AppContext.h"
#include "monitoring/FolderWatcher.h"
#include "screens/project/ProjectHeaderView.h"
#include "screens/project/ProjectView.h"
#include "screens/project/VersionSwitcherPill.h"
#include "sheets/branches/KeepIdeaFlow.h"
#include "sheets/branches/TossIdeaFlow.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <qcoro/qcorotask.h>

namespace {

// Produces the project screen's gallery pages by building a throwaway git repository for the
// wanted State and opening a ProjectView on it. The commit helper adds one step of history;
// projectScreen strings such steps together, lets the folder watcher read the result and returns a
// page of fixed size. The kept and tossed states start from the same repository as idea and then
// run KeepIdea or TossIdea on it, so the status is read once before and once after. The two menu
// pages take a finished page and open a menu over it.
void commit(const QString& folder, const QString& name, const QByteArray& text, const QString& message)
{
    Gallery::writeFile(folder, name, text);
    // Stages the whole folder and not just the file written above, so files meant to stay
    // uncommitted have to be written after the last call.
    Gallery::git(folder, {QStringLiteral("add"), QStringLiteral("-A")});
    Gallery::git(folder, {QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), message});
}

// The empty state is the only one without commits and side branches. The idea, kept and tossed
// states share one repository setup and part ways only once the watcher is running.
enum class State { empty, commits, detached, merge, paused, idea, kept, tossed };

QWidget* projectScreen(const GalleryContext& c, State state)
{
    auto* folder = new QTemporaryDir; // lives for the whole run
    const QString path = folder->path();
    // The first branch has to be called main, because the merge steps switch back to it by that
    // name.
    Gallery::git(path, {QStringLiteral("init"), QStringLiteral("-q")});
    if (state != State::empty) {
        commit(path, QStringLiteral("index.html"), "<h1>Garden</h1>\n", QStringLiteral("First page"));
        // The second commit gives the detached state an older one to go back to, and is the common
        // starting point of both sides of the merge.
        commit(path, QStringLiteral("index.html"), "<h1>Garden Planner</h1>\n", QStringLiteral("Better title"));
        // A branch needs a commit to point at, which is why the empty state skips this. Both are
        // created at "Better title" without leaving the current branch.
        Gallery::git(path, {QStringLiteral("branch"), QStringLiteral("idea/dark-mode")});
        Gallery::git(path, {QStringLiteral("branch"), QStringLiteral("release/spring-launch")});
    }
    if (state == State::commits)
        Gallery::writeFile(path, QStringLiteral("style.css"), "body { color: green; }\n");
    // HEAD~1 is "First page", so the folder goes back to the plain Garden heading while the newer
    // commit stays on the branches.
    if (state == State::detached)
        Gallery::git(path, {QStringLiteral("switch"), QStringLiteral("-q"), QStringLiteral("--detach"), QStringLiteral("HEAD~1")});
    if (state == State::merge) {
        Gallery::git(path, {QStringLiteral("switch"), QStringLiteral("-q"), QStringLiteral("idea/dark-mode")});
        commit(path, QStringLiteral("index.html"), "<h1>Dark Garden</h1>\n", QStringLiteral("Dark title"));
        Gallery::git(path, {QStringLiteral("switch"), QStringLiteral("-q"), QStringLiteral("main")});
        // Both branches now change the same line of index.html, starting from "Garden Planner".
        // Without this commit main would simply move forward to the idea and no conflict would
        // arise.
        commit(path, QStringLiteral("index.html"), "<h1>Light Garden</h1>\n", QStringLiteral("Light title"));
        // Expected to stop at the conflict: the page shows the half-finished merge this leaves in
        // the folder.
        Gallery::git(path, {QStringLiteral("merge"), QStringLiteral("-q"), QStringLiteral("idea/dark-mode")});
    }
    if (state == State::idea || state == State::kept || state == State::tossed) {
        Gallery::git(path, {QStringLiteral("switch"), QStringLiteral("-q"), QStringLiteral("idea/dark-mode")});
        commit(path, QStringLiteral("index.html"), "<h1>Dark Garden</h1>\n", QStringLiteral("Started exploring: Dark Mode"));
        // Left uncommitted, so Keep and Toss also meet a file that isn't saved yet.
        Gallery::writeFile(path, QStringLiteral("style.css"), "body { background: #111; }\n");
    }
    if (state == State::paused) {
        Gallery::writeFile(path, QStringLiteral("index.html"), "<h1>Work in progress</h1>\n");
        // index.html is already tracked, so the stash takes it without -u and puts the committed
        // text back in the folder.
        Gallery::git(path, {QStringLiteral("stash"), QStringLiteral("push"), QStringLiteral("-q"), QStringLiteral("-m"),
                   QStringLiteral("VimboKelve auto-stash")});
    }

    AppContext& context = Gallery::watching(c, path);
    // The watcher has a finished reading of the idea's branch before Keep or Toss is handed a
    // pointer to it.
    QCoro::waitFor(context.folderWatcher->refreshStatus());
    // The idea kept or tossed by the program's own steps, from the idea's screen.
    if (state == State::kept)
        QCoro::waitFor(KeepIdea::run({QUuid::createUuid(), path, QPointer(context.folderWatcher), {}}));
    if (state == State::tossed)
        QCoro::waitFor(TossIdea::run({path, QPointer(context.folderWatcher), {}}));
    // The reading above was taken on the idea; a fresh one is needed so the view starts from where
    // the step ended.
    if (state == State::kept || state == State::tossed)
        QCoro::waitFor(context.folderWatcher->refreshStatus());

    Project project;
    project.id = QUuid::createUuid();
    project.name = QStringLiteral("Garden Planner");
    project.path = path;
    // Only the record carries a remote address; the repository itself gets no remote here. These
    // are also the two states behind the menu pages.
    if (state == State::commits || state == State::merge) {
        project.isSynced = true;
        project.remoteURL = QStringLiteral("https://github.com/sam/garden-planner.git");
    }
    auto* page = new QWidget;
    page->setFixedSize(1100, 560);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* view = new ProjectView(context, project, page);
    // Runs for all states, with a null string for all but the paused one. Nothing was tried and
    // failed here; the sentence is passed in directly.
    view->showActionError(state == State::paused
                              ? QStringLiteral("Couldn\u2019t pick your work back up. Your changes and the saved work "
                                               "touch the same lines.")
                              : QString());
    layout->addWidget(view);
    return page;
}

VK_GALLERY_PAGE("project-screen-no-commits", [](const GalleryContext& c) { return projectScreen(c, State::empty); });
VK_GALLERY_PAGE("project-screen-changes", [](const GalleryContext& c) { return projectScreen(c, State::commits); });
VK_GALLERY_PAGE("project-screen-old-version",
                [](const GalleryContext& c) { return projectScreen(c, State::detached); });
VK_GALLERY_PAGE("project-screen-merge", [](const GalleryContext& c) { return projectScreen(c, State::merge); });
VK_GALLERY_PAGE("project-screen-paused-work", [](const GalleryContext& c) { return projectScreen(c, State::paused); });
// On an idea: Keep and Toss, and Kelve it in the idea's colour.
VK_GALLERY_PAGE_PER_LEVEL("project-screen-idea", [](const GalleryContext& c) { return projectScreen(c, State::idea); });
// Back on main after Keep and after Toss: nothing says the side copy is still open.
VK_GALLERY_PAGE("project-screen-after-keep", [](const GalleryContext& c) { return projectScreen(c, State::kept); });
VK_GALLERY_PAGE("project-screen-after-toss", [](const GalleryContext& c) { return projectScreen(c, State::tossed); });

VK_GALLERY_PAGE("project-screen-more-menu", [](const GalleryContext& c) -> QWidget* {
    QWidget* page = projectScreen(c, State::commits);
    // The lookup goes by type and then by object name, so renaming moreMenu or moreButton in the
    // header makes findChild return null here.
    auto* header = page->findChild<ProjectHeaderView*>();
    Gallery::showMenu(page, header->findChild<QMenu*>(QStringLiteral("moreMenu")),
                      header->findChild<QWidget*>(QStringLiteral("moreButton")));
    return page;
});

VK_GALLERY_PAGE("project-screen-version-menu", [](const GalleryContext& c) -> QWidget* {
    // The merge state has three branches to offer: main, idea/dark-mode and release/spring-launch.
    QWidget* page = projectScreen(c, State::merge);
    auto* pill = page->findChild<VersionSwitcherPill*>();
    Gallery::showMenu(page, pill->menu(), pill);
    return page;
});

} // namespace
