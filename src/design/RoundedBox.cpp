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

void paintRoundedBox(QPainter& painter, const QRectF& rect, qreal radius, const QBrush& fill, const QPen& outline)
{
    const QPainterPath path = roundedBox(rect, radius);
    painter.fillPath(path, fill);
    if (outline.style() != Qt::NoPen)
        painter.strokePath(path, outline);
}
