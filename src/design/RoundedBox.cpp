/*
 * Builds and paints rounded rectangles, either with the painter's current pen and brush or with
 * ones passed in.
 */
#include "design/RoundedBox.h"

#include <QPainter>

QPainterPath roundedBox(const QRectF& rect, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

void paintRoundedBox(QPainter& painter, const QRectF& rect, qreal radius)
{
    painter.drawRoundedRect(rect, radius, radius);
}

void paintRoundedBox(QPainter& painter, const QRectF& rect, qreal radius, const QBrush& fill, const QPen& stroke)
{
    // Fill and outline use one path, so their edges coincide; the outline comes second and covers
    // the fill's rim.
    const QPainterPath path = roundedBox(rect, radius);
    if (fill.style() != Qt::NoBrush)
        painter.fillPath(path, fill);
    if (stroke.style() != Qt::NoPen)
        painter.strokePath(path, stroke);
}
