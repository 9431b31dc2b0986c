#include "git/CredentialFolders.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace GitService {

namespace {

constexpr const char* kPrefix = "vimbokelve-credential-";

// When the process `pid` started (field 22 of /proc/<pid>/stat, in clock ticks since boot); empty when there
// is no such process.
QByteArray startTimeOf(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray stat = file.read(4096);
    // "pid (name) state ppid …": the name may hold spaces and brackets.
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return {};
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    // Fields from the state on: the start time is the 20th of them.
    return fields.size() > 19 ? fields[19] : QByteArray();
}

// Removes the folder `name` of `base` when it holds nothing but an entry "socket" that is no folder.
bool removeFolder(int base, const QByteArray& name)
{
    const int fd = ::openat(base, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    const bool ours = ::fstat(fd, &info) == 0 && info.st_uid == ::getuid();
    if (ours && ::fstatat(fd, "socket", &info, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(info.st_mode))
        ::unlinkat(fd, "socket", 0);
    ::close(fd);
    // Refused when anything else is in it.
    return ours && ::unlinkat(base, name.constData(), AT_REMOVEDIR) == 0;
}

} // namespace

QString credentialBase()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    struct stat info {};
    if (!runtime.isEmpty() && ::stat(runtime.constData(), &info) == 0 && S_ISDIR(info.st_mode)
        && info.st_uid == ::getuid() && (info.st_mode & 077) == 0 && runtime.size() < 60)
        return QFile::decodeName(runtime);
    return QStringLiteral("/tmp");
}

QByteArray credentialFolderTemplate()
{
    const qint64 pid = ::getpid();
    return QFile::encodeName(credentialBase()) + '/' + kPrefix + QByteArray::number(pid) + '-' + startTimeOf(pid)
        + "-XXXXXX";
}

int removeStaleCredentialFolders()
{
    static const QRegularExpression pattern(QStringLiteral("^") + QString::fromLatin1(kPrefix)
                                            + QStringLiteral("([1-9][0-9]{0,9})-([0-9]{1,20})-[A-Za-z0-9]{6}$"));
    const QString base = credentialBase();
    const int baseFd = ::open(QFile::encodeName(base).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (baseFd < 0)
        return 0;
    int removed = 0;
    const QStringList names = QDir(base).entryList({QString::fromLatin1(kPrefix) + u'*'},
                                                   QDir::Dirs | QDir::NoSymLinks | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        const QRegularExpressionMatch match = pattern.match(name);
        if (!match.hasMatch())
            continue;
        const QByteArray started = startTimeOf(match.captured(1).toLongLong());
        if (!started.isEmpty() && started == match.captured(2).toLatin1())
            continue; // its process still runs
        if (removeFolder(baseFd, QFile::encodeName(name)))
            ++removed;
    }
    ::close(baseFd);
    return removed;
}

} // namespace GitService
