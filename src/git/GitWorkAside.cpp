#include "git/GitWorkAside.h"

#include "git/GitChecks.h"
#include "git/GitError.h"
#include "git/GitGuards.h"
#include "git/GitSafety.h"
#include "git/GitSetup.h"
#include "git/GitSnapshot.h"
#include "git/GitStatus.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace GitService {

QCoro::Task<WorkAside> putWorkAside(QString fallbackMessage, QString folder)
{
    // A snapshot now would commit the unfinished merge, conflict markers and all.
    refuseDuringMerge(folder);
    try {
        co_return WorkAside{co_await stashWork(QString::fromUtf16(kAutoStashMarker), folder), false};
    } catch (const GitError&) {
        // git refused to stash or was stopped before it made an entry (the work is still in place): keep it as
        // a snapshot instead
    }
    co_await commitSnapshot(fallbackMessage, {}, folder);
    co_return WorkAside{std::nullopt, true};
}

QCoro::Task<void> returnToHead(QString folder)
{
    co_await runGitRetrying({QStringLiteral("reset"), QStringLiteral("--hard"), QStringLiteral("-q"),
                             QStringLiteral("HEAD")},
                            folder);
}

namespace {

// True when the index or a tracked file differs from HEAD (a failed status read counts as a change).
QCoro::Task<bool> hasTrackedChanges(QString folder)
{
    try {
        const RepoStatus current = co_await status(folder);
        for (const FileChange& change : current.changedFiles) {
            if (change.changeType != FileChangeType::Untracked)
                co_return true;
        }
        co_return false;
    } catch (const GitError&) {
        co_return true;
    }
}

// Removes the files a failed apply of `stash` left behind from its untracked part: only untracked files whose
// bytes are exactly the entry's, so nothing leaves the folder that the entry doesn't hold.
QCoro::Task<void> removeUntrackedCopies(QString stash, QString folder)
{
    QString listing;
    try {
        listing = co_await runGit(readOnlyQueryArguments({QStringLiteral("ls-tree"), QStringLiteral("-r"),
                                                          QStringLiteral("-z"), stash + QStringLiteral("^3")}),
                                  folder);
    } catch (const GitError&) {
        co_return; // the entry has no untracked part
    }
    QHash<QString, QString> blobs; // path -> blob hash of plain files
    QStringList candidates;
    const QDir root(folder);
    for (const TreeFile& entry : parseTreeFiles(listing)) {
        const QFileInfo file(root.filePath(entry.path));
        if (file.isFile() && !file.isSymLink()) {
            blobs.insert(entry.path, entry.blob);
            candidates << entry.path;
        }
    }
    if (candidates.isEmpty())
        co_return;
    QStringList literal;
    for (const QString& path : candidates)
        literal << literalPathspec(path);
    const QString tracked =
        co_await runGit(readOnlyQueryArguments(QStringList{QStringLiteral("ls-files"), QStringLiteral("-z"),
                                                           QStringLiteral("--")}
                                               + literal),
                        folder);
    for (const QString& path : tracked.split(QChar(0), Qt::SkipEmptyParts))
        candidates.removeAll(path);
    if (candidates.isEmpty())
        co_return;
    const QStringList hashes =
        (co_await runGit(readOnlyQueryArguments(QStringList{QStringLiteral("hash-object"), QStringLiteral("--")}
                                                + candidates),
                         folder))
            .split(u'\n', Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < candidates.size() && i < hashes.size(); ++i) {
        if (hashes[i] == blobs.value(candidates[i]))
            QFile::remove(root.filePath(candidates[i]));
    }
}

} // namespace

QCoro::Task<std::optional<QString>> stashWork(QString message, QString folder)
{
    const QString before = co_await newestStash(folder);
    std::optional<GitError> failure;
    try {
        co_return co_await stashChanges(message, folder);
    } catch (const GitError& error) {
        failure = error;
    }
    const bool stopped = failure->kind() == GitError::Kind::Killed;
    if (stopped)
        releaseLockOfStoppedGit(folder);
    const QString made = co_await newestStash(folder);
    if (made.isEmpty() || made == before)
        throw *failure;
    // git (or a step it started) stopped after the entry was listed, and the entry is complete by then: what
    // git had not yet cleared of the work goes now.
    if (!stopped)
        releaseLockOfStoppedGit(folder);
    co_await returnToHead(folder);
    co_await removeUntrackedCopies(made, folder);
    co_return made;
}

QCoro::Task<bool> bringWorkBack(QString stash, QString folder)
{
    // Changes already in the folder are not the entry's: never mix them in, never reset them away.
    if (co_await hasTrackedChanges(folder))
        co_return false;
    try {
        co_return co_await restoreStash(folder, stash);
    } catch (const GitError& error) {
        // git kept the entry; whatever it applied before stopping is in the entry as well
        if (error.kind() == GitError::Kind::Killed)
            releaseLockOfStoppedGit(folder);
    }
    try {
        if (co_await stashPosition(stash, folder) >= 0) {
            co_await returnToHead(folder);
            co_await removeUntrackedCopies(stash, folder);
        }
    } catch (const GitError&) {
    }
    co_return false;
}

namespace {
// True for a path of named parts inside the folder: no empty part, no "." or "..", not absolute. A tree made by
// hand can hold any name, "../x" among them.
bool isPlainRelativePath(const QString& path)
{
    for (const QStringView part : QStringView(path).split(u'/')) {
        if (part.isEmpty() || part == u"." || part == u"..")
            return false;
    }
    return true;
}
} // namespace

QList<TreeFile> parseTreeFiles(const QString& listing)
{
    QList<TreeFile> files;
    for (const QString& record : listing.split(QChar(0), Qt::SkipEmptyParts)) {
        const qsizetype tab = record.indexOf(u'\t');
        const QStringList head = record.left(tab).split(u' ');
        if (tab < 0 || head.size() != 3 || !head[0].startsWith(QLatin1String("1006")) || head[2].isEmpty())
            continue;
        const QString path = record.mid(tab + 1);
        if (isPlainRelativePath(path))
            files.append({path, head[2]});
    }
    return files;
}

bool isMergeInProgress(const QString& folder)
{
    return QFileInfo::exists(QDir(gitDirectory(folder)).filePath(QStringLiteral("MERGE_HEAD")));
}

} // namespace GitService
