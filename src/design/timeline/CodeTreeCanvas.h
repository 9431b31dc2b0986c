#pragma once
#include "design/Palette.h"
#include "design/timeline/TimelineGeometry.h"

#include <QWidget>

class QPainter;

// Every line of the graph, in content coordinates (a whole-list canvas).
void paintTimelineGraph(QPainter& painter, const TimelineGraphGeometry& geometry, Look look);

// One row's share of the graph: the lines between `contentTop` and `contentTop` + `target`'s height, drawn into
// `target` (a delegate painting its row). Rows painted next to each other give the same pixels as the whole graph.
void paintTimelineGraphBand(QPainter& painter, const TimelineGraphGeometry& geometry, Look look, const QRectF& target,
                            qreal contentTop);

// The lines of the lane graph behind the timeline rows, placed with its origin at the origin of the rows' shared
// coordinates. It takes no mouse events, so clicks and hovering reach the rows below it in stacking order.
class CodeTreeCanvas : public QWidget {
    Q_OBJECT
public:
    explicit CodeTreeCanvas(QWidget* parent = nullptr);

    void setLayoutCommits(QList<LayoutCommit> rows);
    void setPositions(TreeRowPositions positions);
    void setHasMoreCommits(bool hasMore);
    void setOffsets(qreal titleOffset, qreal compactTitleOffset, qreal elbowRadius);
    // The highest lane, kept for the caller's graph column; the drawing does not read it.
    void setMaxLane(int lane) { m_maxLane = lane; }

    const QList<LayoutCommit>& layoutCommits() const { return m_rows; }
    const TreeRowPositions& positions() const { return m_positions; }
    int maxLane() const { return m_maxLane; }
    bool hasMoreCommits() const { return m_input.hasMoreCommits; }
    // The lines as drawn at the current size.
    const TimelineGraphGeometry& geometry() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void invalidate();

    QList<LayoutCommit> m_rows;
    TreeRowPositions m_positions;
    TimelineGraphInput m_input;
    int m_maxLane = 0;
    mutable std::optional<TimelineGraphGeometry> m_geometry;
    mutable int m_geometryHeight = 0; // the height the geometry was made for
};
