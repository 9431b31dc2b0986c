#pragma once
#include <QString>
#include <qcoro/qcorotask.h>

namespace GitService {

struct AheadBehind {
    int behind = 0; // snapshots the cloud copy has that HEAD lacks
    int ahead = 0;  // snapshots HEAD has that the cloud copy lacks
    bool operator==(const AheadBehind&) const = default;
};

// Every operation checks the address first (GitError::invalidInput("Invalid remote URL"), nothing runs), gives
// Bitbucket addresses the fixed Bitbucket user and hands the token to git only through runGitAuthenticated.
QCoro::Task<void> push(QString folder, QString remoteURL, QString token);
// Sends the local branch `branch` to the branch of the same name in the cloud copy, whatever is checked out;
// an invalid name fails with GitError::invalidInput("Invalid branch name") before git runs.
QCoro::Task<void> pushBranch(QString folder, QString remoteURL, QString token, QString branch);
QCoro::Task<void> pushAll(QString folder, QString remoteURL, QString token);
// Overwrites the cloud copy's branch, but only while it still is what this folder last saw of it.
QCoro::Task<void> forcePush(QString folder, QString remoteURL, QString token);
QCoro::Task<void> clone(QString remoteURL, QString destination, QString token);
QCoro::Task<void> pull(QString folder, QString remoteURL, QString token);
QCoro::Task<AheadBehind> fetchAheadBehind(QString folder, QString remoteURL, QString token);
// Whether the cloud copy holds no reference at all (a repository nothing was ever pushed to).
QCoro::Task<bool> remoteIsEmpty(QString folder, QString remoteURL, QString token);
// Never fails: every failure gives 0.
QCoro::Task<int> remoteAheadCount(QString branch, QString folder, QString remoteURL, QString token);
QCoro::Task<void> replaceWithRemote(QString folder, QString remoteURL, QString token);

// git rev-list --left-right --count output -> behind (right number), ahead (left number).
AheadBehind parseAheadBehind(const QString& output);

} // namespace GitService
