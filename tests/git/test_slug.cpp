/*
 * Runs GitService::slug on a table of names and compares the text it returns with the expected
 * slug. slug_data fills the rows, and QTest then calls slug() once for each of them. The rows pin
 * down lower-casing without locale rules, separators folded into single hyphens, dropped emoji,
 * and a length limit counted in visible letters, not in QChars.
 */
#include "git/GitSlug.h"

#include <QtTest>

class SlugTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void slug_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("maxLength");
        QTest::addColumn<QString>("expected");

        const QString combiningAcute = QString(QChar(0x0301));
        QTest::newRow("punctuation") << "My Great Idea!" << 50 << "my-great-idea";
        QTest::newRow("spaces around and between") << "  Dark   mode  " << 50 << "dark-mode";
        QTest::newRow("dots") << "v1.2.0" << 50 << "v1-2-0";
        QTest::newRow("underscore") << "ABC_def" << 50 << "abc-def";
        QTest::newRow("hyphens collapse") << "--a--b--" << 50 << "a-b";
        QTest::newRow("accents") << u8"Café déjà vu" << 50 << u8"café-déjà-vu";
        // The e and its combining accent stay two code points: slug neither joins them into é nor
        // treats the accent as a separator.
        QTest::newRow("decomposed accent") << QString("Cafe" + combiningAcute) << 50
                                           << QString("cafe" + combiningAcute);
        QTest::newRow("sharp s") << u8"Straße 2" << 50 << u8"straße-2";
        QTest::newRow("capital sharp s") << u8"GROẞE" << 50 << u8"große";
        // Unicode lower-cases U+0130 to i followed by U+0307, whatever the locale.
        QTest::newRow("dotted capital I, no Turkish rule")
            << u8"İstanbul" << 50 << QString(u8"i" + QString(QChar(0x0307)) + u8"stanbul");
        QTest::newRow("final sigma") << u8"ΟΔΟΣ ΚΑΛΟΣ" << 50 << u8"οδος-καλος";
        QTest::newRow("mixed scripts") << u8"Привет, 東京 2024 — नमस्ते!" << 50 << u8"привет-東京-2024-नमस्ते";
        QTest::newRow("other digits") << u8"Part ² and ½" << 50 << u8"part-²-and-½";
        QTest::newRow("rocket emoji") << u8"🚀 Launch" << 50 << "launch";
        QTest::newRow("emoji with variation selector") << u8"I❤️NY" << 50 << "i-ny";
        QTest::newRow("emoji with skin tone") << u8"👍🏽Thumbs" << 50 << "thumbs";
        QTest::newRow("emoji sequence") << u8"Family 👨‍👩‍👧 trip" << 50 << "family-trip";
        QTest::newRow("flag") << u8"🇫🇷Paris🇫🇷" << 50 << "paris";
        QTest::newRow("only separators") << "!!!" << 50 << "";
        QTest::newRow("only spaces") << "   " << 50 << "";
        QTest::newRow("empty") << "" << 50 << "";
        QTest::newRow("maximum 0") << "abc" << 0 << "";
        // Turned into a slug this is 51 characters; the cut at 50 falls just after the hyphen,
        // which goes too and leaves 49.
        QTest::newRow("cut leaves no final hyphen") << QString(49, 'a') + " b" << 50 << QString(49, 'a');
        QTest::newRow("cut at 50") << QString(60, 'X') << 50 << QString(50, 'x');
        QTest::newRow("cut at 100") << QString(120, 'x') << 100 << QString(100, 'x');
        QTest::newRow("accented letters count once")
            << QString(50, QChar(0x00E9)) << 50 << QString(50, QChar(0x00E9));
        QString decomposed50;
        for (int i = 0; i < 50; ++i)
            decomposed50 += "e" + combiningAcute;
        // A letter and its accent count as one: 100 letters, 200 QChars, are cut to 50 letters,
        // 100 QChars.
        QTest::newRow("decomposed letters count once") << decomposed50 + decomposed50 << 50 << decomposed50;
        // Each letter is a surrogate pair, so counting QChars would cut at 3 in the middle of the
        // second one.
        QTest::newRow("wide characters count once") << QString::fromUtf8(u8"𝒜𝒜𝒜𝒜") << 3
                                                    << QString::fromUtf8(u8"𝒜𝒜𝒜");
    }

    void slug()
    {
        QFETCH(QString, name);
        QFETCH(int, maxLength);
        QFETCH(QString, expected);
        QCOMPARE(GitService::slug(name, maxLength), expected);
    }
};

QTEST_GUILESS_MAIN(SlugTest)
#include "test_slug.moc"
