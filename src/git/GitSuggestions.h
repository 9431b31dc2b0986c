#pragma once
#include "git/GitRecords.h"

#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

namespace GitService {

// The message a new snapshot starts with, from the changed files ("Update project" when there are none).
QString suggestedSnapshotMessage(const QList<FileChange>& changedFiles);

// The next version name after the highest vX.Y.Z (else vX.Y, else vX) tag, "-" counting as "." between the
// numbers (tags made from dotted names are hyphenated); "v1" when none matches.
QString suggestedNextVersion(const QList<VersionTag>& tags);

// The paths git tracks, one a line, as real names.
QCoro::Task<QString> listFiles(QString folder);

// True when README.md, readme.md, README.txt or README exists in the folder.
bool hasReadme(const QString& folder);

} // namespace GitService
