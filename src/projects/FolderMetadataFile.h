#pragma once
#include "projects/Project.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>

// The per-folder ".vimbokelve.json" and the ignore entries that keep it (and the AI tools' folders) out of git.
namespace FolderMetadataFile {
inline const QString fileName = QStringLiteral(".vimbokelve.json");
// The application's own folder in a project: kept out of git by the repository's exclude file, never ".gitignore".
inline const QString privateFolder = QStringLiteral(".vimbokelve/");
// In this order: what ".gitignore" must contain and what git must stop tracking.
const QStringList& ignoreEntries();
inline const QString ignoreComment = QStringLiteral("# VimboKelve local metadata");
inline const QString commitMessage = QStringLiteral("Updated project settings");

// Nothing when the file is missing, unreadable or not a valid metadata record, and when it is a symbolic link,
// not a regular file or larger than GitService::FolderFile::readLimit.
std::optional<Project::FolderMetadata> read(const QString& folder);

// Writes the project's metadata atomically into its folder, then ensureIgnored(). False when it could not be
// written (a full disk, or a symbolic link or anything else that isn't a regular file at its place): the old
// file is kept as it was.
bool write(const Project& project);

// Appends the missing ignore entries under the comment line (an unreadable ignore file is left alone), then
// starts in the background: the private folder into the repository's exclude file, then commitIgnoreChanges().
// Returns the entries it appended.
QStringList ensureIgnored(const QString& folder);

// Stops git tracking the ignore entries and, when entries were added or something was untracked, commits
// only ".gitignore" and those removals as "Updated project settings"; the user's other pending changes, staged
// or not, stay out of the commit. Failures are dropped.
QCoro::Task<> commitIgnoreChanges(QStringList addedEntries, QStringList untrackPaths, QString folder);

// Completes the ignore entries and, when the last snapshot lacks one or git tracks one of the paths, commits
// that as "Updated project settings" before returning: not in the background and not held. A snapshot made
// afterwards stays the newest commit. Nothing is committed before the first snapshot or while a merge or a pick
// is under way. Failures are dropped. Made for the step before a snapshot: the repository's own index gets the
// new ignore file from the snapshot's staging, not from this commit.
QCoro::Task<> commitIgnoreEntriesNow(QString folder);

// How many background commits started by ensureIgnored() are still running (a held one is not).
int commitsInFlight();
// Returns once no such commit is started or running in `folder`.
QCoro::Task<> commitsEnded(QString folder);

// While a hold on a folder lasts, ensureIgnored() still completes the ignore files there but its commit waits;
// the commit is made when the folder's last hold ends. Keeps a snapshot the only commit until its countdown ends.
class CommitHold {
public:
    explicit CommitHold(QString folder);
    ~CommitHold();
    CommitHold(const CommitHold&) = delete;
    CommitHold& operator=(const CommitHold&) = delete;

private:
    QString m_folder;
};
}
