/*
 * Answers whether a work tree changed by collecting inotify events for its folders. markSeen()
 * clears the changed flag and, when needed, starts walk() on a worker thread, which adds the
 * watches; takeWalk() then enters them in the tables on the object's thread. drain() reads the
 * queued events and marks the roots each watch belongs to, and it runs before a state is judged or
 * reset. The worker touches only the shared descriptor and its own result, so the tables need no
 * lock.
 */
#include "platform/TreeChanges.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

#include <cerrno>
#include <string_view>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

// Reads are not in the mask, so looking at a tree does not mark it as changed. The last two flags
// make the kernel refuse a path that has become a file or a symbolic link since it was listed.
constexpr uint32_t eventMask = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM
    | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR | IN_DONT_FOLLOW;

} // namespace

// The inotify descriptor, closed when the object and every walk under way are done with it.
struct TreeChanges::Descriptor {
    int fd;
    explicit Descriptor(int fd) : fd(fd) {}
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Non-blocking, because drain() reads until the queue is empty. If no descriptor can be made, each
// walk comes back not whole and its root is given up.
TreeChanges::TreeChanges(QObject* parent)
    : QObject(parent), m_fd(std::make_shared<Descriptor>(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)))
{
}

TreeChanges::~TreeChanges()
{
    // No walk outlives the object: one still under way is waited for, its result dropped.
    for (QFutureWatcher<Walk>* walk : findChildren<QFutureWatcher<Walk>*>(Qt::FindDirectChildrenOnly)) {
        // Disconnected before the wait, so that takeWalk() is not called on an object being
        // destroyed.
        walk->disconnect(this);
        walk->waitForFinished();
    }
}

bool TreeChanges::isUnchanged(const QString& root)
{
    drain();
    const auto found = m_roots.constFind(root);
    // A walk under way has not watched the folders it is walking for yet: what changes in them goes unseen.
    return found != m_roots.constEnd() && found->whole && !found->walking && !found->changed;
}

int TreeChanges::fileDescriptor() const
{
    return m_fd->fd;
}

bool TreeChanges::isWalking(const QString& root) const
{
    const auto found = m_roots.constFind(root);
    return found != m_roots.constEnd() && found->walking != 0;
}

// Events queued so far are consumed and then forgotten. A caller that reads the tree should call
// this before reading: a change between the reading and this call would be lost.
bool TreeChanges::markSeen(const QString& root)
{
    drain();
    Root& state = m_roots[root];
    state.changed = false;
    if (!state.givenUp && !state.walking && (!state.whole || state.folderAdded)) {
        // Cleared before the walk starts, so that a folder arriving during the walk can ask for
        // another one.
        state.folderAdded = false;
        startWalk(root, state);
    }
    return state.whole;
}

void TreeChanges::startWalk(const QString& root, Root& state)
{
    // Numbers start at 1, as 0 stands for no walk.
    state.walking = ++m_walks;
    ++m_walksUnderWay;
    auto* done = new QFutureWatcher<Walk>(this);
    connect(done, &QFutureWatcherBase::finished, this, [this, done, root, number = state.walking] {
        done->deleteLater();
        takeWalk(root, number, done->result());
    });
    // The walk shares ownership of the descriptor, so the number cannot be closed and reused while
    // the worker still adds watches to it.
    done->setFuture(QtConcurrent::run(&TreeChanges::walk, m_fd, root));
}

void TreeChanges::takeWalk(const QString& root, quint64 number, const Walk& walk)
{
    --m_walksUnderWay;
    // The new watches are not in the tables yet, so their events land in m_foldersAddedUnderWalk,
    // which the loop below consults. A folder created after its parent was listed is found this
    // way.
    drain();
    const auto found = m_roots.find(root);
    // The root may have been dropped and marked again meanwhile. If walk 1 returns while the root
    // waits for walk 2, its watches are stray and must not be credited to the root.
    if (found == m_roots.end() || found->walking != number) {
        m_strayWatches += walk.watches;
    } else {
        Root& state = *found;
        state.walking = 0;
        bool folderAdded = m_foldersAddedUnderWalk.contains(-1); // events were lost meanwhile
        for (const int wd : walk.watches) {
            state.watches.insert(wd);
            m_rootsOfWatch[wd].insert(root);
            folderAdded = folderAdded || m_foldersAddedUnderWalk.contains(wd);
        }
        for (const int wd : walk.gitWatches)
            m_gitWatches.insert(wd);
        state.whole = walk.whole;
        if (!state.whole) {
            // A partial set of watches could miss changes, so it is released. The git watches were
            // entered above so that this also removes them.
            dropWatches(root, state);
            state.givenUp = true;
        }
        // What changed while the walk ran went unseen: the next look reads the tree once more.
        state.changed = true;
        state.folderAdded = state.folderAdded || folderAdded;
    }
    // inotify returns the same number for a folder that is already watched, so a walk still
    // running may hold one of the stray numbers. They are removed only when no walk is left.
    if (m_walksUnderWay == 0) {
        m_foldersAddedUnderWalk.clear();
        dropUnused(std::exchange(m_strayWatches, {}));
    }
    // Emitted last, so that a slot calling back into this object finds the tables up to date.
    Q_EMIT walked(root, walk.whole);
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
        // A walk still running for this root is not stopped; takeWalk() will find no entry and
        // treat its watches as stray.
        dropWatches(it.key(), *it);
        it = m_roots.erase(it);
    }
}

void TreeChanges::drain()
{
    if (m_fd->fd < 0)
        return;
    // Events are read in place through a cast, which needs their alignment. One read may return
    // several, each followed by a name of `len` bytes.
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(m_fd->fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += ssize_t(sizeof(inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW) {
                // Events were lost: every tree is looked at and walked again.
                if (m_walksUnderWay > 0)
                    m_foldersAddedUnderWalk.insert(-1);
                for (Root& state : m_roots) {
                    state.changed = true;
                    state.folderAdded = true;
                }
                continue;
            }
            const bool folderAdded = (event->mask & IN_ISDIR) && (event->mask & (IN_CREATE | IN_MOVED_TO));
            // Applies to git's own folders only: index.lock is skipped there, while a .lock file
            // in the work tree counts as a change.
            if (event->len > 0 && !(event->mask & IN_ISDIR) && m_gitWatches.contains(event->wd)
                && std::string_view(event->name).ends_with(".lock"))
                continue;
            const auto roots = m_rootsOfWatch.constFind(event->wd);
            if (roots == m_rootsOfWatch.constEnd()) {
                // A watch a walk made and has not handed over yet.
                if (folderAdded && m_walksUnderWay > 0)
                    m_foldersAddedUnderWalk.insert(event->wd);
                continue;
            }
            // One watch can serve several roots, for example when one tree lies inside another.
            for (const QString& root : *roots) {
                Root& state = m_roots[root];
                state.changed = true;
                state.folderAdded = state.folderAdded || folderAdded;
                if (event->mask & IN_IGNORED)
                    state.watches.remove(event->wd);
            }
            // The kernel has already removed this watch, so its number is forgotten everywhere.
            // This waits until after the loop, which still iterates over the set being removed.
            if (event->mask & IN_IGNORED) {
                m_rootsOfWatch.remove(event->wd);
                m_gitWatches.remove(event->wd);
            }
        }
    }
}

// Runs on a worker thread and therefore reports through its result alone. An early return leaves
// `whole` false but keeps the watches made so far, so that takeWalk() can release them.
TreeChanges::Walk TreeChanges::walk(const std::shared_ptr<Descriptor>& fd, const QString& root)
{
    Walk result;
    const QString gitFolder = root + QStringLiteral("/.git");
    // False when the system refuses a watch; a folder gone meanwhile is no failure.
    const auto addWatch = [&](const QString& path) {
        const int wd = ::inotify_add_watch(fd->fd, QFile::encodeName(path).constData(), eventMask);
        if (wd < 0)
            return errno == ENOENT || errno == ENOTDIR;
        result.watches.append(wd);
        if (path == gitFolder || path.startsWith(gitFolder + u'/'))
            result.gitWatches.append(wd);
        return true;
    };
    if (fd->fd < 0 || !QFileInfo(gitFolder).isDir() || QFileInfo(gitFolder).isSymLink() || !addWatch(gitFolder))
        return result;
    // Of git's folder only these two are descended into. The loop skips every child named .git, at
    // any depth, so git folders of nested repositories are not watched either.
    QStringList pending{root, gitFolder + QStringLiteral("/refs"), gitFolder + QStringLiteral("/info")};
    int folders = 0;
    while (!pending.isEmpty()) {
        const QString folder = pending.takeLast();
        // The watch comes before the listing: a folder created in between is listed, and one
        // created later raises an event. The other order would leave a gap. Folder 20001 ends the
        // walk.
        if (++folders > folderLimit || !addWatch(folder))
            return result;
        const QStringList children =
            QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks);
        for (const QString& child : children) {
            if (child != QLatin1String(".git"))
                pending << folder + u'/' + child;
        }
    }
    result.whole = true;
    return result;
}

void TreeChanges::dropUnused(const QList<int>& watches)
{
    for (const int wd : watches) {
        // A stray number may meanwhile belong to a root that watches the same folder; removing it
        // would blind that root.
        if (!m_rootsOfWatch.contains(wd))
            ::inotify_rm_watch(m_fd->fd, wd);
    }
}

void TreeChanges::dropWatches(const QString& root, Root& state)
{
    for (const int wd : std::as_const(state.watches)) {
        const auto roots = m_rootsOfWatch.find(wd);
        if (roots == m_rootsOfWatch.end())
            continue;
        roots->remove(root);
        // The watch goes only with its last root, so dropping an inner tree leaves the outer one
        // watched.
        if (roots->isEmpty()) {
            ::inotify_rm_watch(m_fd->fd, wd);
            m_rootsOfWatch.erase(roots);
            m_gitWatches.remove(wd);
        }
    }
    state.watches.clear();
}
