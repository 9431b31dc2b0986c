/*
 * Runs a go-back as one coroutine, from pausing the folder watcher to reloading it. The order
 * carries the guarantee: checks that may refuse come first, then the unsaved work is put aside,
 * then HEAD and the folder's place are recorded, and only then is the version restored. A failed
 * restore can thus be undone from what was recorded before it. The outcome is gathered in one
 * Result for the caller.
 */
#include "sheets/snapshot/GoBackFlow.h"

#include "git/GitError.h"
#include "git/GitFolderPlace.h"
#include "git/GitGuards.h"
#include "git/GitRestore.h"
#include "monitoring/FolderWatcher.h"
#include "monitoring/WatcherPause.h"
#include "projects/ProjectStore.h"
#include "services/UserFacingMessage.h"

#include <QDateTime>

namespace GoBack {

const QString pauseSnapshotMessage = QStringLiteral("Paused your work before going back");
const QString restoreFailedSentence =
    QString::fromUtf16(u"Couldn't go back to that version. Don't worry — your changes are still safe and nothing was lost.");
const QString restoreFailedWorkPausedSentence = QString::fromUtf16(
    u"Couldn't go back to that version. Your changes are safe as paused work — choose “Pick back up” to bring them back.");
const QString failurePrefix = QString::fromUtf16(u"Couldn’t go back to that version. ");

namespace {

void recordKelve(const Job& job)
{
    if (job.store)
        job.store->updateLastKelvedAt(job.projectId, QDateTime::currentDateTimeUtc());
}

} // namespace

QCoro::Task<Result> run(Job job)
{
    Result result;
    WatcherPause pause(job.watcher);
    co_await pause.begin();

    // Nothing is touched while a merge waits or while a file git doesn't keep would be replaced.
    std::optional<QString> refusal;
    try {
        GitService::prepareFolder(job.folder);
        co_await GitService::refuseInTheWay({job.fullHash}, job.folder);
    } catch (const std::exception& error) {
        refusal = userFacingMessage(error);
    }
    if (refusal) {
        result.errorMessage = failurePrefix + *refusal;
        co_return result;
    }
    std::optional<QString> asideFailure;
    try {
        result.aside = co_await GitService::putWorkAside(pauseSnapshotMessage, job.folder);
    } catch (const std::exception& error) {
        asideFailure = userFacingMessage(error);
    }
    if (asideFailure) {
        result.errorMessage = failurePrefix + *asideFailure; // nothing was touched
        co_return result;
    }
    // Read after the work is put aside, because a pause snapshot moves HEAD; a hash taken earlier
    // would not be the commit the restore starts from.
    const QString headBefore = co_await GitService::commitHash(QStringLiteral("HEAD"), job.folder);
    std::optional<GitService::FolderPlace> place;
    GitService::StepOutcome restore;
    try {
        place = co_await GitService::recordPlace({job.fullHash}, job.folder, true);
    } catch (const std::exception&) {
        // Stored as a failed restore, so both cases share the recovery below; with place empty,
        // the checkout is skipped.
        restore.failure = std::current_exception(); // nothing moved
    }
    if (place)
        restore = co_await GitService::checkoutStep(GitService::restoreVersion(job.fullHash, job.folder), job.folder);
    result.restored = !restore.failure;
    // git may have been stopped after it made the snapshot: the repository tells.
    if (!result.restored)
        result.restored = co_await GitService::isRestoredTo(headBefore, job.fullHash, job.folder);

    if (!result.restored) {
        // Whatever the restore left goes; the work is aside (or in HEAD) and comes back onto HEAD.
        const bool atHead = !place || co_await GitService::returnToPlace(*place, job.folder);
        // The stash is applied only once the folder is back at HEAD. If returnToPlace gives false,
        // bringWorkBack isn't called, the work stays stashed and the message speaks of paused
        // work. Without a stash, workPaused stays false.
        if (result.aside.stash) {
            const bool back = atHead && co_await GitService::bringWorkBack(*result.aside.stash, job.folder);
            result.workPaused = !back;
        }
        result.errorMessage = result.workPaused ? restoreFailedWorkPausedSentence : restoreFailedSentence;
    } else {
        result.workPaused = result.aside.stash.has_value();
    }

    // A pause snapshot is a snapshot too, so the time is updated for it even when the restore
    // failed.
    if (result.restored || result.aside.committed)
        recordKelve(job);
    if (result.workPaused)
        co_await updatePausedWork(job.watcher, job.folder);
    startReload(job.watcher);
    co_return result;
}

} // namespace GoBack
