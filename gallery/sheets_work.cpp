// The go-back and keep-idea sheets in their states, over a fixture project with unsaved work on an idea.
#include "Gallery.h"

#include "monitoring/FolderWatcher.h"
#include "sheets/branches/KeepIdeaSheet.h"
#include "sheets/snapshot/GoBackSheet.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QUuid>
#include <qcoro/qcorotask.h>

namespace {

void git(const QString& folder, const QStringList& args)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral("git"), QStringList{QStringLiteral("-c"), QStringLiteral("user.name=Gallery"),
                                                     QStringLiteral("-c"), QStringLiteral("user.email=gallery@localhost")} +
                                             args);
    process.waitForFinished(30000);
}

void write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

// A project on the idea "idea/new-home-page" with `dirty` deciding whether it has unsaved work, watched.
FolderWatcher* watchedProject(bool dirty)
{
    static QMap<bool, FolderWatcher*> watchers;
    if (auto* found = watchers.value(dirty))
        return found;
    const QString folder = QDir::homePath() + QStringLiteral("/gallery-project-") + (dirty ? "work" : "clean");
    QDir().mkpath(folder);
    git(folder, {QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("main")});
    write(folder + QStringLiteral("/index.html"), "<h1>Home</h1>\n");
    git(folder, {QStringLiteral("add"), QStringLiteral("-A")});
    git(folder, {QStringLiteral("commit"), QStringLiteral("-qm"), QStringLiteral("First version")});
    git(folder, {QStringLiteral("switch"), QStringLiteral("-qc"), QStringLiteral("idea/new-home-page")});
    if (dirty)
        write(folder + QStringLiteral("/index.html"), "<h1>A new home</h1>\n");
    auto* watcher = new FolderWatcher(qApp);
    watcher->setIntervals(std::chrono::hours(1), std::chrono::hours(1));
    watcher->startWatching(folder);
    QCoro::waitFor(watcher->refreshStatus());
    watchers.insert(dirty, watcher);
    return watcher;
}

Project galleryProject(const FolderWatcher* watcher)
{
    Project project;
    project.id = QUuid::createUuid();
    project.name = QStringLiteral("Bakery website");
    project.path = watcher->watchedURL().value_or(QString());
    return project;
}

AppContext contextFor(const GalleryContext& c, bool dirty)
{
    AppContext context;
    context.settings = c.settings;
    context.folderWatcher = watchedProject(dirty);
    return context;
}

CommitEntry galleryEntry()
{
    CommitEntry entry;
    entry.id = QStringLiteral("3f9c2ab");
    entry.fullHash = QStringLiteral("3f9c2ab51e0d4c7a9b1f2e3d4c5b6a7980f1e2d3");
    entry.message = QStringLiteral("Added the opening hours and a map to the contact page, and moved the menu");
    entry.date = QDateTime::currentDateTime().addDays(-1);
    return entry;
}

// A sheet drawn inside the gallery's page instead of as a window of its own.
QWidget* embedded(QDialog* sheet)
{
    sheet->setWindowFlags(Qt::Widget);
    return sheet;
}

GoBackSheet* goBackSheet(const GalleryContext& c, bool dirty)
{
    const AppContext context = contextFor(c, dirty);
    return new GoBackSheet(context, galleryProject(context.folderWatcher), galleryEntry());
}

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
    sheet->setLoading(true);
    return embedded(sheet);
});
VK_GALLERY_PAGE("sheet-goback-failed", [](const GalleryContext& c) -> QWidget* {
    auto* sheet = goBackSheet(c, true);
    sheet->setErrorMessage(GoBack::restoreFailedSentence);
    return embedded(sheet);
});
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
    sheet->showFailure(KeepIdea::conflictSentence + u' ' + KeepIdea::workAsideDuringConflictSentence,
                       KeepIdea::Conflict{QStringLiteral("idea/new-home-page"), std::nullopt});
    return embedded(sheet);
});
VK_GALLERY_PAGE("sheet-keepidea-failed", [](const GalleryContext& c) -> QWidget* {
    auto* sheet = keepSheet(c, true);
    sheet->showFailure(KeepIdea::failurePrefix + QStringLiteral("Git couldn’t switch to your main version.") +
                           u' ' + KeepIdea::workPausedSentence,
                       std::nullopt);
    return embedded(sheet);
});

} // namespace
