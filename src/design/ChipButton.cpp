#include "design/ChipButton.h"

#include "design/FocusRing.h"
#include "design/Icons.h"
#include "design/PlainText.h"
#include "design/RoundedBox.h"

#include <QPainter>

ChipButton::ChipButton(const QString& symbol, const QString& text, const Look& look, QWidget* parent)
    : QAbstractButton(parent), m_symbol(symbol), m_look(look)
{
    setText(text);
    setFont(look.font.font());
    setCursor(Qt::PointingHandCursor);
    m_focusRing = new FocusRing(this);
}

QSize ChipButton::sizeHint() const
{
    const QFontMetrics fm(font());
    const QMargins& pad = m_look.padding;
    return {pad.left() + m_look.symbolSize + m_look.spacing + fm.horizontalAdvance(text()) + pad.right(),
            pad.top() + fm.height() + pad.bottom()};
}

void ChipButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintRoundedBox(p, QRectF(rect()), m_look.radius, m_look.fill.in(this));
    const QColor tint = m_look.tint.in(this);
    const int size = m_look.symbolSize;
    const qreal left = m_look.padding.left();
    Icons::paint(p, QRectF(left, (height() - size) / 2.0, size, size), m_symbol, tint);
    const qreal textLeft = left + size + m_look.spacing;
    p.setPen(tint);
    p.setFont(font());
    p.drawText(QRectF(textLeft, 0, width() - textLeft, height()), Qt::AlignVCenter | Qt::AlignLeft,
               withoutDirectionControls(text()));
    m_focusRing->paint(p, rect(), m_look.radius - 1);
}
