/*
 * Fetches a small JSON feed and compares its version with the running one. check() requests the
 * feed, hands the body to parseFeed() and lets compareVersions() decide; a network, parse or
 * version error ends as failed. Both helpers rely on versionParts() for what counts as a version.
 * The checker must outlive a running check, which uses its members after resuming.
 */
#include "platform/UpdateChecker.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QRegularExpression>
#include <qcoro/qcoronetworkreply.h>

namespace {

std::optional<QList<int>> versionParts(const QString& version)
{
    // One to four numbers. Nine digits at most keep each part within int: 999999999 is below
    // 2147483647.
    static const QRegularExpression pattern(QStringLiteral("^\\d{1,9}(\\.\\d{1,9}){0,3}$"));
    if (!pattern.match(version).hasMatch())
        return std::nullopt;
    QList<int> parts;
    for (const QString& part : version.split(QLatin1Char('.')))
        parts.append(part.toInt());
    return parts;
}

} // namespace

UpdateChecker::UpdateChecker(const QUrl& feed, const QString& currentVersion, QObject* parent)
    : QObject(parent), m_feed(isAcceptableFeed(feed) ? feed : QUrl()), m_currentVersion(currentVersion)
{
}

bool UpdateChecker::isAcceptableFeed(const QUrl& feed)
{
    if (!feed.isValid() || feed.host().isEmpty() || !feed.userInfo().isEmpty())
        return false;
    if (feed.scheme() == QLatin1String("https"))
        return true;
    // Plain http is accepted for this machine only. A host that is not an IP address gives a null
    // address, which is not loopback, so "localhost" is compared by name.
    const QHostAddress address(feed.host());
    return feed.scheme() == QLatin1String("http") &&
           (address.isLoopback() || feed.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0);
}

std::optional<int> UpdateChecker::compareVersions(const QString& a, const QString& b)
{
    const std::optional<QList<int>> left = versionParts(a);
    const std::optional<QList<int>> right = versionParts(b);
    if (!left || !right)
        return std::nullopt;
    // Parts are compared as numbers and missing ones count as 0: "1.10" is above "1.9", and "1.2"
    // equals "1.2.0".
    for (qsizetype i = 0; i < qMax(left->size(), right->size()); ++i) {
        const int l = i < left->size() ? left->at(i) : 0;
        const int r = i < right->size() ? right->at(i) : 0;
        if (l != r)
            return l < r ? -1 : 1;
    }
    return 0;
}

std::optional<UpdateInfo> UpdateChecker::parseFeed(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue version = object.value(QLatin1String("version"));
    const QJsonValue page = object.value(QLatin1String("url"));
    if (!version.isString() || !page.isString() || !versionParts(version.toString()))
        return std::nullopt;
    // The page address must be https with a host and no user info; unlike the feed, it has no
    // exception for the local machine.
    const QUrl url(page.toString(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty() ||
        !url.userInfo().isEmpty())
        return std::nullopt;
    return UpdateInfo{version.toString(), url};
}

QCoro::Task<UpdateCheckResult> UpdateChecker::check()
{
    if (!isConfigured())
        co_return UpdateCheckResult{UpdateCheckResult::Status::notConfigured, {}};
    QNetworkRequest request(m_feed);
    request.setTransferTimeout(30000);
    // A redirect from https to http is refused, so the scheme checked for the feed also holds for
    // where it leads.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    std::unique_ptr<QNetworkReply> reply(m_network.get(request));
    co_await reply.get();
    if (reply->error() != QNetworkReply::NoError)
        co_return UpdateCheckResult{UpdateCheckResult::Status::failed, {}};
    // At most 65536 bytes are read. A JSON object cut off there does not parse and counts as
    // failed.
    const std::optional<UpdateInfo> info = parseFeed(reply->read(64 * 1024));
    if (!info)
        co_return UpdateCheckResult{UpdateCheckResult::Status::failed, {}};
    const std::optional<int> order = compareVersions(info->version, m_currentVersion);
    // parseFeed() has already refused a malformed feed version, so no order here means that the
    // current version is not a dotted number.
    if (!order)
        co_return UpdateCheckResult{UpdateCheckResult::Status::failed, {}};
    if (*order > 0)
        co_return UpdateCheckResult{UpdateCheckResult::Status::available, *info};
    // Also reached when the feed names an older version than the running one.
    co_return UpdateCheckResult{UpdateCheckResult::Status::upToDate, {}};
}
