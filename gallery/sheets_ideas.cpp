// The try-an-idea, mark-version and start-Edition sheets and the version tag popover, over a real repository.
#include "Gallery.h"

#include "design/AppContext.h"
#include "monitoring/FolderWatcher.h"
#include "sheets/branches/MarkVersionSheet.h"
#include "sheets/branches/StartEditionSheet.h"
#include "sheets/branches/TryIdeaSheet.h"
#include "sheets/branches/VersionTagPopover.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <qcoro/qcorotask.h>

namespace {

// A project with two snapshots and a marked version, watched; `unsaved` leaves a changed file.
struct Fixture {
    // Not owned here: this is the address of the object that Gallery::watching handed back by
    // reference.
    AppContext* context;
    Project project;
    // The first commit of the watcher's log, or a default-made entry when the log is empty.
    CommitEntry entry;
};

// Builds the repository with blocking git calls, lets the watcher read it once, then copies what
// the sheets need into a Fixture. Each call makes a new folder, so commits, branches and tags that
// one page adds don't turn up in another page's repository.
Fixture fixture(const GalleryContext& c, bool unsaved)
{
    // Never deleted on purpose: the destructor of QTemporaryDir removes the folder, and the
    // returned sheet still works on it after this function ends.
    auto* folder = new QTemporaryDir; // lives for the whole run
    const QString path = folder->path();
    Gallery::git(path, {QStringLiteral("init"), QStringLiteral("-q")});
    Gallery::writeFile(path, QStringLiteral("index.html"), "<h1>Garden</h1>\n");
    Gallery::git(path, {QStringLiteral("add"), QStringLiteral("-A")});
    Gallery::git(path, {QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("First page")});
    Gallery::writeFile(path, QStringLiteral("index.html"), "<h1>Garden Planner</h1>\n");
    // `-a` stages only files git already tracks, which is enough here because index.html went in
    // with the first commit.
    Gallery::git(path, {QStringLiteral("commit"), QStringLiteral("-qam"), QStringLiteral("Homepage with the spring planting guide")});
    // The tag sits on HEAD~1, the "First page" commit, so the newest commit, which the
    // mark-version sheet is given, carries no version yet.
    Gallery::git(path, {QStringLiteral("tag"), QStringLiteral("-a"), QStringLiteral("v1-2-0"), QStringLiteral("-m"),
               QStringLiteral("Spring launch: the planting guide and the new homepage"), QStringLiteral("HEAD~1")});
    // Written after the last commit and never added, so style.css stays an untracked file beside a
    // clean index.html.
    if (unsaved)
        Gallery::writeFile(path, QStringLiteral("style.css"), "body { color: green; }\n");

    // The application's own commits need an identity outside any user configuration.
    for (const char* key : {"GIT_AUTHOR_NAME", "GIT_COMMITTER_NAME"})
        qputenv(key, "Sam Rivers");
    // These variables hold for the whole process and are inherited by child processes by default.
    // They take precedence over the name and address in git's configuration.
    for (const char* key : {"GIT_AUTHOR_EMAIL", "GIT_COMMITTER_EMAIL"})
        qputenv(key, "sam@example.org");
    AppContext& context = Gallery::watching(c, path);
    // Blocks until the refresh is done while events keep running. The commit log read below, and
    // the tags read in tagPopover, are filled only after this.
    QCoro::waitFor(context.folderWatcher->refreshAll());

    Fixture f{&context, {}, {}};
    f.project.id = QUuid::createUuid();
    f.project.name = QStringLiteral("Garden Planner");
    f.project.path = path;
    // first() must not be called on an empty list, so a repository without readable commits leaves
    // the entry at its default.
    if (!context.folderWatcher->commitLog().isEmpty())
        f.entry = context.folderWatcher->commitLog().first();
    return f;
}

// A sheet drawn as a page: shown off screen so that its layout settles, then kept as it is.
QWidget* asPage(QDialog* sheet)
{
    // Plain widget flags take away the dialog's own window type, so the sheet can sit inside a
    // page.
    sheet->setWindowFlags(Qt::Widget);
    // A window-modal sheet would block input to the window it belongs to.
    sheet->setWindowModality(Qt::NonModal);
    return sheet;
}

// `empty` leaves the form untouched; the others fill it in. `failed` and `starting` also start the
// work, the first waiting for its end and the second not.
enum class Try { empty, typed, unsaved, failed, starting };

// Brings the sheet into a state by driving its real fields and methods over a fixture, not by
// setting the look directly.
QWidget* tryIdea(const GalleryContext& c, Try state)
{
    Fixture f = fixture(c, state == Try::unsaved);
    auto* sheet = new TryIdeaSheet(*f.context, f.project);
    if (state != Try::empty) {
        // The fields are found by object name and used without a null check, so these names must
        // match the ones the sheet gives its fields.
        sheet->findChild<QLineEdit*>(QStringLiteral("ideaName"))->setText(QStringLiteral("New homepage layout"));
        sheet->findChild<QPlainTextEdit*>(QStringLiteral("ideaReason"))
            ->setPlainText(QStringLiteral("Visitors can't find the planting guide."));
    }
    if (state == Try::failed) {
        // Takes the branch name that belongs to the typed "New homepage layout" before the sheet
        // asks for it, so creating the idea collides with an existing branch.
        Gallery::git(f.project.path, {QStringLiteral("branch"), QStringLiteral("idea/new-homepage-layout")});
        sheet->startExperiment();
        // startExperiment returns before its work is over, and the result arrives through the
        // event loop. Each turn handles events for at most 20 ms, then looks at the loading flag
        // again.
        while (sheet->isLoading())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    if (state == Try::starting) { // git is still at work
        // Must come after fixture(), whose own git calls have to finish, and before the start.
        // There is no waiting loop in this state, because the page shows the sheet while it is
        // still loading.
        Gallery::makeWaiting(f.project.path);
        sheet->startExperiment();
    }
    return asPage(sheet);
}

// `suggestion` keeps whatever the sheet proposes by itself; the other states overwrite the name
// and note first.
enum class Mark { suggestion, edited, success, failed, marking };

// Fills the form, then either leaves it, starts the marking and returns at once, or runs the
// marking to its end.
QWidget* markVersion(const GalleryContext& c, Mark state)
{
    Fixture f = fixture(c, false);
    // The callback has nothing to do here, as no other view needs to hear about the new version.
    auto* sheet = new MarkVersionSheet(*f.context, f.project, f.entry, [](const CommitEntry&) {});
    if (state != Mark::suggestion) {
        sheet->findChild<QLineEdit*>(QStringLiteral("versionName"))->setText(QStringLiteral("Launch Ready"));
        sheet->findChild<QPlainTextEdit*>(QStringLiteral("versionNote"))
            ->setPlainText(QStringLiteral("Homepage redesign complete, ready for launch"));
    }
    // Replaces the "Launch Ready" typed above with the tag that fixture() made, so the note stays
    // and only the name clashes.
    if (state == Mark::failed) // the name of a version that is already there
        sheet->findChild<QLineEdit*>(QStringLiteral("versionName"))->setText(QStringLiteral("v1-2-0"));
    if (state == Mark::marking) { // git is still at work
        Gallery::makeWaiting(f.project.path);
        sheet->markVersion();
    }
    // Success and failure share this path: the name in the field alone decides which one the sheet
    // ends in.
    if (state == Mark::success || state == Mark::failed) {
        sheet->markVersion();
        while (sheet->isLoading())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return asPage(sheet);
}

// `fromHeader` is the one state without a starting commit; the rest pass one to the sheet.
enum class EditionState { fromHeader, fromVersion, started, notSwitched, failed, starting };

// Prepares the repository for the wanted outcome before the sheet exists, then types the name and,
// where needed, runs the creation.
QWidget* startEdition(const GalleryContext& c, EditionState state)
{
    Fixture f = fixture(c, state == EditionState::notSwitched);
    std::optional<CommitEntry> from;
    if (state != EditionState::fromHeader)
        from = f.entry;
    if (state == EditionState::notSwitched) {
        // A change to the file the Edition's start differs in: the switch is refused.
        Gallery::writeFile(f.project.path, QStringLiteral("index.html"), "<h1>Garden Planner, unsaved</h1>\n");
        // Entry 1 is "First page", with "Garden" in index.html, while HEAD has "Garden Planner".
        // Switching would have to overwrite the unsaved edit, so git refuses. Starting from the
        // newest commit, git would simply carry the edit along. A log with fewer than two entries
        // falls back to f.entry.
        from = f.context->folderWatcher->commitLog().value(1, f.entry);
    }
    // The branch matches the "2nd Edition" typed below, so the creation meets a name already in
    // use.
    if (state == EditionState::failed) // an Edition of that name is already there
        Gallery::git(f.project.path, {QStringLiteral("branch"), QStringLiteral("release/2nd-edition")});
    auto* sheet = new StartEditionSheet(*f.context, f.project, from);
    sheet->findChild<QLineEdit*>(QStringLiteral("editionName"))->setText(QStringLiteral("2nd Edition"));
    if (state == EditionState::starting) { // git is still at work
        Gallery::makeWaiting(f.project.path);
        sheet->createEdition();
    }
    // All three run the same call to its end; the repository prepared above makes the outcomes
    // differ.
    if (state == EditionState::started || state == EditionState::notSwitched || state == EditionState::failed) {
        sheet->createEdition();
        while (sheet->isLoading())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return asPage(sheet);
}

// `rename` only opens the field with a new name in it, while `renameFailed` and `renaming` also
// submit it.
enum class Pop { details, rename, confirm, renameFailed, renaming };

// Shows the popover for the fixture's single tag, v1-2-0.
QWidget* tagPopover(const GalleryContext& c, Pop state)
{
    Fixture f = fixture(c, false);
    // value(0) gives a default-made tag when the list is empty, where first() would not be
    // allowed.
    const VersionTag tag = f.context->folderWatcher->tags().value(0);
    auto* popover = new VersionTagPopover(*f.context, f.project, tag);
    popover->setWindowFlags(Qt::Widget);
    if (state == Pop::rename || state == Pop::renameFailed || state == Pop::renaming) {
        // Renaming mode is entered before the field is filled, as a user would do it.
        popover->beginRenaming();
        popover->findChild<QLineEdit*>(QStringLiteral("newName"))->setText(QStringLiteral("Spring Launch"));
    }
    if (state == Pop::renameFailed) { // the new name is taken by another version
        Gallery::git(f.project.path, {QStringLiteral("tag"), QStringLiteral("spring-launch"), QStringLiteral("HEAD")});
        // Both spellings are taken, so "Spring Launch" clashes whether or not its capitals are
        // kept.
        Gallery::git(f.project.path, {QStringLiteral("tag"), QStringLiteral("Spring-Launch"), QStringLiteral("HEAD")});
        popover->renameTag();
        while (popover->isLoading())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    if (state == Pop::renaming) { // git is still at work
        Gallery::makeWaiting(f.project.path);
        popover->renameTag();
    }
    // The question is raised and left unanswered.
    if (state == Pop::confirm)
        popover->askToRemove();
    return popover;
}

VK_GALLERY_PAGE_PER_LEVEL("sheet-try-idea", [](const GalleryContext& c) { return tryIdea(c, Try::empty); });
VK_GALLERY_PAGE("sheet-try-idea-typed", [](const GalleryContext& c) { return tryIdea(c, Try::typed); });
VK_GALLERY_PAGE_PER_LEVEL("sheet-try-idea-unsaved-work", [](const GalleryContext& c) { return tryIdea(c, Try::unsaved); });
VK_GALLERY_PAGE("sheet-try-idea-failed", [](const GalleryContext& c) { return tryIdea(c, Try::failed); });
VK_GALLERY_PAGE_PER_LEVEL("sheet-mark-version", [](const GalleryContext& c) { return markVersion(c, Mark::suggestion); });
VK_GALLERY_PAGE("sheet-mark-version-edited", [](const GalleryContext& c) { return markVersion(c, Mark::edited); });
VK_GALLERY_PAGE("sheet-mark-version-success", [](const GalleryContext& c) { return markVersion(c, Mark::success); });
VK_GALLERY_PAGE_PER_LEVEL("sheet-start-edition", [](const GalleryContext& c) { return startEdition(c, EditionState::fromHeader); });
VK_GALLERY_PAGE("sheet-start-edition-from-version",
                [](const GalleryContext& c) { return startEdition(c, EditionState::fromVersion); });
VK_GALLERY_PAGE("sheet-start-edition-started", [](const GalleryContext& c) { return startEdition(c, EditionState::started); });
VK_GALLERY_PAGE("sheet-start-edition-not-switched",
                [](const GalleryContext& c) { return startEdition(c, EditionState::notSwitched); });
VK_GALLERY_PAGE("popover-version-tag", [](const GalleryContext& c) { return tagPopover(c, Pop::details); });
VK_GALLERY_PAGE_PER_LEVEL("popover-version-tag-rename", [](const GalleryContext& c) { return tagPopover(c, Pop::rename); });
VK_GALLERY_PAGE("sheet-try-idea-starting", [](const GalleryContext& c) { return tryIdea(c, Try::starting); });
VK_GALLERY_PAGE("sheet-mark-version-marking", [](const GalleryContext& c) { return markVersion(c, Mark::marking); });
VK_GALLERY_PAGE("sheet-start-edition-starting", [](const GalleryContext& c) { return startEdition(c, EditionState::starting); });
VK_GALLERY_PAGE("popover-version-tag-renaming", [](const GalleryContext& c) { return tagPopover(c, Pop::renaming); });
VK_GALLERY_PAGE("sheet-mark-version-failed", [](const GalleryContext& c) { return markVersion(c, Mark::failed); });
VK_GALLERY_PAGE("sheet-start-edition-failed", [](const GalleryContext& c) { return startEdition(c, EditionState::failed); });
VK_GALLERY_PAGE("popover-version-tag-rename-failed", [](const GalleryContext& c) { return tagPopover(c, Pop::renameFailed); });
VK_GALLERY_PAGE("popover-version-tag-remove", [](const GalleryContext& c) { return tagPopover(c, Pop::confirm); });

} // namespace
