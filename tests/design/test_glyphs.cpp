/*
 * Checks missingGlyphs, which lists the characters of a text that a font and its fallbacks can't
 * draw, and then uses it on the program itself. For that, the sources under VK_SOURCE_DIR are
 * searched for quoted texts, their characters outside ASCII are collected, and each is tried with
 * the body and the code font.
 */
#include "support/WidgetTestMain.h"

#include "design/Glyphs.h"
#include "design/Typography.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

namespace {
// Every character outside ASCII in the quoted texts of the program's sources, written as itself or as a \u
// escape, with the first file that uses it.
QMap<char32_t, QString> charactersOfTheTexts()
{
    QMap<char32_t, QString> found;
    const QString root = QDir(qEnvironmentVariable("VK_SOURCE_DIR")).filePath(QStringLiteral("src"));
    // A backslash is matched together with the character after it, so an escaped quote doesn't end
    // the text. A bare line break does rule out a match.
    static const QRegularExpression quoted(QStringLiteral("\"(?:[^\"\\\\\\n]|\\\\.)*\""));
    // The first group holds the four digits of a short escape, the second the eight of a long one;
    // one of them is empty in each match.
    static const QRegularExpression escape(QStringLiteral("\\\\u([0-9A-Fa-f]{4})|\\\\U([0-9A-Fa-f]{8})"));
    QDirIterator files(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString source = QString::fromUtf8(file.readAll());
        for (const QRegularExpressionMatch& text : quoted.globalMatch(source)) {
            const QString literal = text.captured();
            // Goes by whole code points, so a character beyond U+FFFF isn't split into its two
            // surrogates.
            for (char32_t c : literal.toUcs4()) {
                if (c > 0x7f && !found.contains(c))
                    found.insert(c, path.mid(root.size() + 1));
            }
            for (const QRegularExpressionMatch& e : escape.globalMatch(literal)) {
                const char32_t c = e.captured(1).isEmpty() ? e.captured(2).toUInt(nullptr, 16)
                                                           : e.captured(1).toUInt(nullptr, 16);
                if (c > 0x7f && !found.contains(c))
                    found.insert(c, path.mid(root.size() + 1));
            }
        }
    }
    return found;
}
}

class GlyphsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The check finds what no font draws and passes what the interface font or a fallback draws.
    void check_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<char32_t>>("missing");
        QTest::newRow("plain") << QStringLiteral("Kelve it") << QList<char32_t>{};
        QTest::newRow("typographic punctuation") << QStringLiteral("Can’t “reach” it… · —") << QList<char32_t>{};
        QTest::newRow("spaces and joiners are not drawn") << QStringLiteral("a\u00a0b\u200dc\ufe0f\n") << QList<char32_t>{};
        const char32_t unassigned = 0x10fffd; // a private character no font has
        QTest::newRow("no font has it") << QStringLiteral("x ") + QString::fromUcs4(&unassigned, 1) + QStringLiteral(" y")
                                        << QList<char32_t>{unassigned};
    }
    void check()
    {
        QFETCH(QString, text);
        QFETCH(QList<char32_t>, missing);
        QCOMPARE(missingGlyphs(text, Typography::body.font()), missing);
    }

    // Every character the program's texts use ("✨" of "✨ Auto-generate", arrows, dots) has a font.
    void everyCharacterOfTheTextsHasAFont()
    {
        const QMap<char32_t, QString> characters = charactersOfTheTexts();
        // Guards against an empty search: with a wrong source directory the loop below would have
        // nothing to check and would pass.
        QVERIFY(characters.contains(U'✨'));
        QStringList missing;
        for (const FontToken& token : {Typography::body, Typography::code}) {
            for (auto it = characters.cbegin(); it != characters.cend(); ++it) {
                // Characters are tried one at a time, so that each failure can name its code
                // point, the file and the font.
                if (!missingGlyphs(QString::fromUcs4(&it.key(), 1), token.font()).isEmpty())
                    missing << QStringLiteral("U+%1 (%2, %3)")
                                   .arg(uint(it.key()), 4, 16, QLatin1Char('0'))
                                   .arg(it.value(), token.font().family());
            }
        }
        // All failures are gathered first and reported together.
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral(", "))));
    }
};

VK_WIDGET_TEST_MAIN(GlyphsTest)
#include "test_glyphs.moc"
