#include "projects/TossedIdeaStore.h"

#include "projects/Project.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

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

std::optional<TossedIdea> fromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    TossedIdea idea;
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

// Nothing when the bytes are not a list of complete records.
std::optional<QList<TossedIdea>> decode(const QByteArray& bytes)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return std::nullopt;
    QList<TossedIdea> ideas;
    for (const QJsonValue& v : doc.array()) {
        auto idea = fromJson(v);
        if (!idea)
            return std::nullopt;
        ideas.append(*idea);
    }
    return ideas;
}

bool setAside(const QString& path)
{
    for (int n = 1; n < 1000; ++n) {
        const QString target = n == 1 ? path + QStringLiteral(".unreadable")
                                      : path + QStringLiteral(".unreadable-%1").arg(n);
        if (!QFile::exists(target))
            return QFile::rename(path, target);
    }
    return false;
}
}

namespace TossedIdeaStore {
QString filePath(const QString& projectFolder)
{
    return QDir(projectFolder).filePath(QStringLiteral(".vimbokelve/tossed-ideas.json"));
}

QList<TossedIdea> load(const QString& projectFolder)
{
    QFile file(filePath(projectFolder));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return decode(file.readAll()).value_or(QList<TossedIdea>{});
}

void save(const QList<TossedIdea>& ideas, const QString& projectFolder)
{
    if (!QDir(projectFolder).mkpath(QStringLiteral(".vimbokelve")))
        return;
    QJsonArray array;
    for (const TossedIdea& idea : ideas)
        array.append(toJson(idea));
    QSaveFile file(filePath(projectFolder));
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(QJsonDocument(array).toJson(QJsonDocument::Indented));
    file.commit();
}

void append(const TossedIdea& idea, const QString& projectFolder)
{
    const QString path = filePath(projectFolder);
    QList<TossedIdea> ideas;
    if (QFileInfo::exists(path)) {
        QFile file(path);
        std::optional<QList<TossedIdea>> existing;
        if (file.open(QIODevice::ReadOnly))
            existing = decode(file.readAll());
        file.close();
        if (existing)
            ideas = *existing;
        else if (!setAside(path))
            return; // keep the unreadable file rather than overwrite it
    }
    ideas.removeIf([&](const TossedIdea& other) { return other.branchName == idea.branchName; });
    ideas.append(idea);
    save(ideas, projectFolder);
}
}
