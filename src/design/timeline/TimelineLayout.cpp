#include "design/timeline/TimelineLayout.h"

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

// Answers "is x on the first-parent chain that starts at `from`?" in constant time: the first-parent links of the
// commit table form a forest, and x lies on that chain exactly when it is an ancestor-or-self of `from` in it,
// which the entry and exit times of one depth-first pass tell. Links that run in a circle (possible only with
// made-up ids) leave their commits unnumbered; a chain from such a commit is walked instead.
class FirstParentChains {
public:
    FirstParentChains(const QList<CommitEntry>& commits, const CommitTable& table)
        : m_commits(commits)
        , m_table(table)
    {
        const qsizetype n = commits.size();
        std::vector<int> firstParent(n, -1);
        std::vector<int> childStart(n + 1, 0);
        for (qsizetype i = 0; i < n; ++i) {
            const CommitEntry& c = commits[i];
            if (c.parentHashes.isEmpty() || m_table.value(c.id) != &c)
                continue;
            if (const CommitEntry* parent = m_table.value(c.parentHashes.first())) {
                firstParent[i] = int(parent - commits.constData());
                ++childStart[firstParent[i] + 1];
            }
        }
        for (qsizetype i = 0; i < n; ++i)
            childStart[i + 1] += childStart[i];
        std::vector<int> children(childStart[n]);
        std::vector<int> fill(childStart.begin(), childStart.end() - 1);
        for (qsizetype i = 0; i < n; ++i)
            if (firstParent[i] >= 0)
                children[fill[firstParent[i]]++] = int(i);

        m_enter.assign(n, -1);
        m_exit.assign(n, -1);
        int clock = 0;
        std::vector<std::pair<int, int>> stack; // node, next child slot
        for (qsizetype root = 0; root < n; ++root) {
            if (firstParent[root] >= 0 || m_table.value(commits[root].id) != &commits[root])
                continue;
            m_enter[root] = clock++;
            stack.emplace_back(int(root), childStart[root]);
            while (!stack.empty()) {
                auto& [node, next] = stack.back();
                if (next < childStart[node + 1]) {
                    const int child = children[next++];
                    m_enter[child] = clock++;
                    stack.emplace_back(child, childStart[child]);
                } else {
                    m_exit[node] = clock++;
                    stack.pop_back();
                }
            }
        }
    }

    // A chain that starts at `from` (a commit of the table).
    struct Chain {
        int from = -1;
        QSet<QString> walked; // only for a chain outside the forest
    };

    Chain chainFrom(const QString& hash) const
    {
        Chain chain;
        const CommitEntry* start = m_table.value(hash);
        if (!start)
            return chain;
        chain.from = int(start - m_commits.constData());
        if (m_enter[chain.from] >= 0)
            return chain;
        for (const CommitEntry* c = start; c && !chain.walked.contains(c->id);) {
            chain.walked.insert(c->id);
            c = c->parentHashes.isEmpty() ? nullptr : m_table.value(c->parentHashes.first());
        }
        return chain;
    }

    bool contains(const Chain& chain, const CommitEntry* c) const
    {
        if (chain.from < 0)
            return false;
        if (m_enter[chain.from] < 0)
            return chain.walked.contains(c->id);
        const auto x = c - m_commits.constData();
        return m_enter[x] >= 0 && m_enter[x] <= m_enter[chain.from] && m_exit[chain.from] <= m_exit[x];
    }

private:
    const QList<CommitEntry>& m_commits;
    const CommitTable& m_table;
    std::vector<int> m_enter;
    std::vector<int> m_exit;
};

} // namespace

QSet<QString> ancestorHashes(const std::optional<QString>& tip, const CommitTable& table)
{
    QSet<QString> result;
    if (!tip)
        return result;
    result.reserve(table.size());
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

    CommitTable table;
    table.reserve(commits.size());
    for (const CommitEntry& c : commits)
        if (!table.contains(c.id))
            table.insert(c.id, &c);

    QList<GitService::BranchTip> ideas;
    std::optional<QString> mainTip;
    for (const auto& b : branches) {
        if (isIdeaBranch(b.name))
            ideas.append(b);
        else if (!mainTip && isMainBranch(b.name))
            mainTip = b.tipHash;
    }
    const QSet<QString> mainAncestry = ancestorHashes(mainTip, table);

    QHash<QString, int> laneOf;
    QHash<QString, BranchInfo> infoOf;
    int nextLane = 1;
    auto addLane = [&](const QString& name, const QString& displayName, BranchStatus status) {
        laneOf.insert(name, nextLane);
        infoOf.insert(name, BranchInfo{name, displayName, status, nextLane});
        ++nextLane;
    };
    for (const auto& b : ideas)
        addLane(b.name, branchDisplayName(b.name), BranchStatus::active);
    for (const TossedIdea& t : tossedIdeas)
        if (!laneOf.contains(t.branchName))
            addLane(t.branchName, t.name, BranchStatus::tossed);

    // Commit hash to the name of the idea branch that owns it.
    QHash<QString, QString> owner;
    owner.reserve(commits.size());
    for (const auto& b : ideas)
        owner.insert(b.tipHash, b.name);

    for (const auto& b : ideas) {
        QSet<QString> visited;
        QString hash = b.tipHash;
        while (true) {
            const CommitEntry* c = table.value(hash);
            if (!c || visited.contains(hash))
                break;
            visited.insert(hash);
            if (mainAncestry.contains(hash) || c->parentHashes.size() >= 2
                || c->message.startsWith(QLatin1String("Keep idea:")))
                break;
            const auto claimed = owner.constFind(hash);
            if (claimed != owner.cend() && *claimed != b.name)
                break;
            owner.insert(hash, b.name);
            if (c->commitType().kind == CommitType::Kind::IdeaStarted || c->parentHashes.isEmpty())
                break;
            const QString& parent = c->parentHashes.first();
            const auto parentOwner = owner.constFind(parent);
            if (parentOwner != owner.cend() && *parentOwner != b.name)
                break;
            hash = parent;
        }
    }

    std::optional<FirstParentChains> chains;
    for (const CommitEntry& merge : commits) {
        if (merge.parentHashes.size() < 2 || !merge.message.startsWith(keptPrefix))
            continue;
        const QString keptName = merge.message.mid(keptPrefix.size());
        const QString keptBranch = ideaBranchFor(keptName);
        if (!laneOf.contains(keptBranch))
            addLane(keptBranch, keptName, BranchStatus::kept);
        if (!chains)
            chains.emplace(commits, table);
        const auto mainLine = chains->chainFrom(merge.parentHashes[0]);
        QSet<QString> visited;
        QString hash = merge.parentHashes[1];
        while (true) {
            const CommitEntry* c = table.value(hash);
            if (!c || visited.contains(hash))
                break;
            visited.insert(hash);
            if (chains->contains(mainLine, c) || owner.contains(hash))
                break;
            owner.insert(hash, keptBranch);
            if (c->parentHashes.size() >= 2 || c->commitType().kind == CommitType::Kind::IdeaStarted
                || c->parentHashes.isEmpty())
                break;
            hash = c->parentHashes.first();
        }
    }

    for (const CommitEntry& c : commits)
        if (c.message.startsWith(startedPrefix) && !owner.contains(c.id))
            owner.insert(c.id, ideaBranchFor(c.message.mid(startedPrefix.size())));

    const qsizetype n = commits.size();
    std::vector<const QString*> branchAt(n, nullptr);
    std::vector<int> laneAt(n, 0);
    for (qsizetype i = 0; i < n; ++i) {
        const auto found = owner.constFind(commits[i].id);
        if (found == owner.cend())
            continue;
        branchAt[i] = &*found;
        laneAt[i] = laneOf.value(*found, 0);
    }

    QList<LayoutCommit> rows;
    rows.reserve(n + tossedIdeas.size());
    for (qsizetype i = 0; i < n; ++i) {
        const CommitEntry& c = commits[i];
        const int lane = laneAt[i];
        const bool last = i == n - 1;
        QList<GraphConnection> connections;
        if (!last) {
            const int next = laneAt[i + 1];
            if (lane == next)
                connections = {{GraphConnectionType::straight, lane, lane}};
            else if (lane > 0 && next == 0)
                connections = {{GraphConnectionType::forkRight, 0, lane}, {GraphConnectionType::straight, 0, 0}};
            else if (lane == 0)
                connections = {{GraphConnectionType::straight, 0, 0}};
        }
        if (c.parentHashes.size() >= 2 && lane == 0) {
            const auto source = owner.constFind(c.parentHashes[1]);
            if (source != owner.cend()) {
                const auto sourceLane = laneOf.constFind(*source);
                if (sourceLane != laneOf.cend())
                    connections.append({GraphConnectionType::mergeLeft, *sourceLane, 0});
            }
        }
        if (!last && connections.isEmpty())
            connections.append({GraphConnectionType::straight, lane, lane});

        const QString* branch = branchAt[i];
        if (branch && collapsedBranches.contains(*branch) && i > 0 && !last && branchAt[i - 1]
            && *branchAt[i - 1] == *branch && branchAt[i + 1] && *branchAt[i + 1] == *branch)
            continue;

        LayoutCommit row;
        row.id = c.id;
        row.commit = c;
        row.lane = lane;
        row.connections = std::move(connections);
        if (branch) {
            const auto info = infoOf.constFind(*branch);
            if (info != infoOf.cend())
                row.branchInfo = *info;
        }
        rows.append(std::move(row));
    }

    // Stub rows: each goes right after the first row (stubs included) whose id is its fork key. The order is kept
    // as a list of references so that an insertion moves integers, not rows.
    std::vector<qsizetype> order(rows.size()); // >= 0: a commit row; < 0: stub -1 - k
    for (qsizetype i = 0; i < rows.size(); ++i)
        order[i] = i;
    QList<LayoutCommit> stubs;
    auto idAt = [&](qsizetype ref) -> const QString& { return ref >= 0 ? rows[ref].id : stubs[-1 - ref].id; };
    for (const TossedIdea& t : tossedIdeas) {
        const auto lane = laneOf.constFind(t.branchName);
        const auto info = infoOf.constFind(t.branchName);
        if (lane == laneOf.cend() || info == infoOf.cend())
            continue;
        const QString forkKey = t.forkPointHash.left(7);
        auto found = order.begin();
        while (found != order.end() && idAt(*found) != forkKey)
            ++found;
        if (found == order.end())
            continue;

        CommitEntry made;
        made.id = QStringLiteral("tossed-") + t.branchName;
        made.fullHash = t.tipHash;
        made.message = QStringLiteral("Tossed: ") + t.name;
        made.date = t.tossedAt;
        LayoutCommit stub;
        stub.id = made.id;
        stub.commit = std::move(made);
        stub.lane = *lane;
        stub.connections = {{GraphConnectionType::tossedStub, 0, *lane}};
        stub.branchInfo = *info;
        stub.isTossedStub = true;
        stubs.append(std::move(stub));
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
