/*
 * Checks the wording of the terms, the parsing of choices from text, the navigation state and the
 * glossary, using plain values and signals without a widget. A method ending in _data fills a
 * table, and Qt Test runs the method of the same name once for each row, which fetches its columns
 * by name; the other tests run once. No fixture is shared: each navigation test builds its own
 * NavigationState, so the tests do not depend on the order they run in. Expected texts are written
 * out in full, so a change of wording has to be made here as well.
 */
#include "projects/NavigationState.h"
#include "projects/SettingsChoices.h"
#include "projects/Term.h"

#include <QSignalSpy>
#include <QtTest>

// Makes Term known to Qt's meta-type system, through which addColumn and QFETCH store a value and
// check its type. It has to stand at global scope, ahead of the first use of Term in a column.
Q_DECLARE_METATYPE(Term)

class TermsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test joins a test to its table by the _data suffix alone. Renaming one of the pair
    // without the other leaves QFETCH with no table to read.
    void termTexts_data();
    void termTexts();
    void filesChangedCounts_data();
    void filesChangedCounts();
    void choicesParseOnlyExactRawValues_data();
    void choicesParseOnlyExactRawValues();
    void choicesIterateInOrder();
    void apiKeyPagesAreHttps();
    void navigationStartsAtDashboardAndIgnoresRepeats();
    void navigationRemembersPrevious();
    void destinationIds();
    void glossaryIsFixedOnceBuilt();
};

// One row per term: the two plain wordings, the combined wording and the hint. Many combined texts
// are the vimbo text followed by the git text in lower case and brackets, as "Keep" and "Merge"
// give "Keep (merge)". Others repeat the vimbo text alone, so the combined form has a column of
// its own and is not computed here.
void TermsTest::termTexts_data()
{
    QTest::addColumn<Term>("term");
    QTest::addColumn<QString>("vimbo");
    QTest::addColumn<QString>("git");
    QTest::addColumn<QString>("both");
    QTest::addColumn<QString>("hint");
    // Values are matched to columns by position, so the order of the << operands must stay that of
    // the addColumn calls above. The char16_t literals carry characters such as the long dash in
    // startEditionDescription into QString without a byte encoding in between.
    auto row = [](Term term, const char* name, const char16_t* vimbo, const char16_t* git, const char16_t* both,
                  const char16_t* hint) {
        QTest::newRow(name) << term << QString::fromUtf16(vimbo) << QString::fromUtf16(git)
                            << QString::fromUtf16(both) << QString::fromUtf16(hint);
    };
    row(Term::kelveIt, "kelveIt", u"Kelve it", u"Commit", u"Kelve it (commit)", u"saves a snapshot of your work");
    row(Term::whatChanged, "whatChanged", u"What changed?", u"View Changes", u"What changed? (view changes)", u"see exactly what changed");
    row(Term::goBackToThis, "goBackToThis", u"Go back to this", u"Revert to this", u"Go back to this (revert to this)", u"rewinds to this version");
    row(Term::tryAnIdea, "tryAnIdea", u"Try an idea", u"New Branch", u"Try an idea (new branch)", u"a safe side copy to experiment on");
    row(Term::keep, "keep", u"Keep", u"Merge", u"Keep (merge)", u"folds the idea into your work");
    row(Term::toss, "toss", u"Toss", u"Delete", u"Toss (delete)", u"removes the side copy");
    row(Term::peek, "peek", u"Peek", u"View Diff", u"Peek (view diff)", u"see exactly what changed");
    row(Term::allKelved, "allKelved", u"All kelved", u"All committed", u"All kelved (all committed)", u"");
    row(Term::experimentingPrefix, "experimentingPrefix", u"Experimenting", u"Branch", u"Experimenting (branch)", u"");
    // The git wording differs here and the combined text still has no brackets, so a difference
    // between the two wordings is not what decides on them.
    row(Term::youHaveUnsavedChanges, "youHaveUnsavedChanges", u"You have unsaved changes", u"You have uncommitted changes", u"You have unsaved changes", u"");
    row(Term::kelveYourWork, "kelveYourWork", u"Kelve your work", u"Commit Changes", u"Kelve your work (commit changes)", u"saves a snapshot of your work");
    row(Term::whatDidYouChange, "whatDidYouChange", u"What did you change?", u"Commit Message", u"What did you change? (commit message)", u"");
    row(Term::keepThisIdea, "keepThisIdea", u"Keep this idea?", u"Merge this branch?", u"Keep this idea? (merge this branch?)", u"folds the idea into your work");
    row(Term::tossThisIdea, "tossThisIdea", u"Toss this idea?", u"Delete this branch?", u"Toss this idea? (delete this branch?)", u"removes the side copy");
    row(Term::goBackToThisVersion, "goBackToThisVersion", u"Go back to this version?", u"Revert to this version?", u"Go back to this version? (revert to this version?)", u"rewinds to this version");
    row(Term::filesWillBeKelved, "filesWillBeKelved", u"will be kelved", u"will be committed", u"will be kelved (will be committed)", u"");
    row(Term::changesWillBeSavedFirst, "changesWillBeSavedFirst", u"Your current changes will be saved first", u"Your uncommitted changes will be committed first", u"Your current changes will be saved first", u"");
    row(Term::changesSinceLastKelve, "changesSinceLastKelve", u"Changes since your last kelve:", u"Changes since your last commit:", u"Changes since your last kelve:", u"");
    row(Term::backItUp, "backItUp", u"Share", u"Push", u"Share (push)", u"sends your work to the cloud");
    row(Term::backedUp, "backedUp", u"Shared", u"Pushed", u"Shared (pushed)", u"");
    // Texts for work in progress, here and at publishing and savingYourCopy, stay plain in the
    // combined style.
    row(Term::backingUp, "backingUp", u"Sharing...", u"Pushing...", u"Sharing...", u"");
    row(Term::publish, "publish", u"Publish", u"Deploy", u"Publish (deploy)", u"puts it live on the web");
    row(Term::published, "published", u"Published", u"Deployed", u"Published (deployed)", u"");
    row(Term::publishing, "publishing", u"Publishing...", u"Deploying...", u"Publishing...", u"");
    row(Term::publishUpdates, "publishUpdates", u"Publish updates", u"Deploy changes", u"Publish updates (deploy changes)", u"puts it live on the web");
    // The lower case covers the whole git text, abbreviations included: "README" turns into
    // "readme" inside the brackets.
    row(Term::addProjectDescription, "addProjectDescription", u"Add a project description", u"Create a README", u"Add a project description (create a readme)", u"");
    row(Term::getACopy, "getACopy", u"Get a copy", u"Clone repository", u"Get a copy (clone repository)", u"downloads a copy to work on");
    row(Term::getLatest, "getLatest", u"Get latest", u"Pull changes", u"Get latest (pull changes)", u"gets teammates' latest changes");
    row(Term::belongsToSomeoneElse, "belongsToSomeoneElse", u"This belongs to", u"This repo belongs to", u"This belongs to (this repo belongs to)", u"");
    row(Term::savingYourCopy, "savingYourCopy", u"Saving your own copy...", u"Forking to your account...", u"Saving your own copy...", u"");
    row(Term::alsoOnYourGitHub, "alsoOnYourGitHub", u"This is also on your GitHub", u"Fork is on your GitHub", u"This is also on your GitHub", u"");
    row(Term::removeEverywhere, "removeEverywhere", u"Remove everywhere", u"Delete fork and remove", u"Remove everywhere (delete fork and remove)", u"");
    row(Term::justRemoveFromKelve, "justRemoveFromKelve", u"Just remove from VimboKelve", u"Just remove locally", u"Just remove from VimboKelve (just remove locally)", u"");
    row(Term::noTimelineYet, "noTimelineYet", u"No timeline yet", u"No commits yet", u"No timeline yet (no commits yet)", u"");
    // Both wordings are equal, and the combined text shows the phrase once, not as "files changed
    // (files changed)". This is the bare plural; the form with a number and a singular comes from
    // filesChangedText.
    row(Term::filesChangedCount, "filesChangedCount", u"files changed", u"files changed", u"files changed", u"");
    row(Term::projectStarted, "projectStarted", u"Project started", u"Repository created", u"Project started (repository created)", u"");
    row(Term::allClear, "allClear", u"All clear", u"All committed", u"All clear (all committed)", u"");
    row(Term::unkelvedCount, "unkelvedCount", u"unkelved", u"uncommitted", u"unkelved (uncommitted)", u"");
    // Brackets that belong to the git text are kept, so the combined text ends in two closing
    // ones.
    row(Term::undoKelve, "undoKelve", u"Undo last save", u"Reset last commit (soft)", u"Undo last save (reset last commit (soft))", u"");
    row(Term::markVersion, "markVersion", u"Mark as version", u"Create tag", u"Mark as version (create tag)", u"bookmarks this version");
    row(Term::renameVersion, "renameVersion", u"Rename version", u"Rename tag", u"Rename version (rename tag)", u"");
    row(Term::removeVersion, "removeVersion", u"Remove version", u"Delete tag", u"Remove version (delete tag)", u"");
    row(Term::edition, "edition", u"Edition", u"Release Branch", u"Edition (release branch)", u"");
    row(Term::editions, "editions", u"Editions", u"Release Branches", u"Editions (release branches)", u"");
    row(Term::currentEdition, "currentEdition", u"Current Edition", u"Current Branch", u"Current Edition (current branch)", u"");
    row(Term::startEdition, "startEdition", u"Start an Edition", u"Create release branch", u"Start an Edition (create release branch)", u"");
    row(Term::switchEdition, "switchEdition", u"Switch Edition", u"Checkout branch", u"Switch Edition (checkout branch)", u"");
    row(Term::archiveEdition, "archiveEdition", u"Archive Edition", u"Delete branch", u"Archive Edition (delete branch)", u"");
    row(Term::startEditionDescription, "startEditionDescription", u"An Edition is a parallel version of your project — like the 1st and 2nd Editions of a book. Patch your Live Edition while you draft the next one.", u"A release branch is a long-lived Git branch for maintaining a specific version in parallel with main development.", u"An Edition is a parallel version of your project — like the 1st and 2nd Editions of a book. Patch your Live Edition while you draft the next one.", u"");
    row(Term::fixMixUp, "fixMixUp", u"Fix this", u"Resolve conflicts", u"Fix this (resolve conflicts)", u"sorts out overlapping edits");
    row(Term::fixMixUpTitle, "fixMixUpTitle", u"Fix a mix-up", u"Resolve merge conflicts", u"Fix a mix-up (resolve merge conflicts)", u"");
    row(Term::keepMine, "keepMine", u"Keep mine", u"Keep ours (--ours)", u"Keep mine (keep ours (--ours))", u"");
    row(Term::keepTheirs, "keepTheirs", u"Keep theirs", u"Keep theirs (--theirs)", u"Keep theirs (keep theirs (--theirs))", u"");
    row(Term::keepBoth, "keepBoth", u"Keep both", u"Keep both (manual)", u"Keep both (keep both (manual))", u"");
    row(Term::workPutAside, "workPutAside", u"Your current changes will be put aside first", u"Your uncommitted changes will be stashed first", u"Your current changes will be put aside first", u"");
    // From here to the end of the table the combined text is the vimbo text alone, for short
    // labels as well as whole sentences: "Auto-share", not "Auto-share (auto-push)".
    row(Term::kelveReminders, "kelveReminders", u"Kelve Reminders", u"Commit Reminders", u"Kelve Reminders", u"");
    row(Term::remindersDescription, "remindersDescription", u"Get notified when unkelved changes have been sitting too long", u"Get notified when uncommitted changes have been sitting too long", u"Get notified when unkelved changes have been sitting too long", u"");
    row(Term::reminderIntervalDescription, "reminderIntervalDescription", u"How long to wait before nudging you to kelve", u"How long to wait before nudging you to commit", u"How long to wait before nudging you to kelve", u"");
    row(Term::autoShare, "autoShare", u"Auto-share", u"Auto-push", u"Auto-share", u"");
    row(Term::autoShareDescription, "autoShareDescription", u"Automatically share every time you kelve", u"Automatically push every time you commit", u"Automatically share every time you kelve", u"");
    row(Term::autoPublish, "autoPublish", u"Auto-publish", u"Auto-deploy", u"Auto-publish", u"");
    row(Term::autoPublishDescription, "autoPublishDescription", u"Automatically upload every time you kelve", u"Automatically deploy every time you commit", u"Automatically upload every time you kelve", u"");
}

// Looks up each term by two routes, text() with a style and the helpers with a fixed style.
// Comparing both with the same column keeps the helpers from drifting away from text().
void TermsTest::termTexts()
{
    QFETCH(Term, term);
    QFETCH(QString, vimbo);
    QFETCH(QString, git);
    QFETCH(QString, both);
    QFETCH(QString, hint);
    // QCOMPARE leaves the method at the first mismatch, so a failing row reports only its first
    // wrong text; the other rows still run.
    QCOMPARE(text(term, NamingStyle::vimbo), vimbo);
    QCOMPARE(text(term, NamingStyle::git), git);
    QCOMPARE(text(term, NamingStyle::both), both);
    QCOMPARE(vimboText(term), vimbo);
    QCOMPARE(gitText(term), git);
    // The local variable that QFETCH declares hides the function of the same name, so the call
    // needs the leading colons.
    QCOMPARE(::hint(term), hint);
}

// Only 1 takes the singular. Zero takes the plural, and 11 would catch a rule that looks at the
// last digit alone.
void TermsTest::filesChangedCounts_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("expected");
    QTest::newRow("none") << 0 << "0 files changed";
    QTest::newRow("one") << 1 << "1 file changed";
    QTest::newRow("two") << 2 << "2 files changed";
    QTest::newRow("eleven") << 11 << "11 files changed";
}

// The counted phrase is the same at all three naming styles, so one expected text serves them all
// and there is no bracketed form.
void TermsTest::filesChangedCounts()
{
    QFETCH(int, count);
    QFETCH(QString, expected);
    // A mismatch ends the whole method, and the failure message names the row but not the style
    // that was being tried.
    for (NamingStyle style : {NamingStyle::vimbo, NamingStyle::both, NamingStyle::git})
        QCOMPARE(filesChangedText(count, style), expected);
}

// Three raw values that must parse, then near misses: another case, no text, a leading space and
// an unrelated word. A parser that trimmed its input or ignored case would turn one of the false
// rows true.
void TermsTest::choicesParseOnlyExactRawValues_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<bool>("isNamingStyle");
    QTest::newRow("vimbo") << "vimbo" << true;
    QTest::newRow("both") << "both" << true;
    QTest::newRow("git") << "git" << true;
    QTest::newRow("capitalised") << "Vimbo" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("padded") << " git" << false;
    QTest::newRow("other") << "friendly" << false;
}

// Unknown text has to give an empty optional and not a default choice. Text that does parse has to
// convert back to exactly the same text, so parsing and writing stay inverse to each other.
void TermsTest::choicesParseOnlyExactRawValues()
{
    QFETCH(QString, raw);
    QFETCH(bool, isNamingStyle);
    const auto style = fromString<NamingStyle>(raw);
    QCOMPARE(style.has_value(), isNamingStyle);
    // The optional is empty on the false rows, so it may be dereferenced only behind this check.
    if (style)
        QCOMPARE(toString(*style), raw);
}

// Compares allCases as an ordered list, so changing the order of the appearance modes fails here
// even if none is lost. The remaining checks pin single raw texts of other choice types.
void TermsTest::choicesIterateInOrder()
{
    // The extra parentheses keep the commas of the braced list from being read as separators
    // between macro arguments.
    QVERIFY(allCases<AppearanceMode>()
            == (QList<AppearanceMode>{AppearanceMode::system, AppearanceMode::light, AppearanceMode::dark}));
    // This raw text differs from the enumerator's name, so both directions are checked: automatic
    // gives "auto", and "auto" gives automatic.
    QCOMPARE(toString(CommitDescriptionMode::automatic), QStringLiteral("auto"));
    QVERIFY(fromString<CommitDescriptionMode>(QStringLiteral("auto")) == CommitDescriptionMode::automatic);
    QVERIFY(fromString<AIProvider>(QStringLiteral("gemini")) == AIProvider::gemini);
    // A null string yields no provider at all, not the first one in the list.
    QVERIFY(!fromString<AIProvider>(QString()));
    QVERIFY(fromString<FTPProtocol>(QStringLiteral("sftp")) == FTPProtocol::sftp);
}

void TermsTest::apiKeyPagesAreHttps()
{
    // The paths stand in the order in which allCases returns the providers, because the loop uses
    // one index for both lists. A further provider needs its path at the matching position, or
    // paths[i] would reach past the end.
    const QStringList paths = {QStringLiteral("/settings/keys"), QStringLiteral("/api-keys"), QStringLiteral("/apikey")};
    const auto providers = allCases<AIProvider>();
    for (int i = 0; i < providers.size(); ++i) {
        // Validity, scheme and path are checked; the host is left open, so a change of host would
        // not fail here.
        const QUrl url = apiKeyURL(providers[i]);
        QVERIFY(url.isValid());
        QCOMPARE(url.scheme(), QStringLiteral("https"));
        QCOMPARE(url.path(), paths[i]);
    }
}

// Moving to the destination already current must change nothing and emit neither signal. This is
// tried twice: on the starting destination and after a real move.
void TermsTest::navigationStartsAtDashboardAndIgnoresRepeats()
{
    NavigationState state;
    // The spies are connected before the first navigate call, so their counts cover every move the
    // test makes.
    QSignalSpy current(&state, &NavigationState::currentDestinationChanged);
    QSignalSpy previous(&state, &NavigationState::previousDestinationChanged);
    QCOMPARE(state.currentDestination(), NavigationDestination::dashboard());
    // The previous destination is optional and stays empty until the first real move.
    QVERIFY(!state.previousDestination());

    state.navigate(NavigationDestination::dashboard());
    QCOMPARE(current.count(), 0);
    QCOMPARE(previous.count(), 0);

    const QUuid a = QUuid::createUuid();
    // The first call moves and emits each signal once; the second has an equal value and must be
    // ignored, which leaves both counts at 1. Had the repeat counted as a move, the previous
    // destination would now be project a and not the dashboard.
    state.navigate(NavigationDestination::project(a));
    state.navigate(NavigationDestination::project(a));
    QCOMPARE(current.count(), 1);
    QCOMPARE(previous.count(), 1);
    QCOMPARE(state.previousDestination(), NavigationDestination::dashboard());

    state.setCurrentDestination(NavigationDestination::project(a)); // equal value: stored silently
    QCOMPARE(current.count(), 1);
}

// Each real move announces the previous destination before the current one, and the previous one
// is the place just left.
void TermsTest::navigationRemembersPrevious()
{
    NavigationState state;
    const QUuid a = QUuid::createUuid();
    const QUuid b = QUuid::createUuid();
    QStringList order;
    // Both slots append to one list, which records the order across the two signals. Two separate
    // spies would give only a count for each.
    connect(&state, &NavigationState::previousDestinationChanged, this, [&] { order << QStringLiteral("previous"); });
    connect(&state, &NavigationState::currentDestinationChanged, this, [&] { order << QStringLiteral("current"); });
    state.navigate(NavigationDestination::project(a));
    state.navigate(NavigationDestination::project(b));
    QCOMPARE(state.previousDestination(), NavigationDestination::project(a));
    QCOMPARE(state.currentDestination(), NavigationDestination::project(b));
    QCOMPARE(order, (QStringList{"previous", "current", "previous", "current"}));
    // After a, b and settings the previous destination is b: each move replaces the remembered
    // value.
    state.navigate(NavigationDestination::settings());
    QCOMPARE(state.previousDestination(), NavigationDestination::project(b));
}

// Pins the text form of the destinations. A project's is "project-" followed by its UUID in upper
// case and without braces; the others are plain words.
void TermsTest::destinationIds()
{
    // The input is in lower case and in braces, and QUuid's own toString() also writes lower case,
    // so the expected text appears only if id() does the conversion.
    const QUuid id = QUuid::fromString(QStringLiteral("{6f1c2a3b-4d5e-6f70-8192-a3b4c5d6e7f8}"));
    QCOMPARE(NavigationDestination::project(id).id(), QStringLiteral("project-6F1C2A3B-4D5E-6F70-8192-A3B4C5D6E7F8"));
    QCOMPARE(NavigationDestination::dashboard().id(), QStringLiteral("dashboard"));
    QCOMPARE(NavigationDestination::glossary().id(), QStringLiteral("glossary"));
    QCOMPARE(NavigationDestination::settings().id(), QStringLiteral("settings"));
    // Two project destinations with different UUIDs must be unequal; being of the same kind is not
    // enough.
    QVERIFY(NavigationDestination::project(id) != NavigationDestination::project(QUuid::createUuid()));
}

// Pins the number of entries and the texts at three positions, the first, the fifth and the last,
// so inserting or moving an entry is likely to fail here.
void TermsTest::glossaryIsFixedOnceBuilt()
{
    const QList<GlossaryEntry>& entries = glossaryEntries();
    QCOMPARE(entries.size(), 18);
    QCOMPARE(entries.first().vimboTerm, QStringLiteral("Kelve it"));
    QCOMPARE(entries.first().gitTerm, QStringLiteral("git commit"));
    // The curly apostrophe and the long dash are part of the text; their plain ASCII forms would
    // not compare equal.
    QCOMPARE(entries[4].description,
             QString::fromUtf16(u"You’re on an idea branch — your main project is safe while you explore"));
    QCOMPARE(entries.last().vimboTerm, QStringLiteral("Paused work"));
    QCOMPARE(entries.last().gitTerm, QStringLiteral("git stash"));
    // Asks for the list a second time. If each call made its entries afresh with new ids, this
    // comparison would fail.
    QCOMPARE(glossaryEntries().first().id, entries.first().id);
}

// Runs on a QCoreApplication, which is enough for QUrl, QUuid and signals and needs no display.
// The moc file is included after it because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_GUILESS_MAIN(TermsTest)
#include "test_terms.moc"
