/*
 * Checks the timeline's lines and dots at two levels: the computed geometry as exact coordinates,
 * and the painted result as pixels on an image. The helpers build layout rows whose entries go
 * into one shared list, pair them with row tops looked up by id, and hand both to
 * timelineGraphGeometry. The geometry tests compare the returned lines, or shift them and compare
 * with a fresh layout. The paint tests draw that geometry, or a single dot, over the background
 * colour and sample chosen pixels. Rows must therefore be built before their geometry is asked
 * for, since the commit kinds are worked out from the shared list.
 */
#include "support/WidgetTestMain.h"
#include "design/ApplicationLook.h"
#include "design/Motion.h"
#include "design/timeline/TimelineGraph.h"
#include "design/timeline/TimelineDot.h"
#include "design/timeline/TimelineGeometry.h"

#include <QPainter>
#include <QtTest>

namespace {

using Kind = CommitType::Kind;

// The entries the rows below are laid out from; a row's entry stays where it was put.
QList<CommitEntry>& entries()
{
    // Shared by all tests of the run and only appended to, so an index handed to an earlier row
    // keeps pointing at the same entry. Ids may repeat in it, as several tests build their own
    // "m1".
    static QList<CommitEntry> list;
    return list;
}

// Adds a matching entry to the shared list as a side effect and links to it by index. An empty
// branch leaves branchInfo unset, which is how main rows and the lane without branch info are
// made.
LayoutCommit row(const QString& id, int lane, const QString& branch = {}, const QString& message = QStringLiteral("Work"))
{
    LayoutCommit r;
    r.id = id;
    CommitEntry e;
    e.id = id;
    e.message = message;
    entries().append(e);
    // Taken after the append, so it is the index of the entry just added.
    r.entry = entries().size() - 1;
    r.lane = lane;
    if (!branch.isEmpty())
        r.branchInfo = BranchInfo{branch, branch, BranchStatus::active, lane};
    return r;
}

// The id is "tossed-" plus the branch, so "idea/red" is placed under "tossed-idea/red" in the
// position tables. The connection runs from the main line, lane 0, out to the stub's own lane.
LayoutCommit stubRow(const QString& branch, int lane)
{
    LayoutCommit r = row(QStringLiteral("tossed-") + branch, lane, branch, QStringLiteral("Tossed: ") + branch);
    r.isTossedStub = true;
    r.connections = {{GraphConnectionType::tossedStub, 0, lane}};
    return r;
}

// Row tops by row id (the closing row under projectStartedRowId), as the cases write them.
using ById = QHash<QString, qreal>;

// The lines of `rows` placed where `byId` puts them.
TimelineGraphGeometry geometryOf(const QList<LayoutCommit>& rows, const ById& byId, const TimelineGraphInput& input)
{
    // The tops run parallel to the rows, one value for each in the same order. A row missing from
    // the table gets NaN, which stands for "not placed", since 0 is a valid top.
    TreeRowPositions positions;
    for (const LayoutCommit& r : rows)
        positions.tops.append(byId.value(r.id, qQNaN()));
    // The closing row is no LayoutCommit, so its top travels in a field of its own and is set only
    // when the case places it.
    if (byId.contains(projectStartedRowId))
        positions.projectStarted = byId.value(projectStartedRowId);
    return timelineGraphGeometry(rows, commitKinds(entries()), positions, input);
}

// Newest first: a kept idea with a row above its merge and its newest snapshot below it, an auto-save, a second idea with one row placed and
// one not, a tossed stub and a lane without branch info below every main row.
QList<LayoutCommit> sampleRows()
{
    QList<LayoutCommit> rows{row("t1", 3, "idea/big"),
                             row("m4", 0, {}, "Keep idea: Big"),
                             row("h2", 3, "idea/big"),
                             row("m3", 0, {}, "Auto-saved before switching"),
                             row("d2", 1, "idea/dark"),
                             row("d1", 1, "idea/dark"),
                             row("m2", 0),
                             stubRow("idea/red", 2),
                             row("m1", 0),
                             row("u1", 4)};
    // The merge row continues the main line and takes in lane 3, the lane of "idea/big".
    rows[1].connections = {{GraphConnectionType::straight, 0, 0}, {GraphConnectionType::mergeLeft, 3, 0}};
    return rows;
}

// Every row 40 apart, "d1" unplaced, the closing row below them all.
ById samplePositions()
{
    ById p;
    const QStringList ids{"t1", "m4", "h2", "m3", "d2", "", "m2", "tossed-idea/red", "m1", "u1"};
    // The empty string marks the slot of "d1". Later ids step back by one so that no gap is left:
    // "d2" is at 160 and "m2" at 200, not 240.
    for (int i = 0; i < ids.size(); ++i)
        if (!ids[i].isEmpty())
            p.insert(ids[i], 40 * (i < 5 ? i : i - 1));
    p.insert(projectStartedRowId, 360);
    return p;
}

// Lists the points in drawing order. In the expected values the third is the corner, and the
// second and fourth lie 10 before and after it: {80, 121}, {80, 131}, {70, 131}.
GraphElbow elbow(QPointF a, QPointF b, QPointF c, QPointF d, QPointF e)
{
    return {a, b, c, d, e};
}

// Starts opaque in the look's background, so translucent lines blend as over() computes and
// untouched pixels can be compared with that colour.
QImage canvas(int width, int height, Look look)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Palette::background.resolve(look));
    return image;
}

// `color` over the background at `opacity`, as the painter blends it.
QColor over(const AdaptiveColor& color, qreal opacity, Look look)
{
    const QColor top = color.resolve(look);
    const QColor bottom = Palette::background.resolve(look);
    // The colour's own alpha and the painting opacity multiply, then the usual source-over mix
    // applies to each channel.
    const qreal a = top.alphaF() * opacity;
    return QColor::fromRgbF(float(top.redF() * a + bottom.redF() * (1 - a)),
                            float(top.greenF() * a + bottom.greenF() * (1 - a)),
                            float(top.blueF() * a + bottom.blueF() * (1 - a)));
}

// Compares channel by channel to allow for rounding and antialiasing. Alpha is ignored, which is
// fine on opaque canvases.
bool near(const QColor& a, const QColor& b, int tolerance = 3)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

QString describe(const QColor& c)
{
    return QStringLiteral("rgb(%1,%2,%3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

} // namespace

class TestTimelineGraph : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void geometryByCoordinates()
    {
        // No more commits to load and a canvas 500 high. The height does not show in the spine,
        // which ends at the closing row.
        const TimelineGraphGeometry g = geometryOf(sampleRows(), samplePositions(), {false, 500});
        // Anchors: t1 16, m4 56, h2 96, m3 131 (auto-save), d2 176, m2 216, stub 251, m1 296, u1 336; closing 376.
        QCOMPARE(g.spine, QLineF(16, 56, 16, 376));
        // Joins the two rows of "idea/big". "d2" has no line because "d1" is unplaced, and "u1" is
        // alone on its lane.
        QCOMPARE(g.laneLines, (QList<QLineF>{{80, 16, 80, 96}}));
        // An idea leaves from the next main row below its lowest placed row: "h2" at 96 reaches
        // "m3" at 131, and "d2" at 176 reaches "m2" at 216. "u1" has no main row below it, so it
        // gets none.
        QCOMPARE(g.branchOffs, (QList<GraphElbow>{elbow({80, 96}, {80, 121}, {80, 131}, {70, 131}, {16, 131}),
                                                  elbow({40, 176}, {40, 206}, {40, 216}, {30, 216}, {16, 216})}));
        // The other end of an idea meets the nearest main row above its topmost row: "d2" meets
        // "m3", and "u1" meets "m1" at 296. "t1" stands above every main row and gets none.
        QCOMPARE(g.rejoins, (QList<GraphElbow>{elbow({16, 131}, {30, 131}, {40, 131}, {40, 141}, {40, 176}),
                                               elbow({16, 296}, {90, 296}, {100, 296}, {100, 306}, {100, 336})}));
        // Comes up from "h2", the nearest lane 3 row below the merge; "t1" is on that lane too but
        // lies above it.
        QCOMPARE(g.merges, (QList<GraphElbow>{elbow({80, 96}, {80, 66}, {80, 56}, {70, 56}, {16, 56})}));
        // A stub is one level line from the spine at x 16 to its lane at x 60, at its own anchor
        // height.
        QCOMPARE(g.tossedStubs, (QList<QLineF>{{16, 251, 60, 251}}));
    }

    void spineAndPlacement_data()
    {
        QTest::addColumn<QList<LayoutCommit>>("rows");
        QTest::addColumn<ById>("positions");
        QTest::addColumn<bool>("hasMore");
        QTest::addColumn<std::optional<QLineF>>("spine");
        QTest::addColumn<int>("laneLines");
        QTest::addColumn<int>("stubs");

        const QList<LayoutCommit> one{row("m1", 0)};
        const std::optional<QLineF> none;
        QTest::newRow("nothing placed") << sampleRows() << ById{} << true << none << 0 << 0;
        // The closing row can end a spine but not start one, so without a placed main row there is
        // none.
        QTest::newRow("only the closing row placed")
            << sampleRows() << ById{{projectStartedRowId, 10}} << true << none << 0 << 0;
        QTest::newRow("only idea rows: no spine")
            << sampleRows() << ById{{"t1", 0}, {"h2", 80}} << false << none << 1 << 0;
        // One main row gives a spine of no length, from its anchor at 20 + 16 = 36 to the same
        // point, which is still different from having no spine.
        QTest::newRow("single main row, nothing more") << one << ById{{"m1", 20}} << false
                                                       << std::optional(QLineF(16, 36, 16, 36)) << 0 << 0;
        QTest::newRow("single main row, more to load: to the bottom edge")
            << one << ById{{"m1", 20}} << true << std::optional(QLineF(16, 36, 16, 500)) << 0 << 0;
        QTest::newRow("closing row placed: it ends the spine even with more to load")
            << one << ById{{"m1", 20}, {projectStartedRowId, 100}} << true
            << std::optional(QLineF(16, 36, 16, 116)) << 0 << 0;
        QTest::newRow("stub without a position: no stub")
            << QList<LayoutCommit>{row("m1", 0), stubRow("idea/red", 1)} << ById{{"m1", 0}} << false
            << std::optional(QLineF(16, 16, 16, 16)) << 0 << 0;
    }

    void spineAndPlacement()
    {
        QFETCH(QList<LayoutCommit>, rows);
        QFETCH(ById, positions);
        QFETCH(bool, hasMore);
        QFETCH(std::optional<QLineF>, spine);
        QFETCH(int, laneLines);
        QFETCH(int, stubs);
        const auto g = geometryOf(rows, positions, {hasMore, 500});
        QCOMPARE(g.spine, spine);
        QCOMPARE(g.laneLines.size(), laneLines);
        QCOMPARE(g.tossedStubs.size(), stubs);
        // With nothing placed the whole geometry must report itself empty, not just the three
        // parts compared above.
        if (positions.isEmpty())
            QVERIFY(g.isEmpty());
    }

    void ideaCurvesNeedMainRows_data()
    {
        QTest::addColumn<QStringList>("order"); // ids top to bottom, 40 apart
        QTest::addColumn<int>("branchOffs");
        QTest::addColumn<int>("rejoins");
        // "i1" is both the top and the bottom row of its idea, so both curves start from it and no
        // stretch is left for a lane line.
        QTest::newRow("single idea row between main rows: both curves, no lane line") << QStringList{"m2", "i1", "m1"} << 1 << 1;
        QTest::newRow("idea below every main row: no branch-off") << QStringList{"m2", "m1", "i1"} << 0 << 1;
        QTest::newRow("idea above every main row: no rejoin") << QStringList{"i1", "m2", "m1"} << 1 << 0;
    }

    void ideaCurvesNeedMainRows()
    {
        QFETCH(QStringList, order);
        QFETCH(int, branchOffs);
        QFETCH(int, rejoins);
        QList<LayoutCommit> rows;
        ById positions;
        for (const QString& id : order) {
            rows.append(id.startsWith(QLatin1Char('i')) ? row(id, 1, "idea/a") : row(id, 0));
            // The size is read before the insert and so equals the row's index: 0, 40, 80.
            positions.insert(id, 40 * positions.size());
        }
        const auto g = geometryOf(rows, positions, {});
        QVERIFY(g.laneLines.isEmpty());
        QCOMPARE(g.branchOffs.size(), branchOffs);
        QCOMPARE(g.rejoins.size(), rejoins);
    }

    // The merge row "k" keeps lane 1: its connector comes up from the nearest row of that lane below it.
    void mergeConnectors_data()
    {
        QTest::addColumn<QStringList>("order"); // ids top to bottom, 40 apart; "i" rows are on lane 1
        QTest::addColumn<QList<GraphElbow>>("merges");
        // "i2" has its top at 80 and its anchor at 96, and the connector starts there rather than
        // at "i1" further down. It passes "m2" on its way up to the merge at 16.
        QTest::newRow("the idea's snapshots below the main line's")
            << QStringList{"k", "m2", "i2", "i1", "m1"}
            << QList<GraphElbow>{elbow({40, 96}, {40, 26}, {40, 16}, {30, 16}, {16, 16})};
        QTest::newRow("right below the merge") << QStringList{"m3", "k", "i1", "m1"}
                                               << QList<GraphElbow>{elbow({40, 96}, {40, 66}, {40, 56}, {30, 56}, {16, 56})};
        // The connection still names lane 1, but a connector is drawn only from a row below the
        // merge.
        QTest::newRow("a row of the lane only above the merge: none") << QStringList{"i1", "k", "m1"} << QList<GraphElbow>{};
        QTest::newRow("no row of the lane placed: none") << QStringList{"k", "m1"} << QList<GraphElbow>{};
    }

    void mergeConnectors()
    {
        QFETCH(QStringList, order);
        QFETCH(QList<GraphElbow>, merges);
        QList<LayoutCommit> rows;
        ById positions;
        for (const QString& id : order) {
            // Ids starting with "i" become idea rows on lane 1. "k" gets a keep message as well as
            // the merge connection set below.
            rows.append(id.startsWith(QLatin1Char('i')) ? row(id, 1, "idea/a") : row(id, 0, {}, id == "k" ? "Keep idea: A" : "Work"));
            if (id == QLatin1String("k"))
                rows.last().connections = {{GraphConnectionType::straight, 0, 0}, {GraphConnectionType::mergeLeft, 1, 0}};
            positions.insert(id, 40 * positions.size());
        }
        QCOMPARE(geometryOf(rows, positions, {}).merges, merges);
    }


    // A row that grows moves every row below it: the lines moved as a whole are the lines placed again.
    void shiftedGeometryIsTheGeometryPlacedAgain_data()
    {
        QTest::addColumn<QString>("firstMoved"); // the first row that moves down
        QTest::addColumn<qreal>("by");
        QTest::addColumn<bool>("closed");
        for (bool closed : {true, false}) {
            const char* end = closed ? "closed" : "more below";
            // "t1" is left out because it is the topmost row; each of the others leaves at least
            // one row in place, so some lines have to stretch and not merely slide.
            for (const char* id : {"m4", "h2", "m3", "d2", "m2", "tossed-idea/red", "m1", "u1"})
                QTest::addRow("%s moves, %s", id, end) << QString::fromLatin1(id) << qreal(37) << closed;
            // An empty id means that no commit row moves, just the lower end of the spine.
            QTest::addRow("only the end moves, %s", end) << QString() << qreal(12) << closed;
        }
    }

    void shiftedGeometryIsTheGeometryPlacedAgain()
    {
        QFETCH(QString, firstMoved);
        QFETCH(qreal, by);
        QFETCH(bool, closed);
        const QList<LayoutCommit> rows = sampleRows();
        ById placed = samplePositions();
        TimelineGraphInput input;
        input.hasMoreCommits = !closed;
        input.canvasHeight = 400;
        if (!closed)
            placed.remove(projectStartedRowId);
        // For the end alone, the limit is the closing row's top at 360 or, with more to load, 390:
        // below the last anchor at 336 and above the canvas edge at 400, so the spine's end is all
        // that lies past it.
        const qreal from = firstMoved.isEmpty() ? (closed ? placed.value(projectStartedRowId) : 390) : placed.value(firstMoved);
        ById moved = placed;
        // Includes the closing row when it is placed, since it is in the same table. Rows above
        // the limit keep their tops.
        for (auto it = moved.begin(); it != moved.end(); ++it)
            if (*it >= from)
                *it += by;
        TimelineGraphInput movedInput = input;
        // The canvas grows with the rows; an open spine runs to its bottom edge and so must end at
        // 437 when everything below moves by 37.
        movedInput.canvasHeight += by;
        const TimelineGraphGeometry expected = geometryOf(rows, moved, movedInput);
        // Guards the comparison: if these lists were empty, it would pass without testing elbows
        // or stubs.
        QVERIFY(!expected.merges.isEmpty() && !expected.tossedStubs.isEmpty() && !expected.rejoins.isEmpty());
        // Lines that cross the limit must stretch. When "m3" moves from 120 by 37, the branch-off
        // of "h2" still starts at 96 while its corner goes from 131 to 168.
        QCOMPARE(shiftedGraphGeometry(geometryOf(rows, placed, input), from, by), expected);
    }
    // A delegate paints each row's band on its own; together they must give the whole canvas, pixel for pixel.
    void rowBandsPaintTheWholeGraph_data()
    {
        QTest::addColumn<Look>("look");
        QTest::newRow("light") << Look::light;
        QTest::newRow("dark") << Look::dark;
    }

    // Paints the graph once whole and once in bands, then compares the two. The pixel checks after
    // that use the whole image, so they hold for the bands as well.
    void rowBandsPaintTheWholeGraph()
    {
        QFETCH(Look, look);
        const auto g = geometryOf(sampleRows(), samplePositions(), {false, 400});
        QImage whole = canvas(120, 400, look);
        {
            QPainter p(&whole);
            paintTimelineGraph(p, g, look);
        }
        // Rows of a list: 40 high, drawn at x 7 of a viewport scrolled by 13.
        QImage rowsImage = canvas(127, 400, look);
        {
            // The painter lives in a block of its own so that it has finished with the image
            // before pixels are read from it.
            QPainter p(&rowsImage);
            for (int top = 0; top < 400; top += 40)
                paintTimelineGraphBand(p, g, look, QRectF(7, top - 13, 120, 40), top);
            // One more row, past the end of the canvas. It starts just below the compared area, so
            // it could alter the result only by painting outside its own rectangle.
            paintTimelineGraphBand(p, g, look, QRectF(7, 387, 120, 40), 400);
        }
        // Canvas y 13 is viewport y 0, which leaves 400 - 13 = 387 common rows. The first 7
        // columns are the list's margin.
        QCOMPARE(rowsImage.copy(7, 0, 120, 387), whole.copy(0, 13, 120, 387));

        // The spine in the border colour, an idea lane at 0.4, the merge at 0.5, a dashed stub.
        const QColor spine = whole.pixelColor(15, 100);
        QVERIFY2(near(spine, Palette::border.resolve(look), 1), qPrintable(describe(spine)));
        // At y 30 the lane line is alone. From 66 down to 96 the merge connector runs over the
        // same x, and the two colours would mix.
        const QColor lane = whole.pixelColor(79, 30);
        QVERIFY2(near(lane, over(Palette::idea, 0.4, look)), qPrintable(describe(lane)));
        // On the level run of the merge connector, which reaches the spine along y 56.
        const QColor merge = whole.pixelColor(40, 55);
        QVERIFY2(near(merge, over(Palette::success, 0.5, look)), qPrintable(describe(merge)));
        const QColor background = Palette::background.resolve(look);
        QVERIFY(whole.pixelColor(18, 250) != background);  // dash 16-20
        QCOMPARE(whole.pixelColor(21, 250).rgb(), background.rgb()); // gap 20-23
        QVERIFY(whole.pixelColor(24, 250) != background);  // dash 23-27
    }

    // Rows without a closing row and with more to load: the spine runs past the last commit to the
    // bottom of the canvas and follows its height.
    void wholeGraph()
    {
        const QList<LayoutCommit> rows{row("m2", 0), row("i1", 1, "idea/a"), row("m1", 0)};
        const ById positions{{"m2", 0}, {"i1", 40}, {"m1", 80}};
        TimelineGraphInput input;
        input.hasMoreCommits = true;
        input.canvasHeight = 300;
        const TimelineGraphGeometry geometry = geometryOf(rows, positions, input);
        QCOMPARE(geometry.spine, QLineF(16, 16, 16, 300));

        QImage shot(120, 300, QImage::Format_ARGB32_Premultiplied);
        shot.fill(Palette::background.resolve(Look::dark));
        {
            QPainter p(&shot);
            paintTimelineGraph(p, geometry, Look::dark);
        }
        // Far below the last anchor at 96, so it is the spine's extension that is sampled.
        QVERIFY(near(shot.pixelColor(15, 290), Palette::border.resolve(Look::dark), 1));
        // Sits on the upright part of the branch-off from "i1", between its anchor at 56 and the
        // curve that starts at 86. Curves share the 0.4 of lane lines.
        QVERIFY(near(shot.pixelColor(39, 70), over(Palette::idea, 0.4, Look::dark)));

        // The same rows on a lower canvas: only the spine's end may change.
        input.canvasHeight = 200;
        QCOMPARE(geometryOf(rows, positions, input).spine, QLineF(16, 16, 16, 200));
    }

    // The fields of a spec are lane, kind, newest and stub. The rows show which one decides first:
    // stub, then a special kind, then the lane, and newest only for regular commits on the main
    // line.
    void dotColours_data()
    {
        QTest::addColumn<TimelineDotSpec>("spec");
        QTest::addColumn<AdaptiveColor>("color");
        QTest::newRow("stub, whatever its kind") << TimelineDotSpec{2, Kind::IdeaKept, true, true} << Palette::ideaMuted;
        QTest::newRow("idea started") << TimelineDotSpec{1, Kind::IdeaStarted, false, false} << Palette::idea;
        QTest::newRow("idea kept") << TimelineDotSpec{0, Kind::IdeaKept, true, false} << Palette::success;
        QTest::newRow("idea tossed") << TimelineDotSpec{0, Kind::IdeaTossed, false, false} << Palette::ideaMuted;
        QTest::newRow("auto-save, even newest") << TimelineDotSpec{0, Kind::AutoSave, true, false} << Palette::borderStrong;
        QTest::newRow("regular on an idea lane") << TimelineDotSpec{3, Kind::Regular, true, false} << Palette::idea;
        QTest::newRow("regular newest on the main line") << TimelineDotSpec{0, Kind::Regular, true, false} << Palette::accent;
        QTest::newRow("regular older on the main line") << TimelineDotSpec{0, Kind::Regular, false, false} << Palette::borderStrong;
    }

    void dotColours()
    {
        QFETCH(TimelineDotSpec, spec);
        QFETCH(AdaptiveColor, color);
        QCOMPARE(timelineDotColor(spec), color);
    }

    // A row's dot by pixels, the row's top-left corner at (0, 0) on the background.
    void dotPixels_data()
    {
        // A pixel is judged by its centre. (20, 15) has its centre at (20.5, 15.5), about 4.5 from
        // (16, 16) and so in the ring from 4 to 6; (18, 15) is about 2.5 away, in the white
        // between ring and filled centre.
        QTest::addColumn<TimelineDotSpec>("spec");
        QTest::addColumn<qreal>("hover");
        QTest::addColumn<Look>("look");
        QTest::addColumn<QList<QPoint>>("colour");     // pixels in the dot colour
        QTest::addColumn<QList<QPoint>>("white");      // pixels of the white disc
        QTest::addColumn<QList<QPoint>>("halo");       // pixels of the hover halo
        QTest::addColumn<QList<QPoint>>("background"); // pixels left alone

        // Standard dot centred at (16, 16): ring 4-6 from the centre, filled centre 2, halo none.
        QTest::newRow("newest commit: accent ring with a filled centre")
            << TimelineDotSpec{0, Kind::Regular, true, false} << 0.0 << Look::light
            << QList<QPoint>{{15, 15}, {20, 15}, {15, 11}} << QList<QPoint>{{18, 15}} << QList<QPoint>{}
            << QList<QPoint>{{23, 15}, {15, 8}};
        // Without a filled centre the middle pixel turns white; the dark look shows that the disc
        // is white there too.
        QTest::newRow("older commit: hollow ring")
            << TimelineDotSpec{0, Kind::Regular, false, false} << 0.0 << Look::dark
            << QList<QPoint>{{20, 15}} << QList<QPoint>{{15, 15}, {18, 15}} << QList<QPoint>{}
            << QList<QPoint>{{23, 15}};
        // Hovered: ring 5.25-7.75, centre 3.5, halo 10.
        QTest::newRow("hovered: larger, filled, with a halo")
            << TimelineDotSpec{0, Kind::Regular, false, false} << 1.0 << Look::light
            << QList<QPoint>{{15, 15}, {18, 15}, {22, 15}} << QList<QPoint>{{20, 15}} << QList<QPoint>{{24, 15}}
            << QList<QPoint>{{27, 15}};
        // Compact dot centred at (16, 11): ring 2.5-4.5, centre 1.5 (2 while hovered).
        QTest::newRow("auto-save: compact and hollow")
            << TimelineDotSpec{0, Kind::AutoSave, false, false} << 0.0 << Look::light
            << QList<QPoint>{{19, 10}} << QList<QPoint>{{15, 10}} << QList<QPoint>{} << QList<QPoint>{{15, 17}, {21, 10}};
        // The middle pixel (15, 10) changes from white to the dot colour, which is what sets
        // hovered apart from the resting row above.
        QTest::newRow("auto-save hovered: filled centre")
            << TimelineDotSpec{0, Kind::AutoSave, false, false} << 1.0 << Look::dark
            << QList<QPoint>{{15, 10}, {20, 10}} << QList<QPoint>{{18, 10}} << QList<QPoint>{} << QList<QPoint>{};
        // Lane 1 is centred at x 40, and the main line's place at x 16 must stay bare.
        QTest::newRow("idea start on lane 1: filled")
            << TimelineDotSpec{1, Kind::IdeaStarted, false, false} << 0.0 << Look::light
            << QList<QPoint>{{39, 15}, {44, 15}} << QList<QPoint>{{42, 15}} << QList<QPoint>{}
            << QList<QPoint>{{15, 15}};
    }

    void dotPixels()
    {
        QFETCH(TimelineDotSpec, spec);
        QFETCH(qreal, hover);
        QFETCH(Look, look);
        QFETCH(QList<QPoint>, colour);
        QFETCH(QList<QPoint>, white);
        QFETCH(QList<QPoint>, halo);
        QFETCH(QList<QPoint>, background);
        QImage image = canvas(60, 32, look);
        {
            QPainter p(&image);
            paintTimelineDot(p, spec, hover, look, {0, 0});
        }
        const AdaptiveColor token = timelineDotColor(spec);
        // A failed check returns from this lambda alone, so the groups after it are still compared
        // and reported.
        auto expect = [&](const QList<QPoint>& points, const QColor& expected) {
            for (const QPoint& pt : points) {
                const QColor actual = image.pixelColor(pt);
                QVERIFY2(near(actual, expected), qPrintable(QStringLiteral("(%1,%2): %3, expected %4")
                                                                .arg(pt.x()).arg(pt.y()).arg(describe(actual), describe(expected))));
            }
        };
        expect(colour, token.resolve(look));
        expect(white, Qt::white);
        // The halo is the dot's own colour at 0.15 over the background, not a colour of its own.
        expect(halo, over(token, 0.15, look));
        expect(background, Palette::background.resolve(look));
    }

    void stubCrossAndStartMarker()
    {
        QImage image = canvas(80, 32, Look::light);
        {
            QPainter p(&image);
            // Hover is at its full value, so the bare pixels below also show that a stub gets no
            // halo.
            paintTimelineDot(p, {2, Kind::Regular, false, true}, 1.0, Look::light, {0, 0});
        }
        // A cross at (60, 11): its arms cross the centre and reach the corners, with no ring or disc around it.
        const QColor background = Palette::background.resolve(Look::light);
        QVERIFY(image.pixelColor(59, 10) != background);
        // Up and to the left of the centre, on one of the diagonals.
        QVERIFY(image.pixelColor(58, 9) != background);
        // This pixel and the next two are about 4.5 from the centre but off the diagonals, where a
        // ring or halo would show.
        QCOMPARE(image.pixelColor(60, 6).rgb(), background.rgb());
        QCOMPARE(image.pixelColor(64, 10).rgb(), background.rgb());
        QCOMPARE(image.pixelColor(59, 15).rgb(), background.rgb());

        QImage start = canvas(40, 32, Look::dark);
        {
            QPainter p(&start);
            paintProjectStartedDot(p, Look::dark, {0, 0});
        }
        // Centre, ring and the white between them, at the same pixels as the newest commit's dot.
        QVERIFY(near(start.pixelColor(15, 15), Palette::accent.resolve(Look::dark)));
        QVERIFY(near(start.pixelColor(20, 15), Palette::accent.resolve(Look::dark)));
        QVERIFY(near(start.pixelColor(18, 15), Qt::white));
    }
};

VK_WIDGET_TEST_MAIN(TestTimelineGraph)
#include "test_timelinegraph.moc"
