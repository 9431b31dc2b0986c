/*
 * Tests the timeline's layout, which gives the commits of a history their rows, lanes and
 * connections, and the graph lines drawn from those rows. Small helpers turn short strings into
 * commits, branches and tossed ideas, and rows back into text, so a table row reads as input and
 * expected output. The check functions take a layout done at once as the reference: a list
 * continued page by page, a part of a list, a narrowed part and extended lines must equal what
 * computeLayout() or timelineGraphGeometry() gives for the same commits. They report through
 * QTest::qFail(), which records a failure without leaving the test, so loops over many cases ask
 * QTest::currentTestFailed() before going on. The same histories feed several tests, joined by
 * made-up ones and ones read from git.
 */
#include "design/timeline/TimelineGeometry.h"
#include "design/timeline/TimelineLayout.h"
#include "git/GitIdeas.h"
#include "git/GitStatus.h"
#include "git/GitTimeline.h"
#include "support/GitFixture.h"

#include <QRandomGenerator>
#include <QtTest>
#include <functional>

namespace {

using Commits = QList<CommitEntry>;
using Branches = QList<GitService::BranchTip>;
using Tossed = QList<TossedIdea>;

// "id: message < parent parent" builds one commit.
CommitEntry c(const QString& spec)
{
    CommitEntry e;
    // The first colon ends the id and the last "<" begins the parents, so a message may hold
    // colons of its own: "i1: Started exploring: Dark Mode < m1" gives the id "i1" and the message
    // "Started exploring: Dark Mode".
    const qsizetype colon = spec.indexOf(QLatin1Char(':'));
    const qsizetype arrow = spec.lastIndexOf(QLatin1Char('<'));
    e.id = spec.left(colon).trimmed();
    // The full hash equals the id, so parents, branch tips and fork points in the specs can name a
    // commit by its short id.
    e.fullHash = e.id;
    // Without an arrow the length is -1, which takes the rest of the string. With one it is the
    // gap between the two marks: in "m2: Fix typo < m1" they stand at 2 and 13, and the 10
    // characters between them trim to "Fix typo".
    e.message = spec.mid(colon + 1, arrow < 0 ? -1 : arrow - colon - 1).trimmed();
    if (arrow >= 0)
        e.parentHashes = spec.mid(arrow + 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Commits built here share one moment, so their dates give no order; the order of the specs in
    // the list does.
    e.date = QDateTime(QDate(2026, 3, 4), QTime(10, 0), Qt::UTC);
    return e;
}

Commits history(const QStringList& specs)
{
    // The order of the specs is the order of the list, newest first in these tests, and a commit's
    // index here is what a row's `entry` refers to.
    Commits list;
    for (const QString& s : specs)
        list.append(c(s));
    return list;
}

// "name tip" pairs.
Branches branches(const QStringList& specs)
{
    Branches list;
    for (const QString& s : specs) {
        // The split is at single spaces and just the first two pieces are used, so a branch name
        // can't contain a space and a spec without a tip would index past the end of `parts`.
        const QStringList parts = s.split(QLatin1Char(' '));
        list.append({parts[0], parts[1]});
    }
    return list;
}

TossedIdea tossed(const QString& name, const QString& branch, const QString& forkPoint)
{
    // The fixed hash and time reappear in the entry that tossedStubEntry() makes, where
    // rowsCarryTheirCommitAndBranchNames() compares them, so a change here has to be made there
    // too.
    return {name, branch, forkPoint, QStringLiteral("feedbee"), QDateTime(QDate(2026, 3, 5), QTime(9, 30), Qt::UTC)};
}

std::optional<BranchInfo> info(const char* name, const char* displayName, BranchStatus status, int lane)
{
    // Returned as an optional so that QCOMPARE can set it directly against a row's `branchInfo`,
    // which is empty for a row on the main line.
    return BranchInfo{QString::fromUtf8(name), QString::fromUtf8(displayName), status, lane};
}

QString connectionText(const GraphConnection& c)
{
    // Indexed by the enum's numeric value, so the names must stand in the order of
    // GraphConnectionType, and a new enumerator needs a name here or the lookup reads past the
    // array.
    static const char* names[] = {"straight", "forkRight", "mergeLeft", "tossedStub"};
    return QStringLiteral("%1(%2,%3)").arg(QLatin1String(names[int(c.type)])).arg(c.fromLane).arg(c.toLane);
}

QString statusText(BranchStatus s)
{
    // Whatever is neither active nor kept reads as "tossed", so a further status would show up
    // under that name.
    return s == BranchStatus::active ? QStringLiteral("active") : s == BranchStatus::kept ? QStringLiteral("kept") : QStringLiteral("tossed");
}

// One row as "id L<lane> <branch>/<status> conn conn", "-" for no branch, a leading "x" for a stub row.
QString rowText(const LayoutCommit& row)
{
    // For example, a stub of the branch "idea/b" in lane 2 reads "x tossed-idea/b L2 idea/b/tossed
    // tossedStub(0,2)". The connections follow in the order the row holds them, so a comparison of
    // texts also fixes that order.
    QStringList parts{(row.isTossedStub ? QStringLiteral("x ") : QString()) + row.id, QStringLiteral("L%1").arg(row.lane)};
    parts.append(row.branchInfo ? row.branchInfo->name + QLatin1Char('/') + statusText(row.branchInfo->status) : QStringLiteral("-"));
    for (const GraphConnection& conn : row.connections)
        parts.append(connectionText(conn));
    return parts.join(QLatin1Char(' '));
}

QStringList rowTexts(const QList<LayoutCommit>& rows)
{
    // Comparing lists of strings instead of rows makes a failed QCOMPARE show the first differing
    // row in readable form.
    QStringList list;
    for (const LayoutCommit& row : rows)
        list.append(rowText(row));
    return list;
}

// The rows that differ between two layouts of the same rows, by position.
QList<qsizetype> differingRows(const QList<LayoutCommit>& before, const QList<LayoutCommit>& after)
{
    // Rows are compared up to the end of the shorter list, so rows added at the end aren't counted
    // as changed; callers check those through `firstNew`. The result runs upward, and a reported
    // list of changes must have the same order to be equal.
    QList<qsizetype> rows;
    for (qsizetype r = 0; r < before.size() && r < after.size(); ++r)
        if (before[r] != after[r])
            rows.append(r);
    return rows;
}

// Lays `commits` out page by page (a first page of every size, or of the sizes `firsts`, then pages of 1, 2 and 5)
// and checks each step against the whole prefix laid out at once; the rows reported changed must be exactly those
// that changed. Returns whether a page gave a row above it the line of a merge it had not had.
bool checkContinued(const Commits& commits, const Branches& branchList, const Tossed& tossedIdeas,
                    const QList<qsizetype>& firsts = {})
{
    bool mergeLineFromBelow = false;
    // The first page runs up to one commit short of the list, so at least one append follows. A
    // list of no commits or one runs no step and passes.
    for (const qsizetype page : {1, 2, 5}) {
        for (qsizetype first = 1; first < commits.size(); ++first) {
            if (!firsts.isEmpty() && !firsts.contains(first))
                continue;
            // A new layout for each run, because append() goes on from what layOut() and earlier
            // appends left in `lanes`.
            LaneLayout lanes(branchList, tossedIdeas);
            QList<LayoutCommit> rows = lanes.layOut(commits.mid(0, first));
            // mid() stops at the end of the list, so the last page may be short: with 6 commits, a
            // first page of 1 and pages of 2, the appends bring 2, 2 and 1 commits.
            for (qsizetype from = first; from < commits.size(); from += page) {
                // Kept from before the append, since append() changes `rows` in place and the old
                // state is needed to tell which rows changed.
                const QList<LayoutCommit> before = rows;
                const LaneLayout::Appended appended = lanes.append(rows, commits.mid(from, page));
                const QString where = QStringLiteral("first page %1, pages of %2, from %3").arg(first).arg(page).arg(from);
                // The reference is a layout of the same prefix made from nothing, with no idea
                // collapsed. Checking it after each page, not just at the end, catches a wrong row
                // that a later page would put right.
                if (rows != computeLayout(commits.mid(0, from + page), branchList, tossedIdeas, {})) {
                    QTest::qFail(qPrintable(where + QStringLiteral(": not the whole layout")), __FILE__, __LINE__);
                    return false;
                }
                // New rows must begin right after the old ones, and `changed` must name the old
                // rows that differ: a missing index would leave a stale row with whoever relies on
                // the report, and an extra one also fails.
                if (appended.firstNew != before.size() || appended.changed != differingRows(before, rows)) {
                    QTest::qFail(qPrintable(where + QStringLiteral(": changed rows not reported")), __FILE__, __LINE__);
                    return false;
                }
                // Looks for an old row that had no mergeLeft connection before this page and has
                // one now, which shows that the history really made a page reach back to a merge
                // above it.
                for (const qsizetype r : appended.changed) {
                    const auto isMerge = [](const GraphConnection& c) { return c.type == GraphConnectionType::mergeLeft; };
                    if (std::any_of(rows[r].connections.cbegin(), rows[r].connections.cend(), isMerge)
                        && std::none_of(before[r].connections.cbegin(), before[r].connections.cend(), isMerge))
                        mergeLineFromBelow = true;
                }
            }
        }
    }
    return mergeLineFromBelow;
}

// Lays out the commits that `kept` picks as a part of the whole list's layout, at once and continued with pages
// of 1 and 2 of the whole (a first page of every size), and checks each step against computeLayout() of those
// commits alone (their entries named by position in the whole list); the rows reported changed must be exactly those that changed.
// The part is laid out with no room prepared, after a preparation left half done, after a whole one, or after one
// that followed a part laid out: a preparation changes no row.
enum class Prepared { none, half, whole, afterAPart };
void checkPart(const Commits& commits, const Branches& branchList, const Tossed& tossedIdeas,
               const std::function<bool(qsizetype)>& kept, const QString& name, Prepared prepared = Prepared::none)
{
    // Collected once, in rising order, as positions in the whole list. The two lambdas below cut
    // prefixes and pages out of it, so the part keeps the order of the whole.
    QList<qsizetype> positions;
    for (qsizetype i = 0; i < commits.size(); ++i)
        if (kept(i))
            positions.append(i);
    // The reference for the part up to `end`: just those commits laid out as a list of their own.
    // computeLayout() then numbers entries within the part, so they are mapped back: with
    // positions 1 and 3 picked, entry 1 becomes 3. A stub's `entry` is an index into the tossed
    // ideas and stays as it is.
    const auto partOf = [&](qsizetype end) {
        Commits part;
        QList<qsizetype> at;
        for (const qsizetype p : positions)
            if (p < end) {
                part.append(commits[p]);
                at.append(p);
            }
        // A part's rows name their entries by position in the whole list.
        QList<LayoutCommit> rows = computeLayout(part, branchList, tossedIdeas, {});
        for (LayoutCommit& row : rows)
            if (!row.isTossedStub)
                row.entry = at[row.entry];
        return rows;
    };
    // Positions picked from `from` up to but not including `end`. The list is empty when a page
    // holds none of the part's commits.
    const auto below = [&](qsizetype from, qsizetype end) {
        QList<qsizetype> list;
        for (const qsizetype p : positions)
            if (p >= from && p < end)
                list.append(p);
        return list;
    };
    for (const qsizetype page : {1, 2}) {
        // Unlike checkContinued(), this goes up to a first page holding the whole list, so a part
        // laid out in one go with no append after it is covered as well.
        for (qsizetype first = 1; first <= commits.size(); ++first) {
            // The part is made from `whole` after it has laid out its first page, and both go on
            // side by side, since the part's calls are given the whole's rows.
            LaneLayout whole(branchList, tossedIdeas);
            QList<LayoutCommit> wholeRows = whole.layOut(commits.mid(0, first));
            LaneLayout part(whole, LaneLayout::PartOf{});
            // One leftover row, so the comparison fails if layOutPart() adds to what it finds
            // instead of replacing it.
            QList<LayoutCommit> rows{LayoutCommit{}}; // storage left from before
            // Lays the part out once before the preparation, so that the preparation begins with
            // rows and lanes already in use.
            if (prepared == Prepared::afterAPart)
                part.layOutPart(rows, below(0, first), wholeRows);
            const qsizetype room = commits.size() + 3;
            // With 5 commits the room is 8 and the half step is 4, so one call leaves the
            // preparation unfinished. The other modes go forward by 1 at a time. As the room is at
            // least 4, a first step can't cover it in either case.
            const qsizetype step = prepared == Prepared::half ? (room + 1) / 2 : 1;
            // Room for more commits than there are takes more than one step.
            if (prepared != Prepared::none && part.preparePart(rows, room, step)) {
                QTest::qFail("a preparation of several steps ended at its first", __FILE__, __LINE__);
                return;
            }
            if (prepared == Prepared::whole || prepared == Prepared::afterAPart) {
                // The call in the condition does the work, so the body is empty; it ends when
                // preparePart() reports that it is done.
                while (!part.preparePart(rows, room, step)) {
                }
                // A finished preparation must offer exactly the room asked for and have emptied
                // `rows`, including the leftover row or the part laid out earlier.
                if (part.preparedRoom() != room || !rows.isEmpty()) {
                    QTest::qFail("the whole preparation left rows or less room", __FILE__, __LINE__);
                    return;
                }
            }
            // Runs in each of the four modes and must give the same rows in all of them, since
            // preparing is about room and not about the result.
            part.layOutPart(rows, below(0, first), wholeRows);
            const QString where = QStringLiteral("%1, first page %2, pages of %3, prepared %4")
                                      .arg(name)
                                      .arg(first)
                                      .arg(page)
                                      .arg(int(prepared));
            if (rows != partOf(first)) {
                QTest::qFail(qPrintable(where + QStringLiteral(": not the part laid out alone")), __FILE__, __LINE__);
                return;
            }
            for (qsizetype from = first; from < commits.size(); from += page) {
                // The whole takes the page first: appendPart() is handed positions inside this
                // page together with `wholeRows`, which must already include the page's rows.
                whole.append(wholeRows, commits.mid(from, page));
                const QList<LayoutCommit> before = rows;
                // When the page brings nothing for the part, the list of positions is empty and
                // the reference below stays the same, so the rows have to stay as they were and no
                // change may be reported.
                const LaneLayout::Appended appended = part.appendPart(rows, below(from, from + page), wholeRows);
                const QString step = where + QStringLiteral(", from %1").arg(from);
                if (rows != partOf(from + page)) {
                    QTest::qFail(qPrintable(step + QStringLiteral(": not the part laid out alone")), __FILE__, __LINE__);
                    return;
                }
                // The same demand as in checkContinued(), here on the part's own rows: `firstNew`
                // and `changed` are indices into `rows`, not into the whole list.
                if (appended.firstNew != before.size() || appended.changed != differingRows(before, rows)) {
                    QTest::qFail(qPrintable(step + QStringLiteral(": changed rows not reported")), __FILE__, __LINE__);
                    return;
                }
            }
        }
    }
}

// A part of the commits `mask` picks, laid out (and cut after its last row but one, as a search shows its first
// rows), then narrowed to other parts, smaller ones, ones not among its rows and ones that hold all of them (a
// shorter search's): the rows of each laid out alone.
void checkNarrowed(const Commits& commits, const Branches& branchList, const Tossed& tossedIdeas, quint32 mask)
{
    // Bit i of the mask picks the commit at position i, so 0b101 picks positions 0 and 2.
    const auto positionsOf = [&](quint32 picked) {
        QList<qsizetype> list;
        for (qsizetype i = 0; i < commits.size(); ++i)
            if (picked & (1u << i))
                list.append(i);
        return list;
    };
    // Lays out the picked commits by themselves and maps each commit row's entry back to its
    // position in the whole list, leaving stubs alone because their entry is an index into the
    // tossed ideas.
    const auto alone = [&](quint32 picked) {
        Commits part;
        const QList<qsizetype> at = positionsOf(picked);
        for (const qsizetype p : at)
            part.append(commits[p]);
        QList<LayoutCommit> rows = computeLayout(part, branchList, tossedIdeas, {});
        for (LayoutCommit& row : rows)
            if (!row.isTossedStub)
                row.entry = at[row.entry];
        return rows;
    };
    LaneLayout whole(branchList, tossedIdeas);
    // Laid out once and shared by the narrowings below, which are given the whole's rows but work
    // on a part of their own.
    const QList<LayoutCommit> wholeRows = whole.layOut(commits);
    // One bit for each commit, which needs fewer than 32 commits; partLayout() allows fewer than
    // 16. With no commits it is 0.
    const quint32 all = (1u << commits.size()) - 1;
    // For mask 0b1101 these are 0b1100 (its newest commit dropped), 0b0101 (even positions),
    // 0b0110 (which has position 1, not in the mask), 0b1101 again (position 0 was picked
    // already), 0b1111 (neighbours added) and the whole list. The mask 0 is fine too: 0 & (0 - 1)
    // is 0, as the subtraction wraps around in unsigned arithmetic.
    for (const quint32 narrower :
         {mask & (mask - 1), mask & 0x5555u, mask >> 1, (mask | 1u) & all, mask | (mask >> 1), all}) {
        for (const bool cut : {false, true}) {
            // A new part each time, so that one narrowing can't help or spoil the next.
            LaneLayout part(whole, LaneLayout::PartOf{});
            QList<LayoutCommit> rows;
            part.layOutPart(rows, positionsOf(mask), wholeRows);
            // Cutting the last row leaves `rows` shorter than what the part had laid out, and
            // narrowPart() must still give the full result. The check for empty rows is needed
            // because removeLast() may not be called on an empty list.
            if (cut && !rows.isEmpty())
                rows.removeLast();
            part.narrowPart(rows, positionsOf(narrower), wholeRows);
            if (rows != alone(narrower)) {
                QTest::qFail(qPrintable(QStringLiteral("part %1 narrowed to %2%3: not the part laid out alone")
                                            .arg(mask, 0, 2)
                                            .arg(narrower, 0, 2)
                                            .arg(cut ? QStringLiteral(", cut") : QString())),
                             __FILE__, __LINE__);
                return;
            }
        }
    }
}

// The lines of the graph continued page by page (first pages of 1, 2 and 4 rows, then pages of 1 and 3) equal, at
// each step, the lines of every row placed at once: each row 20 points below the one before, the rows above a page
// where they were.
void checkLines(const Commits& commits, const Branches& branchList, const Tossed& tossedIdeas)
{
    // Worked out once for the full list and passed both to the continued lines and to the
    // reference, so the two can differ just in how the lines were built.
    const QList<CommitType::Kind> kinds = commitKinds(commits);
    for (const qsizetype page : {1, 3}) {
        for (const qsizetype first : {1, 2, 4}) {
            // A first page that takes in the whole list leaves nothing to extend, so such sizes
            // are skipped; a history of one commit checks nothing here.
            if (first >= commits.size())
                continue;
            LaneLayout lanes(branchList, tossedIdeas);
            QList<LayoutCommit> rows = lanes.layOut(commits.mid(0, first));
            TreeRowPositions positions;
            // resize() keeps the tops already set and the loop writes from `from` on, so rows
            // above a page aren't placed again. Row 3 gets the top 60.
            const auto place = [&](qsizetype from) {
                positions.tops.resize(rows.size());
                for (qsizetype r = from; r < rows.size(); ++r)
                    positions.tops[r] = 20.0 * qreal(r);
            };
            // Says whether commits remain beyond the `listed` ones, and how far down the rows
            // reach. `rows` is captured by reference, so the height is that of the rows at the
            // time of the call: 5 rows give 100.
            const auto input = [&](qsizetype listed) {
                return TimelineGraphInput{listed < commits.size(), 20.0 * qreal(rows.size())};
            };
            place(0);
            TimelineGraphLines lines;
            lines.build(rows, kinds, positions, input(first));
            for (qsizetype from = first; from < commits.size(); from += page) {
                const LaneLayout::Appended appended = lanes.append(rows, commits.mid(from, page));
                // The order matters: append() adds the rows, then they get their positions, and
                // then extend() reads both. Extending before placing would find no top for the new
                // rows.
                place(appended.firstNew);
                // Kept to the size of the list, as the last page may be shorter than `page`.
                const qsizetype listed = std::min(commits.size(), from + page);
                lines.extend(rows, kinds, positions, input(listed), appended.firstNew, appended.changed);
                // The lines built up over the pages are compared with lines made from nothing for
                // the same rows, positions and input, so a line left over or missed on any earlier
                // page shows up here.
                if (lines.geometry() != timelineGraphGeometry(rows, kinds, positions, input(listed))) {
                    QTest::qFail(qPrintable(QStringLiteral("first page %1, pages of %2, from %3: not the lines of all rows")
                                                .arg(first).arg(page).arg(from)),
                                 __FILE__, __LINE__);
                    return;
                }
            }
        }
    }
}

// A made-up history of `size` commits in the shapes the timeline meets, drawn from `seed`: a main line, ideas
// started from it ("Started exploring: …"), some kept by a merge ("Keep idea: …") long after they began, plain
// merges, an octopus and an unrelated root now and then. Listed newest first in an order where each commit stands
// above its parents (children first, otherwise mixed), with the branches left open, some tips listed late, and
// tossed ideas forked from anywhere.
struct MadeUp {
    Commits commits;
    Branches branchList;
    Tossed tossedIdeas;
};

MadeUp madeUpHistory(quint32 seed, int size)
{
    QRandomGenerator random(seed);
    const QStringList names{"Red", "Blue", "Green", "Dark Mode", "Big Type"};
    struct Made {
        QString id;
        QString message;
        QStringList parents;
    };
    // A commit's index in this list is also the number in its id, and parents are added before
    // their children, so a higher number means a younger commit.
    QList<Made> made; // oldest first
    QString mainHead;
    // Holds the ideas still open. A name enters when an idea starts and leaves when it is kept,
    // after which it may start again, so one name can stand for several ideas in a history.
    QHash<QString, QString> ideaHeads; // name to head
    // The id is made from the size before the append, so the first commit is "c0". The id is
    // returned for use as a later commit's parent.
    const auto add = [&](const QString& message, const QStringList& parents) {
        made.append({QStringLiteral("c%1").arg(made.size()), message, parents});
        return made.last().id;
    };
    mainHead = add(QStringLiteral("First"), {});
    // Each branch of the chain adds exactly one commit, so the loop ends with `size` of them.
    while (made.size() < size) {
        const int roll = int(random.bounded(100));
        const QString name = names[int(random.bounded(qsizetype(names.size())))];
        // The first three commits are a plain main line whatever the roll says. Below, a roll
        // whose condition fails falls on to a later branch: 35 with a name already open becomes
        // idea work, and 75 with no idea open becomes a plain merge.
        if (roll < 30 || made.size() < 3) {
            mainHead = add(QStringLiteral("Work"), {mainHead});
        } else if (roll < 45 && !ideaHeads.contains(name)) {
            // From the main line, or from a little way down it.
            const QString from = random.bounded(2) ? mainHead : made[int(random.bounded(qsizetype(made.size())))].id;
            ideaHeads.insert(name, add(QStringLiteral("Started exploring: ") + name, {from}));
        } else if (roll < 70 && !ideaHeads.isEmpty()) {
            const QString idea = ideaHeads.keys()[int(random.bounded(qsizetype(ideaHeads.size())))];
            ideaHeads[idea] = add(QStringLiteral("Idea work"), {ideaHeads[idea]});
        } else if (roll < 82 && !ideaHeads.isEmpty()) {
            const QString idea = ideaHeads.keys()[int(random.bounded(qsizetype(ideaHeads.size())))];
            // take() gives the idea's head and closes the idea in one step, so it gets no entry in
            // the branch list at the end, like an idea whose branch was deleted after it was kept.
            mainHead = add(QStringLiteral("Keep idea: ") + idea, {mainHead, ideaHeads.take(idea)});
        } else if (roll < 88) {
            // The second parent is drawn from all commits made so far, so it can be an ancestor of
            // the main line's head or that head itself. The layout has to take a merge that names
            // one parent twice.
            mainHead = add(QStringLiteral("Merge"), {mainHead, made[int(random.bounded(qsizetype(made.size())))].id});
        } else if (roll < 91) {
            mainHead = add(QStringLiteral("Octopus"), {mainHead, made[int(random.bounded(qsizetype(made.size())))].id,
                                                      made[int(random.bounded(qsizetype(made.size())))].id});
        } else if (roll < 93) {
            // The main line's head stays where it was, so this commit has no child unless a later
            // merge or idea happens to draw it.
            add(QStringLiteral("Unrelated root"), {});
        } else {
            mainHead = add(QStringLiteral("Auto-saved before switching"), {mainHead});
        }
    }
    // Newest first, children before parents: of the commits whose children are all listed, one of the newest few.
    QHash<QString, int> childrenLeft;
    // Finds a commit's index from its id, needed below when a parent becomes free to be listed.
    QHash<QString, qsizetype> madeAt;
    for (qsizetype i = 0; i < made.size(); ++i)
        madeAt.insert(made[i].id, i);
    // Counts mentions, not distinct children: a merge naming one parent twice adds 2, and the loop
    // below takes away 2, so the count reaches 0 just once and the parent is listed once.
    for (const Made& m : made)
        for (const QString& p : m.parents)
            ++childrenLeft[p];
    // Begins with the commits that have no children, such as the main line's last one and the
    // heads of open ideas that nothing was built on.
    QList<qsizetype> ready;
    for (qsizetype i = 0; i < made.size(); ++i)
        if (!childrenLeft.value(made[i].id))
            ready.append(i);
    MadeUp history;
    while (!ready.isEmpty()) {
        // Freed parents were added at the end in no set order; sorting puts the youngest last,
        // where the next line picks.
        std::sort(ready.begin(), ready.end());
        // Takes one of the last three at most: with 5 ready, index 4, 3 or 2; with one ready,
        // index 0. This mixes the lines of history while keeping roughly the newest first.
        const qsizetype pick = ready.size() - 1 - qsizetype(random.bounded(quint32(std::min<qsizetype>(3, ready.size()))));
        const Made m = made[ready.takeAt(pick)];
        // The spec has no arrow, so c() leaves the parents empty and they are set from the list on
        // the next line.
        CommitEntry e = c(m.id + QStringLiteral(": ") + m.message);
        e.parentHashes = m.parents;
        history.commits.append(e);
        // A parent becomes ready when its last child has been listed, which is what keeps each
        // commit above its parents.
        for (const QString& p : m.parents)
            if (--childrenLeft[p] == 0)
                ready.append(madeAt.value(p));
    }
    // "main" comes first and the open ideas follow, with branch names made as in the other tests:
    // "Dark Mode" becomes "idea/dark-mode". That name has to fit the one read from "Started
    // exploring: Dark Mode".
    history.branchList.append({QStringLiteral("main"), mainHead});
    for (auto idea = ideaHeads.cbegin(); idea != ideaHeads.cend(); ++idea)
        history.branchList.append({QStringLiteral("idea/") + idea.key().toLower().replace(QLatin1Char(' '), QLatin1Char('-')), *idea});
    // About half of the histories get one tossed idea. Its fork point is any commit made, so its
    // stub may come on any page.
    if (random.bounded(2))
        history.tossedIdeas.append(tossed("Gone", "idea/gone", made[int(random.bounded(qsizetype(made.size())))].id));
    return history;
}

// Pages that end where lines cross them: a merge whose kept idea's snapshots, first parent or main line come
// only with a later page, an idea whose tip or start is further down, the main line's tip listed late, a name
// that gets its lane only from a merge on a later page, and commits listed before one of their children.
struct AcrossPages {
    // `name` becomes the tag of the test row, and linesContinued_data() also picks out one case by
    // it, so renaming that case changes what is tested there.
    const char* name;
    Commits commits;
    Branches branchList;
    Tossed tossedIdeas;
};
QList<AcrossPages> acrossPages()
{
    // What matters is where a page ends. With a first page of one row the first history shows m4
    // alone, while its parents m3 and l4 follow at positions 1 and 2, so row 0 can be completed
    // just by going back to it from a later page.
    return {
        {"kept idea's snapshots and its first parent's line further down",
         history({"m4: Keep idea: Long < m3 l4", "m3: Main < m2", "l4: Idea < l3", "m2: Main < m1", "l3: Idea < l2",
                  "l2: Idea < l1", "m1: Main < m0", "l1: Started exploring: Long < m0", "m0: First"}),
         branches({"main m4"}), Tossed{}},
        {"kept idea meets its merge's main line on a later page",
         history({"m3: Keep idea: Short < m2 s2", "s2: Idea < s1", "m2: Main < m1", "s1: Idea < m1",
                  "m1: Main < m0", "m0: First"}),
         branches({"main m3"}), Tossed{}},
        {"open idea whose tip and start come later",
         history({"m3: Main < m2", "m2: Main < m1", "i3: Idea < i2", "i2: Idea < i1", "m1: Main < m0",
                  "i1: Started exploring: Dark Mode < m0", "m0: First"}),
         branches({"main m3", "idea/dark-mode i3"}), Tossed{}},
        {"main's tip listed after an idea's snapshots",
         history({"i3: Idea < i2", "i2: Idea < i1", "i1: Started exploring: Big Type < m2", "m2: Main < m1",
                  "m1: Main < m0", "m0: First"}),
         branches({"idea/big-type i3", "main m2"}), Tossed{}},
        {"a started name gets its lane from a keep on a later page",
         history({"s2: Idea again < s1", "s1: Started exploring: Red < m3", "m3: Main < m2",
                  "m2: Keep idea: Red < m1 r1", "r1: Started exploring: Red < m0", "m1: Main < m0", "m0: First"}),
         branches({"main m3"}), Tossed{}},
        {"merge of an idea whose tip is beyond the list, then listed",
         history({"m3: Merge < m2 t2", "m2: Main < m1", "t2: Idea < t1", "m1: Main < m0",
                  "t1: Started exploring: Far < m0", "m0: First"}),
         branches({"main m3", "idea/far t2"}), Tossed{tossed("Gone", "idea/gone", "m0")}},
        {"octopus whose parents come on three pages",
         history({"m2: Octopus < m1 a1 b1", "m1: Main < m0", "a1: A < m0", "x1: X < m0", "b1: B < m0", "m0: First"}),
         branches({"main m2", "idea/a a1"}), Tossed{}},
        {"a parent listed before its child",
         history({"m3: Keep idea: Odd < m2 o2", "o1: Started exploring: Odd < m1", "m2: Main < m1",
                  "o2: Idea < o1", "m1: Main < m0", "m0: First"}),
         branches({"main m3"}), Tossed{}},
        {"a commit listed twice",
         history({"m2: Main < m1", "i1: Started exploring: Twice < m1", "m1: Main < m0",
                  "i1: Started exploring: Twice < m1", "m0: First"}),
         branches({"main m2", "idea/twice i1"}), Tossed{}},
    };
}

} // namespace

// Qt Test runs each private slot as a test, except that a slot ending in "_data" fills the table
// for the slot it is named after, which then runs once for each row of that table.
class TestTimelineLayout : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Also called by the data functions of continuedLayout(), linesContinued() and partLayout(),
    // which read the first three columns and leave `collapsed` and `expected` alone. A row added
    // here is therefore tested in those as well, and must stay below the 16 commits that
    // partLayout() allows.
    void histories_data()
    {
        QTest::addColumn<Commits>("commits");
        QTest::addColumn<Branches>("branchList");
        QTest::addColumn<Tossed>("tossedIdeas");
        QTest::addColumn<QStringList>("collapsed");
        QTest::addColumn<QStringList>("expected");

        // In the expected rows, the connections belong to the step from a row to the next commit.
        // An idea's row above a lane 0 row bends out of the main line, "forkRight(0,1)
        // straight(0,0)"; above another idea's row it runs on in its own lane, as "straight(1,1)".
        // The last commit has no line down. Here i2 and i1 each have a main line commit next, so
        // both bend, and m3 has a mergeLeft from lane 1 besides.
        const Commits keptIdea = history({"m3: Keep idea: New Home Page < m2 i2", "i2: Bigger header < i1",
                                          "m2: Fix typo < m1", "i1: Started exploring: New Home Page < m1",
                                          "m1: First"});
        QTest::newRow("kept idea with its merge, branch deleted")
            << keptIdea << branches({"main m3"}) << Tossed{} << QStringList{}
            << QStringList{"m3 L0 - straight(0,0) mergeLeft(1,0)",
                           "i2 L1 idea/new-home-page/kept forkRight(0,1) straight(0,0)", "m2 L0 - straight(0,0)",
                           "i1 L1 idea/new-home-page/kept forkRight(0,1) straight(0,0)", "m1 L0 -"};

        // No commit says where the idea began, so the walk down from q1 has to end at m1, which
        // the main line holds. The name "idea/quick" comes from the merge's message, since no such
        // branch is listed.
        QTest::newRow("kept idea without a start commit stops at the main line")
            << history({"m3: Keep idea: Quick < m2 q1", "m2: Main < m1", "q1: Quick work < m1", "m1: First"})
            << branches({"main m3"}) << Tossed{} << QStringList{}
            << QStringList{"m3 L0 - straight(0,0) mergeLeft(1,0)", "m2 L0 - straight(0,0)",
                           "q1 L1 idea/quick/kept forkRight(0,1) straight(0,0)", "m1 L0 -"};

        const Commits openIdea = history({"i2: More < i1", "m2: Main work < m1",
                                          "i1: Started exploring: Dark Mode < m1", "m1: First"});
        QTest::newRow("open idea")
            << openIdea << branches({"main m2", "idea/dark-mode i2"}) << Tossed{} << QStringList{}
            << QStringList{"i2 L1 idea/dark-mode/active forkRight(0,1) straight(0,0)", "m2 L0 - straight(0,0)",
                           "i1 L1 idea/dark-mode/active forkRight(0,1) straight(0,0)", "m1 L0 -"};

        // The ids are seven characters long. The tossed idea's fork hash "c000002deadbeef"
        // shortened to seven is "c000002", which puts the stub right after that row.
        const Commits plain7 = history({"c000003: Third < c000002", "c000002: Second < c000001", "c000001: First"});
        QTest::newRow("tossed idea's stub after its fork point (seven characters of the hash)")
            << plain7 << branches({"main c000003"}) << Tossed{tossed("Try Red", "idea/try-red", "c000002deadbeef")}
            << QStringList{}
            << QStringList{"c000003 L0 - straight(0,0)", "c000002 L0 - straight(0,0)",
                           "x tossed-idea/try-red L1 idea/try-red/tossed tossedStub(0,1)", "c000001 L0 -"};

        // Lanes follow the order of the list, A in 1 and B in 2, while the stubs come out the
        // other way round. Their fork point is the oldest commit, so stubs also end the list, and
        // c000001 still has no line down.
        QTest::newRow("two stubs at one fork point: the later one comes first")
            << plain7 << branches({"main c000003"})
            << Tossed{tossed("A", "idea/a", "c000001"), tossed("B", "idea/b", "c000001")} << QStringList{}
            << QStringList{"c000003 L0 - straight(0,0)", "c000002 L0 - straight(0,0)", "c000001 L0 -",
                           "x tossed-idea/b L2 idea/b/tossed tossedStub(0,2)",
                           "x tossed-idea/a L1 idea/a/tossed tossedStub(0,1)"};

        // "c01" is shorter than seven characters and matches the row "c01" as it stands.
        // "c0000001ab" shortens to "c000000", which differs from the eight characters of the row
        // "c0000001", so that idea gets no stub.
        QTest::newRow("a short fork hash compares in full, a long row id never matches")
            << history({"c0000003: Third < c01", "c01: Second < c0000001", "c0000001: First"})
            << branches({"main c0000003"})
            << Tossed{tossed("Short", "idea/short", "c01"), tossed("Long", "idea/long", "c0000001ab")} << QStringList{}
            << QStringList{"c0000003 L0 - straight(0,0)", "c01 L0 - straight(0,0)",
                           "x tossed-idea/short L1 idea/short/tossed tossedStub(0,1)", "c0000001 L0 -"};

        QTest::newRow("tossed idea forked outside the page: a lane but no stub")
            << plain7 << branches({"main c000003"}) << Tossed{tossed("Gone", "idea/gone", "0ld0000")} << QStringList{}
            << QStringList{"c000003 L0 - straight(0,0)", "c000002 L0 - straight(0,0)", "c000001 L0 -"};

        // The stub takes over the lane and the status of the listed branch, so its text says
        // "active" although it is a stub row, and no second lane is opened.
        QTest::newRow("tossed idea whose branch exists again keeps the branch's lane")
            << history({"b1: Again < m1", "m1: First"}) << branches({"main m1", "idea/red b1"})
            << Tossed{tossed("Red", "idea/red", "m1")} << QStringList{}
            << QStringList{"b1 L1 idea/red/active forkRight(0,1) straight(0,0)", "m1 L0 -",
                           "x tossed-idea/red L1 idea/red/active tossedStub(0,1)"};

        const Commits longIdea = history({"i4: Four < i3", "i3: Three < i2", "i2: Two < i1",
                                          "i1: Started exploring: Big < m1", "m1: First"});
        // i3 and i2 drop out, and i4 is joined to i1 by a straight line in lane 1 as if they were
        // neighbours. This is one of the rows that pass a non-empty collapsed set.
        QTest::newRow("collapsed idea keeps the first and last row of its run")
            << longIdea << branches({"main m1", "idea/big i4"}) << Tossed{} << QStringList{"idea/big"}
            << QStringList{"i4 L1 idea/big/active straight(1,1)", "i1 L1 idea/big/active forkRight(0,1) straight(0,0)",
                           "m1 L0 -"};

        QTest::newRow("collapsed idea of two rows keeps both")
            << history({"i2: Two < i1", "i1: Started exploring: Big < m1", "m1: First"})
            << branches({"main m1", "idea/big i2"}) << Tossed{} << QStringList{"idea/big"}
            << QStringList{"i2 L1 idea/big/active straight(1,1)", "i1 L1 idea/big/active forkRight(0,1) straight(0,0)",
                           "m1 L0 -"};

        // The fork point i3 is one of the rows left out by collapsing, so there is no row to hang
        // the stub on, and the result is the same as without the tossed idea.
        QTest::newRow("stub at a row that collapsing left out: none")
            << longIdea << branches({"main m1", "idea/big i4"}) << Tossed{tossed("T", "idea/t", "i3")}
            << QStringList{"idea/big"}
            << QStringList{"i4 L1 idea/big/active straight(1,1)", "i1 L1 idea/big/active forkRight(0,1) straight(0,0)",
                           "m1 L0 -"};

        // Lanes go by the branch list, not by the rows: idea/a is listed first and gets 1, though
        // b2 is the top row. An idea's row above another idea's row runs straight down in its own
        // lane.
        QTest::newRow("ideas side by side")
            << history({"b2: B more < b1", "a2: A more < a1", "m2: Main < m1", "b1: Started exploring: B < m1",
                        "a1: Started exploring: A < m1", "m1: First"})
            << branches({"main m2", "idea/a a2", "idea/b b2"}) << Tossed{} << QStringList{}
            << QStringList{"b2 L2 idea/b/active straight(2,2)", "a2 L1 idea/a/active forkRight(0,1) straight(0,0)",
                           "m2 L0 - straight(0,0)", "b1 L2 idea/b/active straight(2,2)",
                           "a1 L1 idea/a/active forkRight(0,1) straight(0,0)", "m1 L0 -"};

        // The branch "release/spring" isn't under "idea/", so it opens no lane, and its commits
        // share lane 0 although they form a line of their own.
        QTest::newRow("Edition commits stay on the main line")
            << history({"r2: Edition fix < r1", "m2: Main < m1", "r1: Edition start < m1", "m1: First"})
            << branches({"main m2", "release/spring r2"}) << Tossed{} << QStringList{}
            << QStringList{"r2 L0 - straight(0,0)", "m2 L0 - straight(0,0)", "r1 L0 - straight(0,0)", "m1 L0 -"};

        QTest::newRow("no main branch: the idea runs down to the root")
            << history({"x2: Two < x1", "x1: One"}) << branches({"idea/solo x2"}) << Tossed{} << QStringList{}
            << QStringList{"x2 L1 idea/solo/active straight(1,1)", "x1 L1 idea/solo/active"};

        // Whichever of "main" and "master" is listed first sets the main line. With master at k1,
        // k2 lies outside it and falls to idea/x; with main at k2, just k3 is left for the idea.
        const Commits mainAndMaster = history({"k3: Idea < k2", "k2: Second < k1", "k1: First"});
        QTest::newRow("master listed first gives the main ancestry")
            << mainAndMaster << branches({"master k1", "main k2", "idea/x k3"}) << Tossed{} << QStringList{}
            << QStringList{"k3 L1 idea/x/active straight(1,1)", "k2 L1 idea/x/active forkRight(0,1) straight(0,0)",
                           "k1 L0 -"};
        QTest::newRow("main listed first gives the main ancestry")
            << mainAndMaster << branches({"main k2", "master k1", "idea/x k3"}) << Tossed{} << QStringList{}
            << QStringList{"k3 L1 idea/x/active forkRight(0,1) straight(0,0)", "k2 L0 - straight(0,0)", "k1 L0 -"};

        // m2 is the tip of both main and the idea. The idea wins that row and ends there, as the
        // next commit, m1, belongs to the main line.
        QTest::newRow("idea tip on the main line owns just that commit")
            << history({"m2: Second < m1", "m1: First"}) << branches({"main m2", "idea/empty m2"}) << Tossed{}
            << QStringList{} << QStringList{"m2 L1 idea/empty/active forkRight(0,1) straight(0,0)", "m1 L0 -"};

        QTest::newRow("two ideas with one tip: the later owns it")
            << history({"t1: Tip < m1", "m1: First"}) << branches({"main m1", "idea/a t1", "idea/b t1"}) << Tossed{}
            << QStringList{} << QStringList{"t1 L2 idea/b/active forkRight(0,2) straight(0,0)", "m1 L0 -"};

        // idea/b would run on through a2 and a1, but a2 is the tip of idea/a, so b keeps b1 alone
        // and a keeps its two rows.
        QTest::newRow("idea forked from another idea")
            << history({"b1: B work < a2", "a2: A more < a1", "a1: Started exploring: A < m1", "m1: First"})
            << branches({"main m1", "idea/a a2", "idea/b b1"}) << Tossed{} << QStringList{}
            << QStringList{"b1 L2 idea/b/active straight(2,2)", "a2 L1 idea/a/active straight(1,1)",
                           "a1 L1 idea/a/active forkRight(0,1) straight(0,0)", "m1 L0 -"};

        // Without a branch, a toss record or a keep, the start message alone gives no lane. Naming
        // "idea/x" as collapsed then has nothing to act on.
        QTest::newRow("started idea without a branch or toss record stays on the main line")
            << history({"m2: Second < s1", "s1: Started exploring: X < m1", "m1: First"}) << branches({"main m2"})
            << Tossed{} << QStringList{"idea/x"}
            << QStringList{"m2 L0 - straight(0,0)", "s1 L0 - straight(0,0)", "m1 L0 -"};

        QTest::newRow("any merge of an idea's commit draws a merge connector")
            << history({"m3: Merge branch < m2 i1", "m2: Main < m1", "i1: Idea work < m1", "m1: First"})
            << branches({"main m3", "idea/y i1"}) << Tossed{} << QStringList{}
            << QStringList{"m3 L0 - straight(0,0) mergeLeft(1,0)", "m2 L0 - straight(0,0)",
                           "i1 L1 idea/y/active forkRight(0,1) straight(0,0)", "m1 L0 -"};

        // Neither parent is listed, but i2 is the tip of idea/z, which has lane 1, so the
        // connector can be drawn at once. There is no straight line down, as no commit follows.
        QTest::newRow("the last row may carry a merge connector")
            << history({"m3: Merge branch < m2 i2"}) << branches({"main m3", "idea/z i2"}) << Tossed{}
            << QStringList{} << QStringList{"m3 L0 - mergeLeft(1,0)"};

        // First parents go from p1 to p2 and back to p1, so a walk down them that didn't notice
        // commits it had already passed would not end.
        QTest::newRow("made-up ids whose first parents run in a circle")
            << history({"k: Keep idea: Loop < p1 s1", "s1: Side < p2", "p1: One < p2", "p2: Two < p1"})
            << branches({}) << Tossed{} << QStringList{}
            << QStringList{"k L0 - straight(0,0) mergeLeft(1,0)", "s1 L1 idea/loop/kept forkRight(0,1) straight(0,0)",
                           "p1 L0 - straight(0,0)", "p2 L0 -"};

        // Ids that read as one number, told apart by their length and case.
        QTest::newRow("ids of one value and different lengths")
            << history({"0a: More < 00a", "a: Main work < 000a", "00a: Started exploring: Dark Mode < 000a",
                        "000a: First"})
            << branches({"main a", "idea/dark-mode 0a"}) << Tossed{} << QStringList{}
            << QStringList{"0a L1 idea/dark-mode/active forkRight(0,1) straight(0,0)", "a L0 - straight(0,0)",
                           "00a L1 idea/dark-mode/active forkRight(0,1) straight(0,0)", "000a L0 -"};
        // "B" and "b" are two commits here, so ids must be compared with their case kept, even
        // where they could be read as hexadecimal digits. The root's id has the full 40 digits.
        QTest::newRow("ids in both cases and full hashes")
            << history({"B: More < b", "b: Main work < 0123456789abcdef0123456789abcdef01234567",
                        "0123456789abcdef0123456789abcdef01234567: First"})
            << branches({"main b", "idea/upper B"}) << Tossed{} << QStringList{}
            << QStringList{"B L1 idea/upper/active forkRight(0,1) straight(0,0)", "b L0 - straight(0,0)",
                           "0123456789abcdef0123456789abcdef01234567 L0 -"};

        // Branches, a tossed idea and a collapsed name that refer to commits not listed give no
        // rows. In the continued tests this history runs no step.
        QTest::newRow("no commits")
            << Commits{} << branches({"main m1", "idea/a a1"}) << Tossed{tossed("T", "idea/t", "m1")}
            << QStringList{"idea/a"} << QStringList{};
    }

    void histories()
    {
        QFETCH(Commits, commits);
        QFETCH(Branches, branchList);
        QFETCH(Tossed, tossedIdeas);
        QFETCH(QStringList, collapsed);
        QFETCH(QStringList, expected);
        const QSet<QString> collapsedSet(collapsed.cbegin(), collapsed.cend());
        const auto rows = computeLayout(commits, branchList, tossedIdeas, collapsedSet);
        QCOMPARE(rowTexts(rows), expected);
        // Laying out the same input again must give equal rows, compared here with their full
        // contents and not just the parts that rowTexts() shows.
        QCOMPARE(computeLayout(commits, branchList, tossedIdeas, collapsedSet), rows);
    }

    // Every history of the table above, continued page by page.
    // Every history above, and those whose merges and branch-offs cross a page boundary.
    void continuedLayout_data()
    {
        // Must come first, since it adds the columns that the rows below fill. The last two are
        // filled with empty lists because a row needs a value for each column.
        histories_data();
        for (const AcrossPages& row : acrossPages())
            QTest::newRow(row.name) << row.commits << row.branchList << row.tossedIdeas << QStringList{}
                                    << QStringList{};
    }

    void continuedLayout()
    {
        QFETCH(Commits, commits);
        QFETCH(Branches, branchList);
        QFETCH(Tossed, tossedIdeas);
        // The returned flag isn't needed here; failures are recorded by the check itself.
        checkContinued(commits, branchList, tossedIdeas);
    }

    // The graph's lines of every history above and of made-up ones, continued page by page.
    void linesContinued_data()
    {
        histories_data();
        // Rows are placed by id: a commit listed twice has one place for its two rows, and no lines of its own.
        for (const AcrossPages& row : acrossPages())
            if (row.name != QLatin1String("a commit listed twice"))
                QTest::newRow(row.name) << row.commits << row.branchList << row.tossedIdeas << QStringList{}
                                        << QStringList{};
        // Thirty histories of 20 commits each, enough for several pages of 3 after a first page of
        // 4.
        for (quint32 seed = 1; seed <= 30; ++seed) {
            const MadeUp made = madeUpHistory(seed, 20);
            QTest::newRow(qPrintable(QStringLiteral("made up %1").arg(seed)))
                << made.commits << made.branchList << made.tossedIdeas << QStringList{} << QStringList{};
        }
    }

    void linesContinued()
    {
        QFETCH(Commits, commits);
        QFETCH(Branches, branchList);
        QFETCH(Tossed, tossedIdeas);
        checkLines(commits, branchList, tossedIdeas);
    }

    // Made-up histories of every shape, continued page by page: each step gives the rows of laying out everything
    // at once.
    void continuedMadeUpHistories_data()
    {
        QTest::addColumn<quint32>("firstSeed");
        // Gives three rows, starting at seeds 1, 21 and 41. `seed` is a quint32 like the column,
        // as the types have to agree when the value is fetched.
        for (quint32 seed = 1; seed <= 60; seed += 20)
            QTest::newRow(qPrintable(QStringLiteral("seeds %1 to %2").arg(seed).arg(seed + 19))) << seed;
    }

    void continuedMadeUpHistories()
    {
        QFETCH(quint32, firstSeed);
        for (quint32 seed = firstSeed; seed < firstSeed + 20; ++seed) {
            const MadeUp made = madeUpHistory(seed, 20);
            // Five sizes of first page instead of all 19 that 20 commits allow: each step lays the
            // prefix out again from nothing, which adds up over 60 histories and three page sizes.
            checkContinued(made.commits, made.branchList, made.tossedIdeas, {1, 2, 3, 7, 12});
            // The message from checkContinued() tells the page sizes but not the history, so the
            // seed is printed as well. Stopping here keeps one fault from filling the log.
            if (QTest::currentTestFailed()) {
                qWarning("seed %u", seed);
                return;
            }
        }
    }

    // Every part of every history of the table above (a search's matches), laid out from the whole list's layout
    // and narrowed; and a history on the main line alone whose whole gains an idea's lane with a later page.
    void partLayout_data()
    {
        histories_data();
        QTest::newRow("an idea kept further down")
            << history({"m5: Footer < m4", "m4: Merge branch 'side' < m3 x1", "x1: Side < m3",
                        "m3: Keep idea: Quick < m2 q1", "m2: Main < m1", "q1: Quick work < m1",
                        "s1: Started exploring: Slow < m1", "m1: First"})
            << branches({"main m5"}) << Tossed{} << QStringList{} << QStringList{};
    }

    void partLayout()
    {
        QFETCH(Commits, commits);
        QFETCH(Branches, branchList);
        QFETCH(Tossed, tossedIdeas);
        // Each subset of the commits is tried, so the work doubles with each commit more. The
        // longest history here has 8, which makes 256 masks. The bound also keeps the
        // even-position mask in checkNarrowed(), 16 bits wide, long enough.
        QVERIFY(commits.size() < 16);
        for (quint32 mask = 0; mask < (1u << commits.size()); ++mask) {
            // The remainder picks the preparation: 0 none, 1 half, 2 whole, 3 after a part. So the
            // four take turns over the masks, rather than each mask being run with all four.
            checkPart(commits, branchList, tossedIdeas, [mask](qsizetype i) { return mask & (1u << i); },
                      QStringLiteral("part %1").arg(mask, 0, 2), Prepared(mask % 4));
            if (!QTest::currentTestFailed())
                checkNarrowed(commits, branchList, tossedIdeas, mask);
            if (QTest::currentTestFailed())
                return;
        }
    }

    // Histories made with git and read as the timeline reads them, continued page by page. Where an idea's
    // snapshots are older than the merge that keeps it, the page that brings them gives the merge row above its
    // line from the idea.
    void continuedLayoutOfRealHistories_data()
    {
        QTest::addColumn<Commits>("commits");
        QTest::addColumn<Branches>("branchList");
        QTest::addColumn<Tossed>("tossedIdeas");
        QTest::addColumn<bool>("mergeLineFromBelow");
        TestEnv::isolateProcess();
        {
            // In its own block, so that the repository ends with it; the table row keeps the lists
            // read from it.
            GitFixture repo;
            repo.commitFile(QStringLiteral("index.html"), "1\n", QStringLiteral("First page"));
            repo.switchToNew(QStringLiteral("idea/new-home-page"));
            repo.commitEmpty(QStringLiteral("Started exploring: New Home Page"));
            repo.commitFile(QStringLiteral("index.html"), "2\n", QStringLiteral("Bigger header"));
            repo.commitFile(QStringLiteral("index.html"), "3\n", QStringLiteral("Hero image"));
            repo.switchTo(QStringLiteral("main"));
            // These come after the idea's snapshots, so main's pages stand between the merge and
            // the idea in the list, and an early page can end before the idea is reached.
            for (const char* page : {"about", "contact", "prices"})
                repo.commitFile(QString::fromLatin1(page) + QStringLiteral(".html"), "x\n",
                                QStringLiteral("Page ") + QString::fromLatin1(page));
            repo.merge(QStringLiteral("idea/new-home-page"), QStringLiteral("Keep idea: New Home Page"));
            // With the branch gone, the merge's message is what still names the idea.
            repo.git({QStringLiteral("branch"), QStringLiteral("-D"), QStringLiteral("idea/new-home-page")});
            repo.commitFile(QStringLiteral("footer.html"), "f\n", QStringLiteral("Footer"));
            QTest::newRow("idea kept after main moved on")
                << QCoro::waitFor(GitService::commits(repo.path(), 50))
                << QCoro::waitFor(GitService::branches(repo.path())) << Tossed{} << true;
        }
        {
            GitFixture repo;
            repo.commitFile(QStringLiteral("a.txt"), "1\n", QStringLiteral("First page"));
            // The hash returned is kept as the point from which both tossed ideas below were
            // forked.
            const QString fork = repo.commitFile(QStringLiteral("a.txt"), "2\n", QStringLiteral("Menu colours"));
            repo.switchToNew(QStringLiteral("idea/dark-mode"));
            repo.commitEmpty(QStringLiteral("Started exploring: Dark Mode"));
            repo.commitFile(QStringLiteral("c.txt"), "c\n", QStringLiteral("Darker cards"));
            repo.switchTo(QStringLiteral("main"));
            repo.commitFile(QStringLiteral("b.txt"), "x\n", QStringLiteral("Fix login typo"));
            repo.switchToNew(QStringLiteral("idea/big-type"));
            repo.commitEmpty(QStringLiteral("Started exploring: Big Type"));
            repo.switchTo(QStringLiteral("main"));
            repo.merge(QStringLiteral("idea/big-type"), QStringLiteral("Keep idea: Big Type"));
            repo.commitFile(QStringLiteral("b.txt"), "y\n", QStringLiteral("Auto-saved before switching"));
            // The last value is false because this history isn't required to show a merge gaining
            // its line from a later page; the test then makes no claim either way.
            QTest::newRow("open idea, kept idea, two tossed ideas from one snapshot")
                << QCoro::waitFor(GitService::commits(repo.path(), 50))
                << QCoro::waitFor(GitService::branches(repo.path()))
                << Tossed{tossed("Red", "idea/red", fork), tossed("Blue", "idea/blue", fork)} << false;
        }
    }

    void continuedLayoutOfRealHistories()
    {
        QFETCH(Commits, commits);
        QFETCH(Branches, branchList);
        QFETCH(Tossed, tossedIdeas);
        QFETCH(bool, mergeLineFromBelow);
        // Each repository above makes 8 or 9 commits, the merge included. Fewer would mean that a
        // merge didn't become a commit of its own or that the list was cut short.
        QVERIFY(commits.size() >= 8);
        const bool found = checkContinued(commits, branchList, tossedIdeas);
        if (QTest::currentTestFailed())
            return;
        // Guards the test itself: if no page ever completed a merge above it, the history would no
        // longer exercise the case it was built for.
        if (mergeLineFromBelow)
            QVERIFY(found);
        // Parts as searches make them: every second snapshot, all but every third, all but the pages.
        checkPart(commits, branchList, tossedIdeas, [](qsizetype i) { return i % 2 == 0; }, QStringLiteral("even"),
                  Prepared::whole);
        checkPart(commits, branchList, tossedIdeas, [](qsizetype i) { return i % 3 != 0; }, QStringLiteral("not third"),
                  Prepared::half);
        // Drops "Page about", "Page contact" and "Page prices" from the first history but not
        // "First page". The second history has no such message, so there the part is the whole
        // list.
        checkPart(commits, branchList, tossedIdeas,
                  [&](qsizetype i) { return !commits[i].message.startsWith(QLatin1String("Page")); }, QStringLiteral("no pages"),
                  Prepared::afterAPart);
    }

    void rowsCarryTheirCommitAndBranchNames()
    {
        const Commits commits = history({"m3: Keep idea: New Home Page < m2 i1", "m2: Main < m1",
                                         "i1: Started exploring: New Home Page < m1", "m1: First"});
        // "idea/dark_mode-two" has its tip at m1 on the main line, so it owns that one row. The
        // toss is forked from m2, which puts its stub between m2 and i1.
        const auto rows = computeLayout(commits, branches({"main m3", "idea/dark_mode-two m1"}),
                                        {tossed("Try Red", "idea/try-red", "m2")}, {});
        QCOMPARE(rows.size(), 5);
        QCOMPARE(rows[0].entry, 0);
        QCOMPARE(rows[0].id, commits[0].id);
        QCOMPARE(rows[1].entry, 1);
        // From here on the row and entry numbers differ by one, because the stub in row 2 takes up
        // a row but no commit: row 3 is commit 2.
        QCOMPARE(rows[3].entry, 2);
        QCOMPARE(rows[4].entry, 3);
        // The display name comes from the branch name: the "idea/" part is dropped, "_" and "-"
        // become spaces, and the words begin with capitals. Lanes are given to open ideas first,
        // then tossed ones, then kept ones, hence 1, 2 and 3 for the three ideas here.
        QCOMPARE(rows[4].branchInfo, info("idea/dark_mode-two", "Dark Mode Two", BranchStatus::active, 1));
        QCOMPARE(rows[3].branchInfo, info("idea/new-home-page", "New Home Page", BranchStatus::kept, 3));

        const LayoutCommit& stub = rows[2];
        QVERIFY(stub.isTossedStub);
        QCOMPARE(stub.branchInfo, info("idea/try-red", "Try Red", BranchStatus::tossed, 2));
        CommitEntry made;
        made.id = QStringLiteral("tossed-idea/try-red");
        made.fullHash = QStringLiteral("feedbee");
        made.message = QStringLiteral("Tossed: Try Red");
        made.date = QDateTime(QDate(2026, 3, 5), QTime(9, 30), Qt::UTC);
        // A stub's entry counts in the list of tossed ideas, so it is 0 here although the row's
        // index is 2. Code that reads `entry` must look at `isTossedStub` first to know which list
        // is meant.
        QCOMPARE(stub.entry, 0);
        QCOMPARE(stub.id, made.id);
        QCOMPARE(tossedStubEntry(tossed("Try Red", "idea/try-red", "m2")), made);
    }

    void ancestorWalk_data()
    {
        QTest::addColumn<Commits>("commits");
        QTest::addColumn<QString>("tip");
        QTest::addColumn<QStringList>("expected");
        // b also names a parent "x" that isn't in the table; it must be passed over and not turn
        // up in the result. A tip that is in the table counts among its own ancestors.
        const Commits merged = history({"m: Merge < a b", "a: A < r", "b: B < r x", "r: Root"});
        QTest::newRow("through both parents of a merge") << merged << "m" << QStringList{"a", "b", "m", "r"};
        QTest::newRow("from a side commit") << merged << "b" << QStringList{"b", "r"};
        QTest::newRow("tip outside the table") << merged << "zz" << QStringList{};
        QTest::newRow("no tip") << merged << QString() << QStringList{};
    }

    void ancestorWalk()
    {
        QFETCH(Commits, commits);
        QFETCH(QString, tip);
        QFETCH(QStringList, expected);
        // The table holds pointers into `commits`, so that list has to outlive it and must not be
        // changed while it is in use.
        CommitTable table;
        for (const CommitEntry& e : commits)
            table.insert(e.id, &e);
        // A null QString in the table stands for no tip and is passed on as an empty optional. The
        // result is a set without order, so it is sorted before the comparison.
        const QSet<QString> found = ancestorHashes(tip.isNull() ? std::nullopt : std::optional(tip), table);
        QStringList sorted(found.cbegin(), found.cend());
        sorted.sort();
        QCOMPARE(sorted, expected);
    }

    // A history made with git and read back as the timeline reads it.
    void realRepository()
    {
        TestEnv::isolateProcess();
        GitFixture repo;
        repo.commitFile(QStringLiteral("index.html"), "<h1>Hi</h1>\n", QStringLiteral("First page"));
        repo.switchToNew(QStringLiteral("idea/new-home-page"));
        repo.commitEmpty(QStringLiteral("Started exploring: New Home Page"));
        repo.commitFile(QStringLiteral("index.html"), "<h1>Hello</h1>\n", QStringLiteral("Bigger header"));
        repo.switchTo(QStringLiteral("main"));
        repo.commitFile(QStringLiteral("about.html"), "about\n", QStringLiteral("About page"));
        // Keeping comes before deleting, because the merge into main is what leaves the idea's
        // snapshots reachable and its name on record.
        QCoro::waitFor(GitService::keepIdea(QStringLiteral("idea/new-home-page"), repo.path()));
        QCoro::waitFor(GitService::deleteBranch(QStringLiteral("idea/new-home-page"), repo.path()));
        repo.switchToNew(QStringLiteral("idea/dark-mode"));
        repo.commitEmpty(QStringLiteral("Started exploring: Dark Mode"));
        repo.commitFile(QStringLiteral("style.css"), "body{}\n", QStringLiteral("Dark colours"));
        repo.switchTo(QStringLiteral("main"));
        // Main's head is the commit that keeps the idea at this point, so the tossed idea is
        // forked from the merge, before "Contact page" is added.
        const QString forkPoint = repo.head();
        repo.commitFile(QStringLiteral("contact.html"), "mail\n", QStringLiteral("Contact page"));

        const auto commits = QCoro::waitFor(GitService::commits(repo.path(), 50));
        const auto branchList = QCoro::waitFor(GitService::branches(repo.path()));
        const QList<TossedIdea> tossedIdeas{tossed("Red", "idea/red", forkPoint)};
        const auto rows = computeLayout(commits, branchList, tossedIdeas, {});
        // Reads a row's message from the list its entry belongs to: the tossed ideas for a stub,
        // the commits for the rest.
        const auto message = [&](const LayoutCommit& r) {
            return r.isTossedStub ? tossedStubEntry(tossedIdeas[r.entry]).message : commits[r.entry].message;
        };

        // Keyed by message, so the comparison doesn't depend on the order in which git lists the
        // commits. It works because the messages here all differ; equal ones would overwrite each
        // other.
        QHash<QString, QString> laneByMessage;
        for (const LayoutCommit& row : rows)
            laneByMessage.insert(message(row), QStringLiteral("%1 %2").arg(row.lane).arg(row.branchInfo ? row.branchInfo->name : QStringLiteral("-")));
        // Main is in lane 0, the open idea in 1, the tossed one in 2 and the kept one in 3.
        const QHash<QString, QString> expected{
            {"Contact page", "0 -"},
            {"Dark colours", "1 idea/dark-mode"},
            {"Started exploring: Dark Mode", "1 idea/dark-mode"},
            {"Keep idea: new-home-page", "0 -"},
            {"About page", "0 -"},
            {"Bigger header", "3 idea/new-home-page"},
            {"Started exploring: New Home Page", "3 idea/new-home-page"},
            {"First page", "0 -"},
            {"Tossed: Red", "2 idea/red"},
        };
        QCOMPARE(laneByMessage, expected);
        // The comparison above has shown that this message exists, and QCOMPARE leaves the test
        // when it fails, so the iterator can be used without a check for the end.
        const auto keep = std::find_if(rows.cbegin(), rows.cend(), [&](const LayoutCommit& r) { return message(r).startsWith(QLatin1String("Keep")); });
        QVERIFY(keep->connections.contains(GraphConnection{GraphConnectionType::mergeLeft, 3, 0}));

        // Drawn with every row 40 high, the merge connector runs from the idea's newest snapshot up into the
        // merge row.
        TreeRowPositions positions;
        // Tops are set by row index, stubs included, so a row's top is 40 times its place in
        // `rows`.
        for (qsizetype i = 0; i < rows.size(); ++i)
            positions.tops.append(40 * i);
        const auto header = std::find_if(rows.cbegin(), rows.cend(), [&](const LayoutCommit& r) { return message(r) == QLatin1String("Bigger header"); });
        const QList<GraphElbow> merges = timelineGraphGeometry(rows, commitKinds(commits), positions, {}).merges;
        QCOMPARE(merges.size(), 1);
        // Both ends lie 16 below the top of their row: a snapshot in row 4 would give y = 176. The
        // line starts in the idea's lane 3 and ends on the main line's x, at the merge.
        QCOMPARE(merges.first().start, QPointF(TimelineLanes::laneX(3), 40 * (header - rows.cbegin()) + 16));
        QCOMPARE(merges.first().end, QPointF(TimelineLanes::spineX, 40 * (keep - rows.cbegin()) + 16));
        const auto stub = std::find_if(rows.cbegin(), rows.cend(), [](const LayoutCommit& r) { return r.isTossedStub; });
        // The stub must stand right after its fork point's row, so the row before it is a commit
        // row and its entry can be looked up in `commits`.
        QCOMPARE(commits[std::prev(stub)->entry].fullHash, forkPoint);
    }
};

// Runs the tests with an application object but no GUI, which the geometry's plain points don't
// need. The moc file is included below because the Q_OBJECT class is defined in this source file
// and not in a header.
QTEST_GUILESS_MAIN(TestTimelineLayout)
#include "test_timelinelayout.moc"
