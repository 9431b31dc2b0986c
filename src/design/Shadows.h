#pragma once
#include "design/Palette.h"

#include <QGraphicsEffect>
#include <QList>
#include <QPointer>

class MotionValue;
class QPainter;

// One layer of a shadow: colour, blur radius and vertical offset (positive downwards); no horizontal offset.
struct ShadowLayer {
    AdaptiveColor color;
    qreal radius = 0;
    qreal y = 0;
    constexpr bool operator==(const ShadowLayer&) const = default;
};

namespace Shadows {
// Black whose alpha follows the appearance.
constexpr AdaptiveColor black(double darkAlpha, double lightAlpha) { return {{0, 0, 0, darkAlpha}, {0, 0, 0, lightAlpha}}; }

inline constexpr ShadowLayer card[] = {
    {black(0.2, 0.04), 1, 0},
    {black(0.2, 0.04), 2, 1},
    {black(0.12, 0.02), 8, 4},
};
inline constexpr ShadowLayer cardHover[] = {
    {black(0.3, 0.06), 1, 0},
    {black(0.25, 0.06), 2, 2},
    {black(0.15, 0.04), 12, 6},
};

// How far the layers reach beyond the shape they are cast by.
QMarginsF extent(std::span<const ShadowLayer> layers);

// The image paint() draws for a shape of `size`: its shadow with the layers' extent and a point around it. A long
// shape's is made from a short one's; `whole` blurs it whole instead (the same picture, slower).
QImage image(const QSizeF& size, qreal cornerRadius, std::span<const ShadowLayer> layers, Look look, qreal dpr,
             bool whole = false);

// Paints the shadows the rounded rectangle `shape` casts, nested in array order: each layer is cast by the
// shape together with the layers before it. The shape itself is left unpainted. Blurred images are cached.
void paint(QPainter& painter, const QRectF& shape, qreal cornerRadius, std::span<const ShadowLayer> layers, Look look);
}
