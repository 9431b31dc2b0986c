#include "design/timeline/TimelineGeometry.h"

#include <algorithm>
#include <vector>

using TimelineLanes::laneX;
using TimelineLanes::spineX;

QPainterPath GraphElbow::path() const
{
    QPainterPath p(start);
    p.lineTo(bendStart);
    p.quadTo(control, bendEnd);
    p.lineTo(end);
    return p;
}

QRectF GraphElbow::bounds() const
{
    const qreal left = std::min({start.x(), bendStart.x(), control.x(), bendEnd.x(), end.x()});
    const qreal right = std::max({start.x(), bendStart.x(), control.x(), bendEnd.x(), end.x()});
    const qreal top = std::min({start.y(), bendStart.y(), control.y(), bendEnd.y(), end.y()});
    const qreal bottom = std::max({start.y(), bendStart.y(), control.y(), bendEnd.y(), end.y()});
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

bool TimelineGraphGeometry::isEmpty() const
{
    return !spine && laneLines.isEmpty() && branchOffs.isEmpty() && rejoins.isEmpty() && merges.isEmpty()
        && tossedStubs.isEmpty();
}

namespace {

struct Placed {
    const LayoutCommit* row;
    qreal anchor; // y of the dot centre
};

// Along the lane at x from `from` (above or below y), bending at y into the spine.
GraphElbow elbowIntoSpine(qreal x, qreal from, qreal y, qreal r)
{
    const qreal bend = from > y ? y + r : y - r;
    return {{x, from}, {x, bend}, {x, y}, {x - r, y}, {spineX, y}};
}

// Idea lanes, grouped by branch (or by lane number for rows without branch info) in order of appearance: the line
// of each lane, where it branches off the spine below and where it rejoins it above.
void addIdeaLanes(TimelineGraphGeometry& g, const std::vector<Placed>& placed, const std::vector<qreal>& mainAnchors,
                  qreal r)
{
    struct Group {
        qreal x;
        qreal first;
        qreal last;
        int rowCount;
    };
    QHash<QString, qsizetype> groupIndex;
    std::vector<Group> groups;
    for (const Placed& p : placed) {
        if (p.row->lane <= 0 || p.row->isTossedStub)
            continue;
        const QString key = p.row->branchInfo ? p.row->branchInfo->name
                                              : QStringLiteral("lane-") + QString::number(p.row->lane);
        const auto found = groupIndex.constFind(key);
        if (found == groupIndex.cend()) {
            groupIndex.insert(key, qsizetype(groups.size()));
            groups.push_back({laneX(p.row->lane), p.anchor, p.anchor, 1});
        } else {
            Group& group = groups[*found];
            group.last = p.anchor;
            ++group.rowCount;
        }
    }
    for (const Group& group : groups) {
        if (group.rowCount >= 2)
            g.laneLines.append(QLineF(group.x, group.first, group.x, group.last));
        // The main rows' anchors grow down the list: the nearest below and above are searched for.
        const auto below = std::upper_bound(mainAnchors.begin(), mainAnchors.end(), group.last);
        if (below != mainAnchors.end())
            g.branchOffs.append(elbowIntoSpine(group.x, group.last, *below, r));
        const auto above = std::lower_bound(mainAnchors.begin(), mainAnchors.end(), group.first);
        if (above != mainAnchors.begin()) {
            const qreal m = *(above - 1);
            g.rejoins.append({{spineX, m}, {group.x - r, m}, {group.x, m}, {group.x, m + r}, {group.x, group.first}});
        }
    }
}

} // namespace

TimelineGraphGeometry timelineGraphGeometry(const QList<LayoutCommit>& rows, const QList<CommitEntry>& commits,
                                            const TreeRowPositions& positions, const TimelineGraphInput& input)
{
    TimelineGraphGeometry g;
    const qreal r = input.elbowRadius;

    std::vector<Placed> placed;
    std::vector<qreal> mainAnchors; // anchors of the placed main-line rows, in row order
    for (const LayoutCommit& row : rows) {
        const auto top = positions.constFind(row.id);
        if (top == positions.cend())
            continue;
        const bool compact = row.isTossedStub || commits[row.entry].commitType().kind == CommitType::Kind::AutoSave;
        placed.push_back({&row, *top + (compact ? input.compactTitleOffset : input.titleOffset)});
        if (row.lane == 0)
            mainAnchors.push_back(placed.back().anchor);
    }
    if (placed.empty())
        return g;

    if (!mainAnchors.empty()) {
        const auto closing = positions.constFind(projectStartedRowId);
        const qreal end = closing != positions.cend() ? *closing + input.titleOffset
            : input.hasMoreCommits                    ? input.canvasHeight
                                                      : mainAnchors.back();
        g.spine = QLineF(spineX, mainAnchors.front(), spineX, end);
    }

    addIdeaLanes(g, placed, mainAnchors, r);

    // A merge keeps snapshots older than itself: its connector comes up from the newest row of that lane below.
    for (auto merge = placed.cbegin(); merge != placed.cend(); ++merge) {
        for (const GraphConnection& c : merge->row->connections) {
            if (c.type != GraphConnectionType::mergeLeft)
                continue;
            const qreal y = merge->anchor;
            const auto source = std::find_if(merge + 1, placed.cend(), [&](const Placed& p) {
                return p.row->lane == c.fromLane && p.anchor > y;
            });
            if (source != placed.cend())
                g.merges.append(elbowIntoSpine(laneX(c.fromLane), source->anchor, y, r));
        }
    }

    for (const Placed& p : placed) {
        if (!p.row->isTossedStub)
            continue;
        for (const GraphConnection& c : p.row->connections)
            if (c.type == GraphConnectionType::tossedStub)
                g.tossedStubs.append(QLineF(spineX, p.anchor, laneX(c.toLane), p.anchor));
    }
    return g;
}

TimelineGraphGeometry shiftedGraphGeometry(const TimelineGraphGeometry& geometry, qreal from, qreal by)
{
    if (by == 0)
        return geometry;
    const auto y = [&](qreal v) { return v >= from ? v + by : v; };
    const auto point = [&](const QPointF& p) { return QPointF(p.x(), y(p.y())); };
    const auto line = [&](const QLineF& l) { return QLineF(point(l.p1()), point(l.p2())); };
    const auto lines = [&](QList<QLineF>& list) {
        for (QLineF& l : list)
            l = line(l);
    };
    const auto elbows = [&](QList<GraphElbow>& list) {
        for (GraphElbow& e : list)
            e = {point(e.start), point(e.bendStart), point(e.control), point(e.bendEnd), point(e.end)};
    };
    TimelineGraphGeometry g = geometry;
    if (g.spine)
        g.spine = line(*g.spine);
    lines(g.laneLines);
    elbows(g.branchOffs);
    elbows(g.rejoins);
    elbows(g.merges);
    lines(g.tossedStubs);
    return g;
}
