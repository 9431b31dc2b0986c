/*
 * Turns laid-out rows and their top edges into the spine, lane lines and elbows of the timeline
 * graph. add() walks the rows and records dot heights (anchors), idea groups, merges and stubs;
 * compose() then makes the geometry from those records. build() starts from nothing and adds every
 * row, while extend() adds just the appended ones, or falls back to build() when earlier rows no
 * longer match. Rows must come in order from top to bottom, because the searches rely on anchors
 * that grow down the list.
 */
#include "design/timeline/TimelineGeometry.h"

#include <algorithm>
#include <cmath>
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

// Includes the control point: a quadratic curve stays within the hull of its three points, so the
// box holds the whole elbow. Pen width is not counted.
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

// Along the lane at x from `from` (above or below y), bending at y into the spine.
GraphElbow elbowIntoSpine(qreal x, qreal from, qreal y, qreal r)
{
    // The bend starts on the side the line comes from. With x = 40, from = 100, y = 50 and r = 10
    // the points are (40,100), (40,60), (40,50), (30,50) and (16,50).
    const qreal bend = from > y ? y + r : y - r;
    return {{x, from}, {x, bend}, {x, y}, {x - r, y}, {spineX, y}};
}

} // namespace

QList<CommitType::Kind> commitKinds(const QList<CommitEntry>& commits)
{
    QList<CommitType::Kind> kinds;
    kinds.reserve(commits.size());
    // Keeps the order of `commits`, since add() finds a row's kind by the row's `entry` index.
    for (const CommitEntry& commit : commits)
        kinds.append(commit.commitType().kind);
    return kinds;
}

TimelineGraphGeometry timelineGraphGeometry(const QList<LayoutCommit>& rows, const QList<CommitType::Kind>& kinds,
                                            const TreeRowPositions& positions, const TimelineGraphInput& input)
{
    TimelineGraphLines lines;
    lines.build(rows, kinds, positions, input);
    return lines.geometry();
}

// Gathers what extend() compares to tell whether a changed row still gives the same lines. The
// group stays empty for main-line rows and stubs, which keeps them out of the idea lanes.
TimelineGraphLines::Look TimelineGraphLines::lookOf(const LayoutCommit& row)
{
    Look look;
    look.lane = row.lane;
    look.stub = row.isTossedStub;
    // Idea rows are grouped by branch (or by lane number for rows without branch info).
    if (row.lane > 0 && !row.isTossedStub)
        look.group = row.branchInfo ? row.branchInfo->name : QStringLiteral("lane-") + QString::number(row.lane);
    for (const GraphConnection& c : row.connections)
        if (c.type == GraphConnectionType::mergeLeft)
            look.mergesFrom.append(c.fromLane);
    return look;
}

void TimelineGraphLines::build(const QList<LayoutCommit>& rows, const QList<CommitType::Kind>& kinds,
                               const TreeRowPositions& positions, const TimelineGraphInput& input)
{
    // The lists keep their room: lines drawn again for as many rows write no fresh memory.
    std::vector<qreal> anchors = std::move(m_mainAnchors);
    std::vector<Placed> placed = std::move(m_placed);
    *this = {};
    // add() appends to the anchors, so old ones must go; it clears `placed` itself.
    anchors.clear();
    m_mainAnchors = std::move(anchors);
    m_placed = std::move(placed);
    m_mainAnchors.reserve(std::size_t(rows.size()));
    add(rows, kinds, positions, input, 0);
    compose(positions, input);
}

void TimelineGraphLines::prepareRoom(qsizetype rows)
{
    if (m_placed.capacity() >= std::size_t(rows))
        return;
    m_placed.clear();
    // Resizing writes every element, where reserve() would only allocate. The clear() after it
    // keeps the capacity, and the old contents can go because add() starts by clearing them.
    m_placed.resize(std::size_t(rows));
    m_placed.clear();
}

void TimelineGraphLines::extend(const QList<LayoutCommit>& rows, const QList<CommitType::Kind>& kinds,
                                const TreeRowPositions& positions, const TimelineGraphInput& input,
                                qsizetype firstNew, const QList<qsizetype>& changed)
{
    // A row above that changed what it gives the lines (a lane, a merge's line) moves lines above the page.
    bool same = firstNew == m_rowCount && firstNew <= rows.size() && input.elbowRadius == m_elbowRadius;
    // Continuing needs the new rows to start exactly where the last call ended and the same elbow
    // radius, as finished merge elbows are stored with the old one. A row missing from m_looks
    // compares as a default Look, which equals a plain main-line row.
    for (qsizetype i = 0; same && i < changed.size(); ++i) {
        const qsizetype r = changed[i];
        same = r < firstNew && m_looks.value(r) == lookOf(rows[r]) && !(rows[r].isTossedStub);
    }
    if (!same) {
        build(rows, kinds, positions, input);
        return;
    }
    add(rows, kinds, positions, input, firstNew);
    compose(positions, input);
}

// Places the rows from `from` on, below those placed before.
void TimelineGraphLines::add(const QList<LayoutCommit>& rows, const QList<CommitType::Kind>& kinds,
                             const TreeRowPositions& positions, const TimelineGraphInput& input, qsizetype from)
{
    m_elbowRadius = input.elbowRadius;
    std::vector<Placed>& placed = m_placed;
    // Holds this call's rows only; the merge search below depends on that.
    placed.clear();
    placed.reserve(std::size_t(rows.size() - from));
    const std::size_t mergesBefore = m_merges.size();
    std::vector<std::size_t> mergeAt; // where each new merge's row stands among `placed`
    for (qsizetype r = from; r < rows.size(); ++r) {
        const LayoutCommit& row = rows[r];
        const qreal top = positions.top(r);
        if (std::isnan(top))
            continue;
        const bool compact = row.isTossedStub || kinds[row.entry] == CommitType::Kind::AutoSave;
        // A row with its top at 100 has its anchor at 116, or at 111 when compact, with the
        // default offsets.
        const qreal anchor = top + (compact ? input.compactTitleOffset : input.titleOffset);
        placed.push_back({row.lane, anchor});
        if (row.lane == 0)
            m_mainAnchors.push_back(anchor);
        Look look = lookOf(row);
        if (!look.group.isEmpty()) {
            const auto found = m_groupIndex.constFind(look.group);
            if (found == m_groupIndex.cend()) {
                m_groupIndex.insert(look.group, qsizetype(m_groups.size()));
                m_groups.push_back({laneX(row.lane), anchor, anchor, 1});
            } else {
                Group& group = m_groups[*found];
                // Rows come top to bottom, so `first` stays at the group's topmost row and `last`
                // follows the lowest so far, also across extend() calls.
                group.last = anchor;
                ++group.rowCount;
            }
        }
        for (const int lane : std::as_const(look.mergesFrom)) {
            m_merges.push_back({anchor, lane, std::nullopt});
            mergeAt.push_back(placed.size() - 1);
        }
        if (row.isTossedStub) {
            for (const GraphConnection& c : row.connections)
                if (c.type == GraphConnectionType::tossedStub)
                    m_tossedStubs.append(QLineF(spineX, anchor, laneX(c.toLane), anchor));
        }
        // Plain main-line rows are not stored, which keeps the hash small; extend() reads their
        // absence as the default.
        if (!look.group.isEmpty() || !look.mergesFrom.isEmpty())
            m_looks.insert(r, std::move(look));
    }
    m_rowCount = rows.size();

    // A merge keeps snapshots older than itself: its connector comes up from the newest row of that lane below.
    // Merges placed before whose lane had no row below them look among the new rows.
    for (std::size_t m = 0; m < m_merges.size(); ++m) {
        Merge& merge = m_merges[m];
        // Rows added later lie further down, so an elbow already found still leads to the nearest
        // row.
        if (merge.elbow)
            continue;
        // An earlier merge searches all the new rows, a new one starts just after its own row.
        // With three earlier merges, m = 4 reads mergeAt[1]. Without a match the elbow stays empty
        // and the next extend() tries again.
        const std::size_t start = m < mergesBefore ? 0 : mergeAt[m - mergesBefore] + 1;
        for (std::size_t p = start; p < placed.size(); ++p) {
            if (placed[p].lane == merge.fromLane && placed[p].anchor > merge.y) {
                merge.elbow = elbowIntoSpine(laneX(merge.fromLane), placed[p].anchor, merge.y, input.elbowRadius);
                break;
            }
        }
    }
}

// The lines from what the rows placed gave.
void TimelineGraphLines::compose(const TreeRowPositions& positions, const TimelineGraphInput& input)
{
    TimelineGraphGeometry& g = m_geometry;
    // Composed afresh each time, because appended rows can lengthen the spine and lanes and give
    // an idea its first main row below.
    g = {};
    const qreal r = m_elbowRadius;
    if (!m_mainAnchors.empty()) {
        // The closing row's dot comes first, then the canvas bottom while more commits exist, then
        // the last main dot. A closing row at 400 ends the spine at 416 with the default offset.
        const qreal end = positions.projectStarted ? *positions.projectStarted + input.titleOffset
            : input.hasMoreCommits                    ? input.canvasHeight
                                                      : m_mainAnchors.back();
        g.spine = QLineF(spineX, m_mainAnchors.front(), spineX, end);
    }
    // Each idea lane's line, where it branches off the spine below and where it rejoins it above; the main rows'
    // anchors grow down the list, so the nearest below and above are searched for.
    for (const Group& group : m_groups) {
        if (group.rowCount >= 2)
            g.laneLines.append(QLineF(group.x, group.first, group.x, group.last));
        // Finds the first main anchor strictly below the group. With main anchors 16, 76 and 136
        // and an idea from 46 to 106, the branch-off goes to 136 and the rejoin to 16; the 76
        // between them plays no part. Without a main row on one side, that elbow is left out.
        const auto below = std::upper_bound(m_mainAnchors.begin(), m_mainAnchors.end(), group.last);
        if (below != m_mainAnchors.end())
            g.branchOffs.append(elbowIntoSpine(group.x, group.last, *below, r));
        const auto above = std::lower_bound(m_mainAnchors.begin(), m_mainAnchors.end(), group.first);
        if (above != m_mainAnchors.begin()) {
            const qreal m = *(above - 1);
            // The mirrored elbow, walked from the spine outwards: for the rejoin above, with x =
            // 40 and r = 10, it runs (16,16), (30,16), (40,16), (40,26), (40,46).
            g.rejoins.append({{spineX, m}, {group.x - r, m}, {group.x, m}, {group.x, m + r}, {group.x, group.first}});
        }
    }
    for (const Merge& merge : m_merges)
        if (merge.elbow)
            g.merges.append(*merge.elbow);
    g.tossedStubs = m_tossedStubs;
}

TimelineGraphGeometry shiftedGraphGeometry(const TimelineGraphGeometry& geometry, qreal from, qreal by)
{
    if (by == 0)
        return geometry;
    // Points exactly at `from` move too. Each end is moved on its own, so a line across the
    // boundary stretches: a spine from 16 to 500 with from = 200 and by = 30 becomes 16 to 530.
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
