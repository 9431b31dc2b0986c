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

} // namespace GitService
