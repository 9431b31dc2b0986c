/*
 * Drives the sheet that settles a stopped merge against a git repository, from loading the
 * conflicted files to recording the merge or giving it up. Each test builds the same three-file
 * conflict, opens a ConflictSheet on it and waits for loading to end before it touches a row.
 * Choices are made by clicking the button in a file's row, and the test then polls the sheet,
 * because the git work goes on after the click returns. Outcomes are checked on both sides: in
 * what the sheet reports, and in the folder and history as git sees them.
 */
#include "support/WidgetTestMain.h"
#include "WorkFixture.h"
#include "design/StyledButton.h"
#include "design/SheetFrame.h"
#include "design/SheetParts.h"
#include "monitoring/HistoryUpkeep.h"
#include "sheets/branches/ConflictSheet.h"
#include "support/Waits.h"
#include "design/TokenLabel.h"

#include "git/GitConflicts.h"

#include <QAbstractButton>
#include <QSignalSpy>
#include <QtTest>

using namespace WorkTest;

namespace {

// Lies two folders deep so that the tests can tell the full path, which identifies a row, from the
// bare file name, which the failure sentence shows.
const QString kNested = QStringLiteral("site/pages/about.html");
// Holds a space and characters outside ASCII. Git by default prints such paths quoted and escaped,
// so the list matches this constant only if the sheet ends up with the real name.
const QString kAccented = QString::fromUtf16(u"menu café ☕.txt");
const QString kDeleted = QStringLiteral("prices.txt"); // changed on main, deleted on the idea

// main and "idea/new-home-page" change the same three files; merging the idea into main stops on all three.
void makeConflictingMerge(ProjectRepo& repo)
{
    // The common ancestor has to be committed before the branch is made. Both sides then change
    // the same single line, which git cannot merge by itself.
    for (const QString& file : {kNested, kAccented, kDeleted})
        repo.write(file, "shared\n");
    // Neither side touches this file, so it must stay out of the conflict list, which the tests
    // expect to hold exactly three paths.
    repo.write(QStringLiteral("calm.txt"), "untouched\n");
    repo.commit(QStringLiteral("First version"));
    repo.switchToNew(QStringLiteral("idea/new-home-page"));
    repo.write(kNested, "theirs about\n");
    repo.write(kAccented, "theirs menu\n");
    repo.remove(kDeleted);
    repo.commit(QStringLiteral("Idea"));
    // The merge runs from main, so main's text is "mine" and the idea's text is "theirs" in the
    // checks below.
    repo.switchTo(QStringLiteral("main"));
    repo.write(kNested, "mine about\n");
    repo.write(kAccented, "mine menu\n");
    repo.write(kDeleted, "mine prices\n");
    repo.commit(QStringLiteral("Main"));
    // The merge is expected to fail. The check after it tells a merge that stopped on conflicts
    // from one git refused to start, which would leave nothing to settle.
    QVERIFY(!repo.run({QStringLiteral("merge"), QStringLiteral("idea/new-home-page")}).ok());
    QVERIFY(repo.mergeInProgress());
}

// Takes its own copy to sort, so two lists can be compared without depending on the order in which
// the sheet lists the files.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// Matches on the row's "path" property and not on the text it shows. A missing row ends the whole
// test program through qFatal, so callers can use the result without a null check.
QWidget* rowFor(QWidget* sheet, const QString& path)
{
    for (auto* row : sheet->findChildren<QWidget*>(QStringLiteral("conflictRow"))) {
        if (row->property("path").toString() == path)
            return row;
    }
    qFatal("no row for %s", qPrintable(path));
}

// Each choice button has the strategy's toString text as its object name, for example
// "keepTheirs". Clicking a disabled button does nothing in Qt, so a choice made too early shows up
// as a timeout in the wait that follows.
void choose(QWidget* sheet, const QString& path, ConflictStrategy strategy)
{
    child<QAbstractButton>(rowFor(sheet, path), qPrintable(toString(strategy)))->click();
}

} // namespace

// QtTest runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name. Every test makes its own repository, so none depends on what an earlier
// one left behind.
class TestConflictSheet : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the tests. The process is isolated first, so the settings object is created
    // with that already in place.
    void initTestCase()
    {
        TestEnv::isolateProcess();
        m_settings = std::make_unique<AppSettings>();
    }

    // Every file is settled one way, the counter follows, and Done records the merge of both sides.
    void resolveEachWayThenDone()
    {
        ProjectRepo repo;
        makeConflictingMerge(repo);
        Shared shared(repo);
        QVERIFY(shared.watcher->isInConflictState());
        // The sheet deletes itself when it is done. The QPointer turns null at that moment, which
        // is how the test sees the end without touching a dead object.
        QPointer sheet = new ConflictSheet(shared.context(m_settings.get(), nullptr), shared.project);
        sheet->show();
        QCOMPARE(sheet->size(), QSize(500, 560));
        QCOMPARE(child<TokenLabel>(sheet, "title")->text(), QStringLiteral("Fix a mix-up"));
        QVERIFY(sheet->isLoading());
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->isLoading(), TestSupport::gitWaitMs);
        QCOMPARE(sorted(sheet->conflictFiles()), sorted({kNested, kAccented, kDeleted}));
        QVERIFY(child<QWidget>(sheet, "emptyBlock")->isHidden());
        auto* done = child<StyledButton>(sheet, "doneButton");
        QVERIFY(!done->isEnabled());
        QCOMPARE(child<TokenLabel>(sheet, "counter")->text(), QStringLiteral("0 of 3 files sorted out"));

        // The deleted file has no version of theirs, so keeping both leaves just main's text, with
        // no conflict markers. That is why Done accepts all three results later in this test.
        const struct {
            QString path;
            ConflictStrategy strategy;
            QByteArray content; // in the folder once chosen
        } choices[] = {{kNested, ConflictStrategy::KeepMine, "mine about\n"},
                       {kAccented, ConflictStrategy::KeepTheirs, "theirs menu\n"},
                       {kDeleted, ConflictStrategy::KeepBoth, "mine prices\n"}};
        int settled = 0;
        for (const auto& choice : choices) {
            // Checked with 0, 1 and 2 files settled. Done may become available only after the
            // third choice, which is checked after the loop.
            QVERIFY(!done->isEnabled());
            choose(sheet, choice.path, choice.strategy);
            // value() gives a default strategy for a path that isn't in the map, and that could
            // equal the one wanted. contains() rules this out.
            QTRY_VERIFY_WITH_TIMEOUT(sheet->strategies().value(choice.path) == choice.strategy &&
                                         sheet->strategies().contains(choice.path),
                                     TestSupport::gitWaitMs);
            ++settled;
            QCOMPARE(repo.read(choice.path), choice.content);
            QCOMPARE(child<TokenLabel>(sheet, "counter")->text(),
                     QStringLiteral("%1 of 3 files sorted out").arg(settled));
            // isHidden() reports the widget's own state, whether or not its parents are on screen,
            // so it tells if the sheet itself revealed the badge.
            QVERIFY(!child<QWidget>(rowFor(sheet, choice.path), "resolvedBadge")->isHidden());
        }
        QVERIFY(sheet->errorMessage() == std::nullopt);
        QVERIFY(done->isEnabled());

        // The new merge commit sets the watcher's history upkeep going once the pause ends.
        QSignalSpy graphWritten(&shared.watcher->upkeep(), &HistoryUpkeep::commitGraphUpdated);
        // Return acts as Done. No wait separates the key press from the next checks, so the sheet
        // has to enter its finishing state and lock its buttons at once, before git has answered.
        QTest::keyClick(sheet, Qt::Key_Return);
        QVERIFY(sheet->isFinishing());
        QVERIFY(isButtonBusy(done));
        QVERIFY(!child<StyledButton>(sheet, "neverMindButton")->isEnabled());
        // No choice runs while the merge is being recorded.
        QVERIFY(!child<QAbstractButton>(rowFor(sheet, kNested), "keepTheirs")->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(sheet.isNull(), TestSupport::gitWaitMs);
        shared.settle();

        QVERIFY(!repo.mergeInProgress());
        // The idea merged into main: recorded and finished as a keep, the idea no longer open.
        QCOMPARE(repo.subject(), QStringLiteral("Keep idea: new-home-page"));
        QCOMPARE(repo.git({QStringLiteral("branch"), QStringLiteral("--list"), QStringLiteral("idea/*")}), QString());
        // Git prints the commit followed by its parents on one line. Three pieces therefore mean
        // one commit with two parents, a true merge; an ordinary commit would give two.
        QCOMPARE(repo.git({QStringLiteral("rev-list"), QStringLiteral("--parents"), QStringLiteral("-1"),
                           QStringLiteral("HEAD")})
                     .split(u' ')
                     .size(),
                 3);
        QCOMPARE(repo.git({QStringLiteral("show"), QStringLiteral("HEAD:") + kAccented}), QStringLiteral("theirs menu"));
        // Empty porcelain output means nothing is staged, changed or untracked, so the merge left
        // no leftovers in the folder.
        QCOMPARE(repo.git({QStringLiteral("status"), QStringLiteral("--porcelain")}), QString());
        QVERIFY(!shared.watcher->isInConflictState());
        QVERIFY(!shared.watcher->isPaused());
        QTRY_VERIFY_WITH_TIMEOUT(!graphWritten.isEmpty(), TestSupport::gitWaitMs);
    }

    // Whatever was chosen before, the last choice for a file is what the folder and the merge hold; Done never
    // records git's conflict markers and says which file still has them.
    void lastChoiceIsSaved_data()
    {
        QTest::addColumn<QList<ConflictStrategy>>("sequence");
        // Every sequence of one or two choices, and every order of all three.
        const QList<ConflictStrategy> all = allConflictStrategies();
        // With three strategies this gives 3 single choices, 9 pairs and 6 triples, 18 rows in
        // all. The pairs include choosing the same strategy twice.
        QList<QList<ConflictStrategy>> sequences;
        for (ConflictStrategy first : all) {
            sequences << QList<ConflictStrategy>{first};
            for (ConflictStrategy second : all) {
                sequences << QList<ConflictStrategy>{first, second};
                for (ConflictStrategy third : all) {
                    // Of the 27 possible triples, this keeps the 6 in which no strategy repeats.
                    if (first != second && second != third && first != third)
                        sequences << QList<ConflictStrategy>{first, second, third};
                }
            }
        }
        for (const QList<ConflictStrategy>& sequence : sequences) {
            QStringList names;
            for (ConflictStrategy step : sequence)
                names << toString(step);
            QTest::newRow(qPrintable(names.join(QStringLiteral(" > ")))) << sequence;
        }
    }
    void lastChoiceIsSaved()
    {
        QFETCH(QList<ConflictStrategy>, sequence);
        ProjectRepo repo;
        makeConflictingMerge(repo);
        // Read while the merge is stopped, when HEAD is still main's last commit. It later shows
        // that a refused Done moved nothing, and that the finished merge has main as its first
        // parent.
        const QString mainTip = repo.head();
        Shared shared(repo);
        QPointer sheet = new ConflictSheet(shared.context(m_settings.get(), nullptr), shared.project);
        sheet->show();
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->isLoading(), TestSupport::gitWaitMs);
        // What the folder should hold after each choice. Keeping both leaves the two versions
        // between git's conflict markers, and this is the one result that Done has to refuse.
        const auto expected = [](ConflictStrategy strategy) -> QByteArray {
            switch (strategy) {
            case ConflictStrategy::KeepMine:
                return "mine about\n";
            case ConflictStrategy::KeepTheirs:
                return "theirs about\n";
            case ConflictStrategy::KeepBoth:
                return "<<<<<<< ours\nmine about\n=======\ntheirs about\n>>>>>>> theirs\n";
            }
            return {};
        };
        for (ConflictStrategy strategy : sequence) {
            choose(sheet, kNested, strategy);
            // ls-files -u lists paths still unmerged in the index, so empty output means the file
            // was staged. That already holds after the first choice, so for later ones the
            // recorded strategy and the count of running git calls show that the new choice has
            // finished before the file is read.
            QTRY_VERIFY_WITH_TIMEOUT(sheet->strategies().contains(kNested) && sheet->strategies().value(kNested) == strategy
                                         && repo.git({QStringLiteral("ls-files"), QStringLiteral("-u"), QStringLiteral("--"),
                                                      kNested})
                                                .isEmpty()
                                         && GitService::runsInFlight() == 0,
                                     TestSupport::gitWaitMs);
            QCOMPARE(repo.read(kNested), expected(strategy));
            QVERIFY(!sheet->errorMessage());
        }
        // Done needs all three files settled. Keeping mine leaves no markers in these two, so the
        // file under test alone decides whether Done succeeds.
        for (const QString& other : {kAccented, kDeleted}) {
            choose(sheet, other, ConflictStrategy::KeepMine);
            QTRY_VERIFY_WITH_TIMEOUT(sheet->strategies().contains(other), TestSupport::gitWaitMs);
        }
        child<StyledButton>(sheet, "doneButton")->click();
        // Only the last choice matters here: a sequence that passes through KeepBoth and ends on
        // another strategy must finish normally, with no marker left over from the earlier step.
        if (sequence.last() == ConflictStrategy::KeepBoth) {
            QTRY_VERIFY_WITH_TIMEOUT(!sheet->isFinishing(), TestSupport::gitWaitMs);
            QCOMPARE(sheet->errorMessage(),
                     ConflictSheet::finishFailedPrefix + GitService::conflictMarkersSentence.arg(kNested));
            QVERIFY(repo.mergeInProgress());
            QCOMPARE(repo.head(), mainTip);

            // Edited by hand to hold both lines without the markers: Done takes the file as it now stands.
            repo.write(kNested, "mine about\ntheirs about\n");
            // No new choice is made after the edit. The sheet stayed open after the refusal, so
            // the same button has to read the file again and stage its present text.
            child<StyledButton>(sheet, "doneButton")->click();
            QTRY_VERIFY_WITH_TIMEOUT(sheet.isNull(), TestSupport::gitWaitMs);
            shared.settle();
            QCOMPARE(repo.git({QStringLiteral("show"), QStringLiteral("HEAD:") + kNested}),
                     QStringLiteral("mine about\ntheirs about"));
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(sheet.isNull(), TestSupport::gitWaitMs);
            shared.settle();
            QCOMPARE(repo.git({QStringLiteral("show"), QStringLiteral("HEAD:") + kNested}),
                     QString::fromUtf8(expected(sequence.last())).trimmed());
        }
        QVERIFY(!repo.mergeInProgress());
        // HEAD^ is the first parent. If it equals main's old tip, exactly one commit was added on
        // main's side.
        QCOMPARE(repo.git({QStringLiteral("rev-parse"), QStringLiteral("HEAD^")}), mainTip);
        // git grep exits with 0 on a match and 1 when nothing matches, so a failing exit code is
        // the wanted result. The exact number is compared because an error in git would give yet
        // another code.
        QCOMPARE(repo.run({QStringLiteral("grep"), QStringLiteral("-q"), QStringLiteral("-e"), QStringLiteral("<<<<<<<"),
                           QStringLiteral("HEAD"), QStringLiteral("--")})
                     .exitCode,
                 1); // no file of the merge holds a marker
        QCOMPARE(repo.git({QStringLiteral("status"), QStringLiteral("--porcelain")}), QString());
    }

    // Never mind gives the merge up with every choice made so far.
    void neverMind()
    {
        ProjectRepo repo;
        makeConflictingMerge(repo);
        const QString before = repo.head();
        Shared shared(repo);
        QPointer sheet = new ConflictSheet(shared.context(m_settings.get(), nullptr), shared.project);
        sheet->show();
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->isLoading(), TestSupport::gitWaitMs);
        // One file is settled and staged first, so giving up has to undo a finished choice as well
        // as the untouched conflicts.
        choose(sheet, kAccented, ConflictStrategy::KeepTheirs);
        QTRY_VERIFY_WITH_TIMEOUT(sheet->strategies().contains(kAccented), TestSupport::gitWaitMs);

        child<StyledButton>(sheet, "neverMindButton")->click();
        QVERIFY(sheet->isAborting());
        QVERIFY(!child<StyledButton>(sheet, "doneButton")->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(sheet.isNull(), TestSupport::gitWaitMs);
        shared.settle();
        QVERIFY(!repo.mergeInProgress());
        QCOMPARE(repo.head(), before);
        // Theirs had been chosen for this file, so finding main's text shows that the choice was
        // rolled back in the folder too.
        QCOMPARE(repo.read(kAccented), QByteArray("mine menu\n"));
        QCOMPARE(repo.git({QStringLiteral("status"), QStringLiteral("--porcelain")}), QString());
        QVERIFY(!shared.watcher->isInConflictState());
        QVERIFY(!shared.watcher->isPaused());
    }

    // A choice git can't carry out names the file only and leaves the row unsettled.
    void failedChoice()
    {
        ProjectRepo repo;
        makeConflictingMerge(repo);
        Shared shared(repo);
        // The sheet is never shown here, so loading must start without show(). Its children can't
        // be visible either, which is why the error row is checked with isHidden().
        ConflictSheet sheet(shared.context(m_settings.get(), nullptr), shared.project);
        QTRY_VERIFY_WITH_TIMEOUT(!sheet.isLoading(), TestSupport::gitWaitMs);
        // The idea deleted the file: git has no version of theirs to check out.
        choose(&sheet, kDeleted, ConflictStrategy::KeepTheirs);
        QTRY_VERIFY_WITH_TIMEOUT(sheet.errorMessage().has_value(), TestSupport::gitWaitMs);
        QCOMPARE(*sheet.errorMessage(), QString::fromUtf16(u"Couldn’t resolve prices.txt. Try again."));
        QVERIFY(!sheet.strategies().contains(kDeleted));
        QVERIFY(!child<QWidget>(&sheet, "errorRow")->isHidden());

        // A choice that succeeds on another row has to clear the earlier error, even though the
        // first file is still unsettled.
        choose(&sheet, kNested, ConflictStrategy::KeepTheirs);
        QTRY_VERIFY_WITH_TIMEOUT(sheet.strategies().contains(kNested), TestSupport::gitWaitMs);
        QVERIFY(!sheet.errorMessage());
        QCOMPARE(QString::fromUtf16(u"Couldn’t resolve about.html. Try again."),
                 ConflictSheet::resolveFailedSentence(kNested));
    }

    // The choices are reached with Tab, show it, carry their caption as their accessible name, and Space picks one.
    void choicesTakeKeyboardFocus()
    {
        ProjectRepo repo;
        makeConflictingMerge(repo);
        Shared shared(repo);
        ConflictSheet sheet(shared.context(m_settings.get(), nullptr), shared.project);
        sheet.show();
        sheet.activateWindow();
        // Key focus depends on the window being active, so the Tab presses below would prove
        // nothing before this.
        QVERIFY(QTest::qWaitForWindowActive(&sheet));
        QTRY_VERIFY_WITH_TIMEOUT(!sheet.isLoading(), TestSupport::gitWaitMs);
        auto* choice = child<QAbstractButton>(rowFor(&sheet, kNested), qPrintable(toString(ConflictStrategy::KeepTheirs)));
        QCOMPARE(choice->accessibleName(), choice->text());
        // The limit of 40 presses makes a button that Tab can't reach fail the test instead of
        // looping forever. Each press goes to the widget that has focus, or to the sheet while
        // none has it.
        for (int presses = 0; presses < 40 && !choice->hasFocus(); ++presses)
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &sheet, Qt::Key_Tab);
        QVERIFY(choice->hasFocus());
        QTest::keyClick(choice, Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(sheet.strategies().contains(kNested), TestSupport::gitWaitMs);
    }

    // Files settled outside the sheet leave an empty list: Done still records the unfinished merge, and with no
    // merge at all there is nothing to finish.
    void emptyList_data()
    {
        QTest::addColumn<bool>("merging");
        QTest::newRow("merge unfinished") << true;
        QTest::newRow("no merge") << false;
    }
    void emptyList()
    {
        QFETCH(bool, merging);
        ProjectRepo repo;
        makeConflictingMerge(repo);
        // Settled elsewhere: edited to hold no conflict markers, and staged.
        repo.write(kNested, "both abouts\n");
        repo.write(kAccented, "both menus\n");
        // Staging everything removes the unmerged entries but leaves the merge itself open. The
        // third file isn't rewritten: git left main's version in the folder, and that is what gets
        // staged.
        repo.git({QStringLiteral("add"), QStringLiteral("-A")});
        // Committing ends the merge outside the sheet, which leaves neither conflicts nor anything
        // to record.
        if (!merging)
            repo.git({QStringLiteral("commit"), QStringLiteral("-qm"), QStringLiteral("Settled elsewhere")});
        // Read after the optional commit. In the unfinished case it is main's tip, which must
        // become the first parent of the merge that Done records.
        const QString before = repo.head();
        Shared shared(repo);
        QPointer sheet = new ConflictSheet(shared.context(m_settings.get(), nullptr), shared.project);
        sheet->show();
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->isLoading(), TestSupport::gitWaitMs);
        QVERIFY(sheet->conflictFiles().isEmpty());
        QVERIFY(!child<QWidget>(sheet, "emptyBlock")->isHidden());
        QVERIFY(child<QWidget>(sheet, "counterRow")->isHidden());
        QCOMPARE(child<StyledButton>(sheet, "doneButton")->isEnabled(), merging);
        QVERIFY(child<StyledButton>(sheet, "neverMindButton")->isEnabled());
        // With no merge, closing is the one step left, and a closed sheet must still delete
        // itself. The checks below need a merge, so this row ends here.
        if (!merging) {
            QVERIFY(!sheet->canFinish());
            sheet->close();
            QTRY_VERIFY(sheet.isNull());
            return;
        }
        // Has to be connected before Done is clicked, since a signal sent earlier would be missed
        // and the last wait would time out.
        QSignalSpy graphWritten(&shared.watcher->upkeep(), &HistoryUpkeep::commitGraphUpdated);
        child<StyledButton>(sheet, "doneButton")->click();
        QTRY_VERIFY_WITH_TIMEOUT(sheet.isNull(), TestSupport::gitWaitMs);
        shared.settle();
        QVERIFY(!repo.mergeInProgress());
        QCOMPARE(repo.subject(), QStringLiteral("Keep idea: new-home-page"));
        QCOMPARE(repo.git({QStringLiteral("rev-parse"), QStringLiteral("HEAD^1")}), before);
        QTRY_VERIFY_WITH_TIMEOUT(!graphWritten.isEmpty(), TestSupport::gitWaitMs);
    }

    // A merge commit git refuses keeps the sheet open with the sentence and the choices; the watcher resumes.
    void failedFinish()
    {
        ProjectRepo repo;
        makeConflictingMerge(repo);
        Shared shared(repo);
        // Added after the conflict is built, so it can't stop the commits of the fixture and meets
        // only the one the sheet makes.
        repo.failingHook(QStringLiteral("pre-commit"));
        ConflictSheet sheet(shared.context(m_settings.get(), nullptr), shared.project);
        QTRY_VERIFY_WITH_TIMEOUT(!sheet.isLoading(), TestSupport::gitWaitMs);
        // The clicks follow each other without a wait, so the sheet has to accept a choice while
        // earlier ones may still be running. The wait after the loop covers all three.
        for (const QString& path : sheet.conflictFiles())
            choose(&sheet, path, ConflictStrategy::KeepMine);
        QTRY_COMPARE_WITH_TIMEOUT(sheet.strategies().size(), 3, TestSupport::gitWaitMs);
        sheet.finishResolving();
        QTRY_VERIFY_WITH_TIMEOUT(!sheet.isFinishing(), TestSupport::gitWaitMs);
        // Only the start is compared, because the rest depends on what git reports for the refused
        // commit.
        QVERIFY(sheet.errorMessage() && sheet.errorMessage()->startsWith(QString::fromUtf16(u"Couldn’t finish sorting this out: ")));
        QVERIFY(child<StyledButton>(&sheet, "doneButton")->isEnabled());
        QCOMPARE(sheet.strategies().size(), 3);
        QVERIFY(repo.mergeInProgress());
        QTRY_VERIFY_WITH_TIMEOUT(!shared.watcher->isPaused(), TestSupport::gitWaitMs);
    }

private:
    // Sheets receive this as a raw pointer. It lives as long as the test object, and so outlasts
    // every sheet made in a test.
    std::unique_ptr<AppSettings> m_settings;
};

VK_WIDGET_TEST_MAIN(TestConflictSheet)
#include "test_conflict_sheet.moc"
