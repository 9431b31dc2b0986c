#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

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
// dates. The folder and the file came with the project: like its ignore and metadata files, only a real folder
// and a regular file of a sane size are read or replaced, never what a symbolic link points to, a device or a
// pipe. The ...Later forms do the file work on a worker thread.
namespace TossedIdeaStore {
QString filePath(const QString& projectFolder);
// The file's form: the records, or nothing when the bytes are not a list of complete records.
std::optional<QList<TossedIdea>> parse(const QByteArray& bytes);
QByteArray encode(const QList<TossedIdea>& ideas);
// Every record, or an empty list when the file is missing, unreadable or not a valid list.
QList<TossedIdea> load(const QString& projectFolder);
QCoro::Task<QList<TossedIdea>> loadLater(QString projectFolder);
// Replaces the file with exactly `ideas`. False when nothing was written (the old file is kept).
bool save(const QList<TossedIdea>& ideas, const QString& projectFolder);
// Adds `idea` at the end, dropping an earlier record of the same branch. An existing file that cannot be read
// is set aside (renamed) first, so its content is never lost. False when the record could not be written.
bool append(const TossedIdea& idea, const QString& projectFolder);
QCoro::Task<bool> appendLater(TossedIdea idea, QString projectFolder);
}
