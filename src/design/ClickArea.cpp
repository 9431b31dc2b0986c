/*
 * Leaves pointer and key handling to QAbstractButton, adding a hand cursor and a focus ring
 * painted around the whole widget.
 */
#include "design/ClickArea.h"

#include "design/FocusRing.h"

#include <QPainter>

ClickArea::ClickArea(qreal ringRadius, QWidget* parent)
    : QAbstractButton(parent), m_ringRadius(ringRadius), m_focusRing(new FocusRing(this))
{
    setCursor(Qt::PointingHandCursor);
}

bool ClickArea::showsFocusRing() const
{
    return m_focusRing->isShown();
}

void ClickArea::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    m_focusRing->paint(p, rect(), m_ringRadius);
}
