#pragma once
#include <QBrush>
#include <QPainterPath>
#include <QPen>
#include <QRectF>

class QPainter;

// The kit's rounded rectangle, `radius` at every corner. Every box, card, highlight and capsule outside the kit
// is drawn with these (scripts/check-kit.sh fails on a copy); a box that only fills and strokes its rectangle
// is a TintedBox.
QPainterPath roundedBox(const QRectF& rect, qreal radius);
// Paints the rounded rectangle with the painter's pen and brush.
void paintRoundedBox(QPainter& painter, const QRectF& rect, qreal radius);
// Fills the rounded rectangle with `fill`, then outlines it with `stroke`; either may be left out (Qt::NoBrush,
// Qt::NoPen). The painter's own pen and brush are neither used nor changed.
void paintRoundedBox(QPainter& painter, const QRectF& rect, qreal radius, const QBrush& fill,
                     const QPen& stroke = Qt::NoPen);
