#include "design/timeline/TimelineGraph.h"

#include <QPainter>

#include <algorithm>
#include <limits>

namespace {

QPen solidPen(const AdaptiveColor& color, Look look)
{
    QPen pen(color.resolve(look), 2);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

// 1.5 wide, dashes of 4 and gaps of 3 (Qt counts dashes in pen widths).
QPen stubPen(Look look)
{
    constexpr qreal width = 1.5;
    QPen pen(Palette::ideaMuted.opacity(0.4).resolve(look), width);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setMiterLimit(10);
    pen.setDashPattern({4 / width, 3 / width});
    pen.setDashOffset(0);
    return pen;
}

// The painted stretch of content y; strokes outside it are skipped and long vertical runs are cut to it, so a
// row's share costs the same however long the lines are.
struct Band {
    qreal top = -std::numeric_limits<qreal>::infinity();
    qreal bottom = std::numeric_limits<qreal>::infinity();

    bool reaches(qreal y1, qreal y2) const { return std::max(y1, y2) >= top && std::min(y1, y2) <= bottom; }
    // Moves the end `a` of a vertical segment a-b towards b, to the band's edge at most, never past b.
    QPointF cut(const QPointF& a, const QPointF& b) const
    {
        if (a.x() != b.x())
            return a;
        if (a.y() < b.y())
            return {a.x(), std::max(a.y(), std::min(top, b.y()))};
        return {a.x(), std::min(a.y(), std::max(bottom, b.y()))};
    }
};

void strokeLines(QPainter& p, const QList<QLineF>& lines, const Band& band)
{
    for (const QLineF& line : lines)
        if (band.reaches(line.y1(), line.y2()))
            p.drawLine(QLineF(band.cut(line.p1(), line.p2()), band.cut(line.p2(), line.p1())));
}

void strokeElbows(QPainter& p, const QList<GraphElbow>& elbows, const Band& band)
{
    for (GraphElbow e : elbows) {
        const QRectF bounds = e.bounds();
        if (!band.reaches(bounds.top(), bounds.bottom()))
            continue;
        e.start = band.cut(e.start, e.bendStart);
        e.end = band.cut(e.end, e.bendEnd);
        p.drawPath(e.path());
    }
}

void strokeAll(QPainter& p, const TimelineGraphGeometry& g, Look look, const Band& band)
{
    p.setBrush(Qt::NoBrush);
    if (g.spine) {
        p.setPen(solidPen(Palette::border, look));
        strokeLines(p, {*g.spine}, band);
    }
    p.setPen(solidPen(Palette::idea.opacity(0.4), look));
    strokeLines(p, g.laneLines, band);
    strokeElbows(p, g.branchOffs, band);
    strokeElbows(p, g.rejoins, band);
    p.setPen(solidPen(Palette::success.opacity(0.5), look));
    strokeElbows(p, g.merges, band);
    p.setPen(stubPen(look));
    strokeLines(p, g.tossedStubs, band);
}

} // namespace

void paintTimelineGraph(QPainter& painter, const TimelineGraphGeometry& geometry, Look look)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    Band band;
    if (painter.hasClipping()) {
        const QRectF clip = painter.clipBoundingRect();
        band = {clip.top() - 2, clip.bottom() + 2};
    }
    strokeAll(painter, geometry, look, band);
    painter.restore();
}

void paintTimelineGraphBand(QPainter& painter, const TimelineGraphGeometry& geometry, Look look, const QRectF& target,
                            qreal contentTop)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(target, Qt::IntersectClip);
    painter.translate(target.left(), target.top() - contentTop);
    // A stroke reaches a little past its line (half its width).
    strokeAll(painter, geometry, look, Band{contentTop - 2, contentTop + target.height() + 2});
    painter.restore();
}
