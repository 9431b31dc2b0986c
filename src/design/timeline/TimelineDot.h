#pragma once
#include "design/Palette.h"
#include "git/GitRecords.h"

#include <QPointF>

class QPainter;

// The mark of one timeline row: which row it is, not how far a hover has gone.
struct TimelineDotSpec {
    int lane = 0;
    CommitType::Kind commitType = CommitType::Kind::Regular;
    bool isLatest = false;
    bool isTossedStub = false;
    bool operator==(const TimelineDotSpec&) const = default;
};

// Everything the dot draws, relative to the row's top-left corner. `hover` runs from 0 (resting) to 1 (hovered);
// values between are the frames of the hover animation.
struct TimelineDotShape {
    bool isCross = false;       // a tossed idea's stub: only a small cross
    QPointF centre;
    AdaptiveColor color = Palette::borderStrong;
    qreal haloSize = 0;         // square the halo fills
    qreal haloOpacity = 0;
    qreal diameter = 0;         // white disc and ring
    qreal ringWidth = 0;
    qreal centreDiameter = 0;
    qreal centreOpacity = 0;
    bool operator==(const TimelineDotShape&) const = default;
};

AdaptiveColor timelineDotColor(const TimelineDotSpec& spec);
TimelineDotShape timelineDotShape(const TimelineDotSpec& spec, qreal hover);

// Draws a row's dot with the row's top-left corner at `rowTopLeft`.
void paintTimelineDot(QPainter& painter, const TimelineDotSpec& spec, qreal hover, Look look, QPointF rowTopLeft);
// The accent dot on the spine of the row that closes the timeline.
void paintProjectStartedDot(QPainter& painter, Look look, QPointF rowTopLeft);
