/*
 * Turns failures into words a person can act on. For a failed command, friendlyMessage compares
 * git's text with an ordered table of phrases and, when no rule matches, tidies git's own words
 * into a sentence. errorDescription and recoverySuggestion choose by the kind of error and consult
 * that table only for failed commands; the other kinds bring their own wording. The table and the
 * login pattern are built on first use and never change, and each call does its lookup afresh.
 */
#include "git/GitError.h"

#include <QRegularExpression>

#include <array>

namespace {

// One row of the table. It matches when nothing in `unless` occurs and at least one of three
// things holds: a phrase of anyOf occurs, orWhen says yes, or a non-empty allOf occurs in full.
// Phrases must be written in lower case, because they are compared with lower-cased text.
struct Rule {
    std::initializer_list<const char*> anyOf;
    std::initializer_list<const char*> allOf; // an extra match when every one occurs
    const char* title;
    const char* suggestion;
    std::initializer_list<const char*> unless = {}; // no match when any of these occurs
    // Used instead when git names the files (%1 is their list); it says what to do itself.
    const char* titleNamingFiles = nullptr;
    // Receives the same lower-cased text as the phrases, so a check put here must not depend on
    // capitals.
    bool (*orWhen)(const QString& text) = nullptr; // a match besides anyOf
};

// Tried in order; the first rule that matches the trimmed, lower-cased text wins.
const std::array<Rule, 23>& rules()
{
    // Order matters where phrases overlap. "permission denied (publickey" must meet the login rule
    // before the folder rule, which looks for plain "permission denied". "[remote rejected]" also
    // contains "rejected", so its rule stands before the one about newer changes; when
    // "[rejected]" occurs too, `unless` passes the text on to that later rule. A new rule needs
    // the array's count raised with it, or the table won't compile.
    static const std::array<Rule, 23> table{{
        // A lock that couldn't be made for want of rights or space is no sign of another operation.
        {{"index.lock", "another git process"}, {}, "Your project is busy right now.",
         "Another operation is still running. Wait a moment and try again.",
         {"permission denied", "read-only file system", "no space left on device"}},
        {{"untracked working tree files would be overwritten"}, {}, "Some of your files would be replaced.",
         "Move the files git names out of your project folder, then try again.", {},
         "Your files %1 would be replaced. Move them out of your project folder, then try again."},
        {{"local changes to the following files would be overwritten"}, {}, "Some unsaved changes would be replaced.",
         "Kelve your changes or put them aside first, then try again.", {},
         "Your unsaved changes to %1 would be replaced. Kelve them or put them aside first, then try again."},
        {{"invalid reference"}, {}, "That isn\u2019t in your project any more.",
         "It may have been deleted meanwhile. Choose another, then try again."},
        {{}, {"tag '", "not found"}, "That isn\u2019t in your project any more.",
         "It may have been deleted meanwhile. Choose another, then try again."},
        {{}, {"a branch named", "already exists"}, "That name is already taken.",
         "Choose a different name, then try again."},
        {{}, {"tag '", "already exists"}, "A version with that name already exists.",
         "Choose a different name, then try again."},
        // "'refs/heads/idea' exists; cannot create 'refs/heads/idea/x'": a name used as a folder, or the other way.
        {{"exists; cannot create"}, {}, "That name clashes with one already in your project.",
         "Choose a different name, then try again."},
        {{"resolve your current index first", "unmerged files", "you have not concluded your merge", "while merging"}, {},
         "Your project is still in the middle of combining changes.",
         "Finish or undo that first, then try again."},
        {{"not currently on a branch"}, {}, "You\u2019re looking at an older version right now.",
         "Go back to your latest work first, then try again."},
        {{}, {"repository '", "not found"}, "The cloud copy couldn\u2019t be found.",
         "It may have been deleted or renamed. Check your cloud account, then try again."},
        // A branch (of a suggested change, say) the cloud copy no longer has.
        {{"couldn't find remote ref"}, {}, "That isn\u2019t in the cloud copy any more.",
         "It may have been merged or deleted there. Refresh, then try again."},
        {{"unable to write new index file", "no space left on device"}, {}, "Your disk might be full.",
         "Free up some storage space and try again."},
        {{"modified content in submodules", "untracked content in submodules"}, {"submodule", "changes not staged"},
         "Some changes couldn\u2019t be saved automatically.",
         "Try closing and re-opening this project, then kelve again. If this keeps happening, restart VimboKelve."},
        {{"nothing to commit", "nothing added to commit"}, {}, "No changes to save.",
         "Make some changes to your files first, then try again."},
        {{"authentication", "could not read username", "could not read password", "permission denied (publickey"},
         {},
         "Couldn\u2019t verify your identity with your cloud account.",
         "Check your access key in Settings and try again.",
         {},
         nullptr,
         &GitError::reportsLoginRefused},
        // git's own stall limit for a transfer (curl's "Operation too slow").
        {{"operation too slow"}, {}, "The connection was too slow \u2014 nothing came through for a while, so "
                                     "VimboKelve stopped.",
         "Check your internet connection, then try again."},
        {{"could not resolve host", "unable to access", "network is unreachable", "could not read from remote repository",
          "the remote end hung up"},
         {},
         "Can\u2019t reach the cloud right now.", "Check your internet connection and try again."},
        // The server turned the push down itself (a protected branch, a hook): no newer changes to get first.
        {{"[remote rejected]"}, {}, "The cloud copy refused these changes.",
         "The branch may be protected, or a rule on the server turned them down. Ask whoever looks after the "
         "cloud copy.",
         {"[rejected]", "non-fast-forward", "fetch first"}},
        {{"rejected", "non-fast-forward"}, {}, "The cloud copy has newer changes than yours.",
         "Someone else (or another device) pushed changes. Get latest first, then try again."},
        {{"not possible to fast-forward", "diverged"}, {}, "Your project and the cloud copy have different changes.",
         "This usually means edits were made in two places. Try backing up from one device at a time."},
        {{}, {"conflict", "merge"}, "Some changes conflict with each other.",
         "Open the project in your code editor to resolve the conflicts."},
        {{"permission denied", "read-only file system"}, {}, "VimboKelve doesn\u2019t have permission to access this folder.",
         "Check the folder\u2019s permissions in your file manager (Properties \u2192 Permissions)."},
    }};
    return table;
}

bool matches(const Rule& rule, const QString& text)
{
    // Exclusions come first and overrule every kind of match. "index.lock': Permission denied" is
    // turned away by the first rule here and ends at the last one, about folder permissions.
    for (const char* pattern : rule.unless) {
        if (text.contains(QLatin1String(pattern)))
            return false;
    }
    for (const char* pattern : rule.anyOf) {
        if (text.contains(QLatin1String(pattern)))
            return true;
    }
    // "The requested URL returned error: 403" holds none of the login rule's phrases, yet matches
    // it through this check.
    if (rule.orWhen && rule.orWhen(text))
        return true;
    // Without this, a rule with an empty allOf would match every text, since the loop below would
    // find nothing missing.
    if (rule.allOf.size() == 0)
        return false;
    // The phrases may stand anywhere and in any order, so a name between "tag '" and "not found"
    // doesn't matter.
    for (const char* pattern : rule.allOf) {
        if (!text.contains(QLatin1String(pattern)))
            return false;
    }
    return true;
}

// The paths git lists, one per tab-indented line, as "“a”, “b” and “c”" (three at most, then how many more).
QString namedFiles(const QString& text)
{
    // Expects git's text in its original case, because the file names are shown to the person.
    QStringList names;
    for (const QString& line : text.split(u'\n')) {
        if (line.startsWith(u'\t') && !line.trimmed().isEmpty())
            names.append(QString::fromUtf8("\u201c%1\u201d").arg(line.trimmed()));
    }
    // With no paths found, friendlyMessage falls back to the rule's plain title and suggestion.
    if (names.isEmpty())
        return {};
    // Five paths a to e give three quoted names plus "2 more", which the join below turns into
    // “a”, “b”, “c” and 2 more.
    const qsizetype shown = std::min<qsizetype>(names.size(), 3);
    QStringList listed = names.mid(0, shown);
    if (names.size() > shown)
        listed.append(QStringLiteral("%1 more").arg(names.size() - shown));
    // A single name has to leave here; taking the last entry off would leave an empty list and a
    // text starting with " and ".
    if (listed.size() == 1)
        return listed.first();
    const QString last = listed.takeLast();
    return listed.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

// A sentence of git's own: a capital first, a full stop last. A first word that is a name (a file, a path, an
// option) keeps its letters.
QString asSentence(QString text)
{
    // A closing colon announces lines that don't follow here, so "bad revision:" becomes "Bad
    // revision."
    while (text.endsWith(u':'))
        text.chop(1);
    qsizetype wordEnd = 0;
    while (wordEnd < text.size() && text.at(wordEnd).isLetter())
        ++wordEnd;
    // The first run of letters is a plain word only if a space, colon, comma or the end follows
    // it. "main.cpp: needs merge" stops at the dot, so it keeps its small m and only gains a full
    // stop. Empty text counts as plain too, which is why the next condition tests for it before
    // calling front().
    const bool plainWord = wordEnd == text.size() || text.at(wordEnd).isSpace() || text.at(wordEnd) == u':'
        || text.at(wordEnd) == u',';
    if (plainWord && !text.isEmpty() && text.front().isLower())
        text.front() = text.front().toUpper();
    if (!text.isEmpty() && !text.endsWith(u'.') && !text.endsWith(u'!') && !text.endsWith(u'?'))
        text.append(u'.');
    return text;
}

} // namespace

bool GitError::reportsLoginRefused(const QString& text)
{
    // Matches 401 or 403 after "returned error:" or after "http" with an optional version, such as
    // "HTTP/2 403". The closing word boundary keeps a longer number like 4031 out, and 404 doesn't
    // match. Ignoring case lets it take raw or lower-cased text.
    static const QRegularExpression status(QStringLiteral("(returned error:|\\bhttp(/[0-9.]+)?)\\s*40[13]\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
    return status.match(text).hasMatch();
}

GitError::FriendlyMessage GitError::friendlyMessage(const QString& stderrText)
{
    const QString trimmed = stderrText.trimmed();
    // Only the matching uses the lower-cased copy; what is shown comes from `trimmed`, so names
    // keep their capitals.
    const QString test = trimmed.toLower();
    for (const Rule& rule : rules()) {
        if (!matches(rule, test))
            continue;
        const QString files = rule.titleNamingFiles ? namedFiles(trimmed) : QString();
        // There is no separate suggestion here because the title with the file names already says
        // what to do.
        if (!files.isEmpty())
            return {QString::fromUtf8(rule.titleNamingFiles).arg(files), std::nullopt};
        return {QString::fromUtf8(rule.title), QString::fromUtf8(rule.suggestion)};
    }
    QString rest = trimmed;
    // remove() takes out every occurrence, so text of several lines loses the prefix on each of
    // them. "fatal: bad revision 'x'" ends up as "Bad revision 'x'."
    rest.remove(QStringLiteral("fatal: "), Qt::CaseSensitive);
    rest.remove(QStringLiteral("error: "), Qt::CaseSensitive);
    // Nothing but the prefixes and colons leaves no sentence.
    const QString sentence = rest.trimmed().isEmpty() ? QString() : asSentence(rest);
    // Text made only of colons passes the test above but comes back empty from asSentence, hence
    // the second test.
    if (sentence.trimmed().isEmpty())
        return {QStringLiteral("Something went wrong."), std::nullopt};
    return {sentence, std::nullopt};
}

QString GitError::errorDescription() const
{
    // What m_text holds depends on the kind: git's error output for CommandFailed, a finished
    // sentence for InvalidInput, a file for the two "InTheWay" kinds, and the name of a git
    // command for OperationUnfinished. There is no default label, so a compiler can warn when a
    // new kind isn't handled.
    switch (m_kind) {
    case Kind::CommandFailed:
        return friendlyMessage(m_text).title;
    case Kind::InvalidInput:
        // Shown word for word, so whoever creates this kind must pass text ready for a person to
        // read, as switchEdition does with partlySwitchedSentence.
        return m_text;
    case Kind::NotARepository:
        return QStringLiteral("This folder is not a Git repository.");
    case Kind::Timeout:
        // Any wait other than Connection is described as the disk's. recoverySuggestion makes the
        // same split, and the two must stay in step or the advice won't fit the message.
        return m_waited == Waited::Connection
            ? QString::fromUtf8("The connection was too slow \u2014 nothing came through for a while, so VimboKelve "
                                "stopped.")
            : QString::fromUtf8("Your disk was too slow \u2014 Git couldn\u2019t read or write for a while, so "
                                "VimboKelve stopped.");
    case Kind::InvalidOutput:
        return QStringLiteral("Something unexpected happened while reading your project.");
    case Kind::Killed:
        return QStringLiteral("Git was stopped before it could finish.");
    case Kind::MergeUnfinished:
        return QString::fromUtf8("Your project is still in the middle of combining changes. Choose \u201cFix this\u201d "
                                 "to finish or undo that first.");
    case Kind::FileInTheWay:
        return QString::fromUtf8("Your file \u201c%1\u201d would be replaced. It isn\u2019t saved in your history, so "
                                 "move it out of your project folder first, then try again.")
            .arg(m_text);
    case Kind::OperationUnfinished:
        // With "rebase" as the text this begins: A “git rebase” started outside.
        return QString::fromUtf8("A \u201cgit %1\u201d started outside VimboKelve is still under way in this project. "
                                 "Finish or abort it first, then try again.")
            .arg(m_text);
    case Kind::PausedWorkInTheWay:
        return QString::fromUtf8("Your file \u201c%1\u201d stands where your paused work goes back. Move it out of "
                                 "your project folder or rename it, then choose \u201cPick back up\u201d again.")
            .arg(m_text);
    }
    return {};
}

std::optional<QString> GitError::recoverySuggestion() const
{
    switch (m_kind) {
    case Kind::CommandFailed:
        // The same text goes through the same lookup as in errorDescription, so title and
        // suggestion come from one rule. Nothing is returned when git named the files or no rule
        // matched.
        return friendlyMessage(m_text).suggestion;
    case Kind::Timeout:
        return m_waited == Waited::Connection
            ? QStringLiteral("Check your internet connection, then try again.")
            : QString::fromUtf8("Try again. If it keeps happening, check the disk your project is on.");
    case Kind::Killed:
        return QStringLiteral("Check your project\u2019s Timeline, then try again.");
    // These kinds have only their description. For an unfinished merge or operation and for a file
    // in the way, it already tells the person what to do.
    case Kind::InvalidInput:
    case Kind::NotARepository:
    case Kind::InvalidOutput:
    case Kind::MergeUnfinished:
    case Kind::FileInTheWay:
    case Kind::OperationUnfinished:
    case Kind::PausedWorkInTheWay:
        return std::nullopt;
    }
    return std::nullopt;
}
