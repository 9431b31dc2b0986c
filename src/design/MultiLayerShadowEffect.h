#pragma once
#include "design/Shadows.h"

#include <QGraphicsEffect>
#include <QList>
#include <QPointer>

class QPainter;

// A widget effect that draws the widget over its layered shadow (the widget's rounded rectangle casts it).
class MultiLayerShadowEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    MultiLayerShadowEffect(QWidget* target, qreal cornerRadius);

    QList<ShadowLayer> layers() const { return m_layers; }
    void setLayers(std::span<const ShadowLayer> layers);
    // Scale of the shape around its centre (press feedback).
    void setShapeScale(qreal scale);

    QRectF boundingRectFor(const QRectF& rect) const override;

protected:
    void draw(QPainter* painter) override;

private:
    QPointer<QWidget> m_target;
    qreal m_cornerRadius;
    qreal m_scale = 1;
    QList<ShadowLayer> m_layers;
};
