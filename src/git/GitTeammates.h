#pragma once
#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

// One remote-tracking branch of the cloud copy as git lists it.
struct TeammateRow {
    QString branchName; // e.g. "origin/login-page"
    QString tipHash;    // abbreviated
    QString authorName; // may be empty
    QString date;       // strict ISO 8601 committer date; may be empty
    bool operator==(const TeammateRow&) const = default;
};

namespace GitService {

inline constexpr const char* teammatesRefspec = "+refs/heads/*:refs/remotes/origin/*";

// Brings every branch of the cloud copy into refs/remotes/origin/ (pruning deleted ones).
// Throws GitError::invalidInput("Invalid remote URL"), TempFileError or the run's GitError.
QCoro::Task<void> fetchTeammates(QString folder, QString remoteURL, QString token);

// The remote-tracking branches under refs/remotes/origin/, in git's order. Never fails.
QCoro::Task<QList<TeammateRow>> teammateCopies(QString folder);

// What a teammate's copy that is no longer in the cloud copy is told with.
inline constexpr const char* teammateCopyMissing =
    "That teammate\u2019s copy is no longer in the cloud copy. Check for teammates\u2019 copies again.";

// Switches to the local branch `name` when there is one; otherwise creates it from origin/<name>, tracking it.
// Throws GitError::invalidInput for a rejected name, GitError::invalidInput(teammateCopyMissing) when
// origin/<name> doesn't exist, or the run's GitError.
QCoro::Task<void> switchToTeammateCopy(QString name, QString folder);

// The rows of git's for-each-ref output: full ref name, tip, author, date, each ended by a NUL.
QList<TeammateRow> parseTeammateRows(const QString& output);

} // namespace GitService
