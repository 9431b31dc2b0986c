#pragma once
#include <QString>
#include <qcoro/qcorotask.h>

namespace GitService {

// Makes one new snapshot whose files are exactly those of the version `hash` (full or abbreviated): files the
// version lacks are removed, files it holds come back as they were. History is kept. When the folder already
// matches the version, nothing is committed. Throws GitError.
QCoro::Task<void> restoreVersion(QString hash, QString folder);

} // namespace GitService
