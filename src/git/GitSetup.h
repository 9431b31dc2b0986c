#pragma once
#include <QString>
#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>

namespace GitService {

// The ignore file written into new projects (77 lines, no final line feed).
const QString& defaultGitignore();
// The 12 private-file patterns every project's ignore file should hold, in order.
const QStringList& guardrailPatterns();
// The message of the stashes the application makes on the user's behalf.
inline constexpr char16_t kAutoStashMarker[] = u"VimboKelve auto-stash";

// True when the folder holds a ".git" entry: a directory, or a file (linked worktree, submodule).
bool isRepository(const QString& folder);

// The guardrail patterns the folder's ".gitignore" lacks, in list order. Never fails.
QStringList missingGuardrails(const QString& folder);

// Appends the guardrail block with the missing patterns to ".gitignore". Returns true when it was appended.
// Bytes already in the file are kept as they are; a file that exists but can't be read is never replaced.
// Throws FileSystemError.
bool addSafetyGuardrails(const QString& folder);

QCoro::Task<void> initRepository(QString folder);

// Prepares a new project's first snapshot "Set up project". A folder without an ignore file gets the default
// one; an existing ignore file is kept and receives the missing guardrails instead. Throws FileSystemError
// (the ignore file can't be read or written; git doesn't run then) or GitError.
QCoro::Task<void> setUpProject(QString folder);

// The address of the remote `name`, or nothing when there is no such remote. Throws GitError.
QCoro::Task<std::optional<QString>> remoteURL(QString name, QString folder);

// True when git lists stale worktrees. Never fails.
QCoro::Task<bool> hasPrunableWorktrees(QString folder);
QCoro::Task<void> pruneWorktrees(QString folder);

// The stash entries as git lists them, newest first. Throws GitError.
QCoro::Task<QStringList> stashList(QString folder);
// True when the newest stash entry is one the application made. Throws GitError.
QCoro::Task<bool> hasAutoStash(QString folder);

} // namespace GitService
