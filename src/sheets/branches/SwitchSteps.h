#pragma once
#include <QPointer>
#include <QString>
#include <exception>
#include <qcoro/qcorotask.h>

class FolderWatcher;

// The steps shared by the flows that put work aside and switch branches (keep or toss an idea, try out a
// suggested change): the way back after a failed switch, the failure sentence, and what the watcher shows
// afterwards. The switch itself runs as GitService::checkoutStep.
namespace SwitchSteps {

// Told after a failure that left the unsaved work as paused work.
extern const QString workPausedSentence;

// `prefix` and the sentence for `failure`, and the paused-work sentence when the work stays paused.
QString failureText(const QString& prefix, const std::exception_ptr& failure, bool workPaused);

// After a switch that failed: `branch` checked out again when git left another one, and with the work aside, the
// tracked files as HEAD has them, so the work can come back onto what it was made on. True when that holds; an
// empty `branch` stays where it is.
QCoro::Task<bool> backOn(QString branch, bool workAside, QString folder);

// Once the flow is done: the paused-work banner follows the stash list when the flow stashed work, and the
// watcher reloads when `reload`.
QCoro::Task<> showAfterwards(QPointer<FolderWatcher> watcher, QString folder, bool stashed, bool reload);

} // namespace SwitchSteps
