#include "WorkFixture.h"
#include "git/GitError.h"
#include "git/GitSafety.h"
#include "sheets/snapshot/GoBackFlow.h"
#include "support/Waits.h"

#include <QtTest>

using namespace WorkTest;

namespace {

enum class Fault {
    None,
    RestoreFails,
    RestoreAndBringBackFail,
    StashFails,
    StashAndSnapshotFail,
    IgnoredInTheWay,    // the target holds a file the person now keeps out of the history
    KilledAfterCommit,  // git is killed once the restore's snapshot is made
    RestoreKilled,      // git is killed during the restore and leaves its index lock
    StaleLock,          // an earlier git was killed and left its index lock
    MergeUnfinished,    // a merge waits for its conflicts
    RestoreStopped,     // back from a fourth version to a third: git is killed writing its second file
    UntrackedVersionHas, // the same two versions; the person made a file the third one has
};
enum class Where { Nowhere, Folder, Stash, PauseSnapshot };

// Two versions: v1 holds notes.txt and old.txt; v2 changes notes.txt and adds later.txt.
struct History {
    QString v1;
    QString v2;
};

History makeHistory(ProjectRepo& repo)
{
    repo.write(QStringLiteral("notes.txt"), "first notes\n");
    repo.write(QStringLiteral("old.txt"), "old\n");
    History history;
    history.v1 = repo.commit(QStringLiteral("First version"));
    repo.write(QStringLiteral("notes.txt"), "second notes\n");
    repo.write(QStringLiteral("later.txt"), "later\n");
    history.v2 = repo.commit(QStringLiteral("Second version"));
    return history;
}

} // namespace

Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(Where)

class TestGoBackFlow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        TestEnv::isolateProcess();
        m_template = std::make_unique<ProjectRepo>();
        m_history = makeHistory(*m_template);
    }

    // Every path ends with each byte of the unsaved work in the folder, in this run's stash entry or in the
    // pause snapshot, and the folder at the chosen version exactly when the go-back says it went back.
    void faultTable_data()
    {
        QTest::addColumn<bool>("dirty");
        QTest::addColumn<bool>("editedAfterPoll");
        QTest::addColumn<bool>("toNewest");
        QTest::addColumn<bool>("olderStash");
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<bool>("restored");
        QTest::addColumn<QString>("sentence");
        QTest::addColumn<Where>("where");

        const QString none;
        const QString failed = GoBack::restoreFailedSentence;
        const QString paused = GoBack::restoreFailedWorkPausedSentence;
        const QString prefix = GoBack::failurePrefix;
        QTest::newRow("clean tree") << false << false << false << false << Fault::None << true << none << Where::Nowhere;
        QTest::newRow("dirty tree") << true << false << false << false << Fault::None << true << none << Where::Stash;
        QTest::newRow("edits after the last poll")
            << true << true << false << false << Fault::None << true << none << Where::Stash;
        QTest::newRow("version already matches")
            << true << false << true << false << Fault::None << true << none << Where::Stash;
        QTest::newRow("clean tree, version already matches")
            << false << false << true << false << Fault::None << true << none << Where::Nowhere;
        QTest::newRow("older unrelated stash") << true << false << false << true << Fault::None << true << none
                                               << Where::Stash;
        QTest::newRow("restore fails midway")
            << true << false << false << false << Fault::RestoreFails << false << failed << Where::Folder;
        QTest::newRow("restore fails midway, edits after the last poll")
            << true << true << false << false << Fault::RestoreFails << false << failed << Where::Folder;
        QTest::newRow("restore fails midway, older unrelated stash")
            << true << false << false << true << Fault::RestoreFails << false << failed << Where::Folder;
        QTest::newRow("restore fails on a clean tree")
            << false << false << false << false << Fault::RestoreFails << false << failed << Where::Nowhere;
        QTest::newRow("restore and bringing back fail")
            << true << false << false << false << Fault::RestoreAndBringBackFail << false << paused << Where::Stash;
        QTest::newRow("stash fails, pause snapshot")
            << true << false << false << false << Fault::StashFails << true << none << Where::PauseSnapshot;
        QTest::newRow("stash and pause snapshot fail")
            << true << false << false << false << Fault::StashAndSnapshotFail << false << prefix << Where::Folder;
        const QString inTheWay = prefix + GitError::fileInTheWay(QStringLiteral("later.txt")).errorDescription();
        QTest::newRow("ignored file in the way")
            << true << false << true << false << Fault::IgnoredInTheWay << false << inTheWay << Where::Folder;
        QTest::newRow("ignored file in the way, clean tree")
            << false << false << true << false << Fault::IgnoredInTheWay << false << inTheWay << Where::Nowhere;
        QTest::newRow("git killed after the snapshot")
            << true << false << false << false << Fault::KilledAfterCommit << true << none << Where::Stash;
        QTest::newRow("git killed during the restore")
            << true << false << false << false << Fault::RestoreKilled << false << failed << Where::Folder;
        QTest::newRow("git killed during the restore, clean tree")
            << false << false << false << false << Fault::RestoreKilled << false << failed << Where::Nowhere;
        QTest::newRow("stale index lock") << true << false << false << false << Fault::StaleLock << true << none
                                          << Where::Stash;
        QTest::newRow("merge unfinished")
            << true << false << false << false << Fault::MergeUnfinished << false
            << prefix + GitError::mergeUnfinished().errorDescription() << Where::Folder;
        QTest::newRow("git killed writing the version's files")
            << true << false << false << false << Fault::RestoreStopped << false << failed << Where::Folder;
        QTest::newRow("git killed writing the version's files, clean tree")
            << false << false << false << false << Fault::RestoreStopped << false << failed << Where::Nowhere;
        // Put aside, the file would stand in the way of its own return: the go-back stops first.
        QTest::newRow("untracked file the version also has")
            << true << false << false << false << Fault::UntrackedVersionHas << false
            << prefix + GitError::fileInTheWay(QStringLiteral("back.txt")).errorDescription() << Where::Folder;
    }

    void faultTable()
    {
        QFETCH(bool, dirty);
        QFETCH(bool, editedAfterPoll);
        QFETCH(bool, toNewest);
        QFETCH(bool, olderStash);
        QFETCH(Fault, fault);
        QFETCH(bool, restored);
        QFETCH(QString, sentence);
        QFETCH(Where, where);

        ProjectRepo repo;
        repo.copyFrom(*m_template);
        const History history = m_history;
        if (olderStash) {
            repo.write(QStringLiteral("notes.txt"), "an older idea\n");
            repo.git({QStringLiteral("stash"), QStringLiteral("push"), QStringLiteral("-m"), QStringLiteral("mine")});
        }
        if (fault == Fault::IgnoredInTheWay) {
            repo.stopTrackingAndIgnore(QStringLiteral("later.txt"));
            repo.write(QStringLiteral("later.txt"), "my own later\n");
        }
        if (fault == Fault::MergeUnfinished)
            repo.makeConflict();
        QString target = toNewest ? history.v2 : history.v1;
        if (fault == Fault::RestoreStopped || fault == Fault::UntrackedVersionHas) {
            // Going back writes back.txt (which the fourth version lacks), then last.txt.
            repo.write(QStringLiteral("back.txt"), "third\n");
            repo.write(QStringLiteral("last.txt"), "third\n");
            target = repo.commit(QStringLiteral("Third version"));
            repo.remove(QStringLiteral("back.txt"));
            repo.write(QStringLiteral("last.txt"), "fourth\n");
            repo.commit(QStringLiteral("Fourth version"));
        }
        const QStringList stashesBefore = repo.stashHashes();
        Shared shared(repo);
        Work work = dirty ? typicalWork() : Work{};
        if (fault == Fault::UntrackedVersionHas)
            work.insert(QStringLiteral("back.txt"), QByteArray("my own notes\n"));
        repo.writeWork(work);
        if (!editedAfterPoll)
            shared.refresh();
        QCOMPARE(shared.watcher->currentStatus().changedFiles.isEmpty(), !dirty || editedAfterPoll);

        switch (fault) {
        case Fault::None:
            break;
        case Fault::RestoreFails:
            repo.failingHook(QStringLiteral("pre-commit"));
            break;
        case Fault::RestoreAndBringBackFail:
            // Something drops a file where the work's new file must come back.
            repo.failingHook(QStringLiteral("pre-commit"), "echo intruder > draft.md");
            break;
        case Fault::StashFails:
            repo.blockStash();
            break;
        case Fault::StashAndSnapshotFail:
            repo.blockStash();
            repo.failingHook(QStringLiteral("pre-commit"));
            break;
        case Fault::KilledAfterCommit:
            repo.killingHook(QStringLiteral("post-commit"));
            break;
        case Fault::RestoreKilled:
            repo.killGitAt(" restore ");
            break;
        case Fault::RestoreStopped:
            repo.killGitAtWrite(" restore ", 2);
            break;
        case Fault::UntrackedVersionHas:
            break;
        case Fault::StaleLock:
            repo.staleIndexLock();
            break;
        case Fault::IgnoredInTheWay:
        case Fault::MergeUnfinished:
            break;
        }
        const QString headBefore = repo.head();
        const QMap<QString, QByteArray> filesBefore = repo.files();

        const auto outcome = runTask(GoBack::run(
            {shared.project.id, repo.path(), target, QPointer(shared.watcher.get()), QPointer(shared.store.get())}));
        QVERIFY(outcome.ok());
        const GoBack::Result& result = *outcome.value;
        shared.settle();

        QCOMPARE(result.restored, restored);
        if (sentence.isEmpty())
            QCOMPARE(result.errorMessage, std::nullopt);
        else if (sentence == GoBack::failurePrefix)
            QVERIFY(result.errorMessage && result.errorMessage->startsWith(sentence)
                    && result.errorMessage->size() > sentence.size());
        else
            QCOMPARE(result.errorMessage, sentence);
        QVERIFY(!shared.watcher->isPaused());

        // The work: every byte in one named place.
        const QStringList stashesAfter = repo.stashHashes();
        switch (where) {
        case Where::Nowhere:
        case Where::Folder:
            QCOMPARE(repo.missingFromFolder(work), std::nullopt);
            QCOMPARE(stashesAfter, stashesBefore);
            QCOMPARE(result.workPaused, false);
            break;
        case Where::Stash:
            QVERIFY(result.aside.stash);
            QCOMPARE(stashesAfter.size(), stashesBefore.size() + 1);
            QCOMPARE(stashesAfter.first(), *result.aside.stash);
            QCOMPARE(stashesAfter.mid(1), stashesBefore);
            QCOMPARE(repo.stashSubject(*result.aside.stash), QStringLiteral("On main: VimboKelve auto-stash"));
            QCOMPARE(repo.missingFromStash(*result.aside.stash, work), std::nullopt);
            QVERIFY(result.workPaused);
            break;
        case Where::PauseSnapshot:
            QVERIFY(result.aside.committed);
            QCOMPARE(repo.subject(QStringLiteral("HEAD~1")), QStringLiteral("Paused your work before going back"));
            QCOMPARE(repo.git({QStringLiteral("show"), QStringLiteral("HEAD~1:notes.txt")}),
                     QStringLiteral("my unsaved notes"));
            QCOMPARE(repo.missingFromStash(QStringLiteral("HEAD~1"), work), std::nullopt);
            break;
        }
        // The paused-work banner shows exactly while the work waits in the stash.
        QCOMPARE(shared.watcher->hasStashedWork(), where == Where::Stash);

        // The folder: exactly the version after a go-back, untouched history otherwise.
        if (restored) {
            QCOMPARE(repo.tree(QStringLiteral("HEAD")), repo.tree(target));
            if (where == Where::Stash || where == Where::Nowhere)
                QCOMPARE(repo.git({QStringLiteral("status"), QStringLiteral("--porcelain")}), QString());
            if (toNewest) {
                QCOMPARE(repo.head(), headBefore); // nothing to commit is no failure
            } else {
                QCOMPARE(repo.subject(), QStringLiteral("Restored to version ") + target.left(7));
                if (target == history.v1) {
                    QVERIFY(!QFile::exists(repo.filePath(QStringLiteral("later.txt")))); // the version lacks it
                    QCOMPARE(repo.read(QStringLiteral("notes.txt")), QByteArray("first notes\n"));
                }
            }
            QVERIFY(shared.lastKelvedAt());
        } else {
            QCOMPARE(repo.head(), headBefore);
            QVERIFY(QFile::exists(repo.filePath(QStringLiteral("later.txt"))) || fault == Fault::MergeUnfinished);
            QVERIFY(!shared.lastKelvedAt());
            if (where != Where::Stash && fault != Fault::RestoreAndBringBackFail) // nothing of the version is left
                QCOMPARE(repo.files(), filesBefore);
        }
        // Nothing is left locked, and a refused go-back changed nothing.
        QVERIFY(!repo.indexLocked());
        if (fault == Fault::IgnoredInTheWay)
            QCOMPARE(repo.read(QStringLiteral("later.txt")), QByteArray("my own later\n"));
        if (fault == Fault::MergeUnfinished) {
            QVERIFY(repo.mergeInProgress());
            QVERIFY(repo.read(QStringLiteral("conflict.txt")).contains("<<<<<<<"));
        }
        if (fault == Fault::RestoreAndBringBackFail) {
            // The folder is back at HEAD; only the intruder is left beside it.
            QCOMPARE(repo.git({QStringLiteral("status"), QStringLiteral("--porcelain")}), QStringLiteral("?? draft.md"));
        }
        if (olderStash && where != Where::Stash)
            QCOMPARE(repo.stashHashes(), stashesBefore);
        // Work paused by a go-back that didn't happen comes back whole with "Pick back up", or the file in its
        // way is named.
        if (where == Where::Stash && !restored) {
            const auto picked = runTask(GitService::restoreStash(repo.path(), *result.aside.stash));
            if (fault == Fault::RestoreAndBringBackFail) {
                const std::optional<GitError> failure = picked.errorAs<GitError>();
                QVERIFY(failure);
                QCOMPARE(failure->kind(), GitError::Kind::PausedWorkInTheWay);
                QCOMPARE(failure->text(), QStringLiteral("draft.md"));
                QCOMPARE(repo.stashHashes().first(), *result.aside.stash);
            } else {
                QVERIFY(picked.ok());
                QCOMPARE(repo.missingFromFolder(work), std::nullopt);
            }
        }
    }

    // Closing the sheet does not stop a go-back: the flow owns nothing of it, and objects that go away are left
    // alone.
    void objectsGoingAwayMeanwhile()
    {
        ProjectRepo repo;
        const History history = makeHistory(repo);
        Shared shared(repo);
        repo.writeWork(typicalWork());
        auto task = GoBack::run({shared.project.id, repo.path(), history.v1, QPointer(shared.watcher.get()),
                                 QPointer(shared.store.get())});
        shared.watcher.reset();
        const auto outcome = runTask(std::move(task));
        QVERIFY(outcome.ok());
        QVERIFY(outcome.value->restored);
        QCOMPARE(repo.missingFromStash(*outcome.value->aside.stash, typicalWork()), std::nullopt);
        QTRY_COMPARE_WITH_TIMEOUT(FolderMetadataFile::commitsInFlight(), 0, TestSupport::gitWaitMs);
    }

private:
    // The two versions every row of the table starts from.
    std::unique_ptr<ProjectRepo> m_template;
    History m_history;
};

QTEST_GUILESS_MAIN(TestGoBackFlow)
#include "test_goback_flow.moc"
