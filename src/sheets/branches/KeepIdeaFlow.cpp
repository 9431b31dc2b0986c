/*
 * Merges the checked-out idea into the main branch, undoes such a merge when it stopped on a
 * conflict, and records a merge whose conflicts are settled. The Conflict that run fills into its
 * Result has to come back to abortAndGoBack, which learns from it the branch to return to and the
 * stash entry to restore. An exception from a git step does not settle the outcome alone: the
 * merge state and the checked-out branch are read from the repository as well. Both functions hold
 * a WatcherPause until they end.
 */
#include "sheets/branches/KeepIdeaFlow.h"

#include "design/GuardedTask.h"
#include "git/GitConflicts.h"
#include "git/GitFolderPlace.h"
#include "git/GitGuards.h"
#include "git/GitIdeas.h"
#include "git/GitRecords.h"
#include "git/GitSafety.h"
#include "git/GitStatus.h"
#include "monitoring/FolderWatcher.h"
#include "monitoring/WatcherPause.h"
#include "projects/ProjectStore.h"

#include <QDateTime>
#include <exception>

namespace KeepIdea {

const QString pauseSnapshotMessage = QStringLiteral("Paused your work before combining your idea");
const QString conflictSentence = QString::fromUtf16(
    u"Merge conflict — your experiment has changes that conflict with main. You can abort the merge to go back safely.");
const QString workAsideDuringConflictSentence =
    QStringLiteral("Your unsaved changes are put aside as paused work in the meantime.");
const QString failurePrefix = QString::fromUtf16(u"Couldn’t keep that idea. ");
const QString partialSuccessSentence = QString::fromUtf16(
    u"Your idea was combined successfully! The cleanup didn’t finish, but that’s harmless — you can ignore it.");
const QString keptWorkPausedSentence = QString::fromUtf16(
    u"Your idea was combined successfully! Your unsaved changes are safe as paused work — choose “Pick back up” to "
    u"bring them back.");
const QString abortFailedSentence = QString::fromUtf16(
    u"Couldn’t undo the merge, so your project is still in the middle of combining changes. Try “Abort merge and go "
    u"back” again.");
const QString notBackOnIdeaSentence = QString::fromUtf16(
    u"The merge is undone, but switching back to your idea “%1” didn’t finish, so your project is on main as it was "
    u"before. Switch to the idea to go on with it.");
const QString notBackAtAllSentence = QString::fromUtf16(
    u"The merge is undone, but switching back to your idea “%1” didn’t finish, and some files in your project may "
    u"not be as they were before. Look over your files, then switch to the idea to go on with it.");

// Only the "idea/" prefix makes a branch an idea, so "main" gives an empty string, which the sheet
// takes as having no new name to show.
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

// The store is held by a QPointer, which is empty once the store was destroyed; that can happen
// while the git steps run.
void recordKelve(const Job& job)
{
    if (job.store)
        job.store->updateLastKelvedAt(job.projectId, QDateTime::currentDateTimeUtc());
}

// A merge git stopped on without a conflicted file was cut short, not conflicted.
QCoro::Task<bool> hasConflicts(QString folder)
{
    // A list that can't be read counts as no conflicts, so run then quits the merge and takes the
    // failure path instead of leaving it open for an abort.
    try {
        co_return !(co_await GitService::conflictedFiles(folder)).isEmpty();
    } catch (const std::exception&) {
        co_return false;
    }
}

QCoro::Task<bool> isOn(QString branch, QString folder)
{
    // An unreadable branch answers false: in run the failure then stands, and in abortAndGoBack
    // the work stays aside.
    try {
        co_return co_await GitService::currentBranch(folder) == branch;
    } catch (const std::exception&) {
        co_return false;
    }
}

} // namespace

QCoro::Task<Result> run(Job job)
{
    Result result;
    WatcherPause pause(job.watcher);
    co_await pause.beginOwnSwitch(); // the sheet shows the outcome

    // Nothing is touched while a merge waits or while a file git doesn't keep would be replaced.
    QString mainBranch;
    // The lambda is a coroutine that reaches its captures through the closure, a temporary living
    // until the end of this full expression. It has to be awaited right here; storing the task and
    // awaiting it later would leave the captures dangling.
    if (const auto sentence = co_await failureSentence([&]() -> QCoro::Task<> {
            GitService::prepareFolder(job.folder);
            result.conflict.ideaBranch = co_await GitService::currentBranch(job.folder);
            mainBranch = co_await GitService::mainBranchName(job.folder);
            co_await GitService::refuseInTheWay({mainBranch, result.conflict.ideaBranch}, job.folder);
        }())) {
        // The outcome is still Failed by default and no work was put aside yet, so there is
        // nothing to bring back.
        result.errorMessage = failurePrefix + *sentence;
        co_return result;
    }
    // HEAD is still the idea here. Both tips are read before the pause snapshot or the merge can
    // move a branch, since the check after a failure needs the main branch's old tip.
    const QString ideaTip = co_await GitService::commitHash(QStringLiteral("HEAD"), job.folder);
    const QString mainTip = co_await GitService::commitHash(mainBranch, job.folder);

    bool workAside = false;
    // Stays empty when the failure came while putting the work aside or recording the place. The
    // way back then goes through backOn, with workAside telling whether the work had already been
    // put aside.
    std::optional<GitService::FolderPlace> place;
    std::exception_ptr failure = (co_await GitService::checkoutStep([&]() -> QCoro::Task<> {
        result.aside = co_await GitService::putWorkAside(pauseSnapshotMessage, job.folder);
        // Stored before the merge starts, so a throw from keepIdea still leaves the entry known to
        // the conflict and failure paths below.
        result.conflict.stash = result.aside.stash;
        workAside = true;
        place = co_await GitService::recordPlace({mainBranch}, job.folder, true);
        co_await GitService::keepIdea(result.conflict.ideaBranch, job.folder);
    }(), job.folder)).failure;
    // git may have been stopped after it recorded the merge: the repository tells.
    if (failure && co_await isOn(mainBranch, job.folder)
        && co_await GitService::isMergedOnto(mainTip, ideaTip, job.folder)) {
        // With the failure cleared, the rest runs as for an ordinary keep: the idea's branch is
        // deleted and the work is brought back on the main branch.
        failure = nullptr;
        co_await GitService::forgetRecordedMerge(job.folder);
    }

    if (failure && GitService::isMergeInProgress(job.folder) && !co_await hasConflicts(job.folder))
        co_await GitService::quitMerge(job.folder); // the way back below undoes what it wrote

    // The merge state is asked again, so a merge ended just above falls through to Failed. A real
    // conflict leaves the merge open and the stash entry untouched.
    if (failure && GitService::isMergeInProgress(job.folder)) {
        result.outcome = Outcome::Conflict;
        result.workPaused = result.aside.stash.has_value();
        result.errorMessage =
            result.workPaused ? conflictSentence + u' ' + workAsideDuringConflictSentence : conflictSentence;
    } else if (failure) {
        result.outcome = Outcome::Failed;
        // The work comes back on the idea, never on the branch git may have left checked out.
        const bool onIdea = !result.conflict.ideaBranch.isEmpty()
            && (place ? co_await GitService::returnToPlace(*place, job.folder)
                      : co_await SwitchSteps::backOn(result.conflict.ideaBranch, workAside, job.folder));
        // The entry is applied only once the folder is back on the idea. If either step fails, the
        // work stays in the stash and the message says so.
        if (result.aside.stash)
            result.workPaused = !(onIdea && co_await GitService::bringWorkBack(*result.aside.stash, job.folder));
        result.errorMessage = SwitchSteps::failureText(failurePrefix, failure, result.workPaused);
    } else {
        result.outcome = Outcome::Kept;
        // The merge is already recorded, so a branch that can't be deleted only adds a note and
        // the outcome stays Kept.
        try {
            co_await GitService::deleteBranch(result.conflict.ideaBranch, job.folder);
        } catch (const std::exception&) {
            result.partialSuccessMessage = partialSuccessSentence;
        }
        if (result.aside.stash) {
            result.workPaused = !co_await GitService::bringWorkBack(*result.aside.stash, job.folder);
            // Replaces a cleanup note set above: when both steps fail, the person hears about the
            // paused work.
            if (result.workPaused)
                result.partialSuccessMessage = keptWorkPausedSentence;
        }
    }

    // A pause snapshot is a new commit too, so it counts even when the merge itself failed.
    if (result.outcome == Outcome::Kept || result.aside.committed)
        recordKelve(job);
    co_await SwitchSteps::showAfterwards(job.watcher, job.folder, result.aside.stash.has_value(),
                                         result.outcome == Outcome::Kept);
    co_return result;
}

QCoro::Task<AbortOutcome> abortAndGoBack(Job job, Conflict conflict)
{
    WatcherPause pause(job.watcher);
    co_await pause.beginOwnSwitch();

    AbortOutcome outcome;
    bool onIdea = false;
    // The exception is dropped because the repository answers next: an abort that threw but still
    // ended the merge counts as aborted.
    try {
        GitService::removeStaleIndexLock(job.folder);
        co_await GitService::abortMerge(job.folder);
    } catch (const std::exception&) {
    }
    outcome.aborted = !GitService::isMergeInProgress(job.folder);
    if (outcome.aborted) {
        // The undone merge left main's files, and the work is aside (or in the pause snapshot on the idea).
        std::optional<GitService::FolderPlace> place;
        // Kept in a variable because co_await can't be used inside a catch handler, and the way
        // back below has to await.
        std::exception_ptr failure;
        try {
            co_await GitService::refuseInTheWay({conflict.ideaBranch}, job.folder);
            place = co_await GitService::recordPlace({conflict.ideaBranch}, job.folder, true);
        } catch (const std::exception&) {
            failure = std::current_exception();
        }
        // Without a recorded place the switch is not tried, as there would be nothing to return to
        // if it stopped halfway.
        if (place)
            failure = (co_await GitService::checkoutStep(GitService::switchBranch(conflict.ideaBranch, job.folder),
                                                         job.folder)).failure;
        // The branch decides, not the exception: a switch that threw but still ended on the idea
        // counts as done.
        onIdea = co_await isOn(conflict.ideaBranch, job.folder);
        if (failure && !onIdea) {
            // What a stopped switch wrote of the idea goes, and nothing else.
            const bool asBefore = !place || co_await GitService::returnToPlace(*place, job.folder);
            outcome.notBackOnIdea = (asBefore ? notBackOnIdeaSentence : notBackAtAllSentence)
                                        .arg(ideaName(conflict.ideaBranch));
        }
    }
    outcome.workBack = !conflict.stash;
    // Off the idea, or with the merge still open, the entry is left in the stash and workBack
    // stays false.
    if (conflict.stash && onIdea)
        outcome.workBack = co_await GitService::bringWorkBack(*conflict.stash, job.folder);
    if (outcome.notBackOnIdea && conflict.stash)
        *outcome.notBackOnIdea += u' ' + workPausedSentence;
    co_await SwitchSteps::showAfterwards(job.watcher, job.folder, conflict.stash.has_value(), true);
    co_return outcome;
}

QCoro::Task<void> finishMerge(QString message, QString folder)
{
    // A keep is a merge of an idea's tip into the main branch.
    QString idea;
    // MERGE_HEAD names the commit being merged and goes away once the merge is committed, so it
    // has to be read before the merge is recorded.
    const QString mergeHead = co_await GitService::commitHash(QStringLiteral("MERGE_HEAD"), folder);
    if (!mergeHead.isEmpty()
        && co_await GitService::currentBranch(folder) == co_await GitService::mainBranchName(folder)) {
        // With main checked out and MERGE_HEAD at the tip of "idea/new-home-page", that branch is
        // found and its keep message replaces the caller's. If no idea is found there, the
        // caller's message stays.
        idea = co_await GitService::ideaBranchAt(mergeHead, folder);
        if (!idea.isEmpty())
            message = GitService::keepIdeaMessage(idea);
    }
    // A throw here leaves the function before the deletion below, so the idea's branch outlives a
    // merge that could not be recorded.
    co_await GitService::finishMerge(message, folder);
    if (idea.isEmpty())
        co_return;
    try {
        co_await GitService::deleteBranch(idea, folder);
    } catch (const std::exception&) {
        // the idea stays listed; the keep itself is recorded
    }
}

} // namespace KeepIdea
