/*
 * Carries out a toss as one coroutine that reports its end in a Result. The order matters: it
 * reads the branches, refuses whatever is not an idea, gathers the idea's record, then stashes and
 * switches to main inside one checkout step. A failure up to there is undone as far as possible,
 * and the stashed work returns only once the folder is back on the idea. After the switch the
 * outcome is Tossed, and a record that can't be written or a branch that can't be deleted only
 * adds a message.
 */
#include "sheets/branches/TossIdeaFlow.h"

#include "design/GuardedTask.h"
#include "git/GitCompare.h"
#include "git/GitFolderPlace.h"
#include "git/GitGuards.h"
#include "git/GitIdeas.h"
#include "git/GitSafety.h"
#include "git/GitSetup.h"
#include "git/GitStatus.h"
#include "git/GitWorkAside.h"
#include "monitoring/FolderWatcher.h"
#include "monitoring/WatcherPause.h"
#include "projects/FolderMetadataFile.h"
#include "projects/TossedIdeaStore.h"
#include "sheets/branches/KeepIdeaFlow.h"
#include "sheets/branches/SwitchSteps.h"

#include <QDateTime>
#include <exception>

namespace TossIdea {

const QString failurePrefix = QString::fromUtf16(u"Couldn’t toss that idea. ");
const QString notAnIdeaSentence =
    QString::fromUtf16(u"You’re not trying out an idea right now, so there’s nothing to toss.");
const QString partialSuccessSentence = QString::fromUtf16(
    u"You’re back on your main project. The old idea branch couldn’t be removed, but that won’t cause any problems.");
const QString unsavedWorkNote = QString::fromUtf16(
    u"These haven’t been kelved yet. They’ll be put aside as paused work, so you can still pick them back up.");

QString stashMessage(const QString& branch)
{
    // The marker comes first, as in the stash made when an idea starts, and the branch name ends
    // the message: for "idea/menu" it reads marker, then ": unsaved work from the tossed idea
    // idea/menu".
    return QString::fromUtf16(GitService::kAutoStashMarker) + QStringLiteral(": unsaved work from the tossed idea ") + branch;
}

QString unsavedFilesLine(qsizetype count)
{
    return QStringLiteral("You have %1 unsaved file%2").arg(count).arg(count == 1 ? QString() : QStringLiteral("s"));
}

namespace {

// The record of the idea about to be tossed: its name, branch, fork point and tip.
QCoro::Task<TossedIdea> ideaRecord(QString branch, QString folder, QPointer<FolderWatcher> watcher)
{
    TossedIdea record;
    record.name = KeepIdea::ideaName(branch);
    record.branchName = branch;
    try {
        // The hash is cut to 7 characters. When the fork point can't be found the field keeps its
        // default and the toss goes on.
        record.forkPointHash = (co_await GitService::forkPoint(branch, folder)).left(7);
    } catch (const std::exception&) {
    }
    if (watcher) {
        // The tip comes from the list the watcher already holds, without asking git. With no
        // watcher, or a branch missing from the list, it stays unset.
        for (const GitService::BranchTip& tip : watcher->branchList()) {
            if (tip.name == branch) {
                record.tipHash = tip.tipHash;
                break;
            }
        }
    }
    co_return record;
}

} // namespace

QCoro::Task<Result> run(Job job)
{
    Result result;
    WatcherPause pause(job.watcher);
    co_await pause.beginOwnSwitch(); // the sheet shows the outcome

    QString mainBranch;
    // The lambda is called and awaited within one expression, so the closure and the locals it
    // captures by reference live until the coroutine ends.
    if (const auto sentence = co_await failureSentence([&]() -> QCoro::Task<> {
            GitService::prepareFolder(job.folder);
            result.branch = co_await GitService::currentBranch(job.folder);
            mainBranch = co_await GitService::mainBranchName(job.folder);
        }())) {
        // The outcome is not set here: Failed is the default of Result.
        result.errorMessage = failurePrefix + *sentence;
        co_return result;
    }
    // The second test covers a main branch whose own name starts with "idea/", which would
    // otherwise be stashed, left and deleted.
    if (!result.branch.startsWith(QLatin1String("idea/")) || result.branch == mainBranch) {
        result.outcome = Outcome::Refused;
        result.errorMessage = notAnIdeaSentence;
        co_return result;
    }

    // Gathered before the switch and the deletion, while the branch is still there to ask about.
    TossedIdea record = co_await ideaRecord(result.branch, job.folder, job.watcher);

    bool workAside = false;
    std::optional<GitService::FolderPlace> place;
    std::exception_ptr failure = (co_await GitService::checkoutStep([&]() -> QCoro::Task<> {
        // A file git doesn't keep is never replaced by main's copy.
        co_await GitService::refuseInTheWay({mainBranch}, job.folder);
        // Unsaved work never goes with the idea: it waits as paused work, or the toss doesn't happen.
        result.stash = co_await GitService::stashChanges(stashMessage(result.branch), job.folder);
        // True even when there was nothing to stash and `result.stash` is empty: it says that the
        // stash step was passed, not that an entry exists.
        workAside = true;
        // Recorded just before the switch, so an empty `place` further down means that the switch
        // was never tried.
        place = co_await GitService::recordPlace({mainBranch}, job.folder, true);
        co_await GitService::switchBranch(mainBranch, job.folder);
    }(), job.folder)).failure;
    // git may have been stopped after it switched: the repository tells.
    if (failure && workAside) {
        // The start branch was not main, so reading main here means the switch was made and the
        // toss counts as done. If the read throws, the failure stands.
        try {
            if (co_await GitService::currentBranch(job.folder) == mainBranch)
                failure = nullptr;
        } catch (const std::exception&) {
        }
    }
    if (failure) {
        bool onIdea = false;
        try {
            // With the work aside, whatever a stopped switch left of main goes.
            if (place)
                onIdea = co_await GitService::returnToPlace(*place, job.folder);
            else
                onIdea = true;
            onIdea = onIdea && co_await GitService::currentBranch(job.folder) == result.branch;
        } catch (const std::exception&) {
            onIdea = false;
        }
        // When the folder is not on the idea, bringWorkBack is not even called and the entry stays
        // as paused work.
        if (result.stash)
            result.workPaused = !(onIdea && co_await GitService::bringWorkBack(*result.stash, job.folder));
        result.errorMessage = SwitchSteps::failureText(failurePrefix, failure, result.workPaused);
        co_await SwitchSteps::showAfterwards(job.watcher, job.folder, result.stash.has_value(), false);
        co_return result;
    }

    result.outcome = Outcome::Tossed;
    record.tossedAt = QDateTime::currentDateTimeUtc();
    // Written before the branch goes. A failed write doesn't stop the toss; the store is told if
    // it still exists.
    if (!co_await TossedIdeaStore::appendLater(record, job.folder) && job.store)
        job.store->reportFolderFileNotSaved(ProjectStore::tossedIdeaNotSavedText(record.name));
    FolderMetadataFile::ensureIgnored(job.folder); // the record's folder stays out of the history
    try {
        // Possible only now, as git refuses to delete the branch that is checked out.
        co_await GitService::deleteBranch(result.branch, job.folder);
    } catch (const std::exception&) {
        result.partialSuccessMessage = partialSuccessSentence;
    }
    // After a toss the stash is not applied to main, so an entry always means paused work.
    result.workPaused = result.stash.has_value();
    co_await SwitchSteps::showAfterwards(job.watcher, job.folder, result.workPaused, true);
    co_return result;
}

} // namespace TossIdea
