#pragma once
#include "git/GitRecords.h"
#include "git/GitStatus.h"
#include "projects/TossedIdeaStore.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>

// The lane layout of the timeline graph: lane 0 is the main line (main, master, Editions and every commit whose
// idea cannot be told), lanes 1, 2, ... belong to ideas in the order they are handed out.

enum class GraphConnectionType { straight, forkRight, mergeLeft, tossedStub };

enum class BranchStatus { active, kept, tossed };

struct GraphConnection {
    GraphConnectionType type = GraphConnectionType::straight;
    int fromLane = 0;
    int toLane = 0;
    bool operator==(const GraphConnection&) const = default;
};

// One idea lane; `name` is the branch name and the key of the lane.
struct BranchInfo {
    QString name;
    QString displayName;
    BranchStatus status = BranchStatus::active;
    int lane = 0;
    bool operator==(const BranchInfo&) const = default;
};

// A lane's info as its rows hold it: one copy shared by all of them, compared by value.
class SharedBranchInfo {
public:
    SharedBranchInfo() = default;
    SharedBranchInfo(BranchInfo info)
        : m_info(std::make_shared<const BranchInfo>(std::move(info)))
    {
    }
    explicit operator bool() const { return m_info != nullptr; }
    const BranchInfo& operator*() const { return *m_info; }
    const BranchInfo* operator->() const { return m_info.get(); }
    bool operator==(const SharedBranchInfo& other) const
    {
        return m_info == other.m_info || (m_info && other.m_info && *m_info == *other.m_info);
    }
    bool operator==(const std::optional<BranchInfo>& other) const
    {
        return m_info ? other && *m_info == *other : !other;
    }

private:
    std::shared_ptr<const BranchInfo> m_info;
};

// One timeline row: a commit placed on a lane, or the extra row of a tossed idea. The row holds no copy of the
// commit: `entry` is its position in the list laid out (for a stub, the tossed idea's position in its list).
struct LayoutCommit {
    QString id; // the commit's short hash, or "tossed-" and the branch name for a stub row
    QList<GraphConnection> connections; // connectors that start at this row
    SharedBranchInfo branchInfo;
    qsizetype entry = -1;
    int lane = 0;
    bool isTossedStub = false;
    bool operator==(const LayoutCommit&) const = default;
};

// What a tossed idea's stub row shows, as an entry.
CommitEntry tossedStubEntry(const TossedIdea& idea);

// Commit id to commit; the commits stay owned by the caller's list.
using CommitTable = QHash<QString, const CommitEntry*>;

// Every hash reachable from `tip` through the parents that `table` holds (a missing hash is neither added nor
// followed); empty when there is no tip.
QSet<QString> ancestorHashes(const std::optional<QString>& tip, const CommitTable& table);

// The rows of the graph in display order. `commits` newest first, with ids and parent hashes of one abbreviation;
// `branches` the local branches with their abbreviated tips; `tossedIdeas` in file order; `collapsedBranches` the
// idea lanes folded away. Pure: the same inputs always give the same rows.
QList<LayoutCommit> computeLayout(const QList<CommitEntry>& commits, const QList<GitService::BranchTip>& branches,
                                  const QList<TossedIdea>& tossedIdeas, const QSet<QString>& collapsedBranches);

// The same layout (no lane folded away), kept to be continued: a page of older commits appended below gives the
// rows computeLayout() would give for the whole list, laying out only the new rows. The lanes are handed out
// again over every listed commit, since a parent listed only now can change rows above it (a merge's line from
// the idea it keeps, the line down from the last row); such rows take their new values in place.
class LaneLayout {
public:
    LaneLayout(QList<GitService::BranchTip> branches, QList<TossedIdea> tossedIdeas);
    // A layout of a part of `whole`'s commits (a search's matches) with its branches and tossed ideas: it reads
    // what `whole` knows of each commit instead of indexing them again. `whole` outlives it and is extended
    // before the part is.
    struct PartOf {};
    LaneLayout(const LaneLayout& whole, PartOf);
    ~LaneLayout();
    LaneLayout(const LaneLayout&) = delete;
    LaneLayout& operator=(const LaneLayout&) = delete;

    // The rows of `commits` (newest first), laid out anew; the rows of later pages number their entries on
    // from the last commit laid out.
    QList<LayoutCommit> layOut(const QList<CommitEntry>& commits);

    struct Appended {
        qsizetype firstNew = 0;     // rows from here on are new
        QList<qsizetype> changed;   // rows before it that took new values, in order
    };
    // `older` added below the commits laid out so far; `rows` are the rows given so far, changed in place.
    Appended append(QList<LayoutCommit>& rows, const QList<CommitEntry>& older);

    // For a part: the rows computeLayout() gives for the commits at `positions` (ascending) of the whole's list
    // (their entries being positions in that list), into `rows` (emptied first, its storage kept), and their
    // continuation with the positions of a page the whole has been extended with. `wholeRows` are the whole's
    // rows, whose ids the part's rows share.
    void layOutPart(QList<LayoutCommit>& rows, const QList<qsizetype>& positions,
                    const QList<LayoutCommit>& wholeRows);
    Appended appendPart(QList<LayoutCommit>& rows, const QList<qsizetype>& positions,
                        const QList<LayoutCommit>& wholeRows);
    // For a part, as layOutPart() (the same rows), when `positions` are most likely among the commits laid out
    // last (a longer search's matches) or hold all of them (a shorter one's): rows that depend on their own commit
    // alone are kept where they can be.
    void narrowPart(QList<LayoutCommit>& rows, const QList<qsizetype>& positions,
                    const QList<LayoutCommit>& wholeRows);
    // For a part: takes room for `count` commits in its own lists and in `rows` and writes to it, `step` commits
    // a call, so that a part laid out later finds its memory in place; true once all of it is. The part laid out
    // before is emptied.
    bool preparePart(QList<LayoutCommit>& rows, qsizetype count, qsizetype step);
    // How many commits preparePart() has made room for.
    qsizetype preparedRoom() const;
    // Reads ahead what a part laid out from this layout reads of it (MemoryTouch).
    void touchForParts() const;

    int commitCount() const;
    // Whether lanes besides the main line were handed out. Without them every row, of this layout and of any part
    // of it, stands on the main line with no line from another lane, and its values follow from its own commit and
    // whether another one comes after it.
    bool hasIdeaLanes() const;
    // Takes room ahead, one list a call, for the commits of the pages to come (GrowthRoom); true once none is short
    // of it. The rows given so far are `rows`.
    bool takeGrowthRoom(QList<LayoutCommit>& rows);

private:
    struct State;
    std::unique_ptr<State> d;
};
