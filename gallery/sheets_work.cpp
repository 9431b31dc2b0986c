// The go-back, keep-idea and toss-idea sheets in their states, over a fixture project with unsaved work on an idea,
// and the conflict sheet over a merge stopped on conflicts.
#include "Gallery.h"

#include "design/AppContext.h"
#include "monitoring/FolderWatcher.h"
#include "sheets/branches/ConflictSheet.h"
#include "sheets/branches/KeepIdeaSheet.h"
#include "sheets/branches/TossIdeaSheet.h"
#include "sheets/snapshot/GoBackSheet.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QUuid>
#include <qcoro/qcorotask.h>

namespace {

// Runs one git command and blocks until it ends. The exit code is not looked at, which the merge
// in conflictedProject relies on: stopping on conflicts counts as a failure for git, yet is the
// wanted result there.
void git(const QString& folder, const QStringList& args)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    // The `-c` options must stand before the subcommand. They give commits an identity even where
    // no git configuration exists.
    process.start(QStringLiteral("git"), QStringList{QStringLiteral("-c"), QStringLiteral("user.name=Gallery"),
                                                     QStringLiteral("-c"), QStringLiteral("user.email=gallery@localhost")} +
                                             args);
    // Waits up to 30 seconds; each step builds on the repository the step before left behind.
    process.waitForFinished(30000);
}

// Replaces the whole content of the file. Folders are not created, so callers make them first, and
// a file that can't be opened is left as it is.
void write(const QString& path, const QByteArray& bytes)
{
    // The file is closed when this goes out of scope, so its bytes are written out before the next
    // git call reads them.
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

// A project on the idea "idea/new-home-page" with `dirty` deciding whether it has unsaved work, watched.
FolderWatcher* watchedProject(bool dirty)
{
    // One watcher for each value of `dirty`, made on first use and shared by the pages after it. A
    // page that really changed its project would change it for the others too.
    static QMap<bool, FolderWatcher*> watchers;
    if (auto* found = watchers.value(dirty))
        return found;
    const QString folder = QDir::homePath() + QStringLiteral("/gallery-project-") + (dirty ? "work" : "clean");
    QDir().mkpath(folder);
    // Naming the branch keeps the fixture independent of the default branch name set on the
    // machine.
    git(folder, {QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("main")});
    write(folder + QStringLiteral("/index.html"), "<h1>Home</h1>\n");
    git(folder, {QStringLiteral("add"), QStringLiteral("-A")});
    git(folder, {QStringLiteral("commit"), QStringLiteral("-qm"), QStringLiteral("First version")});
    // The idea starts at the commit main points to and gets none of its own, so only the edit
    // below sets it apart.
    git(folder, {QStringLiteral("switch"), QStringLiteral("-qc"), QStringLiteral("idea/new-home-page")});
    if (dirty)
        write(folder + QStringLiteral("/index.html"), "<h1>A new home</h1>\n");
    // Owned by the application object, so it outlives the single page that asked for it.
    auto* watcher = new FolderWatcher(qApp);
    // Watching starts once the repository is complete, so the in-between steps of the setup are
    // not reported.
    Gallery::watch(watcher, folder);
    watchers.insert(dirty, watcher);
    return watcher;
}

// Points the sample project at the watched folder, so sheet and watcher speak of the same
// repository. With nothing watched, the path is empty.
Project galleryProject(const FolderWatcher* watcher)
{
    return Gallery::bakeryWebsite(watcher->watchedURL().value_or(QString()));
}

// Fills in just the settings and the watcher; the other members keep their defaults.
AppContext contextFor(const GalleryContext& c, bool dirty)
{
    AppContext context;
    context.settings = c.settings;
    context.folderWatcher = watchedProject(dirty);
    return context;
}

// An invented commit for display. Its short id is the first seven characters of the full hash, but
// no fixture repository holds it, so it can't be used for an actual restore.
CommitEntry galleryEntry()
{
    CommitEntry entry;
    entry.id = QStringLiteral("3f9c2ab");
    entry.fullHash = QStringLiteral("3f9c2ab51e0d4c7a9b1f2e3d4c5b6a7980f1e2d3");
    entry.message = QStringLiteral("Added the opening hours and a map to the contact page, and moved the menu");
    // Counted back from now, so the entry is a day old whenever the gallery runs.
    entry.date = QDateTime::currentDateTime().addDays(-1);
    return entry;
}

// A sheet drawn inside the gallery's page instead of as a window of its own.
QWidget* embedded(QDialog* sheet)
{
    sheet->setWindowFlags(Qt::Widget);
    return sheet;
}

// Returns the concrete type, so a page can still set a state before embedded() reduces it to a
// QWidget.
GoBackSheet* goBackSheet(const GalleryContext& c, bool dirty)
{
    const AppContext context = contextFor(c, dirty);
    return new GoBackSheet(context, galleryProject(context.folderWatcher), galleryEntry());
}

// The keep-idea counterpart of goBackSheet, using the same two shared projects.
KeepIdeaSheet* keepSheet(const GalleryContext& c, bool dirty)
{
    const AppContext context = contextFor(c, dirty);
    return new KeepIdeaSheet(context, galleryProject(context.folderWatcher));
}

VK_GALLERY_PAGE_PER_LEVEL("sheet-goback-unsaved-work", [](const GalleryContext& c) -> QWidget* {
    return embedded(goBackSheet(c, true));
});
VK_GALLERY_PAGE("sheet-goback-clean", [](const GalleryContext& c) -> QWidget* {
    return embedded(goBackSheet(c, false));
});
VK_GALLERY_PAGE("sheet-goback-running", [](const GalleryContext& c) -> QWidget* {
    auto* sheet = goBackSheet(c, true);
    // Sets the busy look alone; no restore is started, so the shared project stays untouched.
    sheet->setLoading(true);
    return embedded(sheet);
});
VK_GALLERY_PAGE("sheet-goback-failed", [](const GalleryContext& c) -> QWidget* {
    auto* sheet = goBackSheet(c, true);
    sheet->setErrorMessage(GoBack::restoreFailedSentence);
    return embedded(sheet);
});
// Uses the clean project because the sentence says the work is paused, so the folder should hold
// none of it.
VK_GALLERY_PAGE("sheet-goback-failed-work-paused", [](const GalleryContext& c) -> QWidget* {
    auto* sheet = goBackSheet(c, false);
    sheet->setErrorMessage(GoBack::restoreFailedWorkPausedSentence);
    return embedded(sheet);
});

VK_GALLERY_PAGE_PER_LEVEL("sheet-keepidea-unsaved-work", [](const GalleryContext& c) -> QWidget* {
    return embedded(keepSheet(c, true));
});
VK_GALLERY_PAGE("sheet-keepidea-clean", [](const GalleryContext& c) -> QWidget* {
    return embedded(keepSheet(c, false));
});
VK_GALLERY_PAGE("sheet-keepidea-running", [](const GalleryContext& c) -> QWidget* {
    auto* sheet = keepSheet(c, true);
    sheet->setLoading(true);
    return embedded(sheet);
});
VK_GALLERY_PAGE("sheet-keepidea-conflict", [](const GalleryContext& c) -> QWidget* {
    auto* sheet = keepSheet(c, false);
    // The second argument names the branch in conflict, unlike the plain failure below, which
    // passes nullopt. No merge is run for it.
    sheet->showFailure(KeepIdea::conflictSentence + u' ' + KeepIdea::workAsideDuringConflictSentence,
                       KeepIdea::Conflict{QStringLiteral("idea/new-home-page"), std::nullopt});
    return embedded(sheet);
});
VK_GALLERY_PAGE("sheet-keepidea-failed", [](const GalleryContext& c) -> QWidget* {
    // The unsaved work is paused, as the sentence says: the folder holds none of it.
    auto* sheet = keepSheet(c, false);
    // The message is put together from prefix, cause and closing sentence, with a space added
    // before the last.
    sheet->showFailure(KeepIdea::failurePrefix + QStringLiteral("Git couldn’t switch to your main version.") +
                           u' ' + KeepIdea::workPausedSentence,
                       std::nullopt);
    return embedded(sheet);
});


// A project folder of its own, named after `what`, with its first snapshot on main.
QString newProject(const QString& what)
{
    // The random part gives each call a new folder, unlike the fixed names of the cached projects.
    // Callers may therefore lock it or hold up its git without touching other pages.
    const QString folder = QDir::homePath() + QStringLiteral("/gallery-project-") + what + u'-' +
                           QUuid::createUuid().toString(QUuid::WithoutBraces);
    QDir().mkpath(folder);
    git(folder, {QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("main")});
    write(folder + QStringLiteral("/index.html"), "<h1>Home</h1>\n");
    git(folder, {QStringLiteral("add"), QStringLiteral("-A")});
    git(folder, {QStringLiteral("commit"), QStringLiteral("-qm"), QStringLiteral("First version")});
    return folder;
}

// A project of its own on an idea with one snapshot, whose branch is locked so that removing it fails: a keep
// or toss of it ends in its partial-success line.
AppContext lockedIdeaProject(const GalleryContext& c)
{
    // Not cached: a keep or toss really runs here and leaves the project changed.
    const QString folder = newProject(QStringLiteral("locked"));
    git(folder, {QStringLiteral("switch"), QStringLiteral("-qc"), QStringLiteral("idea/new-home-page")});
    write(folder + QStringLiteral("/index.html"), "<h1>A new home</h1>\n");
    // Gives the idea one commit that main lacks, so there is something to keep or to lose.
    git(folder, {QStringLiteral("commit"), QStringLiteral("-qam"), QStringLiteral("Started exploring: New home page")});
    // Git creates this very file before it changes or deletes a branch and gives up if it exists.
    // It has to come after the commit, which must move the same branch itself.
    write(folder + QStringLiteral("/.git/refs/heads/idea/new-home-page.lock"), "");
    auto* watcher = new FolderWatcher(qApp);
    Gallery::watch(watcher, folder);
    AppContext context;
    context.settings = c.settings;
    context.folderWatcher = watcher;
    return context;
}

// `sheet` once its work has ended in a partial success: the line shows while the sheet goes away.
template <typename Sheet>
QWidget* partialSuccess(Sheet* sheet, const std::function<void()>& start)
{
    // The sheet may close itself when its work ends. Deleting itself then would leave the loop
    // below reading a destroyed object.
    sheet->setAttribute(Qt::WA_DeleteOnClose, false);
    embedded(sheet);
    start();
    QElapsedTimer timer;
    timer.start();
    // Ends on either message or after 30 seconds, so an outcome that sets neither can't hang the
    // gallery.
    while (!sheet->partialSuccessMessage() && !sheet->errorMessage() && timer.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Brings the sheet back into view in case it has already hidden itself.
    sheet->setVisible(true);
    return sheet;
}

VK_GALLERY_PAGE("sheet-keepidea-partial-success", [](const GalleryContext& c) -> QWidget* {
    const AppContext context = lockedIdeaProject(c);
    auto* sheet = new KeepIdeaSheet(context, galleryProject(context.folderWatcher));
    // The work is handed over as a function so that partialSuccess can prepare the sheet before it
    // starts.
    return partialSuccess(sheet, [sheet] { sheet->performKeep(); });
});

VK_GALLERY_PAGE("sheet-tossidea-partial-success", [](const GalleryContext& c) -> QWidget* {
    const AppContext context = lockedIdeaProject(c);
    auto* sheet = new TossIdeaSheet(context, galleryProject(context.folderWatcher));
    // Tossing meets the same branch lock as keeping, so both pages share one fixture and one
    // waiting loop.
    return partialSuccess(sheet, [sheet] { sheet->tossIdea(); });
});

// Same pattern as keepSheet, with the shared project picked by `dirty`.
TossIdeaSheet* tossSheet(const GalleryContext& c, bool dirty)
{
    const AppContext context = contextFor(c, dirty);
    return new TossIdeaSheet(context, galleryProject(context.folderWatcher));
}

VK_GALLERY_PAGE_PER_LEVEL("sheet-tossidea-unsaved-work", [](const GalleryContext& c) -> QWidget* {
    return embedded(tossSheet(c, true));
});
VK_GALLERY_PAGE("sheet-tossidea-clean", [](const GalleryContext& c) -> QWidget* {
    return embedded(tossSheet(c, false));
});
VK_GALLERY_PAGE("sheet-tossidea-running", [](const GalleryContext& c) -> QWidget* {
    auto* sheet = tossSheet(c, false);
    sheet->setLoading(true);
    return embedded(sheet);
});
VK_GALLERY_PAGE("sheet-tossidea-failed", [](const GalleryContext& c) -> QWidget* {
    auto* sheet = tossSheet(c, true);
    // The cause is written out by hand behind the real prefix; git is not run.
    sheet->setErrorMessage(TossIdea::failurePrefix + QStringLiteral("Git couldn’t switch to your main version."));
    return embedded(sheet);
});

// A project whose merge of "idea/new-home-page" stopped on three files, one of them with a long name.
QString conflictedProject()
{
    // Built once and then reused: a second run of these steps would start inside an unfinished
    // merge.
    static QString folder;
    if (!folder.isEmpty())
        return folder;
    folder = QDir::homePath() + QStringLiteral("/gallery-project-conflicts");
    // Makes the project folder and its subfolder in one go, as write() doesn't create folders.
    QDir().mkpath(folder + QStringLiteral("/pages"));
    // The names cover a subfolder, a space with an accented letter, and great length. UTF-16 input
    // keeps the é independent of the source file's encoding.
    const QStringList files{QStringLiteral("pages/about.html"), QString::fromUtf16(u"menu café.txt"),
                            QStringLiteral("opening-hours-for-the-summer-season-and-the-public-holidays-2027.md")};
    git(folder, {QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("main")});
    for (const QString& file : files)
        write(folder + u'/' + file, "shared\n");
    git(folder, {QStringLiteral("add"), QStringLiteral("-A")});
    git(folder, {QStringLiteral("commit"), QStringLiteral("-qm"), QStringLiteral("First version")});
    git(folder, {QStringLiteral("switch"), QStringLiteral("-qc"), QStringLiteral("idea/new-home-page")});
    for (const QString& file : files)
        write(folder + u'/' + file, "the idea\n");
    git(folder, {QStringLiteral("commit"), QStringLiteral("-qam"), QStringLiteral("Idea")});
    // Back to main before its own edit, so that both branches change the same line from the same
    // starting point.
    git(folder, {QStringLiteral("switch"), QStringLiteral("-q"), QStringLiteral("main")});
    for (const QString& file : files)
        write(folder + u'/' + file, "main\n");
    git(folder, {QStringLiteral("commit"), QStringLiteral("-qam"), QStringLiteral("Main")});
    // Each file reads "shared" in the common commit, "the idea" on one side and "main" on the
    // other. Git can't choose between them, so all three stay in conflict and the merge remains
    // open.
    git(folder, {QStringLiteral("merge"), QStringLiteral("-q"), QStringLiteral("idea/new-home-page")});
    return folder;
}

// The conflict sheet once it has read the list.
ConflictSheet* conflictSheet(const GalleryContext& c)
{
    auto* sheet = new ConflictSheet(Gallery::settingsContext(c), Gallery::bakeryWebsite(conflictedProject()));
    // Sleeps until an event arrives instead of polling every 20 ms. There is no time limit, so the
    // sheet must always leave its loading state.
    while (sheet->isLoading())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return sheet;
}

VK_GALLERY_PAGE_PER_LEVEL("sheet-conflicts", [](const GalleryContext& c) -> QWidget* {
    auto* sheet = conflictSheet(c);
    // One of three files is decided, which shows the list half done. value(0) gives an empty
    // string, not a crash, if the list is empty.
    sheet->recordChoice(sheet->conflictFiles().value(0), ConflictStrategy::KeepTheirs);
    return embedded(sheet);
});
VK_GALLERY_PAGE("sheet-conflicts-failed", [](const GalleryContext& c) -> QWidget* {
    auto* sheet = conflictSheet(c);
    // Names the second file, so the message points at a row other than the first.
    sheet->setErrorMessage(ConflictSheet::resolveFailedSentence(sheet->conflictFiles().value(1)));
    return embedded(sheet);
});
VK_GALLERY_PAGE("sheet-conflicts-finishing", [](const GalleryContext& c) -> QWidget* {
    auto* sheet = conflictSheet(c);
    // Every file gets a choice before the finishing state is set, as finishing with open conflicts
    // would make no sense.
    for (const QString& path : sheet->conflictFiles())
        sheet->recordChoice(path, ConflictStrategy::KeepMine);
    sheet->setFinishing(true);
    return embedded(sheet);
});

// Still reading the list: git waits.
VK_GALLERY_PAGE("sheet-conflicts-loading", [](const GalleryContext& c) -> QWidget* {
    const QString folder = newProject(QStringLiteral("reading"));
    // Held up only after newProject has run its own git commands. conflictSheet() can't be used
    // here, because its loop would wait for a list that doesn't come.
    Gallery::makeWaiting(folder);
    return embedded(new ConflictSheet(Gallery::settingsContext(c), Gallery::bakeryWebsite(folder)));
});
VK_GALLERY_PAGE("sheet-conflicts-empty", [](const GalleryContext& c) -> QWidget* {
    auto* sheet = conflictSheet(c);
    // Replaces the three files already read with an empty list; the merge on disk is still there.
    sheet->showList({}, true);
    return embedded(sheet);
});

} // namespace
