/*
 * Converts projects, their groups and the metadata kept in a project's folder to and from JSON,
 * and formats dates, paths and labels for display. Two date forms are in use: project records hold
 * seconds counted from the start of 2001, folder metadata holds ISO 8601 text in UTC. Parsing goes
 * through one reader that notes the first failure and carries on, so a parser fills its whole
 * record and tests for success once at the end. Folder metadata reaches a project through apply(),
 * which drops addresses and paths that fail their checks.
 */
#include "projects/Project.h"

#include "git/GitChecks.h"
#include "git/GitRemote.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrl>
#include <cmath>

namespace {
constexpr qint64 kReferenceEpochMSecs = 978307200000LL; // 2001-01-01T00:00:00Z

// Reads typed JSON fields, remembering the first failure.
class Reader {
public:
    // isoDates picks the date form for the whole object: true for ISO 8601 text, false for seconds
    // since the 2001 reference date.
    Reader(const QJsonObject& object, bool isoDates) : m_object(object), m_isoDates(isoDates) {}

    // Must be asked after the last field is read: a failed required field returns a default value
    // that looks like any other.
    bool ok() const { return m_error.isEmpty(); }
    const QString& error() const { return m_error; }

    bool present(const char* key) const
    {
        const QJsonValue v = m_object.value(QLatin1String(key));
        return !v.isUndefined() && !v.isNull();
    }

    QString requiredString(const char* key) { return required<QString>(key, &Reader::readString); }
    bool requiredBool(const char* key) { return required<bool>(key, &Reader::readBool); }
    QDateTime requiredDate(const char* key) { return required<QDateTime>(key, &Reader::readDate); }
    QUuid requiredUuid(const char* key) { return required<QUuid>(key, &Reader::readUuid); }
    qint64 requiredInt(const char* key) { return required<qint64>(key, &Reader::readInt); }

    std::optional<QString> optionalString(const char* key) { return optional<QString>(key, &Reader::readString); }
    std::optional<QDateTime> optionalDate(const char* key) { return optional<QDateTime>(key, &Reader::readDate); }
    std::optional<bool> optionalBool(const char* key) { return optional<bool>(key, &Reader::readBool); }
    std::optional<QByteArray> optionalBase64(const char* key) { return optional<QByteArray>(key, &Reader::readBase64); }

    // Forgiving fields: anything unreadable gives nothing, never a failure.
    std::optional<QString> lenientString(const char* key) { return lenient<QString>(key, &Reader::readString); }
    // A wrong type counts as absent here, so "isPinned": "yes" gives nothing and the record still
    // loads.
    std::optional<bool> lenientBool(const char* key) { return lenient<bool>(key, &Reader::readBool); }
    std::optional<qint64> lenientInt(const char* key) { return lenient<qint64>(key, &Reader::readInt); }
    std::optional<QUuid> lenientUuid(const char* key) { return lenient<QUuid>(key, &Reader::readUuid); }

private:
    template <typename T> using ReadFn = std::optional<T> (Reader::*)(const QJsonValue&) const;

    // A missing key and an explicit null are both failures. The T{} returned then only lets the
    // caller go on reading; the record is to be thrown away once ok() is false.
    template <typename T> T required(const char* key, ReadFn<T> read)
    {
        const QJsonValue v = m_object.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull()) {
            fail(QStringLiteral("missing value for key \"%1\"").arg(QLatin1String(key)));
            return T{};
        }
        std::optional<T> value = (this->*read)(v);
        if (!value) {
            fail(QStringLiteral("unreadable value for key \"%1\"").arg(QLatin1String(key)));
            return T{};
        }
        return *value;
    }

    // Absent or null is fine and gives nothing, but a value that is there and can't be read fails
    // the record. That is the difference from lenient().
    template <typename T> std::optional<T> optional(const char* key, ReadFn<T> read)
    {
        const QJsonValue v = m_object.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull())
            return std::nullopt;
        std::optional<T> value = (this->*read)(v);
        if (!value)
            fail(QStringLiteral("unreadable value for key \"%1\"").arg(QLatin1String(key)));
        return value;
    }

    template <typename T> std::optional<T> lenient(const char* key, ReadFn<T> read)
    {
        const QJsonValue v = m_object.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull())
            return std::nullopt;
        return (this->*read)(v);
    }

    // Keeps the first message only, so the error names the first bad field in the order the caller
    // reads them.
    void fail(const QString& message)
    {
        if (m_error.isEmpty())
            m_error = message;
    }

    std::optional<QString> readString(const QJsonValue& v) const
    {
        if (!v.isString())
            return std::nullopt;
        return v.toString();
    }
    std::optional<bool> readBool(const QJsonValue& v) const
    {
        if (!v.isBool())
            return std::nullopt;
        return v.toBool();
    }
    std::optional<qint64> readInt(const QJsonValue& v) const
    {
        if (!v.isDouble())
            return std::nullopt;
        const double d = v.toDouble();
        // Accepts whole numbers only: 3.0 passes, 3.5 doesn't. The limit is 2 to the power of 53,
        // beyond which a double can no longer hold every integer; it also keeps the cast to qint64
        // in range.
        if (!std::isfinite(d) || d != std::trunc(d) || std::fabs(d) > 9007199254740992.0)
            return std::nullopt;
        return qint64(d);
    }
    std::optional<QDateTime> readDate(const QJsonValue& v) const
    {
        if (m_isoDates) {
            if (!v.isString())
                return std::nullopt;
            return ProjectDates::fromIso8601(v.toString());
        }
        // Checked before the conversion to milliseconds, which must fit a 64-bit count.
        if (!v.isDouble() || !(std::fabs(v.toDouble()) <= ProjectDates::maxReferenceSeconds))
            return std::nullopt;
        return ProjectDates::fromReferenceSeconds(v.toDouble());
    }
    std::optional<QUuid> readUuid(const QJsonValue& v) const
    {
        if (!v.isString())
            return std::nullopt;
        return uuidFromText(v.toString());
    }
    std::optional<QByteArray> readBase64(const QJsonValue& v) const
    {
        if (!v.isString())
            return std::nullopt;
        // One bad character rejects the whole value instead of being skipped, so damaged data is
        // never returned as shorter bytes.
        auto result = QByteArray::fromBase64Encoding(v.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!result)
            return std::nullopt;
        return *result;
    }

    QJsonObject m_object;
    bool m_isoDates;
    QString m_error;
};

// The put helpers leave the key out when there is no value, rather than writing null. Reader
// treats both as absent.
void putString(QJsonObject& o, const char* key, const std::optional<QString>& value)
{
    if (value)
        o.insert(QLatin1String(key), *value);
}

void putReferenceDate(QJsonObject& o, const char* key, const std::optional<QDateTime>& value)
{
    if (value)
        o.insert(QLatin1String(key), ProjectDates::toReferenceSeconds(*value));
}

void putIsoDate(QJsonObject& o, const char* key, const std::optional<QDateTime>& value)
{
    if (value)
        o.insert(QLatin1String(key), ProjectDates::toIso8601(*value));
}

// Covers tabs and line breaks as well as the other control characters.
bool hasControlCharacter(const QString& text)
{
    for (QChar c : text) {
        if (c.category() == QChar::Other_Control)
            return true;
    }
    return false;
}

// A folder on the web server: any absolute or relative path without control characters or ".." segments.
bool isAcceptableRemoteFolder(const QString& path)
{
    if (hasControlCharacter(path))
        return false;
    // Only a segment that is exactly ".." is refused: "a/../b" fails, while "a..b" passes. An
    // empty path passes too.
    const QStringList segments = path.split(QLatin1Char('/'));
    return !segments.contains(QStringLiteral(".."));
}

// An address that may be opened in the browser: http or https with a host, nothing that isn't printable.
bool isWebAddress(const QString& text)
{
    // Format characters include zero-width and text direction marks, which can make an address
    // look different from what it is.
    for (const QChar c : text) {
        if (c.isSpace() || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return false;
    }
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("https") || scheme == QLatin1String("http"))
        && !url.host().isEmpty();
}
// A stored publish target; anything else (an older `true`, a part or the folder missing) is none.
std::optional<PublishTarget> publishTarget(const QJsonValue& value)
{
    // A value that isn't an object becomes an empty one here, so it fails at the folder test
    // below.
    const QJsonObject o = value.toObject();
    const QJsonValue folder = o.value(QLatin1String("folder"));
    // The folder has to be present as a string but may be empty, unlike the server parts, which
    // must all be non-empty.
    if (!folder.isString() || (!folder.toString().isEmpty() && !isAcceptableRemoteFolder(folder.toString())))
        return std::nullopt;
    PublishTarget target;
    target.folder = folder.toString();
    PublishServer& server = target.server;
    // Pairs each key with the member it fills, so the loop writes straight into target. The port
    // is text like the rest: a JSON number there makes the whole target none.
    const std::pair<const char*, QString*> parts[] = {
        {"host", &server.host}, {"port", &server.port}, {"protocol", &server.protocol}, {"userDigest", &server.userDigest}};
    for (const auto& [key, part] : parts) {
        const QJsonValue v = o.value(QLatin1String(key));
        if (!v.isString() || v.toString().isEmpty())
            return std::nullopt;
        *part = v.toString();
    }
    return target;
}
} // namespace

namespace ProjectDates {
// Keeps the milliseconds as a fraction: half past the first second of 2001 gives 1.5. Earlier
// dates are negative.
double toReferenceSeconds(const QDateTime& date)
{
    return double(date.toMSecsSinceEpoch() - kReferenceEpochMSecs) / 1000.0;
}

// Rounds to the nearest millisecond because the product may fall just short: 1.005 * 1000 is
// slightly below 1005 and a plain cast would give 1004. The caller must keep the seconds within
// maxReferenceSeconds, as readDate() does, or the conversion can overflow.
QDateTime fromReferenceSeconds(double seconds)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(seconds * 1000.0)) + kReferenceEpochMSecs, Qt::UTC);
}

QString toIso8601(const QDateTime& date)
{
    const qint64 msecs = date.toMSecsSinceEpoch();
    // Rounds down on both sides of 1970, where plain division would round towards zero. 1500 ms
    // gives 1, and -1500 ms gives -(2499 / 1000) = -2. The fraction is lost, so a date read back
    // from this text can be up to 999 ms earlier.
    const qint64 wholeSeconds = msecs >= 0 ? msecs / 1000 : -((-msecs + 999) / 1000);
    return QDateTime::fromSecsSinceEpoch(wholeSeconds, Qt::UTC).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss'Z'"));
}

std::optional<QDateTime> fromIso8601(const QString& text)
{
    // Takes whole seconds and demands either Z or an offset with a colon; fractions and times
    // without a zone are refused.
    static const QRegularExpression pattern(
        QStringLiteral(R"(^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(?:(Z)|([+-])(\d{2}):(\d{2}))$)"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    // The pattern checks digits only. This refuses dates such as 30 February and times such as
    // 24:00:00.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    int offsetSeconds = 0;
    // Group 7 is the Z; when it is empty, groups 8 to 10 hold the sign, hours and minutes of the
    // offset.
    if (m.captured(7).isEmpty()) {
        const int hours = m.captured(9).toInt();
        const int minutes = m.captured(10).toInt();
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        offsetSeconds = (hours * 3600 + minutes * 60) * (m.captured(8) == QLatin1String("-") ? -1 : 1);
    }
    // The clock time is first taken as if it were UTC, then the offset is subtracted:
    // 12:00:00+02:00 has an offset of 7200 seconds and becomes 10:00:00Z.
    const QDateTime local(date, time, Qt::UTC);
    return local.addSecs(-offsetSeconds);
}

// Uses the largest unit that fits and drops the remainder. Ten days is 864000 seconds, which
// passes the week threshold of 604800, so the text is "1 wk. ago". Months count as 30 days and
// years as 365, so 364 days reads "12 mo. ago".
QString relativeShortText(const QDateTime& date, const QDateTime& now)
{
    const qint64 delta = date.secsTo(now); // positive for the past
    const qint64 magnitude = delta < 0 ? -delta : delta;
    struct Unit {
        qint64 seconds;
        const char* one;
        const char* many;
    };
    static const Unit units[] = {
        {365 * 86400, "yr.", "yr."}, {30 * 86400, "mo.", "mo."}, {7 * 86400, "wk.", "wk."},
        {86400, "day", "days"},      {3600, "hr.", "hr."},       {60, "min.", "min."},
        {1, "sec.", "sec."},
    };
    qint64 count = 0;
    // Stays in use when the dates are less than a second apart and no threshold is reached, which
    // gives "0 sec. ago".
    const Unit* chosen = &units[6];
    for (const Unit& unit : units) {
        if (magnitude >= unit.seconds) {
            chosen = &unit;
            count = magnitude / unit.seconds;
            break;
        }
    }
    const QString amount =
        QStringLiteral("%1 %2").arg(count).arg(QLatin1String(count == 1 ? chosen->one : chosen->many));
    return delta < 0 ? QStringLiteral("in ") + amount : amount + QStringLiteral(" ago");
}

// Tells how long the text of relativeShortText() stays right, so a display can wait that long
// before refreshing. At 90.5 seconds the text says 1 min.; the next change is at 120 seconds, so
// the result is 29500 ms. The result is always above zero, since the next threshold lies past the
// whole seconds elapsed.
std::chrono::milliseconds untilRelativeTextChanges(const QDateTime& date, const QDateTime& now)
{
    // For a date still ahead no exact moment is worked out; the caller is told to look again in a
    // minute.
    const qint64 elapsed = date.msecsTo(now);
    if (elapsed < 0)
        return std::chrono::minutes(1);
    // The unit thresholds of relativeShortText: the count grows at each multiple of its unit, and the unit
    // changes at the next threshold.
    static const qint64 units[] = {365 * 86400, 30 * 86400, 7 * 86400, 86400, 3600, 60, 1};
    const qint64 seconds = elapsed / 1000;
    qint64 next = 1;
    for (std::size_t i = 0; i < std::size(units); ++i) {
        const qint64 unit = units[i];
        if (seconds >= unit || i + 1 == std::size(units)) {
            next = (seconds / unit + 1) * unit;
            // The next larger unit may take over before the count grows. At 29 days the text says
            // 4 wk.; five weeks would be 35 days, but the month unit starts at 30, so 30 wins.
            if (i > 0)
                next = std::min(next, units[i - 1]);
            break;
        }
    }
    return std::chrono::milliseconds(next * 1000 - elapsed);
}
} // namespace ProjectDates

QString uuidText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// The pattern comes first because QUuid::fromString() also takes other spellings, such as braces,
// and reports failure as a null id instead of an empty optional.
std::optional<QUuid> uuidFromText(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral(
        "^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    return QUuid::fromString(text);
}

// Tells whether a path stays inside the folder it is relative to, judged on its text alone without
// looking at the disk. An empty path means the folder itself.
bool isContainedRelativePath(const QString& relative)
{
    if (relative.isEmpty())
        return true;
    if (relative.startsWith(QLatin1Char('/')) || hasControlCharacter(relative))
        return false;
    // Cleaning resolves the inner ".." segments first: "a/../b" becomes "b" and passes,
    // "a/../../b" becomes "../b" and fails. The test for "../" with its slash lets a name such as
    // "..drafts" through.
    const QString cleaned = QDir::cleanPath(relative);
    return cleaned != QLatin1String("..") && !cleaned.startsWith(QLatin1String("../"));
}

// ---- Project

QJsonObject Project::toJson() const
{
    QJsonObject o;
    o.insert(QLatin1String("id"), uuidText(id));
    o.insert(QLatin1String("name"), name);
    o.insert(QLatin1String("path"), path);
    if (bookmarkData)
        o.insert(QLatin1String("bookmarkData"), QString::fromLatin1(bookmarkData->toBase64()));
    o.insert(QLatin1String("createdAt"), ProjectDates::toReferenceSeconds(createdAt));
    putReferenceDate(o, "lastKelvedAt", lastKelvedAt);
    o.insert(QLatin1String("isSynced"), isSynced);
    putString(o, "remoteURL", remoteURL);
    putReferenceDate(o, "lastBackedUpAt", lastBackedUpAt);
    putString(o, "publishedURL", publishedURL);
    putReferenceDate(o, "lastPublishedAt", lastPublishedAt);
    putString(o, "publishOutputPath", publishOutputPath);
    putString(o, "publishRemotePath", publishRemotePath);
    o.insert(QLatin1String("isPinned"), isPinned);
    // Stored as a JSON number and read back by readInt(), which accepts whole numbers up to 2 to
    // the power of 53.
    o.insert(QLatin1String("sortOrder"), double(sortOrder));
    if (groupId)
        o.insert(QLatin1String("groupId"), uuidText(*groupId));
    putString(o, "lastBackupError", lastBackupError);
    o.insert(QLatin1String("isForked"), isForked);
    putString(o, "forkedFromOwner", forkedFromOwner);
    if (publishedHere)
        o.insert(QLatin1String("publishedHere"),
                 QJsonObject{{QLatin1String("host"), publishedHere->server.host},
                             {QLatin1String("port"), publishedHere->server.port},
                             {QLatin1String("protocol"), publishedHere->server.protocol},
                             {QLatin1String("userDigest"), publishedHere->server.userDigest},
                             {QLatin1String("folder"), publishedHere->folder}});
    return o;
}

// The fields differ in how much they forgive. A bad id, name, path, date or address type rejects
// the project, while the lenient ones fall back to a default or to nothing. error may be null;
// otherwise it gets the message for the first bad field.
std::optional<Project> Project::fromJson(const QJsonValue& value, QString* error)
{
    if (!value.isObject()) {
        if (error)
            *error = QStringLiteral("expected an object");
        return std::nullopt;
    }
    Reader r(value.toObject(), false);
    Project p;
    p.id = r.requiredUuid("id");
    p.name = r.requiredString("name");
    p.path = r.requiredString("path");
    p.bookmarkData = r.optionalBase64("bookmarkData");
    p.createdAt = r.requiredDate("createdAt");
    p.lastKelvedAt = r.optionalDate("lastKelvedAt");
    p.isSynced = r.requiredBool("isSynced");
    p.remoteURL = r.optionalString("remoteURL");
    p.lastBackedUpAt = r.optionalDate("lastBackedUpAt");
    p.publishedURL = r.optionalString("publishedURL");
    p.lastPublishedAt = r.optionalDate("lastPublishedAt");
    p.publishOutputPath = r.optionalString("publishOutputPath");
    p.publishRemotePath = r.optionalString("publishRemotePath");
    p.isPinned = r.lenientBool("isPinned").value_or(false);
    p.sortOrder = r.lenientInt("sortOrder").value_or(0);
    p.groupId = r.lenientUuid("groupId");
    p.lastBackupError = r.lenientString("lastBackupError");
    p.isForked = r.lenientBool("isForked").value_or(false);
    p.forkedFromOwner = r.lenientString("forkedFromOwner");
    // Read outside the Reader, so an incomplete publish target is dropped without failing the
    // project.
    p.publishedHere = publishTarget(value.toObject().value(QLatin1String("publishedHere")));
    if (!r.ok()) {
        if (error)
            *error = r.error();
        return std::nullopt;
    }
    return p;
}

// Overwrites the project's values with those of the folder's file, including clearing an optional
// value the file lacks. What the file doesn't carry, such as id, path, group and sort order, stays
// untouched.
void Project::apply(const FolderMetadata& m)
{
    name = m.name;
    // An address or path that fails its check is stored as none, not left at the project's earlier
    // value.
    remoteURL = m.remoteURL && GitService::isSafeRemoteURL(*m.remoteURL) ? m.remoteURL : std::nullopt;
    isSynced = m.isSynced;
    lastBackedUpAt = m.lastBackedUpAt;
    publishedURL = m.publishedURL && isWebAddress(*m.publishedURL) ? m.publishedURL : std::nullopt;
    lastPublishedAt = m.lastPublishedAt;
    publishOutputPath =
        m.publishOutputPath && isContainedRelativePath(*m.publishOutputPath) ? m.publishOutputPath : std::nullopt;
    publishRemotePath =
        m.publishRemotePath && isAcceptableRemoteFolder(*m.publishRemotePath) ? m.publishRemotePath : std::nullopt;
    lastKelvedAt = m.lastKelvedAt;
    lastBackupError = m.lastBackupError;
    // The fork fields are the exception to the clearing: when the file lacks them, the project
    // keeps its own.
    if (m.isForked)
        isForked = *m.isForked;
    if (m.forkedFromOwner)
        forkedFromOwner = m.forkedFromOwner;
}

QString Project::displayPath() const
{
    QString home = QDir::homePath();
    // Trailing slashes go so that the comparisons below work; a home of "/" is left whole and then
    // not abbreviated.
    while (home.size() > 1 && home.endsWith(QLatin1Char('/')))
        home.chop(1);
    if (home.isEmpty() || home == QLatin1String("/"))
        return path;
    if (path == home)
        return QStringLiteral("~");
    // The added slash keeps "/home/me2" from matching a home of "/home/me". The slash stays in the
    // result: "/home/me/site" becomes "~/site".
    if (path.startsWith(home + QLatin1Char('/')))
        return QLatin1Char('~') + path.mid(home.size());
    return path;
}

QString Project::lastKelvedLabel(const QDateTime& now) const
{
    if (!lastKelvedAt)
        return QStringLiteral("Not kelved yet");
    return QStringLiteral("Kelved ") + ProjectDates::relativeShortText(*lastKelvedAt, now);
}

std::optional<QUrl> Project::resolveBookmarkURL() const
{
    return std::nullopt;
}

// ---- FolderMetadata

Project::FolderMetadata Project::FolderMetadata::from(const Project& p)
{
    FolderMetadata m;
    m.name = p.name;
    m.remoteURL = p.remoteURL;
    m.isSynced = p.isSynced;
    m.lastBackedUpAt = p.lastBackedUpAt;
    m.publishedURL = p.publishedURL;
    m.lastPublishedAt = p.lastPublishedAt;
    m.publishOutputPath = p.publishOutputPath;
    m.publishRemotePath = p.publishRemotePath;
    m.lastKelvedAt = p.lastKelvedAt;
    m.lastBackupError = p.lastBackupError;
    m.isForked = p.isForked;
    m.forkedFromOwner = p.forkedFromOwner;
    return m;
}

QByteArray Project::FolderMetadata::toJson() const
{
    // The sorted keys make equal metadata give the same bytes, whatever the order of the inserts
    // below.
    QJsonObject o; // QJsonObject keeps its keys sorted
    o.insert(QLatin1String("name"), name);
    putString(o, "remoteURL", remoteURL);
    o.insert(QLatin1String("isSynced"), isSynced);
    putIsoDate(o, "lastBackedUpAt", lastBackedUpAt);
    putString(o, "publishedURL", publishedURL);
    putIsoDate(o, "lastPublishedAt", lastPublishedAt);
    putString(o, "publishOutputPath", publishOutputPath);
    putString(o, "publishRemotePath", publishRemotePath);
    putIsoDate(o, "lastKelvedAt", lastKelvedAt);
    putString(o, "lastBackupError", lastBackupError);
    if (isForked)
        o.insert(QLatin1String("isForked"), *isForked);
    putString(o, "forkedFromOwner", forkedFromOwner);
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

// All or nothing: one unreadable field, even an optional one, rejects the record. This is stricter
// than Project::fromJson(), where a bad isForked or lastBackupError is ignored. Unknown keys are
// not looked at.
std::optional<Project::FolderMetadata> Project::FolderMetadata::fromJson(const QByteArray& json)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    Reader r(doc.object(), true);
    FolderMetadata m;
    m.name = r.requiredString("name");
    m.remoteURL = r.optionalString("remoteURL");
    m.isSynced = r.requiredBool("isSynced");
    m.lastBackedUpAt = r.optionalDate("lastBackedUpAt");
    m.publishedURL = r.optionalString("publishedURL");
    m.lastPublishedAt = r.optionalDate("lastPublishedAt");
    m.publishOutputPath = r.optionalString("publishOutputPath");
    m.publishRemotePath = r.optionalString("publishRemotePath");
    m.lastKelvedAt = r.optionalDate("lastKelvedAt");
    m.lastBackupError = r.optionalString("lastBackupError");
    // Stays empty when the file has no such key, which apply() tells apart from false.
    m.isForked = r.optionalBool("isForked");
    m.forkedFromOwner = r.optionalString("forkedFromOwner");
    if (!r.ok())
        return std::nullopt;
    return m;
}

// ---- ProjectGroup

QJsonObject ProjectGroup::toJson() const
{
    QJsonObject o;
    o.insert(QLatin1String("id"), uuidText(id));
    o.insert(QLatin1String("name"), name);
    o.insert(QLatin1String("sortOrder"), double(sortOrder));
    o.insert(QLatin1String("isExpanded"), isExpanded);
    return o;
}

// All four fields are required here, sortOrder included, although a project without one falls back
// to 0.
std::optional<ProjectGroup> ProjectGroup::fromJson(const QJsonValue& value, QString* error)
{
    if (!value.isObject()) {
        if (error)
            *error = QStringLiteral("expected an object");
        return std::nullopt;
    }
    Reader r(value.toObject(), false);
    ProjectGroup g;
    g.id = r.requiredUuid("id");
    g.name = r.requiredString("name");
    g.sortOrder = r.requiredInt("sortOrder");
    g.isExpanded = r.requiredBool("isExpanded");
    if (!r.ok()) {
        if (error)
            *error = r.error();
        return std::nullopt;
    }
    return g;
}
