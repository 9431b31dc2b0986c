#pragma once
#include <QDateTime>
#include <QList>
#include <QString>

// One tossed idea, kept so the timeline can still draw it as a stub.
struct TossedIdea {
    QString name;
    QString branchName; // identity
    QString forkPointHash;
    QString tipHash;
    QDateTime tossedAt;

    bool operator==(const TossedIdea&) const = default;
};

// ".vimbokelve/tossed-ideas.json" in a project folder: a pretty-printed JSON array with sorted keys and ISO 8601
// dates. Nothing here reports a failure.
namespace TossedIdeaStore {
QString filePath(const QString& projectFolder);
// Every record, or an empty list when the file is missing, unreadable or not a valid list.
QList<TossedIdea> load(const QString& projectFolder);
// Replaces the file with exactly `ideas`.
void save(const QList<TossedIdea>& ideas, const QString& projectFolder);
// Adds `idea` at the end, dropping an earlier record of the same branch. An existing file that cannot be read
// is set aside (renamed) first, so its content is never lost.
void append(const TossedIdea& idea, const QString& projectFolder);
}
