#include "git/GitFolderPlace.h"

#include "git/GitChecks.h"
#include "git/GitError.h"
#include "git/GitGuards.h"
#include "git/GitRunner.h"
#include "git/GitWorkAside.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

namespace GitService {

namespace {

QStringList nulSeparated(const QByteArray& output)
{
    QStringList paths;
    for (const QByteArray& part : output.split('\0')) {
        if (!part.isEmpty())
            paths << QString::fromUtf8(part);
    }
    return paths;
}

// Paths that can be handed to git one a line, and that name the same file when read back.
bool isPlainPath(const QString& path)
{
    return !path.contains(u'\n') && !path.contains(QChar::ReplacementCharacter);
}

// How a path is on disk: a plain file (to be hashed), no file at all, or anything else.
enum class OnDisk { File, Missing, Other };

OnDisk onDisk(const QString& folder, const QString& path)
{
    const QFileInfo file(QDir(folder).filePath(path));
    if (file.isSymLink())
        return OnDisk::Other;
    if (!file.exists())
        return OnDisk::Missing;
    return file.isFile() ? OnDisk::File : OnDisk::Other;
}

} // namespace

QMap<QString, QString> parseHashes(const QStringList& paths, const QByteArray& output)
{
    QMap<QString, QString> hashes;
    const QList<QByteArray> lines = output.split('\n');
    for (qsizetype i = 0; i < paths.size() && i < lines.size(); ++i) {
        const QString hash = QString::fromLatin1(lines[i]).trimmed();
        if (isValidCommitHash(hash))
            hashes.insert(paths[i], hash);
    }
    return hashes;
}

namespace {

// The blob of each plain file of `paths` as git would store it; `write` stores it in the repository too.
QCoro::Task<QMap<QString, QString>> hashFiles(QStringList paths, QString folder, bool write)
{
    if (paths.isEmpty())
        co_return QMap<QString, QString>();
    QStringList arguments{QStringLiteral("hash-object"), QStringLiteral("--stdin-paths")};
    if (write)
        arguments.insert(1, QStringLiteral("-w"));
    const QByteArray output = co_await runGitWithInput(arguments, folder, (paths.join(u'\n') + u'\n').toUtf8());
    co_return parseHashes(paths, output);
}

// The highest folder on the way to `path` that doesn't exist, or empty.
QString firstMissingFolder(const QString& folder, const QString& path)
{
    const QDir root(folder);
    for (qsizetype slash = path.indexOf(u'/'); slash >= 0; slash = path.indexOf(u'/', slash + 1)) {
        const QString parent = path.left(slash);
        if (!QFileInfo::exists(root.filePath(parent)))
            return parent;
    }
    return {};
}

// Removes the folders on the way to `path` that the step created (from before.missingFrom down), once empty.
void removeCreatedFolders(const QString& folder, const QString& path, const PathBefore& before)
{
    if (before.missingFrom.isEmpty())
        return;
    const QDir root(folder);
    QString parent = QFileInfo(path).path();
    while (parent.size() >= before.missingFrom.size() && parent != QLatin1String(".")) {
        if (!root.rmdir(parent) || parent == before.missingFrom)
            break;
        parent = QFileInfo(parent).path();
    }
}

// Removes the file a step created, and the folders it created for it.
void removeCreated(const QString& folder, const QString& path, const PathBefore& before)
{
    if (QFile::remove(QDir(folder).filePath(path)))
        removeCreatedFolders(folder, path, before);
}

// Writes the blob `blob` to `path` whole, or leaves the path as it is.
QCoro::Task<bool> writeBlob(QString folder, QString path, PathBefore before)
{
    const QByteArray bytes = co_await runGitBytes({QStringLiteral("cat-file"), QStringLiteral("blob"), before.blob},
                                                  folder);
    const QString target = QDir(folder).filePath(path);
    if (!QDir().mkpath(QFileInfo(target).path()))
        co_return false;
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        co_return false;
    QFileDevice::Permissions permissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
        | QFileDevice::ReadOther;
    if (before.executable)
        permissions |= QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    QFile::setPermissions(target, permissions);
    co_return true;
}

} // namespace

QMap<QString, QString> parseIndex(const QStringList& paths, const QByteArray& listing)
{
    QMap<QString, QString> entries;
    const QSet<QString> wanted(paths.begin(), paths.end());
    for (const QByteArray& record : listing.split('\0')) {
        const qsizetype tab = record.indexOf('\t');
        if (tab < 0)
            continue;
        const QList<QByteArray> fields = record.left(tab).split(' ');
        const QString path = QString::fromUtf8(record.mid(tab + 1));
        if (fields.size() == 3 && fields[2] == "0" && wanted.contains(path))
            entries.insert(path, QString::fromLatin1(fields[0] + ' ' + fields[1]));
    }
    return entries;
}

namespace {

// path -> "<mode> <blob>" of the index's entries for `paths`.
QCoro::Task<QMap<QString, QString>> indexEntries(QStringList paths, QString folder)
{
    if (paths.isEmpty())
        co_return QMap<QString, QString>();
    const QByteArray listing = co_await runGitBytes(
        {QStringLiteral("--no-optional-locks"), QStringLiteral("ls-files"), QStringLiteral("--stage"), QStringLiteral("-z")},
        folder);
    co_return parseIndex(paths, listing);
}

QByteArray batchInput(const QString& revision, const QStringList& paths)
{
    QByteArray input;
    for (const QString& path : paths)
        input += (revision + u':' + path + u'\n').toUtf8();
    return input;
}

} // namespace

QMap<QString, QString> parseBatch(const QStringList& paths, const QByteArray& output)
{
    QMap<QString, QString> blobs;
    const QList<QByteArray> lines = output.split('\n');
    for (qsizetype i = 0; i < paths.size() && i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].split(' ');
        if (fields.size() == 2 && fields[1] == "blob")
            blobs.insert(paths[i], QString::fromLatin1(fields[0]));
    }
    return blobs;
}

QCoro::Task<QMap<QString, QString>> blobsAt(QString revision, QStringList paths, QString folder)
{
    if (paths.isEmpty())
        co_return QMap<QString, QString>();
    const QByteArray output = co_await runGitWithInput(
        {QStringLiteral("cat-file"), QStringLiteral("--batch-check=%(objectname) %(objecttype)")}, folder,
        batchInput(revision, paths));
    co_return parseBatch(paths, output);
}

namespace {

// Adds the paths of git's -z listing `output` that `paths` lacks.
void addPaths(QStringList& paths, const QByteArray& output)
{
    for (const QString& path : nulSeparated(output)) {
        if (!paths.contains(path))
            paths << path;
    }
}

// How each of `paths` is on disk now; the plain files (whose bytes are to be stored) go to `files`.
QMap<QString, PathBefore> pathsOnDisk(const QString& folder, const QStringList& paths, QStringList& files)
{
    QMap<QString, PathBefore> states;
    for (const QString& path : paths) {
        PathBefore before;
        const OnDisk state = isPlainPath(path) ? onDisk(folder, path) : OnDisk::Other;
        if (state == OnDisk::Other) {
            before.other = true;
        } else if (state == OnDisk::Missing) {
            before.missingFrom = firstMissingFolder(folder, path);
        } else {
            before.executable = QFileInfo(QDir(folder).filePath(path)).isExecutable();
            files << path;
        }
        states.insert(path, before);
    }
    return states;
}

// Fills in the index entries and the stored bytes; false when a file's bytes couldn't be stored.
bool completeStates(QMap<QString, PathBefore>& states, const QMap<QString, QString>& entries,
                    const QStringList& files, const QMap<QString, QString>& hashes)
{
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        states[it.key()].indexEntry = it.value();
    for (const QString& path : files) {
        if (!hashes.contains(path))
            return false;
        states[path].blob = hashes.value(path);
    }
    return true;
}

QStringList diffArguments(const QString& from, const QString& to)
{
    QStringList arguments{QStringLiteral("--no-optional-locks"), QStringLiteral("diff"), QStringLiteral("--name-only"),
                          QStringLiteral("-z"), QStringLiteral("--no-renames"), from};
    if (!to.isEmpty())
        arguments << to;
    arguments << QStringLiteral("--");
    return arguments;
}

} // namespace

QCoro::Task<FolderPlace> recordPlace(QStringList targets, QString folder, bool workAside)
{
    FolderPlace place;
    place.workAside = workAside;
    QString branch;
    try {
        branch = co_await runGit({QStringLiteral("symbolic-ref"), QStringLiteral("-q"), QStringLiteral("--short"),
                                  QStringLiteral("HEAD")},
                                 folder);
    } catch (const GitError&) {
        branch.clear(); // detached
    }
    place.branch = branch.trimmed();
    place.head = co_await commitHash(QStringLiteral("HEAD"), folder);
    if (place.head.isEmpty())
        co_return place;
    for (qsizetype i = 0; i < targets.size(); ++i) {
        const QString hash = co_await commitHash(targets[i], folder);
        if (!hash.isEmpty() && !place.targets.contains(hash))
            place.targets << hash;
    }

    QStringList paths;
    for (qsizetype i = 0; i < place.targets.size(); ++i) {
        const QByteArray output = co_await runGitBytes(diffArguments(place.head, place.targets[i]), folder);
        addPaths(paths, output);
    }
    if (!workAside) {
        const QByteArray output = co_await runGitBytes(diffArguments(QStringLiteral("HEAD"), QString()), folder);
        addPaths(paths, output);
    }

    QStringList files;
    place.paths = pathsOnDisk(folder, paths, files);
    const QMap<QString, QString> entries = co_await indexEntries(paths, folder);
    const QMap<QString, QString> hashes = co_await hashFiles(files, folder, true);
    if (!completeStates(place.paths, entries, files, hashes))
        throw GitError::invalidOutput();
    co_return place;
}

namespace {

QStringList plainPaths(const FolderPlace& place)
{
    QStringList paths;
    for (auto it = place.paths.cbegin(); it != place.paths.cend(); ++it) {
        if (!it->other)
            paths << it.key();
    }
    return paths;
}

// git's --index-info input that sets each recorded path's entry back to what it was.
QByteArray indexChanges(const FolderPlace& place, const QMap<QString, QString>& entries)
{
    QByteArray changes;
    const QString none = QStringLiteral("0 ") + QString(place.head.size(), u'0');
    for (auto it = place.paths.cbegin(); it != place.paths.cend(); ++it) {
        if (entries.value(it.key()) == it->indexEntry)
            continue;
        changes += ((it->indexEntry.isEmpty() ? none : it->indexEntry) + u'\t' + it.key()).toUtf8() + '\0';
    }
    return changes;
}

QStringList presentFiles(const QString& folder, const QStringList& paths)
{
    QStringList present;
    for (const QString& path : paths) {
        if (onDisk(folder, path) == OnDisk::File)
            present << path;
    }
    return present;
}

// Puts back what git changed at each path: removes the files it created, and gives the paths whose earlier bytes
// are to be written again. `back` turns false where the folder can't be as recorded.
QStringList undoWrites(const FolderPlace& place, const QString& folder, const QStringList& paths,
                       const QList<QMap<QString, QString>>& versions, const QMap<QString, QString>& now,
                       const QSet<QString>& halfWritten, bool& back)
{
    QStringList rewrite;
    for (const QString& path : paths) {
        const PathBefore& before = place.paths[path];
        const OnDisk state = onDisk(folder, path);
        const QString current = state == OnDisk::File ? now.value(path) : QString();
        if (state == OnDisk::Other || (state == OnDisk::File && current.isEmpty())) {
            back = false;
            continue;
        }
        if (current == before.blob) {
            if (current.isEmpty()) // git may have made the folders before it was stopped
                removeCreatedFolders(folder, path, before);
            continue;
        }
        // A file that is gone is written again (git removes a file before it writes the new one), so nothing is
        // lost either way.
        bool madeByGit = current.isEmpty() || halfWritten.contains(path);
        for (const QMap<QString, QString>& version : versions) {
            if (version.value(path) == current)
                madeByGit = true;
        }
        if (!madeByGit) {
            back = false; // bytes of the person's, edited meanwhile: they stay
            continue;
        }
        if (before.blob.isEmpty())
            removeCreated(folder, path, before);
        else
            rewrite << path;
    }
    return rewrite;
}

// The paths of `paths` whose files hold neither the recorded bytes nor a version's but the start of one of
// them: a write git didn't finish (a file it emptied, or cut short). Those can't be the person's edits; every
// other file can.
QCoro::Task<QSet<QString>> halfWrittenFiles(FolderPlace place, QString folder, QStringList paths,
                                             QList<QMap<QString, QString>> versions, QMap<QString, QString> now)
{
    QSet<QString> half;
    const QDir root(folder);
    for (const QString& path : paths) {
        const QString current = now.value(path);
        if (current.isEmpty() || current == place.paths.value(path).blob)
            continue;
        QStringList candidates{place.paths.value(path).blob};
        bool known = false;
        for (const QMap<QString, QString>& version : versions) {
            known = known || version.value(path) == current;
            candidates << version.value(path);
        }
        if (known)
            continue;
        QFile file(root.filePath(path));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        candidates.removeAll(QString());
        candidates.removeDuplicates();
        for (const QString& blob : candidates) {
            const QByteArray whole =
                co_await runGitBytes({QStringLiteral("cat-file"), QStringLiteral("blob"), blob}, folder);
            if (bytes.size() < whole.size() && whole.startsWith(bytes)) {
                half.insert(path);
                break;
            }
        }
    }
    co_return half;
}

} // namespace

QCoro::Task<bool> returnToPlace(FolderPlace place, QString folder)
{
    if (place.head.isEmpty())
        co_return true;
    bool back = true;
    try {
        // HEAD first, without touching a file: the files follow path by path below.
        if (!place.branch.isEmpty()) {
            const QString ref = QStringLiteral("refs/heads/") + place.branch;
            QString current;
            try {
                current = co_await runGit({QStringLiteral("symbolic-ref"), QStringLiteral("-q"), QStringLiteral("HEAD")},
                                          folder);
            } catch (const GitError&) {
            }
            if (current.trimmed() != ref)
                co_await runGit({QStringLiteral("symbolic-ref"), QStringLiteral("HEAD"), ref}, folder);
        } else {
            const QString head = co_await commitHash(QStringLiteral("HEAD"), folder);
            if (head != place.head)
                co_await runGit({QStringLiteral("update-ref"), QStringLiteral("--no-deref"), QStringLiteral("HEAD"),
                                 place.head},
                                folder);
        }
        if (place.workAside) // the work is aside: whatever the step left in tracked files goes
            co_await returnToHead(folder);
        if (place.paths.isEmpty())
            co_return true;

        const QStringList paths = plainPaths(place);
        if (!place.workAside) {
            const QMap<QString, QString> entries = co_await indexEntries(place.paths.keys(), folder);
            const QByteArray changes = indexChanges(place, entries);
            if (!changes.isEmpty())
                co_await runGitWithInput({QStringLiteral("update-index"), QStringLiteral("-z"),
                                          QStringLiteral("--index-info")},
                                         folder, changes);
        }

        // What git may have written at each path: HEAD's or a target's bytes, or no file.
        QList<QMap<QString, QString>> versions;
        const QMap<QString, QString> atHead = co_await blobsAt(place.head, paths, folder);
        versions << atHead;
        for (qsizetype i = 0; i < place.targets.size(); ++i) {
            const QMap<QString, QString> atTarget = co_await blobsAt(place.targets[i], paths, folder);
            versions << atTarget;
        }
        const QMap<QString, QString> now = co_await hashFiles(presentFiles(folder, paths), folder, false);
        const QSet<QString> halfWritten = co_await halfWrittenFiles(place, folder, paths, versions, now);
        const QStringList rewrite = undoWrites(place, folder, paths, versions, now, halfWritten, back);
        for (qsizetype i = 0; i < rewrite.size(); ++i) {
            const bool written = co_await writeBlob(folder, rewrite[i], place.paths.value(rewrite[i]));
            back = back && written;
        }
    } catch (const std::exception&) {
        back = false;
    }
    co_return back;
}

} // namespace GitService
