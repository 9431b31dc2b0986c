#pragma once
#include <QString>
#include <QStringList>
#include <exception>
#include <optional>
#include <qcoro/qcorotask.h>

// Checks a flow makes before it changes the folder or its history, and after git stopped half-way.
namespace GitService {

// Throws GitError::mergeUnfinished while a merge waits for its conflicts to be resolved or aborted.
void refuseDuringMerge(const QString& folder);

// One record of `git ls-tree -r -z`: "<mode> <type> <object>\t<path>"; nothing without the tab.
struct TreeRecord {
    QString path;
    QString blob; // the object of a plain file (mode "1006…"), else empty
};
std::optional<TreeRecord> parseTreeRecord(const QString& record);

// Throws GitError::fileInTheWay, naming the first such path, when the folder holds an untracked, ignored file
// that one of `revisions` holds with other bytes: switching, merging or restoring to it would replace the file
// without a trace. Throws GitError when git can't tell.
QCoro::Task<void> refuseIgnoredInTheWay(QStringList revisions, QString folder);

// True when a git process of this user runs with its working folder at or below `folder`.
bool gitRunsIn(const QString& folder);

// Before a flow starts: removes a stale index lock (see removeStaleIndexLock) when no git runs in the folder,
// then refuses while a merge is unfinished. Throws GitError.
void prepareFolder(const QString& folder);

// After a git of the flow's own was stopped by a signal: removes the index lock it left, whatever its age, when
// no git runs in the folder. Never fails.
void releaseLockOfStoppedGit(const QString& folder);

// How a step ended: its failure, or null.
struct StepOutcome {
    std::exception_ptr failure;
};

// Runs `step`, which changes the checkout. A git stopped midway leaves its lock: it goes (releaseLockOfStoppedGit).
QCoro::Task<StepOutcome> checkoutStep(QCoro::Task<> step, QString folder);

// The full hash of the commit `revision` names, or an empty text when it names none. Never fails.
QCoro::Task<QString> commitHash(QString revision, QString folder);

// True when the commit `ancestor` is `descendant` or one of its ancestors. Never fails.
QCoro::Task<bool> isAncestor(QString ancestor, QString descendant, QString folder);

// True when HEAD is a new snapshot made on `previousHead` whose files are exactly those of `hash`: a restore that
// reported a failure happened all the same. Never fails.
QCoro::Task<bool> isRestoredTo(QString previousHead, QString hash, QString folder);

// True when HEAD is a new commit on `previousTip` that holds `mergedTip`: a merge that reported a failure was
// recorded all the same. Never fails.
QCoro::Task<bool> isMergedOnto(QString previousTip, QString mergedTip, QString folder);

// Forgets the merge state a stopped git left once HEAD already holds the merged commit. Never fails.
QCoro::Task<void> forgetRecordedMerge(QString folder);

} // namespace GitService
