// The service addresses read from the settings file: only https ones are used, loopback http only when the tests
// switch it on.
#include "platform/Endpoints.h"
#include "support/TestEnv.h"

#include <QtTest>

class EndpointsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { TestEnv::isolateProcess(); }

    // Each row names a setting, the text stored in it, the loopback switch and the address its
    // getter must then return.
    void apiAddressesFromTheSettings_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("loopbackHttp");
        QTest::addColumn<QString>("used"); // empty: no address, no request goes out
        QTest::newRow("default") << "githubApiBase" << "" << false << "https://api.github.com";
        QTest::newRow("https elsewhere") << "githubApiBase" << "https://git.example.org/api/v3" << false
                                         << "https://git.example.org/api/v3";
        QTest::newRow("http on loopback") << "githubApiBase" << "http://127.0.0.1:8080" << false << "";
        QTest::newRow("http on loopback, switched on") << "githubApiBase" << "http://127.0.0.1:8080" << true
                                                       << "http://127.0.0.1:8080";
        QTest::newRow("localhost, switched on") << "bitbucketApiBase" << "http://localhost:9/2.0" << true
                                                << "http://localhost:9/2.0";
        QTest::newRow("http elsewhere, switched on") << "bitbucketApiBase" << "http://10.0.0.1/2.0" << true << "";
        QTest::newRow("loopback-looking name") << "anthropicApiBase" << "http://127.0.0.1.example.org" << true << "";
        QTest::newRow("other scheme") << "openaiApiBase" << "ftp://api.openai.com" << false << "";
        // A user and password in the address rule it out even though the scheme is https.
        QTest::newRow("with a login") << "geminiApiBase" << "https://u:p@example.org" << false << "";
        QTest::newRow("no address") << "geminiApiBase" << "::not an address" << true << "";
    }
    void apiAddressesFromTheSettings()
    {
        QFETCH(QString, name);
        QFETCH(QString, stored);
        QFETCH(bool, loopbackHttp);
        QFETCH(QString, used);
        Endpoints::set(name, stored);
        Endpoints::allowLoopbackHttp(loopbackHttp);
        // The guard also runs when QCOMPARE fails and returns early, so neither the stored address
        // nor the switch reaches the next row.
        const auto restore = qScopeGuard([&] {
            Endpoints::set(name, QString());
            Endpoints::allowLoopbackHttp(false);
        });
        // Maps a setting's name to its getter. value() gives a null pointer for a name not listed
        // here, and the result is called straight away, so a row with a new setting needs an entry
        // too.
        const QMap<QString, QString (*)()> readers{
            {QStringLiteral("githubApiBase"), &Endpoints::githubApiBase},
            {QStringLiteral("bitbucketApiBase"), &Endpoints::bitbucketApiBase},
            {QStringLiteral("anthropicApiBase"), &Endpoints::anthropicApiBase},
            {QStringLiteral("openaiApiBase"), &Endpoints::openaiApiBase},
            {QStringLiteral("geminiApiBase"), &Endpoints::geminiApiBase},
        };
        QCOMPARE(readers.value(name)(), used);
    }
};

QTEST_GUILESS_MAIN(EndpointsTest)
#include "test_endpoints.moc"
