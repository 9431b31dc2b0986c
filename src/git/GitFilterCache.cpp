#include "git/GitFilterCache.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <sys/stat.h>

namespace GitService {

namespace {

// What tells one state of a configuration file from another.
struct FileStamp {
    bool exists = false;
    bool regular = false; // a plain file, not a link to one elsewhere
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    qint64 modified = 0; // nanoseconds
    qint64 changed = 0;  // the inode's change time, in nanoseconds
    bool operator==(const FileStamp&) const = default;
};

struct Entry {
    FileStamp config;
    FileStamp worktreeConfig;
    QByteArray listing;
};

QHash<QString, Entry>& entries()
{
    static QHash<QString, Entry> kept;
    return kept;
}

FileStamp stampOf(const QString& path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    const auto nanoseconds = [](const timespec& t) { return qint64(t.tv_sec) * 1000000000 + t.tv_nsec; };
    return {true, S_ISREG(info.st_mode), info.st_dev, info.st_ino, info.st_size, nanoseconds(info.st_mtim), nanoseconds(info.st_ctim)};
}

// Whether the configuration file at `path` pulls in another one (then its own stamp says too little).
bool includesOthers(const QString& path)
{
    QFile file(path);
    if (!file.exists())
        return false;
    if (!file.open(QIODevice::ReadOnly))
        return true;
    return file.readAll().toLower().contains("include");
}

} // namespace

QCoro::Task<QByteArray> FilterCache::listing(QString folder, std::function<QCoro::Task<QByteArray>()> read)
{
    const QString gitFolder = folder + QStringLiteral("/.git");
    const QFileInfo git(gitFolder);
    const QString configPath = gitFolder + QStringLiteral("/config");
    const QString worktreePath = gitFolder + QStringLiteral("/config.worktree");
    const bool keepable = git.isDir() && !git.isSymLink();
    const FileStamp config = keepable ? stampOf(configPath) : FileStamp{};
    const FileStamp worktreeConfig = keepable ? stampOf(worktreePath) : FileStamp{};
    if (keepable) {
        const auto known = entries().constFind(folder);
        if (known != entries().constEnd() && known->config == config
            && known->worktreeConfig == worktreeConfig)
            co_return known->listing;
    }
    QByteArray result = co_await read();
    // Kept only when the files read are the files stamped before the read, none of them pulling in others.
    if (keepable && config.regular && (!worktreeConfig.exists || worktreeConfig.regular) && stampOf(configPath) == config && stampOf(worktreePath) == worktreeConfig
        && !includesOthers(configPath) && !includesOthers(worktreePath)) {
        if (entries().size() >= limit)
            entries().clear();
        entries().insert(folder, Entry{config, worktreeConfig, result});
    } else {
        entries().remove(folder);
    }
    co_return result;
}

} // namespace GitService
