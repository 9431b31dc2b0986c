#pragma once
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

// Bringing a teammate's proposed work and the branch it went into from the cloud copy into the folder.
namespace GitService {

// Fetches the cloud copy's branch `branch` into origin/<branch> and returns its tip. Throws
// GitError::invalidInput for a rejected name or address, or the run's GitError.
QCoro::Task<QString> fetchCloudBranch(QString branch, QString folder, QString remoteURL, QString token);

// Fetches the work of the cloud copy's pull request `number` (its head, wherever that lives, a fork included)
// and returns its tip. Throws like fetchCloudBranch.
QCoro::Task<QString> fetchPullRequestHead(int number, QString folder, QString remoteURL, QString token);

// Makes the local branch `branch` hold `tip`: creates it there (tracking `upstream`, a remote-tracking name such
// as "origin/x", when given) or moves it forward when `tip` is ahead of it; a branch with snapshots of its own
// stays as it is. The checked-out branch moves forward by a fast-forward merge, so its work must be aside.
// Throws GitError.
QCoro::Task<void> advanceLocalBranch(QString branch, QString tip, std::optional<QString> upstream, QString folder);

// Brings the cloud copy's `branch` into the local branch of that name, fast-forward only: pulled when it is
// checked out, otherwise fetched into place (origin/<branch> follows; a branch missing here is not made).
// Throws GitError, for example when the local branch has snapshots of its own.
QCoro::Task<void> bringInCloudBranch(QString branch, QString folder, QString remoteURL, QString token);

} // namespace GitService
