/*
 * Turns a Term into the words the interface shows, in friendly words, git words or a mix of the
 * two. The wording sits in one constant table of UTF-16 literals, which is converted to QStrings
 * once, on first use, and only read from then on. Lookups use the numeric value of the Term as the
 * index, so the rows have to stand in the order of the enum. text() picks or combines the two
 * wordings for a naming style, and filesChangedText() puts a count in front of one of them.
 */
#include "projects/Term.h"

#include <array>

namespace {
// One row of wording. A term without a hint has an empty literal there, not a null pointer, and
// each text is read up to its terminating zero.
struct TermTexts {
    Term term;
    const char16_t* vimbo;
    const char16_t* git;
    const char16_t* hint;
};

// In declaration order of Term.
constexpr TermTexts kTexts[] = {
    {Term::kelveIt, u"Kelve it", u"Commit", u"saves a snapshot of your work"},
    {Term::whatChanged, u"What changed?", u"View Changes", u"see exactly what changed"},
    {Term::goBackToThis, u"Go back to this", u"Revert to this", u"rewinds to this version"},
    {Term::tryAnIdea, u"Try an idea", u"New Branch", u"a safe side copy to experiment on"},
    {Term::keep, u"Keep", u"Merge", u"folds the idea into your work"},
    {Term::toss, u"Toss", u"Delete", u"removes the side copy"},
    {Term::peek, u"Peek", u"View Diff", u"see exactly what changed"},
    {Term::allKelved, u"All kelved", u"All committed", u""},
    {Term::experimentingPrefix, u"Experimenting", u"Branch", u""},
    {Term::youHaveUnsavedChanges, u"You have unsaved changes", u"You have uncommitted changes", u""},
    {Term::kelveYourWork, u"Kelve your work", u"Commit Changes", u"saves a snapshot of your work"},
    {Term::whatDidYouChange, u"What did you change?", u"Commit Message", u""},
    {Term::keepThisIdea, u"Keep this idea?", u"Merge this branch?", u"folds the idea into your work"},
    {Term::tossThisIdea, u"Toss this idea?", u"Delete this branch?", u"removes the side copy"},
    {Term::goBackToThisVersion, u"Go back to this version?", u"Revert to this version?", u"rewinds to this version"},
    {Term::filesWillBeKelved, u"will be kelved", u"will be committed", u""},
    {Term::changesWillBeSavedFirst, u"Your current changes will be saved first", u"Your uncommitted changes will be committed first", u""},
    {Term::changesSinceLastKelve, u"Changes since your last kelve:", u"Changes since your last commit:", u""},
    {Term::backItUp, u"Share", u"Push", u"sends your work to the cloud"},
    {Term::backedUp, u"Shared", u"Pushed", u""},
    {Term::backingUp, u"Sharing...", u"Pushing...", u""},
    {Term::publish, u"Publish", u"Deploy", u"puts it live on the web"},
    {Term::published, u"Published", u"Deployed", u""},
    {Term::publishing, u"Publishing...", u"Deploying...", u""},
    {Term::publishUpdates, u"Publish updates", u"Deploy changes", u"puts it live on the web"},
    {Term::addProjectDescription, u"Add a project description", u"Create a README", u""},
    {Term::getACopy, u"Get a copy", u"Clone repository", u"downloads a copy to work on"},
    {Term::getLatest, u"Get latest", u"Pull changes", u"gets teammates' latest changes"},
    {Term::belongsToSomeoneElse, u"This belongs to", u"This repo belongs to", u""},
    {Term::savingYourCopy, u"Saving your own copy...", u"Forking to your account...", u""},
    {Term::alsoOnYourGitHub, u"This is also on your GitHub", u"Fork is on your GitHub", u""},
    {Term::removeEverywhere, u"Remove everywhere", u"Delete fork and remove", u""},
    {Term::justRemoveFromKelve, u"Just remove from VimboKelve", u"Just remove locally", u""},
    {Term::noTimelineYet, u"No timeline yet", u"No commits yet", u""},
    {Term::filesChangedCount, u"files changed", u"files changed", u""},
    {Term::projectStarted, u"Project started", u"Repository created", u""},
    {Term::allClear, u"All clear", u"All committed", u""},
    {Term::unkelvedCount, u"unkelved", u"uncommitted", u""},
    {Term::undoKelve, u"Undo last save", u"Reset last commit (soft)", u""},
    {Term::markVersion, u"Mark as version", u"Create tag", u"bookmarks this version"},
    {Term::renameVersion, u"Rename version", u"Rename tag", u""},
    {Term::removeVersion, u"Remove version", u"Delete tag", u""},
    {Term::edition, u"Edition", u"Release Branch", u""},
    {Term::editions, u"Editions", u"Release Branches", u""},
    {Term::currentEdition, u"Current Edition", u"Current Branch", u""},
    {Term::startEdition, u"Start an Edition", u"Create release branch", u""},
    {Term::switchEdition, u"Switch Edition", u"Checkout branch", u""},
    {Term::archiveEdition, u"Archive Edition", u"Delete branch", u""},
    {Term::startEditionDescription, u"An Edition is a parallel version of your project — like the 1st and 2nd Editions of a book. Patch your Live Edition while you draft the next one.", u"A release branch is a long-lived Git branch for maintaining a specific version in parallel with main development.", u""},
    {Term::fixMixUp, u"Fix this", u"Resolve conflicts", u"sorts out overlapping edits"},
    {Term::fixMixUpTitle, u"Fix a mix-up", u"Resolve merge conflicts", u""},
    {Term::keepMine, u"Keep mine", u"Keep ours (--ours)", u""},
    {Term::keepTheirs, u"Keep theirs", u"Keep theirs (--theirs)", u""},
    {Term::keepBoth, u"Keep both", u"Keep both (manual)", u""},
    {Term::workPutAside, u"Your current changes will be put aside first", u"Your uncommitted changes will be stashed first", u""},
    {Term::kelveReminders, u"Kelve Reminders", u"Commit Reminders", u""},
    {Term::remindersDescription, u"Get notified when unkelved changes have been sitting too long", u"Get notified when uncommitted changes have been sitting too long", u""},
    {Term::reminderIntervalDescription, u"How long to wait before nudging you to kelve", u"How long to wait before nudging you to commit", u""},
    {Term::autoShare, u"Auto-share", u"Auto-push", u""},
    {Term::autoShareDescription, u"Automatically share every time you kelve", u"Automatically push every time you commit", u""},
    {Term::autoPublish, u"Auto-publish", u"Auto-deploy", u""},
    {Term::autoPublishDescription, u"Automatically upload every time you kelve", u"Automatically deploy every time you commit", u""},
};
constexpr int kTermCount = int(sizeof(kTexts) / sizeof(kTexts[0]));
// Stops the build when a row is added or dropped without changing this number. It counts rows
// only; their order is checked while Table is filled.
static_assert(kTermCount == 62);

// The rows as ready QStrings in three parallel arrays: the same index in each belongs to the same
// term.
struct Table {
    std::array<QString, kTermCount> vimbo, git, hint;
    Table()
    {
        for (int i = 0; i < kTermCount; ++i) {
            // Row i must describe the term whose value is i, since lookups never search: with two
            // rows swapped, each of those terms would show the other's words. The check runs only
            // in builds where Q_ASSERT is active.
            Q_ASSERT(int(kTexts[i].term) == i);
            vimbo[i] = QString::fromUtf16(kTexts[i].vimbo);
            git[i] = QString::fromUtf16(kTexts[i].git);
            hint[i] = QString::fromUtf16(kTexts[i].hint);
        }
    }
};

const Table& table()
{
    // Built on the first call, and the language makes that initialisation thread-safe. The
    // returned reference stays valid until static objects are destroyed at exit.
    static const Table t;
    return t;
}

// Terms that keep their friendly text alone at the middle level.
bool keepsFriendlyTextAtBoth(Term term)
{
    // These would read badly with the git wording added, for example "Sharing... (pushing...)" or
    // one whole sentence repeated in brackets after another. A term not listed here gets the
    // brackets, so a new long text needs its own case.
    switch (term) {
    case Term::youHaveUnsavedChanges:
    case Term::changesWillBeSavedFirst:
    case Term::changesSinceLastKelve:
    case Term::backingUp:
    case Term::publishing:
    case Term::savingYourCopy:
    case Term::alsoOnYourGitHub:
    case Term::startEditionDescription:
    case Term::workPutAside:
    case Term::kelveReminders:
    case Term::remindersDescription:
    case Term::reminderIntervalDescription:
    case Term::autoShare:
    case Term::autoShareDescription:
    case Term::autoPublish:
    case Term::autoPublishDescription:
        return true;
    default:
        return false;
    }
}
}

// The index is not range-checked here or in the next two lookups, so `term` must be a declared
// value.
QString vimboText(Term term) { return table().vimbo[int(term)]; }
QString gitText(Term term) { return table().git[int(term)]; }
// Empty for a term without a hint, such as Term::backedUp.
QString hint(Term term) { return table().hint[int(term)]; }

QString text(Term term, NamingStyle style)
{
    switch (style) {
    case NamingStyle::vimbo:
        return vimboText(term);
    case NamingStyle::git:
        return gitText(term);
    case NamingStyle::both:
        // The mixed style is put together below the switch.
        break;
    }
    const QString friendly = vimboText(term);
    // Lower case because it follows the friendly text inside brackets. Acronyms are lowered too:
    // "Create a README" becomes "create a readme".
    const QString gitLower = gitText(term).toLower();
    // Avoids saying the same thing twice: Term::filesChangedCount has "files changed" in both
    // columns and comes back once, without brackets. Normalising keeps composed and decomposed
    // forms of a letter from counting as different.
    if (friendly.toLower().normalized(QString::NormalizationForm_C) == gitLower.normalized(QString::NormalizationForm_C))
        return friendly;
    if (keepsFriendlyTextAtBoth(term))
        return friendly;
    // Term::keep gives "Keep (merge)".
    return friendly + QStringLiteral(" (") + gitLower + QLatin1Char(')');
}

QString filesChangedText(qsizetype count, NamingStyle style)
{
    // The singular is fixed text that ignores `style`; 0 takes the plural, "0 files changed".
    if (count == 1)
        return QStringLiteral("1 file changed");
    // QString::number adds no digit grouping, so 1200 gives "1200 files changed".
    return QString::number(count) + u' ' + text(Term::filesChangedCount, style);
}
