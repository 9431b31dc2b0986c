/*
 * Writes text to uniquely named files in the system's temp folder and removes them again. Paths in
 * use are kept in one set behind a mutex: createSecure adds a path, and remove takes it out.
 * removeLeftovers deletes old files with the same shape of name but passes over those in the set.
 * A path returned by createSecure therefore stays protected in this process until it is given to
 * remove.
 */
#include "git/TempFile.h"

#include <QDateTime>
#include <QDir>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <QUuid>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QString TempFileError::errorDescription() const
{
    switch (m_code) {
    case Code::CreateFailed:
        return QStringLiteral("Failed to create secure temp file.");
    case Code::EncodeFailed:
        return QStringLiteral("Failed to encode temp file content.");
    case Code::WriteFailed:
        return QStringLiteral("Failed to write temp file content.");
    }
    return {};
}

namespace TempFile {
namespace {

QMutex liveMutex;
// Built on first use; hold liveMutex for as long as the returned reference is used.
QSet<QString>& liveFiles()
{
    static QSet<QString> files;
    return files;
}

void forget(const QString& path)
{
    QMutexLocker lock(&liveMutex);
    liveFiles().remove(path);
}

// UTF-16 without lone surrogates (which UTF-8 can only replace, losing text).
bool isWellFormed(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A pair such as D83D DE00 is stepped over as one; a high half at the end of the text or
        // before an ordinary character fails.
        if (c.isHighSurrogate()) {
            if (i + 1 >= text.size() || !text[i + 1].isLowSurrogate())
                return false;
            ++i;
        } else if (c.isLowSurrogate()) {
            return false;
        }
    }
    return true;
}

} // namespace

QString createSecure(const QString& prefix, const QString& extension, const QString& content, unsigned permissions)
{
    // removeLeftovers recognises files by this shape, upper-case hex included, so the two must
    // change together. An extension with anything but ASCII letters and digits, such as "tar.gz",
    // would not be matched there.
    QString name = prefix + QLatin1Char('_') + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    if (!extension.isEmpty())
        name += QLatin1Char('.') + extension;
    const QString path = QDir(QDir::tempPath()).filePath(name);
    const QByteArray nativePath = QFile::encodeName(path);

    // O_EXCL makes the call fail when the name is already there, even as a symbolic link, so an
    // existing file is never written to. O_CLOEXEC keeps the descriptor out of programs started
    // later.
    const int fd = ::open(nativePath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          static_cast<mode_t>(permissions & 07777));
    if (fd < 0)
        throw TempFileError(TempFileError::Code::CreateFailed);
    // The umask may have taken bits away; the caller's mode is the one that counts.
    if (::fchmod(fd, static_cast<mode_t>(permissions & 07777)) != 0) {
        ::unlink(nativePath.constData());
        ::close(fd);
        throw TempFileError(TempFileError::Code::CreateFailed);
    }
    {
        // From here on each failure path has to call forget as well as unlink, or the set would
        // keep a path that has no file.
        QMutexLocker lock(&liveMutex);
        liveFiles().insert(path);
    }

    if (!isWellFormed(content)) {
        ::unlink(nativePath.constData());
        ::close(fd);
        forget(path);
        throw TempFileError(TempFileError::Code::EncodeFailed);
    }
    const QByteArray bytes = content.toUtf8();
    ssize_t written = 0;
    if (!bytes.isEmpty()) {
        do {
            written = ::write(fd, bytes.constData(), static_cast<size_t>(bytes.size()));
        } while (written < 0 && errno == EINTR);
    }
    // A short count, say 4096 of 10000 bytes, fails just like -1, so no partial file is handed
    // out. Empty content skips the write and passes as 0 == 0.
    if (written != static_cast<ssize_t>(bytes.size())) {
        ::unlink(nativePath.constData());
        ::close(fd);
        forget(path);
        throw TempFileError(TempFileError::Code::WriteFailed);
    }
    ::close(fd);
    return path;
}

void remove(const QString& path)
{
    if (path.isEmpty())
        return;
    ::unlink(QFile::encodeName(path).constData());
    // The path leaves the set even when unlink fails, so a later removeLeftovers may still take
    // the file.
    forget(path);
}

int removeLeftovers(const QString& prefix, std::chrono::seconds minAge)
{
    static const QString uuid = QStringLiteral("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");
    const QRegularExpression pattern(QStringLiteral("^") + QRegularExpression::escape(prefix) + QStringLiteral("_")
                                     + uuid + QStringLiteral("(\\.[A-Za-z0-9]+)?$"));
    const QDir dir(QDir::tempPath());
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    int removed = 0;
    // The wildcard only narrows the listing and the expression decides: with prefix "app",
    // "app_notes.txt" gets through here but fails the match.
    const QStringList names = dir.entryList({prefix + QStringLiteral("_*")}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        if (!pattern.match(name).hasMatch())
            continue;
        const QString path = dir.filePath(name);
        {
            QMutexLocker lock(&liveMutex);
            if (liveFiles().contains(path))
                continue;
        }
        struct stat info {};
        const QByteArray nativePath = QFile::encodeName(path);
        // lstat looks at a link itself rather than its target, so links are skipped, as are files
        // of other users.
        if (::lstat(nativePath.constData(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::getuid())
            continue;
        // Files of another running process are not in this set, so only their age protects them.
        // With a minAge of 3600, a file last changed 3599 seconds ago stays and one at 3600 goes.
        if (now - static_cast<qint64>(info.st_mtime) < minAge.count())
            continue;
        if (::unlink(nativePath.constData()) == 0)
            ++removed;
    }
    return removed;
}

} // namespace TempFile
