#include "git/GitSafety.h"

#include "git/GitChecks.h"
#include "git/GitError.h"
#include "git/GitFolderPlace.h"
#include "git/GitGuards.h"
#include "git/GitIgnoreFile.h"
#include "git/GitRunner.h"
#include "git/GitSnapshot.h"
#include "git/GitStatus.h"
#include "git/GitText.h"
#include "git/GitWorkAside.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <qcoro/qcorofuture.h>
#include <sys/stat.h>
#include <unistd.h>

namespace GitService {

const QSet<QString>& privateKeyExtensions()
{
    static const QSet<QString> extensions{QStringLiteral("pem"),      QStringLiteral("key"),
                                          QStringLiteral("p12"),      QStringLiteral("pfx"),
                                          QStringLiteral("keystore"), QStringLiteral("token"),
                                          QStringLiteral("secret")};
    return extensions;
}

namespace {

bool isAsciiAlnum(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// A PEM or SSH2 begin line that names a private key: "-----BEGIN ", upper-case words, "PRIVATE KEY".
bool hasPrivateKeyBeginLine(QByteArrayView text)
{
    for (const QByteArrayView begin : {QByteArrayView("-----BEGIN "), QByteArrayView("---- BEGIN ")}) {
        for (qsizetype at = text.indexOf(begin); at >= 0; at = text.indexOf(begin, at + 1)) {
            qsizetype end = at + begin.size();
            while (end < text.size() && ((text[end] >= 'A' && text[end] <= 'Z') || (text[end] >= '0' && text[end] <= '9')
                                         || text[end] == ' '))
                ++end;
            if (text.sliced(at, end - at).contains("PRIVATE KEY"))
                return true;
        }
    }
    return false;
}

// A long-term AWS access key id: "AKIA" and 16 upper-case letters or digits, standing on its own.
bool hasCloudAccessKeyId(QByteArrayView text)
{
    constexpr qsizetype idLength = 20;
    for (qsizetype at = text.indexOf("AKIA"); at >= 0; at = text.indexOf("AKIA", at + 1)) {
        if ((at > 0 && isAsciiAlnum(text[at - 1])) || text.size() - at < idLength)
            continue;
        const QByteArrayView id = text.sliced(at, idLength);
        const bool shaped = std::all_of(id.begin(), id.end(), [](char c) {
            return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        });
        if (shaped && (text.size() - at == idLength || !isAsciiAlnum(text[at + idLength])))
            return true;
    }
    return false;
}

} // namespace

bool holdsPrivateKeyText(QByteArrayView text)
{
    return hasPrivateKeyBeginLine(text) || text.contains("PuTTY-User-Key-File-") || hasCloudAccessKeyId(text);
}

bool holdsPrivateKeyText(const QString& text)
{
    return holdsPrivateKeyText(QByteArrayView(text.toUtf8()));
}

namespace {

bool holdsPrivateKey(const QString& filePath)
{
    // Never through a symbolic link (git saves the link, not what it points to), never blocking on a FIFO or a
    // device: the type is taken from the opened descriptor itself.
    const int fd = ::open(QFile::encodeName(filePath).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kMaxKeyScanFileSize) {
        ::close(fd);
        return false;
    }
    char window[kKeyScanWindow];
    qsizetype filled = 0;
    while (filled < kKeyScanWindow) {
        const ssize_t n = ::read(fd, window + filled, size_t(kKeyScanWindow - filled));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        filled += n;
    }
    ::close(fd);
    return holdsPrivateKeyText(QByteArrayView(window, filled));
}

} // namespace

QStringList filesContainingPrivateKeys(const QStringList& paths, const QString& folder)
{
    QStringList flagged;
    const QDir root(folder);
    for (const QString& path : paths) {
        if (holdsPrivateKey(root.filePath(path)))
            flagged << path;
    }
    return flagged;
}

QCoro::Task<QStringList> scanFilesForPrivateKeys(QStringList paths, QString folder)
{
    co_return co_await QtConcurrent::run([paths, folder] { return filesContainingPrivateKeys(paths, folder); });
}

QCoro::Task<QStringList> scanTrackedFilesForPrivateKeys(QString folder)
{
    const QString listing = co_await runGit(readOnlyQueryArguments({QStringLiteral("ls-files"), QStringLiteral("-z")}),
                                            folder);
    co_return co_await scanFilesForPrivateKeys(listing.split(QChar(0), Qt::SkipEmptyParts), folder);
}

QCoro::Task<QStringList> scanForPrivateKeys(QString folder)
{
    const QString listing = co_await runGit(readOnlyQueryArguments({QStringLiteral("status"),
                                                                     QString::fromLatin1(submodulesLeftUnread),
                                                                     QStringLiteral("--porcelain"), QStringLiteral("-z"),
                                                                     QStringLiteral("--untracked-files=all")}),
                                            folder);
    QStringList paths;
    for (const FileChange& change : parsePorcelainStatus(listing).changedFiles)
        paths << change.name;
    co_return co_await scanFilesForPrivateKeys(paths, folder);
}

QCoro::Task<QStringList> ignoredPaths(QStringList paths, QString folder)
{
    if (paths.isEmpty())
        co_return QStringList{};
    // Each path behind "./", so that one beginning with ":" is never read as pathspec magic.
    QByteArray input;
    for (const QString& path : paths)
        input += "./" + path.toUtf8() + '\0';
    // check-ignore answers 1 when no path is ignored.
    const QByteArray output = co_await runGitWithInput(
        {QStringLiteral("check-ignore"), QStringLiteral("-z"), QStringLiteral("--stdin")}, folder, input, {0, 1}, 60.0);
    QStringList ignored;
    for (const QByteArray& path : output.split('\0')) {
        if (!path.isEmpty())
            ignored << QString::fromUtf8(path.startsWith("./") ? path.mid(2) : path);
    }
    co_return ignored;
}

void appendToGitignore(const QString& text, const QString& folder)
{
    if (IgnoreFile::hasLineBreak(text))
        throw GitError::invalidInput(QStringLiteral("Invalid ignore pattern"));
    IgnoreFile::append(folder, text + u'\n');
}

namespace {

// True when the status lists a changed file other than the application's own metadata.
QCoro::Task<bool> hasChangesToStash(QString folder)
{
    const QString status = co_await runGit(
        readOnlyQueryArguments({QStringLiteral("status"), QStringLiteral("--porcelain"), QStringLiteral("-z")}), folder);
    const QStringList records = status.split(QChar(0), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < records.size(); ++i) {
        const QString& record = records[i];
        if (record.size() < 4)
            continue;
        if (record[0] == u'R' || record[0] == u'C')
            ++i; // the next record is the old name
        if (record.startsWith(QLatin1String("!!")))
            continue;
        if (!isMetadataPath(record.mid(3)))
            co_return true;
    }
    co_return false;
}

} // namespace

QCoro::Task<QString> newestStash(QString folder)
{
    try {
        co_return (co_await runGit({QStringLiteral("rev-parse"), QStringLiteral("-q"), QStringLiteral("--verify"),
                                    QStringLiteral("refs/stash")},
                                   folder))
            .trimmed();
    } catch (const GitError&) {
        co_return QString(); // no stash at all
    }
}

QCoro::Task<std::optional<QString>> stashChanges(QString message, QString folder)
{
    refuseDuringMerge(folder);
    if (!co_await hasChangesToStash(folder))
        co_return std::nullopt;
    const QString before = co_await newestStash(folder);
    const QStringList push{QStringLiteral("stash"), QStringLiteral("push"), QStringLiteral("-u"), QStringLiteral("-m"),
                           message};
    co_await retryingLockedIndex<QString>([push, folder]() { return runGit(push, folder); });
    const QString after = co_await newestStash(folder);
    if (after.isEmpty() || after == before)
        co_return std::nullopt; // git found nothing to put aside
    co_return after;
}

namespace {

// Paths listed by git with -z.
QStringList nulSeparatedPaths(const QString& output)
{
    return output.split(QChar(0), Qt::SkipEmptyParts);
}

// Before the stash entry `entry` comes back: throws GitError::pausedWorkInTheWay for a file of the folder that
// stands where the entry's untracked part has one with other bytes (or where it needs a folder), or that holds
// unsaved changes where the entry changes a tracked file. Gives the untracked files that already hold the
// entry's bytes: they make way for it.
QCoro::Task<QStringList> pausedWorkInTheWay(QString entry, QString folder)
{
    const QDir root(folder);
    QStringList sameBytes;
    QString untracked;
    try {
        untracked = co_await runGit(readOnlyQueryArguments({QStringLiteral("ls-tree"), QStringLiteral("-r"),
                                                            QStringLiteral("-z"), entry + QStringLiteral("^3")}),
                                    folder);
    } catch (const GitError&) {
        // the entry has no untracked part
    }
    QStringList present;
    QHash<QString, QString> blobs;
    for (const TreeFile& file : parseTreeFiles(untracked)) {
        for (qsizetype slash = file.path.indexOf(u'/'); slash >= 0; slash = file.path.indexOf(u'/', slash + 1)) {
            const QFileInfo parent(root.filePath(file.path.left(slash)));
            if (parent.isSymLink() || (parent.exists() && !parent.isDir()))
                throw GitError::pausedWorkInTheWay(file.path.left(slash));
        }
        const QFileInfo onDisk(root.filePath(file.path));
        if (onDisk.isSymLink() || (onDisk.exists() && !onDisk.isFile()))
            throw GitError::pausedWorkInTheWay(file.path);
        if (onDisk.exists()) {
            present << file.path;
            blobs.insert(file.path, file.blob);
        }
    }
    if (!present.isEmpty()) {
        const QStringList hashes =
            (co_await runGit(readOnlyQueryArguments(QStringList{QStringLiteral("hash-object"), QStringLiteral("--")}
                                                    + present),
                             folder))
                .split(u'\n', Qt::SkipEmptyParts);
        for (qsizetype i = 0; i < present.size(); ++i) {
            if (i >= hashes.size() || hashes[i] != blobs.value(present[i]))
                throw GitError::pausedWorkInTheWay(present[i]);
            sameBytes << present[i];
        }
    }
    const QStringList changedByEntry = nulSeparatedPaths(co_await runGit(
        readOnlyQueryArguments({QStringLiteral("diff"), QStringLiteral("--name-only"), QStringLiteral("-z"),
                                QStringLiteral("--no-renames"), entry + QStringLiteral("^1"), entry, QStringLiteral("--")}),
        folder));
    if (!changedByEntry.isEmpty()) {
        const QStringList changedHere = nulSeparatedPaths(co_await runGit(
            readOnlyQueryArguments({QStringLiteral("diff"), QStringLiteral("--name-only"), QStringLiteral("-z"),
                                    QStringLiteral("--no-renames"), QStringLiteral("HEAD"), QStringLiteral("--")}),
            folder));
        for (const QString& path : changedByEntry) {
            if (changedHere.contains(path))
                throw GitError::pausedWorkInTheWay(path);
        }
    }
    co_return sameBytes;
}

} // namespace

namespace {

// git stash pop puts the paused untracked files back before it takes the index: an index another program holds
// stops it before it writes anything.
QCoro::Task<QString> popUnlessIndexHeld(QStringList arguments, QString folder)
{
    if (QFileInfo::exists(QDir(gitDirectory(folder)).filePath(QStringLiteral("index.lock"))))
        throw GitError::commandFailed(QStringLiteral("fatal: Unable to create 'index.lock': File exists."));
    co_return co_await runGit(arguments, folder);
}

} // namespace

QCoro::Task<bool> restoreStash(QString folder, std::optional<QString> stashHash)
{
    QStringList arguments{QStringLiteral("stash"), QStringLiteral("pop")};
    QString entry = QStringLiteral("refs/stash");
    if (stashHash) {
        const qsizetype position = co_await stashPosition(*stashHash, folder);
        if (position < 0)
            co_return false;
        arguments << QStringLiteral("stash@{%1}").arg(position);
        entry = *stashHash;
    }
    prepareFolder(folder);
    // git brings back no untracked file while one stands at its place, even with the same bytes: those make way
    // and, should git fail, come back from the entry.
    const QStringList makingWay = co_await pausedWorkInTheWay(entry, folder);
    // The folder as it is, for the way back should git be stopped part-way: the paths the entry changes, and its
    // untracked files.
    const FolderPlace place = co_await recordPlace({entry, entry + QStringLiteral("^3")}, folder);
    const QDir root(folder);
    for (const QString& path : makingWay)
        QFile::remove(root.filePath(path));
    std::optional<GitError> failure;
    try {
        co_await retryingLockedIndex<QString>([arguments, folder]() { return popUnlessIndexHeld(arguments, folder); });
    } catch (const GitError& error) {
        failure = error;
    }
    if (!failure)
        co_return true;
    if (failure->kind() == GitError::Kind::Killed) {
        releaseLockOfStoppedGit(folder);
        co_await returnToPlace(place, folder);
        throw *failure;
    }
    for (const QString& path : makingWay) {
        if (QFileInfo::exists(root.filePath(path)))
            continue;
        try {
            co_await runGit({QStringLiteral("restore"), QStringLiteral("--source=") + entry + QStringLiteral("^3"),
                             QStringLiteral("--worktree"), QStringLiteral("--"), literalPathspec(path)},
                            folder);
        } catch (const GitError&) {
        }
    }
    throw *failure;
}

QCoro::Task<qsizetype> stashPosition(QString stashHash, QString folder)
{
    const QString hash = stashHash.trimmed();
    if (hash.isEmpty())
        co_return -1;
    const QString listing =
        co_await runGit({QStringLiteral("stash"), QStringLiteral("list"), QStringLiteral("--format=%H")}, folder);
    co_return listing.split(u'\n', Qt::SkipEmptyParts).indexOf(hash);
}

QString gitDirectory(const QString& folder)
{
    const QString dotGit = QDir(folder).filePath(QStringLiteral(".git"));
    const QFileInfo info(dotGit);
    if (!info.isFile())
        return dotGit;
    QFile file(dotGit);
    if (!file.open(QIODevice::ReadOnly))
        return dotGit;
    const QString line = QString::fromUtf8(file.readLine(4096)).trimmed();
    if (!line.startsWith(QLatin1String("gitdir:")))
        return dotGit;
    return QDir(folder).absoluteFilePath(line.mid(7).trimmed());
}

namespace {
bool isInside(const QString& path, const QString& folder)
{
    return !folder.isEmpty() && (path == folder || path.startsWith(folder + u'/'));
}

} // namespace

// True when a git process (by its command name) has its working folder in `folder` or in `gitDir`.
bool gitWorksIn(const QString& folder, const QString& gitDir)
{
    const QString work = QFileInfo(folder).canonicalFilePath();
    const QString repository = QFileInfo(gitDir).canonicalFilePath();
    const QStringList processes = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& pid : processes) {
        bool numeric = false;
        pid.toLongLong(&numeric);
        if (!numeric)
            continue;
        QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
        if (!comm.open(QIODevice::ReadOnly) || !comm.readLine(64).startsWith("git"))
            continue;
        const QString cwd = QFileInfo(QStringLiteral("/proc/%1/cwd").arg(pid)).canonicalFilePath();
        if (isInside(cwd, work) || isInside(cwd, repository))
            return true;
    }
    return false;
}

void removeStaleIndexLock(const QString& folder)
{
    removeStaleIndexLock(folder, QDateTime::currentDateTimeUtc());
}

void removeStaleIndexLock(const QString& folder, const QDateTime& now)
{
    const QString lock = QDir(gitDirectory(folder)).filePath(QStringLiteral("index.lock"));
    const QFileInfo info(lock);
    if (!info.exists())
        return;
    // The age since git last wrote it.
    const QDateTime made = info.lastModified();
    if (!made.isValid())
        return; // an age we can't tell is never stale
    if (made.msecsTo(now) < 5000)
        return;
    // An old lock may still be held: by a git waiting in a terminal, for example.
    if (gitWorksIn(folder, gitDirectory(folder)))
        return;
    QFile::remove(lock);
}

} // namespace GitService
