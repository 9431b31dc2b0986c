#include "sheets/branches/KeepIdeaFlow.h"

#include "git/GitError.h"
#include "git/GitIdeas.h"
#include "git/GitRecords.h"
#include "git/GitStatus.h"
#include "monitoring/FolderWatcher.h"
#include "monitoring/WatcherPause.h"
#include "projects/ProjectStore.h"
#include "services/UserFacingMessage.h"

#include <QDateTime>
#include <exception>

namespace KeepIdea {

const QString pauseSnapshotMessage = QStringLiteral("Paused your work before combining your idea");
const QString conflictSentence = QString::fromUtf16(
    u"Merge conflict — your experiment has changes that conflict with main. You can abort the merge to go back safely.");
const QString workAsideDuringConflictSentence =
    QStringLiteral("Your unsaved changes are put aside as paused work in the meantime.");
const QString workPausedSentence = QString::fromUtf16(
    u"Your unsaved changes are safe as paused work — choose “Pick back up” to bring them back.");
const QString failurePrefix = QString::fromUtf16(u"Couldn’t keep that idea. ");
const QString partialSuccessSentence = QString::fromUtf16(
    u"Your idea was combined successfully! The cleanup didn’t finish, but that’s harmless — you can ignore it.");

QString ideaName(const QString& branch)
{
    if (!branch.startsWith(QLatin1String("idea/")))
        return {};
    QString name = branch;
    name.remove(QStringLiteral("idea/"));
    name.replace(QLatin1Char('-'), QLatin1Char(' '));
    return capitalizedWords(name);
}

namespace {

void recordKelve(const Job& job)
{
    if (job.store)
        job.store->updateLastKelvedAt(job.projectId, QDateTime::currentDateTimeUtc());
}

// Switches back to the idea when a keep that ended before its merge left it. True when the idea is checked out.
QCoro::Task<bool> backOnIdea(QString ideaBranch, QString folder)
{
    if (ideaBranch.isEmpty())
        co_return false;
    try {
        if (co_await GitService::currentBranch(folder) != ideaBranch)
            co_await GitService::switchBranch(ideaBranch, folder);
        co_return true;
    } catch (const std::exception&) {
        co_return false;
    }
}

} // namespace

QCoro::Task<Result> run(Job job)
{
    Result result;
    WatcherPause pause(job.watcher);
    co_await pause.begin();
    if (job.watcher)
        job.watcher->recordOwnBranchSwitch(); // the sheet shows the outcome

    std::exception_ptr failure;
    try {
        result.conflict.ideaBranch = co_await GitService::currentBranch(job.folder);
        result.aside = co_await GitService::putWorkAside(pauseSnapshotMessage, job.folder);
        result.conflict.stash = result.aside.stash;
        co_await GitService::keepIdea(result.conflict.ideaBranch, job.folder);
    } catch (const std::exception&) {
        failure = std::current_exception();
    }

    if (failure && GitService::isMergeInProgress(job.folder)) {
        result.outcome = Outcome::Conflict;
        result.workPaused = result.aside.stash.has_value();
        result.errorMessage =
            result.workPaused ? conflictSentence + u' ' + workAsideDuringConflictSentence : conflictSentence;
    } else if (failure) {
        result.outcome = Outcome::Failed;
        // The work comes back on the idea, never on the branch git may have left checked out.
        const bool onIdea = co_await backOnIdea(result.conflict.ideaBranch, job.folder);
        if (result.aside.stash) {
            const bool back = onIdea && co_await GitService::bringWorkBack(*result.aside.stash, job.folder);
            result.workPaused = !back;
        }
        result.errorMessage = failurePrefix + userFacingMessage(failure);
        if (result.workPaused)
            *result.errorMessage += u' ' + workPausedSentence;
    } else {
        result.outcome = Outcome::Kept;
        try {
            co_await GitService::deleteBranch(result.conflict.ideaBranch, job.folder);
        } catch (const std::exception&) {
            result.partialSuccessMessage = partialSuccessSentence;
        }
        if (result.aside.stash)
            result.workPaused = !co_await GitService::bringWorkBack(*result.aside.stash, job.folder);
    }

    if (result.outcome == Outcome::Kept || result.aside.committed)
        recordKelve(job);
    if (result.aside.stash)
        co_await updatePausedWork(job.watcher, job.folder);
    if (result.outcome == Outcome::Kept)
        startReload(job.watcher);
    co_return result;
}

QCoro::Task<bool> abortAndGoBack(Job job, Conflict conflict)
{
    WatcherPause pause(job.watcher);
    co_await pause.begin();
    if (job.watcher)
        job.watcher->recordOwnBranchSwitch();

    bool onIdea = false;
    try {
        co_await GitService::abortMerge(job.folder);
        co_await GitService::switchBranch(conflict.ideaBranch, job.folder);
        onIdea = true;
    } catch (const std::exception&) {
    }
    bool workBack = !conflict.stash;
    if (conflict.stash && onIdea)
        workBack = co_await GitService::bringWorkBack(*conflict.stash, job.folder);
    if (conflict.stash)
        co_await updatePausedWork(job.watcher, job.folder);
    startReload(job.watcher);
    co_return workBack;
}

} // namespace KeepIdea
