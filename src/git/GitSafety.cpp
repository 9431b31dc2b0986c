#include "git/GitSafety.h"

#include "git/GitChecks.h"
#include "git/GitError.h"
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
#include <QStringDecoder>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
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

const QStringList& privateKeyMarkers()
{
    static const QStringList markers{
        QStringLiteral("-----BEGIN PRIVATE KEY"),           QStringLiteral("-----BEGIN RSA PRIVATE KEY"),
        QStringLiteral("-----BEGIN EC PRIVATE KEY"),        QStringLiteral("-----BEGIN DSA PRIVATE KEY"),
        QStringLiteral("-----BEGIN ENCRYPTED PRIVATE KEY"), QStringLiteral("-----BEGIN OPENSSH PRIVATE KEY"),
        QStringLiteral("-----BEGIN PGP PRIVATE KEY"),       QStringLiteral("AKIA"),
    };
    return markers;
}

bool isReadByKeyScan(const QString& path)
{
    const QString name = path.section(u'/', -1).toLower();
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot <= 0)
        return true;
    if (privateKeyExtensions().contains(name.mid(dot + 1)))
        return true;
    static const QStringList keyNames{QStringLiteral("id_rsa"), QStringLiteral("id_dsa"), QStringLiteral("id_ecdsa"),
                                      QStringLiteral("id_ed25519"), QStringLiteral("identity")};
    return std::any_of(keyNames.begin(), keyNames.end(), [&](const QString& key) { return name.startsWith(key); });
}

namespace {

constexpr qint64 kMaxScannedFileSize = 49'999;
constexpr qint64 kScanWindow = 512;

// Length of `bytes` without a UTF-8 sequence that the scan window cut off at its end.
qsizetype withoutCutSequence(const QByteArray& bytes)
{
    const qsizetype size = bytes.size();
    for (qsizetype back = 1; back <= 3 && back <= size; ++back) {
        const auto byte = static_cast<unsigned char>(bytes[size - back]);
        if ((byte & 0xC0) == 0x80)
            continue; // continuation byte: look further back for the lead byte
        if (byte < 0x80)
            return size;
        const qsizetype needed = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
        return needed > back ? size - back : size;
    }
    return size;
}

std::optional<QString> decodeWindow(const QByteArray& bytes, bool cutAtWindow)
{
    const QByteArray usable = cutAtWindow ? bytes.left(withoutCutSequence(bytes)) : bytes;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(usable);
    if (!decoder.hasError())
        return text;
    return std::nullopt; // invalid UTF-8 is never plain ASCII either
}

bool holdsPrivateKey(const QString& filePath)
{
    // Never through a symbolic link (git saves the link, not what it points to), never blocking on a FIFO or a
    // device: the type is taken from the opened descriptor itself.
    const int fd = ::open(QFile::encodeName(filePath).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kMaxScannedFileSize) {
        ::close(fd);
        return false;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    const QByteArray bytes = file.read(kScanWindow);
    const auto text = decodeWindow(bytes, bytes.size() == kScanWindow && info.st_size > kScanWindow);
    if (!text)
        return false;
    for (const QString& marker : privateKeyMarkers()) {
        if (text->contains(marker))
            return true;
    }
    return false;
}

} // namespace

QStringList filesContainingPrivateKeys(const QStringList& paths, const QString& folder)
{
    QStringList flagged;
    const QDir root(folder);
    for (const QString& path : paths) {
        if (isReadByKeyScan(path) && holdsPrivateKey(root.filePath(path)))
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


// git stash exits with 1 and says nothing when another program holds the index: that is the locked index.
QCoro::Task<QString> runStashPush(QStringList arguments, QString folder)
{
    std::optional<GitError> failure;
    try {
        co_return co_await runGit(arguments, folder);
    } catch (const GitError& error) {
        failure = error;
    }
    if (failure->kind() == GitError::Kind::CommandFailed && failure->text().trimmed().isEmpty()
        && QFileInfo::exists(QDir(gitDirectory(folder)).filePath(QStringLiteral("index.lock"))))
        throw GitError::commandFailed(QStringLiteral("fatal: Unable to create 'index.lock': File exists."));
    throw *failure;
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
    co_await retryingLockedIndex<QString>([push, folder]() { return runStashPush(push, folder); });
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
    refuseDuringMerge(folder);
    // git brings back no untracked file while one stands at its place, even with the same bytes: those make way
    // and, should git fail, come back from the entry.
    const QStringList makingWay = co_await pausedWorkInTheWay(entry, folder);
    const QDir root(folder);
    for (const QString& path : makingWay)
        QFile::remove(root.filePath(path));
    std::optional<GitError> failure;
    try {
        co_await runGitRetrying(arguments, folder);
    } catch (const GitError& error) {
        failure = error;
    }
    if (!failure)
        co_return true;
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
