/*
 * Runs the toss of an idea branch against real git repositories built for each test, then compares
 * the repository, the stash, the stored record and the returned result with what was noted
 * beforehand. Most tests follow one path: makeBranch leaves an idea checked out, Shared supplies
 * the watcher, runTask drives TossIdea::run to its end, and shared.settle() comes before the
 * repository is inspected. The last test reaches the same flow through the sheet and its Return
 * key. Order matters throughout: hashes and file snapshots are taken before the toss, because it
 * moves HEAD and deletes the branch they are read from.
 */
#include "support/WidgetTestMain.h"
#include "WorkFixture.h"
#include "design/StyledButton.h"
#include "design/SheetFrame.h"
#include "design/SheetParts.h"
#include "git/GitError.h"
#include "projects/TossedIdeaStore.h"
#include "sheets/branches/TossIdeaFlow.h"
#include "sheets/branches/TossIdeaSheet.h"
#include "support/Waits.h"
#include "design/TokenLabel.h"

#include <QSignalSpy>
#include <QtTest>

using namespace WorkTest;

namespace {

// main holds notes.txt and old.txt; `branch` starts from it and adds idea.txt, and is checked out.
QString makeBranch(ProjectRepo& repo, const QString& branch)
{
    // The returned hash is the commit where the branch leaves main. With `branch` equal to "main"
    // nothing is created, so there is one commit and no idea.txt.
    repo.write(QStringLiteral("notes.txt"), "first notes\n");
    repo.write(QStringLiteral("old.txt"), "old\n");
    const QString fork = repo.commit(QStringLiteral("First version"));
    if (branch != QStringLiteral("main")) {
        repo.switchToNew(branch);
        repo.commitFile(QStringLiteral("idea.txt"), "the idea\n", QStringLiteral("Started exploring: Dark mode"));
    }
    return fork;
}

// Git picks the abbreviation length here, so the result can be compared directly with a stored
// short hash.
QString shortHash(const GitFixture& repo, const QString& revision)
{
    return repo.git({QStringLiteral("rev-parse"), QStringLiteral("--short"), revision});
}

} // namespace

// Qt Test calls each private slot as a test, once for each row of the slot with the same name plus
// _data. Each run builds its own ProjectRepo, so rows cannot affect one another; only m_settings
// is shared.
class TestTossIdea : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once, before the first test. The settings object is created after the isolation call
    // and should stay there, so that nothing it does at construction happens in an unisolated
    // process.
    void initTestCase()
    {
        TestEnv::isolateProcess();
        m_settings = std::make_unique<AppSettings>();
    }

    // A clean or dirty idea is tossed: main is checked out, the branch is gone, the record names it, and unsaved
    // work waits whole in a stash entry the paused-work banner offers.
    void tossing_data()
    {
        QTest::addColumn<bool>("dirty");
        QTest::newRow("clean") << false;
        QTest::newRow("unsaved work") << true;
    }
    void tossing()
    {
        QFETCH(bool, dirty);
        ProjectRepo repo;
        const QString fork = makeBranch(repo, QStringLiteral("idea/dark-mode"));
        // HEAD is the idea's tip here because makeBranch leaves the idea checked out. It has to be
        // read now, since the branch name no longer resolves after the toss.
        const QString tip = shortHash(repo, QStringLiteral("HEAD"));
        const QString mainTree = repo.tree(QStringLiteral("main"));
        const QString mainTip = repo.git({QStringLiteral("rev-parse"), QStringLiteral("main")});
        // The watcher is built while main is checked out and refreshed after the switch to the
        // idea. It therefore sees a branch change and raises the notice checked below; built on
        // the idea, it would have no switch to report.
        repo.switchTo(QStringLiteral("main"));
        Shared shared(repo);
        repo.switchTo(QStringLiteral("idea/dark-mode")); // as the idea sheet leaves it
        runTask(shared.watcher->refreshAll());
        QVERIFY(shared.watcher->branchSwitchNotice()); // the notice of that switch, which the toss ends
        if (dirty) {
            repo.writeWork(typicalWork());
            shared.refresh();
        }

        // The last field is the project store, left empty here; unwrittenRecordIsTold passes one
        // to receive the failure signal.
        const auto result = runTask(TossIdea::run({repo.path(), QPointer(shared.watcher.get()), {}}));
        QVERIFY(result.ok());
        shared.settle();
        // The metadata file has its own count of commits in flight, which can outlast the task.
        // Waiting for zero keeps the checks of the record and of git status from racing with it.
        QTRY_COMPARE_WITH_TIMEOUT(FolderMetadataFile::commitsInFlight(), 0, TestSupport::gitWaitMs);
        QCOMPARE(result.value->outcome, TossIdea::Outcome::Tossed);
        QVERIFY(!result.value->errorMessage);
        QVERIFY(!result.value->partialSuccessMessage);
        QCOMPARE(repo.currentBranch(), QStringLiteral("main"));
        // With a pattern, `git branch --list` prints only matching branches, so empty output
        // proves that no idea branch is left.
        QVERIFY(repo.git({QStringLiteral("branch"), QStringLiteral("--list"), QStringLiteral("idea/*")}).isEmpty());
        // The record's folder is kept out of the history by the repository's exclude file, without a commit.
        QVERIFY(repo.run({QStringLiteral("check-ignore"), QStringLiteral("-q"),
                          QStringLiteral(".vimbokelve/tossed-ideas.json")})
                    .ok());
        // The same tip means the toss added no commit to main, and the same tree below means that
        // what is checked out is main's content.
        QCOMPARE(repo.git({QStringLiteral("rev-parse"), QStringLiteral("main")}), mainTip);
        QCOMPARE(repo.tree(QStringLiteral("HEAD")), mainTree);
        QVERIFY(!shared.watcher->isPaused());
        // The toss's own switch is told by the sheet, never by the branch-switch notice, and the notice of the
        // switch to the idea is over.
        shared.refresh();
        QCOMPARE(shared.watcher->currentBranch(), QStringLiteral("main"));
        QCOMPARE(shared.watcher->branchSwitchNotice(), std::nullopt);

        const QList<TossedIdea> records = TossedIdeaStore::load(repo.path());
        QCOMPARE(records.size(), 1);
        // The name comes out as "Dark Mode" for idea/dark-mode, with a capital M, so it is not the
        // wording "Dark mode" of the commit subject.
        QCOMPARE(records[0].name, QStringLiteral("Dark Mode"));
        QCOMPARE(records[0].branchName, QStringLiteral("idea/dark-mode"));
        // The fork point is stored as seven characters, cut here from the full hash that
        // makeBranch returned.
        QCOMPARE(records[0].forkPointHash, fork.left(7));
        QCOMPARE(records[0].tipHash, tip);
        QVERIFY(records[0].tossedAt.isValid());

        const QStringList stashes = repo.stashHashes();
        // A failed QCOMPARE leaves the test function, so this size check also protects the
        // stashes[0] reads below.
        QCOMPARE(stashes.size(), dirty ? 1 : 0);
        QCOMPARE(result.value->workPaused, dirty);
        if (dirty) {
            QCOMPARE(*result.value->stash, stashes[0]);
            QVERIFY(repo.stashSubject(stashes[0])
                        .endsWith(QStringLiteral("VimboKelve auto-stash: unsaved work from the tossed idea idea/dark-mode")));
            // std::nullopt means that nothing is missing: every file of the work is in the stash
            // entry.
            QCOMPARE(repo.missingFromStash(stashes[0], typicalWork()), std::nullopt);
            QVERIFY(shared.watcher->hasStashedWork());
        }
        // Nothing of the work is left on main, and the tossed-ideas record is no change to save.
        QCOMPARE(repo.git({QStringLiteral("status"), QStringLiteral("--porcelain")}), QString());
    }

    // Only an idea is ever tossed: nothing changes on any other branch.
    void refusesOtherBranches_data()
    {
        QTest::addColumn<QString>("branch");
        // For this row makeBranch creates no second branch, so the toss is asked for on main
        // itself.
        QTest::newRow("main") << "main";
        QTest::newRow("feature branch") << "feature/checkout";
        QTest::newRow("edition") << "release/spring";
        // Begins with "idea" but not with "idea/", so a prefix test without the slash would
        // wrongly accept it.
        QTest::newRow("idea-like name") << "ideas/menu";
    }
    void refusesOtherBranches()
    {
        QFETCH(QString, branch);
        ProjectRepo repo;
        makeBranch(repo, branch);
        repo.writeWork(typicalWork());
        const QString head = repo.head();
        Shared shared(repo);

        const auto result = runTask(TossIdea::run({repo.path(), QPointer(shared.watcher.get()), {}}));
        // ok() says only that the task ended without an exception. A refusal is an ordinary
        // result, told apart by its outcome.
        QVERIFY(result.ok());
        QCOMPARE(result.value->outcome, TossIdea::Outcome::Refused);
        QVERIFY(result.value->errorMessage
                == QString::fromUtf16(u"You’re not trying out an idea right now, so there’s nothing to toss."));
        QCOMPARE(repo.currentBranch(), branch);
        QCOMPARE(repo.head(), head);
        QCOMPARE(repo.missingFromFolder(typicalWork()), std::nullopt);
        QVERIFY(repo.stashHashes().isEmpty());
        QVERIFY(TossedIdeaStore::load(repo.path()).isEmpty());
        QVERIFY(!shared.watcher->isPaused());
    }

    // A toss that fails writes no record, brings the unsaved work back on the idea and leaves no lock of its own;
    // one that git finished before it was stopped is a toss.
    void faults_data()
    {
        // `fault` selects the set-up in faults(), and `tossed` the expected end. An empty
        // `sentence` on a failing row means that only the prefix of the message is checked.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("tossed");
        QTest::addColumn<QString>("sentence"); // after the failure prefix
        QTest::newRow("main missing") << "main missing" << false << QString();
        QTest::newRow("index held by another program")
            << "index held" << false << QStringLiteral("Your project is busy right now.");
        QTest::newRow("ignored file in the way")
            << "ignored" << false << GitError::fileInTheWay(QStringLiteral("local.cfg")).errorDescription();
        QTest::newRow("git killed switching to main") << "switch killed" << false
                                                      << GitError::killed().errorDescription();
        QTest::newRow("merge unfinished") << "merge" << false << GitError::mergeUnfinished().errorDescription();
        // Expected to succeed, and the later indexLocked() check also requires the leftover lock
        // to be gone, unlike the held one, which must stay.
        QTest::newRow("stale index lock") << "stale lock" << true << QString();
        // Git runs the post-checkout hook once the switch is done, so main is already checked out
        // when the process dies.
        QTest::newRow("git killed after switching") << "killed after switching" << true << QString();
        // main has pages the idea lacks: git stopped writing the second leaves none of them.
        QTest::newRow("git killed writing main's files") << "switch stopped" << false
                                                         << GitError::killed().errorDescription();
        // Put aside, the file would stand in the way of its own return: the toss stops first.
        QTest::newRow("untracked file main also has")
            << "untracked main has" << false << GitError::fileInTheWay(QStringLiteral("main-page.txt")).errorDescription();
    }
    void faults()
    {
        QFETCH(QString, fault);
        QFETCH(bool, tossed);
        QFETCH(QString, sentence);
        ProjectRepo repo;
        // Written before makeBranch so that the first commit can take it in and main tracks it.
        // The idea then stops tracking it and holds different content. Git's switch overwrites
        // ignored files by default, which is why the content is compared again at the end.
        if (fault == QLatin1String("ignored"))
            repo.write(QStringLiteral("local.cfg"), "main's settings\n");
        makeBranch(repo, QStringLiteral("idea/dark-mode"));
        if (fault == QLatin1String("ignored")) {
            repo.stopTrackingAndIgnore(QStringLiteral("local.cfg"));
            repo.write(QStringLiteral("local.cfg"), "my own settings\n");
        }
        if (fault == QLatin1String("merge"))
            repo.makeConflict();
        if (fault == QLatin1String("main missing"))
            repo.git({QStringLiteral("branch"), QStringLiteral("-m"), QStringLiteral("main"), QStringLiteral("trunk")});
        // Both files are committed on main after the fork, so the idea has neither. Two are needed
        // for the stopped switch: the first can already be on disk when git dies at the second.
        if (fault == QLatin1String("switch stopped") || fault == QLatin1String("untracked main has")) {
            repo.switchTo(QStringLiteral("main"));
            repo.write(QStringLiteral("main-page.txt"), "main's page\n");
            repo.write(QStringLiteral("more/main.txt"), "more of main\n");
            repo.commit(QStringLiteral("Main's pages"));
            repo.switchTo(QStringLiteral("idea/dark-mode"));
        }
        // Read after the set-up above, which may itself add commits to the idea.
        const QString head = repo.head();
        Work work = fault == QLatin1String("merge") ? Work{{QStringLiteral("draft.md"), QByteArray("a draft\n")}}
                                                    : typicalWork();
        // The same path as main's tracked page but with other bytes, and untracked on the idea.
        if (fault == QLatin1String("untracked main has"))
            work.insert(QStringLiteral("main-page.txt"), QByteArray("my own page\n"));
        repo.writeWork(work);
        // Taken once the work is written, so it holds the exact folder a failed toss has to
        // restore.
        const QMap<QString, QByteArray> filesBefore = repo.files();
        Shared shared(repo);
        // The locks, kills and hook go in last; earlier, the set-up's own switches and commits
        // could run into them.
        if (fault == QLatin1String("index held"))
            repo.heldIndexLock();
        // The pattern ends in "-- main", so it hits the switch to main and not a switch back to
        // idea/dark-mode.
        if (fault == QLatin1String("switch killed"))
            repo.killGitAt(" switch .*-- main");
        if (fault == QLatin1String("stale lock"))
            repo.staleIndexLock();
        if (fault == QLatin1String("killed after switching"))
            repo.killingHook(QStringLiteral("post-checkout"));
        if (fault == QLatin1String("switch stopped"))
            repo.killGitAtWrite(" switch .*-- main", 2);

        const auto result = runTask(TossIdea::run({repo.path(), QPointer(shared.watcher.get()), {}}));
        QVERIFY(result.ok());
        shared.settle();
        QVERIFY(!shared.watcher->isPaused());
        QCOMPARE(repo.indexLocked(), fault == QLatin1String("index held")); // another program's lock stays
        if (tossed) {
            QCOMPARE(result.value->outcome, TossIdea::Outcome::Tossed);
            QCOMPARE(repo.currentBranch(), QStringLiteral("main"));
            QCOMPARE(TossedIdeaStore::load(repo.path()).size(), 1);
            QCOMPARE(repo.missingFromStash(*result.value->stash, work), std::nullopt);
            // The remaining checks describe a failed toss, where the idea is still checked out.
            return;
        }
        QCOMPARE(result.value->outcome, TossIdea::Outcome::Failed);
        const QString prefix = QString::fromUtf16(u"Couldn’t toss that idea. ");
        QVERIFY(result.value->errorMessage->startsWith(prefix));
        if (!sentence.isEmpty())
            QCOMPARE(*result.value->errorMessage, prefix + sentence);
        QVERIFY(!result.value->workPaused);
        QCOMPARE(repo.currentBranch(), QStringLiteral("idea/dark-mode"));
        QCOMPARE(repo.head(), head);
        QCOMPARE(repo.missingFromFolder(work), std::nullopt);
        // Stricter than the check before it: missingFromFolder looks for lost work, while
        // comparing whole snapshots also catches files that were added.
        QCOMPARE(repo.files(), filesBefore); // nothing of main's is left beside the work
        QVERIFY(repo.stashHashes().isEmpty());
        QVERIFY(TossedIdeaStore::load(repo.path()).isEmpty());
        if (fault == QLatin1String("ignored"))
            QCOMPARE(repo.read(QStringLiteral("local.cfg")), QByteArray("my own settings\n"));
        // The unfinished merge must still be open, neither aborted nor concluded by the attempt.
        if (fault == QLatin1String("merge"))
            QVERIFY(repo.mergeInProgress());
    }

    // A record that cannot be written (its folder is a file by the time the toss writes it) leaves the toss done
    // and the file as it was, and the store tells the person.
    void unwrittenRecordIsTold()
    {
        ProjectRepo repo;
        makeBranch(repo, QStringLiteral("idea/dark-mode"));
        // The hook runs when the toss switches to main and creates a plain file where the record's
        // folder belongs, so the record cannot be written. It is installed after makeBranch, whose
        // own switch would otherwise trigger it too early.
        repo.sh(QStringLiteral("printf '#!/bin/sh\\necho mine > .vimbokelve\\n' > .git/hooks/post-checkout && "
                               "chmod +x .git/hooks/post-checkout"));
        Shared shared(repo);
        ProjectStore store;
        // A QSignalSpy records only what is emitted after its construction, so it has to exist
        // before the toss runs.
        QSignalSpy told(&store, &ProjectStore::folderFileNotSaved);

        const auto result = runTask(TossIdea::run({repo.path(), QPointer(shared.watcher.get()), QPointer(&store)}));
        QVERIFY(result.ok());
        shared.settle();
        QTRY_COMPARE_WITH_TIMEOUT(FolderMetadataFile::commitsInFlight(), 0, TestSupport::gitWaitMs);
        QCOMPARE(result.value->outcome, TossIdea::Outcome::Tossed);
        QCOMPARE(repo.currentBranch(), QStringLiteral("main"));
        QCOMPARE(repo.read(QStringLiteral(".vimbokelve")), QByteArray("mine\n"));
        // Exactly one signal is expected, and its first argument is the full sentence shown to the
        // person.
        QCOMPARE(told.count(), 1);
        QCOMPARE(told.first().first().toString(),
                 QString::fromUtf16(u"VimboKelve couldn’t note the tossed idea “Dark Mode” in your project folder, so the "
                                    u"timeline won’t show it. The disk may be full, or the folder may not let you make "
                                    u"changes."));
    }

    void unsavedFilesLine_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("line");
        // 1 takes the singular "file" and 2 the plural "files".
        QTest::newRow("one") << 1 << "You have 1 unsaved file";
        QTest::newRow("two") << 2 << "You have 2 unsaved files";
    }
    void unsavedFilesLine()
    {
        QFETCH(int, count);
        QFETCH(QString, line);
        QCOMPARE(TossIdea::unsavedFilesLine(count), line);
    }

    // The sheet shows the idea and the warning from what the watcher shows, tosses on Return and closes.
    void sheet()
    {
        ProjectRepo repo;
        makeBranch(repo, QStringLiteral("idea/dark-mode"));
        Shared shared(repo);
        // QPointer turns null when the sheet is destroyed. Nothing here deletes the sheet, so the
        // null awaited below shows that it closed and deleted itself.
        QPointer sheet = new TossIdeaSheet(shared.context(m_settings.get(), nullptr), shared.project);
        sheet->show();
        QCOMPARE(sheet->size(), QSize(460, 400));
        QCOMPARE(child<TokenLabel>(sheet, "title")->text(), QStringLiteral("Toss this idea?"));
        QCOMPARE(child<TokenLabel>(sheet, "ideaName")->text(), QStringLiteral("Dark Mode"));
        // isHidden() reads the widget's own hidden state, so the answer does not depend on whether
        // its parents are on screen.
        QVERIFY(child<QWidget>(sheet, "unsavedWarning")->isHidden());
        QCOMPARE(child<StyledButton>(sheet, "tossButton")->property("gitTerm").toString(),
                 QStringLiteral("git checkout main && git branch -D"));

        // Editing one tracked file makes the count 1. The open sheet has to follow the watcher's
        // refresh, showing the warning and growing from 400 to 500 pixels in height.
        repo.write(QStringLiteral("notes.txt"), "edited\n");
        shared.refresh();
        QVERIFY(!child<QWidget>(sheet, "unsavedWarning")->isHidden());
        QCOMPARE(child<TokenLabel>(sheet, "unsavedCount")->text(), QStringLiteral("You have 1 unsaved file"));
        QCOMPARE(sheet->size(), QSize(460, 500));

        QTest::keyClick(sheet, Qt::Key_Return);
        // Checked straight after the key press, before the event loop spins again, because the
        // toss finishes during the wait below and takes the sheet with it.
        QVERIFY(sheet->isLoading());
        QVERIFY(isButtonBusy(child<StyledButton>(sheet, "tossButton")));
        QVERIFY(child<StyledButton>(sheet, "cancelButton")->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(sheet.isNull(), TestSupport::gitWaitMs);
        shared.settle();
        QCOMPARE(repo.currentBranch(), QStringLiteral("main"));
        // Main shows the committed text again; the edit is in the single stash entry counted next.
        QCOMPARE(repo.read(QStringLiteral("notes.txt")), QByteArray("first notes\n"));
        QCOMPARE(repo.stashHashes().size(), 1);
    }

private:
    // Owned here and lent to the sheet's context as a raw pointer, so it must outlive any open
    // sheet.
    std::unique_ptr<AppSettings> m_settings;
};

// The .moc include that follows is needed because the Q_OBJECT class is declared in a source file
// and not in a header.
VK_WIDGET_TEST_MAIN(TestTossIdea)
#include "test_tossidea.moc"
