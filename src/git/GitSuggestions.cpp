/*
 * Derives default texts from git records and answers two simple questions about a project folder.
 * The snapshot message and the next version name are computed purely from the lists passed in,
 * without running git. The list of tracked files comes from a git run, and the readme check looks
 * at the disk directly. The functions do not depend on each other or on any order of calls.
 */
#include "git/GitSuggestions.h"

#include "git/GitRunner.h"
#include "git/GitStatus.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <array>

namespace GitService {

namespace {

// The switch has no default, so a compiler that warns about unhandled enumerators can point here
// when a type is added.
QString verbFor(FileChangeType type)
{
    switch (type) {
    case FileChangeType::Added:
        return QStringLiteral("Add");
    case FileChangeType::Deleted:
        return QStringLiteral("Remove");
    case FileChangeType::Renamed:
        return QStringLiteral("Rename");
    case FileChangeType::Modified:
    case FileChangeType::Untracked:
        break;
    }
    return QStringLiteral("Update");
}

// Trims spaces of any kind and tabs, but no line ends.
QString trimSpaces(const QString& text)
{
    // The category also covers the no-break space and other Unicode spaces. A line break is a
    // control character and stays.
    auto isSpace = [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isSpace(text[begin]))
        ++begin;
    while (end > begin && isSpace(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

// Adds one to a decimal number written without leading zeros; never overflows.
QString incremented(qint64 value)
{
    // Works on the text, so even the largest qint64 can be raised. The value must not be negative;
    // version numbers, captured as digits only, never are.
    QString digits = QString::number(value);
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        if (digits[i] != u'9') {
            digits[i] = QChar(digits[i].unicode() + 1);
            return digits;
        }
        // A 9 turns to 0 and carries to the left: "129" becomes "130".
        digits[i] = u'0';
    }
    // Reached only when every digit was a 9: "99" has become "00" and gives "100".
    return QStringLiteral("1") + digits;
}

} // namespace

QString suggestedSnapshotMessage(const QList<FileChange>& changedFiles)
{
    if (changedFiles.isEmpty())
        return QStringLiteral("Update project");
    if (changedFiles.size() == 1)
        return verbFor(changedFiles.first().changeType) + u' ' + changedFiles.first().name;

    struct Group {
        FileChangeType type;
        const char* prefix;
        const char* noun;
    };
    // The order here is the order of the phrases. Two added files and one modified give "Add 2
    // files, update 1 file". A type without a row would be left out of the message.
    static constexpr std::array<Group, 5> groups{{
        {FileChangeType::Added, "add ", " file"},
        {FileChangeType::Modified, "update ", " file"},
        {FileChangeType::Deleted, "remove ", " file"},
        {FileChangeType::Untracked, "add ", " new file"},
        {FileChangeType::Renamed, "rename ", " file"},
    }};
    QStringList phrases;
    for (const Group& group : groups) {
        const auto count = std::count_if(changedFiles.begin(), changedFiles.end(),
                                         [&](const FileChange& change) { return change.changeType == group.type; });
        if (count == 0)
            continue;
        QString phrase = QLatin1String(group.prefix) + QString::number(count) + QLatin1String(group.noun);
        if (count != 1)
            phrase += u's';
        phrases << phrase;
    }
    QString message = phrases.join(QStringLiteral(", "));
    // Guards the access to the first character, which an empty message does not have.
    if (!message.isEmpty())
        message[0] = message[0].toUpper();
    return message;
}

QString suggestedNextVersion(const QList<VersionTag>& tags)
{
    // A version marked in the application is stored under its slug (v1.2.4 as v1-2-4): "-" separates the
    // numbers as "." does, so a marked version is never proposed again.
    static const std::array<QRegularExpression, 3> patterns{
        QRegularExpression(QRegularExpression::anchoredPattern(QStringLiteral("v([0-9]+)[.-]([0-9]+)[.-]([0-9]+)")),
                           QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(QRegularExpression::anchoredPattern(QStringLiteral("v([0-9]+)[.-]([0-9]+)")),
                           QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(QRegularExpression::anchoredPattern(QStringLiteral("v([0-9]+)")),
                           QRegularExpression::CaseInsensitiveOption),
    };
    QStringList names;
    for (const VersionTag& tag : tags)
        names << trimSpaces(tag.name);

    // The most specific pattern that any name matches decides; the highest version of it is raised by one.
    for (const QRegularExpression& pattern : patterns) {
        // Starts anew for each pattern: with the tags v1.2.3 and v7 the three-number pattern
        // decides, v7 is never looked at, and the result is v1.2.4.
        std::optional<QList<qint64>> highest;
        for (const QString& name : names) {
            // The patterns are anchored at both ends, so "v1.2.3-beta" matches none of them.
            const QRegularExpressionMatch match = pattern.match(name);
            if (!match.hasMatch())
                continue;
            QList<qint64> numbers;
            bool fits = true;
            for (int group = 1; group <= pattern.captureCount() && fits; ++group)
                numbers << match.capturedView(group).toLongLong(&fits);
            // A number too large for qint64 takes its tag out of the comparison instead of
            // counting as 0.
            if (!fits)
                continue;
            // Lists compare number by number from the left, so 1.10.0 ranks above 1.9.5, which a
            // comparison of the texts would get wrong.
            if (!highest || numbers > *highest)
                highest = numbers;
        }
        if (!highest)
            continue;
        QString result = QStringLiteral("v");
        for (qsizetype i = 0; i < highest->size(); ++i) {
            if (i > 0)
                result += u'.';
            // Only the last number is raised, and the result is written with dots whatever the tag
            // used: v1-2-9 gives v1.2.10.
            result += i + 1 == highest->size() ? incremented(highest->at(i)) : QString::number(highest->at(i));
        }
        return result;
    }
    return QStringLiteral("v1");
}

QCoro::Task<QString> listFiles(QString folder)
{
    const QString output = co_await runGit(
        readOnlyQueryArguments({QStringLiteral("ls-files"), QStringLiteral("-z")}), folder);
    // With "-z" git writes names unquoted and ends each with a NUL; the empty piece after the last
    // one is skipped.
    QStringList paths = output.split(QChar(0), Qt::SkipEmptyParts);
    co_return paths.join(u'\n');
}

bool hasReadme(const QString& folder)
{
    const QDir dir(folder);
    for (const char* name : {"README.md", "readme.md", "README.txt", "README"}) {
        // exists() follows links and is false for one whose target is gone; the second test lets
        // such a link count as a readme too.
        if (QFileInfo::exists(dir.filePath(QLatin1String(name))) || QFileInfo(dir.filePath(QLatin1String(name))).isSymLink())
            return true;
    }
    return false;
}

} // namespace GitService
