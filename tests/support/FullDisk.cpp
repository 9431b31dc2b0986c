/*
 * Mounts a size-limited tmpfs over a temporary folder and uses up its space with a padding file,
 * which makeRoom() deletes again.
 */
#include "FullDisk.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

FullDisk::FullDisk()
{
    const QByteArray target = QFile::encodeName(m_dir.path());
    if (::mount("tmpfs", target.constData(), "tmpfs", 0, "size=256k,mode=0755") == 0)
        m_mounted = true;
    else
        m_error = QStringLiteral("mounting a tmpfs at %1 failed: %2").arg(m_dir.path(), QString::fromLocal8Bit(std::strerror(errno)));
}

FullDisk::~FullDisk()
{
    // MNT_DETACH also works while a file inside is still open. The folder itself goes later, with
    // m_dir, so it is no longer a mount point by then.
    if (m_mounted)
        ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
}

bool FullDisk::fill()
{
    const QByteArray padding = QFile::encodeName(m_dir.filePath(QStringLiteral(".padding")));
    const int fd = ::open(padding.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    char block[4096] = {};
    // Large blocks first, then single bytes, until nothing more goes in.
    for (size_t size : {sizeof block, size_t(1)}) {
        for (;;) {
            const ssize_t n = ::write(fd, block, size);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
        }
    }
    // Read before close(), which may change errno. A write that stopped for another reason counts
    // as not full.
    const bool full = errno == ENOSPC;
    ::close(fd);
    return full;
}

bool FullDisk::makeRoom()
{
    return QFile::remove(m_dir.filePath(QStringLiteral(".padding")));
}
