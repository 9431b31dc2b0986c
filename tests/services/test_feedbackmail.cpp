/*
 * Checks how the feedback mail link is built, from the text of the system info lines to the
 * percent-encoded address handed over for opening. The link test reads the caught mailto address
 * twice, first as raw bytes to see the escapes, then decoded to see that the text survives the
 * trip. The encoder, the info lines and the machine model are also tested alone, with fixed input
 * in place of the real system's values. The catcher lives as long as the test object and one link
 * is expected in it, so a slot that opens another mailto link earlier would break that count.
 */
#include "services/FeedbackMail.h"
#include "support/UrlCatcher.h"

#include <QtTest>

class FeedbackMailTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    UrlCatcher m_opened{{QStringLiteral("mailto")}};

private Q_SLOTS:
    void opensTheEncodedLink()
    {
        FeedbackMail::open(QStringLiteral("VimboKelve Bug Report"));
        QCOMPARE(m_opened.urls.size(), 1);
        // Raw bytes are compared because a decoded address would not show whether a blank was sent
        // as %20.
        const QByteArray link = m_opened.urls.first().toEncoded();
        const QByteArray start = QByteArray("mailto:") + FeedbackMail::supportAddress + "?subject=VimboKelve%20Bug%20Report&body=";
        QVERIFY2(link.startsWith(start), link.constData());
        const QByteArray body = link.mid(start.size());
        QVERIFY(body.startsWith("%0A%0A---%20System%20Info%20(helps%20us%20fix%20bugs%20faster)%20---%0AApp:%20VimboKelve%20"));
        QCOMPARE(body.count("%0A"), 5); // two blank lines, the header's end and two between the three lines
        QVERIFY(body.contains("%0AOS:%20"));
        QVERIFY(body.contains("%0AMachine:%20"));
        QVERIFY(!body.endsWith("%0A"));
        // An unescaped ampersand in the system info would end the body early, and this comparison
        // would then come out short.
        QCOMPARE(QUrlQuery(m_opened.urls.first()).queryItemValue("body", QUrl::FullyDecoded),
                 QStringLiteral("\n\n--- System Info (helps us fix bugs faster) ---\n") + FeedbackMail::systemInfo());
    }

    void queryValueEncoding_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("encoded");
        QTest::newRow("space and line feed") << "a b\nc" << QByteArray("a%20b%0Ac");
        QTest::newRow("percent") << "100%" << QByteArray("100%25");
        QTest::newRow("query characters kept") << "-._~!$'()*+,;:@/?" << QByteArray("-._~!$'()*+,;:@/?");
        // Both characters are legal in a query but divide mail headers: left raw, the body would
        // stop after "a".
        QTest::newRow("header separators encoded") << "a&b=c" << QByteArray("a%26b%3Dc");
        QTest::newRow("fragment") << "#1" << QByteArray("%231");
        QTest::newRow("non-ascii") << "é\u2019" << QByteArray("%C3%A9%E2%80%99");
    }
    void queryValueEncoding()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, encoded);
        QCOMPARE(FeedbackMail::encodeQueryValue(text), encoded);
    }

    void systemInfoLines()
    {
        // An absent build number is printed as a question mark, so the brackets are never empty.
        QCOMPARE(FeedbackMail::systemInfo(QStringLiteral("1.2"), std::nullopt, QStringLiteral("Debian GNU/Linux 12 (bookworm)"),
                                          QStringLiteral("ThinkPad X1")),
                 QStringLiteral("App: VimboKelve 1.2 (?)\nOS: Debian GNU/Linux 12 (bookworm)\nMachine: ThinkPad X1"));
        QVERIFY(FeedbackMail::systemInfo().startsWith(QStringLiteral("App: VimboKelve " VK_VERSION " (" VK_BUILD_NUMBER ")\nOS: ")));
    }

    void hardwareModel_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("model");
        QTest::newRow("with line feed") << QByteArray("ThinkPad X1 Carbon\n") << "ThinkPad X1 Carbon";
        // The length is given because the constructor would otherwise stop at the zero byte
        // itself: 5 letters, the zero and 7 letters make 13.
        QTest::newRow("stops at zero byte") << QByteArray("Model\0garbage", 13) << "Model";
        // The literal is split because B is a hex digit and would be read as part of the escape.
        QTest::newRow("invalid UTF-8 replaced") << QByteArray("A\xff" "B") << "A\uFFFDB";
        QTest::newRow("empty") << QByteArray() << "Unknown";
        QTest::newRow("only blanks") << QByteArray(" \n") << "Unknown";
    }
    void hardwareModel()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, model);
        const QString path = m_dir.filePath(QStringLiteral("product_name"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        // Closing flushes the bytes before hardwareModel opens the same path.
        file.close();
        QCOMPARE(FeedbackMail::hardwareModel(path), model);
        QCOMPARE(FeedbackMail::hardwareModel(m_dir.filePath(QStringLiteral("missing"))), QStringLiteral("Unknown"));
    }
};

QTEST_MAIN(FeedbackMailTest)
#include "test_feedbackmail.moc"
