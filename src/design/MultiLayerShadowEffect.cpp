/*
 * Paints a widget's layered shadow and then the widget on top.
 */
#include "design/MultiLayerShadowEffect.h"

#include <QCache>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>
#include <cmath>

void MultiLayerShadowEffect::setLayers(std::span<const ShadowLayer> layers)
{
    QList<ShadowLayer> next(layers.begin(), layers.end());
    if (next == m_layers)
        return;
    m_layers = next;
    // The layers decide how far the shadow reaches, so the cached bounds must be renewed before
    // repainting.
    updateBoundingRect();
    update();
}

void MultiLayerShadowEffect::setShapeScale(qreal scale)
{
    if (qFuzzyCompare(scale, m_scale))
        return;
    m_scale = scale;
    // The scale takes no part in boundingRectFor, so a repaint is enough.
    update();
}

QRectF MultiLayerShadowEffect::boundingRectFor(const QRectF& rect) const
{
    return rect.marginsAdded(Shadows::extent(m_layers) + QMarginsF(1, 1, 1, 1));
}

void MultiLayerShadowEffect::draw(QPainter* painter)
{
    const QRectF source = sourceBoundingRect(Qt::LogicalCoordinates);
    QRectF shape = source;
    if (!qFuzzyCompare(m_scale, 1.0)) {
        // Shrinks about the centre: 100 by 40 at 0.9 becomes 90 by 36, starting 5 and 2 further
        // in. Only the shadow is scaled; drawSource paints the widget as it is.
        const QSizeF scaled = source.size() * m_scale;
        shape = QRectF(source.center() - QPointF(scaled.width() / 2, scaled.height() / 2), scaled);
    }
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    Shadows::paint(*painter, shape, m_cornerRadius, std::span<const ShadowLayer>(m_layers.constData(), m_layers.size()),
                   lookOf(m_target.data()));
    painter->restore();
    drawSource(painter);
}

MultiLayerShadowEffect::MultiLayerShadowEffect(QWidget* target, qreal cornerRadius)
    : QGraphicsEffect(target), m_target(target), m_cornerRadius(cornerRadius)
{
    // The widget takes ownership of the effect and deletes the one it had before.
    if (target)
        target->setGraphicsEffect(this);
}
