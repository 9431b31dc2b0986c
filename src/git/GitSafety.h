#pragma once
#include <QByteArrayView>
#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>

namespace GitService {

// Lower-case extensions of key and credential files: what they hold is never sent to an AI provider.
const QSet<QString>& privateKeyExtensions();

// Files larger than this are not read by the private-key scan; of the others only the first window is read.
inline constexpr qint64 kMaxKeyScanFileSize = 49'999;
inline constexpr qsizetype kKeyScanWindow = 8192;

// True when the text holds a private key or a cloud access key: a PEM (or SSH2) begin line naming a private key
// (PKCS #8, RSA, EC, OpenSSH, PGP, also inside a JSON string), a PuTTY key file header, or an AWS access key id.
// The one check of the scan below and of patches sent elsewhere.
bool holdsPrivateKeyText(QByteArrayView text);
bool holdsPrivateKeyText(const QString& text);

// The given repository-relative paths whose files hold a private key or a cloud access key
// (holdsPrivateKeyText), whatever their names, in the order given. Reads the first kKeyScanWindow bytes of
// regular files of at most kMaxKeyScanFileSize bytes, never through a link. Never fails.
QStringList filesContainingPrivateKeys(const QStringList& paths, const QString& folder);

// The same scan of the given paths, on a worker thread.
QCoro::Task<QStringList> scanFilesForPrivateKeys(QStringList paths, QString folder);

// Every tracked file of the folder that the scan flags. Throws GitError when the files can't be listed.
QCoro::Task<QStringList> scanTrackedFilesForPrivateKeys(QString folder);

// The given paths (relative to `folder`) that the folder's ignore rules leave out, in git's order. Paths are
// taken as they are, never as pathspec magic. Throws GitError.
QCoro::Task<QStringList> ignoredPaths(QStringList paths, QString folder);

// Every changed file of the folder, each file inside a new folder on its own, scanned as above on a worker
// thread. Throws GitError when the status can't be read.
QCoro::Task<QStringList> scanForPrivateKeys(QString folder);

// Appends `text` and a line feed to the folder's ".gitignore" (after a line feed when the file doesn't end with
// one) and writes it atomically. A missing file starts empty; a file that exists but can't be read is never
// replaced. Text with a line break is refused (GitError, invalid input): it would add more than one line.
// Throws FileSystemError.
void appendToGitignore(const QString& text, const QString& folder);

// Puts every change, untracked files included, aside under `message`. Returns the new stash entry's commit
// hash, or nothing when there was nothing to put aside (the application's own metadata doesn't count).
// Throws GitError.
QCoro::Task<std::optional<QString>> stashChanges(QString message, QString folder);

// Brings stashed work back and drops its entry. With `stashHash` (from stashChanges) only that entry is taken
// back, and false is returned when it is no longer there; without it, the newest entry. Throws GitError.
QCoro::Task<bool> restoreStash(QString folder, std::optional<QString> stashHash = std::nullopt);
// The commit of the newest stash entry, or an empty text when there is none.
QCoro::Task<QString> newestStash(QString folder);
// Where the stash entry with commit hash `stashHash` stands in the stash list (0 is the newest), or -1 when it
// isn't listed. Throws GitError.
QCoro::Task<qsizetype> stashPosition(QString stashHash, QString folder);

// Removes the index lock unless it is younger than 5 seconds, its age can't be told, or a git process works in
// the folder or its repository (its working folder is there). Never fails.
// True when a git process (by its command name) has its working folder in `folder` or in its repository `gitDir`.
bool gitWorksIn(const QString& folder, const QString& gitDir);
void removeStaleIndexLock(const QString& folder);
void removeStaleIndexLock(const QString& folder, const QDateTime& now);

// The repository's git folder: ".git" itself, or the folder a ".git" file points to.
QString gitDirectory(const QString& folder);

} // namespace GitService
