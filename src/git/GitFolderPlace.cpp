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

// The blob of each plain file of `paths` as git would store it; `write` stores it in the repository too.
QCoro::Task<QMap<QString, QString>> hashFiles(QStringList paths, QString folder, bool write)
{
    QMap<QString, QString> hashes;
    if (paths.isEmpty())
        co_return hashes;
    QStringList arguments{QStringLiteral("hash-object"), QStringLiteral("--stdin-paths")};
    if (write)
        arguments.insert(1, QStringLiteral("-w"));
    const QByteArray output = co_await runGitWithInput(arguments, folder, (paths.join(u'\n') + u'\n').toUtf8());
    const QList<QByteArray> lines = output.split('\n');
    for (qsizetype i = 0; i < paths.size() && i < lines.size(); ++i) {
        const QString hash = QString::fromLatin1(lines[i]).trimmed();
        if (isValidCommitHash(hash))
            hashes.insert(paths[i], hash);
    }
    co_return hashes;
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

// Removes the file a step created, and the folders it created for it once they are empty.
void removeCreated(const QString& folder, const QString& path, const PathBefore& before)
{
    const QDir root(folder);
    if (!QFile::remove(root.filePath(path)))
        return;
    if (before.missingFrom.isEmpty())
        return;
    QString parent = QFileInfo(path).path();
    while (parent.size() >= before.missingFrom.size() && parent != QLatin1String(".")) {
        if (!root.rmdir(parent))
            break;
        if (parent == before.missingFrom)
            break;
        parent = QFileInfo(parent).path();
    }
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

QCoro::Task<QMap<QString, QString>> blobsAt(QString revision, QStringList paths, QString folder)
{
    QMap<QString, QString> blobs;
    if (paths.isEmpty())
        co_return blobs;
    QByteArray input;
    for (const QString& path : paths)
        input += (revision + u':' + path + u'\n').toUtf8();
    const QByteArray output = co_await runGitWithInput(
        {QStringLiteral("cat-file"), QStringLiteral("--batch-check=%(objectname) %(objecttype)")}, folder, input);
    const QList<QByteArray> lines = output.split('\n');
    for (qsizetype i = 0; i < paths.size() && i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].split(' ');
        if (fields.size() == 2 && fields[1] == "blob")
            blobs.insert(paths[i], QString::fromLatin1(fields[0]));
    }
    co_return blobs;
}

QCoro::Task<FolderPlace> recordPlace(QStringList targets, QString folder, bool workAside)
{
    FolderPlace place;
    place.workAside = workAside;
    try {
        place.branch = (co_await runGit({QStringLiteral("symbolic-ref"), QStringLiteral("-q"), QStringLiteral("--short"),
                                         QStringLiteral("HEAD")},
                                        folder))
                           .trimmed();
    } catch (const GitError&) {
        place.branch.clear(); // detached
    }
    place.head = co_await commitHash(QStringLiteral("HEAD"), folder);
    if (place.head.isEmpty())
        co_return place;
    for (const QString& target : targets) {
        const QString hash = co_await commitHash(target, folder);
        if (!hash.isEmpty() && !place.targets.contains(hash))
            place.targets << hash;
    }

    QSet<QString> seen;
    QStringList paths;
    auto collect = [&](const QByteArray& output) {
        for (const QString& path : nulSeparated(output)) {
            if (!seen.contains(path)) {
                seen.insert(path);
                paths << path;
            }
        }
    };
    for (const QString& target : std::as_const(place.targets))
        collect(co_await runGitBytes({QStringLiteral("--no-optional-locks"), QStringLiteral("diff"),
                                      QStringLiteral("--name-only"), QStringLiteral("-z"), QStringLiteral("--no-renames"),
                                      place.head, target, QStringLiteral("--")},
                                     folder));
    if (!workAside)
        collect(co_await runGitBytes({QStringLiteral("--no-optional-locks"), QStringLiteral("diff"),
                                      QStringLiteral("--name-only"), QStringLiteral("-z"), QStringLiteral("--no-renames"),
                                      QStringLiteral("HEAD"), QStringLiteral("--")},
                                     folder));

    QStringList files;
    for (const QString& path : std::as_const(paths)) {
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
        place.paths.insert(path, before);
    }
    const QMap<QString, QString> hashes = co_await hashFiles(files, folder, true);
    for (const QString& path : std::as_const(files)) {
        if (!hashes.contains(path))
            throw GitError::invalidOutput();
        place.paths[path].blob = hashes.value(path);
    }
    co_return place;
}

QCoro::Task<bool> returnToPlace(FolderPlace place, QString folder)
{
    if (place.head.isEmpty())
        co_return true;
    try {
        // HEAD first, without touching a file: the files follow path by path below.
        if (!place.branch.isEmpty()) {
            const QString ref = QStringLiteral("refs/heads/") + place.branch;
            QString current;
            try {
                current = (co_await runGit({QStringLiteral("symbolic-ref"), QStringLiteral("-q"), QStringLiteral("HEAD")},
                                           folder))
                              .trimmed();
            } catch (const GitError&) {
            }
            if (current != ref)
                co_await runGit({QStringLiteral("symbolic-ref"), QStringLiteral("HEAD"), ref}, folder);
        } else if (co_await commitHash(QStringLiteral("HEAD"), folder) != place.head) {
            co_await runGit({QStringLiteral("update-ref"), QStringLiteral("--no-deref"), QStringLiteral("HEAD"), place.head},
                            folder);
        }
        if (place.workAside) {
            // The work is aside: whatever the step left in tracked files goes.
            co_await returnToHead(folder);
        }
        if (place.paths.isEmpty())
            co_return true;

        QStringList paths;
        for (auto it = place.paths.cbegin(); it != place.paths.cend(); ++it) {
            if (!it->other)
                paths << it.key();
        }
        // The index entries of the paths as HEAD has them.
        if (!place.workAside && !paths.isEmpty()) {
            QByteArray list;
            for (const QString& path : std::as_const(paths))
                list += path.toUtf8() + '\0';
            co_await runGitWithInput({QStringLiteral("--literal-pathspecs"), QStringLiteral("reset"), QStringLiteral("-q"),
                                      QStringLiteral("HEAD"), QStringLiteral("--pathspec-from-file=-"),
                                      QStringLiteral("--pathspec-file-nul")},
                                     folder, list);
        }

        // What git may have written at each path: HEAD's or a target's bytes, or no file.
        QList<QMap<QString, QString>> versions{co_await blobsAt(place.head, paths, folder)};
        for (const QString& target : std::as_const(place.targets))
            versions << co_await blobsAt(target, paths, folder);
        QStringList present;
        for (const QString& path : std::as_const(paths)) {
            if (onDisk(folder, path) == OnDisk::File)
                present << path;
        }
        const QMap<QString, QString> now = co_await hashFiles(present, folder, false);

        bool back = true;
        for (const QString& path : std::as_const(paths)) {
            const PathBefore& before = place.paths[path];
            const OnDisk state = onDisk(folder, path);
            if (state == OnDisk::Other) {
                back = false;
                continue;
            }
            const QString current = state == OnDisk::File ? now.value(path) : QString();
            if (state == OnDisk::File && current.isEmpty()) {
                back = false;
                continue;
            }
            if (current == before.blob)
                continue;
            bool madeByGit = false;
            for (const QMap<QString, QString>& version : std::as_const(versions)) {
                if (version.value(path) == current)
                    madeByGit = true;
            }
            if (!madeByGit) {
                back = false; // bytes of the person's: they stay
                continue;
            }
            if (before.blob.isEmpty())
                removeCreated(folder, path, before);
            else if (!co_await writeBlob(folder, path, before))
                back = false;
        }
        co_return back;
    } catch (const std::exception&) {
        co_return false;
    }
}

} // namespace GitService
