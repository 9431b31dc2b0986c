/*
 * Finds characters without a glyph by laying each one out on its own and looking at the glyph
 * indexes that result. Answers are kept for the life of the process, so repeated text costs only
 * lookups.
 */
#include "design/Glyphs.h"

#include <QGlyphRun>
#include <QHash>
#include <QTextLayout>

namespace {
bool isDrawn(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_Enclosing:
        return false;
    default:
        return true;
    }
}

// Whether the font, or one it falls back to, has a glyph for `c`: a missing one is laid out as glyph 0.
bool hasGlyph(char32_t c, const QFont& font)
{
    QTextLayout layout(QString::fromUcs4(&c, 1), font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    // No glyph run at all counts as missing, which is why isDrawn() has to sort out the invisible
    // characters first.
    if (runs.isEmpty())
        return false;
    for (const QGlyphRun& run : runs) {
        for (quint32 index : run.glyphIndexes()) {
            if (index == 0)
                return false;
        }
    }
    return true;
}
}

QList<char32_t> missingGlyphs(const QString& text, const QFont& font)
{
    // Keyed by font and character together, since the answer for one font says nothing about
    // another.
    static QHash<QPair<QString, char32_t>, bool> known;
    const QString key = font.key();
    QList<char32_t> missing;
    for (char32_t c : text.toUcs4()) {
        if (!isDrawn(c) || missing.contains(c))
            continue;
        auto found = known.constFind({key, c});
        if (found == known.constEnd())
            found = known.insert({key, c}, hasGlyph(c, font));
        if (!*found)
            missing << c;
    }
    return missing;
}
