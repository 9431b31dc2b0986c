/*
 * Runs git queries in a folder and turns their text into lists of changed files, branches and
 * tags. The coroutines build the arguments and await the run; where there is output to read, they
 * hand it to parse functions that work on text alone and need no repository. Both status formats
 * feed one builder, so the same filtering holds for either. Tags can be read in two steps: the
 * cheap list of targets first, then the details of just those tags that lead to the wanted
 * commits.
 */
#include "git/GitStatus.h"

#include "git/GitError.h"
#include "git/GitRunner.h"
#include "git/GitText.h"
#include "platform/PathBytes.h"

#include <QRegularExpression>
#include <QSet>

namespace GitService {

namespace {


// The order of the tests decides when the two letters differ: "RM" is Renamed, "AD" is Added, "MD"
// is Deleted. Whatever is left, such as a copy or "UU", counts as Modified.
FileChangeType changeTypeOf(QChar x, QChar y)
{
    if (x == u'?' && y == u'?')
        return FileChangeType::Untracked;
    if (x == u'R' || y == u'R')
        return FileChangeType::Renamed;
    if (x == u'A' || y == u'A')
        return FileChangeType::Added;
    if (x == u'D' || y == u'D')
        return FileChangeType::Deleted;
    return FileChangeType::Modified;
}

// DD, AU, UD, UA, DU, AA, UU: both sides changed the path and the conflict is not sorted out.
bool isUnmerged(QChar x, QChar y)
{
    // Equal letters matter only for A and D: "AA" is a conflict, while "MM" is a file changed both
    // in the index and in the working tree.
    return x == u'U' || y == u'U' || (x == y && (x == u'A' || x == u'D'));
}

struct StatusBuilder {
    RepoStatus status;
    // Views into the text being parsed, not copies: that text must stay alive and unchanged as
    // long as the builder is used.
    QSet<QStringView> taken;

    void add(QChar x, QChar y, QStringView path)
    {
        // Comes before the filter below, so a conflict in a metadata file, or in a path listed
        // twice, still sets the flag.
        if (isUnmerged(x, y))
            status.hasUnmergedPaths = true;
        if (isMetadataPath(path) || taken.contains(path))
            return;
        // The first record of a path wins; a later one adds no file.
        taken.insert(path);
        FileChange change;
        change.name = path.toString();
        change.changeType = changeTypeOf(x, y);
        status.changedFiles.append(std::move(change));
    }
};

// `XY path` records separated by NUL; a rename or copy record is followed by its original path.
RepoStatus parseNulSeparated(const QString& text)
{
    StatusBuilder builder;
    // Just a size to reserve: a rename holds two NULs but gives one file, so the count may be too
    // high.
    const qsizetype records = text.count(QChar(0));
    builder.taken.reserve(records);
    builder.status.changedFiles.reserve(records);
    const QStringView all(text);
    qsizetype position = 0;
    bool skipOriginalPath = false;
    while (position < all.size()) {
        qsizetype end = all.indexOf(QChar(0), position);
        // A last record without its NUL is still read; position then lies past the end and the
        // loop stops.
        if (end < 0)
            end = all.size();
        const QStringView record = all.mid(position, end - position);
        position = end + 1;
        // Must come before the length check. In "R  new.txt", NUL, "a", NUL the original path "a"
        // is shorter than 4; if it were dropped for its length, the flag would stay set and
        // swallow the next real record.
        if (skipOriginalPath) {
            skipOriginalPath = false;
            continue;
        }
        if (record.size() < 4) // "XY " and at least one character of the path
            continue;
        const QChar x = record[0];
        const QChar y = record[1];
        if (x == u'R' || y == u'R' || x == u'C' || y == u'C')
            skipOriginalPath = true;
        if (x == u'!' && y == u'!')
            continue;
        builder.add(x, y, record.mid(3));
    }
    return builder.status;
}

// One `XY path` a line, paths in git's quoted form.
RepoStatus parseLines(const QString& text)
{
    StatusBuilder builder;
    for (QStringView line : QStringView(text).split(u'\n')) {
        // Text of exactly three characters passes here with an empty path, which the check before
        // add() drops.
        if (line.size() < 3)
            continue;
        const QChar x = line[0];
        const QChar y = line[1];
        if (x == u'!' && y == u'!')
            continue;
        QStringView path = trimSpacesAndTabs(line.mid(3));
        // Here the new path comes last, unlike in the NUL form: "R  old.txt -> new.txt" keeps
        // "new.txt", the text after the four characters of the arrow.
        if (x == u'R' || y == u'R') {
            const qsizetype arrow = path.indexOf(u" -> ");
            if (arrow >= 0)
                path = path.mid(arrow + 4);
        }
        // The length check keeps a lone quote from counting as both the opening and the closing
        // one.
        if (path.size() >= 2 && path.startsWith(u'"') && path.endsWith(u'"'))
            path = path.mid(1, path.size() - 2);
        if (!path.isEmpty())
            builder.add(x, y, path);
    }
    return builder.status;
}

// Reads `count` ASCII digits from `from` on; the caller makes sure that they lie within the text.
// `ok` is only ever set to false, so several calls can share one flag that is checked once at the
// end.
int digits(QStringView text, qsizetype from, qsizetype count, bool* ok)
{
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const QChar c = text[i];
        if (c < u'0' || c > u'9') {
            *ok = false;
            return 0;
        }
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

} // namespace

// Callers pass the arguments from the subcommand on; the marker goes in front of it.
QStringList readOnlyQueryArguments(const QStringList& arguments)
{
    return QStringList{QString::fromLatin1(readOnlyMarker)} + arguments;
}

RepoStatus parsePorcelainStatus(const QString& text)
{
    // A path cannot hold a NUL, so a single one tells the formats apart. Empty text takes the line
    // parser and gives an empty status.
    if (text.contains(QChar(0)))
        return parseNulSeparated(text);
    return parseLines(text);
}

namespace {

QStringList statusArguments(bool withBranch)
{
    QStringList arguments{QStringLiteral("status"), QString::fromLatin1(submodulesLeftUnread),
                          QStringLiteral("--porcelain"), QStringLiteral("-z"), QStringLiteral("--untracked-files=all")};
    // The "## " line this adds is not a file record: parsePorcelainStatus would take it for a
    // changed file. Output with it must go through parseStatusAndBranch.
    if (withBranch)
        arguments << QStringLiteral("--branch");
    return readOnlyQueryArguments(arguments);
}

} // namespace

// The folder is taken by value, as in the other coroutines here: a reference could dangle while
// the task is suspended waiting for git.
QCoro::Task<RepoStatus> status(QString folder)
{
    // File names keep their bytes, so each leads back to its own file.
    const QByteArray output = co_await runGitBytes(statusArguments(false), folder);
    co_return parsePorcelainStatus(PathBytes::decode(output));
}

StatusAndBranch parseStatusAndBranch(const QString& text)
{
    StatusAndBranch result;
    // Without the branch line the whole text is file records, and the branch stays empty.
    if (!text.startsWith(QLatin1String("## "))) {
        result.status = parsePorcelainStatus(text);
        return result;
    }
    const qsizetype end = text.indexOf(QChar(0));
    // `end` counts from the start of the text, so the three characters of "## " are taken off the
    // length; -1 means up to the end.
    QStringView header = QStringView(text).mid(3, end < 0 ? -1 : end - 3);
    // A branch name holds no space and no "..": what follows either is the upstream and its distance.
    for (const QLatin1String unborn : {QLatin1String("No commits yet on "), QLatin1String("Initial commit on ")}) {
        // Has to happen before the cut at the first space, which would leave just "No" of "No
        // commits yet on main".
        if (header.startsWith(unborn)) {
            header = header.mid(unborn.size());
            break;
        }
    }
    // "main...origin/main [ahead 1]" becomes "main...origin/main", then "main". When the separator
    // is absent, indexOf gives -1 and left() returns the whole view.
    header = header.left(header.indexOf(u' '));
    header = header.left(header.indexOf(QLatin1String("...")));
    // "HEAD (no branch)" has been cut to "HEAD" by now, which stands for no branch.
    if (header != QLatin1String("HEAD"))
        result.branch = header.toString();
    result.status = parsePorcelainStatus(end < 0 ? QString() : text.mid(end + 1));
    return result;
}

QCoro::Task<StatusAndBranch> statusAndBranch(QString folder)
{
    const QByteArray output = co_await runGitBytes(statusArguments(true), folder);
    co_return parseStatusAndBranch(PathBytes::decode(output));
}

QCoro::Task<> refreshIndex(QString folder)
{
    // Writes the index, but like a read runs nothing the repository names.
    co_await runGit(readOnlyQueryArguments({QStringLiteral("update-index"), QStringLiteral("-q"),
                                            QStringLiteral("--ignore-submodules"), QStringLiteral("--refresh")}),
                    folder, 120.0);
}

QCoro::Task<QString> currentBranch(QString folder)
{
    const QString output = co_await runGit(
        readOnlyQueryArguments({QStringLiteral("branch"), QStringLiteral("--show-current")}), folder);
    // git ends the name with a line break, which must not become part of it.
    co_return output.trimmed();
}

QList<BranchTip> parseBranchList(const QString& text)
{
    QList<BranchTip> result;
    // The 2 must match the number of fields in the format that branches() passes to git.
    for (const QList<QStringView>& fields : nulRecords(text, 2)) {
        const std::optional<QString> name = refNameBelow(trimSpacesAndTabs(fields[0]), u"refs/heads/");
        const QStringView tip = trimSpacesAndTabs(fields[1]);
        // A record counts only with both a name below refs/heads/ and a hash; others are dropped
        // without an error.
        if (name && !tip.isEmpty())
            result.append({*name, tip.toString()});
    }
    return result;
}

QCoro::Task<QList<BranchTip>> branches(QString folder)
{
    const QString output = co_await runGit(
        readOnlyQueryArguments({QStringLiteral("branch"), QStringLiteral("--format=%(refname)%00%(objectname:short)%00")}),
        folder);
    co_return parseBranchList(output);
}

// The length check comes first because it makes every fixed index below valid: 19 characters of
// date and time, plus 1 for "Z" or 6 for an offset.
std::optional<QDateTime> parseInternetDateTime(QStringView text)
{
    // yyyy-MM-ddTHH:mm:ss followed by Z or +HH:MM / -HH:MM
    if (text.size() != 20 && text.size() != 25)
        return std::nullopt;
    if (text[4] != u'-' || text[7] != u'-' || text[10] != u'T' || text[13] != u':' || text[16] != u':')
        return std::nullopt;
    bool ok = true;
    const int year = digits(text, 0, 4, &ok);
    const int month = digits(text, 5, 2, &ok);
    const int day = digits(text, 8, 2, &ok);
    const int hour = digits(text, 11, 2, &ok);
    const int minute = digits(text, 14, 2, &ok);
    const int second = digits(text, 17, 2, &ok);
    if (!ok)
        return std::nullopt;
    int offsetSeconds = 0;
    if (text.size() == 20) {
        if (text[19] != u'Z')
            return std::nullopt;
    } else {
        const QChar sign = text[19];
        if ((sign != u'+' && sign != u'-') || text[22] != u':')
            return std::nullopt;
        const int offsetHours = digits(text, 20, 2, &ok);
        const int offsetMinutes = digits(text, 23, 2, &ok);
        if (!ok || offsetHours > 23 || offsetMinutes > 59)
            return std::nullopt;
        // "+01:00" gives 3600, "-05:30" gives -(5 * 3600 + 30 * 60) = -19800.
        offsetSeconds = (offsetHours * 3600 + offsetMinutes * 60) * (sign == u'-' ? -1 : 1);
    }
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    // Digits alone do not make a date: "2023-02-29" and a second of 60 get this far and are
    // refused here.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, Qt::OffsetFromUTC, offsetSeconds);
}

QList<VersionTag> parseVersionTags(const QString& text)
{
    QList<VersionTag> result;
    for (const QList<QStringView>& fields : nulRecords(text, 5)) {
        const std::optional<QString> name = refNameBelow(trimSpacesAndTabs(fields[0]), u"refs/tags/");
        if (!name)
            continue;
        const QStringView objectHash = trimSpacesAndTabs(fields[1]);
        const QStringView peeledHash = trimSpacesAndTabs(fields[2]);
        VersionTag tag;
        tag.name = *name;
        tag.id = tag.name;
        // The peeled hash is filled only for an annotated tag, whose own object is not the commit;
        // a lightweight tag points at the commit directly.
        tag.commitHash = (peeledHash.isEmpty() ? objectHash : peeledHash).toString();
        // A date that cannot be read does not drop the tag; it just sorts after the dated ones.
        tag.date = parseInternetDateTime(trimSpacesAndTabs(fields[3]));
        const QStringView message = fields[4].trimmed();
        if (!message.isEmpty())
            tag.message = message.toString();
        result.append(std::move(tag));
    }
    // Dates compare as moments, whatever their offsets: 12:00+02:00 is older than 11:00Z. Tags
    // with equal dates, or with none, keep git's order because the sort is stable.
    std::stable_sort(result.begin(), result.end(), [](const VersionTag& a, const VersionTag& b) {
        if (a.date && b.date)
            return *a.date > *b.date;
        return a.date.has_value() && !b.date.has_value();
    });
    return result;
}

namespace {

// Of the tags named, or all of them.
QCoro::Task<QList<VersionTag>> listVersionTags(QString folder, QStringList names)
{
    // Every field ends with a NUL, which no tag message can hold; five fields a tag.
    const QString format = QStringLiteral("--format=%(refname)%00%(objectname:short)%00%(*objectname:short)%00"
                                          "%(creatordate:iso-strict)%00%(contents:subject)%00");
    // "-l" is needed as soon as names follow: `git tag` with a bare name would create that tag.
    // The five fields of the format must match the 5 in parseVersionTags.
    QStringList arguments{QStringLiteral("tag"), QStringLiteral("-l"), format};
    // A tag's name holds no pattern character: each names itself alone.
    if (!names.isEmpty())
        arguments << QStringLiteral("--") << names;
    QString output;
    try {
        output = co_await runGit(readOnlyQueryArguments(arguments), folder);
    } catch (const GitError& error) {
        // versionTagsOn reads through here too, so a failed command gives it an empty list as
        // well.
        if (error.kind() != GitError::Kind::CommandFailed)
            throw;
        co_return QList<VersionTag>{};
    }
    co_return parseVersionTags(output);
}

} // namespace

QCoro::Task<QList<VersionTag>> versionTags(QString folder)
{
    return listVersionTags(std::move(folder), {});
}

QList<TagTarget> parseTagTargets(const QString& text)
{
    // "<hash> refs/tags/<name>", then "<hash> refs/tags/<name>^{}" with the commit behind an annotated tag.
    QList<TagTarget> targets;
    for (QStringView line : QStringView(text).split(u'\n')) {
        const qsizetype space = line.indexOf(u' ');
        // Also skips the empty piece after the last line break.
        if (space <= 0)
            continue;
        const QStringView hash = line.left(space);
        QStringView ref = line.mid(space + 1);
        const bool peeled = ref.endsWith(u"^{}");
        if (peeled)
            ref.chop(3);
        const std::optional<QString> name = refNameBelow(ref, u"refs/tags/");
        if (!name)
            continue;
        // git puts the "^{}" line right after its tag, so comparing with the last entry is enough.
        // "aaa refs/tags/v1" followed by "bbb refs/tags/v1^{}" leaves one entry, v1 with target
        // bbb.
        if (peeled && !targets.isEmpty() && targets.last().name == *name)
            targets.last().target = hash.toString();
        else if (!peeled)
            targets.append({*name, hash.toString()});
    }
    return targets;
}

QCoro::Task<QList<TagTarget>> tagTargets(QString folder)
{
    // Stays empty when the catch below lets the error go, and the parser then returns an empty
    // list.
    QString output;
    try {
        output = co_await runGit(readOnlyQueryArguments({QStringLiteral("show-ref"), QStringLiteral("--tags"),
                                                         QStringLiteral("--dereference")}),
                                 folder);
    } catch (const GitError& error) {
        // No tag: git says nothing and exits with 1.
        if (error.kind() != GitError::Kind::CommandFailed || !error.text().trimmed().isEmpty())
            throw;
    }
    co_return parseTagTargets(output);
}

QCoro::Task<QList<VersionTag>> versionTagsOn(QString folder, QList<TagTarget> targets, QSet<QString> commits)
{
    QStringList names;
    for (const TagTarget& tag : std::as_const(targets)) {
        // An exact text comparison: an abbreviated hash in `commits` would find nothing.
        if (commits.contains(tag.target))
            names << tag.name;
    }
    // Needed for more than speed: listVersionTags takes an empty list of names to mean every tag.
    if (names.isEmpty())
        co_return QList<VersionTag>{};
    // Past a few hundred names the whole list is read, filtered here: the command line stays short.
    constexpr qsizetype maxNames = 300;
    if (names.size() <= maxNames)
        co_return co_await listVersionTags(std::move(folder), std::move(names));
    QList<VersionTag> tags = co_await listVersionTags(std::move(folder), {});
    const QSet<QString> wanted(names.cbegin(), names.cend());
    // Both name lists went through refNameBelow with the same prefix, so they compare equal.
    // Removing entries keeps the newest-first order.
    tags.removeIf([&](const VersionTag& tag) { return !wanted.contains(tag.name); });
    co_return tags;
}

} // namespace GitService
