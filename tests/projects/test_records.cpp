/*
 * Tests the stored forms of projects, groups and tossed ideas, and the rules for taking in values
 * from a project's own folder. Projects have two forms: the full record, with dates as seconds
 * since 2001, and the smaller FolderMetadata file, with dates as ISO text, which apply() merges
 * into an existing project. The helpers build a smallest and a fully filled project that the tests
 * then alter. The tossed idea tests work on real files in temporary folders, including damaged,
 * linked and oversized ones.
 */
#include "projects/Project.h"
#include "git/FolderFile.h"
#include "projects/TossedIdeaStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <QtTest>

namespace {
// Milliseconds are optional in this format. A mistyped text gives an invalid date instead of an
// error, so comparisons with it would mislead.
QDateTime utc(const char* iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs).toUTC();
}

// The decoding rows start from this record. Its createdAt is a number of seconds counted from
// 2001-01-01 UTC, not from 1970.
QJsonObject minimalProjectJson()
{
    return QJsonDocument::fromJson(R"({"id":"6F1C2A3B-4D5E-6F70-8192-A3B4C5D6E7F8","name":"Site",
        "path":"/data/Site","createdAt":700000000,"isSynced":false})")
        .object();
}

// Both UUIDs are new on each call, so two results never compare equal. A test that compares fields
// such as id or groupId must keep a copy of the one project it changed.
Project fullProject()
{
    Project p;
    p.id = QUuid::createUuid();
    p.name = QStringLiteral("Café site");
    p.path = QStringLiteral("/data/Café site");
    // The length is given because the data begins with a zero byte, where a length measured as for
    // a C string would stop.
    p.bookmarkData = QByteArray("\x00\x01bookmark", 10);
    // 16 minutes and 40.5 seconds after the start of 2001, so the stored number must be 1000.5.
    p.createdAt = utc("2001-01-01T00:16:40.500Z");
    // The quarter second survives in the full record but is cut in the folder's metadata file,
    // which holds whole seconds.
    p.lastKelvedAt = utc("2024-03-05T10:20:30.250Z");
    p.isSynced = true;
    p.remoteURL = QStringLiteral("https://github.com/al/site.git");
    p.lastBackedUpAt = utc("2024-03-05T11:00:00Z");
    p.publishedURL = QStringLiteral("https://example.org");
    p.lastPublishedAt = utc("2024-03-06T09:00:00Z");
    p.publishOutputPath = QStringLiteral("dist");
    p.publishRemotePath = QStringLiteral("/www");
    p.isPinned = true;
    p.sortOrder = 7;
    p.groupId = QUuid::createUuid();
    p.lastBackupError = QStringLiteral("The server refused");
    p.isForked = true;
    p.forkedFromOwner = QStringLiteral("someone");
    p.publishedHere = PublishTarget{
        PublishServer{QStringLiteral("ftp.example.org"), QStringLiteral("21"), QStringLiteral("ftp"),
                      QStringLiteral("5e884898da28047151d0e56f8dc6292773603d0d6aabbdd62a11ef721d1542d8")},
        QStringLiteral("/www")};
    return p;
}
}

// QtTest finds the tests through the private slots, and pairs a test with its rows by the "_data"
// ending, so both have to be declared here.
class RecordsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void projectDecoding_data();
    void projectDecoding();
    void projectRoundTripAndStoredForm();
    void groupDecoding();
    void metadataFileFormat();
    void metadataDecoding_data();
    void metadataDecoding();
    void applyMetadata();
    void applyDropsPlantedValues_data();
    void applyDropsPlantedValues();
    void displayPath_data();
    void displayPath();
    void lastKelvedLabelAndPublished();
    void relativeTextChanges_data();
    void relativeTextChanges();
    void tossedIdeasAppend();
    void tossedIdeasUnreadableFileIsKept();
    void tossedIdeasRecordMustBeRegular_data();
    void tossedIdeasRecordMustBeRegular();
};

void RecordsTest::projectDecoding_data()
{
    QTest::addColumn<QByteArray>("patch");   // keys set over the minimal record
    QTest::addColumn<QStringList>("remove"); // keys taken out of it
    QTest::addColumn<bool>("decodes");
    QTest::addColumn<bool>("isPinned");
    QTest::addColumn<qint64>("sortOrder");
    QTest::addColumn<bool>("isForked");
    // One flag stands for three optionals, so a row must set groupId, lastBackupError and
    // forkedFromOwner all together or not at all.
    QTest::addColumn<bool>("hasGroupOrErrorOrOwner");

    QTest::newRow("minimal") << QByteArray("{}") << QStringList() << true << false << qint64(0) << false << false;
    // A wrong type in these fields falls back to the default and the project still loads: the text
    // "3" gives sortOrder 0, and the number 1 does not count as true.
    QTest::newRow("forgiving fields of the wrong type")
        << QByteArray(R"({"sortOrder":"3","isPinned":1,"isForked":"yes","groupId":"nope","lastBackupError":5,
                          "forkedFromOwner":[]})")
        << QStringList() << true << false << qint64(0) << false << false;
    QTest::newRow("forgiving fields set")
        << QByteArray(R"({"sortOrder":3,"isPinned":true,"isForked":true,"groupId":"0c7e6a1e-0000-4000-8000-00000000000a",
                          "lastBackupError":"x","forkedFromOwner":"o"})")
        << QStringList() << true << true << qint64(3) << true << true;
    // An explicit null reads like a missing key, although a number in the same field makes the
    // record fail below.
    QTest::newRow("null optional") << QByteArray(R"({"remoteURL":null,"lastKelvedAt":null})") << QStringList() << true
                                   << false << qint64(0) << false << false;
    // 1.5 is neither rounded nor cut to 1; it counts as a wrong type and gives 0.
    QTest::newRow("fractional sortOrder") << QByteArray(R"({"sortOrder":1.5})") << QStringList() << true << false
                                          << qint64(0) << false << false;
    // From here on the record must be refused as a whole. The columns after "decodes" are only
    // fillers, since the test returns before reading them.
    QTest::newRow("no isSynced") << QByteArray("{}") << QStringList{"isSynced"} << false << false << qint64(0) << false
                                 << false;
    QTest::newRow("no id") << QByteArray("{}") << QStringList{"id"} << false << false << qint64(0) << false << false;
    QTest::newRow("remoteURL number") << QByteArray(R"({"remoteURL":5})") << QStringList() << false << false
                                      << qint64(0) << false << false;
    QTest::newRow("createdAt text") << QByteArray(R"({"createdAt":"2024-01-01T00:00:00Z"})") << QStringList() << false
                                    << false << qint64(0) << false << false;
    // As milliseconds this is 9223372000000000000, which still fits 64 bits with 36854775807 to
    // spare. Adding the 978307200000 ms between 1970 and 2001 would overflow.
    QTest::newRow("createdAt beyond any date") << QByteArray(R"({"createdAt":9223372000000000})") << QStringList()
                                               << false << false << qint64(0) << false << false;
    // Here the same shift goes toward zero and would fit, yet the record must be refused all the
    // same.
    QTest::newRow("createdAt far before") << QByteArray(R"({"createdAt":-9223372000000000})") << QStringList()
                                          << false << false << qint64(0) << false << false;
    QTest::newRow("lastKelvedAt text") << QByteArray(R"({"lastKelvedAt":"yesterday"})") << QStringList() << false
                                       << false << qint64(0) << false << false;
    QTest::newRow("id not a UUID") << QByteArray(R"({"id":"project-1"})") << QStringList() << false << false
                                   << qint64(0) << false << false;
    QTest::newRow("isSynced number") << QByteArray(R"({"isSynced":0})") << QStringList() << false << false << qint64(0)
                                     << false << false;
    // Damaged bookmark data fails the record instead of being dropped, unlike the forgiving fields
    // above.
    QTest::newRow("bookmark not Base64") << QByteArray(R"({"bookmarkData":"%%%"})") << QStringList() << false << false
                                         << qint64(0) << false << false;
}

void RecordsTest::projectDecoding()
{
    QFETCH(QByteArray, patch);
    QFETCH(QStringList, remove);
    QFETCH(bool, decodes);
    QJsonObject object = minimalProjectJson();
    const QJsonObject changes = QJsonDocument::fromJson(patch).object();
    // insert() replaces a key that exists, so a patch can spoil a required value as well as add an
    // optional one.
    for (auto it = changes.begin(); it != changes.end(); ++it)
        object.insert(it.key(), it.value());
    for (const QString& key : remove)
        object.remove(key);

    QString error;
    const std::optional<Project> project = Project::fromJson(object, &error);
    QCOMPARE(project.has_value(), decodes);
    // A refusal must come with an error text. The return is needed because the checks below read
    // through the optional, which is empty here.
    if (!decodes) {
        QVERIFY(!error.isEmpty());
        return;
    }
    QFETCH(bool, isPinned);
    QFETCH(qint64, sortOrder);
    QFETCH(bool, isForked);
    QFETCH(bool, hasGroupOrErrorOrOwner);
    QCOMPARE(project->isPinned, isPinned);
    QCOMPARE(project->sortOrder, sortOrder);
    QCOMPARE(project->isForked, isForked);
    QCOMPARE(project->groupId.has_value(), hasGroupOrErrorOrOwner);
    QCOMPARE(project->lastBackupError.has_value(), hasGroupOrErrorOrOwner);
    QCOMPARE(project->forkedFromOwner.has_value(), hasGroupOrErrorOrOwner);
    // No row that decodes gives a usable remoteURL: it is either missing or null.
    QVERIFY(!project->remoteURL);
    QCOMPARE(project->createdAt, utc("2023-03-08T20:26:40Z")); // 700000000 s after 2001-01-01
}

void RecordsTest::projectRoundTripAndStoredForm()
{
    const Project p = fullProject();
    const QJsonObject json = p.toJson();
    QCOMPARE(json.value("createdAt").toDouble(), 1000.5);
    // Ids are stored in upper case and without braces, the form minimalProjectJson() also uses.
    QCOMPARE(json.value("id").toString(), p.id.toString(QUuid::WithoutBraces).toUpper());
    QCOMPARE(json.value("bookmarkData").toString(), QString::fromLatin1(p.bookmarkData->toBase64()));
    QCOMPARE(Project::fromJson(json), p);

    // Unset optionals must be left out of the record, not written as null, and still come back as
    // unset.
    Project bare = p;
    bare.remoteURL.reset();
    bare.bookmarkData.reset();
    bare.groupId.reset();
    const QJsonObject bareJson = bare.toJson();
    QVERIFY(!bareJson.contains("remoteURL"));
    QVERIFY(!bareJson.contains("bookmarkData"));
    QVERIFY(!bareJson.contains("groupId"));
    for (const QJsonValue& v : bareJson)
        QVERIFY(!v.isNull());
    QCOMPARE(Project::fromJson(bareJson), bare);
}

void RecordsTest::groupDecoding()
{
    ProjectGroup group{QUuid::createUuid(), QStringLiteral("Clients"), 2, false};
    QCOMPARE(ProjectGroup::fromJson(group.toJson()), group);
    // All four keys of a group are required, even sortOrder, which a project may lack. The key is
    // passed as the message so that a failure names the one that was removed.
    for (const char* key : {"id", "name", "sortOrder", "isExpanded"}) {
        QJsonObject json = group.toJson();
        json.remove(QLatin1String(key));
        QVERIFY2(!ProjectGroup::fromJson(json), key);
    }
    QJsonObject wrongType = group.toJson();
    wrongType.insert("sortOrder", "2");
    QVERIFY(!ProjectGroup::fromJson(wrongType));
}

void RecordsTest::metadataFileFormat()
{
    // Clears the optionals that the file could carry, except lastKelvedAt. Fields such as id,
    // path, isPinned, groupId and publishedHere stay set on purpose: the exact key list below then
    // proves that they don't leak into the folder.
    Project p = fullProject();
    p.remoteURL.reset();
    p.lastBackedUpAt.reset();
    p.publishedURL.reset();
    p.lastPublishedAt.reset();
    p.publishOutputPath.reset();
    p.publishRemotePath.reset();
    p.lastBackupError.reset();
    p.forkedFromOwner.reset();
    p.isForked = false;
    p.isSynced = false;

    const QByteArray bytes = Project::FolderMetadata::from(p).toJson();
    const QJsonObject object = QJsonDocument::fromJson(bytes).object();
    QCOMPARE(object.keys(), (QStringList{"isForked", "isSynced", "lastKelvedAt", "name"}));
    // The source time ends in 30.250 seconds; the fraction is dropped and the zone is written as
    // Z.
    QCOMPARE(object.value("lastKelvedAt").toString(), QStringLiteral("2024-03-05T10:20:30Z"));
    // The fallback is true, so a missing or non-boolean value would fail here instead of passing
    // as false.
    QCOMPARE(object.value("isForked").toBool(true), false);
    // Pretty-printed, one key per line, keys in sorted order.
    const QList<QByteArray> lines = bytes.trimmed().split('\n');
    QCOMPARE(lines.size(), 6);
    QVERIFY(lines[1].trimmed().startsWith("\"isForked\""));
    QVERIFY(lines[4].trimmed().startsWith("\"name\""));
    QVERIFY(lines[1].startsWith(' '));

    // Every field comes back, dates to whole seconds.
    const Project full = fullProject();
    const auto decoded = Project::FolderMetadata::fromJson(Project::FolderMetadata::from(full).toJson());
    QVERIFY(decoded);
    QCOMPARE(decoded->name, full.name);
    QCOMPARE(decoded->lastKelvedAt, utc("2024-03-05T10:20:30Z"));
    QCOMPARE(decoded->lastPublishedAt, full.lastPublishedAt);
    // isForked is optional in the metadata because apply() has to tell "not in the file" from
    // "false".
    QCOMPARE(decoded->isForked, std::optional<bool>(true));
    QCOMPARE(decoded->forkedFromOwner, full.forkedFromOwner);
    QCOMPARE(decoded->publishRemotePath, full.publishRemotePath);
}

void RecordsTest::metadataDecoding_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("decodes");
    QTest::newRow("minimal") << QByteArray(R"({"name":"a","isSynced":false})") << true;
    QTest::newRow("nulls and unknown keys")
        << QByteArray(R"({"name":"a","isSynced":true,"remoteURL":null,"colour":"red"})") << true;
    // 12:20:30 at +02:00 is 10:20:30 UTC, the one moment the test expects of any row that decodes
    // with a date.
    QTest::newRow("zone offset") << QByteArray(R"({"name":"a","isSynced":true,"lastKelvedAt":"2024-03-05T12:20:30+02:00"})")
                                 << true;
    // Strict where the full record is lenient: only whole seconds with a zone are accepted, and a
    // bad date fails the file instead of leaving the field empty.
    QTest::newRow("fractional seconds")
        << QByteArray(R"({"name":"a","isSynced":true,"lastKelvedAt":"2024-03-05T10:20:30.5Z"})") << false;
    QTest::newRow("date as number") << QByteArray(R"({"name":"a","isSynced":true,"lastKelvedAt":731499630})") << false;
    QTest::newRow("date without zone")
        << QByteArray(R"({"name":"a","isSynced":true,"lastKelvedAt":"2024-03-05T10:20:30"})") << false;
    QTest::newRow("impossible date")
        << QByteArray(R"({"name":"a","isSynced":true,"lastKelvedAt":"2024-02-30T10:20:30Z"})") << false;
    QTest::newRow("no isSynced") << QByteArray(R"({"name":"a"})") << false;
    QTest::newRow("isSynced text") << QByteArray(R"({"name":"a","isSynced":"true"})") << false;
    // In the full record a wrong type for isForked falls back to false; here it makes the file
    // unreadable.
    QTest::newRow("isForked number") << QByteArray(R"({"name":"a","isSynced":false,"isForked":1})") << false;
    QTest::newRow("array") << QByteArray(R"([{"name":"a","isSynced":false}])") << false;
    QTest::newRow("damaged") << QByteArray(R"({"name":"a","isSynced":fal)") << false;
}

void RecordsTest::metadataDecoding()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, decodes);
    const auto metadata = Project::FolderMetadata::fromJson(json);
    QCOMPARE(metadata.has_value(), decodes);
    // Rows without a date, or with a file that was refused, have nothing more to compare.
    if (metadata && metadata->lastKelvedAt)
        QCOMPARE(*metadata->lastKelvedAt, utc("2024-03-05T10:20:30Z"));
}

void RecordsTest::applyMetadata()
{
    Project p = fullProject();
    const Project before = p;
    // Only three fields get a value, so the others stand for keys that the file lacks. Starting
    // from a full project shows which of them are cleared and which are kept.
    Project::FolderMetadata m;
    m.name = QStringLiteral("Renamed");
    m.isSynced = true;
    m.lastKelvedAt = utc("2024-05-01T08:00:00Z");
    p.apply(m);
    QCOMPARE(p.name, QStringLiteral("Renamed"));
    QVERIFY(!p.remoteURL); // absent in the file clears it
    QVERIFY(!p.lastBackedUpAt);
    QVERIFY(!p.publishedURL);
    QVERIFY(!p.lastPublishedAt);
    QVERIFY(!p.publishOutputPath);
    QVERIFY(!p.publishRemotePath);
    QVERIFY(!p.lastBackupError);
    QCOMPARE(p.lastKelvedAt, m.lastKelvedAt);
    QCOMPARE(p.isForked, true); // kept: the file holds neither
    QCOMPARE(p.forkedFromOwner, before.forkedFromOwner);
    // Identity, place and list position belong to this machine's record, and applying a folder's
    // file must leave them alone.
    QCOMPARE(p.id, before.id);
    QCOMPARE(p.path, before.path);
    QCOMPARE(p.groupId, before.groupId);
    QCOMPARE(p.sortOrder, before.sortOrder);
    QCOMPARE(p.isPinned, before.isPinned);

    // The second pass shows that the fork fields are kept only while the file is silent; once it
    // has values, they win.
    m.isForked = false;
    m.forkedFromOwner = QStringLiteral("other");
    m.remoteURL = QStringLiteral("https://github.com/al/site.git");
    // Goes one level down, back up, then into "public", so it never leaves the project. It is
    // accepted and stored as written, not shortened to "public".
    m.publishOutputPath = QStringLiteral("dist/../public");
    m.publishRemotePath = QStringLiteral("/www/site");
    p.apply(m);
    QCOMPARE(p.isForked, false);
    QCOMPARE(p.forkedFromOwner, QStringLiteral("other"));
    QCOMPARE(p.remoteURL, m.remoteURL);
    QCOMPARE(p.publishOutputPath, m.publishOutputPath);
    QCOMPARE(p.publishRemotePath, m.publishRemotePath);
}

void RecordsTest::applyDropsPlantedValues_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("kept");
    QTest::newRow("https remote") << "remoteURL" << "https://bitbucket.org/team/site.git" << true;
    QTest::newRow("scp-like remote") << "remoteURL" << "git@github.com:al/site.git" << true;
    // Git could take a leading dash for an option instead of an address, and --upload-pack names a
    // program to run.
    QTest::newRow("option-like remote") << "remoteURL" << "--upload-pack=touch /tmp/x" << false;
    // Git's ext transport runs the rest of the address as a command.
    QTest::newRow("ext transport") << "remoteURL" << "ext::sh -c touch% /tmp/x" << false;
    QTest::newRow("local path remote") << "remoteURL" << "/tmp/elsewhere" << false;
    QTest::newRow("output subfolder") << "publishOutputPath" << "build/site" << true;
    // An empty path is a value of its own and must stay apart from an absent one.
    QTest::newRow("output empty") << "publishOutputPath" << "" << true;
    QTest::newRow("output climbing out") << "publishOutputPath" << "../../.ssh" << false;
    // Depth goes 1, 0, -1 along the path, so looking only at how it starts would not be enough.
    QTest::newRow("output climbing out late") << "publishOutputPath" << "dist/../../x" << false;
    QTest::newRow("output absolute") << "publishOutputPath" << "/home" << false;
    // Unlike the output folder, which lies inside the project, the folder on the server may be
    // absolute.
    QTest::newRow("remote folder absolute") << "publishRemotePath" << "/public_html" << true;
    QTest::newRow("remote folder climbing") << "publishRemotePath" << "/www/../../etc" << false;
    QTest::newRow("remote folder with line break") << "publishRemotePath" << "www\nrm -rf /" << false;
}

void RecordsTest::applyDropsPlantedValues()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(bool, kept);
    QJsonObject file{{"name", "Site"}, {"isSynced", true}, {field, value}};
    const auto metadata = Project::FolderMetadata::fromJson(QJsonDocument(file).toJson());
    // Each row must decode, since a refused value is not a format error: apply() drops that one
    // field and takes the rest of the file.
    QVERIFY(metadata);
    // The project already has values in all three fields. A refused one must therefore end up
    // cleared; keeping the old value would fail the test too.
    Project p = fullProject();
    p.apply(*metadata);
    const std::optional<QString> result = field == "remoteURL"           ? p.remoteURL
                                          : field == "publishOutputPath" ? p.publishOutputPath
                                                                         : p.publishRemotePath;
    QCOMPARE(result.has_value(), kept);
    if (kept)
        QCOMPARE(*result, value);
}

void RecordsTest::displayPath_data()
{
    const QString home = QDir::homePath();
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("shown");
    QTest::newRow("home itself") << home << "~";
    QTest::newRow("inside home") << home + "/Sites/a" << "~/Sites/a";
    // With a home of /home/u this is /home/uice/x. A bare prefix match would show it as "~ice/x",
    // so the match has to end at a path separator.
    QTest::newRow("sibling sharing a prefix") << home + "ice/x" << home + "ice/x";
    QTest::newRow("outside home") << "/srv/site" << "/srv/site";
}

void RecordsTest::displayPath()
{
    QFETCH(QString, path);
    QFETCH(QString, shown);
    Project p;
    p.path = path;
    QCOMPARE(p.displayPath(), shown);
}

void RecordsTest::relativeTextChanges_data()
{
    QTest::addColumn<qint64>("elapsed"); // milliseconds
    QTest::addColumn<qint64>("until");
    // While the age is under a minute the wait runs to the next full second: 400 ms leaves 600,
    // and 59500 ms leaves 500.
    QTest::newRow("just now") << qint64(0) << qint64(1000);
    QTest::newRow("within a second") << qint64(400) << qint64(600);
    QTest::newRow("seconds") << qint64(59'500) << qint64(500);
    // Past a minute only full minutes count: from 61 s the next change is at 120 s, 59 s away.
    QTest::newRow("minutes") << qint64(61'000) << qint64(59'000);
    QTest::newRow("last minute of an hour") << qint64(3'599'000) << qint64(1000);
    // 3 hours and 10 seconds old, so the text changes at 4 hours, after 3590 seconds.
    QTest::newRow("hours") << qint64(3 * 3'600'000 + 10'000) << qint64(3'590'000);
    // At 28 days the next full week would be 7 days off, but months take over at day 30, so the
    // wait is 2 days.
    QTest::newRow("weeks turn to a month at 30 days") << qint64(28 * 86'400'000LL) << qint64(2 * 86'400'000LL);
    // A date in the future gets a fixed wait of one minute, whatever the distance.
    QTest::newRow("ahead") << qint64(-5000) << qint64(60'000);
}

void RecordsTest::relativeTextChanges()
{
    QFETCH(qint64, elapsed);
    QFETCH(qint64, until);
    // The same "now" goes into each call, so time passing during the test can't move a boundary.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QDateTime date = now.addMSecs(-elapsed);
    QCOMPARE(ProjectDates::untilRelativeTextChanges(date, now).count(), until);
    // For a future date the wait is not tied to a change of the text, so there is no boundary to
    // check.
    if (elapsed < 0)
        return;
    // The text holds until then and changes right at it.
    const QDateTime change = now.addMSecs(until);
    QCOMPARE(ProjectDates::relativeShortText(date, change.addMSecs(-1)), ProjectDates::relativeShortText(date, now));
    QVERIFY(ProjectDates::relativeShortText(date, change) != ProjectDates::relativeShortText(date, now));
}

void RecordsTest::lastKelvedLabelAndPublished()
{
    Project p;
    QCOMPARE(p.lastKelvedLabel(), QStringLiteral("Not kelved yet"));
    const QDateTime now = utc("2024-05-01T12:00:00Z");
    p.lastKelvedAt = now.addSecs(-2 * 3600);
    QCOMPARE(p.lastKelvedLabel(now), QStringLiteral("Kelved 2 hr. ago"));
    p.lastKelvedAt = now.addDays(-1);
    QCOMPARE(p.lastKelvedLabel(now), QStringLiteral("Kelved 1 day ago"));

    QVERIFY(!p.isPublished());
    // The address alone does not make a project published; the date alone does, as the lines below
    // show.
    p.publishedURL = QStringLiteral("https://example.org");
    QVERIFY(!p.isPublished());
    p.publishedURL.reset();
    p.lastPublishedAt = now;
    QVERIFY(p.isPublished());
    // No bookmark data was ever set on this project, so there is nothing to resolve.
    QVERIFY(!p.resolveBookmarkURL());
}

void RecordsTest::tossedIdeasAppend()
{
    QTemporaryDir project;
    const QDateTime t1 = utc("2024-05-01T12:00:00Z");
    const TossedIdea blue{QStringLiteral("Blue Header"), QStringLiteral("idea/blue-header"), QStringLiteral("abc1234"),
                          QStringLiteral("def5678"), t1};
    const TossedIdea odd{QString(), QStringLiteral("feature/x"), QString(), QString(), t1.addSecs(60)};
    // A folder without a record gives an empty list and is not an error.
    QVERIFY(TossedIdeaStore::load(project.path()).isEmpty());

    TossedIdeaStore::append(blue, project.path());
    TossedIdeaStore::append(odd, project.path());
    // Same names and fork point, but a new tip and time. Appending it replaces the first entry and
    // moves it to the end, so the list is odd, then blueAgain, and not three entries.
    TossedIdea blueAgain = blue;
    blueAgain.tipHash = QStringLiteral("9999999");
    blueAgain.tossedAt = t1.addSecs(120);
    TossedIdeaStore::append(blueAgain, project.path());
    QCOMPARE(TossedIdeaStore::load(project.path()), (QList<TossedIdea>{odd, blueAgain}));

    QFile file(TossedIdeaStore::filePath(project.path()));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const QJsonArray array = QJsonDocument::fromJson(bytes).array();
    QCOMPARE(array.size(), 2);
    QCOMPARE(array[1].toObject().keys(), (QStringList{"branchName", "forkPointHash", "name", "tipHash", "tossedAt"}));
    // 12:00:00 plus the 120 seconds of blueAgain, which shows that the later entry is the one
    // stored.
    QCOMPARE(array[1].toObject().value("tossedAt").toString(), QStringLiteral("2024-05-01T12:02:00Z"));
    QVERIFY(bytes.contains("\n    {"));

    // A record missing a key makes the whole file unreadable for the timeline.
    QJsonArray partial = array;
    // This entry is odd, whose tipHash is an empty text. It loaded well above, so an empty value
    // is allowed while a missing key is not.
    QJsonObject broken = partial[0].toObject();
    broken.remove("tipHash");
    partial[0] = broken;
    QFile out(TossedIdeaStore::filePath(project.path()));
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(QJsonDocument(partial).toJson());
    // Closing flushes the data; without it load() could see a file that is still empty.
    out.close();
    QVERIFY(TossedIdeaStore::load(project.path()).isEmpty());
}

void RecordsTest::tossedIdeasUnreadableFileIsKept()
{
    QTemporaryDir project;
    // The folder has to be made by hand, because the damaged file must exist before the first
    // append.
    QDir(project.path()).mkpath(".vimbokelve");
    const QString path = TossedIdeaStore::filePath(project.path());
    QFile damaged(path);
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    damaged.write("[{\"name\": \"half");
    damaged.close();

    const TossedIdea idea{QStringLiteral("A"), QStringLiteral("idea/a"), QString(), QString(),
                          utc("2024-05-01T12:00:00Z")};
    // The damaged record can't be extended, so append moves it aside and starts a new list that
    // holds only this idea.
    TossedIdeaStore::append(idea, project.path());
    QCOMPARE(TossedIdeaStore::load(project.path()), QList<TossedIdea>{idea});
    QFile aside(path + ".unreadable");
    QVERIFY(aside.open(QIODevice::ReadOnly));
    QCOMPARE(aside.readAll(), QByteArray("[{\"name\": \"half"));

    // The ".vimbokelve" folder can't be made (a file of that name is in the way): nothing written, nothing thrown.
    QTemporaryDir blocked;
    QFile blocker(blocked.filePath(".vimbokelve"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    TossedIdeaStore::append(idea, blocked.path());
    QVERIFY(TossedIdeaStore::load(blocked.path()).isEmpty());
    // The file in the way must still be a plain file, neither removed nor turned into a folder.
    QCOMPARE(QFileInfo(blocked.filePath(".vimbokelve")).isFile(), true);
}

void RecordsTest::tossedIdeasRecordMustBeRegular_data()
{
    // The kind serves as both the row name and the value that the test branches on, so a new kind
    // also needs a branch there; without one it ends up as "too large".
    QTest::addColumn<QString>("kind");
    for (const char* kind : {"link out", "link to a device", "pipe", "too large", "linked folder", "folder is a file"})
        QTest::newRow(kind) << kind;
}

// A received project's record may be anything: it is read and replaced only as a regular file in a real folder,
// without following links, without blocking and up to a size limit.
void RecordsTest::tossedIdeasRecordMustBeRegular()
{
    QFETCH(QString, kind);
    QTemporaryDir project;
    QTemporaryDir elsewhere;
    const QString folder = project.filePath(".vimbokelve");
    const QString record = TossedIdeaStore::filePath(project.path());
    const TossedIdea planted{QStringLiteral("Planted"), QStringLiteral("idea/planted"), QString(), QString(),
                             utc("2024-05-01T12:00:00Z")};
    // A well-formed record with one idea. If load() followed a link to it, the list would not be
    // empty and the test would notice.
    const QByteArray outsideBytes = TossedIdeaStore::encode({planted});
    const QString outside = elsewhere.filePath("tossed-ideas.json");
    QFile out(outside);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(outsideBytes);
    out.close();
    if (kind == "linked folder") {
        QVERIFY(QFile::link(elsewhere.path(), folder));
    } else if (kind == "folder is a file") {
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    } else {
        QVERIFY(QDir().mkpath(folder));
        // Reading /dev/zero never reaches an end, and opening a pipe that has no writer normally
        // blocks, so a careless read in these rows would hang instead of failing.
        if (kind == "link out")
            QVERIFY(QFile::link(outside, record));
        else if (kind == "link to a device")
            QVERIFY(QFile::link("/dev/zero", record));
        else if (kind == "pipe")
            QCOMPARE(::mkfifo(QFile::encodeName(record).constData(), 0600), 0);
        else {
            QFile big(record);
            QVERIFY(big.open(QIODevice::WriteOnly));
            // One byte over the limit, the smallest size that must be refused. resize() sets it
            // without writing any content.
            QVERIFY(big.resize(GitService::FolderFile::readLimit + 1));
        }
    }

    QVERIFY(TossedIdeaStore::load(project.path()).isEmpty());
    const TossedIdea idea{QStringLiteral("A"), QStringLiteral("idea/a"), QString(), QString(),
                          utc("2024-05-02T12:00:00Z")};
    const bool written = TossedIdeaStore::append(idea, project.path());
    QFile outsideNow(outside);
    QVERIFY(outsideNow.open(QIODevice::ReadOnly));
    // Compared after the append as well, so neither loading nor writing may have gone through a
    // link and changed the file outside.
    QCOMPARE(outsideNow.readAll(), outsideBytes);
    // With no real folder to write into, append reports false and leaves the link or file as it
    // is, without putting a folder in its place.
    if (kind == "linked folder" || kind == "folder is a file") {
        QVERIFY(!written);
        QVERIFY(!QFileInfo(folder).isDir() || QFileInfo(folder).isSymLink());
    } else {
        // What was there is set aside, untouched, and a new record takes its place.
        QVERIFY(written);
        QCOMPARE(TossedIdeaStore::load(project.path()), QList<TossedIdea>{idea});
        // The old entry is moved under the same ending as a damaged record.
        const QFileInfo aside(record + ".unreadable");
        QVERIFY(aside.isSymLink() || aside.exists());
        // A link has to stay a link after the move: the link itself is renamed, not its target
        // copied. "linked folder" also starts with "link", but that kind went to the branch above.
        QCOMPARE(aside.isSymLink(), kind.startsWith("link"));
    }
}

// These tests need no windows, so a core application without a GUI is enough.
QTEST_GUILESS_MAIN(RecordsTest)
#include "test_records.moc"
