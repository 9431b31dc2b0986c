#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <chrono>
#include <optional>

// The web server a publish was made on: host, port and protocol as the upload used them, and a digest of the user
// name, which itself lives only in the keyring.
struct PublishServer {
    QString host;
    QString port;
    QString protocol;
    QString userDigest;

    bool operator==(const PublishServer&) const = default;
};

// Where a publish through the publish sheet went: the server and the folder on it, one record written together.
struct PublishTarget {
    PublishServer server;
    QString folder; // as the upload used it; empty for the server's top folder

    bool operator==(const PublishTarget&) const = default;
};

// One project folder the user added.
struct Project {
    QUuid id;
    QString name;
    QString path;
    std::optional<QByteArray> bookmarkData; // kept in the stored list; never made on this platform
    QDateTime createdAt;
    std::optional<QDateTime> lastKelvedAt;
    bool isSynced = false;
    std::optional<QString> remoteURL;
    std::optional<QDateTime> lastBackedUpAt;
    std::optional<QString> publishedURL;
    std::optional<QDateTime> lastPublishedAt;
    std::optional<QString> publishOutputPath; // relative to the project folder; absent or empty = the folder
    std::optional<QString> publishRemotePath; // folder on the web server
    bool isPinned = false;
    qint64 sortOrder = 0;
    std::optional<QUuid> groupId;
    std::optional<QString> lastBackupError;
    bool isForked = false;
    std::optional<QString> forkedFromOwner;
    // The server and folder the project was last published to through the publish sheet on this machine. Kept in
    // the stored list only, never in the folder file: a publishing record that came with the folder, or one made
    // on another server, starts no automatic publish. A record from before without its server or folder counts
    // as none.
    std::optional<PublishTarget> publishedHere;

    bool operator==(const Project&) const = default;

    // The part of the record mirrored into the folder's ".vimbokelve.json".
    struct FolderMetadata {
        QString name;
        std::optional<QString> remoteURL;
        bool isSynced = false;
        std::optional<QDateTime> lastBackedUpAt;
        std::optional<QString> publishedURL;
        std::optional<QDateTime> lastPublishedAt;
        std::optional<QString> publishOutputPath;
        std::optional<QString> publishRemotePath;
        std::optional<QDateTime> lastKelvedAt;
        std::optional<QString> lastBackupError;
        std::optional<bool> isForked;
        std::optional<QString> forkedFromOwner;

        bool operator==(const FolderMetadata&) const = default;

        static FolderMetadata from(const Project& project);
        // Pretty-printed JSON, sorted keys, ISO 8601 dates in UTC to whole seconds, absent values left out.
        QByteArray toJson() const;
        // Nothing when the text is not such a file ("name" and "isSynced" required, wrong types rejected).
        static std::optional<FolderMetadata> fromJson(const QByteArray& json);
        // Whether the file says the project was shared or published.
        bool saysSharedOrPublished() const { return isSynced || remoteURL.has_value() || lastPublishedAt.has_value(); }
    };

    // Copies the mirrored values from `metadata`. The file is outside input: a remote address that fails the
    // remote check, a published address that is not http or https, and publish folders that would leave their
    // root, are dropped (left absent).
    void apply(const FolderMetadata& metadata);

    // The path with the home folder written as "~".
    QString displayPath() const;
    // "Not kelved yet", or "Kelved " and the time since the last snapshot in short relative words.
    QString lastKelvedLabel(const QDateTime& now = QDateTime::currentDateTimeUtc()) const;
    bool isPublished() const { return lastPublishedAt.has_value(); }
    // Bookmarks do not exist on this platform: always nothing.
    std::optional<QUrl> resolveBookmarkURL() const;

    // The stored-list form: dates as seconds since 1 January 2001 UTC, the bookmark as Base64, UUIDs in upper
    // case, absent values left out.
    QJsonObject toJson() const;
    // Nothing (and the reason in `error`) when a required field is missing or a field has the wrong type.
    static std::optional<Project> fromJson(const QJsonValue& value, QString* error = nullptr);
};

// A folder of projects in the sidebar.
struct ProjectGroup {
    QUuid id;
    QString name;
    qint64 sortOrder = 0;
    bool isExpanded = true;

    bool operator==(const ProjectGroup&) const = default;

    QJsonObject toJson() const;
    static std::optional<ProjectGroup> fromJson(const QJsonValue& value, QString* error = nullptr);
};

namespace ProjectDates {
// Seconds since 1 January 2001 00:00:00 UTC.
double toReferenceSeconds(const QDateTime& date);
// The stored seconds read as a date: at most this far from the reference date (2^53 milliseconds, some
// 285,000 years); a stored value beyond it is a malformed record.
inline constexpr double maxReferenceSeconds = 9007199254740.992;
QDateTime fromReferenceSeconds(double seconds);
// "yyyy-MM-ddTHH:mm:ssZ" in UTC, whole seconds.
QString toIso8601(const QDateTime& date);
// Accepts the internet date-time form with whole seconds and "Z" or a "+hh:mm" offset; nothing otherwise.
std::optional<QDateTime> fromIso8601(const QString& text);
// Short relative words ("2 hr. ago", "in 5 min.").
QString relativeShortText(const QDateTime& date, const QDateTime& now);
// How long until relativeShortText(date, …) reads differently, for a date in the past; a minute for one ahead.
std::chrono::milliseconds untilRelativeTextChanges(const QDateTime& date, const QDateTime& now);
}

// Uppercase text form of a UUID, as stored.
QString uuidText(const QUuid& id);
// Nothing unless `text` is a UUID in its standard 36-character form.
std::optional<QUuid> uuidFromText(const QString& text);

// Whether `relative` is a relative path that stays inside its root after normalisation.
bool isContainedRelativePath(const QString& relative);
