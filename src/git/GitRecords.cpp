/*
 * Turns commit messages, change types, edition states, branch names and dates into the words the
 * program works with, and reads two of the enum vocabularies back. Each enum has one toString
 * switch, and its reverse lookup searches through that same switch, so a word is written down just
 * once. Both date labels first sort the moment into a calendar bucket relative to "now" and then
 * pick a pattern for it. Nothing here keeps state between calls, but labels and capitals depend on
 * the user's default QLocale and local time zone.
 */
#include "git/GitRecords.h"

#include <QLocale>
#include <QRandomGenerator>
#include <QStringList>

// Matches prefixes at the very start and case-sensitively: "Started exploring: dark mode" gives
// IdeaStarted with the name "dark mode". A message reworded where snapshots are made must be
// changed here too, or it falls through to Regular.
CommitType CommitEntry::commitType() const
{
    static const QString started = QStringLiteral("Started exploring: ");
    static const QString kept = QStringLiteral("Keep idea: ");
    if (message.startsWith(started))
        return {CommitType::Kind::IdeaStarted, message.mid(started.size())};
    if (message.startsWith(kept))
        return {CommitType::Kind::IdeaKept, message.mid(kept.size())};
    if (message.startsWith(QLatin1String("Auto-saved before")) || message.startsWith(QLatin1String("Paused your work")))
        return {CommitType::Kind::AutoSave, {}};
    return {CommitType::Kind::Regular, {}};
}

QString toString(FileChangeType type)
{
    switch (type) {
    case FileChangeType::Added:
        return QStringLiteral("added");
    case FileChangeType::Modified:
        return QStringLiteral("modified");
    case FileChangeType::Deleted:
        return QStringLiteral("deleted");
    case FileChangeType::Renamed:
        return QStringLiteral("renamed");
    case FileChangeType::Untracked:
        return QStringLiteral("untracked");
    }
    return {};
}

std::optional<FileChangeType> fileChangeTypeFromString(const QString& raw)
{
    // A new change type has to join this list as well as the switch above, or its word can be
    // written but not read back. The match is exact, so "Added" finds nothing.
    for (auto type : {FileChangeType::Added, FileChangeType::Modified, FileChangeType::Deleted,
                      FileChangeType::Renamed, FileChangeType::Untracked}) {
        if (toString(type) == raw)
            return type;
    }
    return std::nullopt;
}

// Two files give for example "a.txt:modified|b.txt:added", with "|unmerged" at the end during a
// conflict. The order of changedFiles counts, and a status without changes or conflict gives an
// empty string.
QString RepoStatus::fingerprint() const
{
    QStringList parts;
    parts.reserve(changedFiles.size());
    for (const auto& change : changedFiles)
        parts.append(change.name + QLatin1Char(':') + toString(change.changeType));
    if (hasUnmergedPaths)
        parts.append(QStringLiteral("unmerged"));
    return parts.join(QLatin1Char('|'));
}

QString toString(EditionStatus status)
{
    switch (status) {
    case EditionStatus::InProgress:
        return QStringLiteral("in_progress");
    case EditionStatus::Live:
        return QStringLiteral("live");
    case EditionStatus::Archived:
        return QStringLiteral("archived");
    }
    return {};
}

std::optional<EditionStatus> editionStatusFromString(const QString& raw)
{
    for (auto status : allEditionStatuses()) {
        if (toString(status) == raw)
            return status;
    }
    return std::nullopt;
}

// editionStatusFromString searches this list, so a status left out here can no longer be read back
// from its word.
QList<EditionStatus> allEditionStatuses()
{
    return {EditionStatus::InProgress, EditionStatus::Live, EditionStatus::Archived};
}

QString TeammateCopy::byline() const
{
    return authorName.isEmpty() ? QString() : QStringLiteral("by ") + authorName;
}

namespace {

// Combining marks count as part of the word, so an accent stored as its own character does not
// start a new one.
bool isWordCharacter(char32_t c)
{
    // Apostrophes stay inside a word ("don't" -> "Don't").
    return QChar::isLetterOrNumber(c) || QChar::isMark(c) || c == U'\'' || c == U'\u2019';
}

} // namespace

QString capitalizedWords(const QString& text)
{
    const QLocale locale;
    QString result;
    result.reserve(text.size());
    bool inWord = false;
    for (qsizetype i = 0; i < text.size();) {
        // A character outside the 16-bit range takes two QChars and must be tested and cased as
        // one piece; a high surrogate at the very end of the text is taken alone.
        const qsizetype width = (text.at(i).isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        const QString piece = text.mid(i, width);
        const char32_t code = width == 2 ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1)) : text.at(i).unicode();
        if (!isWordCharacter(code)) {
            result += piece;
            inWord = false;
        } else {
            // A digit opens a word too, so "3D view" becomes "3d View".
            result += inWord ? locale.toLower(piece) : locale.toUpper(piece);
            inWord = true;
        }
        i += width;
    }
    return result;
}

QString branchDisplayName(const QString& branch)
{
    QString name = branch;
    // Only the part up to the first slash goes: "idea/ui/new-home" becomes "Ui/New Home".
    const qsizetype slash = name.indexOf(QLatin1Char('/'));
    if (slash >= 0)
        name = name.mid(slash + 1);
    name.replace(QLatin1Char('-'), QLatin1Char(' '));
    name.replace(QLatin1Char('_'), QLatin1Char(' '));
    return capitalizedWords(name);
}

namespace {

QDate startOfWeek(const QDate& day, Qt::DayOfWeek firstDay)
{
    // Adding 7 keeps the remainder from going negative. For a Wednesday (3) in a week that starts
    // on Sunday (7), (3 - 7 + 7) % 7 = 3 days back.
    const int back = (day.dayOfWeek() - int(firstDay) + 7) % 7;
    return day.addDays(-back);
}

enum class Day { Today, Yesterday, ThisWeek, ThisYear, Earlier };

// The order of the tests matters: yesterday may lie in the previous week or year, and a week may
// span New Year, so the year is compared last. A later day of the current week also counts as
// ThisWeek.
Day classify(const QDateTime& date, const QDateTime& now)
{
    const QDate day = date.toLocalTime().date();
    const QDate today = now.toLocalTime().date();
    if (day == today)
        return Day::Today;
    if (day == today.addDays(-1))
        return Day::Yesterday;
    const Qt::DayOfWeek firstDay = QLocale().firstDayOfWeek();
    if (startOfWeek(day, firstDay) == startOfWeek(today, firstDay))
        return Day::ThisWeek;
    if (day.year() == today.year())
        return Day::ThisYear;
    return Day::Earlier;
}

QString format(const QDateTime& date, const QString& pattern)
{
    return QLocale().toString(date.toLocalTime(), pattern);
}

} // namespace

QString dateLabel(const QDateTime& date, const QDateTime& now)
{
    switch (classify(date, now)) {
    case Day::Today:
        // The single quotes keep the word literal; without them its letters would be read as date
        // format codes.
        return format(date, QStringLiteral("'Today,' h:mm Ap"));
    case Day::Yesterday:
        return format(date, QStringLiteral("'Yesterday,' h:mm Ap"));
    case Day::ThisWeek:
        return format(date, QStringLiteral("dddd, h:mm Ap"));
    case Day::ThisYear:
    case Day::Earlier:
        break;
    }
    return format(date, QStringLiteral("MMM d, h:mm Ap"));
}

QString shortDateLabel(const QDateTime& date, const QDateTime& now)
{
    switch (classify(date, now)) {
    case Day::Today:
        return QStringLiteral("Today");
    case Day::Yesterday:
        return QStringLiteral("Yesterday");
    case Day::ThisWeek:
        return format(date, QStringLiteral("dddd"));
    case Day::ThisYear:
        return format(date, QStringLiteral("MMM d"));
    case Day::Earlier:
        break;
    }
    // Only this bucket needs the year, as a bare "Mar 4" would be read as this year's.
    return format(date, QStringLiteral("MMM d, yyyy"));
}

QString dateLabel(const QDateTime& date)
{
    return dateLabel(date, QDateTime::currentDateTime());
}

QString shortDateLabel(const QDateTime& date)
{
    return shortDateLabel(date, QDateTime::currentDateTime());
}
