/*
 * Paints one symbol as a button with a focus ring, centred in whatever size the widget gets.
 */
#include "design/SymbolButton.h"

#include "design/FocusRing.h"
#include "design/Icons.h"
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScopedValueRollback>
#include <QVariantAnimation>

QSize SymbolButton::sizeHint() const
{
    // A little room around the symbol, so that it is easy to hit.
    return {m_size + 6, m_size + 6};
}

void SymbolButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF area(QPointF(0, 0), QSizeF(m_size, m_size));
    // Shifts the square from its own centre to the widget's: size 10 in the hinted 16 starts at 8
    // - 5 = 3.
    Icons::paint(p, area.translated(QRectF(rect()).center() - area.center()), m_symbol, m_tint.in(this));
    m_focusRing->paint(p, rect(), 4);
}

SymbolButton::SymbolButton(const QString& symbol, int size, AdaptiveColor tint, QWidget* parent)
    : QAbstractButton(parent), m_symbol(symbol), m_size(size), m_tint(tint)
{
    // Reached with the Tab key; a click does not take the focus from another widget.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_focusRing = new FocusRing(this);
}
