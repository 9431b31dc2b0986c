#pragma once
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QUrl>
#include <optional>
#include <qcoro/qcorotask.h>

// Software updates: reads a small version feed and tells whether a newer version exists. It only informs and
// links to the download page; it never downloads or runs anything.
//
// The feed is JSON: {"version": "1.2.0", "url": "https://…/download"}. The version is dotted numbers; the page
// must be an https address.
struct UpdateInfo {
    QString version;
    QUrl page;
    bool operator==(const UpdateInfo&) const = default;
};

struct UpdateCheckResult {
    enum class Status { upToDate, available, failed, notConfigured };
    Status status = Status::failed;
    UpdateInfo info; // for available
};

class UpdateChecker : public QObject {
    Q_OBJECT
public:
    // `feed` empty: updates are not configured and every check says so. A feed must be https (plain http only to
    // this machine).
    UpdateChecker(const QUrl& feed, const QString& currentVersion, QObject* parent = nullptr);

    bool isConfigured() const { return m_feed.isValid(); }
    QUrl feed() const { return m_feed; }
    QString currentVersion() const { return m_currentVersion; }

    QCoro::Task<UpdateCheckResult> check();

    // Nothing when the text is not a valid feed.
    static std::optional<UpdateInfo> parseFeed(const QByteArray& json);
    // Negative, zero or positive as `a` is older than, equal to or newer than `b` (dotted numbers; missing parts
    // count as 0). Nothing when either is not dotted numbers.
    static std::optional<int> compareVersions(const QString& a, const QString& b);
    static bool isAcceptableFeed(const QUrl& feed);

private:
    QUrl m_feed;
    QString m_currentVersion;
    QNetworkAccessManager m_network;
};
