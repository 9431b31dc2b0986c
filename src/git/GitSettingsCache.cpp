#include "git/GitSettingsCache.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QScopeGuard>

#include <coroutine>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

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

// The callers waiting for a read under way. They go on as it ends, in the same turn of the event loop: a turn
// later the window may paint first, and the runs they start would wait for it.
struct Waiters {
    struct Wait;
    std::vector<Wait*> waiting;
    bool ended = false;

    struct Wait {
        std::shared_ptr<Waiters> waiters;
        std::coroutine_handle<> handle;
        bool await_ready() const noexcept { return waiters->ended; }
        void await_suspend(std::coroutine_handle<> caller)
        {
            handle = caller;
            waiters->waiting.push_back(this);
        }
        void await_resume() noexcept { handle = {}; }
        // A caller that goes away while it waits is not resumed.
        ~Wait()
        {
            if (handle)
                std::erase(waiters->waiting, this);
        }
    };

    void end()
    {
        ended = true;
        // Taken one at a time: a caller resumed may end another one's wait, which then leaves the list.
        while (!waiting.empty()) {
            Wait* next = waiting.front();
            waiting.erase(waiting.begin());
            std::exchange(next->handle, {}).resume();
        }
    }
};

// A read under way: callers that find the same files while it runs take its listing instead of starting another.
struct Pending {
    QList<FileStamp> stamps;
    std::shared_ptr<Waiters> waiters;
    std::shared_ptr<std::optional<QByteArray>> listing; // empty when the read failed
    quint64 serial = 0;
};

QHash<QString, Pending>& pending()
{
    static QHash<QString, Pending> running;
    return running;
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

// Whether stamps taken before a read let its listing be kept: the repository's own files are plain files.
bool keepableStamps(const QList<FileStamp>& stamps)
{
    return stamps.size() >= 2 && stamps[0].regular && (!stamps[1].exists || stamps[1].regular);
}

} // namespace

QCoro::Task<QByteArray> SettingsCache::listing(QString folder, std::function<QCoro::Task<QByteArray>()> read)
{
    const QFileInfo git(folder + QStringLiteral("/.git"));
    const QStringList sources = sourcesOf(git.filePath());
    const bool keepable = git.isDir() && !git.isSymLink();
    const QList<FileStamp> stamps = keepable ? stampsOf(sources) : QList<FileStamp>{};
    const bool shareable = keepable && keepableStamps(stamps);
    if (keepable) {
        const auto known = entries().constFind(folder);
        if (known != entries().constEnd() && known->stamps == stamps)
            co_return known->listing;
    }
    if (shareable) {
        const auto running = pending().constFind(folder);
        if (running != pending().constEnd() && running->stamps == stamps) {
            const auto shared = running->listing;
            co_await Waiters::Wait{running->waiters, {}};
            if (shared->has_value())
                co_return QByteArray(**shared); // a copy: the task's return moves from what it is given
            // That read failed: this caller reads for itself and meets its own error.
        }
    }

    static quint64 serials = 0;
    const quint64 serial = ++serials;
    const auto waiters = std::make_shared<Waiters>();
    const auto shared = std::make_shared<std::optional<QByteArray>>();
    if (shareable && !pending().contains(folder))
        pending().insert(folder, Pending{stamps, waiters, shared, serial});
    // Whether the read returns, throws or is dropped, its entry ends; the callers waiting on a read that brought
    // nothing go on from the event loop and read for themselves.
    const auto release = qScopeGuard([folder, serial, waiters] {
        const auto running = pending().constFind(folder);
        if (running != pending().constEnd() && running->serial == serial)
            pending().erase(running);
        if (!waiters->ended)
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [waiters] { waiters->end(); }, Qt::QueuedConnection);
    });

    QByteArray result = co_await read();
    // Kept only when the files read are the files stamped before the read, the repository's own plain files.
    if (shareable && stampsOf(sources) == stamps) {
        if (entries().size() >= limit)
            entries().clear();
        entries().insert(folder, Entry{stamps, result});
    } else {
        entries().remove(folder);
    }
    *shared = result;
    waiters->end();
    co_return result;
}

} // namespace GitService
