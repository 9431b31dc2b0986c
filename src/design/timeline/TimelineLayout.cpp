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

bool startsAnIdea(const CommitEntry& c)
{
    return c.commitType().kind == CommitType::Kind::IdeaStarted;
}

// The commits by position. Hashes are looked up once: `slot[i]` is the position of the commit that the table
// gives for commit i's id (the first commit with that id), `firstParent`/`secondParent` the slots of its parents,
// -1 where the table has no such commit.
struct Graph {
    explicit Graph(const QList<CommitEntry>& list)
        : commits(list)
        , n(int(list.size()))
        , slot(n)
        , firstParent(n, -1)
        , secondParent(n, -1)
    {
        table.reserve(n);
        for (int i = 0; i < n; ++i) {
            const CommitEntry*& entry = table[list[i].id];
            if (!entry)
                entry = &list[i];
            slot[i] = int(entry - list.constData());
        }
        for (int i = 0; i < n; ++i) {
            const auto& parents = list[i].parentHashes;
            if (!parents.isEmpty())
                firstParent[i] = find(parents[0]);
            if (parents.size() >= 2)
                secondParent[i] = find(parents[1]);
        }
    }

    int find(const QString& hash) const
    {
        const auto it = table.constFind(hash);
        return it == table.cend() ? -1 : int(*it - commits.constData());
    }

    const QList<CommitEntry>& commits;
    const int n;
    CommitTable table;
    std::vector<int> slot;
    std::vector<int> firstParent;
    std::vector<int> secondParent;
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

QList<LayoutCommit> computeLayout(const QList<CommitEntry>& commits, const QList<GitService::BranchTip>& branches,
                                  const QList<TossedIdea>& tossedIdeas, const QSet<QString>& collapsedBranches)
{
    if (commits.isEmpty())
        return {};
    const Graph g(commits);
    const int n = g.n;

    QList<GitService::BranchTip> ideas;
    std::optional<QString> mainTip;
    for (const auto& b : branches) {
        if (isIdeaBranch(b.name))
            ideas.append(b);
        else if (!mainTip && isMainBranch(b.name))
            mainTip = b.tipHash;
    }

    // The main ancestry, as ancestorHashes() gives it, by slot.
    std::vector<char> inMain(n, 0);
    if (mainTip) {
        std::vector<int> stack{g.find(*mainTip)};
        while (!stack.empty()) {
            const int c = stack.back();
            stack.pop_back();
            if (c < 0 || inMain[c])
                continue;
            inMain[c] = 1;
            const auto& parents = commits[c].parentHashes;
            for (qsizetype p = 0; p < parents.size(); ++p)
                stack.push_back(p == 0 ? g.firstParent[c] : p == 1 ? g.secondParent[c] : g.find(parents[p]));
        }
    }

    Names names;
    int nextLane = 1;
    auto addLane = [&](int id, const QString& displayName, BranchStatus status) {
        names.lanes[id] = nextLane;
        names.infos[id] = BranchInfo{names.names[id], displayName, status, nextLane};
        ++nextLane;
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
    std::vector<int> owner(n, -1);
    QHash<QString, int> ownerOutside;
    auto ownerOfHash = [&](const QString& hash, int slot) { return slot >= 0 ? owner[slot] : ownerOutside.value(hash, -1); };
    for (qsizetype b = 0; b < ideas.size(); ++b) {
        const int tip = g.find(ideas[b].tipHash);
        if (tip >= 0)
            owner[tip] = ideaIds[b];
        else
            ownerOutside.insert(ideas[b].tipHash, ideaIds[b]);
    }

    std::vector<int> visitedIn(n, -1); // the walk that last visited each slot
    int walk = 0;
    for (qsizetype b = 0; b < ideas.size(); ++b, ++walk) {
        const int name = ideaIds[b];
        for (int c = g.find(ideas[b].tipHash); c >= 0 && visitedIn[c] != walk;) {
            visitedIn[c] = walk;
            const CommitEntry& e = commits[c];
            if (inMain[c] || e.parentHashes.size() >= 2 || e.message.startsWith(QLatin1String("Keep idea:"))
                || (owner[c] >= 0 && owner[c] != name))
                break;
            owner[c] = name;
            if (startsAnIdea(e) || e.parentHashes.isEmpty())
                break;
            const int parent = g.firstParent[c];
            if (parent < 0 || (owner[parent] >= 0 && owner[parent] != name))
                break;
            c = parent;
        }
    }

    std::optional<FirstParentChains> chains;
    for (int i = 0; i < n; ++i) {
        const CommitEntry& merge = commits[i];
        if (merge.parentHashes.size() < 2 || !merge.message.startsWith(keptPrefix))
            continue;
        const QString keptName = merge.message.mid(keptPrefix.size());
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
            const CommitEntry& e = commits[c];
            if (e.parentHashes.size() >= 2 || startsAnIdea(e) || e.parentHashes.isEmpty())
                break;
            c = g.firstParent[c];
        }
        ++walk;
    }

    for (int i = 0; i < n; ++i) {
        const CommitEntry& c = commits[i];
        if (c.message.startsWith(startedPrefix) && owner[g.slot[i]] < 0)
            owner[g.slot[i]] = names.id(ideaBranchFor(c.message.mid(startedPrefix.size())));
    }

    const qsizetype nameCount = names.names.size();
    std::vector<char> collapsed(nameCount, 0);
    for (qsizetype id = 0; id < nameCount; ++id)
        collapsed[id] = collapsedBranches.contains(names.names[id]);
    // The usual connector lists, shared by every row that has them.
    std::vector<QList<GraphConnection>> straight(nextLane), fork(nextLane);
    for (int lane = 0; lane < nextLane; ++lane) {
        straight[lane] = {{GraphConnectionType::straight, lane, lane}};
        fork[lane] = {{GraphConnectionType::forkRight, 0, lane}, {GraphConnectionType::straight, 0, 0}};
    }

    auto ownerAt = [&](int i) { return owner[g.slot[i]]; };
    QList<LayoutCommit> rows;
    rows.reserve(n + tossedIdeas.size());
    for (int i = 0; i < n; ++i) {
        const CommitEntry& c = commits[i];
        const int branch = ownerAt(i);
        const int lane = names.lane(branch);
        const bool last = i == n - 1;
        QList<GraphConnection> connections;
        if (!last) {
            const int next = names.lane(ownerAt(i + 1));
            if (lane == next)
                connections = straight[lane];
            else if (lane > 0 && next == 0)
                connections = fork[lane];
            else if (lane == 0)
                connections = straight[0];
        }
        if (c.parentHashes.size() >= 2 && lane == 0) {
            const int source = ownerOfHash(c.parentHashes[1], g.secondParent[i]);
            if (names.hasLane(source))
                connections.append({GraphConnectionType::mergeLeft, names.lane(source), 0});
        }
        if (!last && connections.isEmpty())
            connections = straight[lane];

        if (branch >= 0 && collapsed[branch] && i > 0 && !last && ownerAt(i - 1) == branch && ownerAt(i + 1) == branch)
            continue;

        LayoutCommit& row = rows.emplace_back();
        row.id = c.id;
        row.commit = c;
        row.lane = lane;
        row.connections = std::move(connections);
        if (branch >= 0)
            row.branchInfo = names.infos[branch];
    }

    // Stub rows: each goes right after the first row (stubs included) whose id is its fork key. The order is kept
    // as a list of references so that an insertion moves integers, not rows.
    std::vector<qsizetype> order(rows.size()); // >= 0: a commit row; < 0: stub -1 - k
    for (qsizetype i = 0; i < rows.size(); ++i)
        order[i] = i;
    QList<LayoutCommit> stubs;
    auto idAt = [&](qsizetype ref) -> const QString& { return ref >= 0 ? rows[ref].id : stubs[-1 - ref].id; };
    for (const TossedIdea& t : tossedIdeas) {
        const int id = names.ids.value(t.branchName, -1);
        if (!names.hasLane(id) || !names.infos[id])
            continue;
        const QString forkKey = t.forkPointHash.left(7);
        auto found = order.begin();
        while (found != order.end() && idAt(*found) != forkKey)
            ++found;
        if (found == order.end())
            continue;

        const int lane = names.lane(id);
        LayoutCommit& stub = stubs.emplace_back();
        stub.id = QStringLiteral("tossed-") + t.branchName;
        stub.commit.id = stub.id;
        stub.commit.fullHash = t.tipHash;
        stub.commit.message = QStringLiteral("Tossed: ") + t.name;
        stub.commit.date = t.tossedAt;
        stub.lane = lane;
        stub.connections = {{GraphConnectionType::tossedStub, 0, lane}};
        stub.branchInfo = names.infos[id];
        stub.isTossedStub = true;
        order.insert(found + 1, -qsizetype(stubs.size()));
    }
    if (stubs.isEmpty())
        return rows;

    QList<LayoutCommit> result;
    result.reserve(qsizetype(order.size()));
    for (const qsizetype ref : order)
        result.append(std::move(ref >= 0 ? rows[ref] : stubs[-1 - ref]));
    return result;
}
