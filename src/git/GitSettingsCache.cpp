#include "git/GitSettingsCache.h"

#include <QDir>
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
    QList<FileStamp> stamps;
    QByteArray listing;
};

QHash<QString, Entry>& entries()
{
    static QHash<QString, Entry> kept;
    return kept;
}

// `follow`: the file a link leads to (the person's own settings may be a link into a folder of theirs).
FileStamp stampOf(const QString& path, bool follow)
{
    struct stat info {};
    const QByteArray name = QFile::encodeName(path);
    if ((follow ? ::stat(name.constData(), &info) : ::lstat(name.constData(), &info)) != 0)
        return {};
    const auto nanoseconds = [](const timespec& t) { return qint64(t.tv_sec) * 1000000000 + t.tv_nsec; };
    return {true, S_ISREG(info.st_mode), info.st_dev, info.st_ino, info.st_size, nanoseconds(info.st_mtim), nanoseconds(info.st_ctim)};
}

// The files a listing of `gitFolder`'s repository comes from.
QStringList sourcesOf(const QString& gitFolder)
{
    const QString home = QDir::homePath();
    QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (xdg.isEmpty())
        xdg = home + QStringLiteral("/.config");
    return {gitFolder + QStringLiteral("/config"), gitFolder + QStringLiteral("/config.worktree"),
            home + QStringLiteral("/.gitconfig"), xdg + QStringLiteral("/git/config"), QStringLiteral("/etc/gitconfig")};
}

QList<FileStamp> stampsOf(const QStringList& paths)
{
    QList<FileStamp> stamps;
    for (qsizetype i = 0; i < paths.size(); ++i)
        stamps << stampOf(paths[i], i >= 2); // the repository's two files first
    return stamps;
}

} // namespace

QCoro::Task<QByteArray> SettingsCache::listing(QString folder, std::function<QCoro::Task<QByteArray>()> read)
{
    const QFileInfo git(folder + QStringLiteral("/.git"));
    const QStringList sources = sourcesOf(git.filePath());
    const bool keepable = git.isDir() && !git.isSymLink();
    const QList<FileStamp> stamps = keepable ? stampsOf(sources) : QList<FileStamp>{};
    if (keepable) {
        const auto known = entries().constFind(folder);
        if (known != entries().constEnd() && known->stamps == stamps)
            co_return known->listing;
    }
    QByteArray result = co_await read();
    // Kept only when the files read are the files stamped before the read, the repository's own plain files.
    const bool plainFiles = stamps.size() >= 2 && stamps[0].regular && (!stamps[1].exists || stamps[1].regular);
    if (keepable && plainFiles && stampsOf(sources) == stamps) {
        if (entries().size() >= limit)
            entries().clear();
        entries().insert(folder, Entry{stamps, result});
    } else {
        entries().remove(folder);
    }
    co_return result;
}

} // namespace GitService
