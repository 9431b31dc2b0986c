#pragma once
#include "git/GitRecords.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

namespace GitService {

// One group of changed files that tools make on their own.
struct IgnorableGroup {
    QString label; // also the group's identity
    QStringList patterns;
    int count = 0;
    int trackedCount = 0;

    const QString& id() const { return label; }
    bool operator==(const IgnorableGroup&) const = default;
};

// The ignore pattern that covers a tool-made file, or the path itself when no rule applies.
QString ignorePattern(const QString& path);
QString groupLabel(const QString& pattern);
// The groups of ignorable files among `changes`, largest first.
QList<IgnorableGroup> ignorableGroups(const QList<FileChange>& changes);

// An ignore line that matches exactly the file at `path` and nothing else: anchored at the top of the project,
// with the characters git would read as a pattern escaped. Nothing for a name holding a line break.
std::optional<QString> ignoreLineForFile(const QString& path);

// Adds the patterns to the ignore file, makes git forget the files they match (they stay on disk) and, when that
// stopped tracking a file of the last snapshot, saves one snapshot of exactly the ignore file and those files:
// other staged work stays staged. No snapshot during a merge or a pick. Throws GitError (only the failure of
// that snapshot).
QCoro::Task<void> stopSavingIgnorable(QStringList patterns, QString folder);

// Adds `line`, trimmed, to the ignore file unless a line already equals it. True when it was added.
// A line with a line break in it is refused (GitError, invalid input). Throws FileSystemError.
QCoro::Task<bool> addIgnoreEntryIfMissing(QString line, QString folder);

// Stops saving one file the user picked: adds `ignoreLine` to the ignore file, makes git forget the file
// (`isTracked`) and saves a snapshot of that. When `ignoreLine` is the file's own path it is written so that it
// matches only that file. Throws FileSystemError or GitError.
QCoro::Task<void> stopTracking(QString file, QString ignoreLine, bool isTracked, QString folder);

} // namespace GitService
