#include "git/GitTimeline.h"

#include "git/GitError.h"
#include "git/GitRunner.h"
#include "git/GitStatus.h"
#include "git/GitText.h"

namespace GitService {

namespace {


bool isStatLine(QStringView line)
{
    return line.contains(u"file") && line.contains(u"changed");
}

} // namespace

QStringList commitsArguments(int limit, int skip)
{
    // Every field ends with a NUL, which no commit text can hold; seven fields a commit.
    QStringList arguments{QStringLiteral("log"), QStringLiteral("-z"),
                          QStringLiteral("--pretty=tformat:%h%x00%s%x00%aI%x00%H%x00%p%x00%an%x00%b"),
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
    QString output;
    try {
        output = co_await runGit(commitsArguments(limit, skip), folder);
    } catch (const GitError& error) {
        if (error.kind() != GitError::Kind::CommandFailed || !error.text().contains(u"does not have any commits"))
            throw;
        co_return QList<CommitEntry>{};
    }
    co_return parseCommitLog(output);
}

QStringList filesChangedCountsArguments(int limit)
{
    return readOnlyQueryArguments({QStringLiteral("log"), QStringLiteral("--pretty=format:%h"),
                                   QStringLiteral("--shortstat"), QStringLiteral("--branches"),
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
    const QString output = co_await runGit(filesChangedCountsArguments(limit), folder, 60.0);
    co_return parseFilesChangedCounts(output);
}

} // namespace GitService
