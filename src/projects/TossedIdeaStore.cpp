/*
 * Keeps a project's tossed ideas in one JSON file inside its record folder. Reading goes through
 * parse, which accepts a whole list or nothing; writing goes through encode and save. append joins
 * the two: it reads the present list, replaces the record of the same branch and saves the result.
 * The folder is checked before the file is touched, and failures come back as an empty list or
 * false. loadLater and appendLater run the same functions on a pool thread.
 */
#include "projects/TossedIdeaStore.h"

#include "git/FileSystemError.h"
#include "git/FolderFile.h"
#include "projects/Project.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include <sys/stat.h>

namespace {
QJsonObject toJson(const TossedIdea& idea)
{
    QJsonObject o;
    o.insert(QLatin1String("name"), idea.name);
    o.insert(QLatin1String("branchName"), idea.branchName);
    o.insert(QLatin1String("forkPointHash"), idea.forkPointHash);
    o.insert(QLatin1String("tipHash"), idea.tipHash);
    o.insert(QLatin1String("tossedAt"), ProjectDates::toIso8601(idea.tossedAt));
    return o;
}

// All or nothing: a missing key yields an undefined value, which is not a string, so it is refused
// like a wrong type. An empty string passes.
std::optional<TossedIdea> fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    TossedIdea idea;
    // The two arrays run in parallel: key i fills the member behind pointer i. A new text field
    // needs an entry in both and a higher loop bound.
    QString* texts[] = {&idea.name, &idea.branchName, &idea.forkPointHash, &idea.tipHash};
    const char* keys[] = {"name", "branchName", "forkPointHash", "tipHash"};
    for (int i = 0; i < 4; ++i) {
        const QJsonValue v = o.value(QLatin1String(keys[i]));
        if (!v.isString())
            return std::nullopt;
        *texts[i] = v.toString();
    }
    const QJsonValue date = o.value(QLatin1String("tossedAt"));
    if (!date.isString())
        return std::nullopt;
    const auto tossedAt = ProjectDates::fromIso8601(date.toString());
    if (!tossedAt)
        return std::nullopt;
    idea.tossedAt = *tossedAt;
    return idea;
}

// Takes the first free name: ".unreadable", then ".unreadable-2", up to ".unreadable-999". False
// when none is free or the rename fails.
bool setAside(const QString& path)
{
    // rename() moves a symbolic link itself, never what it points to.
    for (int n = 1; n < 1000; ++n) {
        const QString target = n == 1 ? path + QStringLiteral(".unreadable")
                                      : path + QStringLiteral(".unreadable-%1").arg(n);
        // exists() follows links and is false for a dangling one, so a link holding the name is
        // tested for separately.
        if (!QFileInfo::exists(target) && !QFileInfo(target).isSymLink())
            return QFile::rename(path, target);
    }
    return false;
}

QByteArray recordFolder(const QString& projectFolder)
{
    // No slash may end this path: lstat() would then follow a link instead of describing it.
    return QFile::encodeName(QDir(projectFolder).filePath(QStringLiteral(".vimbokelve")));
}

// True when ".vimbokelve" is a folder itself, not a link to one.
bool recordFolderIsReal(const QString& projectFolder)
{
    struct stat info {};
    return ::lstat(recordFolder(projectFolder).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The real ".vimbokelve" folder, made when missing; false when a link or anything else is in its place.
bool ensureRecordFolder(const QString& projectFolder)
{
    // mkdir() fails when the name is taken, even by a dangling link, so it needs no check of its
    // own. It makes one level only; the project folder must exist.
    return recordFolderIsReal(projectFolder) || ::mkdir(recordFolder(projectFolder).constData(), 0755) == 0;
}
}

namespace TossedIdeaStore {
QString filePath(const QString& projectFolder)
{
    return QDir(projectFolder).filePath(QStringLiteral(".vimbokelve/tossed-ideas.json"));
}

std::optional<QList<TossedIdea>> parse(const QByteArray& bytes)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return std::nullopt;
    QList<TossedIdea> ideas;
    for (const QJsonValue& v : doc.array()) {
        auto idea = fromJson(v);
        // One bad record refuses the list. Skipping it instead would let append write the file
        // back without it.
        if (!idea)
            return std::nullopt;
        ideas.append(*idea);
    }
    return ideas;
}

QByteArray encode(const QList<TossedIdea>& ideas)
{
    QJsonArray array;
    for (const TossedIdea& idea : ideas)
        array.append(toJson(idea));
    return QJsonDocument(array).toJson(QJsonDocument::Indented);
}

QList<TossedIdea> load(const QString& projectFolder)
{
    if (!recordFolderIsReal(projectFolder))
        return {};
    const GitService::FolderFile::Contents file = GitService::FolderFile::read(filePath(projectFolder));
    if (file.state != GitService::FolderFile::State::Read)
        return {};
    // Invalid content looks like an empty list here, which is why append reads the file itself: it
    // must tell the two apart before writing.
    return parse(file.bytes).value_or(QList<TossedIdea>{});
}

QCoro::Task<QList<TossedIdea>> loadLater(QString projectFolder)
{
    // The parameters are taken by value and captured by copy, so the worker does not depend on the
    // caller's strings while the coroutine is suspended.
    co_return co_await QtConcurrent::run([projectFolder] { return load(projectFolder); });
}

bool save(const QList<TossedIdea>& ideas, const QString& projectFolder)
{
    if (!ensureRecordFolder(projectFolder))
        return false;
    try {
        GitService::FolderFile::write(filePath(projectFolder), encode(ideas));
    } catch (const FileSystemError&) {
        return false;
    }
    return true;
}

bool append(const TossedIdea& idea, const QString& projectFolder)
{
    if (!ensureRecordFolder(projectFolder))
        return false;
    const QString path = filePath(projectFolder);
    QList<TossedIdea> ideas;
    const GitService::FolderFile::Contents file = GitService::FolderFile::read(path);
    // A missing file simply starts an empty list. In any other state, `existing` stays empty
    // unless the bytes were read and parsed.
    if (file.state != GitService::FolderFile::State::Missing) {
        std::optional<QList<TossedIdea>> existing;
        if (file.state == GitService::FolderFile::State::Read)
            existing = parse(file.bytes);
        if (existing)
            ideas = *existing;
        else if (!setAside(path))
            return false; // keep the unreadable file rather than overwrite it
    }
    // With records a, b, c, appending b again gives a, c, b: the newest record of a branch is the
    // one kept, at the end.
    ideas.removeIf([&](const TossedIdea& other) { return other.branchName == idea.branchName; });
    ideas.append(idea);
    return save(ideas, projectFolder);
}

QCoro::Task<bool> appendLater(TossedIdea idea, QString projectFolder)
{
    co_return co_await QtConcurrent::run([idea, projectFolder] { return append(idea, projectFolder); });
}
}
