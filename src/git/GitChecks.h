#pragma once
#include "git/GitError.h"
#include "git/GitRunner.h"

#include <QString>
#include <functional>
#include <qcoro/qcorotask.h>

namespace GitService {

bool isValidRefName(const QString& name);
bool isValidCommitHash(const QString& hash);
bool isValidRemoteURL(const QString& url);

// True when git's error text says the index is locked by another git process.
bool isLockedIndexFailure(const GitError& error);

// Runs `step` up to five times while it fails on a locked index, pausing 0.2, 0.4, 0.8 and 1.6 s between
// attempts. Any other failure ends the loop at once, unchanged.
template <typename T>
QCoro::Task<T> retryingLockedIndex(std::function<QCoro::Task<T>()> step);

// The common case: one git run under the locked-index retry.
QCoro::Task<QString> runGitRetrying(QStringList arguments, QString folder, double timeoutSeconds = 30.0);

} // namespace GitService

#include "git/GitChecks_impl.h"
