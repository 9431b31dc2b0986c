#include "platform/TreeChanges.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

constexpr uint32_t eventMask = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM
    | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW;

} // namespace

TreeChanges::TreeChanges(QObject* parent) : QObject(parent), m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

TreeChanges::~TreeChanges()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool TreeChanges::isUnchanged(const QString& root)
{
    drain();
    const auto found = m_roots.constFind(root);
    return found != m_roots.constEnd() && found->whole && !found->changed;
}

bool TreeChanges::markSeen(const QString& root)
{
    drain();
    Root& state = m_roots[root];
    state.changed = false;
    if (!state.givenUp && (!state.whole || state.folderAdded)) {
        state.folderAdded = false;
        state.whole = walk(root, state);
        if (!state.whole) {
            dropWatches(root, state);
            state.givenUp = true;
        }
    }
    return state.whole;
}

void TreeChanges::markChanged(const QString& root)
{
    const auto found = m_roots.find(root);
    if (found != m_roots.end())
        found->changed = true;
}

void TreeChanges::keepOnly(const QSet<QString>& roots)
{
    for (auto it = m_roots.begin(); it != m_roots.end();) {
        if (roots.contains(it.key())) {
            ++it;
            continue;
        }
        dropWatches(it.key(), *it);
        it = m_roots.erase(it);
    }
}

void TreeChanges::drain()
{
    if (m_fd < 0)
        return;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += ssize_t(sizeof(inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW) {
                // Events were lost: every tree is looked at and walked again.
                for (Root& state : m_roots) {
                    state.changed = true;
                    state.folderAdded = true;
                }
                continue;
            }
            const auto roots = m_rootsOfWatch.constFind(event->wd);
            if (roots == m_rootsOfWatch.constEnd())
                continue;
            const bool folderAdded = (event->mask & IN_ISDIR) && (event->mask & (IN_CREATE | IN_MOVED_TO));
            for (const QString& root : *roots) {
                Root& state = m_roots[root];
                state.changed = true;
                state.folderAdded = state.folderAdded || folderAdded;
                if (event->mask & IN_IGNORED)
                    state.watches.remove(event->wd);
            }
            if (event->mask & IN_IGNORED)
                m_rootsOfWatch.remove(event->wd);
        }
    }
}

bool TreeChanges::walk(const QString& root, Root& state)
{
    const QString gitFolder = root + QStringLiteral("/.git");
    if (m_fd < 0 || !QFileInfo(gitFolder).isDir() || QFileInfo(gitFolder).isSymLink())
        return false;
    if (!addWatch(root, state, gitFolder))
        return false;
    QStringList pending{root, gitFolder + QStringLiteral("/refs"), gitFolder + QStringLiteral("/info")};
    int folders = 0;
    while (!pending.isEmpty()) {
        const QString folder = pending.takeLast();
        if (++folders > folderLimit || !addWatch(root, state, folder))
            return false;
        const QStringList children =
            QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks);
        for (const QString& child : children) {
            if (child != QLatin1String(".git"))
                pending << folder + u'/' + child;
        }
    }
    return true;
}

bool TreeChanges::addWatch(const QString& root, Root& state, const QString& path)
{
    const int wd = ::inotify_add_watch(m_fd, QFile::encodeName(path).constData(), eventMask);
    if (wd < 0)
        return errno == ENOENT || errno == ENOTDIR;
    state.watches.insert(wd);
    m_rootsOfWatch[wd].insert(root);
    return true;
}

void TreeChanges::dropWatches(const QString& root, Root& state)
{
    for (const int wd : std::as_const(state.watches)) {
        const auto roots = m_rootsOfWatch.find(wd);
        if (roots == m_rootsOfWatch.end())
            continue;
        roots->remove(root);
        if (roots->isEmpty()) {
            ::inotify_rm_watch(m_fd, wd);
            m_rootsOfWatch.erase(roots);
        }
    }
    state.watches.clear();
}
