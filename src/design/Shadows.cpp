/*
 * Renders layered soft shadows into images and paints them around a shape. paint resolves the
 * layers for the look, finds the image in a cache or has it rendered, then draws it clipped to the
 * outside of the shape. Rendering rasterises the shape's coverage, blurs it once per layer and
 * stacks the results on float planes. Long shapes are rendered shortened and stretched afterwards.
 * Padding, blur reach and the stretching margin all follow from layersExtent, so a change to the
 * blur width has to be made there too.
 */
#include "design/Shadows.h"


#include <QCache>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>
#include <cmath>

namespace {
// Gaussian of standard deviation sigma approximated by three box blurs, on a float plane.
void boxBlurPass(std::vector<float>& src, std::vector<float>& dst, int w, int h, int r, bool horizontal)
{
    // Keeps a running sum, so the cost per sample does not depend on r. Samples beyond the ends
    // count as 0, and dst must be a different buffer because src values are read again as they
    // leave the window.
    const int lines = horizontal ? h : w;
    const int len = horizontal ? w : h;
    const float scale = 1.0f / float(2 * r + 1);
    for (int line = 0; line < lines; ++line) {
        auto at = [&](int i) -> float& { return horizontal ? src[size_t(line) * w + i] : src[size_t(i) * w + line]; };
        auto out = [&](int i) -> float& { return horizontal ? dst[size_t(line) * w + i] : dst[size_t(i) * w + line]; };
        float sum = 0;
        for (int i = -r; i <= r; ++i)
            sum += (i >= 0 && i < len) ? at(i) : 0.0f;
        for (int i = 0; i < len; ++i) {
            out(i) = sum * scale;
            // Moves the window from i to i + 1. With r = 1 and the samples 3, 6, 9 the sums are 9,
            // 18, 15 and the results 3, 6, 5.
            const int add = i + r + 1;
            const int remove = i - r;
            sum += (add < len ? at(add) : 0.0f) - (remove >= 0 ? at(remove) : 0.0f);
        }
    }
}

// Exact separable Gaussian, for the small radii where three boxes are too coarse.
void kernelBlur(std::vector<float>& plane, int w, int h, double sigma)
{
    // Cuts the kernel at three standard deviations: sigma 2 gives r = 6 and 13 weights.
    const int r = int(std::ceil(sigma * 3));
    std::vector<float> kernel(size_t(2 * r + 1));
    float total = 0;
    for (int i = -r; i <= r; ++i)
        total += kernel[size_t(i + r)] = float(std::exp(-(i * i) / (2 * sigma * sigma)));
    // Normalised to a sum of 1, so the blur does not change the opacity inside a large even area.
    for (float& k : kernel)
        k /= total;
    std::vector<float> tmp(plane.size());
    for (int pass = 0; pass < 2; ++pass) {
        const bool horizontal = pass == 0;
        // The first pass goes from plane to tmp and the second back, so the result ends in plane.
        std::vector<float>& src = horizontal ? plane : tmp;
        std::vector<float>& dst = horizontal ? tmp : plane;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                float sum = 0;
                for (int i = -r; i <= r; ++i) {
                    const int sx = horizontal ? x + i : x;
                    const int sy = horizontal ? y : y + i;
                    if (sx >= 0 && sx < w && sy >= 0 && sy < h)
                        sum += src[size_t(sy) * w + sx] * kernel[size_t(i + r)];
                }
                dst[size_t(y) * w + x] = sum;
            }
        }
    }
}

void gaussianBlur(std::vector<float>& plane, int w, int h, double sigma)
{
    // Too narrow to matter, and it keeps a sigma of 0 out of the divisions in the kernel.
    if (sigma <= 0.05)
        return;
    if (sigma < 3) {
        kernelBlur(plane, w, h, sigma);
        return;
    }
    // Box sizes for three passes.
    const double ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
    // Box widths must be odd to have a centre sample, so the ideal width is bracketed by two odd
    // ones and m says how many passes take the smaller. For sigma 4 the ideal is about 8.06, lower
    // is 7, upper 9 and m = 1.5, which rounds to 2: widths 7, 7, 9 with radii 3, 3, 4.
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    const double m = (12 * sigma * sigma - 3 * lower * lower - 12 * lower - 9) / (-4.0 * lower - 4);
    std::vector<float> tmp(plane.size());
    for (int pass = 0; pass < 3; ++pass) {
        const int size = pass < std::lround(m) ? lower : upper;
        const int r = (size - 1) / 2;
        boxBlurPass(plane, tmp, w, h, r, true);
        boxBlurPass(tmp, plane, w, h, r, false);
    }
}

// What a cached image depends on. The layers carry only alpha, radius and offset, so the resolved
// colours are listed as well; otherwise two looks differing just in hue would share an image.
struct Key {
    QSizeF size;
    qreal corner;
    qreal dpr;
    QList<std::tuple<double, qreal, qreal>> layers;
    QList<QRgb> colours;
};

QString keyText(const Key& k)
{
    QString text = QStringLiteral("%1x%2/%3/%4").arg(k.size.width()).arg(k.size.height()).arg(k.corner).arg(k.dpr);
    for (const auto& [alpha, radius, y] : k.layers)
        text += QStringLiteral(";%1,%2,%3").arg(alpha).arg(radius).arg(y);
    for (QRgb colour : k.colours)
        text += QStringLiteral(";%1").arg(colour, 8, 16);
    return text;
}

QCache<QString, QImage>& cache()
{
    // The limit is 32 MiB, as costs are given in bytes. QCache does no locking, so painting
    // shadows has to stay on one thread.
    static QCache<QString, QImage> images(32 * 1024 * 1024);
    return images;
}

// The shadow image of a shape: black whose alpha is the nested layers, the shape area included.
QImage renderShadow(const QSizeF& size, qreal corner, std::span<const ShadowLayer> layers, Look look, qreal dpr,
                    const QMarginsF& pad)
{
    const int w = int(std::ceil((size.width() + pad.left() + pad.right()) * dpr));
    const int h = int(std::ceil((size.height() + pad.top() + pad.bottom()) * dpr));
    QImage shape(w, h, QImage::Format_Alpha8);
    shape.fill(0);
    {
        // The inner scope ends the painter before the pixels are read.
        QPainter p(&shape);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(dpr, dpr);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawRoundedRect(QRectF(QPointF(pad.left(), pad.top()), size), corner, corner);
    }
    // caster: alpha of the shape plus the layers so far; shadows: the layers alone, premultiplied RGBA.
    std::vector<float> caster(size_t(w) * h), shadows(size_t(w) * h * 4, 0.0f);
    for (int y = 0; y < h; ++y) {
        const uchar* line = shape.constScanLine(y);
        for (int x = 0; x < w; ++x)
            caster[size_t(y) * w + x] = line[x] / 255.0f;
    }
    // Order matters: each layer is cast by the shape together with the shadows before it, so their
    // reaches add up, as layersExtent assumes.
    for (const ShadowLayer& layer : layers) {
        std::vector<float> blurred = caster;
        // A layer's radius is twice the standard deviation, here converted to device pixels.
        gaussianBlur(blurred, w, h, layer.radius * dpr / 2.0);
        const Rgba colour = layer.color.value(look);
        const float alpha = float(colour.a);
        const int dy = int(std::lround(layer.y * dpr));
        for (int y = 0; y < h; ++y) {
            const int sy = y - dy;
            for (int x = 0; x < w; ++x) {
                const float s = (sy >= 0 && sy < h) ? blurred[size_t(sy) * w + x] * alpha : 0.0f;
                float& c = caster[size_t(y) * w + x];
                float* o = &shadows[(size_t(y) * w + x) * 4];
                c = c + s * (1 - c); // the caster lies over its shadow
                // Puts this layer beneath the ones already there: with 0.2 present and s = 0.5,
                // 0.5 * 0.8 = 0.4 is added, giving 0.6. The colours are weighted by the same
                // amount and so stay premultiplied.
                const float under = s * (1 - o[3]);
                o[0] += float(colour.r) * under;
                o[1] += float(colour.g) * under;
                o[2] += float(colour.b) * under;
                o[3] += under;
            }
        }
    }
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const float* o = &shadows[(size_t(y) * w + x) * 4];
            auto byte = [](float v) { return qBound(0, int(std::lround(v * 255)), 255); };
            const int a = byte(o[3]);
            // Rounding could lift a channel above the alpha, which a premultiplied pixel must not
            // have.
            line[x] = qRgba(std::min(byte(o[0]), a), std::min(byte(o[1]), a), std::min(byte(o[2]), a), a);
        }
    }
    out.setDevicePixelRatio(dpr);
    return out;
}

QMarginsF layersExtent(std::span<const ShadowLayer> layers)
{
    // For radius 8 with offset 4 and radius 2 with offset 1 the reaches are 12 and 3: side 15, top
    // 8 + 2 = 10, bottom 16 + 4 = 20. An offset beyond the reach adds nothing at the top.
    qreal top = 0, bottom = 0, side = 0;
    for (const ShadowLayer& layer : layers) {
        const qreal reach = layer.radius * 1.5; // three standard deviations of radius / 2
        side += reach;
        top += std::max<qreal>(0, reach - layer.y);
        bottom += reach + std::max<qreal>(0, layer.y);
    }
    return {std::ceil(side), std::ceil(top), std::ceil(side), std::ceil(bottom)};
}

// Away from its corners by more than the layers reach, a shadow is the same all along a side: a long shape's image
// is that of a short one with a middle column (and row) repeated, which costs a fraction of blurring it whole.
QImage shadowImage(const QSizeF& size, qreal corner, std::span<const ShadowLayer> layers, Look look, qreal dpr,
                   const QMarginsF& pad, bool whole)
{
    if (whole)
        return renderShadow(size, corner, layers, look, dpr, pad);
    const QMarginsF reach = layersExtent(layers);
    // The length kept at each end, beyond which corners no longer influence the pixels. For a 300
    // by 40 shape with corner 8 and one layer of radius 8, offset 4, keep is 8 + 16 + 2 = 26, cutX
    // is 247 and cutY is 0.
    const qreal keep = corner + std::max({reach.left(), reach.top(), reach.bottom()}) + 2;
    const int cutX = std::max(0, int(std::floor(size.width() - 2 * keep - 1)));
    const int cutY = std::max(0, int(std::floor(size.height() - 2 * keep - 1)));
    // At a fractional ratio the cut points would not be a whole number of pixels, so the shape is
    // rendered in full.
    if ((cutX == 0 && cutY == 0) || dpr != std::round(dpr))
        return renderShadow(size, corner, layers, look, dpr, pad);
    const QImage small = renderShadow(QSizeF(size.width() - cutX, size.height() - cutY), corner, layers, look, dpr, pad);
    const int addX = cutX * int(dpr);
    const int addY = cutY * int(dpr);
    const int splitX = int(std::lround((pad.left() + keep) * dpr));
    const int splitY = int(std::lround((pad.top() + keep) * dpr));
    QImage out(small.width() + addX, small.height() + addY, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < out.height(); ++y) {
        // Rows up to splitY are taken as they are, row splitY is repeated addY more times, and
        // later rows come from addY higher up.
        const int sy = y <= splitY ? y : y <= splitY + addY ? splitY : y - addY;
        const auto* from = reinterpret_cast<const QRgb*>(small.constScanLine(sy));
        auto* to = reinterpret_cast<QRgb*>(out.scanLine(y));
        std::copy(from, from + splitX, to);
        // The + 1 counts the split column itself, followed by its addX repeats.
        std::fill(to + splitX, to + splitX + addX + 1, from[splitX]);
        std::copy(from + splitX + 1, from + small.width(), to + splitX + addX + 1);
    }
    out.setDevicePixelRatio(dpr);
    return out;
}
}

namespace Shadows {
QMarginsF extent(std::span<const ShadowLayer> layers)
{
    return layersExtent(layers);
}

QImage image(const QSizeF& size, qreal cornerRadius, std::span<const ShadowLayer> layers, Look look, qreal dpr,
             bool whole)
{
    // The extra point on each side leaves room for antialiased edges. The result is not cached;
    // with whole set, the shape is rendered without the stretching.
    return shadowImage(size, cornerRadius, layers, look, dpr, extent(layers) + QMarginsF(1, 1, 1, 1), whole);
}

void paint(QPainter& painter, const QRectF& shape, qreal cornerRadius, std::span<const ShadowLayer> layers, Look look)
{
    if (layers.empty() || shape.isEmpty())
        return;
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    Key key{shape.size(), cornerRadius, dpr, {}, {}};
    bool visible = false;
    for (const ShadowLayer& layer : layers) {
        const Rgba c = layer.color.value(look);
        key.layers.append({c.a, layer.radius, layer.y});
        key.colours.append(layer.color.resolve(look).rgba());
        visible = visible || c.a > 0;
    }
    // Layers that are all fully transparent in this look need neither an image nor a cache entry.
    if (!visible)
        return;
    const QMarginsF pad = extent(layers) + QMarginsF(1, 1, 1, 1);
    const QString text = keyText(key);
    QImage* image = cache().object(text);
    if (!image) {
        image = new QImage(shadowImage(shape.size(), cornerRadius, layers, look, dpr, pad, false));
        // The cache takes ownership. QCache refuses and deletes an object costing more than its
        // limit, so the cost is capped at that limit; a huge image then displaces the others
        // instead of being lost.
        cache().insert(text, image, int(std::min<qsizetype>(image->sizeInBytes(), 32 * 1024 * 1024)));
        // Fetched again because insert may already have deleted the image.
        image = cache().object(text);
        if (!image)
            return;
    }
    painter.save();
    QPainterPath outside;
    outside.addRect(shape.marginsAdded(pad));
    QPainterPath inside;
    inside.addRoundedRect(shape, cornerRadius, cornerRadius);
    // Leaves the shape's own area free, so a translucent fill does not show the shadow beneath it.
    // Intersecting keeps the clip the caller had set.
    painter.setClipPath(outside.subtracted(inside), Qt::IntersectClip);
    painter.drawImage(shape.topLeft() - QPointF(pad.left(), pad.top()), *image);
    painter.restore();
}
}
