#pragma once
#include <QList>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace GitService {

// Where a flow put the folder's uncommitted work before changing the repository.
struct WorkAside {
    std::optional<QString> stash; // the stash entry made for it (its commit hash)
    bool committed = false;       // git couldn't stash, so the work became a snapshot instead
    bool operator==(const WorkAside&) const = default;
};

// stashChanges(), and when git fails or is stopped midway: the lock a stopped git left goes, and an entry it had
// already made is finished (tracked files back at HEAD, the untracked copies the entry holds removed), so the
// work is whole in the returned entry. When it had made none, the folder is as it was and the failure is thrown.
QCoro::Task<std::optional<QString>> stashWork(QString message, QString folder);

// Puts the folder's uncommitted work aside, reading the status from git itself: in a new stash entry under the
// application's stash message, or, when git can't stash, as a snapshot with `fallbackMessage`. Nothing is
// made when there is no work. Throws the snapshot's GitError when neither worked; the work is then untouched.
// Refuses while a merge is unfinished (GitError::mergeUnfinished).
QCoro::Task<WorkAside> putWorkAside(QString fallbackMessage, QString folder);

// Returns the index and the tracked files to HEAD. Untracked files are left alone. Throws GitError.
QCoro::Task<void> returnToHead(QString folder);

// Brings the stash entry `stash` back onto the folder and drops it. When git can't apply it whole, the folder
// is returned to HEAD and the entry stays listed, so the work is either back in place or whole in the entry.
// A folder whose tracked files already differ from HEAD is left alone. True when the work is back in place.
// Never fails.
QCoro::Task<bool> bringWorkBack(QString stash, QString folder);

// A plain file of a tree listing: its path and the hash of its content.
struct TreeFile {
    QString path;
    QString blob;
    bool operator==(const TreeFile&) const = default;
};
// The plain files (modes 1006…) that `git ls-tree -r -z` lists, in its order.
QList<TreeFile> parseTreeFiles(const QString& listing);

// True while a merge is in progress (git's MERGE_HEAD exists).
bool isMergeInProgress(const QString& folder);

} // namespace GitService
