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

// Resolves one conflicted path with the chosen version and marks it resolved.
QCoro::Task<> resolveConflict(QString file, ConflictStrategy strategy, QString folder);

// Records the merge once every conflict is resolved.
QCoro::Task<> finishMerge(QString message, QString folder);

} // namespace GitService
