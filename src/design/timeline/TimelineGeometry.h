#pragma once
#include "design/timeline/TimelineLayout.h"

#include <QHash>
#include <QtNumeric>
#include <QLineF>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QString>
#include <optional>

// The lines of the timeline graph in the coordinate space the rows share with the graph: y runs down the row
// column, x across the graph column. The dots are drawn by the rows (paintTimelineDot).

// Where the rows stand: the y of each row's top edge by its place among the rows laid out (NaN, or past the end,
// for a row not placed), and the top of the row that closes the timeline when it is placed.
struct TreeRowPositions {
    QList<qreal> tops;
    std::optional<qreal> projectStarted;
    qreal top(qsizetype row) const { return row < tops.size() ? tops[row] : qQNaN(); }
};
// The key of the row that closes the timeline.
inline const QString projectStartedRowId = QStringLiteral("__project_started__");

namespace TimelineLanes {
constexpr qreal spineX = 16;
constexpr qreal titleOffset = 16;        // dot centre below a standard row's top
constexpr qreal compactTitleOffset = 11; // the same for auto-save and tossed-idea stub rows
constexpr qreal elbowRadius = 10;

// 16 for the main line, then 40, 60, 80, ...
constexpr qreal laneX(int lane)
{
    return lane <= 0 ? spineX : 40 + (lane - 1) * 20;
}
} // namespace TimelineLanes

// A line, a quarter bend and a line: from `start` straight to `bendStart`, a quadratic curve through `control`
// to `bendEnd`, then straight to `end`.
struct GraphElbow {
    QPointF start;
    QPointF bendStart;
    QPointF control;
    QPointF bendEnd;
    QPointF end;
    QPainterPath path() const;
    QRectF bounds() const;
    bool operator==(const GraphElbow&) const = default;
};

struct TimelineGraphGeometry {
    std::optional<QLineF> spine;    // the main line
    QList<QLineF> laneLines;        // one per idea lane with two or more placed rows
    QList<GraphElbow> branchOffs;   // from an idea's oldest row down to the main row below it
    QList<GraphElbow> rejoins;      // from the main row above an idea to its newest row
    QList<GraphElbow> merges;       // from an idea's newest row below up into the merge row that keeps it
    QList<QLineF> tossedStubs;      // dashed, from the spine to a tossed idea's lane
    bool isEmpty() const;
    bool operator==(const TimelineGraphGeometry&) const = default;
};

struct TimelineGraphInput {
    bool hasMoreCommits = false; // the spine runs to the bottom edge when no closing row is placed
    qreal canvasHeight = 0;
    qreal titleOffset = TimelineLanes::titleOffset;
    qreal compactTitleOffset = TimelineLanes::compactTitleOffset;
    qreal elbowRadius = TimelineLanes::elbowRadius;
};

// The kind of each of `commits`, as the lines take them (an entry's kind decides how far below its row's top the
// dot sits).
QList<CommitType::Kind> commitKinds(const QList<CommitEntry>& commits);

// The lines for `rows` (laid out from commits of the `kinds`) placed at `positions`; a row without a position is
// left out entirely.
TimelineGraphGeometry timelineGraphGeometry(const QList<LayoutCommit>& rows, const QList<CommitType::Kind>& kinds,
                                            const TreeRowPositions& positions, const TimelineGraphInput& input);

// The lines of the graph kept to be continued: rows appended below the ones placed before (which keep their places)
// add to the lines without going over the rows above again.
class TimelineGraphLines {
public:
    // The lines of every row, as timelineGraphGeometry() gives them.
    void build(const QList<LayoutCommit>& rows, const QList<CommitType::Kind>& kinds, const TreeRowPositions& positions,
               const TimelineGraphInput& input);
    // The rows from `firstNew` on were appended below the rows before, which keep their places; `changed` rows
    // before it took new values. Gives the lines timelineGraphGeometry() gives for all the rows.
    void extend(const QList<LayoutCommit>& rows, const QList<CommitType::Kind>& kinds, const TreeRowPositions& positions,
                const TimelineGraphInput& input, qsizetype firstNew, const QList<qsizetype>& changed);
    const TimelineGraphGeometry& geometry() const { return m_geometry; }
    // Room for drawing the lines of `rows` rows, written once ahead, so that drawing them writes no fresh memory.
    void prepareRoom(qsizetype rows);

private:
    // What a row gives the lines: its lane, the idea it is grouped under, the lanes its merges come from.
    struct Look {
        int lane = 0;
        bool stub = false;
        QString group;
        QList<int> mergesFrom;
        bool operator==(const Look&) const = default;
    };
    static Look lookOf(const LayoutCommit& row);
    void add(const QList<LayoutCommit>& rows, const QList<CommitType::Kind>& kinds, const TreeRowPositions& positions,
             const TimelineGraphInput& input, qsizetype from);
    void compose(const TreeRowPositions& positions, const TimelineGraphInput& input);

    struct Group {
        qreal x;
        qreal first;
        qreal last;
        int rowCount;
    };
    struct Merge {
        qreal y;
        int fromLane;
        std::optional<GraphElbow> elbow; // none while no row of its lane is placed below
    };
    struct Placed {
        int lane;
        qreal anchor;
    };
    qsizetype m_rowCount = 0;
    std::vector<Placed> m_placed; // the rows add() placed, kept for their room
    QHash<qsizetype, Look> m_looks; // rows placed on an idea lane or with merges, by row
    std::vector<qreal> m_mainAnchors;
    QHash<QString, qsizetype> m_groupIndex;
    std::vector<Group> m_groups;
    std::vector<Merge> m_merges;
    QList<QLineF> m_tossedStubs;
    qreal m_elbowRadius = TimelineLanes::elbowRadius;
    TimelineGraphGeometry m_geometry;
};

// `geometry` with every point at or below `from` moved down by `by`: the lines as they are when every row from
// `from` on (and the canvas end) moves down by `by`, provided no row above `from` bends a line across it (a row's
// elbows stay within the row).
TimelineGraphGeometry shiftedGraphGeometry(const TimelineGraphGeometry& geometry, qreal from, qreal by);
