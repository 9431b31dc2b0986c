/*
 * Runs the three operations on a suggested change as coroutines that report failures in a Result
 * instead of showing anything themselves. Trying out fetches and checks first, then puts work
 * aside and switches, and on failure attempts to undo both. Accepting merges on the host before it
 * touches the folder, so a later local failure still leaves the change merged. Declining only
 * talks to the host. Each job is taken by value, so its data lives in the coroutine frame however
 * long the caller lasts.
 */
#include "sheets/review/SuggestedChangeFlow.h"

#include "design/GuardedTask.h"
#include "git/GitGuards.h"
#include "git/GitIdeas.h"
#include "git/GitReview.h"
#include "git/GitStatus.h"
#include "git/GitSync.h"
#include "monitoring/WatcherPause.h"
#include "sheets/branches/SwitchSteps.h"
#include "services/UserFacingMessage.h"

#include <exception>

namespace {

// Must stay above the two hostNotRecognized constants, which are built from it: globals in one
// source file are initialised from top to bottom.
const QString hostNotRecognizedSentence = QString::fromUtf16(u"this project’s host isn’t recognized.");

// Gives an empty name when the branch can't be read, so that a failed lookup doesn't stop the
// switch.
QCoro::Task<QString> branchNow(QString folder)
{
    try {
        co_return co_await GitService::currentBranch(folder);
    } catch (const std::exception&) {
        co_return QString();
    }
}

} // namespace

namespace TryOutChange {

const QString pauseSnapshotMessage = QStringLiteral("Paused your work before trying a suggested change");
const QString failurePrefix = QString::fromUtf16(u"Couldn’t switch to that version: ");

QString successSentence(const QString& branch)
{
    return QString::fromUtf16(u"Switched to “") + branch + QString::fromUtf16(u"”. Your current work is safely stored.");
}

// A change on branch "main" from fork owner "ana" gives "ana/main", which keeps it apart from the
// folder's own "main".
QString localBranch(const PullRequest& change)
{
    return change.forkOwner ? *change.forkOwner + u'/' + change.branchName : change.branchName;
}

QCoro::Task<Result> run(Job job)
{
    Result result;
    result.branch = localBranch(job.change);
    WatcherPause pause(job.watcher);
    co_await pause.beginOwnSwitch(); // the sheet tells the outcome

    // Nothing in the folder changes before the work is here.
    QString tip;
    // The lambda is called and awaited within one expression, which keeps its captured references
    // alive across the suspensions; storing the task and awaiting it later would leave them
    // dangling.
    if (const auto sentence = co_await failureSentence([&]() -> QCoro::Task<> {
            GitService::prepareFolder(job.folder);
            if (job.remoteURL && job.change.forkOwner)
                tip = co_await GitService::fetchPullRequestHead(job.change.number, job.folder, *job.remoteURL, job.token);
            else if (job.remoteURL)
                tip = co_await GitService::fetchCloudBranch(job.change.branchName, job.folder, *job.remoteURL, job.token);
            // What the switch writes: the fetched work, and the branch's own snapshots where it has them.
            QStringList targets;
            // The tip stays empty without a remote URL, and then only the existing local branch is
            // checked.
            if (!tip.isEmpty())
                targets << tip;
            const QString local = QStringLiteral("refs/heads/") + result.branch;
            if (!(co_await GitService::commitHash(local, job.folder)).isEmpty())
                targets << local;
            co_await GitService::refuseInTheWay(targets, job.folder);
        }())) {
        result.errorMessage = failurePrefix + *sentence;
        co_return result;
    }

    // Read before the switch, because the way back after a failure needs the old name.
    const QString before = co_await branchNow(job.folder);
    bool workAside = false;
    const std::exception_ptr failure = (co_await GitService::checkoutStep([&]() -> QCoro::Task<> {
        result.aside = co_await GitService::putWorkAside(pauseSnapshotMessage, job.folder);
        // Set only once putting aside has returned; if that step throws, no return to the old
        // branch is attempted.
        workAside = true;
        if (!tip.isEmpty()) {
            // A branch "fix" in the same repository tracks "origin/fix"; a fork's branch gets no
            // upstream.
            const std::optional<QString> upstream = job.change.forkOwner
                ? std::nullopt
                : std::optional(QStringLiteral("origin/") + job.change.branchName);
            co_await GitService::advanceLocalBranch(result.branch, tip, upstream, job.folder);
        }
        co_await GitService::switchBranch(result.branch, job.folder);
        result.switched = true;
    }(), job.folder)).failure;

    // Decided by the flag, which is set right after the switch returns, and not by the exception.
    if (result.switched) {
        result.workPaused = result.aside.stash.has_value();
        result.successMessage = successSentence(result.branch);
    } else {
        const bool onBefore = workAside && co_await SwitchSteps::backOn(before, true, job.folder);
        // The work counts as still paused unless the folder is back on its old branch and the
        // stash was restored; if the return fails, the restore isn't tried.
        if (result.aside.stash)
            result.workPaused = !(onBefore && co_await GitService::bringWorkBack(*result.aside.stash, job.folder));
        result.errorMessage = SwitchSteps::failureText(failurePrefix, failure, result.workPaused);
    }
    co_await SwitchSteps::showAfterwards(job.watcher, job.folder, result.aside.stash.has_value(), true);
    co_return result;
}

} // namespace TryOutChange

namespace AcceptChange {

const QString failurePrefix = QString::fromUtf16(u"Couldn’t accept the change: ");
const QString notBroughtInPrefix = QString::fromUtf16(u"Accepted, but couldn’t bring it in here: ");
const QString hostNotRecognized = failurePrefix + hostNotRecognizedSentence;

QCoro::Task<Result> run(Job job)
{
    Result result;
    WatcherPause pause(job.watcher);
    co_await pause.begin();

    // The provider is used unchecked, so the caller must set it. A failed merge returns here with
    // the folder untouched.
    if (const auto sentence = co_await failureSentence(job.provider->mergePullRequest(job.change.number))) {
        result.errorMessage = failurePrefix + *sentence;
        co_return result;
    }
    result.merged = true;
    // Called before the local update, so the caller hears of the merge even if that update fails.
    if (job.onMerged)
        job.onMerged();

    const std::exception_ptr failure = (co_await GitService::checkoutStep([&]() -> QCoro::Task<> {
        if (job.change.baseBranch.isEmpty())
            co_await GitService::pull(job.folder, job.remoteURL, job.token);
        else
            co_await GitService::bringInCloudBranch(job.change.baseBranch, job.folder, job.remoteURL, job.token);
        result.broughtIn = true;
    }(), job.folder)).failure;
    // Here merged is true while broughtIn is false, which tells this error apart from a refused
    // merge.
    if (failure)
        result.errorMessage = notBroughtInPrefix + userFacingMessage(failure);
    startReload(job.watcher);
    co_return result;
}

} // namespace AcceptChange

namespace DeclineChange {

const QString failurePrefix = QString::fromUtf16(u"Couldn’t decline the change: ");
const QString hostNotRecognized = failurePrefix + hostNotRecognizedSentence;

QCoro::Task<Result> run(Job job)
{
    Result result;
    // As with accepting, the provider must be set; on failure onDeclined is not called.
    if (const auto sentence = co_await failureSentence(job.provider->closePullRequest(job.number))) {
        result.errorMessage = failurePrefix + *sentence;
        co_return result;
    }
    result.declined = true;
    if (job.onDeclined)
        job.onDeclined();
    co_return result;
}

} // namespace DeclineChange
