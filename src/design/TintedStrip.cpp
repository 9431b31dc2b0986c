/*
 * Fills the widget's whole rectangle with one colour token, resolved against the widget at each
 * paint instead of being stored as a finished colour.
 */
#include "design/TintedStrip.h"

#include "design/FocusRing.h"
#include "design/Icons.h"
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScopedValueRollback>
#include <QVariantAnimation>

void TintedStrip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), m_fill.in(this));
}

TintedStrip::TintedStrip(AdaptiveColor fill, QWidget* parent) : QWidget(parent), m_fill(fill)
{
}
