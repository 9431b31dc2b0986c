/*
 * Measures and paints one row: a terminal symbol, the command text and, if there is a note, a dot
 * and the note. size() adds up the same widths and gaps that paint() steps through, so a change to
 * one needs the same change in the other.
 */
#include "design/GitHintRow.h"

#include "design/Icons.h"
#include "design/Typography.h"

#include <QFontMetrics>
#include <QPainter>

namespace {
constexpr int kSpacing = 6;
const QString kMiddleDot = QStringLiteral("·");
}

QSize GitHintRow::size() const
{
    const QFontMetrics code(Typography::codeSmall.font());
    const QFontMetrics caption(Typography::caption.font());
    int width = symbolSize + kSpacing + code.horizontalAdvance(git);
    int height = std::max(symbolSize, code.height());
    if (!note.isEmpty()) {
        width += kSpacing + caption.horizontalAdvance(kMiddleDot) + kSpacing + caption.horizontalAdvance(note);
        height = std::max(height, caption.height());
    }
    return {width, height};
}

void GitHintRow::paint(QPainter& p, const QWidget* widget, qreal left, qreal midY) const
{
    const Look look = lookOf(widget);
    qreal x = left;
    Icons::paint(p, QRectF(x, midY - symbolSize / 2.0, symbolSize, symbolSize), QStringLiteral("terminal"),
                 symbolColor.resolve(look));
    x += symbolSize + kSpacing;
    // Draws one piece and moves x past it, so the order of the calls is the order on screen.
    auto drawText = [&](const QFont& font, const QColor& color, const QString& text) {
        const QFontMetrics fm(font);
        p.setFont(font);
        p.setPen(color);
        // Centres each font on midY: with ascent 10, descent 4 and midY 20 the baseline is 23, and
        // the text spans 13 to 27.
        p.drawText(QPointF(x, midY + (fm.ascent() - fm.descent()) / 2.0), text);
        x += fm.horizontalAdvance(text) + kSpacing;
    };
    drawText(Typography::codeSmall.font(), Palette::info.resolve(look), git);
    if (!note.isEmpty()) {
        const QColor tertiary = Palette::textTertiary.resolve(look);
        drawText(Typography::caption.font(), tertiary, kMiddleDot);
        drawText(Typography::caption.font(), tertiary, note);
    }
}
