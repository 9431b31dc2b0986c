/*
 * Pins down how UpdateChecker orders versions, which feeds and feed addresses it accepts, and what
 * a complete check reports. Version and feed parsing are tested by direct calls on plain data,
 * while the check runs its whole path against a fake HTTP server that records the requests it got.
 * QtTest feeds each test function the rows of the function with the same name plus "_data", and
 * the column names there must match the QFETCH names.
 */
#include "platform/UpdateChecker.h"
#include "support/FakeHttpServer.h"
#include "support/TestEnv.h"

#include <QtTest>
#include <qcoro/qcorotask.h>

// QtTest keeps row values by metatype, so both optional types must be declared before they can
// serve as column types.
Q_DECLARE_METATYPE(std::optional<int>)
Q_DECLARE_METATYPE(std::optional<UpdateInfo>)

class UpdatesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QtTest runs this once, before the first test function and its rows.
    void initTestCase() { TestEnv::isolateProcess(); }

    void compareVersions_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        // The order is the sign of a compared with b; an empty optional means the two can't be
        // compared at all.
        QTest::addColumn<std::optional<int>>("order");
        // Missing parts count as zero, so 1.2 compares as 1.2.0.
        QTest::newRow("equal") << "1.2.0" << "1.2" << std::optional(0);
        // The second parts compare as 10 against 9; compared as text, "1.10" would come before
        // "1.9".
        QTest::newRow("numeric, not text") << "1.10" << "1.9" << std::optional(1);
        QTest::newRow("older") << "0.9.9" << "1.0" << std::optional(-1);
        QTest::newRow("more parts") << "1.0.0.1" << "1.0" << std::optional(1);
        QTest::newRow("not a version") << "1.0-beta" << "1.0" << std::optional<int>();
        QTest::newRow("empty") << "" << "1.0" << std::optional<int>();
        QTest::newRow("leading dot") << ".1" << "1.0" << std::optional<int>();
    }

    void compareVersions()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(std::optional<int>, order);
        QCOMPARE(UpdateChecker::compareVersions(a, b), order);
    }

    void parseFeed_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<std::optional<UpdateInfo>>("info");
        QTest::newRow("valid") << QByteArray("{\"version\":\"2.0.1\",\"url\":\"https://vimbokelve.org/get\"}")
                               << std::optional(UpdateInfo{"2.0.1", QUrl("https://vimbokelve.org/get")});
        // An unacceptable page address rejects the whole feed: the version is not passed on
        // without its url.
        QTest::newRow("plain http page refused") << QByteArray("{\"version\":\"2.0\",\"url\":\"http://vimbokelve.org/\"}")
                                                 << std::optional<UpdateInfo>();
        QTest::newRow("file page refused") << QByteArray("{\"version\":\"2.0\",\"url\":\"file:///usr/bin/sh\"}")
                                           << std::optional<UpdateInfo>();
        QTest::newRow("page with a login refused")
            << QByteArray("{\"version\":\"2.0\",\"url\":\"https://user:pw@vimbokelve.org/\"}") << std::optional<UpdateInfo>();
        QTest::newRow("version not numbers") << QByteArray("{\"version\":\"2.0; rm -rf\",\"url\":\"https://a.org/\"}")
                                             << std::optional<UpdateInfo>();
        // The version must be a JSON string; the number 2 is not converted.
        QTest::newRow("version as number") << QByteArray("{\"version\":2,\"url\":\"https://a.org/\"}")
                                           << std::optional<UpdateInfo>();
        QTest::newRow("no url") << QByteArray("{\"version\":\"2.0\"}") << std::optional<UpdateInfo>();
        QTest::newRow("not JSON") << QByteArray("<html></html>") << std::optional<UpdateInfo>();
        QTest::newRow("array") << QByteArray("[]") << std::optional<UpdateInfo>();
    }

    void parseFeed()
    {
        QFETCH(QByteArray, json);
        QFETCH(std::optional<UpdateInfo>, info);
        QCOMPARE(UpdateChecker::parseFeed(json), info);
    }

    void check_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("expected");
        using S = UpdateCheckResult::Status;
        // The running version in check() is 1.3, so 1.4 is newer, 1.3.0 is equal and 1.2 is older.
        QTest::newRow("newer") << 200 << QByteArray("{\"version\":\"1.4\",\"url\":\"https://a.org/\"}") << int(S::available);
        QTest::newRow("same") << 200 << QByteArray("{\"version\":\"1.3.0\",\"url\":\"https://a.org/\"}") << int(S::upToDate);
        QTest::newRow("older") << 200 << QByteArray("{\"version\":\"1.2\",\"url\":\"https://a.org/\"}") << int(S::upToDate);
        // The body is a valid feed with a newer version, so only the status 500 can make this row
        // fail.
        QTest::newRow("server error") << 500 << QByteArray("{\"version\":\"9.0\",\"url\":\"https://a.org/\"}")
                                      << int(S::failed);
        QTest::newRow("bad feed") << 200 << QByteArray("nope") << int(S::failed);
    }

    void check()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, expected);
        // A new server for each row keeps the request count below limited to that row.
        FakeHttpServer server;
        server.on("GET", "/feed", FakeHttpServer::json(status, body));
        UpdateChecker checker(QUrl(server.baseUrl() + "/feed"), QStringLiteral("1.3"));
        QVERIFY(checker.isConfigured());
        // waitFor runs an event loop until the coroutine finishes, so the result is ready on the
        // next line.
        const UpdateCheckResult result = QCoro::waitFor(checker.check());
        QCOMPARE(int(result.status), expected);
        // One request is expected even after a 500 or an unreadable body: a failed check does not
        // retry.
        QCOMPARE(server.requests().size(), 1);
        QCOMPARE(server.requests().first().method, QByteArray("GET"));
        if (expected == int(UpdateCheckResult::Status::available))
            QCOMPARE(result.info, (UpdateInfo{"1.4", QUrl("https://a.org/")}));
    }

    // No address (the default build) or an address that is not https: nothing is ever fetched.
    void feedAddress_data()
    {
        QTest::addColumn<QString>("feed");
        QTest::addColumn<bool>("configured");
        QTest::newRow("none") << "" << false;
        QTest::newRow("https") << "https://vimbokelve.org/feed.json" << true;
        QTest::newRow("http to another machine") << "http://vimbokelve.org/feed.json" << false;
        // Plain http is accepted for the loopback address, while the row above shows it refused
        // for another host.
        QTest::newRow("http to this machine") << "http://127.0.0.1:8080/feed.json" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("with a login") << "https://u:p@vimbokelve.org/feed.json" << false;
    }

    void feedAddress()
    {
        QFETCH(QString, feed);
        QFETCH(bool, configured);
        UpdateChecker checker(QUrl(feed), QStringLiteral("1.0"));
        QCOMPARE(checker.isConfigured(), configured);
        // check() runs only for refused addresses, so the accepted rows never contact the host
        // they name.
        if (!configured)
            QCOMPARE(int(QCoro::waitFor(checker.check()).status), int(UpdateCheckResult::Status::notConfigured));
    }
};

// The class with Q_OBJECT lives in this source file, so its moc output has to be included after
// it.
QTEST_MAIN(UpdatesTest)
#include "test_updates.moc"
