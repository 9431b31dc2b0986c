/*
 * Turns hovering into an animated value between 0 and 1, and rebuilds the shadow layers from it at
 * each change.
 */
#include "design/CardShadowEffect.h"

#include "design/Motion.h"
#include "design/MotionValue.h"
#include "design/MultiLayerShadowEffect.h"
#include "design/Shadows.h"
#include <QCache>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>
#include <cmath>

void CardShadowEffect::setHovered(bool hovered)
{
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    m_progress->animateTo(hovered ? 1 : 0, Motion::hover);
}

void CardShadowEffect::blend()
{
    const qreal t = m_progress->value();
    auto lerp = [t](double a, double b) { return a + (b - a) * t; };
    QList<ShadowLayer> layers;
    // Layers are paired by index, so cardHover needs at least as many as card. Each number moves
    // linearly: a radius going from 4 to 12 is 8 at t = 0.5.
    for (size_t i = 0; i < std::size(Shadows::card); ++i) {
        const ShadowLayer& a = Shadows::card[i];
        const ShadowLayer& b = Shadows::cardHover[i];
        layers.append({Shadows::black(lerp(a.color.dark().a, b.color.dark().a), lerp(a.color.light().a, b.color.light().a)),
                       lerp(a.radius, b.radius), lerp(a.y, b.y)});
    }
    setLayers(std::span<const ShadowLayer>(layers.constData(), layers.size()));
}

CardShadowEffect::CardShadowEffect(QWidget* card, qreal cornerRadius)
    : MultiLayerShadowEffect(card, cornerRadius), m_progress(new MotionValue(0, [this] { blend(); }, this))
{
    // Sets the resting layers, so the shadow is complete before the first hover.
    blend();
}
