/*
 * Wraps one inotify descriptor and a QSocketNotifier that calls drain() from the event loop. The
 * events' contents are discarded: changed() only says that the folder should be looked at again.
 */
#include "platform/FolderEvents.h"

#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <sys/inotify.h>
#include <unistd.h>

FolderEvents::FolderEvents(QObject* parent) : QObject(parent) {}

FolderEvents::~FolderEvents()
{
    close();
}

bool FolderEvents::open(const QString& path)
{
    close();
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0)
        return false;
    // Writes to existing files are not in the mask; IN_ONLYDIR makes a path that is no folder
    // fail.
    constexpr uint32_t mask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF
        | IN_ONLYDIR;
    if (::inotify_add_watch(fd, QFile::encodeName(path).constData(), mask) < 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &FolderEvents::drain);
    return true;
}

void FolderEvents::close()
{
    // The notifier goes before its descriptor, whose number the system may reuse once closed.
    if (m_notifier) {
        m_notifier->setEnabled(false);
        delete m_notifier;
        m_notifier = nullptr;
    }
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

void FolderEvents::drain()
{
    alignas(inotify_event) char buffer[16384];
    bool any = false;
    // Empties the queue until the non-blocking read fails, so a burst gives one signal.
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n > 0) {
            any = true;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
    if (any)
        Q_EMIT changed();
}
