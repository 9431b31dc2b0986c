/*
 * Draws plain text in a font and colour token, leaving an ordinary single line to QLabel and
 * laying out wrapped or line-limited text itself. linesFor() is the one source of line breaks and
 * elision: painting, heightForWidth() and shownLines() all use it, so measured and drawn lines
 * agree. lineStep() likewise serves both height and painting. The colour lives in m_color and is
 * copied into the palette by applyColor(), which runs again after palette, style and parent
 * changes.
 */
#include "design/TokenLabel.h"

#include "design/StyledButton.h"
#include "design/Icons.h"
#include "design/PlainText.h"
#include "projects/AppSettings.h"
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <QVBoxLayout>
#include <cmath>
#include <utility>

TokenLabel* wrappingText(const QString& text, AdaptiveColor color, const FontToken& font, QWidget* parent)
{
    auto* label = new TokenLabel(text, color, font, parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

void TokenLabel::setColor(AdaptiveColor color)
{
    m_color = color;
    applyColor();
    update();
}

void TokenLabel::setMaximumLines(int lines)
{
    // Zero or less means no limit. The limit can change the height, so the layout is told as well.
    m_maxLines = lines;
    updateGeometry();
    update();
}

void TokenLabel::setElideMode(Qt::TextElideMode mode)
{
    // Needs only a repaint: the mode moves the cut within the last line and leaves the number of
    // lines alone.
    m_elideMode = mode;
    update();
}

void TokenLabel::setExtraLineSpacing(int points)
{
    m_extraLineSpacing = points;
    updateGeometry();
    update();
}

void TokenLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange
        || event->type() == QEvent::ParentChange)
        applyColor();
}

void TokenLabel::applyColor()
{
    const QColor wanted = m_color.in(this);
    // setPalette() sends a PaletteChange, which leads back here through changeEvent(); stopping
    // when the colour already matches ends that loop.
    if (palette().color(QPalette::WindowText) == wanted)
        return;
    QPalette own = palette();
    own.setColor(QPalette::WindowText, wanted);
    own.setColor(QPalette::Text, wanted);
    setPalette(own);
}

int TokenLabel::lineStep() const
{
    return QFontMetrics(font()).lineSpacing() + m_extraLineSpacing;
}

QStringList TokenLabel::linesFor(int width) const
{
    QStringList lines;
    const QString all = withoutDirectionControls(text());
    if (all.isEmpty() || width <= 0)
        return lines;
    const QFontMetrics fm(font());
    if (!wordWrap()) {
        // Unwrapped: each line of the text as it stands, the last one allowed holding the rest.
        const QStringList given = all.split(u'\n');
        for (qsizetype i = 0; i < given.size(); ++i) {
            // With a limit of 2, "a\nb\nc" gives "a" and then "b c", the rest joined by spaces and
            // cut only if it is too wide.
            if (m_maxLines > 0 && lines.size() == m_maxLines - 1) {
                lines << fm.elidedText(QStringList(given.mid(i)).join(u' '), m_elideMode, width);
                break;
            }
            lines << given[i];
        }
        return lines;
    }
    // A newline in the text starts a new line (QTextLayout breaks only at a line separator).
    QString laidOut = all;
    laidOut.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(laidOut, font());
    QTextOption option;
    // Breaks at word boundaries where it can and inside a word only when the word alone is too
    // wide.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width has to be set before the line's start and length are read, as it decides how
        // much text the line takes.
        line.setLineWidth(width);
        if (m_maxLines > 0 && lines.size() == m_maxLines - 1) {
            // The last line allowed holds the rest of the text, cut with an ellipsis.
            const QString rest = laidOut.mid(line.textStart()).simplified();
            // simplified() has turned line separators in the rest into single spaces, so it can be
            // drawn as one line.
            lines << fm.elidedText(rest, m_elideMode, width);
            break;
        }
        // Leading spaces are the text's own (an indent); a soft break leaves its space at the line's end.
        QString shown = laidOut.mid(line.textStart(), line.textLength());
        // A line separator counts as a space too, so one at the line's end is removed with the
        // blanks.
        while (!shown.isEmpty() && shown.back().isSpace())
            shown.chop(1);
        lines << shown;
    }
    layout.endLayout();
    return lines;
}

QStringList TokenLabel::shownLines() const
{
    if (!laysOutLines())
        return text().isEmpty() ? QStringList() : text().split(u'\n');
    return linesFor(contentsRect().width());
}

int TokenLabel::heightForWidth(int width) const
{
    if (!laysOutLines())
        return QLabel::heightForWidth(width);
    const QMargins margins = contentsMargins();
    const int lines = int(linesFor(width - margins.left() - margins.right()).size());
    // Extra spacing lies only between lines: three lines with a step of 20, of which 4 are extra,
    // take 3 * 20 - 4 = 56 plus the margins.
    return (lines == 0 ? 0 : lines * lineStep() - m_extraLineSpacing) + margins.top() + margins.bottom();
}

QSize TokenLabel::sizeHint() const
{
    if (!laysOutLines())
        return QLabel::sizeHint();
    // Measured as the lines are laid out (fractional advances), so the text fits the width it asks for.
    const QFontMetricsF fm(font());
    int width = 0;
    // The width asked for is that of the longest line as written, so wrapping starts only when the
    // layout gives less.
    for (const QString& line : text().split(u'\n'))
        width = std::max(width, int(std::ceil(fm.horizontalAdvance(line))));
    const QMargins margins = contentsMargins();
    width += margins.left() + margins.right();
    return {width, heightForWidth(std::max(width, 1))};
}

QSize TokenLabel::minimumSizeHint() const
{
    if (!laysOutLines())
        return QLabel::minimumSizeHint();
    const QMargins margins = contentsMargins();
    // One line high and no wider than the margins, so a layout may narrow the label freely.
    return {margins.left() + margins.right(), QFontMetrics(font()).lineSpacing() + margins.top() + margins.bottom()};
}

void TokenLabel::paintEvent(QPaintEvent* event)
{
    if (!laysOutLines()) {
        if (!hasDirectionControls(text())) {
            QLabel::paintEvent(event);
            return;
        }
        // Text from outside with direction controls is drawn without them, in the order it is stored.
        QPainter p(this);
        p.setFont(font());
        QPalette colours = palette();
        colours.setColor(foregroundRole(), m_color.in(this));
        style()->drawItemText(&p, contentsRect(), int(alignment()), colours, isEnabled(),
                              withoutDirectionControls(text()), foregroundRole());
        return;
    }
    QPainter p(this);
    p.setFont(font());
    p.setPen(m_color.in(this));
    const QRect area = contentsRect();
    const QFontMetrics fm(font());
    const QStringList lines = linesFor(area.width());
    const int textHeight = lines.isEmpty() ? 0 : int(lines.size()) * lineStep() - m_extraLineSpacing;
    // y is a baseline: the top of the area plus the ascent for the first line, then one lineStep()
    // further for each line.
    int y = area.top() + fm.ascent();
    // In an area 100 high, text of 56 starts 22 lower when centred and 44 when at the bottom. The
    // lower bound of 0 keeps the first line in view when the text is taller than the area.
    if (alignment() & Qt::AlignVCenter)
        y += std::max(0, (area.height() - textHeight) / 2);
    else if (alignment() & Qt::AlignBottom)
        y += std::max(0, area.height() - textHeight);
    for (const QString& line : lines) {
        int x = area.left();
        if (alignment() & Qt::AlignHCenter)
            x += (area.width() - fm.horizontalAdvance(line)) / 2;
        else if (alignment() & Qt::AlignRight)
            x += area.width() - fm.horizontalAdvance(line);
        p.drawText(QPoint(x, y), line);
        y += lineStep();
    }
}

TokenLabel::TokenLabel(const QString& text, AdaptiveColor color, const FontToken& font, QWidget* parent)
    : QLabel(parent), m_color(color)
{
    // Set before the text, so that QLabel does not take anything in it for markup.
    setTextFormat(Qt::PlainText);
    setText(text);
    setFont(font.font());
    applyColor();
}
