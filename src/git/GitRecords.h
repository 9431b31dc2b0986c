#pragma once
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// The kind of a snapshot, derived from its message.
struct CommitType {
    enum class Kind { IdeaStarted, IdeaKept, IdeaTossed, Regular, AutoSave };
    Kind kind = Kind::Regular;
    QString name; // only for IdeaStarted, IdeaKept and IdeaTossed
};

struct CommitEntry {
    QString id;       // abbreviated hash
    QString fullHash; // equal to id when git gave no full hash
    QString message;  // subject line, untrimmed
    QDateTime date;
    int filesChanged = 0;
    std::optional<QString> body;
    QList<QString> parentHashes;     // abbreviated like id
    QList<QString> parentFullHashes; // the same parents in full
    std::optional<QString> branchName;
    QString authorName;

    CommitType commitType() const;
    bool operator==(const CommitEntry&) const = default;
};

enum class FileChangeType { Added, Modified, Deleted, Renamed, Untracked };
QString toString(FileChangeType type);
std::optional<FileChangeType> fileChangeTypeFromString(const QString& raw);

// One changed file; its path is its identity.
struct FileChange {
    QString name; // as git gave it, bytes that are not UTF-8 kept (PathBytes::readable shows it to people)
    FileChangeType changeType = FileChangeType::Modified;
    const QString& id() const { return name; }
    bool operator==(const FileChange&) const = default;
};

struct RepoStatus {
    QList<FileChange> changedFiles;
    bool hasUnmergedPaths = false; // a conflict is not sorted out yet: no snapshot can be made
    QString fingerprint() const;
    static RepoStatus empty() { return {}; }
    bool operator==(const RepoStatus&) const = default;
};

enum class DiffLineType { Added, Removed, Context, Header };

struct DiffLine {
    int id = 0; // its position in the diff
    QString text;
    DiffLineType type = DiffLineType::Context;
    bool operator==(const DiffLine&) const = default;
};

enum class EditionStatus { InProgress, Live, Archived };
QString toString(EditionStatus status);
std::optional<EditionStatus> editionStatusFromString(const QString& raw);
QList<EditionStatus> allEditionStatuses();

struct Edition {
    QString id; // equal to branchName
    QString displayName;
    QString branchName;
    EditionStatus status = EditionStatus::InProgress;
    bool isCurrent = false;
    std::optional<QString> tipHash;
    std::optional<QDateTime> createdDate;
    bool operator==(const Edition&) const = default;
};

struct VersionTag {
    QString id; // equal to name
    QString name;
    QString commitHash;
    std::optional<QDateTime> date;
    std::optional<QString> message;
    bool operator==(const VersionTag&) const = default;
};

struct TeammateCopy {
    QString id; // equal to branchName
    QString branchName;
    QString displayName;
    QString authorName;
    QString tipHash;
    std::optional<QDateTime> date;
    QString byline() const;
    bool operator==(const TeammateCopy&) const = default;
};

// "idea/new-home_page" -> "New Home Page".
QString branchDisplayName(const QString& branch);
// First letter of each word upper case, all other letters lower case, by the user's locale.
QString capitalizedWords(const QString& text);

// Long label of a moment ("Today, 3:05 PM") and short label of a day ("Yesterday", "Mar 4").
QString dateLabel(const QDateTime& date);
QString shortDateLabel(const QDateTime& date);
// The same with an explicit "now", for tests.
QString dateLabel(const QDateTime& date, const QDateTime& now);
QString shortDateLabel(const QDateTime& date, const QDateTime& now);
