/*
 * Paints a filled, outlined rounded rectangle inside the widget's inset, leaving the children and
 * their layout to the caller.
 */
#include "design/RoundedBanner.h"

#include "design/FocusRing.h"
#include "design/Icons.h"
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScopedValueRollback>
#include <QVariantAnimation>

void RoundedBanner::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Moves the path half a point inwards so the 1-point outline falls within the inset rectangle
    // instead of straddling its edge.
    const QRectF shape = QRectF(rect().marginsRemoved(m_inset)).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(shape, 12, 12);
    p.fillPath(path, m_fill.in(this));
    p.setPen(QPen(m_outline.in(this), 1));
    p.drawPath(path);
}

RoundedBanner::RoundedBanner(AdaptiveColor fill, AdaptiveColor outline, QMargins inset, QWidget* parent)
    : QWidget(parent), m_fill(fill), m_outline(outline), m_inset(inset)
{
}
