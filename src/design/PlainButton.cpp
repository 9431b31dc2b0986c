#include "design/PlainButton.h"

#include "design/Icons.h"

#include <QFocusEvent>
#include <QPainter>

PlainButton::PlainButton(const QString& text, FontToken font, AdaptiveColor color, QWidget* parent)
    : QAbstractButton(parent), m_color(color)
{
    setText(text);
    setFont(font.font());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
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

void PlainButton::setTakesFocus(bool takes)
{
    setFocusPolicy(takes ? Qt::StrongFocus : Qt::NoFocus);
    update();
}

QSize PlainButton::sizeHint() const
{
    const int textWidth = fontMetrics().horizontalAdvance(text());
    const int symbolWidth = m_symbol.isEmpty() ? 0 : m_symbolSize + m_spacing;
    return {textWidth + symbolWidth + 2, std::max(fontMetrics().height(), m_symbolSize) + 2};
}

void PlainButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(isDown() ? 0.7 : 1);
    const QColor color = m_color.in(this);
    int x = 1;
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
    if (m_keyboardFocus && hasFocus()) {
        p.setOpacity(1);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Palette::focusRing.in(this), 2));
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
    }
}

void PlainButton::focusInEvent(QFocusEvent* event)
{
    QAbstractButton::focusInEvent(event);
    m_keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    update();
}

void PlainButton::focusOutEvent(QFocusEvent* event)
{
    QAbstractButton::focusOutEvent(event);
    m_keyboardFocus = false;
    update();
}
