/*
 * Draws a text with an optional symbol before or after it, in one colour and without a background.
 * sizeHint and paintEvent both derive their positions from the symbol size, the spacing and the
 * ring inset, so a change to one needs the same change in the other. Setters that alter the
 * measures call updateGeometry as well as update; a colour change only repaints.
 */
#include "design/PlainButton.h"

#include "design/FocusRing.h"
#include "design/Icons.h"

#include <QPainter>

PlainButton::PlainButton(const QString& text, FontToken font, AdaptiveColor color, QWidget* parent)
    : QAbstractButton(parent), m_color(color)
{
    setText(text);
    setFont(font.font());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    m_focusRing = new FocusRing(this);
}

bool PlainButton::showsFocusRing() const
{
    return m_focusRing->isShown();
}

void PlainButton::setSymbol(const QString& symbol, int size, int spacing, bool trailing)
{
    m_symbol = symbol;
    m_symbolSize = size;
    m_spacing = spacing;
    m_trailing = trailing;
    updateGeometry();
    update();
}

void PlainButton::setColor(AdaptiveColor color)
{
    // Compares both halves of the colour, so setting the same one again costs no repaint.
    if (color.dark() == m_color.dark() && color.light() == m_color.light())
        return;
    m_color = color;
    update();
}

void PlainButton::setTakesFocus(bool takes)
{
    setFocusPolicy(takes ? Qt::TabFocus : Qt::NoFocus);
    m_roomForRing = takes;
    updateGeometry();
    update();
}

// A text 50 wide and 16 high without a symbol gives 52 by 16 at inset 1, and 58 by 22 at inset 4.
// The - 2 cancels the small inset vertically, so the plain button is as high as its text.
QSize PlainButton::sizeHint() const
{
    const int textWidth = fontMetrics().horizontalAdvance(text());
    const int symbolWidth = m_symbol.isEmpty() ? 0 : m_symbolSize + m_spacing;
    const int inset = m_roomForRing ? 4 : 1; // room for the focus ring
    return {textWidth + symbolWidth + 2 * inset, std::max(fontMetrics().height(), m_symbolSize) + 2 * inset - 2};
}

void PlainButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(!isEnabled() ? 0.45 : isDown() ? 0.7 : 1);
    const QColor color = m_color.in(this);
    // Must equal the inset in sizeHint, or the contents would shift and be cut off at the right.
    int x = m_roomForRing ? 4 : 1;
    const int textWidth = fontMetrics().horizontalAdvance(text());
    auto drawSymbol = [&](int at) {
        Icons::paint(p, QRectF(at, (height() - m_symbolSize) / 2.0, m_symbolSize, m_symbolSize), m_symbol, color);
    };
    if (!m_symbol.isEmpty() && !m_trailing) {
        drawSymbol(x);
        x += m_symbolSize + m_spacing;
    }
    p.setPen(color);
    p.setFont(font());
    p.drawText(QRect(x, 0, textWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    x += textWidth + m_spacing;
    if (!m_symbol.isEmpty() && m_trailing)
        drawSymbol(x);
    m_focusRing->paint(p, rect(), 4);
}
