#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>

// Which version of a conflicted file to keep.
enum class ConflictStrategy {
    KeepMine,   // the branch the folder was on when the merge began
    KeepTheirs, // the branch being merged in
    KeepBoth,   // the file as it is, both versions between git's conflict markers
};
QString toString(ConflictStrategy strategy);
std::optional<ConflictStrategy> conflictStrategyFromString(const QString& raw);
QList<ConflictStrategy> allConflictStrategies();

namespace GitService {

// The paths that still have unresolved conflicts, relative to the repository's top folder, in git's order and
// exactly as stored (never quoted or escaped).
QCoro::Task<QStringList> conflictedFiles(QString folder);

// The paths of `git diff --name-only -z` output, in its order.
QStringList parseConflictList(const QString& output);

// Resolves one conflicted path with the chosen version and marks it resolved. Each call rewrites the file from
// the sides git recorded when the merge stopped, so a later choice for the same path replaces an earlier one;
// a side that has no file removes it. Throws GitError (invalidInput for a path that never was in conflict).
QCoro::Task<> resolveConflict(QString file, ConflictStrategy strategy, QString folder);

// Stages `files` as they now stand in the folder (a file kept with both versions and edited since).
QCoro::Task<> markResolved(QStringList files, QString folder);

// Forgets the state of a merge git was stopped in, leaving the index and the files as they are. Never fails.
QCoro::Task<> quitMerge(QString folder);

// Records the merge once every conflict is resolved. Refuses with GitError::invalidInput
// (conflictMarkersSentence) while a file that was in conflict is staged with git's conflict markers.
QCoro::Task<> finishMerge(QString message, QString folder);

// %1 is the path of a file that still holds git's conflict markers.
extern const QString conflictMarkersSentence;

} // namespace GitService
