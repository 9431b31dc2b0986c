#pragma once
#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

namespace GitService {

// Commits pending work in nested repositories, stages everything, unstages `excluded` and commits. When an
// excluded path can't be unstaged, nothing is committed, the index is put back as it was and the failure is
// thrown. While any path is unmerged nothing is staged or committed: throws GitError::invalidInput with
// unmergedSnapshotRefusal(). Throws GitError.
QCoro::Task<void> commitSnapshot(QString message, QSet<QString> excluded, QString folder);

// What the snapshot needs of git's `ls-files --stage -z` listing: whether a path is unmerged, and the folders git
// holds as repositories of their own (mode 160000) that `excluded` doesn't name (as the path or as "path/").
struct IndexFacts {
    bool unmerged = false;
    QStringList nested;
};
IndexFacts parseIndexListing(const QByteArray& listing, const QSet<QString>& excluded);

// The first step of commitSnapshot: commits the uncommitted work of each of `nested` (paths in the project) that
// is a repository of its own, under the same message. Never fails.
QCoro::Task<void> commitNestedRepositories(QString message, QString folder, QStringList nested);

// Those of `paths` (taken literally; "dir/" for a folder) at or under which git tracks a file, read in one
// listing. Throws GitError.
QCoro::Task<QStringList> trackedAmong(QStringList paths, QString folder);
// Makes git forget `paths` (taken literally) while they stay on disk; paths it doesn't track are no failure.
// Throws GitError.
QCoro::Task<void> untrack(QStringList paths, QString folder);

// The sentence a snapshot is refused with while a conflict is not sorted out.
QString unmergedSnapshotRefusal();

// Stages the given paths and commits only them (other staged work stays staged). Throws GitError.
QCoro::Task<void> commitFiles(QStringList paths, QString message, QString folder);
QCoro::Task<void> amendLastSnapshot(QString message, QString folder);
QCoro::Task<void> commitEmpty(QString message, QString folder);
// Takes the newest snapshot back; its changes stay in the folder, staged.
QCoro::Task<void> undoLastSnapshot(QString folder);
// The same, only while the checked-out branch's tip is still `fullHash`: the branch moves back by one snapshot
// in one step that git refuses when the tip has changed meanwhile. Throws when no branch is checked out, the
// tip differs or the snapshot has no parent.
QCoro::Task<void> undoSnapshotIfHead(QString fullHash, QString folder);

// A pathspec that matches `path` literally: "*", "?" or "[" in a name are not patterns.
QString literalPathspec(const QString& path);

} // namespace GitService
