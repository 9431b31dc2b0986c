/*
 * Shared steps around a branch switch: wording a failure, getting back to a branch with its work,
 * and updating the watcher. backOn() turns a git failure into false, while showAfterwards() lets
 * one pass to its caller.
 */
#include "sheets/branches/SwitchSteps.h"

#include "git/GitError.h"
#include "git/GitGuards.h"
#include "git/GitIdeas.h"
#include "git/GitStatus.h"
#include "git/GitWorkAside.h"
#include "monitoring/FolderWatcher.h"
#include "monitoring/WatcherPause.h"
#include "services/UserFacingMessage.h"

namespace SwitchSteps {

const QString workPausedSentence = QString::fromUtf16(
    u"Your unsaved changes are safe as paused work — choose “Pick back up” to bring them back.");

QString failureText(const QString& prefix, const std::exception_ptr& failure, bool workPaused)
{
    QString text = prefix + userFacingMessage(failure);
    if (workPaused)
        text += u' ' + workPausedSentence;
    return text;
}

QCoro::Task<bool> backOn(QString branch, bool workAside, QString folder)
{
    try {
        // An empty branch name means no switch is tried.
        if (!branch.isEmpty() && co_await GitService::currentBranch(folder) != branch)
            co_await GitService::switchBranch(branch, folder);
        // Comes after the switch, since a failure there jumps to the catch and leaves the work
        // aside instead of unpacking it on another branch.
        if (workAside)
            co_await GitService::returnToHead(folder);
        co_return true;
    } catch (const std::exception&) {
        co_return false;
    }
}

QCoro::Task<> showAfterwards(QPointer<FolderWatcher> watcher, QString folder, bool stashed, bool reload)
{
    if (stashed)
        co_await updatePausedWork(watcher, folder);
    if (reload)
        startReload(watcher);
}

} // namespace SwitchSteps
