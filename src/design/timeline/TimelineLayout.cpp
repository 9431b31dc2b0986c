#include "design/timeline/TimelineLayout.h"

#include "platform/GrowthRoom.h"
#include "platform/MemoryTouch.h"

#include <algorithm>
#include <bit>
#include <numeric>
#include <utility>
#include <vector>

namespace {

// The whole layout's rows a part copies the ids of, read ahead of the copies. A copy changes its id's count with a
// locked instruction, which no later read passes: without the reads ahead each copy waits for its id's memory. `at(k)`
// reads ahead the row of positions[k + 2 * step] and the id of the row of positions[k + step], `step` being negative
// for a loop that goes back.
class IdsAhead {
public:
    IdsAhead(const QList<LayoutCommit>& rows, const std::vector<qsizetype>& rowOf, const QList<qsizetype>& positions,
             qsizetype step)
        : m_rows(rows)
        , m_rowOf(rowOf)
        , m_positions(positions)
        , m_step(step)
    {
    }
    void at(qsizetype k) const
    {
        if (const qsizetype far = k + 2 * m_step; far >= 0 && far < m_positions.size())
            __builtin_prefetch(&m_rows[m_rowOf[m_positions[far]]]);
        if (const qsizetype near = k + m_step; near >= 0 && near < m_positions.size()) {
            const QString& id = m_rows[m_rowOf[m_positions[near]]].id;
            __builtin_prefetch(const_cast<QString::DataPointer&>(id.data_ptr()).d_ptr(), 1);
        }
    }

private:
    const QList<LayoutCommit>& m_rows;
    const std::vector<qsizetype>& m_rowOf;
    const QList<qsizetype>& m_positions;
    qsizetype m_step;
};

// The first place from `from` on where ascending `sorted` holds `value` or more (its size when none does), found in
// steps that double from `from`: a few when it is near, as when most of a list's values are looked for in order.
qsizetype firstNotBelow(const QList<qsizetype>& sorted, qsizetype from, qsizetype value)
{
    if (from >= sorted.size() || sorted[from] >= value)
        return from;
    qsizetype step = 1; // sorted[from + step / 2] is below value
    while (from + step < sorted.size() && sorted[from + step] < value)
        step *= 2;
    return std::lower_bound(sorted.begin() + from + step / 2 + 1, sorted.begin() + std::min(from + step, sorted.size()),
                            value)
        - sorted.begin();
}

const QString startedPrefix = QStringLiteral("Started exploring: ");
const SharedBranchInfo noBranchInfo;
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

// Commit ids to the first slot with each id. An id of 15 or fewer lower-case hex digits (an abbreviated hash) is
// kept as a number, its length in the top bits, in a flat table probed in order; any other id by its text.
class IdTable {
public:
    void clear()
    {
        std::fill(m_keys.begin(), m_keys.end(), 0);
        m_count = 0;
        m_texts.clear();
    }

    // The slot of `id`; when it has none, `slot` becomes its slot and -1 is returned.
    int findOrInsert(const QString& id, int slot)
    {
        const quint64 key = numberOf(id);
        if (key == 0) {
            const auto found = m_texts.constFind(id);
            if (found != m_texts.cend())
                return *found;
            m_texts.insert(id, slot);
            return -1;
        }
        if ((m_count + 1) * 2 > qsizetype(m_keys.size()))
            grow();
        qsizetype at = home(key);
        while (m_keys[at] != 0) {
            if (m_keys[at] == key)
                return m_values[at];
            at = (at + 1) & (qsizetype(m_keys.size()) - 1);
        }
        m_keys[at] = key;
        m_values[at] = slot;
        ++m_count;
        return -1;
    }

    int find(const QString& id) const
    {
        const quint64 key = numberOf(id);
        if (key == 0)
            return m_texts.value(id, -1);
        if (m_keys.empty())
            return -1;
        for (qsizetype at = home(key); m_keys[at] != 0; at = (at + 1) & (qsizetype(m_keys.size()) - 1))
            if (m_keys[at] == key)
                return m_values[at];
        return -1;
    }

    // A step towards more room when a page could otherwise fill the table; true when one was taken. The larger
    // table is written to a slice a step, and the ids move over to it in the last.
    bool takeRoom()
    {
        if (GrowthRoom::take(m_texts))
            return true;
        if (m_nextKeys.capacity() == 0 && GrowthRoom::hasRoom(m_count, qsizetype(m_keys.size() / 2)))
            return false;
        const size_t size = std::bit_ceil(size_t(2 * GrowthRoom::wanted(m_count)));
        if (size <= m_keys.size()) {
            // It has grown meanwhile (or was emptied).
            m_nextKeys = {};
            m_nextValues = {};
            return false;
        }
        if (m_nextKeys.capacity() < size) {
            m_nextKeys = {};
            m_nextValues = {};
            m_nextKeys.reserve(size);
            m_nextValues.reserve(size);
        } else if (m_nextKeys.size() < size) {
            const size_t slice = std::min(size, m_nextKeys.size() + 32 * 1024);
            m_nextKeys.resize(slice);
            m_nextValues.resize(slice);
        } else {
            grow(std::exchange(m_nextKeys, {}), std::exchange(m_nextValues, {}));
        }
        return true;
    }

private:
    // 0 for an id that is not kept as a number.
    static quint64 numberOf(const QString& id)
    {
        const qsizetype length = id.size();
        if (length == 0 || length > 15)
            return 0;
        quint64 value = 0;
        for (const QChar ch : id) {
            const char16_t c = ch.unicode();
            if (c >= u'0' && c <= u'9')
                value = value << 4 | quint64(c - u'0');
            else if (c >= u'a' && c <= u'f')
                value = value << 4 | quint64(c - u'a' + 10);
            else
                return 0;
        }
        return quint64(length) << 60 | value;
    }

    qsizetype home(quint64 key) const
    {
        return qsizetype((key * 0x9E3779B97F4A7C15ULL) >> m_shift);
    }

    // Into `keys` and `values` (as many, of zeros, a power of two in number), or twice as many as there are.
    void grow(std::vector<quint64> keys = {}, std::vector<int> values = {})
    {
        if (keys.empty()) {
            keys.resize(std::max<size_t>(64, m_keys.size() * 2));
            values.resize(keys.size());
        }
        std::swap(keys, m_keys);
        std::swap(values, m_values);
        m_shift = 64 - std::countr_zero(m_keys.size());
        for (size_t i = 0; i < keys.size(); ++i) {
            if (keys[i] == 0)
                continue;
            qsizetype at = home(keys[i]);
            while (m_keys[at] != 0)
                at = (at + 1) & (qsizetype(m_keys.size()) - 1);
            m_keys[at] = keys[i];
            m_values[at] = values[i];
        }
    }

    std::vector<quint64> m_keys; // 0: free
    std::vector<int> m_values;
    std::vector<quint64> m_nextKeys; // the larger table being made ready
    std::vector<int> m_nextValues;
    qsizetype m_count = 0;
    int m_shift = 64;
    QHash<QString, int> m_texts;
};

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
        keptNames.clear();
        startedNames.clear();
    }

    void extend(const QList<CommitEntry>& list, qsizetype from)
    {
        const int before = n;
        n = before + int(list.size() - from);
        for (qsizetype k = from; k < list.size(); ++k) {
            const CommitEntry& e = list[k];
            const int i = before + int(k - from);
            const int known = table.findOrInsert(e.id, i);
            slot.push_back(known < 0 ? i : known);
            parents.push_back(e.parentHashes);
            firstParent.push_back(-1);
            secondParent.push_back(-1);
            keepMessage.push_back(e.message.startsWith(QLatin1String("Keep idea:")));
            keepsAnIdea.push_back(parents.back().size() >= 2 && e.message.startsWith(keptPrefix));
            if (keepsAnIdea.back())
                keptNames.insert(i, e.message.mid(keptPrefix.size()));
            startsWithStarted.push_back(e.message.startsWith(startedPrefix));
            if (startsWithStarted.back())
                startedNames.insert(i, e.message.mid(startedPrefix.size()));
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
            keepMessage.push_back(whole->keepMessage[p]);
            keepsAnIdea.push_back(whole->keepsAnIdea[p]);
            startsWithStarted.push_back(whole->startsWithStarted[p]);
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
        if (done)
            clear();
        return done;
    }

    int find(const QString& hash) const { return whole ? inPart(whole->find(hash)) : table.find(hash); }
    // A part reads its commits' parents from the whole.
    const QList<QString>& parentsOf(int c) const { return whole ? whole->parents[wholeAt[c]] : parents[c]; }
    // The names read from the messages of commits that keep or start an idea.
    QString keptName(int c) const { return whole ? whole->keptName(wholeAt[c]) : keptNames.value(c); }
    QString startedName(int c) const { return whole ? whole->startedName(wholeAt[c]) : startedNames.value(c); }
    int inPart(int wholeSlot) const { return wholeSlot < 0 ? -1 : keptOfSlot[wholeSlot]; }

    int n = 0;
    IdTable table;
    std::vector<int> slot;
    std::vector<QList<QString>> parents; // a whole's only
    std::vector<int> firstParent;
    std::vector<int> secondParent;
    std::vector<char> keepMessage; // "Keep idea:", merge or not
    std::vector<char> keepsAnIdea; // a merge whose message keeps an idea
    QHash<int, QString> keptNames; // its name, by commit (a whole's only)
    std::vector<char> startsWithStarted; // starts an idea
    QHash<int, QString> startedNames; // the idea's name, by commit (a whole's only)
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
    std::vector<SharedBranchInfo> infos;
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

// The parent `p` of commit c as a slot, -1 while it is not listed.
int parentSlot(const Graph& g, int c, qsizetype p)
{
    return p == 0 ? g.firstParent[c] : p == 1 ? g.secondParent[c] : g.find(g.parentsOf(c)[p]);
}

// Whether the commits from `from` on stand below every child of theirs, each listed once: then no commit listed
// later leads back to one listed before it.
bool listedInOrder(const Graph& g, int from)
{
    for (int c = from; c < g.n; ++c) {
        if (g.slot[c] != c)
            return false;
        for (qsizetype p = 0; p < g.parentsOf(c).size(); ++p) {
            const int parent = parentSlot(g, c, p);
            if (parent >= 0 && parent <= c)
                return false;
        }
    }
    return true;
}

// Walks that reached the end of the listed commits, to go on when older commits are listed.
struct OpenWalks {
    // The lanes can be continued: every commit listed stands below its children, once.
    bool valid = false;
    QList<GitService::BranchTip> ideas;
    std::vector<int> ideaIds;
    std::optional<QString> mainTip;
    std::vector<char> inMain;
    std::vector<int> mainOpen; // commits of the main ancestry with a parent not listed
    // By idea: closed (-2), waiting for its tip to be listed (-1), or the last commit it owns, whose first parent
    // is not listed.
    std::vector<int> ideaAt;
    struct Kept {
        int merge;
        int name;
        int at;     // the last commit owned, or -1 while the merge's second parent is not listed
        int mainAt; // how far down the merge's first-parent line is known, or -1 from its first parent
    };
    std::vector<Kept> kept; // in the merges' order
    std::vector<char> ownsWithoutLane; // by name: a commit is owned by that name, which has no lane
};

// Who owns each commit: the idea lanes handed out and, by slot, the branch (a name id) each commit belongs to.
struct Lanes {
    Names names;
    int nextLane = 1;
    std::vector<int> owner;
    QHash<QString, int> ownerOutside; // idea tips beyond the listed commits
    std::vector<QList<GraphConnection>> straight, fork; // the usual connector lists, shared by the rows
    OpenWalks open;

    int ownerOfHash(const QString& hash, int slot) const { return slot >= 0 ? owner[slot] : ownerOutside.value(hash, -1); }
};

// Marks the main ancestry from `stack` on (commits not marked yet), as ancestorHashes() gives it, by slot.
void markMain(const Graph& g, std::vector<char>& inMain, std::vector<int> stack)
{
    while (!stack.empty()) {
        const int c = stack.back();
        stack.pop_back();
        if (c < 0 || inMain[c])
            continue;
        inMain[c] = 1;
        for (qsizetype p = 0; p < g.parentsOf(c).size(); ++p)
            stack.push_back(parentSlot(g, c, p));
    }
}

bool hasUnlistedParent(const Graph& g, int c)
{
    for (qsizetype p = 0; p < g.parentsOf(c).size(); ++p)
        if (parentSlot(g, c, p) < 0)
            return true;
    return false;
}

// The idea walk from commit c on: idea `name` owns the commits from its tip down to where it meets main, a merge, a
// kept idea or another idea's commits. Returns the last commit owned when the walk stops at a first parent not
// listed, else -2. `seen` (none when every parent stands below its child) stops a walk that comes round.
int walkIdea(const Graph& g, const std::vector<char>& inMain, std::vector<int>& owner, int name, int c,
             std::vector<int>* seen, int walk)
{
    while (c >= 0) {
        if (seen && std::exchange((*seen)[c], walk) == walk)
            break;
        if (inMain[c] || g.parentsOf(c).size() >= 2 || g.keepMessage[c] || (owner[c] >= 0 && owner[c] != name))
            break;
        owner[c] = name;
        if (g.startsWithStarted[c] || g.parentsOf(c).isEmpty())
            break;
        const int parent = g.firstParent[c];
        if (parent < 0)
            return c;
        if (owner[parent] >= 0 && owner[parent] != name)
            break;
        c = parent;
    }
    return -2;
}

// The kept walk of a merge that keeps an idea, from commit c on (`onMainLine` tells the merge's first-parent line):
// the idea owns its commits down to the main line, other owned commits, a merge, its start or the root. Returns
// the last commit owned when the walk stops at a first parent not listed, else -2.
template <typename OnMainLine>
int walkKept(const Graph& g, std::vector<int>& owner, int kept, int c, OnMainLine onMainLine, std::vector<int>* seen,
             int walk)
{
    while (c >= 0) {
        if (seen && std::exchange((*seen)[c], walk) == walk)
            break;
        if (onMainLine(c) || owner[c] >= 0)
            return -2;
        owner[c] = kept;
        if (g.parentsOf(c).size() >= 2 || g.startsWithStarted[c] || g.parentsOf(c).isEmpty())
            return -2;
        if (g.firstParent[c] < 0)
            return c;
        c = g.firstParent[c];
    }
    return -2;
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

// Hands lane `lane` to name `id`; true when commits it owned before now move onto it.
bool addLane(Lanes& l, int id, const QString& displayName, BranchStatus status)
{
    Names& names = l.names;
    names.lanes[id] = l.nextLane;
    names.infos[id] = BranchInfo{names.names[id], displayName, status, l.nextLane};
    ++l.nextLane;
    return id < int(l.open.ownsWithoutLane.size()) && l.open.ownsWithoutLane[id];
}

// Commits that start an idea and are owned by nobody belong to that idea.
void ownStartedCommits(const Graph& g, Lanes& l, int from)
{
    for (int i = from; i < g.n; ++i) {
        if (!g.startsWithStarted[i] || l.owner[g.slot[i]] >= 0)
            continue;
        const int id = l.names.id(ideaBranchFor(g.startedName(i)));
        l.owner[g.slot[i]] = id;
        if (!l.names.hasLane(id)) {
            l.open.ownsWithoutLane.resize(l.names.names.size(), 0);
            l.open.ownsWithoutLane[id] = 1;
        }
    }
}

// The lanes of the commits of `g`; `continuable` keeps what continueLanes() needs to go on from them.
Lanes assignLanes(const Graph& g, const QList<GitService::BranchTip>& branches, const QList<TossedIdea>& tossedIdeas,
                  bool continuable)
{
    const int n = g.n;
    Lanes l;
    OpenWalks& open = l.open;
    open.valid = continuable && listedInOrder(g, 0);
    QList<GitService::BranchTip>& ideas = open.ideas;
    std::optional<QString>& mainTip = open.mainTip;
    for (const auto& b : branches) {
        if (isIdeaBranch(b.name))
            ideas.append(b);
        else if (!mainTip && isMainBranch(b.name))
            mainTip = b.tipHash;
    }

    std::vector<char>& inMain = open.inMain;
    inMain.assign(n, 0);
    if (mainTip)
        markMain(g, inMain, {g.find(*mainTip)});

    Names& names = l.names;
    std::vector<int>& ideaIds = open.ideaIds;
    for (const auto& b : ideas) {
        ideaIds.push_back(names.id(b.name));
        addLane(l, ideaIds.back(), branchDisplayName(b.name), BranchStatus::active);
    }
    for (const TossedIdea& t : tossedIdeas) {
        const int id = names.id(t.branchName);
        if (!names.hasLane(id))
            addLane(l, id, t.name, BranchStatus::tossed);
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
    int walk = 0;
    for (qsizetype b = 0; b < ideas.size(); ++b, ++walk) {
        const int tip = g.find(ideas[b].tipHash);
        open.ideaAt.push_back(tip < 0 ? -1 : walkIdea(g, inMain, owner, ideaIds[b], tip, &visitedIn, walk));
    }

    std::optional<FirstParentChains> chains;
    for (int i = 0; i < n; ++i, ++walk) {
        if (!g.keepsAnIdea[i])
            continue;
        const QString keptName = g.keptName(i);
        const int kept = names.id(ideaBranchFor(keptName));
        if (!names.hasLane(kept))
            addLane(l, kept, keptName, BranchStatus::kept);
        if (!chains)
            chains.emplace(g);
        const auto mainLine = chains->chainFrom(g.firstParent[i]);
        const int at = g.secondParent[i] < 0
            ? -1
            : walkKept(g, owner, kept, g.secondParent[i], [&](int c) { return chains->contains(mainLine, c); },
                       &visitedIn, walk);
        if (at != -2)
            open.kept.push_back({i, kept, at, -1});
    }

    ownStartedCommits(g, l, 0);
    if (open.valid) {
        for (int c = 0; c < n; ++c)
            if (inMain[c] && hasUnlistedParent(g, c))
                open.mainOpen.push_back(c);
    }
    addConnectors(l);
    return l;
}

// Goes on with the lanes of `l` over the commits listed from `before` on, when every one stands below its children:
// what the commits listed before own stays as it is, and the walks that reached the end of the list go on. True
// when a name that owned commits listed before was given a lane (their rows then change).
bool continueLanes(const Graph& g, Lanes& l, int before)
{
    const int n = g.n;
    OpenWalks& open = l.open;
    l.owner.resize(n, -1);

    // The main ancestry goes on from the commits whose parents were not listed.
    open.inMain.resize(n, 0);
    std::vector<int> stack;
    if (open.mainTip) {
        const int tip = g.find(*open.mainTip);
        if (tip >= before)
            stack.push_back(tip);
    }
    for (const int c : open.mainOpen)
        for (qsizetype p = 0; p < g.parentsOf(c).size(); ++p)
            stack.push_back(parentSlot(g, c, p));
    markMain(g, open.inMain, std::move(stack));
    std::vector<int> mainOpen;
    for (const int c : open.mainOpen)
        if (hasUnlistedParent(g, c))
            mainOpen.push_back(c);
    for (int c = before; c < n; ++c)
        if (open.inMain[c] && hasUnlistedParent(g, c))
            mainOpen.push_back(c);
    open.mainOpen = std::move(mainOpen);

    // Tips listed now, then the idea walks in their order.
    for (qsizetype b = 0; b < open.ideas.size(); ++b) {
        if (open.ideaAt[b] != -1)
            continue;
        const int tip = g.find(open.ideas[b].tipHash);
        if (tip < 0)
            continue;
        l.owner[tip] = open.ideaIds[b];
        l.ownerOutside.remove(open.ideas[b].tipHash);
    }
    // No walk comes round: each parent stands below its child.
    for (qsizetype b = 0; b < open.ideas.size(); ++b) {
        int& at = open.ideaAt[b];
        const int name = open.ideaIds[b];
        if (at == -1) {
            const int tip = g.find(open.ideas[b].tipHash);
            if (tip >= 0)
                at = walkIdea(g, open.inMain, l.owner, name, tip, nullptr, 0);
        } else if (at >= 0 && g.firstParent[at] >= 0) {
            const int parent = g.firstParent[at];
            at = l.owner[parent] >= 0 && l.owner[parent] != name
                ? -2
                : walkIdea(g, open.inMain, l.owner, name, parent, nullptr, 0);
        }
    }

    // The kept walks, the open ones first (their merges stand above the new ones).
    const auto keptWalk = [&](OpenWalks::Kept& w) {
        // The merge's first-parent line, known down to `mainAt`: its commits stand further down at each step.
        const auto onMainLine = [&](int c) {
            int m = w.mainAt < 0 ? g.firstParent[w.merge] : w.mainAt;
            if (m < 0)
                return false;
            while (m < c && g.firstParent[m] >= 0)
                m = g.firstParent[m];
            w.mainAt = m;
            return m == c;
        };
        const int from = w.at == -1 ? g.secondParent[w.merge] : g.firstParent[w.at];
        if (from >= 0)
            w.at = walkKept(g, l.owner, w.name, from, onMainLine, nullptr, 0);
    };
    std::vector<OpenWalks::Kept> kept;
    for (OpenWalks::Kept& w : open.kept) {
        keptWalk(w);
        if (w.at != -2)
            kept.push_back(w);
    }
    bool movedRows = false;
    for (int i = before; i < n; ++i) {
        if (!g.keepsAnIdea[i])
            continue;
        const QString keptName = g.keptName(i);
        const int name = l.names.id(ideaBranchFor(keptName));
        if (!l.names.hasLane(name))
            movedRows |= addLane(l, name, keptName, BranchStatus::kept);
        OpenWalks::Kept w{i, name, -1, -1};
        keptWalk(w);
        if (w.at != -2)
            kept.push_back(w);
    }
    open.kept = std::move(kept);

    ownStartedCommits(g, l, before);
    if (int(l.straight.size()) != l.nextLane)
        addConnectors(l);
    return movedRows;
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
    if (g.parentsOf(i).size() >= 2 && lane == 0) {
        const int source = l.ownerOfHash(g.parentsOf(i)[1], g.secondParent[i]);
        if (l.names.hasLane(source))
            connections.append({GraphConnectionType::mergeLeft, l.names.lane(source), 0});
    }
    if (!last && connections.isEmpty())
        connections = l.straight[lane];
    return connections;
}

LayoutCommit commitRow(const Graph& g, const Lanes& l, int i, qsizetype entry, QString id)
{
    const int branch = ownerAt(g, l, i);
    LayoutCommit row;
    row.id = std::move(id);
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
    if (which.isEmpty())
        return {};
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
    const Lanes l = assignLanes(g, branches, tossedIdeas, false);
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
    Lanes lanes;
    std::vector<qsizetype> rowOf; // the row of each commit
    qsizetype preparedRoom = 0;
    QList<qsizetype> unplacedStubs; // tossed ideas whose fork row is not listed yet
    const State* whole = nullptr; // for a layout of a part of another one's commits
    GrowthRoom::Lists room;       // for the pages to come
    // A part of a whole without idea lanes has its rows made without a graph of its own: each is its commit on
    // the main line, with a line down when another follows. The graph is made once the whole gains a lane.
    bool mainLineOnly = false;
    QList<GraphConnection> lineDown{{GraphConnectionType::straight, 0, 0}}; // shared by those rows

    // Whether the rows of a part, as assignLanes() and connectionsAt() give them, all stand on the main line.
    bool partOnMainLine() const { return whole->lanes.nextLane == 1 && tossedIdeas.isEmpty(); }
    Appended appendOnMainLine(QList<LayoutCommit>& rows, const QList<qsizetype>& positions,
                              const QList<LayoutCommit>& wholeRows);
    // When every row of a part on the main line is among `positions`: those rows move down to their places and
    // only the others are made (the ids shared with the whole's rows are not taken again). False, with the rows
    // untouched, otherwise.
    bool widenOnMainLine(QList<LayoutCommit>& rows, const QList<qsizetype>& positions,
                         const QList<LayoutCommit>& wholeRows);

    // The rows of the commits the graph took from `before` on (`entry(i)` gives commit i's position and id), and the
    // rows before them compared with what they are now.
    template <typename EntryAt>
    Appended continueRows(QList<LayoutCommit>& rows, int before, const std::vector<int>& openBefore, EntryAt entry);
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
    std::vector<int> open = g.unresolved; // commits with parents not listed so far
    g.extend(older, 0);
    return d->continueRows(rows, before, open,
                           [&](int i) { return std::pair<qsizetype, const QString&>(i, older[i - before].id); });
}

void LaneLayout::layOutPart(QList<LayoutCommit>& rows, const QList<qsizetype>& positions,
                            const QList<LayoutCommit>& wholeRows)
{
    d->graph.clear();
    d->rowOf.clear();
    d->unplacedStubs = allOf(d->tossedIdeas);
    d->mainLineOnly = false;
    rows.clear();
    appendPart(rows, positions, wholeRows);
}

void LaneLayout::narrowPart(QList<LayoutCommit>& rows, const QList<qsizetype>& positions,
                            const QList<LayoutCommit>& wholeRows)
{
    // Rows on the main line: a shorter search's rows take those shown (moved down), or those kept move up (each
    // but the last has its line down already) and the others go.
    if (d->mainLineOnly && d->partOnMainLine() && !positions.isEmpty()) {
        if (d->widenOnMainLine(rows, positions, wholeRows))
            return;
        qsizetype from = 0;
        qsizetype to = 0;
        for (const qsizetype p : positions) {
            while (from < rows.size() && rows[from].entry < p)
                ++from;
            if (from == rows.size() || rows[from].entry != p)
                break;
            if (to != from)
                rows[to] = std::move(rows[from]);
            ++to;
            ++from;
        }
        if (to == positions.size()) {
            rows.resize(to);
            rows.last().connections = {};
            return;
        }
    }
    layOutPart(rows, positions, wholeRows);
}

bool LaneLayout::preparePart(QList<LayoutCommit>& rows, qsizetype count, qsizetype step)
{
    if (d->preparedRoom >= count)
        return true;
    const qsizetype rowCount = count + d->tossedIdeas.size();
    if (d->graph.n > 0 || std::exchange(d->mainLineOnly, false) || (!rows.isEmpty() && rows.capacity() < rowCount)) {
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

bool LaneLayout::takeGrowthRoom(QList<LayoutCommit>& rows)
{
    Graph& g = d->graph;
    Lanes& l = d->lanes;
    GrowthRoom::Lists& room = d->room;
    const bool took = room.take(rows) || g.table.takeRoom() || room.take(g.slot) || room.take(g.parents)
        || room.take(g.firstParent) || room.take(g.secondParent) || room.take(g.keepMessage)
        || room.take(g.keepsAnIdea) || room.take(g.startsWithStarted) || room.take(d->rowOf) || room.take(l.owner)
        || room.take(l.open.inMain);
    return !took;
}

bool LaneLayout::hasIdeaLanes() const
{
    return d->lanes.nextLane > 1;
}

qsizetype LaneLayout::preparedRoom() const
{
    return d->preparedRoom;
}

void LaneLayout::touchForParts() const
{
    MemoryTouch::touch(d->rowOf.data(), d->rowOf.size() * sizeof(qsizetype));
}

LaneLayout::Appended LaneLayout::appendPart(QList<LayoutCommit>& rows, const QList<qsizetype>& positions,
                                            const QList<LayoutCommit>& wholeRows)
{
    // Without new commits the part, and so its rows, stay as they are.
    if (positions.isEmpty())
        return {rows.size(), {}};
    Graph& g = d->graph;
    if (d->partOnMainLine() && (d->mainLineOnly || (g.n == 0 && rows.isEmpty())))
        return d->appendOnMainLine(rows, positions, wholeRows);
    if (std::exchange(d->mainLineOnly, false)) {
        // The whole gained a lane: the graph of the commits laid out so far is made, and their rows are compared
        // with what the lanes now give them.
        QList<qsizetype> earlier(rows.size());
        for (qsizetype r = 0; r < rows.size(); ++r)
            earlier[r] = rows[r].entry;
        g.extendPart(d->whole->graph, earlier);
        d->rowOf.resize(g.n);
        std::iota(d->rowOf.begin(), d->rowOf.end(), 0);
    }
    const int before = g.n;
    g.extendPart(d->whole->graph, positions);
    const std::vector<qsizetype>& wholeRowOf = d->whole->rowOf;
    return d->continueRows(rows, before, {}, [&](int i) {
        return std::pair<qsizetype, const QString&>(g.wholeAt[i], wholeRows[wholeRowOf[g.wholeAt[i]]].id);
    });
}

LaneLayout::Appended LaneLayout::State::appendOnMainLine(QList<LayoutCommit>& rows, const QList<qsizetype>& positions,
                                                         const QList<LayoutCommit>& wholeRows)
{
    mainLineOnly = true;
    Appended result;
    result.firstNew = rows.size();
    if (!rows.isEmpty()) {
        rows.last().connections = lineDown; // no longer the last
        result.changed.append(rows.size() - 1);
    }
    const IdsAhead ahead(wholeRows, whole->rowOf, positions, 8);
    for (qsizetype k = 0; k < positions.size(); ++k) {
        ahead.at(k);
        const qsizetype p = positions[k];
        LayoutCommit& row = rows.emplace_back();
        row.id = wholeRows[whole->rowOf[p]].id;
        row.entry = p;
        row.connections = lineDown;
    }
    rows.last().connections = {};
    return result;
}

bool LaneLayout::State::widenOnMainLine(QList<LayoutCommit>& rows, const QList<qsizetype>& positions,
                                        const QList<LayoutCommit>& wholeRows)
{
    if (rows.isEmpty() || rows.size() > positions.size())
        return false;
    // Each row's commit is among the positions, in the same order.
    for (qsizetype r = 0, k = 0; r < rows.size(); ++r, ++k) {
        k = firstNotBelow(positions, k, rows[r].entry);
        if (k == positions.size() || positions[k] != rows[r].entry)
            return false;
    }
    const qsizetype oldLast = rows.last().entry;
    qsizetype r = rows.size() - 1;
    rows.resize(positions.size());
    const IdsAhead ahead(wholeRows, whole->rowOf, positions, -8);
    for (qsizetype k = positions.size() - 1; k >= 0; --k) {
        ahead.at(k);
        LayoutCommit& row = rows[k];
        if (r >= 0 && rows[r].entry == positions[k]) {
            if (r != k)
                row = std::move(rows[r]);
            --r;
            continue;
        }
        row = LayoutCommit{wholeRows[whole->rowOf[positions[k]]].id, lineDown, {}, positions[k], 0, false};
    }
    // The last row before has its line down once a row follows it; the last one has none.
    const qsizetype wasLast = std::lower_bound(positions.begin(), positions.end(), oldLast) - positions.begin();
    if (wasLast != positions.size() - 1)
        rows[wasLast].connections = lineDown;
    rows.last().connections = {};
    return true;
}

template <typename EntryAt>
LaneLayout::Appended LaneLayout::State::continueRows(QList<LayoutCommit>& rows, int before,
                                                     const std::vector<int>& openBefore, EntryAt entry)
{
    Graph& g = graph;
    Appended result;
    result.firstNew = rows.size();
    Lanes& l = lanes;

    // The rows laid out before that can take new values: with the lanes continued, the last one (its line down)
    // and those whose parents were not listed (a merge's line from the idea it keeps); all of them when the lanes
    // are handed out again, since a parent listed now can then give rows above other lanes or lines.
    std::vector<int> recheck;
    const bool continued = !whole && before > 0 && l.open.valid && listedInOrder(g, before);
    if (continued && !continueLanes(g, l, before)) {
        recheck = openBefore;
        recheck.push_back(before - 1);
        std::sort(recheck.begin(), recheck.end());
        recheck.erase(std::unique(recheck.begin(), recheck.end()), recheck.end());
    } else {
        if (!continued)
            l = assignLanes(g, branches, tossedIdeas, !whole);
        recheck.resize(before);
        for (int i = 0; i < before; ++i)
            recheck[i] = i;
    }
    for (const int i : recheck) {
        LayoutCommit& row = rows[rowOf[i]];
        const int branch = ownerAt(g, l, i);
        const int lane = l.names.lane(branch);
        QList<GraphConnection> connections = connectionsAt(g, l, i);
        const SharedBranchInfo& info = branch >= 0 ? l.names.infos[branch] : noBranchInfo;
        if (row.lane == lane && row.connections == connections && row.branchInfo == info)
            continue;
        row.lane = lane;
        row.connections = std::move(connections);
        row.branchInfo = info;
        result.changed.append(rowOf[i]);
    }

    // No room is reserved: the list grows by itself without copying every row for each page.
    // A whole layout's rows hold ids of their own, made one after the other: the rows of a part, which share them,
    // then reach for memory side by side instead of each commit's string wherever the log put it.
    for (int i = before; i < g.n; ++i) {
        const auto [at, id] = entry(i);
        rows.append(commitRow(g, l, i, at, whole ? id : QString(id.constData(), id.size())));
    }
    unplacedStubs = insertStubs(rows, result.firstNew, l, tossedIdeas, unplacedStubs);
    rowOf.resize(g.n);
    for (qsizetype r = result.firstNew, i = before; r < rows.size(); ++r)
        if (!rows[r].isTossedStub)
            rowOf[i++] = r;
    return result;
}
