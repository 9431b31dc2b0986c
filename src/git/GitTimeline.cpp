#include "git/GitTimeline.h"

#include "git/GitError.h"
#include "git/GitRunner.h"
#include "git/GitStatus.h"
#include "git/GitText.h"

#include <QFileInfo>
#include <queue>
#include <vector>

namespace GitService {

namespace {

constexpr int lookAhead = 50;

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
    // Every field ends with a NUL, which no commit text can hold; seven fields a commit.
    QStringList arguments{QStringLiteral("log"), QStringLiteral("-z"),
                          QStringLiteral("--pretty=tformat:%h%x00%s%x00%cI%x00%H%x00%p%x00%an%x00%b"),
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
    for (const QList<QStringView>& fields : nulRecords(text, 7)) {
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
        const QStringView body = fields[6].trimmed();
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
