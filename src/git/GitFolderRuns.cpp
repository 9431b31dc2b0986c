/*
 * Keeps one process-wide register of stop handles by folder and clears away temporary files left
 * in a repository's object store. A FolderRun enters its handle when built and takes it out when
 * destroyed, so counting and stopping runs read the same map under one lock. The cleanup asks that
 * map first and does nothing while a run is registered for the folder.
 */
#include "git/GitFolderRuns.h"

#include "platform/ChildProcess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <mutex>

namespace GitService {

namespace {

std::mutex g_lock;
QMultiHash<QString, std::shared_ptr<ChildProcess::StopHandle>> g_runs;

// Gives "/a/b/" and "/a/./b" the same key, "/a/b". Links are not resolved, so a folder reached
// through one has a key of its own.
QString key(const QString& folder)
{
    return QDir::cleanPath(QDir(folder).absolutePath());
}

// The folder that holds the repository's objects: .git, the folder a ".git" file names, or what their
// "commondir" names.
QString objectsFolder(const QString& folder)
{
    QString gitDir = folder + QStringLiteral("/.git");
    const QFileInfo entry(gitDir);
    if (entry.isFile()) {
        QFile file(gitDir);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QString line = QString::fromUtf8(file.read(4096)).section(QLatin1Char('\n'), 0, 0).trimmed();
        if (!line.startsWith(QStringLiteral("gitdir: ")))
            return {};
        // Skips the eight characters of "gitdir: "; a relative path counts from the project
        // folder, an absolute one stays as it is.
        gitDir = QDir(folder).absoluteFilePath(line.mid(8));
    } else if (!entry.isDir()) {
        return {};
    }
    // A linked worktree's git folder, such as /p/.git/worktrees/x, holds "../.." here, which leads
    // to /p/.git. Without the file, gitDir stays as found.
    QFile common(gitDir + QStringLiteral("/commondir"));
    if (common.open(QIODevice::ReadOnly))
        gitDir = QDir(gitDir).absoluteFilePath(QString::fromUtf8(common.read(4096)).trimmed());
    // Only where git keeps a repository.
    if (!QFileInfo(gitDir + QStringLiteral("/HEAD")).isFile())
        return {};
    return gitDir + QStringLiteral("/objects");
}

void removeFiles(const QString& folder, const QStringList& patterns)
{
    const QDir dir(folder);
    for (const QFileInfo& file : dir.entryInfoList(patterns, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot))
        QFile::remove(file.absoluteFilePath());
}

} // namespace

FolderRun::FolderRun(QString folder, std::shared_ptr<ChildProcess::StopHandle> stop)
    : m_folder(key(folder)), m_stop(std::move(stop))
{
    std::lock_guard guard(g_lock);
    g_runs.insert(m_folder, m_stop);
}

FolderRun::~FolderRun()
{
    std::lock_guard guard(g_lock);
    // Removes by key and handle, so other runs in the same folder stay registered.
    g_runs.remove(m_folder, m_stop);
}

int runsInFolder(const QString& folder)
{
    std::lock_guard guard(g_lock);
    return int(g_runs.count(key(folder)));
}

void stopRunsIn(const QString& folder)
{
    QList<std::shared_ptr<ChildProcess::StopHandle>> running;
    {
        // The handles are copied out and stopped after the lock is released: a FolderRun destroyed
        // in response needs this non-recursive lock too. The copies also keep the handles alive
        // meanwhile.
        std::lock_guard guard(g_lock);
        running = g_runs.values(key(folder));
    }
    for (const auto& stop : running)
        stop->stop();
}

void removeGitLeftovers(const QString& folder)
{
    if (folder.isEmpty() || runsInFolder(folder) > 0)
        return;
    const QString objects = objectsFolder(key(folder));
    if (objects.isEmpty() || !QFileInfo(objects).isDir())
        return;
    removeFiles(objects + QStringLiteral("/pack"), {QStringLiteral("tmp_pack_*"), QStringLiteral("tmp_idx_*"),
                                                    QStringLiteral("tmp_rev_*"), QStringLiteral("tmp_mtimes_*")});
    removeFiles(objects, {QStringLiteral("tmp_obj_*")});
    const QDir objectsDir(objects);
    // Matches loose-object folders such as "3f", but not "pack" or "info".
    const QRegularExpression fanOut(QStringLiteral("^[0-9a-f]{2}$"));
    for (const QString& name : objectsDir.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (fanOut.match(name).hasMatch())
            removeFiles(objects + QLatin1Char('/') + name, {QStringLiteral("tmp_obj_*")});
        else if (name.startsWith(QStringLiteral("tmp_objdir-")))
            QDir(objects + QLatin1Char('/') + name).removeRecursively();
    }
}

} // namespace GitService
