#include "sheets/review/SuggestedChangeFlow.h"

#include "design/GuardedTask.h"
#include "git/GitError.h"
#include "git/GitGuards.h"
#include "git/GitIdeas.h"
#include "git/GitReview.h"
#include "git/GitStatus.h"
#include "git/GitSync.h"
#include "monitoring/WatcherPause.h"
#include "services/UserFacingMessage.h"

#include <exception>

namespace {

const QString hostNotRecognizedSentence = QString::fromUtf16(u"this project’s host isn’t recognized.");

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
const QString workPausedSentence = QString::fromUtf16(
    u"Your unsaved changes are safe as paused work — choose “Pick back up” to bring them back.");

QString successSentence(const QString& branch)
{
    return QString::fromUtf16(u"Switched to “") + branch + QString::fromUtf16(u"”. Your current work is safely stored.");
}

QString localBranch(const PullRequest& change)
{
    return change.forkOwner ? *change.forkOwner + u'/' + change.branchName : change.branchName;
}

namespace {

// After a switch that failed: back on `branch` with the tracked files as HEAD has them, so the work can come back
// onto what it was made on. True when that holds.
QCoro::Task<bool> backOn(QString branch, QString folder)
{
    try {
        if (!branch.isEmpty() && co_await branchNow(folder) != branch)
            co_await GitService::switchBranch(branch, folder);
        co_await GitService::returnToHead(folder);
        co_return true;
    } catch (const std::exception&) {
        co_return false;
    }
}

} // namespace

QCoro::Task<Result> run(Job job)
{
    Result result;
    result.branch = localBranch(job.change);
    WatcherPause pause(job.watcher);
    co_await pause.begin();
    if (job.watcher)
        job.watcher->recordOwnBranchSwitch(); // the sheet tells the outcome

    // Nothing in the folder changes before the work is here.
    QString tip;
    std::exception_ptr failure;
    try {
        GitService::prepareFolder(job.folder);
        if (job.remoteURL && job.change.forkOwner)
            tip = co_await GitService::fetchPullRequestHead(job.change.number, job.folder, *job.remoteURL, job.token);
        else if (job.remoteURL)
            tip = co_await GitService::fetchCloudBranch(job.change.branchName, job.folder, *job.remoteURL, job.token);
    } catch (const std::exception&) {
        failure = std::current_exception();
    }
    if (failure) {
        result.errorMessage = failurePrefix + userFacingMessage(failure);
        co_return result;
    }

    const QString before = co_await branchNow(job.folder);
    bool workAside = false;
    try {
        result.aside = co_await GitService::putWorkAside(pauseSnapshotMessage, job.folder);
        workAside = true;
        if (!tip.isEmpty()) {
            const std::optional<QString> upstream = job.change.forkOwner
                ? std::nullopt
                : std::optional(QStringLiteral("origin/") + job.change.branchName);
            co_await GitService::advanceLocalBranch(result.branch, tip, upstream, job.folder);
        }
        co_await GitService::switchBranch(result.branch, job.folder);
        result.switched = true;
    } catch (const GitError& error) {
        failure = std::current_exception();
        if (error.kind() == GitError::Kind::Killed)
            GitService::releaseLockOfStoppedGit(job.folder);
    } catch (const std::exception&) {
        failure = std::current_exception();
    }

    if (result.switched) {
        result.workPaused = result.aside.stash.has_value();
        result.successMessage = successSentence(result.branch);
    } else {
        if (result.aside.stash) {
            const bool back = co_await backOn(before, job.folder)
                && co_await GitService::bringWorkBack(*result.aside.stash, job.folder);
            result.workPaused = !back;
        } else if (workAside) {
            co_await backOn(before, job.folder);
        }
        result.errorMessage = failurePrefix + userFacingMessage(failure);
        if (result.workPaused)
            *result.errorMessage += u' ' + workPausedSentence;
    }
    if (result.aside.stash)
        co_await updatePausedWork(job.watcher, job.folder);
    startReload(job.watcher);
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

    if (const auto sentence = co_await failureSentence(job.provider->mergePullRequest(job.change.number))) {
        result.errorMessage = failurePrefix + *sentence;
        co_return result;
    }
    result.merged = true;
    if (job.onMerged)
        job.onMerged();

    std::exception_ptr failure;
    try {
        if (job.change.baseBranch.isEmpty())
            co_await GitService::pull(job.folder, job.remoteURL, job.token);
        else
            co_await GitService::bringInCloudBranch(job.change.baseBranch, job.folder, job.remoteURL, job.token);
        result.broughtIn = true;
    } catch (const GitError& error) {
        failure = std::current_exception();
        if (error.kind() == GitError::Kind::Killed)
            GitService::releaseLockOfStoppedGit(job.folder);
    } catch (const std::exception&) {
        failure = std::current_exception();
    }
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
