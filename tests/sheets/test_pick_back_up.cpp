// "Pick back up": paused work comes back whole, or a stopped try leaves the folder and the paused work as they
// were, and the next try brings it back.
#include "support/WidgetTestMain.h"
#include "WorkFixture.h"
#include "git/GitError.h"
#include "git/GitSafety.h"
#include "support/Waits.h"

using namespace WorkTest;

// Each row pauses the same work, puts one fault in the way and calls restoreStash. Rows with an
// empty sentence must succeed at once; the others must fail with that sentence, change nothing,
// and succeed on a second try with the same entry.
class TestPickBackUp : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { TestEnv::isolateProcess(); }

    void faults_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("sentence"); // the failure's; empty when the work came back
        // Shared by the untracked and the ignored row: being ignored by git doesn't make a
        // person's file free to overwrite.
        const QString inTheWay = GitError::pausedWorkInTheWay(QStringLiteral("draft.md")).errorDescription();
        QTest::newRow("nothing in the way") << "" << "";
        QTest::newRow("unsaved edit of a file the paused work changes")
            << "edit" << GitError::pausedWorkInTheWay(QStringLiteral("notes.txt")).errorDescription();
        QTest::newRow("untracked file where the paused work has one") << "untracked" << inTheWay;
        // With identical bytes nothing would be lost, so this row expects success although the
        // file is already there.
        QTest::newRow("untracked file with the paused bytes") << "same bytes" << "";
        QTest::newRow("ignored file where the paused work has one") << "ignored" << inTheWay;
        QTest::newRow("stale index lock") << "stale lock" << "";
        QTest::newRow("index held by another program") << "held lock" << QStringLiteral("Your project is busy right now.");
        // The number after "stop " is read back in the test and picks the write at which git is
        // killed.
        QTest::newRow("git stopped at its first write") << "stop 1" << GitError::killed().errorDescription();
        QTest::newRow("git stopped at its second write") << "stop 2" << GitError::killed().errorDescription();
    }

    void faults()
    {
        QFETCH(QString, fault);
        QFETCH(QString, sentence);
        ProjectRepo repo;
        repo.write(QStringLiteral("notes.txt"), "first notes\n");
        repo.write(QStringLiteral("old.txt"), "old\n");
        // A leading dash, a space and a non-ASCII letter: a bare name like this could be taken for
        // an option or come back quoted in git's output.
        repo.write(QStringLiteral("-odd name ü.txt"), "odd\n");
        repo.commit(QStringLiteral("First version"));
        const Work work = typicalWork();
        repo.writeWork(work);
        const auto paused = runTask(GitService::stashChanges(QStringLiteral("VimboKelve auto-stash"), repo.path()));
        QVERIFY(paused.ok() && paused.value->has_value());
        // Two steps: the task's value is itself optional, and the check above made sure that it
        // holds the paused entry's hash.
        const QString entry = **paused.value;
        // Empty output means the folder is clean, so anything found in the way later comes from
        // the fault set up below.
        QCOMPARE(repo.git({QStringLiteral("status"), QStringLiteral("--porcelain")}), QString());

        if (fault == "edit")
            repo.write(QStringLiteral("notes.txt"), "another edit\n");
        if (fault == "untracked" || fault == "ignored")
            repo.write(QStringLiteral("draft.md"), "my other draft\n");
        // Uses the project's private exclude file, so ignoring draft.md changes no tracked file.
        if (fault == "ignored")
            repo.append(QStringLiteral(".git/info/exclude"), "draft.md\n");
        if (fault == "same bytes")
            repo.write(QStringLiteral("draft.md"), *work.value(QStringLiteral("draft.md")));
        if (fault == "stale lock")
            repo.staleIndexLock();
        // git won't write the index while this file exists, so the lock stays in force until the
        // test removes it.
        if (fault == "held lock")
            repo.write(QStringLiteral(".git/index.lock"), {});
        // mid(5) skips "stop ", so "stop 2" gives 2 and git is killed at the second write of its
        // stash pop.
        if (fault.startsWith(QLatin1String("stop ")))
            repo.killGitAtWrite(" stash pop", fault.mid(5).toInt());
        // Taken after the fault is in place, so the person's own edit or draft counts as part of
        // what must survive.
        const QMap<QString, QByteArray> filesBefore = repo.files();
        // ls-files -s lists the mode, blob hash and stage of each entry, so a half-applied index
        // shows up even when the files look right.
        const QString indexBefore = repo.git({QStringLiteral("ls-files"), QStringLiteral("-s")});

        const auto picked = runTask(GitService::restoreStash(repo.path(), entry));
        if (sentence.isEmpty()) {
            QVERIFY2(picked.ok(), qPrintable(picked.errorAs<GitError>() ? picked.errorAs<GitError>()->errorDescription() : QString()));
            QCOMPARE(repo.missingFromFolder(work), std::nullopt);
            QVERIFY(repo.stashHashes().isEmpty());
            return;
        }
        const std::optional<GitError> failure = picked.errorAs<GitError>();
        QVERIFY(failure);
        QVERIFY2(failure->errorDescription().startsWith(sentence), qPrintable(failure->errorDescription()));
        // Nothing changed: every file, the index, and the paused work still waiting.
        QCOMPARE(repo.files(), filesBefore);
        QCOMPARE(repo.git({QStringLiteral("ls-files"), QStringLiteral("-s")}), indexBefore);
        // The same hash must still be the only entry, as the second try below asks for it by that
        // hash.
        QCOMPARE(repo.stashHashes(), QStringList{entry});
        QCOMPARE(repo.missingFromStash(entry, work), std::nullopt);
        // Once the cause is gone, the next try brings the work back.
        if (fault == "held lock")
            repo.remove(QStringLiteral(".git/index.lock"));
        // Only these three rows need the person to act. After a stopped git, the next try has to
        // cope with what was left behind.
        if (fault == "edit" || fault == "untracked" || fault == "ignored")
            continue_after_moving_aside(repo, fault);
        const auto again = runTask(GitService::restoreStash(repo.path(), entry));
        QVERIFY2(again.ok(), qPrintable(again.errorAs<GitError>() ? again.errorAs<GitError>()->errorDescription() : QString()));
        QCOMPARE(repo.missingFromFolder(work), std::nullopt);
    }

private:
    // The person moves their own file out of the way (or undoes their edit), as the sentence says.
    static void continue_after_moving_aside(ProjectRepo& repo, const QString& fault)
    {
        // Checkout brings back the committed notes.txt and drops the edit. In the other rows
        // draft.md is deleted, but its exclude line stays, so the second try must restore a file
        // that git ignores.
        if (fault == "edit")
            repo.git({QStringLiteral("checkout"), QStringLiteral("--"), QStringLiteral("notes.txt")});
        else
            repo.remove(QStringLiteral("draft.md"));
    }
};

VK_WIDGET_TEST_MAIN(TestPickBackUp)
#include "test_pick_back_up.moc"
