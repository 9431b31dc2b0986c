// The timeline's lane graph for a few made-up histories: rows painted one by one as a list delegate paints them,
// and one history drawn with the canvas and dot widgets.
#include "Gallery.h"

#include "design/Palette.h"
#include "design/Typography.h"
#include "design/timeline/TimelineGraph.h"
#include "design/timeline/TimelineDot.h"
#include "design/timeline/TimelineLayout.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// Turns hand-written commit histories into timeline graphs without needing a repository. samples()
// supplies commits, branch tips, tossed ideas and folded branches; place() runs the layout and
// stacks the rows from top to bottom; DelegatePanel computes the graph's geometry once and then
// paints each row's band, dot and text. The lists in Placed run in step, so one index means the
// same row in all of them. Row height and text style both depend on isCompact(), which keeps them
// in agreement.
struct Sample {
    QString title;
    QList<CommitEntry> commits;
    QList<GitService::BranchTip> branches;
    QList<TossedIdea> tossed;
    QSet<QString> collapsed;
    bool hasMore = false;
    QString hovered; // id of the row under the pointer
};

// The id also serves as the full hash, so parents are given as the ids of other entries. The first
// parent continues the line and a second one marks a merge.
CommitEntry entry(const QString& id, const QString& message, QList<QString> parents)
{
    CommitEntry e;
    e.id = id;
    e.fullHash = id;
    e.message = message;
    e.parentHashes = std::move(parents);
    return e;
}

QList<Sample> samples()
{
    Sample kept{QStringLiteral("Kept idea, open idea, tossed idea"), {}, {}, {}, {}, false, QStringLiteral("a1b2c05")};
    // Commits are listed newest first. a1b2c06 has two parents: a1b2c05 on the main line and
    // a1b2c04, the last commit of the kept idea.
    kept.commits = {entry("a1b2c09", "Dark colours for the menu", {"a1b2c08"}),
                    entry("a1b2c08", "Started exploring: Dark Mode", {"a1b2c07"}),
                    entry("a1b2c07", "Contact form", {"a1b2c06"}),
                    entry("a1b2c06", "Keep idea: New Home Page", {"a1b2c05", "a1b2c04"}),
                    entry("a1b2c05", "About page", {"a1b2c02"}),
                    entry("a1b2c04", "Bigger header", {"a1b2c03"}),
                    entry("a1b2c03", "Started exploring: New Home Page", {"a1b2c02"}),
                    entry("a1b2c02", "Auto-saved before switching", {"a1b2c01"}),
                    entry("a1b2c01", "First snapshot", {})};
    // main ends at a1b2c07, so the two newer commits belong to the dark mode idea alone, which is
    // still open.
    kept.branches = {{"main", "a1b2c07"}, {"idea/dark-mode", "a1b2c09"}};
    // A tossed idea has no commits of its own in the list: a1b2c01 is a listed commit, while
    // f00d001 is not.
    kept.tossed = {{QStringLiteral("Red Buttons"), QStringLiteral("idea/red-buttons"), QStringLiteral("a1b2c01"),
                    QStringLiteral("f00d001"), QDateTime::currentDateTimeUtc()}};

    Sample side{QStringLiteral("Ideas side by side"), {}, {}, {}, {}, false, {}};
    // b000007 and b000008 both start from b000006, and their follow-ups alternate in the list, so
    // two open ideas have to run next to each other. Further down, b000005 merges a third.
    side.commits = {entry("b000010", "Bolder logo", {"b000008"}),
                    entry("b000009", "Slower slideshow", {"b000007"}),
                    entry("b000008", "Started exploring: New Logo", {"b000006"}),
                    entry("b000007", "Started exploring: Slideshow", {"b000006"}),
                    entry("b000006", "Price list for spring", {"b000005"}),
                    entry("b000005", "Keep idea: Gallery", {"b000004", "b000003"}),
                    entry("b000004", "Spelling", {"b000001"}),
                    entry("b000003", "Gallery grid", {"b000002"}),
                    entry("b000002", "Started exploring: Gallery", {"b000001"}),
                    entry("b000001", "First snapshot", {})};
    side.branches = {{"main", "b000006"}, {"idea/slideshow", "b000009"}, {"idea/new-logo", "b000010"}};

    Sample folded{QStringLiteral("Folded idea, Edition, more to load"), {}, {}, {}, {}, true, QStringLiteral("c000004")};
    // The last entry names c000000 as its parent, which isn't in the list. That fits `hasMore`:
    // the history continues beyond what has been loaded.
    folded.commits = {entry("c000009", "Spring sale banner", {"c000008"}),
                      entry("c000008", "Fix footer", {"c000003"}),
                      entry("c000007", "Map colours", {"c000006"}),
                      entry("c000006", "Map zoom", {"c000005"}),
                      entry("c000005", "Map pins", {"c000004"}),
                      entry("c000004", "Started exploring: Store Map", {"c000003"}),
                      entry("c000003", "Edition 2 prices", {"c000002"}),
                      entry("c000002", "Paused your work on Store Map", {"c000001"}),
                      entry("c000001", "Opening hours", {"c000000"})};
    folded.branches = {{"main", "c000008"}, {"release/spring", "c000009"}, {"idea/store-map", "c000007"}};
    // The value has to match a branch name in `branches`. The folded idea covers c000004 to
    // c000007.
    folded.collapsed = {QStringLiteral("idea/store-map")};
    return {kept, side, folded};
}

constexpr qreal standardRow = 52;
constexpr qreal compactRow = 30;

// Tossed stubs and auto-saves get the low row with a single line of text. place() and
// paintRowText() must both ask this function, or the text would no longer fit the row height.
bool isCompact(const LayoutCommit& row, const CommitEntry& entry)
{
    return row.isTossedStub || entry.commitType().kind == CommitType::Kind::AutoSave;
}

// `closingTop` is the y just below the last row, where the closing row begins, and `height`
// includes that row.
struct Placed {
    QList<LayoutCommit> rows;
    QList<CommitEntry> entries; // what each row shows
    TreeRowPositions positions;
    QList<qreal> heights;
    qreal closingTop = 0;
    qreal height = 0;
    qreal spineWidth = 0;
};

Placed place(const Sample& s)
{
    Placed p;
    p.rows = computeLayout(s.commits, s.branches, s.tossed, s.collapsed);
    qreal y = 0;
    int maxLane = 0;
    for (const LayoutCommit& row : p.rows) {
        // `row.entry` is an index into one of two lists: the tossed ideas for a stub, the commits
        // for any other row. The flag has to be checked first, or the index would pick from the
        // wrong list.
        p.entries.append(row.isTossedStub ? tossedStubEntry(s.tossed[row.entry]) : s.commits[row.entry]);
        p.positions.tops.append(y);
        p.heights.append(isCompact(row, p.entries.back()) ? compactRow : standardRow);
        // Two standard rows followed by a compact one get the tops 0, 52 and 104, and y ends at
        // 134.
        y += p.heights.back();
        maxLane = std::max(maxLane, row.lane);
    }
    p.closingTop = y;
    // The start of the project has a position only when the whole history is loaded; otherwise it
    // stays unset and no closing dot is painted.
    if (!s.hasMore)
        p.positions.projectStarted = y;
    // One standard row is added whether or not there is more to load. With y at 134 the height is
    // 186.
    p.height = y + standardRow;
    // The widest lane in use decides where the text starts, so all titles line up, even beside
    // rows that use fewer lanes.
    p.spineWidth = TimelineLanes::laneX(maxLane) + 14;
    return p;
}

void paintRowText(QPainter& p, const QWidget* w, const LayoutCommit& row, const CommitEntry& entry, qreal top,
                  qreal left, qreal width)
{
    const bool compact = isCompact(row, entry);
    const qreal baseline = compact ? TimelineLanes::compactTitleOffset : TimelineLanes::titleOffset;
    QFont font = (compact ? Typography::caption : Typography::bodySemibold).font();
    font.setItalic(row.isTossedStub);
    p.setFont(font);
    p.setPen((compact ? Palette::textTertiary : Palette::textPrimary).in(w));
    // The box is 18 high and starts 9 above the offset, so the title is centred on it.
    p.drawText(QRectF(left, top + baseline - 9, width, 18), Qt::AlignLeft | Qt::AlignVCenter, entry.message);
    if (compact)
        return;
    p.setFont(Typography::caption.font());
    p.setPen(Palette::textTertiary.in(w));
    // A row with branch information shows the branch's display name before the id; other rows show
    // the id alone.
    const QString detail = row.branchInfo ? row.branchInfo->displayName + QStringLiteral(" · ") + row.id : row.id;
    p.drawText(QRectF(left, top + baseline + 8, width, 16), Qt::AlignLeft | Qt::AlignVCenter, detail);
}

// A timeline whose rows each paint their share of the graph, their dot and their text, as a delegate does.
class DelegatePanel : public QWidget {
public:
    explicit DelegatePanel(const Sample& sample)
        : m_sample(sample)
        , m_placed(place(sample))
    {
        TimelineGraphInput input;
        input.hasMoreCommits = sample.hasMore;
        // With a complete history the canvas runs one row further, so the line can reach the
        // closing dot. With more to load it ends at the last row.
        input.canvasHeight = m_placed.closingTop + (sample.hasMore ? 0 : standardRow);
        // The geometry is computed once for the whole graph, as the sample doesn't change
        // afterwards. Painting then only takes out the part that each row needs.
        m_geometry = timelineGraphGeometry(m_placed.rows, commitKinds(m_sample.commits), m_placed.positions, input);
        setFixedSize(320, int(m_placed.height));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const Look look = lookOf(this);
        for (qsizetype i = 0; i < m_placed.rows.size(); ++i) {
            const LayoutCommit& row = m_placed.rows[i];
            const qreal top = m_placed.positions.tops[i];
            const QRectF rect(0, top, width(), m_placed.heights[i]);
            const bool hovered = row.id == m_sample.hovered;
            // The highlight goes down first, so that the graph, the dot and the text are painted
            // over it.
            if (hovered) {
                p.setPen(Qt::NoPen);
                p.setBrush(Palette::surface.in(this));
                p.drawRoundedRect(rect.adjusted(2, 0, -2, 0), 8, 8);
            }
            paintTimelineGraphBand(p, m_geometry, look, rect, top);
            // The third value marks the top row, which is the newest commit.
            paintTimelineDot(p, {row.lane, m_placed.entries[i].commitType().kind, i == 0, row.isTossedStub}, hovered ? 1 : 0,
                             look, rect.topLeft());
            // Set after the graph and the dot, so only a stub's text is dimmed. It has to go back
            // to 1 afterwards, or the following rows would be faded too.
            p.setOpacity(row.isTossedStub ? 0.5 : 1);
            // The text starts 12 to the right of the spine and is 16 narrower than the remaining
            // space, which leaves a margin of 4: in a panel 320 wide it ends at 316.
            paintRowText(p, this, row, m_placed.entries[i], top, m_placed.spineWidth + 12, width() - m_placed.spineWidth - 16);
            p.setOpacity(1);
        }
        // The closing row is not among the placed rows, so its band, dot and label are painted
        // separately, and only when the history is complete.
        if (!m_sample.hasMore) {
            const QRectF closing(0, m_placed.closingTop, width(), standardRow);
            paintTimelineGraphBand(p, m_geometry, look, closing, closing.top());
            paintProjectStartedDot(p, look, closing.topLeft());
            p.setFont(Typography::caption.font());
            p.setPen(Palette::textTertiary.in(this));
            p.drawText(QRectF(m_placed.spineWidth + 12, closing.top() + 7, 200, 18), Qt::AlignLeft | Qt::AlignVCenter,
                       QStringLiteral("Project started"));
        }
    }

private:
    Sample m_sample;
    Placed m_placed;
    TimelineGraphGeometry m_geometry;
};

QWidget* titled(const QString& title, QWidget* panel)
{
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto* label = new QWidget;
    // The title takes its width from the panel, so the panel must have its final size before it is
    // passed in.
    label->setFixedSize(panel->width(), 20);
    layout->addWidget(label);
    layout->addWidget(panel);
    layout->addStretch();
    // The title is painted by a small child so it follows the page's look.
    struct Title : QWidget {
        QString text;
        void paintEvent(QPaintEvent*) override
        {
            QPainter p(this);
            p.setFont(Typography::captionSemibold.font());
            p.setPen(Palette::textSecondary.in(this));
            p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, text);
        }
    };
    auto* t = new Title;
    t->text = title;
    t->setParent(label);
    // The title is not in a layout, so its geometry is set by hand. Once is enough, because its
    // parent has a fixed size.
    t->setGeometry(label->rect());
    return box;
}

VK_GALLERY_PAGE("design-timeline-graph", [](const GalleryContext&) -> QWidget* {
    auto* page = new QWidget;
    auto* layout = new QHBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(28);
    const QList<Sample> all = samples();
    // Each panel keeps its own copy of the sample, so it doesn't matter that the list goes away
    // when this function returns.
    for (const Sample& s : all)
        layout->addWidget(titled(s.title, new DelegatePanel(s)));
    return page;
});

} // namespace
