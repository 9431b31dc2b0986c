/*
 * Moves whole files between memory and disk, and touches only regular files on the way. Reading
 * reports its outcome as a state in the result, while replacing and creating throw
 * FileSystemError. A replacement is prepared beside the old file and renamed over it as the last
 * step; a new file is written in place and removed again when a step fails.
 */
#include "git/FolderFile.h"

#include "git/FileSystemError.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace GitService::FolderFile {

Contents read(const QString& path, qint64 limit)
{
    Contents contents;
    const QByteArray name = QFile::encodeName(path);
    // O_NOFOLLOW makes the open fail when the last path component is a link, and O_NONBLOCK keeps
    // a pipe without a writer from holding the caller here.
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        contents.state = errno == ENOENT ? State::Missing : State::Refused;
        return contents;
    }
    // Set before the checks, so each way out below that isn't a complete read leaves the file
    // refused, with no bytes.
    contents.state = State::Refused;
    struct stat info {};
    // Asks the open descriptor, not the path: what is checked is what gets read, even if the path
    // is changed meanwhile.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= limit) {
        QByteArray bytes;
        char buffer[65536];
        bool failed = false;
        // Reads one byte past the limit, so a file that grew after fstat is refused as well.
        while (bytes.size() <= limit) {
            // With the default limit of 524288 bytes, a file of exactly that size fills the buffer
            // eight times, then needs one more read to meet the end. If that read brings data, the
            // size passes the limit and the loop stops.
            const ssize_t count = ::read(fd, buffer, sizeof buffer);
            if (count < 0 && errno == EINTR)
                continue;
            if (count < 0) {
                failed = true;
                break;
            }
            if (count == 0)
                break;
            bytes.append(buffer, count);
        }
        if (!failed && bytes.size() <= limit) {
            contents.state = State::Read;
            contents.bytes = std::move(bytes);
        }
    }
    ::close(fd);
    return contents;
}

bool isMissingOrRegular(const QString& path)
{
    struct stat info {};
    // lstat looks at a link itself, so even a dangling one counts as present and gives false. An
    // error other than ENOENT also gives false, since nothing is then known about the path.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return errno == ENOENT;
    return S_ISREG(info.st_mode);
}

void write(const QString& path, const QByteArray& bytes)
{
    if (!isMissingOrRegular(path))
        throw FileSystemError(path, QStringLiteral("The file “%1” isn’t a regular file, so it was left unchanged.")
                                        .arg(QFileInfo(path).fileName()));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw FileSystemError(path, file.errorString());
    // commit() may report success after a failed flush and leave an empty file: every step is checked first.
    if (file.write(bytes) != bytes.size() || !file.flush() || file.error() != QFileDevice::NoError) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw FileSystemError(path, reason);
    }
    if (!file.commit())
        throw FileSystemError(path, file.errorString());
}

void create(const QString& path, const QByteArray& bytes)
{
    const QByteArray name = QFile::encodeName(path);
    // O_EXCL joins the test for an existing entry and the creation in one step, so nothing can
    // appear between them.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int reason = errno;
        if (reason == EEXIST)
            throw FileSystemError(path, QStringLiteral("“%1” is already in the folder, so it was left as it is.")
                                            .arg(QFileInfo(path).fileName()));
        throw FileSystemError(path, QString::fromLocal8Bit(strerror(reason)));
    }
    qint64 written = 0;
    int failure = 0;
    while (written < bytes.size()) {
        const ssize_t count = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            // A write of zero bytes sets no errno, so EIO stands in; going on could loop forever.
            failure = count < 0 ? errno : EIO;
            break;
        }
        written += count;
    }
    // Errors of delayed writes may show up only in fsync or close, so both count as failures; the
    // first one found is the one reported.
    if (failure == 0 && ::fsync(fd) != 0)
        failure = errno;
    if (::close(fd) != 0 && failure == 0)
        failure = errno;
    if (failure != 0) {
        // The file is the one made here: take the incomplete copy away again.
        ::unlink(name.constData());
        throw FileSystemError(path, QString::fromLocal8Bit(strerror(failure)));
    }
}

} // namespace GitService::FolderFile
