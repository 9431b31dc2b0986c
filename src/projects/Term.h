#pragma once
#include "projects/SettingsChoices.h"

#include <QString>

// Every notion the interface names in two vocabularies: a friendly text, a git text and, for some, a short hint.
enum class Term {
    kelveIt, whatChanged, goBackToThis, tryAnIdea, keep, toss,
    peek, allKelved, experimentingPrefix, youHaveUnsavedChanges, kelveYourWork, whatDidYouChange,
    keepThisIdea, tossThisIdea, goBackToThisVersion, filesWillBeKelved, changesWillBeSavedFirst, changesSinceLastKelve,
    backItUp, backedUp, backingUp, publish, published, publishing,
    publishUpdates, addProjectDescription, getACopy, getLatest, belongsToSomeoneElse, savingYourCopy,
    alsoOnYourGitHub, removeEverywhere, justRemoveFromKelve, noTimelineYet, filesChangedCount, projectStarted,
    allClear, unkelvedCount, undoKelve, markVersion, renameVersion, removeVersion,
    edition, editions, currentEdition, startEdition, switchEdition, archiveEdition,
    startEditionDescription, fixMixUp, fixMixUpTitle, keepMine, keepTheirs, keepBoth,
    workPutAside, kelveReminders, remindersDescription, reminderIntervalDescription, autoShare, autoShareDescription,
    autoPublish, autoPublishDescription,
};

QString vimboText(Term term);
QString gitText(Term term);
QString hint(Term term); // empty when the term has none

// The text to show at a naming level: the friendly text, the git text, or at the middle level the friendly
// text followed by the lower-cased git text in parentheses (except for a few terms that keep the friendly text).
QString text(Term term, NamingStyle style);

// "1 file changed", "3 files changed": a count of changed files at a naming level.
QString filesChangedText(qsizetype count, NamingStyle style);
