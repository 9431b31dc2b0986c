/*
 * Carries out the git work of the sheet as coroutines: making a snapshot, rewording it and
 * ignoring a file. Each operation first awaits a pause of the folder watcher, then runs its git
 * steps in order and reports a git failure as a message in its result. The hash that commit
 * returns is what amend later expects to find at HEAD.
 */
#include "sheets/snapshot/KelveItFlow.h"

#include "git/GitError.h"
#include "git/GitRunner.h"
#include "git/GitSafety.h"
#include "git/GitSnapshot.h"
#include "git/GitTidy.h"
#include "monitoring/WatcherPause.h"
#include "projects/FolderMetadataFile.h"
#include "services/UserFacingMessage.h"

#include <QDateTime>

namespace KelveIt {

const QString headMovedSentence =
    QString::fromUtf16(u"A newer snapshot was saved after this one, so this one’s description can’t be changed here.");
const QString amendFailurePrefix = QString::fromUtf16(u"Couldn’t update the description. ");

namespace {

QCoro::Task<QString> headHash(QString folder)
{
    // With --verify git fails when HEAD names no commit, as in a new repository. Trimming removes
    // the line end git prints, which would spoil the comparison in amend.
    co_return (co_await GitService::runGit({QStringLiteral("rev-parse"), QStringLiteral("--verify"),
                                            QStringLiteral("HEAD")},
                                           folder))
        .trimmed();
}

std::optional<QString> recoverySuggestion(const std::exception_ptr& failure)
{
    // An exception_ptr can't be inspected directly, so it is thrown again to reach its type;
    // anything but a GitError has no suggestion.
    try {
        std::rethrow_exception(failure);
    } catch (const GitError& error) {
        return error.recoverySuggestion();
    } catch (...) {
    }
    return std::nullopt;
}

} // namespace

QCoro::Task<CommitResult> commit(CommitJob job)
{
    CommitResult result;
    WatcherPause pause(job.watcher);
    co_await pause.begin();
    // Git refuses to write the index while a lock file exists, so a leftover one has to go before
    // the first commit below.
    GitService::removeStaleIndexLock(job.folder);
    // The application's own change to the ignore file goes in before the snapshot, never on top of it.
    co_await FolderMetadataFile::commitIgnoreEntriesNow(job.folder);
    try {
        co_await GitService::commitSnapshot(job.note, job.excluded, job.folder);
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        result.errorMessage = userFacingMessage(failure);
        result.recoverySuggestion = recoverySuggestion(failure);
        co_return result;
    }
    // Set before the hash is read: the snapshot exists even if that lookup fails. The hash then
    // stays unset, and amend refuses an empty one.
    result.committed = true;
    try {
        result.hash = co_await headHash(job.folder);
    } catch (...) {
    }
    if (job.store)
        job.store->updateLastKelvedAt(job.projectId, QDateTime::currentDateTime());
    if (AppSettings* settings = job.settings) {
        settings->setTotalKelveCount(settings->totalKelveCount() + 1);
        // A good note takes a run of 4 to 5; any other note sets it back to 0.
        settings->setConsecutiveGoodMessages(job.goodNote ? settings->consecutiveGoodMessages() + 1 : 0);
        settings->setHasSeenKelveTooltip(true);
    }
    if (job.watcher)
        job.watcher->insertPendingCommit(job.note);
    co_return result;
}

QCoro::Task<AmendResult> amend(AmendJob job)
{
    AmendResult result;
    WatcherPause pause(job.watcher);
    co_await pause.begin();
    try {
        // Only the snapshot the sheet made is rewritten, never one that came in after it.
        const QString head = co_await headHash(job.folder);
        // Thrown inside the try, so the refusal comes back as an error message like any git
        // failure. If the sheet made A and HEAD is now B, B is left untouched.
        if (job.expectedHash.isEmpty() || head != job.expectedHash)
            throw GitError::invalidInput(headMovedSentence);
        co_await GitService::amendLastSnapshot(job.note, job.folder);
        // Amending replaces the commit, so the old hash no longer matches HEAD and a further amend
        // needs this one.
        result.hash = co_await headHash(job.folder);
        result.amended = true;
    } catch (...) {
        result.errorMessage = amendFailurePrefix + userFacingMessage(std::current_exception());
    }
    if (result.amended)
        startReload(job.watcher);
    co_return result;
}

QCoro::Task<IgnoreResult> ignore(IgnoreJob job)
{
    IgnoreResult result;
    {
        // The inner block ends the pause object's life before the reload is started.
        WatcherPause pause(job.watcher);
        co_await pause.begin();
        try {
            // The flag is false just for an untracked file, which has no index entry to remove.
            co_await GitService::stopTracking(job.file.name, job.pattern,
                                              job.file.changeType != FileChangeType::Untracked, job.folder);
            result.ignored = true;
        } catch (...) {
            result.errorMessage = userFacingMessage(std::current_exception());
        }
    }
    // Runs after a failure too, so the list is read afresh whatever the attempt changed.
    startReload(job.watcher);
    co_return result;
}

} // namespace KelveIt
