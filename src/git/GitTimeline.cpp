#include "git/GitTimeline.h"

#include "git/GitError.h"
#include "git/GitRunner.h"
#include "git/GitStatus.h"
#include "git/GitText.h"

#include <QFileInfo>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <qcoro/qcorofuture.h>
#include <queue>
#include <utility>
#include <vector>

namespace GitService {

namespace {

constexpr int lookAhead = 50;
// More start points than fit a command line comfortably: the page is read the long way.
constexpr qsizetype maxStarts = 2000;

bool isStatLine(QStringView line)
{
    return line.contains(u"file") && line.contains(u"changed");
}

} // namespace

bool hasCommitGraph(const QString& folder)
{
    const QString info = folder + QStringLiteral("/.git/objects/info/");
    return QFileInfo::exists(info + QStringLiteral("commit-graph"))
        || QFileInfo::exists(info + QStringLiteral("commit-graphs/commit-graph-chain"))
        // Linked worktrees and submodules keep their objects elsewhere: git orders them itself.
        || !QFileInfo(folder + QStringLiteral("/.git")).isDir();
}

QList<CommitEntry> childrenFirst(QList<CommitEntry> entries)
{
    QHash<QString, qsizetype> position;
    for (qsizetype i = 0; i < entries.size(); ++i)
        position.insert(entries[i].id, i); // parents come abbreviated like ids
    // How many children above each entry are still to be placed.
    QList<int> childrenLeft(entries.size(), 0);
    for (const CommitEntry& entry : std::as_const(entries)) {
        for (const QString& parent : entry.parentHashes) {
            const auto found = position.constFind(parent);
            if (found != position.constEnd())
                ++childrenLeft[*found];
        }
    }
    // Of the entries whose children are all placed, the one listed first goes next.
    std::priority_queue<qsizetype, std::vector<qsizetype>, std::greater<>> ready;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (childrenLeft[i] == 0)
            ready.push(i);
    }
    QList<CommitEntry> ordered;
    ordered.reserve(entries.size());
    while (!ready.empty()) {
        const qsizetype next = ready.top();
        ready.pop();
        for (const QString& parent : std::as_const(entries[next].parentHashes)) {
            const auto found = position.constFind(parent);
            if (found != position.constEnd() && --childrenLeft[*found] == 0)
                ready.push(*found);
        }
        ordered.append(std::move(entries[next]));
    }
    return ordered;
}

QStringList commitsArguments(int limit, int skip)
{
    // Every field ends with a NUL, which no commit text can hold; eight fields a commit.
    QStringList arguments{QStringLiteral("log"), QStringLiteral("-z"),
                          QStringLiteral("--pretty=tformat:%h%x00%s%x00%cI%x00%H%x00%p%x00%an%x00%P%x00%b"),
                          QStringLiteral("--date-order"),
                          QStringLiteral("--branches"), QStringLiteral("-n"), QString::number(limit)};
    if (skip > 0)
        arguments << QStringLiteral("--skip") << QString::number(skip);
    return readOnlyQueryArguments(arguments);
}

QList<CommitEntry> parseCommitLog(const QString& text)
{
    QList<CommitEntry> result;
    const QDateTime now = QDateTime::currentDateTime();
    for (const QList<QStringView>& fields : nulRecords(text, 8)) {
        CommitEntry entry;
        entry.id = trimSpacesAndTabs(fields[0]).toString();
        if (entry.id.isEmpty())
            continue;
        entry.message = fields[1].toString();
        entry.date = parseInternetDateTime(trimSpacesAndTabs(fields[2])).value_or(now);
        entry.fullHash = trimSpacesAndTabs(fields[3]).toString();
        if (entry.fullHash.isEmpty())
            entry.fullHash = entry.id;
        for (QStringView parent : trimSpacesAndTabs(fields[4]).split(u' ')) {
            parent = trimSpacesAndTabs(parent);
            if (!parent.isEmpty())
                entry.parentHashes.append(parent.toString());
        }
        entry.authorName = trimSpacesAndTabs(fields[5]).toString();
        for (QStringView parent : trimSpacesAndTabs(fields[6]).split(u' ')) {
            parent = trimSpacesAndTabs(parent);
            if (!parent.isEmpty())
                entry.parentFullHashes.append(parent.toString());
        }
        const QStringView body = fields[7].trimmed();
        if (!body.isEmpty())
            entry.body = body.toString();
        result.append(std::move(entry));
    }
    return result;
}

QCoro::Task<QList<CommitEntry>> commits(QString folder, int limit, int skip)
{
    // Without a commit-graph git walks the whole history before the first line of a date order. Until one is
    // written, the newest commits come in plain date order, with room to spare, and children are put first.
    const bool ordered = hasCommitGraph(folder);
    QStringList arguments = commitsArguments(ordered ? limit : skip + limit + lookAhead, ordered ? skip : 0);
    if (!ordered)
        arguments.removeOne(QStringLiteral("--date-order"));
    QString output;
    try {
        output = co_await runGit(arguments, folder);
    } catch (const GitError& error) {
        if (error.kind() != GitError::Kind::CommandFailed || !error.text().contains(u"does not have any commits"))
            throw;
        co_return QList<CommitEntry>{};
    }
    if (ordered)
        co_return parseCommitLog(output);
    co_return childrenFirst(parseCommitLog(output)).mid(skip, limit);
}

void WalkState::catchUp(const QList<CommitEntry>& loaded)
{
    const bool continues = m_size <= loaded.size()
        && (m_size == 0 || (loaded.first().fullHash == m_first && loaded[m_size - 1].fullHash == m_last));
    if (!continues)
        *this = WalkState();
    if (m_size == 0)
        m_listed.reserve(loaded.size());
    for (qsizetype i = m_size; i < loaded.size(); ++i) {
        m_listed.insert(loaded[i].fullHash);
        m_waiting.remove(loaded[i].fullHash);
    }
    // A parent waits until its last listed child is out.
    for (qsizetype i = m_size; i < loaded.size(); ++i) {
        const QList<QString>& parents = loaded[i].parentFullHashes;
        for (qsizetype j = 0; j < parents.size(); ++j) {
            if (m_listed.contains(parents[j]))
                continue;
            auto found = m_waiting.find(parents[j]);
            if (found == m_waiting.end())
                m_waiting.insert(parents[j], {i, j});
            else if (found->child < i)
                *found = {i, j};
        }
    }
    m_size = loaded.size();
    if (m_size > 0) {
        m_first = loaded.first().fullHash;
        m_last = loaded.last().fullHash;
    }
}

QStringList WalkState::starts(const QStringList& tips) const
{
    // Parents that became ready together keep their order.
    std::vector<std::pair<Waiting, QString>> ready;
    ready.reserve(m_waiting.size());
    for (auto it = m_waiting.constBegin(); it != m_waiting.constEnd(); ++it)
        ready.emplace_back(it.value(), it.key());
    std::sort(ready.begin(), ready.end(), [](const auto& a, const auto& b) {
        return a.first.child != b.first.child ? a.first.child < b.first.child : a.first.order < b.first.order;
    });
    // Tips nothing listed leads to were ready from the start, before any parent.
    QStringList starts;
    for (const QString& tip : tips) {
        if (!m_listed.contains(tip) && !m_waiting.contains(tip) && !starts.contains(tip))
            starts << tip;
    }
    for (const auto& parent : ready)
        starts << parent.second;
    return starts;
}

QStringList continuationStarts(const QList<CommitEntry>& loaded, const QStringList& tips)
{
    WalkState walk;
    walk.catchUp(loaded);
    return walk.starts(tips);
}

QCoro::Task<QList<CommitEntry>> commitsAfter(QString folder, QList<CommitEntry> loaded, int limit,
                                             std::shared_ptr<WalkState> walk)
{
    // Without a commit-graph a date order needs the whole history anyway; the first page's way is kept.
    if (loaded.isEmpty() || !hasCommitGraph(folder))
        co_return co_await commits(folder, limit, int(loaded.size()));
    const QString tipText = co_await runGit(readOnlyQueryArguments({QStringLiteral("rev-parse"),
                                                                    QStringLiteral("--branches")}),
                                            folder);
    QStringList tips;
    for (QStringView line : QStringView(tipText).split(u'\n')) {
        line = trimSpacesAndTabs(line);
        if (!line.isEmpty())
            tips << line.toString();
    }
    // One pass over every loaded entry: off the window's thread. The list is let go of on the way, so that the
    // caller's own list, extended with the page, is not copied for it.
    const qsizetype loadedCount = loaded.size();
    if (!walk)
        walk = std::make_shared<WalkState>();
    const QStringList starts = co_await QtConcurrent::run([loaded = std::exchange(loaded, {}), tips, walk] {
        walk->catchUp(loaded);
        return walk->starts(tips);
    });
    if (starts.isEmpty())
        co_return QList<CommitEntry>{};
    if (starts.size() <= maxStarts) {
        QStringList arguments = commitsArguments(limit, 0);
        arguments.removeOne(QStringLiteral("--branches"));
        arguments += starts;
        try {
            co_return parseCommitLog(co_await runGit(arguments, folder));
        } catch (const GitError& error) {
            // A start point gone since (history tidied): the listing is read again from the top.
            if (error.kind() != GitError::Kind::CommandFailed)
                throw;
        }
    }
    co_return co_await commits(folder, limit, int(loadedCount));
}

QStringList filesChangedCountsArguments(int limit)
{
    return readOnlyQueryArguments({QStringLiteral("log"), QStringLiteral("--pretty=format:%h"),
                                   QStringLiteral("--shortstat"), QStringLiteral("--date-order"),
                                   QStringLiteral("--branches"),
                                   QStringLiteral("-n"), QString::number(limit)});
}

QHash<QString, int> parseFilesChangedCounts(const QString& text)
{
    QHash<QString, int> counts;
    const QList<QStringView> lines = QStringView(text).trimmed().split(u'\n');
    qsizetype i = 0;
    while (i < lines.size()) {
        const QStringView line = trimSpacesAndTabs(lines[i]);
        if (line.isEmpty() || isStatLine(line)) {
            ++i;
            continue;
        }
        if (i + 1 < lines.size()) {
            const QStringView next = trimSpacesAndTabs(lines[i + 1]);
            if (isStatLine(next)) {
                counts.insert(line.toString(), fileCount(next.toString()));
                i += 2;
                continue;
            }
        }
        ++i;
    }
    return counts;
}

int fileCount(const QString& statLine)
{
    QStringView text(statLine);
    const qsizetype comma = text.indexOf(u',');
    if (comma >= 0)
        text = text.left(comma);
    text = trimSpacesAndTabs(text);
    const qsizetype space = text.indexOf(u' ');
    if (space >= 0)
        text = text.left(space);
    bool ok = false;
    const int count = text.toInt(&ok);
    return ok ? count : 0;
}

QCoro::Task<QHash<QString, int>> filesChangedCounts(QString folder, int limit)
{
    if (hasCommitGraph(folder)) {
        const QString output = co_await runGit(filesChangedCountsArguments(limit), folder, 60.0);
        co_return parseFilesChangedCounts(output);
    }
    // The newest commits in plain date order, with room to spare, kept to those the timeline lists first.
    QStringList arguments = filesChangedCountsArguments(limit + lookAhead);
    arguments.removeOne(QStringLiteral("--date-order"));
    auto countsRun = runGit(arguments, folder, 60.0);
    auto pageRun = commits(folder, limit, 0);
    QHash<QString, int> counts = parseFilesChangedCounts(co_await countsRun);
    QHash<QString, int> kept;
    for (const CommitEntry& entry : co_await pageRun) {
        const auto found = counts.constFind(entry.id);
        if (found != counts.constEnd())
            kept.insert(entry.id, *found);
    }
    co_return kept;
}

} // namespace GitService
