// The timeline's lane layout over long made-up histories (30 ideas: open, collapsed, kept and tossed), the graph
// lines for a visible window of rows and for every row, and the painting of a window row by row.
#include "BenchSupport.h"
#include "design/timeline/TimelineGraph.h"
#include "design/timeline/TimelineGeometry.h"
#include "design/timeline/TimelineLayout.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The input for one run: the first four arguments of computeLayout. The branches and toss records
// refer to entries by the ids in commits, so the four belong together.
struct History {
    QList<CommitEntry> commits; // newest first
    QList<GitService::BranchTip> branches;
    QList<TossedIdea> tossed;
    QSet<QString> collapsed;
};

// `total` commits; 30 ideas of 20 commits each start at even intervals. Ideas 0-9 stay open, 10-14 are open and
// collapsed, 15-24 are kept (merged and deleted), 25-29 are tossed (deleted, with a toss record).
History makeHistory(int total)
{
    constexpr int ideas = 30;
    constexpr int ideaLength = 20;
    History h;
    QList<CommitEntry> oldestFirst;
    oldestFirst.reserve(total);
    const QDateTime start(QDate(2020, 1, 1), QTime(9, 0), Qt::UTC);
    // The entry's number is its position in the list, and the id comes back by value, so the tips
    // held below stay valid while the list grows.
    auto add = [&](const QString& message, QList<QString> parents) {
        oldestFirst.append(Bench::madeUpEntry(int(oldestFirst.size()), message, std::move(parents), start, 60));
        oldestFirst.back().authorName = QStringLiteral("Sam");
        return oldestFirst.back().id;
    };

    QString mainTip = add(QStringLiteral("First snapshot"), {});
    // Dividing by one more than the number of ideas leaves room after the last one: for 25,000
    // entries the spacing is 806, so idea 0 starts at entry 806 and idea 29 at 24,180.
    const int spacing = (total - 1) / (ideas + 1);
    int idea = 0;
    QString ideaTip;
    int ideaCommits = 0;
    QString forkPoint;
    while (oldestFirst.size() < total) {
        const int n = int(oldestFirst.size());
        if (ideaCommits == 0 && idea < ideas && n >= (idea + 1) * spacing) {
            forkPoint = mainTip;
            ideaTip = add(QStringLiteral("Started exploring: Idea %1").arg(idea), {mainTip});
            ideaCommits = 1;
            continue;
        }
        // Even positions go to the running idea and odd ones to main, so both lanes run side by
        // side: an idea started at entry 806 takes its last step at 844.
        if (ideaCommits > 0 && n % 2 == 0) {
            if (ideaCommits < ideaLength) {
                ideaTip = add(QStringLiteral("Idea %1 step %2").arg(idea).arg(ideaCommits), {ideaTip});
                ++ideaCommits;
                continue;
            }
            const QString branch = QStringLiteral("idea/idea-%1").arg(idea);
            if (idea < 15) {
                // An open idea gets a branch at its tip and no merge.
                h.branches.append({branch, ideaTip});
                if (idea >= 10)
                    h.collapsed.insert(branch);
            } else if (idea < 25) {
                // Main is the first parent and the idea the second; no branch is recorded for it.
                mainTip = add(QStringLiteral("Keep idea: Idea %1").arg(idea), {mainTip, ideaTip});
            } else {
                // No branch points at these entries any more; the record carries where the idea
                // left main and its last entry.
                h.tossed.append({QStringLiteral("Idea %1").arg(idea), branch, forkPoint, ideaTip, start});
            }
            // An open or tossed idea adds no entry here, so this step is what moves the loop on:
            // the same position is looked at again and becomes a main snapshot.
            ++idea;
            ideaCommits = 0;
            continue;
        }
        mainTip = add(QStringLiteral("Snapshot %1").arg(n), {mainTip});
    }
    // Main's tip is known only now that the loop is done; it goes in front of the ideas.
    h.branches.prepend({QStringLiteral("main"), mainTip});
    h.commits.reserve(oldestFirst.size());
    for (auto it = oldestFirst.crbegin(); it != oldestFirst.crend(); ++it)
        h.commits.append(*it);
    return h;
}

} // namespace

int main()
{
    constexpr qreal rowHeight = 40;
    for (const int total : {25'000, 50'000, 100'000}) {
        const History h = makeHistory(total);
        QList<LayoutCommit> rows;
        const double layoutMs = Bench::bestOf(5, [&] { rows = computeLayout(h.commits, h.branches, h.tossed, h.collapsed); });
        int ideaRows = 0;
        int stubs = 0;
        int lanes = 0;
        for (const LayoutCommit& r : rows) {
            // Lane 0 and the stubs are left out; the comparison adds 1 or 0.
            ideaRows += r.lane > 0 && !r.isTossedStub;
            stubs += r.isTossedStub;
            // The highest lane number, so a history on lane 0 alone gives 0.
            lanes = std::max(lanes, r.lane);
        }
        std::printf("computeLayout, %d entries: %.1f ms (%.2f us per entry; %lld rows, %d on idea lanes, %d stubs, "
                    "%d lanes)\n",
                    total, layoutMs, layoutMs * 1000 / total, qlonglong(rows.size()), ideaRows, stubs, lanes);
        // The graph and painting are measured on the largest history only.
        if (total != 100'000)
            continue;

        // A visible window of 30 rows in the middle of the history.
        const QList<CommitType::Kind> kinds = commitKinds(h.commits);
        TreeRowPositions window;
        const qsizetype first = rows.size() / 2;
        // The list has one entry per row, so rows outside the window need a value too: NaN stands
        // for a row without a position.
        window.tops.fill(qQNaN(), rows.size());
        // Tops are measured from the start of the whole list, not of the window: row 50,000 would
        // lie at 2,000,000.
        for (qsizetype i = first; i < first + 30; ++i)
            window.tops[i] = i * rowHeight;
        TimelineGraphGeometry windowGeometry;
        const double windowMs = Bench::bestOf(5, [&] {
            windowGeometry = timelineGraphGeometry(rows, kinds, window, {true, rows.size() * rowHeight});
        });
        std::printf("graph geometry, 30-row window of %lld rows: %.2f ms\n", qlonglong(rows.size()), windowMs);

        // Every row placed, as a list that knows all its row positions.
        TreeRowPositions all;
        all.tops.reserve(rows.size());
        for (qsizetype i = 0; i < rows.size(); ++i)
            all.tops.append(i * rowHeight);
        TimelineGraphGeometry fullGeometry;
        const double fullMs = Bench::bestOf(5, [&] {
            fullGeometry = timelineGraphGeometry(rows, kinds, all, {true, rows.size() * rowHeight});
        });
        std::printf("graph geometry, all %lld rows placed: %.1f ms (%lld lane lines, %lld curves, %lld merges)\n",
                    qlonglong(rows.size()), fullMs, qlonglong(fullGeometry.laneLines.size()),
                    qlonglong(fullGeometry.branchOffs.size() + fullGeometry.rejoins.size()),
                    qlonglong(fullGeometry.merges.size()));

        // A delegate painting the 30 rows of the window, each its own band of the full graph.
        QImage image(300, int(30 * rowHeight), QImage::Format_ARGB32_Premultiplied);
        const double paintMs = Bench::bestOf(5, [&] {
            QPainter p(&image);
            // Each band is drawn at its place in the image, while the last argument is the row's
            // top in the full graph: for i = 2 the band covers 80 to 120 in the image and starts
            // at (first + 2) * 40 in the graph.
            for (qsizetype i = 0; i < 30; ++i)
                paintTimelineGraphBand(p, fullGeometry, Look::light, QRectF(0, i * rowHeight, 300, rowHeight),
                                       (first + i) * rowHeight);
        });
        std::printf("painting 30 row bands of the full graph: %.2f ms\n", paintMs);
    }
    return 0;
}
