#pragma once
#include "design/Palette.h"
#include "design/timeline/TimelineGeometry.h"

#include <QRectF>

class QPainter;

// Every line of the graph, in content coordinates (a whole-list canvas).
void paintTimelineGraph(QPainter& painter, const TimelineGraphGeometry& geometry, Look look);

// One row's share of the graph: the lines between `contentTop` and `contentTop` + `target`'s height, drawn into
// `target` (a delegate painting its row). Rows painted next to each other give the same pixels as the whole graph.
void paintTimelineGraphBand(QPainter& painter, const TimelineGraphGeometry& geometry, Look look, const QRectF& target,
                            qreal contentTop);
