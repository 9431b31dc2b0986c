#include "design/timeline/TimelineLayout.h"

#include <algorithm>
#include <vector>

namespace {

const QString startedPrefix = QStringLiteral("Started exploring: ");
const QString keptPrefix = QStringLiteral("Keep idea: ");

bool isMainBranch(const QString& name)
{
    return name == QLatin1String("main") || name == QLatin1String("master");
}

bool isIdeaBranch(const QString& name)
{
    return !isMainBranch(name) && !name.startsWith(QLatin1String("release/"));
}

// "New Home Page" -> "idea/new-home-page".
QString ideaBranchFor(const QString& ideaName)
{
    return QStringLiteral("idea/") + ideaName.toLower().replace(QLatin1Char(' '), QLatin1Char('-'));
}

// What the passes read of each commit, by position in the list (newest first). Hashes are looked up once:
// `slot[i]` is the position of the first commit with commit i's id, `firstParent`/`secondParent` the slots of
// its parents, -1 while the list has no such commit. Commits appended later can resolve parents left at -1.
// A graph of a part of another graph's commits (`whole`) takes what it reads from that one and looks no hash up.
struct Graph {
    // Empties the graph, keeping its storage.
    void clear()
    {
        n = 0;
        table.clear();
        for (auto* v : {&slot, &firstParent, &secondParent, &unresolved, &wholeAt, &keptOfSlot})
            v->clear();
        for (auto* v : {&keepMessage, &keepsAnIdea, &startsWithStarted})
            v->clear();
        parents.clear();
        keptName.clear();
        startedName.clear();
    }

    void extend(const QList<CommitEntry>& list, qsizetype from)
    {
        const int before = n;
        n = before + int(list.size() - from);
        table.reserve(n);
        for (qsizetype k = from; k < list.size(); ++k) {
            const CommitEntry& e = list[k];
            const int i = before + int(k - from);
            const auto known = table.constFind(e.id);
            slot.push_back(known == table.cend() ? i : *known);
            if (known == table.cend())
                table.insert(e.id, i);
            parents.push_back(e.parentHashes);
            firstParent.push_back(-1);
            secondParent.push_back(-1);
            keepMessage.push_back(e.message.startsWith(QLatin1String("Keep idea:")));
            keepsAnIdea.push_back(parents.back().size() >= 2 && e.message.startsWith(keptPrefix));
            keptName.append(keepsAnIdea.back() ? e.message.mid(keptPrefix.size()) : QString());
            startsWithStarted.push_back(e.message.startsWith(startedPrefix));
            startedName.append(startsWithStarted.back() ? e.message.mid(startedPrefix.size()) : QString());
            if (!parents.back().isEmpty())
                unresolved.push_back(i);
        }
        // Parents that were not in the list before may be now.
        std::vector<int> still;
        for (const int i : unresolved) {
            const auto& p = parents[i];
            if (firstParent[i] < 0)
                firstParent[i] = find(p[0]);
            if (p.size() >= 2 && secondParent[i] < 0)
                secondParent[i] = find(p[1]);
            if (firstParent[i] < 0 || (p.size() >= 2 && secondParent[i] < 0))
                still.push_back(i);
        }
        unresolved = std::move(still);
    }

    // The commits at `positions` (ascending, after those already taken) of `whole`, which has been extended to
    // hold them; parents that were outside the part before may be in it now.
    void extendPart(const Graph& wholeGraph, const QList<qsizetype>& positions)
    {
        whole = &wholeGraph;
        keptOfSlot.resize(whole->n, -1);
        for (const qsizetype p : positions) {
            const int i = n++;
            wholeAt.push_back(int(p));
            int& first = keptOfSlot[whole->slot[p]];
            if (first < 0)
                first = i;
            slot.push_back(first);
            parents.push_back(whole->parents[p]);
            keepMessage.push_back(whole->keepMessage[p]);
            keepsAnIdea.push_back(whole->keepsAnIdea[p]);
            keptName.append(whole->keptName[p]);
            startsWithStarted.push_back(whole->startsWithStarted[p]);
            startedName.append(whole->startedName[p]);
        }
        firstParent.resize(n);
        secondParent.resize(n);
        for (int i = 0; i < n; ++i) {
            firstParent[i] = inPart(whole->firstParent[wholeAt[i]]);
            secondParent[i] = inPart(whole->secondParent[wholeAt[i]]);
        }
    }

    // Room for `count` commits of a part in its lists, written `step` commits a call on from where the last call
    // stopped (n stays 0 meanwhile); true once all lists hold it, when they are emptied again.
    bool prepare(qsizetype count, qsizetype step)
    {
        if (n > 0)
            clear();
        bool done = true;
        const auto grow = [&](auto& list) {
            if (qsizetype(list.capacity()) < count) {
                list.clear();
                list.reserve(count);
            }
            list.resize(std::min(count, qsizetype(list.size()) + step));
            done = done && qsizetype(list.size()) >= count;
        };
        for (auto* v : {&slot, &firstParent, &secondParent, &wholeAt, &keptOfSlot})
            grow(*v);
        for (auto* v : {&keepMessage, &keepsAnIdea, &startsWithStarted})
            grow(*v);
        grow(parents);
        grow(keptName);
        grow(startedName);
        if (done)
            clear();
        return done;
    }

    int find(const QString& hash) const { return whole ? inPart(whole->find(hash)) : table.value(hash, -1); }
    int inPart(int wholeSlot) const { return wholeSlot < 0 ? -1 : keptOfSlot[wholeSlot]; }

    int n = 0;
    QHash<QString, int> table; // id to the first slot with it
    std::vector<int> slot;
    std::vector<QList<QString>> parents;
    std::vector<int> firstParent;
    std::vector<int> secondParent;
    std::vector<char> keepMessage; // "Keep idea:", merge or not
    std::vector<char> keepsAnIdea; // a merge whose message keeps an idea
    QList<QString> keptName;       // its name
    std::vector<char> startsWithStarted; // starts an idea
    QList<QString> startedName;
    std::vector<int> unresolved;   // commits with a parent not in the list
    // A part: where each commit stands in the whole graph, and each whole slot's first commit in the part.
    const Graph* whole = nullptr;
    std::vector<int> wholeAt;
    std::vector<int> keptOfSlot;
};

// Answers "is x on the first-parent chain that starts at `from`?" in constant time: the first-parent links between
// the table's commits form a forest, and x lies on that chain exactly when it is an ancestor-or-self of `from` in
// it, which the entry and exit times of one depth-first pass tell. Links that run in a circle (possible only with
// made-up ids) leave their commits unnumbered; a chain from such a commit is walked instead.
class FirstParentChains {
public:
    explicit FirstParentChains(const Graph& g)
        : m_graph(g)
        , m_enter(g.n, -1)
        , m_exit(g.n, -1)
    {
        std::vector<int> childStart(g.n + 1, 0);
        for (int i = 0; i < g.n; ++i)
            if (isNode(i) && g.firstParent[i] >= 0)
                ++childStart[g.firstParent[i] + 1];
        for (int i = 0; i < g.n; ++i)
            childStart[i + 1] += childStart[i];
        std::vector<int> children(childStart[g.n]);
        std::vector<int> fill(childStart.begin(), childStart.end() - 1);
        for (int i = 0; i < g.n; ++i)
            if (isNode(i) && g.firstParent[i] >= 0)
                children[fill[g.firstParent[i]]++] = i;

        int clock = 0;
        std::vector<std::pair<int, int>> stack; // node, next child slot
        for (int root = 0; root < g.n; ++root) {
            if (!isNode(root) || g.firstParent[root] >= 0)
                continue;
            m_enter[root] = clock++;
            stack.emplace_back(root, childStart[root]);
            while (!stack.empty()) {
                const int node = stack.back().first;
                const int next = stack.back().second;
                if (next < childStart[node + 1]) {
                    ++stack.back().second;
                    const int child = children[next];
                    m_enter[child] = clock++;
                    stack.emplace_back(child, childStart[child]);
                } else {
                    m_exit[node] = clock++;
                    stack.pop_back();
                }
            }
        }
    }

    // The chain from `from` (a slot, or -1 for an empty chain).
    struct Chain {
        int from = -1;
        std::vector<int> walked; // only for a chain outside the forest, sorted
    };

    Chain chainFrom(int from) const
    {
        Chain chain{from, {}};
        if (from < 0 || m_enter[from] >= 0)
            return chain;
        for (int c = from; c >= 0 && !std::binary_search(chain.walked.begin(), chain.walked.end(), c);
             c = m_graph.firstParent[c])
            chain.walked.insert(std::lower_bound(chain.walked.begin(), chain.walked.end(), c), c);
        return chain;
    }

    bool contains(const Chain& chain, int x) const
    {
        if (chain.from < 0)
            return false;
        if (m_enter[chain.from] < 0)
            return std::binary_search(chain.walked.begin(), chain.walked.end(), x);
        return m_enter[x] >= 0 && m_enter[x] <= m_enter[chain.from] && m_exit[chain.from] <= m_exit[x];
    }

private:
    bool isNode(int i) const { return m_graph.slot[i] == i; }

    const Graph& m_graph;
    std::vector<int> m_enter;
    std::vector<int> m_exit;
};

// Branch names by number, with their lanes and lane infos.
struct Names {
    int id(const QString& name)
    {
        const auto found = ids.constFind(name);
        if (found != ids.cend())
            return *found;
        names.append(name);
        lanes.push_back(0);
        infos.emplace_back();
        ids.insert(name, int(names.size() - 1));
        return int(names.size() - 1);
    }
    int lane(int id) const { return id < 0 ? 0 : lanes[id]; }
    bool hasLane(int id) const { return lane(id) > 0; }

    QHash<QString, int> ids;
    QList<QString> names;
    std::vector<int> lanes; // 0 = no lane
    std::vector<std::optional<BranchInfo>> infos;
};

} // namespace

CommitEntry tossedStubEntry(const TossedIdea& idea)
{
    CommitEntry e;
    e.id = QStringLiteral("tossed-") + idea.branchName;
    e.fullHash = idea.tipHash;
    e.message = QStringLiteral("Tossed: ") + idea.name;
    e.date = idea.tossedAt;
    return e;
}

QSet<QString> ancestorHashes(const std::optional<QString>& tip, const CommitTable& table)
{
    QSet<QString> result;
    if (!tip)
        return result;
    QList<QString> stack{*tip};
    while (!stack.isEmpty()) {
        const QString hash = stack.takeLast();
        if (result.contains(hash))
            continue;
        const CommitEntry* commit = table.value(hash);
        if (!commit)
            continue;
        result.insert(hash);
        stack.append(commit->parentHashes);
    }
    return result;
}

namespace {

// Who owns each commit: the idea lanes handed out and, by slot, the branch (a name id) each commit belongs to.
struct Lanes {
    Names names;
    int nextLane = 1;
    std::vector<int> owner;
    QHash<QString, int> ownerOutside; // idea tips beyond the listed commits
    std::vector<QList<GraphConnection>> straight, fork; // the usual connector lists, shared by the rows

    int ownerOfHash(const QString& hash, int slot) const { return slot >= 0 ? owner[slot] : ownerOutside.value(hash, -1); }
};

// The main ancestry, as ancestorHashes() gives it, by slot.
std::vector<char> mainAncestry(const Graph& g, const std::optional<QString>& mainTip)
{
    std::vector<char> inMain(g.n, 0);
    if (mainTip) {
        std::vector<int> stack{g.find(*mainTip)};
        while (!stack.empty()) {
            const int c = stack.back();
            stack.pop_back();
            if (c < 0 || inMain[c])
                continue;
            inMain[c] = 1;
            const auto& parents = g.parents[c];
            for (qsizetype p = 0; p < parents.size(); ++p)
                stack.push_back(p == 0 ? g.firstParent[c] : p == 1 ? g.secondParent[c] : g.find(parents[p]));
        }
    }
    return inMain;
}

// Each idea branch owns the commits from its tip down to where it meets main, a merge, a kept idea or another
// idea's commits; returns the number of walks made (`visitedIn` holds the walk that last visited each slot).
int ownIdeaCommits(const Graph& g, const QList<GitService::BranchTip>& ideas, const std::vector<int>& ideaIds,
                   const std::vector<char>& inMain, std::vector<int>& owner, std::vector<int>& visitedIn)
{
    int walk = 0;
    for (qsizetype b = 0; b < ideas.size(); ++b, ++walk) {
        const int name = ideaIds[b];
        for (int c = g.find(ideas[b].tipHash); c >= 0 && visitedIn[c] != walk;) {
            visitedIn[c] = walk;
            if (inMain[c] || g.parents[c].size() >= 2 || g.keepMessage[c] || (owner[c] >= 0 && owner[c] != name))
                break;
            owner[c] = name;
            if (g.startsWithStarted[c] || g.parents[c].isEmpty())
                break;
            const int parent = g.firstParent[c];
            if (parent < 0 || (owner[parent] >= 0 && owner[parent] != name))
                break;
            c = parent;
        }
    }
    return walk;
}

// The usual connector lists every row of a lane shares.
void addConnectors(Lanes& l)
{
    l.straight.resize(l.nextLane);
    l.fork.resize(l.nextLane);
    for (int lane = 0; lane < l.nextLane; ++lane) {
        l.straight[lane] = {{GraphConnectionType::straight, lane, lane}};
        l.fork[lane] = {{GraphConnectionType::forkRight, 0, lane}, {GraphConnectionType::straight, 0, 0}};
    }
}

Lanes assignLanes(const Graph& g, const QList<GitService::BranchTip>& branches, const QList<TossedIdea>& tossedIdeas)
{
    const int n = g.n;
    Lanes l;
    QList<GitService::BranchTip> ideas;
    std::optional<QString> mainTip;
    for (const auto& b : branches) {
        if (isIdeaBranch(b.name))
            ideas.append(b);
        else if (!mainTip && isMainBranch(b.name))
            mainTip = b.tipHash;
    }

    const std::vector<char> inMain = mainAncestry(g, mainTip);

    Names& names = l.names;
    auto addLane = [&](int id, const QString& displayName, BranchStatus status) {
        names.lanes[id] = l.nextLane;
        names.infos[id] = BranchInfo{names.names[id], displayName, status, l.nextLane};
        ++l.nextLane;
    };
    std::vector<int> ideaIds;
    for (const auto& b : ideas) {
        ideaIds.push_back(names.id(b.name));
        addLane(ideaIds.back(), branchDisplayName(b.name), BranchStatus::active);
    }
    for (const TossedIdea& t : tossedIdeas) {
        const int id = names.id(t.branchName);
        if (!names.hasLane(id))
            addLane(id, t.name, BranchStatus::tossed);
    }

    // The owner table: the idea branch (by name id) that owns each commit; hashes outside the table (tips beyond
    // the loaded commits) are kept apart.
    std::vector<int>& owner = l.owner;
    owner.assign(n, -1);
    for (qsizetype b = 0; b < ideas.size(); ++b) {
        const int tip = g.find(ideas[b].tipHash);
        if (tip >= 0)
            owner[tip] = ideaIds[b];
        else
            l.ownerOutside.insert(ideas[b].tipHash, ideaIds[b]);
    }

    std::vector<int> visitedIn(n, -1); // the walk that last visited each slot
    int walk = ownIdeaCommits(g, ideas, ideaIds, inMain, owner, visitedIn);

    std::optional<FirstParentChains> chains;
    for (int i = 0; i < n; ++i) {
        if (!g.keepsAnIdea[i])
            continue;
        const QString& keptName = g.keptName[i];
        const int kept = names.id(ideaBranchFor(keptName));
        if (!names.hasLane(kept))
            addLane(kept, keptName, BranchStatus::kept);
        if (!chains)
            chains.emplace(g);
        const auto mainLine = chains->chainFrom(g.firstParent[i]);
        for (int c = g.secondParent[i]; c >= 0 && visitedIn[c] != walk;) {
            visitedIn[c] = walk;
            if (chains->contains(mainLine, c) || owner[c] >= 0)
                break;
            owner[c] = kept;
            if (g.parents[c].size() >= 2 || g.startsWithStarted[c] || g.parents[c].isEmpty())
                break;
            c = g.firstParent[c];
        }
        ++walk;
    }

    for (int i = 0; i < n; ++i)
        if (g.startsWithStarted[i] && owner[g.slot[i]] < 0)
            owner[g.slot[i]] = names.id(ideaBranchFor(g.startedName[i]));

    addConnectors(l);
    return l;
}

int ownerAt(const Graph& g, const Lanes& l, int i)
{
    return l.owner[g.slot[i]];
}

// The connectors that start at commit i's row.
QList<GraphConnection> connectionsAt(const Graph& g, const Lanes& l, int i)
{
    const int lane = l.names.lane(ownerAt(g, l, i));
    const bool last = i == g.n - 1;
    QList<GraphConnection> connections;
    if (!last) {
        const int next = l.names.lane(ownerAt(g, l, i + 1));
        if (lane == next)
            connections = l.straight[lane];
        else if (lane > 0 && next == 0)
            connections = l.fork[lane];
        else if (lane == 0)
            connections = l.straight[0];
    }
    if (g.parents[i].size() >= 2 && lane == 0) {
        const int source = l.ownerOfHash(g.parents[i][1], g.secondParent[i]);
        if (l.names.hasLane(source))
            connections.append({GraphConnectionType::mergeLeft, l.names.lane(source), 0});
    }
    if (!last && connections.isEmpty())
        connections = l.straight[lane];
    return connections;
}

LayoutCommit commitRow(const Graph& g, const Lanes& l, int i, qsizetype entry, const QString& id)
{
    const int branch = ownerAt(g, l, i);
    LayoutCommit row;
    row.id = id;
    row.entry = entry;
    row.lane = l.names.lane(branch);
    row.connections = connectionsAt(g, l, i);
    if (branch >= 0)
        row.branchInfo = l.names.infos[branch];
    return row;
}

// The stub row of a tossed idea that has a lane, else nothing.
std::optional<LayoutCommit> stubRow(const Lanes& l, const TossedIdea& t, qsizetype k)
{
    const int id = l.names.ids.value(t.branchName, -1);
    if (!l.names.hasLane(id) || !l.names.infos[id])
        return std::nullopt;
    const int lane = l.names.lane(id);
    LayoutCommit stub;
    stub.id = QStringLiteral("tossed-") + t.branchName;
    stub.entry = k;
    stub.lane = lane;
    stub.connections = {{GraphConnectionType::tossedStub, 0, lane}};
    stub.branchInfo = l.names.infos[id];
    stub.isTossedStub = true;
    return stub;
}

// Puts the stub rows of `tossedIdeas` into `rows` from `from` on: each right after the first row (stubs
// included) whose id is its fork key. The order is kept as a list of references so that an insertion moves
// integers, not rows. Returns the ideas whose fork row is not among them.
QList<qsizetype> insertStubs(QList<LayoutCommit>& rows, qsizetype from, const Lanes& l,
                             const QList<TossedIdea>& tossedIdeas, const QList<qsizetype>& which)
{
    std::vector<qsizetype> order(rows.size() - from); // >= 0: a commit row; < 0: stub -1 - k
    for (qsizetype i = 0; i < qsizetype(order.size()); ++i)
        order[i] = from + i;
    QList<LayoutCommit> stubs;
    QList<qsizetype> unplaced;
    auto idAt = [&](qsizetype ref) -> const QString& { return ref >= 0 ? rows[ref].id : stubs[-1 - ref].id; };
    for (const qsizetype k : which) {
        const TossedIdea& t = tossedIdeas[k];
        std::optional<LayoutCommit> stub = stubRow(l, t, k);
        if (!stub)
            continue;
        const QString forkKey = t.forkPointHash.left(7);
        auto found = order.begin();
        while (found != order.end() && idAt(*found) != forkKey)
            ++found;
        if (found == order.end()) {
            unplaced.append(k);
            continue;
        }
        stubs.append(std::move(*stub));
        order.insert(found + 1, -qsizetype(stubs.size()));
    }
    if (stubs.isEmpty())
        return unplaced;
    QList<LayoutCommit> tail;
    tail.reserve(qsizetype(order.size()));
    for (const qsizetype ref : order)
        tail.append(std::move(ref >= 0 ? rows[ref] : stubs[-1 - ref]));
    rows.resize(from);
    rows.append(std::move(tail));
    return unplaced;
}

QList<qsizetype> allOf(const QList<TossedIdea>& list)
{
    QList<qsizetype> all(list.size());
    for (qsizetype k = 0; k < list.size(); ++k)
        all[k] = k;
    return all;
}

} // namespace

QList<LayoutCommit> computeLayout(const QList<CommitEntry>& commits, const QList<GitService::BranchTip>& branches,
                                  const QList<TossedIdea>& tossedIdeas, const QSet<QString>& collapsedBranches)
{
    if (commits.isEmpty())
        return {};
    Graph g;
    g.extend(commits, 0);
    const Lanes l = assignLanes(g, branches, tossedIdeas);
    const int n = g.n;

    const qsizetype nameCount = l.names.names.size();
    std::vector<char> collapsed(nameCount, 0);
    for (qsizetype id = 0; id < nameCount; ++id)
        collapsed[id] = collapsedBranches.contains(l.names.names[id]);

    QList<LayoutCommit> rows;
    rows.reserve(n + tossedIdeas.size());
    for (int i = 0; i < n; ++i) {
        const int branch = ownerAt(g, l, i);
        if (branch >= 0 && collapsed[branch] && i > 0 && i < n - 1 && ownerAt(g, l, i - 1) == branch
            && ownerAt(g, l, i + 1) == branch)
            continue;
        rows.append(commitRow(g, l, i, i, commits[i].id));
    }
    insertStubs(rows, 0, l, tossedIdeas, allOf(tossedIdeas));
    return rows;
}

struct LaneLayout::State {
    QList<GitService::BranchTip> branches;
    QList<TossedIdea> tossedIdeas;
    Graph graph;
    std::vector<qsizetype> rowOf; // the row of each commit
    qsizetype preparedRoom = 0;
    QList<qsizetype> unplacedStubs; // tossed ideas whose fork row is not listed yet
    const State* whole = nullptr; // for a layout of a part of another one's commits

    // The rows of the commits the graph took from `before` on (`entry(i)` gives commit i's position and id), and the
    // rows before them compared with what they are now.
    template <typename EntryAt>
    Appended continueRows(QList<LayoutCommit>& rows, int before, EntryAt entry);
};

LaneLayout::LaneLayout(QList<GitService::BranchTip> branches, QList<TossedIdea> tossedIdeas)
    : d(std::make_unique<State>())
{
    d->branches = std::move(branches);
    d->tossedIdeas = std::move(tossedIdeas);
}

LaneLayout::LaneLayout(const LaneLayout& whole, PartOf)
    : LaneLayout(whole.d->branches, whole.d->tossedIdeas)
{
    d->whole = whole.d.get();
}

LaneLayout::~LaneLayout() = default;

int LaneLayout::commitCount() const
{
    return d->graph.n;
}

QList<LayoutCommit> LaneLayout::layOut(const QList<CommitEntry>& commits)
{
    d->graph.clear();
    d->rowOf.clear();
    d->unplacedStubs = allOf(d->tossedIdeas);
    QList<LayoutCommit> rows;
    append(rows, commits);
    return rows;
}

LaneLayout::Appended LaneLayout::append(QList<LayoutCommit>& rows, const QList<CommitEntry>& older)
{
    Graph& g = d->graph;
    const int before = g.n;
    if (older.isEmpty())
        return {rows.size(), {}};
    g.extend(older, 0);
    return d->continueRows(rows, before, [&](int i) { return std::pair<qsizetype, const QString&>(i, older[i - before].id); });
}

void LaneLayout::layOutPart(QList<LayoutCommit>& rows, const QList<qsizetype>& positions,
                            const QList<CommitEntry>& commits)
{
    d->graph.clear();
    d->rowOf.clear();
    d->unplacedStubs = allOf(d->tossedIdeas);
    rows.clear();
    appendPart(rows, positions, commits);
}

bool LaneLayout::preparePart(QList<LayoutCommit>& rows, qsizetype count, qsizetype step)
{
    if (d->preparedRoom >= count)
        return true;
    const qsizetype rowCount = count + d->tossedIdeas.size();
    if (d->graph.n > 0 || (!rows.isEmpty() && rows.capacity() < rowCount)) {
        rows.clear();
        d->rowOf.clear();
    }
    if (rows.capacity() < rowCount)
        rows.reserve(rowCount);
    if (d->rowOf.capacity() < size_t(count))
        d->rowOf.reserve(count);
    rows.resize(std::min(rowCount, rows.size() + step));
    d->rowOf.resize(std::min(count, qsizetype(d->rowOf.size()) + step));
    const bool done = d->graph.prepare(count, step) && rows.size() >= rowCount && qsizetype(d->rowOf.size()) >= count;
    if (done) {
        rows.clear();
        d->rowOf.clear();
        d->unplacedStubs = allOf(d->tossedIdeas);
        d->preparedRoom = count;
    }
    return done;
}

qsizetype LaneLayout::preparedRoom() const
{
    return d->preparedRoom;
}

LaneLayout::Appended LaneLayout::appendPart(QList<LayoutCommit>& rows, const QList<qsizetype>& positions,
                                            const QList<CommitEntry>& commits)
{
    // Without new commits the part, and so its rows, stay as they are.
    if (positions.isEmpty())
        return {rows.size(), {}};
    Graph& g = d->graph;
    const int before = g.n;
    g.extendPart(d->whole->graph, positions);
    return d->continueRows(rows, before, [&](int i) {
        return std::pair<qsizetype, const QString&>(g.wholeAt[i], commits[g.wholeAt[i]].id);
    });
}

template <typename EntryAt>
LaneLayout::Appended LaneLayout::State::continueRows(QList<LayoutCommit>& rows, int before, EntryAt entry)
{
    Graph& g = graph;
    Appended result;
    result.firstNew = rows.size();
    const Lanes l = assignLanes(g, branches, tossedIdeas);

    // A parent listed now can give rows above other lanes or lines (a merge's source, the last row's line
    // down): every row laid out before is compared with what it would be now.
    for (int i = 0; i < before; ++i) {
        LayoutCommit& row = rows[rowOf[i]];
        const int branch = ownerAt(g, l, i);
        const int lane = l.names.lane(branch);
        QList<GraphConnection> connections = connectionsAt(g, l, i);
        const std::optional<BranchInfo>& info = branch >= 0 ? l.names.infos[branch] : std::nullopt;
        if (row.lane == lane && row.connections == connections && row.branchInfo == info)
            continue;
        row.lane = lane;
        row.connections = std::move(connections);
        row.branchInfo = info;
        result.changed.append(rowOf[i]);
    }

    rows.reserve(rows.size() + (g.n - before));
    for (int i = before; i < g.n; ++i) {
        const auto [at, id] = entry(i);
        rows.append(commitRow(g, l, i, at, id));
    }
    unplacedStubs = insertStubs(rows, result.firstNew, l, tossedIdeas, unplacedStubs);
    rowOf.resize(g.n);
    for (qsizetype r = result.firstNew, i = before; r < rows.size(); ++r)
        if (!rows[r].isTossedStub)
            rowOf[i++] = r;
    return result;
}
