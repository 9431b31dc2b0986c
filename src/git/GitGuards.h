#pragma once
#include <QString>
#include <QStringList>
#include <exception>
#include <optional>
#include <qcoro/qcorotask.h>

// Checks a flow makes before it changes the folder or its history, and after git stopped half-way.
namespace GitService {

// The git command of a rebase, cherry-pick, revert or bisect under way in the folder ("rebase", …), or nothing.
std::optional<QString> unfinishedOperation(const QString& folder);

// Throws GitError::mergeUnfinished while a merge waits for its conflicts to be resolved or aborted, and
// GitError::operationUnfinished while a rebase, cherry-pick, revert or bisect started elsewhere is under way.
void refuseDuringMerge(const QString& folder);

// One record of `git ls-tree -r -z`: "<mode> <type> <object>\t<path>"; nothing without the tab.
struct TreeRecord {
    QString path;
    QString blob; // the object of a plain file (mode "1006…"), else empty
};
std::optional<TreeRecord> parseTreeRecord(const QString& record);

// The check every step passes before it writes the folder from other commits: throws GitError::fileInTheWay,
// naming the first such path, when the folder holds a file git doesn't track that one of `revisions` would
// replace: an ignored file the revision holds with other bytes, any other untracked file the revision holds, or
// a file where the revision has a folder. Refuses during a merge or another unfinished operation as
// refuseDuringMerge does. Throws GitError when git can't tell.
QCoro::Task<void> refuseInTheWay(QStringList revisions, QString folder);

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
