/*
 * Turns a link of the application's scheme into a LinkRequest and posts such a request as a signal
 * on AppEvents. route() takes the link apart with split(), picks the kind from the host and, for
 * the two project hosts, decodes the first path component and looks it up in the caller's list.
 * Links are cut at their delimiters before anything is decoded, so an escaped delimiter stays part
 * of the name or message it belongs to. No state is kept between calls, and route() emits nothing
 * itself: that is left to post().
 */
#include "app/LinkRouter.h"

#include <QStringDecoder>

namespace {

struct LinkParts {
    QString scheme;
    QString host;
    QString encodedPath;
    // Unset when the link has no '?', and empty when nothing follows it.
    std::optional<QString> encodedQuery;
};

// Splits scheme://host/path?query#fragment without normalising anything, so that the link's own encoding is what
// is decoded below.
std::optional<LinkParts> split(const QString& link)
{
    const int colon = link.indexOf(QLatin1Char(':'));
    // Covers both a missing colon (-1) and an empty scheme (0).
    if (colon <= 0)
        return std::nullopt;
    LinkParts parts;
    parts.scheme = link.left(colon);
    QString rest = link.mid(colon + 1);
    // The fragment goes first, so that a '?' inside it does not start a query.
    if (const int hash = rest.indexOf(QLatin1Char('#')); hash >= 0)
        rest.truncate(hash);
    if (const int question = rest.indexOf(QLatin1Char('?')); question >= 0) {
        parts.encodedQuery = rest.mid(question + 1);
        rest.truncate(question);
    }
    if (rest.startsWith(QLatin1String("//"))) {
        rest.remove(0, 2);
        int slash = rest.indexOf(QLatin1Char('/'));
        if (slash < 0)
            slash = int(rest.size());
        QString authority = rest.left(slash);
        // User info goes before the port because it may hold a colon itself: "u:p@open" gives
        // "open", while cutting at the colon first would leave "u".
        if (const int at = authority.lastIndexOf(QLatin1Char('@')); at >= 0)
            authority.remove(0, at + 1);
        if (const int port = authority.lastIndexOf(QLatin1Char(':')); port >= 0)
            authority.truncate(port);
        parts.host = authority;
        parts.encodedPath = rest.mid(slash);
    } else {
        // Without "//" the host stays empty, which route() answers with nothing.
        parts.encodedPath = rest;
    }
    return parts;
}

int hexValue(QChar c)
{
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        return c.unicode() - '0';
    if (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
        return c.unicode() - 'a' + 10;
    if (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
        return c.unicode() - 'A' + 10;
    return -1;
}

// Percent-decoding that refuses a broken escape or bytes that are not UTF-8.
std::optional<QString> percentDecode(const QString& text)
{
    QByteArray bytes;
    // Working on UTF-8 bytes lets escaped and plain characters mix: "%C3%A9" and a literal "é"
    // append the same two bytes.
    const QByteArray utf8 = text.toUtf8();
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const char c = utf8.at(i);
        if (c != '%') {
            bytes.append(c);
            continue;
        }
        // Both hex digits must exist: for "%4" the size is 2, so 0 + 2 >= 2 refuses it, while
        // "%41" goes on to give 4 * 16 + 1 = 65, an "A".
        if (i + 2 >= utf8.size())
            return std::nullopt;
        const int high = hexValue(QLatin1Char(utf8.at(i + 1)));
        const int low = hexValue(QLatin1Char(utf8.at(i + 2)));
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes.append(char(high * 16 + low));
        i += 2;
    }
    // Stateless makes a sequence that breaks off at the end of the input count as an error instead
    // of being held for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoding happens on conversion to QString, so hasError() has to be asked after this
    // line.
    QString decoded = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return decoded;
}

// Gives the first non-empty path component, decoded: "/My%20App/src" gives "My App". A missing
// component and a broken escape both come back as an empty string, which route() rejects.
QString projectName(const QString& encodedPath)
{
    const QStringList components = encodedPath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (components.isEmpty())
        return {};
    return percentDecode(components.first()).value_or(QString());
}

// The first item named "message" settles the result, even if it has no '=' or can't be decoded;
// later ones are not tried. The value starts after the first '=', so "message=a=b" gives "a=b".
std::optional<QString> message(const std::optional<QString>& encodedQuery)
{
    if (!encodedQuery)
        return std::nullopt;
    for (const QString& item : encodedQuery->split(QLatin1Char('&'))) {
        const int equals = item.indexOf(QLatin1Char('='));
        const QString name = percentDecode(equals < 0 ? item : item.left(equals)).value_or(QString());
        if (name != QLatin1String("message"))
            continue;
        if (equals < 0)
            return std::nullopt;
        const std::optional<QString> value = percentDecode(item.mid(equals + 1));
        if (!value)
            return std::nullopt;
        return QString(*value).replace(QLatin1Char('+'), QLatin1Char(' '));
    }
    return std::nullopt;
}

std::optional<QUuid> findProject(const QString& name, const QList<Project>& projects)
{
    const QString wanted = name.toLower();
    for (const Project& project : projects) {
        if (project.name.toLower() == wanted)
            return project.id;
    }
    return std::nullopt;
}

// The marks and embeddings that reorder text on screen, so that a message could show other than it reads.
bool isDirectionControl(QChar c)
{
    const char16_t u = c.unicode();
    return u == 0x061C || u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
}

} // namespace

namespace LinkRouter {

bool isOwnLink(const QString& link)
{
    const std::optional<LinkParts> parts = split(link);
    return parts && parts->scheme.toLower() == QLatin1String(scheme);
}

QString cleanMessage(const QString& message)
{
    QString cleaned;
    cleaned.reserve(qMin(message.size(), qsizetype(maxMessageLength)));
    for (const QChar c : message) {
        // Tabs and line breaks are control characters too, so the result is a single line.
        if (c.category() == QChar::Other_Control || isDirectionControl(c))
            continue;
        cleaned.append(c);
    }
    if (cleaned.size() > maxMessageLength) {
        cleaned.truncate(maxMessageLength);
        // The limit counts UTF-16 units, so the cut can fall inside a surrogate pair; the orphaned
        // first half is dropped and 499 units remain.
        if (cleaned.back().isHighSurrogate())
            cleaned.chop(1);
    }
    return cleaned;
}

std::optional<LinkRequest> route(const QString& link, const QList<Project>& projects)
{
    const std::optional<LinkParts> parts = split(link);
    if (!parts || parts->scheme.toLower() != QLatin1String(scheme))
        return std::nullopt;
    const QString host = parts->host.toLower();
    LinkRequest request;
    if (host == QLatin1String("dashboard")) {
        request.kind = LinkRequest::Kind::navigateToDashboard;
        return request;
    }
    if (host == QLatin1String("settings")) {
        request.kind = LinkRequest::Kind::navigateToSettings;
        return request;
    }
    if (host == QLatin1String("glossary")) {
        request.kind = LinkRequest::Kind::navigateToGlossary;
        return request;
    }
    if (host != QLatin1String("open") && host != QLatin1String("kelve"))
        return std::nullopt;
    const QString name = projectName(parts->encodedPath);
    if (name.isEmpty())
        return std::nullopt;
    const std::optional<QUuid> id = findProject(name, projects);
    if (!id)
        return std::nullopt;
    request.kind = LinkRequest::Kind::navigateToProject;
    request.projectId = *id;
    if (host == QLatin1String("kelve")) {
        request.action = QStringLiteral("kelveIt");
        // A missing or undecodable message costs only the pre-filled text; the project is still
        // opened with its action.
        if (const std::optional<QString> text = message(parts->encodedQuery)) {
            const QString cleaned = cleanMessage(*text);
            if (!cleaned.isEmpty())
                request.prefillMessage = cleaned;
        }
    }
    return request;
}

} // namespace LinkRouter

#include "projects/AppEvents.h"

namespace LinkRouter {

void post(AppEvents& events, const LinkRequest& request)
{
    switch (request.kind) {
    case LinkRequest::Kind::navigateToDashboard:
        Q_EMIT events.navigateToDashboard({});
        return;
    case LinkRequest::Kind::navigateToSettings:
        Q_EMIT events.navigateToSettings({});
        return;
    case LinkRequest::Kind::navigateToGlossary:
        Q_EMIT events.navigateToGlossary({});
        return;
    case LinkRequest::Kind::navigateToProject: {
        // Optional entries are left out of the map rather than added empty, so a receiver can test
        // for the key.
        QVariantMap details{{AppEvents::projectId, QVariant::fromValue(request.projectId)}};
        if (request.action)
            details.insert(AppEvents::action, *request.action);
        if (request.prefillMessage)
            details.insert(AppEvents::prefillMessage, *request.prefillMessage);
        Q_EMIT events.navigateToProject(details);
        return;
    }
    }
}

} // namespace LinkRouter
