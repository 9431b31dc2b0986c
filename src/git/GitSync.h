#pragma once
#include <functional>
#include <QString>
#include <qcoro/qcorotask.h>

namespace GitService {

struct AheadBehind {
    int behind = 0; // snapshots the cloud copy has that HEAD lacks
    int ahead = 0;  // snapshots HEAD has that the cloud copy lacks
    bool operator==(const AheadBehind&) const = default;
};

// A look at the cloud copy: how far apart it and HEAD are, and the tip of its branch that was fetched.
struct CloudLook {
    AheadBehind counts;
    QString tip; // the full hash of the fetched tip
};

// Where a choice that throws one side's work away keeps that side first: refs under this prefix are no branch,
// so nothing shows or pushes them, and git never collects what they hold.
extern const QString keptRefPrefix;

// What every push from `folder` waits for before it starts (a commit of the project's settings under way, which
// then goes up with the rest); one, set once by the part that makes such commits.
void setPushWaitsFor(std::function<QCoro::Task<>(QString folder)> wait);

// Every operation checks the address first (GitError::invalidInput("Invalid remote URL"), nothing runs), gives
// Bitbucket addresses the fixed Bitbucket user and hands the token to git only through runGitAuthenticated.
QCoro::Task<void> push(QString folder, QString remoteURL, QString token);
// Sends the local branch `branch` to the branch of the same name in the cloud copy, whatever is checked out;
// an invalid name fails with GitError::invalidInput("Invalid branch name") before git runs.
QCoro::Task<void> pushBranch(QString folder, QString remoteURL, QString token, QString branch);
// Sends every branch in one atomic push: when the cloud copy refuses one, it keeps none of them.
QCoro::Task<void> pushAll(QString folder, QString remoteURL, QString token);
// Overwrites the cloud copy's branch of the current branch, but only while its tip still is `shownTip` (the tip
// the person was shown). That tip is first kept under keptRefPrefix. Without a known tip, or while HEAD is
// detached, nothing is pushed (GitError::invalidInput with the sentence).
QCoro::Task<void> forcePush(QString folder, QString remoteURL, QString token, QString shownTip);
QCoro::Task<void> clone(QString remoteURL, QString destination, QString token);
QCoro::Task<void> pull(QString folder, QString remoteURL, QString token);
// Moves the current branch forward to the commit `tip` (a full hash) and the folder with it, after the check for
// files in the way (refuseInTheWay). When git fails or is stopped before the branch moved, the folder returns to
// where it was (returnToPlace) and the failure is thrown. Throws GitError.
QCoro::Task<void> fastForward(QString tip, QString folder);
QCoro::Task<AheadBehind> fetchAheadBehind(QString folder, QString remoteURL, QString token);
// The same fetch, with the tip it brought.
QCoro::Task<CloudLook> fetchCloudLook(QString folder, QString remoteURL, QString token);
// The tip the folder's last fetch brought first (FETCH_HEAD), or empty.
QCoro::Task<QString> fetchedTip(QString folder);
// Whether the cloud copy holds no reference at all (a repository nothing was ever pushed to).
QCoro::Task<bool> remoteIsEmpty(QString folder, QString remoteURL, QString token);
// Never fails: every failure gives 0.
QCoro::Task<int> remoteAheadCount(QString branch, QString folder, QString remoteURL, QString token);
// Fetches the current branch and resets the folder to it, after keeping HEAD and the unsaved changes of tracked
// files under keptRefPrefix.
QCoro::Task<void> replaceWithRemote(QString folder, QString remoteURL, QString token);

extern const QString unseenCloudSentence;

// git rev-list --left-right --count output -> behind (right number), ahead (left number).
AheadBehind parseAheadBehind(const QString& output);

} // namespace GitService
