/*
 * Decides how a timeline row's dot looks and paints it. timelineDotShape() turns the spec and
 * hover progress into plain numbers relative to the row's corner, taking its colour from
 * timelineDotColor(); paintTimelineDot() resolves that colour for the look, adds the row's
 * position and draws. Keeping the shape apart from the painter lets it be compared without
 * drawing. The closing row's dot skips this path and uses fixed sizes.
 */
#include "design/timeline/TimelineDot.h"

#include "design/timeline/TimelineGeometry.h"

#include <QPainter>
#include <QPainterPath>

using Kind = CommitType::Kind;

// The first match wins: stub, then commit kind, then lane, then latest. A latest auto-save
// therefore keeps the border colour, and a latest regular commit on lane 2 gets the idea colour,
// not the accent.
AdaptiveColor timelineDotColor(const TimelineDotSpec& spec)
{
    if (spec.isTossedStub)
        return Palette::ideaMuted;
    switch (spec.commitType) {
    case Kind::IdeaStarted:
        return Palette::idea;
    case Kind::IdeaKept:
        return Palette::success;
    case Kind::IdeaTossed:
        return Palette::ideaMuted;
    case Kind::AutoSave:
        return Palette::borderStrong;
    case Kind::Regular:
        break;
    }
    if (spec.lane >= 1)
        return Palette::idea;
    return spec.isLatest ? Palette::accent : Palette::borderStrong;
}

TimelineDotShape timelineDotShape(const TimelineDotSpec& spec, qreal hover)
{
    TimelineDotShape shape;
    shape.color = timelineDotColor(spec);
    const qreal x = TimelineLanes::laneX(spec.lane);
    if (spec.isTossedStub) {
        shape.isCross = true;
        shape.centre = {x, TimelineLanes::compactTitleOffset};
        // The sizes and opacities stay 0, so hovering changes nothing on a stub.
        return shape;
    }
    const bool compact = spec.commitType == Kind::AutoSave;
    const qreal radius = compact ? 3.5 : 5;
    const qreal grow = 1.5 * hover;
    // These are the default offsets of TimelineGraphInput too, which puts the dots on the graph's
    // lines.
    shape.centre = {x, compact ? TimelineLanes::compactTitleOffset : TimelineLanes::titleOffset};
    shape.haloSize = compact ? 17 : 20;
    shape.haloOpacity = 0.15 * hover;
    // Grows from 10 to 13 on hover, or from 7 to 10 for an auto-save.
    shape.diameter = 2 * (radius + grow);
    shape.ringWidth = 2 + 0.5 * hover;
    // max(3, 2 × (R + h) − 6) at rest (h = 0) and hovered (h = 1.5), in between while the hover animates
    const qreal restingCentre = std::max<qreal>(3, 2 * radius - 6);
    const qreal hoveredCentre = std::max<qreal>(3, 2 * (radius + 1.5) - 6);
    // A standard centre goes from 4 to 7, and is 5.5 at half hover. An auto-save's goes from 3,
    // where the minimum replaces 1, to 4.
    shape.centreDiameter = restingCentre + (hoveredCentre - restingCentre) * hover;
    const bool filled = spec.isLatest || spec.commitType == Kind::IdeaStarted || spec.commitType == Kind::IdeaKept;
    // Other dots are hollow at rest and their centre fades in with the hover.
    shape.centreOpacity = filled ? 1 : hover;
    return shape;
}

namespace {

void fillCircle(QPainter& p, QPointF centre, qreal diameter, const QColor& color)
{
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(centre, diameter / 2, diameter / 2);
}

QColor withOpacity(QColor color, qreal opacity)
{
    // Scales the alpha the colour already has, so a translucent palette colour stays
    // proportionally fainter.
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

} // namespace

void paintTimelineDot(QPainter& painter, const TimelineDotSpec& spec, qreal hover, Look look, QPointF rowTopLeft)
{
    const TimelineDotShape shape = timelineDotShape(spec, hover);
    const QColor color = shape.color.resolve(look);
    const QPointF centre = rowTopLeft + shape.centre;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (shape.isCross) {
        // The bold cross of a 7-point glyph, drawn as two strokes so that it stays crisp at this size.
        constexpr qreal arm = 2.5;
        QPen cross(withOpacity(color, 0.5), 1.4, Qt::SolidLine, Qt::RoundCap);
        painter.setPen(cross);
        QPainterPath strokes(centre + QPointF(-arm, -arm)); // one path, so the crossing is not painted twice
        strokes.lineTo(centre + QPointF(arm, arm));
        strokes.moveTo(centre + QPointF(-arm, arm));
        strokes.lineTo(centre + QPointF(arm, -arm));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(strokes);
        painter.restore();
        return;
    }
    if (shape.haloOpacity > 0) {
        // The halo circle fills its square.
        fillCircle(painter, centre, shape.haloSize, withOpacity(color, shape.haloOpacity));
    }
    // Opaque white over the halo and the graph lines, so neither shows through a hollow dot.
    fillCircle(painter, centre, shape.diameter, Qt::white);
    QPen ring(color, shape.ringWidth);
    ring.setMiterLimit(10);
    painter.setPen(ring);
    painter.setBrush(Qt::NoBrush);
    // The pen straddles the disc's edge: diameter 10 with a ring of 2 measures 12 across.
    painter.drawEllipse(centre, shape.diameter / 2, shape.diameter / 2);
    if (shape.centreOpacity > 0)
        fillCircle(painter, centre, shape.centreDiameter, withOpacity(color, shape.centreOpacity));
    painter.restore();
}

void paintProjectStartedDot(QPainter& painter, Look look, QPointF rowTopLeft)
{
    const QColor accent = Palette::accent.resolve(look);
    const QPointF centre = rowTopLeft + QPointF(TimelineLanes::spineX, TimelineLanes::titleOffset);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Same sizes as a resting latest dot on the main line: disc 10, ring 2, centre 4.
    fillCircle(painter, centre, 10, Qt::white);
    QPen ring(accent, 2);
    ring.setMiterLimit(10);
    painter.setPen(ring);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, 5, 5);
    fillCircle(painter, centre, 4, accent);
    painter.restore();
}
