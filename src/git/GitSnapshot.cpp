#include "git/GitSnapshot.h"

#include "platform/Sleep.h"

#include "git/GitChecks.h"
#include "git/GitConflicts.h"
#include "git/GitError.h"
#include "git/GitGuards.h"
#include "git/GitRunner.h"
#include "git/GitSafety.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotimer.h>

namespace GitService {

namespace {

QStringList sortedPaths(const QSet<QString>& paths)
{
    QStringList list(paths.begin(), paths.end());
    std::sort(list.begin(), list.end());
    return list;
}

// The index file as it is now, or nothing when there is none.
struct IndexCopy {
    QString path;
    std::optional<QByteArray> bytes;
};

IndexCopy copyIndex(const QString& folder)
{
    IndexCopy copy{QDir(gitDirectory(folder)).filePath(QStringLiteral("index")), std::nullopt};
    QFile file(copy.path);
    if (file.open(QIODevice::ReadOnly))
        copy.bytes = file.readAll();
    return copy;
}

// Puts the index back under git's own lock protocol: take "index.lock" exclusively, write, rename into place.
QCoro::Task<bool> putIndexBack(IndexCopy copy)
{
    const QString lockPath = copy.path + QStringLiteral(".lock");
    auto pause = std::chrono::milliseconds(200);
    for (int attempt = 1; attempt <= 5; ++attempt) {
        QFile lock(lockPath);
        if (lock.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (!copy.bytes) {
                QFile::remove(copy.path);
                lock.remove();
                co_return true;
            }
            const bool written = lock.write(*copy.bytes) == copy.bytes->size() && lock.flush();
            lock.close();
            if (written && std::rename(QFile::encodeName(lockPath).constData(),
                                       QFile::encodeName(copy.path).constData()) == 0)
                co_return true;
            QFile::remove(lockPath);
            co_return false;
        }
        co_await sleepPrecisely(pause);
        pause *= 2;
    }
    co_return false;
}

// A snapshot now would land in the middle of a rebase or pick started elsewhere, and could be lost with it.
void refuseDuringOperation(const QString& folder)
{
    if (const std::optional<QString> command = unfinishedOperation(folder))
        throw GitError::operationUnfinished(*command);
}

// Staging a file that still has conflict markers would mark it resolved and save the markers. The index alone
// tells (no working file is read).
QCoro::Task<void> refuseWhileUnmerged(QString folder)
{
    refuseDuringOperation(folder);
    const QString unmerged =
        co_await runGit({QStringLiteral("ls-files"), QStringLiteral("--unmerged"), QStringLiteral("-z")}, folder);
    if (!unmerged.isEmpty())
        throw GitError::invalidInput(unmergedSnapshotRefusal());
}

QCoro::Task<QString> runCommit(QStringList commitArguments, QString folder)
{
    // Quiet: git's summary of the new commit (a diffstat of every file) is never read.
    if (commitArguments.value(0) == QLatin1String("commit"))
        commitArguments.insert(1, QStringLiteral("-q"));
    co_return co_await runGitRetrying(commitArguments, folder);
}

} // namespace

QString unmergedSnapshotRefusal()
{
    return QStringLiteral("Some files still have overlapping edits that aren’t sorted out. "
                          "Choose “Fix this” to sort them out first, then kelve.");
}

QString literalPathspec(const QString& path)
{
    return QStringLiteral(":(literal)") + path;
}

IndexFacts parseIndexListing(const QByteArray& listing, const QSet<QString>& excluded)
{
    IndexFacts facts;
    for (const QByteArray& record : listing.split('\0')) {
        // "<mode> <object> <stage>\t<path>"
        const qsizetype tab = record.indexOf('\t');
        if (tab < 0)
            continue;
        const QList<QByteArray> fields = record.left(tab).split(' ');
        if (fields.size() != 3)
            continue;
        if (fields[2] != "0")
            facts.unmerged = true;
        else if (fields[0] == "160000") {
            const QString path = QString::fromUtf8(record.mid(tab + 1));
            if (!path.isEmpty() && !excluded.contains(path) && !excluded.contains(path + u'/'))
                facts.nested << path;
        }
    }
    return facts;
}

QCoro::Task<void> commitNestedRepositories(QString message, QString folder, QStringList nested)
{
    if (nested.isEmpty())
        co_return;
    // One file check per folder: done on a worker thread.
    const QStringList repositories = co_await QtConcurrent::run([nested, folder] {
        const QDir root(folder);
        QStringList found;
        for (const QString& path : nested) {
            const QString inner = root.filePath(path);
            if (!QFileInfo(inner).isDir())
                continue;
            const QFileInfo dotGit(QDir(inner).filePath(QStringLiteral(".git")));
            if (dotGit.isDir() || dotGit.isFile())
                found << inner;
        }
        return found;
    });
    for (const QString& inner : repositories) {
        try {
            const QString status =
                co_await runGit({QStringLiteral("status"), QStringLiteral("--porcelain")}, inner);
            if (status.trimmed().isEmpty())
                continue;
            co_await runGit({QStringLiteral("add"), QStringLiteral("-A")}, inner);
            co_await runGit({QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), message}, inner);
        } catch (const GitError&) {
            // a nested repository that can't be saved doesn't stop the snapshot
        }
    }
}

QCoro::Task<void> commitSnapshot(QString message, QSet<QString> excluded, QString folder)
{
    refuseDuringOperation(folder);
    // One read of the index (no file is read): staging a file that still has conflict markers would mark it
    // resolved and save the markers, and the folders git holds as repositories of their own are saved first.
    const IndexFacts facts = parseIndexListing(
        co_await runGitBytes({QStringLiteral("ls-files"), QStringLiteral("--stage"), QStringLiteral("-z")}, folder),
        excluded);
    if (facts.unmerged)
        throw GitError::invalidInput(unmergedSnapshotRefusal());
    co_await commitNestedRepositories(message, folder, facts.nested);
    const IndexCopy before = excluded.isEmpty() ? IndexCopy{} : copyIndex(folder);
    co_await runGitRetrying({QStringLiteral("add"), QStringLiteral("-A")}, folder);
    for (const QString& path : sortedPaths(excluded)) {
        std::optional<GitError> failure;
        try {
            co_await runGitRetrying({QStringLiteral("reset"), QStringLiteral("-q"), QStringLiteral("--"),
                                     literalPathspec(path)},
                                    folder);
        } catch (const GitError& error) {
            failure = error;
        }
        if (failure) {
            // Committing now would save a file the user left out: put the index back and stop.
            co_await putIndexBack(before);
            throw *failure;
        }
    }
    co_await runCommit({QStringLiteral("commit"), QStringLiteral("-m"), message}, folder);
}

QCoro::Task<QStringList> trackedAmong(QStringList paths, QString folder)
{
    if (paths.isEmpty())
        co_return QStringList{};
    QStringList arguments{QStringLiteral("ls-files"), QStringLiteral("-z"), QStringLiteral("--")};
    for (const QString& path : paths)
        arguments << literalPathspec(path);
    const QStringList listed = (co_await runGit(arguments, folder)).split(QChar(0), Qt::SkipEmptyParts);
    QStringList tracked;
    for (const QString& path : paths) {
        const QString under = path.endsWith(u'/') ? path : path + u'/';
        const bool found = std::any_of(listed.cbegin(), listed.cend(), [&](const QString& file) {
            return file == path || file.startsWith(under);
        });
        if (found)
            tracked << path;
    }
    co_return tracked;
}

QCoro::Task<void> untrack(QStringList paths, QString folder)
{
    if (paths.isEmpty())
        co_return;
    QStringList arguments{QStringLiteral("rm"), QStringLiteral("-r"), QStringLiteral("--cached"), QStringLiteral("--quiet"),
                          QStringLiteral("--ignore-unmatch"), QStringLiteral("--")};
    for (const QString& path : paths)
        arguments << literalPathspec(path);
    co_await runGit(arguments, folder);
}

QCoro::Task<void> commitFiles(QStringList paths, QString message, QString folder)
{
    co_await refuseWhileUnmerged(folder);
    QStringList arguments{QStringLiteral("add"), QStringLiteral("--")};
    for (const QString& path : paths)
        arguments << literalPathspec(path);
    co_await runGitRetrying(arguments, folder);
    // Only these paths go into the commit; whatever else was staged stays staged.
    QStringList commit{QStringLiteral("commit"), QStringLiteral("-m"), message, QStringLiteral("--")};
    for (const QString& path : paths)
        commit << literalPathspec(path);
    co_await runCommit(commit, folder);
}

QCoro::Task<void> amendLastSnapshot(QString message, QString folder)
{
    co_await runCommit({QStringLiteral("commit"), QStringLiteral("--amend"), QStringLiteral("-m"), message}, folder);
}

QCoro::Task<void> commitEmpty(QString message, QString folder)
{
    co_await runCommit({QStringLiteral("commit"), QStringLiteral("--allow-empty"), QStringLiteral("-m"), message},
                       folder);
}

QCoro::Task<void> undoLastSnapshot(QString folder)
{
    co_await runGitRetrying({QStringLiteral("reset"), QStringLiteral("--soft"), QStringLiteral("HEAD~1")}, folder);
}

QCoro::Task<void> undoSnapshotIfHead(QString fullHash, QString folder)
{
    if (!isValidCommitHash(fullHash))
        throw GitError::invalidInput(QStringLiteral("Invalid commit hash"));
    const QString branch = (co_await runGit({QStringLiteral("symbolic-ref"), QStringLiteral("-q"), QStringLiteral("HEAD")},
                                            folder)).trimmed();
    if (!branch.startsWith(QLatin1String("refs/heads/")))
        throw GitError::commandFailed(QStringLiteral("No branch is checked out"));
    const QString tip = (co_await runGit({QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("--quiet"),
                                          branch + QStringLiteral("^{commit}")},
                                         folder)).trimmed();
    if (tip != fullHash)
        throw GitError::commandFailed(QStringLiteral("The newest snapshot has changed"));
    const QString parent = (co_await runGit({QStringLiteral("rev-parse"), QStringLiteral("--verify"),
                                             QStringLiteral("--quiet"), fullHash + QStringLiteral("~1^{commit}")},
                                            folder)).trimmed();
    // A soft reset: only the branch moves, from exactly the expected tip (git checks the old value).
    co_await runGitRetrying({QStringLiteral("update-ref"), QStringLiteral("-m"), QStringLiteral("reset: moving to HEAD~1"),
                             branch, parent, fullHash},
                            folder);
}

} // namespace GitService
