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
