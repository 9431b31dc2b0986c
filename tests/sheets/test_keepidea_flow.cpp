#include "WorkFixture.h"
#include "git/GitConflicts.h"
#include "git/GitError.h"
#include "git/GitSafety.h"
#include "sheets/branches/KeepIdeaFlow.h"

#include <QtTest>

#include <map>

using namespace WorkTest;

namespace {

enum class Fault {
    None,
    Conflict,         // main and the idea change the same line
    MainMissing,      // no branch the keep can switch to: it fails before merging
    MergeRefused,     // git refuses to start the merge
    StashFails,       // the work becomes a pause snapshot on the idea
    WorkCantComeBack, // main changed the file the work edits
    IgnoredInTheWay,  // main tracks a file the idea stopped tracking, and the person has their own copy
    MergeKilled,      // git is killed once the merge is recorded
    MergeCutShort,    // git is killed after it wrote the merge's state, before recording it; nothing conflicts
    SwitchKilled,     // git is killed while switching to main and leaves its index lock
    BringBackKilled,  // git is killed while bringing the work back
    StaleLock,        // an earlier git was killed and left its index lock
    StashKilled,      // git is killed as it starts putting the work aside, before it made an entry
    StashKilledLate,  // git is killed once the entry is made, before the folder is cleared
    SwitchStopped,    // main has pages the idea lacks; git is killed writing the second of them
    UntrackedMainHas, // the person made a file of the same name as one of main's pages
};
enum class Where { Nowhere, Folder, Stash, PauseSnapshot };

// main holds notes.txt, old.txt and conflict.txt; the idea "idea/new-home-page" adds idea.txt.
void makeHistory(ProjectRepo& repo, Fault fault)
{
    repo.write(QStringLiteral("notes.txt"), "first notes\n");
    repo.write(QStringLiteral("old.txt"), "old\n");
    repo.write(QStringLiteral("conflict.txt"), "shared line\n");
    if (fault == Fault::IgnoredInTheWay)
        repo.write(QStringLiteral("local.cfg"), "main's settings\n");
    repo.commit(QStringLiteral("First version"));
    repo.switchToNew(QStringLiteral("idea/new-home-page"));
    repo.commitFile(QStringLiteral("idea.txt"), "the idea\n", QStringLiteral("Started exploring: New home page"));
    if (fault == Fault::IgnoredInTheWay)
        repo.stopTrackingAndIgnore(QStringLiteral("local.cfg"));
    if (fault == Fault::Conflict)
        repo.commitFile(QStringLiteral("conflict.txt"), "the idea's line\n", QStringLiteral("Idea's line"));
    if (fault == Fault::Conflict) // written after idea.txt when switching to the idea
        repo.commitFile(QStringLiteral("page.txt"), "the idea's page\n", QStringLiteral("Idea's page"));
    repo.switchTo(QStringLiteral("main"));
    if (fault == Fault::Conflict)
        repo.commitFile(QStringLiteral("conflict.txt"), "main's line\n", QStringLiteral("Main's line"));
    if (fault == Fault::SwitchStopped || fault == Fault::UntrackedMainHas) {
        repo.write(QStringLiteral("main-page.txt"), "main's page\n");
        repo.write(QStringLiteral("more/main.txt"), "more of main\n");
        repo.commit(QStringLiteral("Main's pages"));
    }
    if (fault == Fault::WorkCantComeBack)
        repo.commitFile(QStringLiteral("notes.txt"), "main's notes\n", QStringLiteral("Main's notes"));
    if (fault == Fault::MainMissing)
        repo.git({QStringLiteral("branch"), QStringLiteral("-m"), QStringLiteral("trunk")});
    repo.switchTo(QStringLiteral("idea/new-home-page"));
}

// A keep of the idea, with the typical work, that stopped on its conflict.
struct ConflictedKeep {
    ProjectRepo repo;
    QString ideaTip;
    std::unique_ptr<Shared> shared;
    KeepIdea::Job job;
    KeepIdea::Result result;

    ConflictedKeep()
    {
        makeHistory(repo, Fault::Conflict);
        ideaTip = repo.head();
        shared = std::make_unique<Shared>(repo);
        repo.writeWork(typicalWork());
        job = {shared->project.id, repo.path(), QPointer(shared->watcher.get()), QPointer(shared->store.get())};
        result = *runTask(KeepIdea::run(job)).value;
    }
};

} // namespace

Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(Where)

class TestKeepIdeaFlow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { TestEnv::isolateProcess(); }
    void cleanupTestCase() { m_templates.clear(); }

    void ideaName_data()
    {
        QTest::addColumn<QString>("branch");
        QTest::addColumn<QString>("name");
        QTest::newRow("idea") << "idea/new-home-page" << "New Home Page";
        QTest::newRow("underscores stay") << "idea/new_home-PAGE" << "New_Home Page";
        QTest::newRow("every idea/ goes") << "idea/idea/x" << "X";
        QTest::newRow("not an idea") << "feature/new-page" << "";
        QTest::newRow("main") << "main" << "";
    }
    void ideaName()
    {
        QFETCH(QString, branch);
        QFETCH(QString, name);
        QCOMPARE(KeepIdea::ideaName(branch), name);
    }

    // Every path ends with each byte of the unsaved work in the folder, in this keep's stash entry or in the
    // pause snapshot; an older stash entry is never taken.
    void faultTable_data()
    {
        QTest::addColumn<bool>("dirty");
        QTest::addColumn<bool>("editedAfterPoll");
        QTest::addColumn<bool>("staleDirty");
        QTest::addColumn<bool>("olderStash");
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<KeepIdea::Outcome>("outcome");
        QTest::addColumn<Where>("where");
        QTest::addColumn<QString>("branchAfter");

        using O = KeepIdea::Outcome;
        const QString main = QStringLiteral("main");
        const QString idea = QStringLiteral("idea/new-home-page");
        QTest::newRow("clean tree") << false << false << false << false << Fault::None << O::Kept << Where::Nowhere
                                    << main;
        QTest::newRow("dirty tree") << true << false << false << false << Fault::None << O::Kept << Where::Folder
                                    << main;
        QTest::newRow("edits after the last poll")
            << true << true << false << false << Fault::None << O::Kept << Where::Folder << main;
        QTest::newRow("work undone after the last poll, older auto-stash")
            << false << false << true << true << Fault::None << O::Kept << Where::Nowhere << main;
        QTest::newRow("dirty tree, older auto-stash")
            << true << false << false << true << Fault::None << O::Kept << Where::Folder << main;
        QTest::newRow("merged, work can't come back")
            << true << false << false << false << Fault::WorkCantComeBack << O::Kept << Where::Stash << main;
        QTest::newRow("conflict") << true << false << false << false << Fault::Conflict << O::Conflict
                                  << Where::Stash << main;
        QTest::newRow("conflict, clean tree")
            << false << false << false << false << Fault::Conflict << O::Conflict << Where::Nowhere << main;
        QTest::newRow("conflict, older auto-stash")
            << true << false << false << true << Fault::Conflict << O::Conflict << Where::Stash << main;
        QTest::newRow("fails before merging")
            << true << false << false << false << Fault::MainMissing << O::Failed << Where::Folder << idea;
        QTest::newRow("fails before merging, edits after the last poll, older auto-stash")
            << true << true << false << true << Fault::MainMissing << O::Failed << Where::Folder << idea;
        QTest::newRow("merge refused, clean tree") << false << false << false << false << Fault::MergeRefused
                                                   << O::Failed << Where::Nowhere << idea;
        QTest::newRow("merge refused") << true << false << false << false << Fault::MergeRefused << O::Failed
                                       << Where::Folder << idea;
        QTest::newRow("stash fails, pause snapshot")
            << true << false << false << false << Fault::StashFails << O::Kept << Where::PauseSnapshot << main;
        QTest::newRow("ignored file in the way")
            << true << false << false << false << Fault::IgnoredInTheWay << O::Failed << Where::Folder << idea;
        QTest::newRow("git killed after the merge")
            << true << false << false << false << Fault::MergeKilled << O::Kept << Where::Folder << main;
        QTest::newRow("git killed before recording a merge without conflicts")
            << true << false << false << false << Fault::MergeCutShort << O::Failed << Where::Folder << idea;
        QTest::newRow("git killed switching to main")
            << true << false << false << false << Fault::SwitchKilled << O::Failed << Where::Folder << idea;
        QTest::newRow("git killed switching to main, clean tree")
            << false << false << false << false << Fault::SwitchKilled << O::Failed << Where::Nowhere << idea;
        QTest::newRow("git killed bringing the work back")
            << true << false << false << false << Fault::BringBackKilled << O::Kept << Where::Stash << main;
        QTest::newRow("git killed putting the work aside")
            << true << false << false << false << Fault::StashKilled << O::Kept << Where::PauseSnapshot << main;
        QTest::newRow("git killed clearing the work put aside")
            << true << false << false << false << Fault::StashKilledLate << O::Kept << Where::Folder << main;
        QTest::newRow("stale index lock")
            << true << false << false << true << Fault::StaleLock << O::Kept << Where::Folder << main;
        QTest::newRow("git killed writing main's files")
            << true << false << false << false << Fault::SwitchStopped << O::Failed << Where::Folder << idea;
        // Put aside, the file would stand in the way of its own return: the keep stops first.
        QTest::newRow("untracked file main also has")
            << true << false << false << false << Fault::UntrackedMainHas << O::Failed << Where::Folder << idea;
    }

    void faultTable()
    {
        QFETCH(bool, dirty);
        QFETCH(bool, editedAfterPoll);
        QFETCH(bool, staleDirty);
        QFETCH(bool, olderStash);
        QFETCH(Fault, fault);
        QFETCH(KeepIdea::Outcome, outcome);
        QFETCH(Where, where);
        QFETCH(QString, branchAfter);

        ProjectRepo repo;
        repo.copyFrom(historyFor(fault));
        if (olderStash) {
            // An earlier automatic stash the person never picked back up.
            repo.write(QStringLiteral("old.txt"), "an older change\n");
            repo.git({QStringLiteral("stash"), QStringLiteral("push"), QStringLiteral("-m"),
                      QStringLiteral("VimboKelve auto-stash")});
        }
        const QStringList stashesBefore = repo.stashHashes();
        Shared shared(repo);
        Work work = dirty ? typicalWork() : Work{};
        if (fault == Fault::UntrackedMainHas)
            work.insert(QStringLiteral("main-page.txt"), QByteArray("my own page\n"));
        if (staleDirty) {
            // The watcher saw work that is gone by the time the keep runs.
            repo.writeWork(typicalWork());
            shared.refresh();
            repo.git({QStringLiteral("checkout"), QStringLiteral("--"), QStringLiteral(".")});
            for (const QString& path : {QStringLiteral("draft.md"), QStringLiteral("-odd name ü.txt")})
                repo.remove(path);
        }
        repo.writeWork(work);
        if (!editedAfterPoll && !staleDirty)
            shared.refresh();
        QCOMPARE(shared.watcher->currentStatus().changedFiles.isEmpty(), (!dirty || editedAfterPoll) && !staleDirty);
        if (fault == Fault::MergeRefused)
            repo.git({QStringLiteral("config"), QStringLiteral("--global"), QStringLiteral("merge.verifySignatures"),
                      QStringLiteral("true")});
        // The person's own setting: git ignores the folder's.
        const auto ownSetting = qScopeGuard([&repo] {
            repo.run({QStringLiteral("config"), QStringLiteral("--global"), QStringLiteral("--unset"),
                      QStringLiteral("merge.verifySignatures")});
        });
        if (fault == Fault::StashFails)
            repo.blockStash();
        if (fault == Fault::IgnoredInTheWay)
            repo.write(QStringLiteral("local.cfg"), "my own settings\n");
        if (fault == Fault::MergeKilled)
            repo.killingHook(QStringLiteral("post-merge"));
        if (fault == Fault::MergeCutShort)
            repo.killingHook(QStringLiteral("prepare-commit-msg"));
        if (fault == Fault::SwitchKilled)
            repo.killGitAt(" switch .*-- main");
        if (fault == Fault::BringBackKilled)
            repo.killGitAt("checkout-index");
        if (fault == Fault::StaleLock)
            repo.staleIndexLock();
        if (fault == Fault::StashKilled)
            repo.killGitAt(" stash push ");
        if (fault == Fault::SwitchStopped)
            repo.killGitAtWrite(" switch .*-- main", 2);
        if (fault == Fault::StashKilledLate)
            repo.killGitAt("clean --force");
        const QString ideaTip = repo.head();
        const QMap<QString, QByteArray> filesBefore = repo.files();
        const KeepIdea::Job job{shared.project.id, repo.path(), QPointer(shared.watcher.get()),
                                QPointer(shared.store.get())};

        const auto run = runTask(KeepIdea::run(job));
        QVERIFY(run.ok());
        const KeepIdea::Result& result = *run.value;
        shared.settle();

        QCOMPARE(result.outcome, outcome);
        QCOMPARE(repo.currentBranch(), branchAfter);
        QVERIFY(!repo.indexLocked());
        if (fault == Fault::IgnoredInTheWay) {
            QCOMPARE(repo.read(QStringLiteral("local.cfg")), QByteArray("my own settings\n"));
            QCOMPARE(result.errorMessage,
                     QString::fromUtf16(u"Couldn’t keep that idea. ")
                         + GitError::fileInTheWay(QStringLiteral("local.cfg")).errorDescription());
        }
        if (fault == Fault::SwitchKilled || fault == Fault::MergeCutShort)
            QCOMPARE(result.errorMessage, QString::fromUtf16(u"Couldn’t keep that idea. ") + GitError::killed().errorDescription());
        if (fault == Fault::UntrackedMainHas)
            QCOMPARE(result.errorMessage,
                     QString::fromUtf16(u"Couldn’t keep that idea. ")
                         + GitError::fileInTheWay(QStringLiteral("main-page.txt")).errorDescription());
        if (fault == Fault::BringBackKilled)
            QCOMPARE(result.partialSuccessMessage,
                     QString::fromUtf16(u"Your idea was combined successfully! Your unsaved changes are safe as paused "
                                        u"work — choose “Pick back up” to bring them back."));
        QVERIFY(!shared.watcher->isPaused());
        // The keep's own switch is told by the sheet, never by the branch-switch notice.
        shared.refresh();
        QCOMPARE(shared.watcher->currentBranch(), branchAfter);
        QCOMPARE(shared.watcher->branchSwitchNotice(), std::nullopt);
        QCOMPARE(repo.mergeInProgress(), outcome == KeepIdea::Outcome::Conflict);
        QCOMPARE(result.conflict.ideaBranch, QStringLiteral("idea/new-home-page"));

        const QStringList stashesAfter = repo.stashHashes();
        switch (where) {
        case Where::Nowhere:
        case Where::Folder:
            QCOMPARE(repo.missingFromFolder(work), std::nullopt);
            QCOMPARE(stashesAfter, stashesBefore);
            QVERIFY(!result.workPaused);
            if (outcome == KeepIdea::Outcome::Failed) // nothing of main is left behind either
                QCOMPARE(repo.files(), filesBefore);
            break;
        case Where::Stash:
            QVERIFY(result.aside.stash);
            QCOMPARE(result.conflict.stash, result.aside.stash);
            QCOMPARE(stashesAfter.first(), *result.aside.stash);
            QCOMPARE(stashesAfter.mid(1), stashesBefore);
            QCOMPARE(repo.missingFromStash(*result.aside.stash, work), std::nullopt);
            QVERIFY(result.workPaused);
            if (outcome == KeepIdea::Outcome::Kept) // nothing half-applied is left beside the entry
                QCOMPARE(repo.git({QStringLiteral("status"), QStringLiteral("--porcelain")}), QString());
            break;
        case Where::PauseSnapshot:
            QCOMPARE(repo.subject(QStringLiteral("HEAD^2")), QStringLiteral("Paused your work before combining your idea"));
            QCOMPARE(repo.git({QStringLiteral("rev-parse"), QStringLiteral("HEAD^2^")}), ideaTip);
            QCOMPARE(repo.missingFromStash(QStringLiteral("HEAD^2"), work), std::nullopt);
            QCOMPARE(repo.missingFromFolder(work), std::nullopt); // merged into main with the idea
            break;
        }
        // The paused-work banner follows the stash list: on while an automatic entry waits on top.
        QCOMPARE(shared.watcher->hasStashedWork(), where == Where::Stash || olderStash);
        if (olderStash) {
            QCOMPARE(stashesAfter.last(), stashesBefore.last());
            QVERIFY(repo.read(QStringLiteral("old.txt")) != "an older change\n");
        }

        switch (outcome) {
        case KeepIdea::Outcome::Kept:
            QCOMPARE(repo.subject(), QStringLiteral("Keep idea: new-home-page"));
            if (where != Where::PauseSnapshot)
                QCOMPARE(repo.git({QStringLiteral("rev-parse"), QStringLiteral("HEAD^2")}), ideaTip);
            QVERIFY(!repo.run({QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("-q"),
                               QStringLiteral("refs/heads/idea/new-home-page")})
                         .ok());
            QCOMPARE(result.errorMessage, std::nullopt);
            QVERIFY(shared.lastKelvedAt());
            break;
        case KeepIdea::Outcome::Conflict: {
            const QString conflict = QString::fromUtf16(u"Merge conflict — your experiment has changes that conflict "
                                                        u"with main. You can abort the merge to go back safely.");
            QCOMPARE(result.errorMessage,
                     result.workPaused
                         ? conflict + QStringLiteral(" Your unsaved changes are put aside as paused work in the meantime.")
                         : conflict);
        }
            QVERIFY(!shared.lastKelvedAt());
            break;
        case KeepIdea::Outcome::Failed:
            QVERIFY(result.errorMessage && result.errorMessage->startsWith(QString::fromUtf16(u"Couldn’t keep that idea. ")));
            QCOMPARE(repo.head(), ideaTip);
            QVERIFY(!shared.lastKelvedAt());
            break;
        }
        if (fault == Fault::BringBackKilled) { // "Pick back up" brings the paused work back whole
            const auto picked = runTask(GitService::restoreStash(repo.path(), *result.aside.stash));
            QVERIFY(picked.ok());
            QCOMPARE(repo.missingFromFolder(work), std::nullopt);
            QCOMPARE(repo.stashHashes(), stashesBefore);
        }
        if (outcome != KeepIdea::Outcome::Conflict)
            return;

        // Nothing else starts while the merge waits: a second keep changes nothing and says why.
        const QString mergeBase = repo.head();
        const auto again = runTask(KeepIdea::run(job));
        QVERIFY(again.ok());
        QCOMPARE(again.value->outcome, KeepIdea::Outcome::Failed);
        QCOMPARE(again.value->errorMessage,
                 QString::fromUtf16(u"Couldn’t keep that idea. ") + GitError::mergeUnfinished().errorDescription());
        QCOMPARE(repo.head(), mergeBase);
        QVERIFY(repo.mergeInProgress());
        QCOMPARE(repo.stashHashes(), stashesAfter);
        QVERIFY(!shared.watcher->isPaused());

        // Going back after the conflict: to the idea the keep began on, even once the watcher shows main.
        shared.refresh();
        QCOMPARE(shared.watcher->currentBranch(), QStringLiteral("main"));
        const auto back = runTask(KeepIdea::abortAndGoBack(job, result.conflict));
        QVERIFY(back.ok());
        QVERIFY(back.value->aborted);
        QVERIFY(back.value->workBack);
        shared.settle();
        QCOMPARE(repo.currentBranch(), QStringLiteral("idea/new-home-page"));
        QCOMPARE(repo.head(), ideaTip);
        QVERIFY(!repo.mergeInProgress());
        QCOMPARE(repo.missingFromFolder(work), std::nullopt);
        QCOMPARE(repo.stashHashes(), stashesBefore);
        QCOMPARE(shared.watcher->hasStashedWork(), olderStash);
        QVERIFY(!shared.watcher->isPaused());
        shared.refresh();
        QCOMPARE(shared.watcher->currentBranch(), QStringLiteral("idea/new-home-page"));
        QCOMPARE(shared.watcher->branchSwitchNotice(), std::nullopt);
        // A switch made outside the application is still told.
        repo.git({QStringLiteral("stash"), QStringLiteral("push"), QStringLiteral("-u")});
        repo.switchTo(QStringLiteral("main"));
        shared.refresh();
        QVERIFY(shared.watcher->branchSwitchNotice());
    }

    // A conflict's way back that can't bring the work back leaves it whole in its entry, with the banner on.
    void goingBackWithoutTheWork()
    {
        ConflictedKeep keep;
        ProjectRepo& repo = keep.repo;
        QCOMPARE(keep.result.outcome, KeepIdea::Outcome::Conflict);
        repo.write(QStringLiteral("draft.md"), "someone else's draft\n"); // where the work's new file goes

        const auto back = runTask(KeepIdea::abortAndGoBack(keep.job, keep.result.conflict));
        QVERIFY(back.value->aborted);
        QVERIFY(!back.value->workBack);
        keep.shared->settle();
        QCOMPARE(repo.stashHashes(), QStringList{*keep.result.aside.stash});
        QCOMPARE(repo.missingFromStash(*keep.result.aside.stash, typicalWork()), std::nullopt);
        QCOMPARE(repo.currentBranch(), QStringLiteral("idea/new-home-page"));
        QCOMPARE(repo.git({QStringLiteral("status"), QStringLiteral("--porcelain")}), QStringLiteral("?? draft.md"));
        QCOMPARE(repo.read(QStringLiteral("draft.md")), QByteArray("someone else's draft\n"));
        QVERIFY(keep.shared->watcher->hasStashedWork());
    }

    // A keep whose conflicts are resolved ends as a keep: "Keep idea: …" on main, and the idea is gone. Any other
    // merge is recorded with the given message and its branch stays.
    void resolvedConflictFinishesTheKeep()
    {
        ConflictedKeep keep;
        ProjectRepo& repo = keep.repo;
        QCOMPARE(keep.result.outcome, KeepIdea::Outcome::Conflict);
        runTask(GitService::resolveConflict(QStringLiteral("conflict.txt"), ConflictStrategy::KeepTheirs, repo.path()));

        const auto finished = runTask(KeepIdea::finishMerge(QStringLiteral("Fixed it"), repo.path()));
        QVERIFY(finished.ok());
        QVERIFY(!repo.mergeInProgress());
        QCOMPARE(repo.currentBranch(), QStringLiteral("main"));
        QCOMPARE(repo.subject(), QStringLiteral("Keep idea: new-home-page"));
        QCOMPARE(repo.git({QStringLiteral("rev-parse"), QStringLiteral("HEAD^2")}), keep.ideaTip);
        QCOMPARE(repo.git({QStringLiteral("branch"), QStringLiteral("--list"), QStringLiteral("idea/*")}), QString());
        QCOMPARE(repo.read(QStringLiteral("conflict.txt")), QByteArray("the idea's line\n"));

        ProjectRepo other;
        other.makeConflict();
        runTask(GitService::resolveConflict(QStringLiteral("conflict.txt"), ConflictStrategy::KeepMine, other.path()));
        QVERIFY(runTask(KeepIdea::finishMerge(QStringLiteral("Fixed it"), other.path())).ok());
        QCOMPARE(other.subject(), QStringLiteral("Fixed it"));
        QCOMPARE(other.git({QStringLiteral("branch"), QStringLiteral("--list"), QStringLiteral("theirs")}),
                 QStringLiteral("  theirs"));
    }

    // git stopped while switching back to the idea: main's files as they were (nothing of the idea's left
    // beside them), the work whole in its entry, and the sentence says where the project is and how to go on.
    // The switch writes conflict.txt, idea.txt and page.txt in that order.
    void goingBackStoppedMidSwitch_data()
    {
        QTest::addColumn<int>("write");
        QTest::newRow("before it writes") << 0;
        QTest::newRow("at its second write") << 2;
        QTest::newRow("at its third write") << 3;
    }
    void goingBackStoppedMidSwitch()
    {
        QFETCH(int, write);
        ConflictedKeep keep;
        ProjectRepo& repo = keep.repo;
        QCOMPARE(keep.result.outcome, KeepIdea::Outcome::Conflict);
        const QString mainTree = repo.tree(QStringLiteral("main"));
        repo.git({QStringLiteral("merge"), QStringLiteral("--abort")});
        const QMap<QString, QByteArray> mainFiles = repo.files();
        QVERIFY(!repo.run({QStringLiteral("merge"), QStringLiteral("--no-ff"), QStringLiteral("idea/new-home-page")}).ok());
        QVERIFY(repo.mergeInProgress());
        if (write == 0)
            repo.killGitAt(" switch .*idea/new-home-page");
        else
            repo.killGitAtWrite(" switch .*idea/new-home-page", write);

        const auto back = runTask(KeepIdea::abortAndGoBack(keep.job, keep.result.conflict));
        QVERIFY(back.value->aborted);
        QVERIFY(!back.value->workBack);
        QCOMPARE(back.value->notBackOnIdea, KeepIdea::notBackOnIdeaSentence.arg(QStringLiteral("New Home Page"))
                                                + u' ' + KeepIdea::workPausedSentence);
        keep.shared->settle();
        QVERIFY(!repo.mergeInProgress());
        QVERIFY(!repo.indexLocked());
        QCOMPARE(repo.currentBranch(), QStringLiteral("main"));
        QCOMPARE(repo.git({QStringLiteral("status"), QStringLiteral("--porcelain")}), QString());
        QCOMPARE(repo.files(), mainFiles);
        QCOMPARE(repo.tree(QStringLiteral("HEAD")), mainTree);
        QCOMPARE(repo.stashHashes(), QStringList{*keep.result.aside.stash});
        QCOMPARE(repo.missingFromStash(*keep.result.aside.stash, typicalWork()), std::nullopt);
        QVERIFY(keep.shared->watcher->hasStashedWork());
    }

    // An abort that fails leaves the merge, the work's entry and the way back as they were, and says so.
    void failedAbort()
    {
        ConflictedKeep keep;
        ProjectRepo& repo = keep.repo;
        QCOMPARE(keep.result.outcome, KeepIdea::Outcome::Conflict);
        repo.heldIndexLock(); // another program holds the index

        const auto back = runTask(KeepIdea::abortAndGoBack(keep.job, keep.result.conflict));
        QVERIFY(!back.value->aborted);
        QVERIFY(!back.value->workBack);
        QVERIFY(repo.mergeInProgress());
        QCOMPARE(repo.currentBranch(), QStringLiteral("main"));
        QCOMPARE(repo.stashHashes(), QStringList{*keep.result.aside.stash});
        QCOMPARE(repo.missingFromStash(*keep.result.aside.stash, typicalWork()), std::nullopt);
        QVERIFY(!keep.shared->watcher->isPaused());
    }

    // The notice of the switch to the idea ends with a keep that leaves it; a keep that stays on it keeps it.
    void leavingTheIdeaEndsItsNotice_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QString>("branchAfter");
        QTest::newRow("kept") << Fault::None << QStringLiteral("main");
        QTest::newRow("merge refused") << Fault::MergeRefused << QStringLiteral("idea/new-home-page");
    }
    void leavingTheIdeaEndsItsNotice()
    {
        QFETCH(Fault, fault);
        QFETCH(QString, branchAfter);
        ProjectRepo repo;
        repo.copyFrom(historyFor(fault));
        repo.switchTo(QStringLiteral("main"));
        Shared shared(repo);
        repo.switchTo(QStringLiteral("idea/new-home-page")); // as the idea sheet leaves it
        shared.refresh();
        const std::optional<QString> notice = shared.watcher->branchSwitchNotice();
        QCOMPARE(notice, FolderWatcher::branchSwitchNotice(QStringLiteral("main"), QStringLiteral("idea/new-home-page")));
        if (fault == Fault::MergeRefused)
            repo.git({QStringLiteral("config"), QStringLiteral("--global"), QStringLiteral("merge.verifySignatures"),
                      QStringLiteral("true")});
        // The person's own setting: git ignores the folder's.
        const auto ownSetting = qScopeGuard([&repo] {
            repo.run({QStringLiteral("config"), QStringLiteral("--global"), QStringLiteral("--unset"),
                      QStringLiteral("merge.verifySignatures")});
        });

        const KeepIdea::Job job{shared.project.id, repo.path(), QPointer(shared.watcher.get()),
                                QPointer(shared.store.get())};
        QVERIFY(runTask(KeepIdea::run(job)).ok());
        shared.settle();
        shared.refresh();
        QCOMPARE(shared.watcher->currentBranch(), branchAfter);
        QCOMPARE(shared.watcher->branchSwitchNotice(), branchAfter == QStringLiteral("main") ? std::nullopt : notice);
    }

private:
    // The history a fault needs, built for the first row that needs it.
    const ProjectRepo& historyFor(Fault fault)
    {
        switch (fault) {
        case Fault::Conflict:
        case Fault::MainMissing:
        case Fault::WorkCantComeBack:
        case Fault::IgnoredInTheWay:
        case Fault::SwitchStopped:
        case Fault::UntrackedMainHas:
            break;
        default:
            fault = Fault::None;
        }
        std::unique_ptr<ProjectRepo>& repo = m_templates[fault];
        if (!repo) {
            repo = std::make_unique<ProjectRepo>();
            makeHistory(*repo, fault);
        }
        return *repo;
    }

    std::map<Fault, std::unique_ptr<ProjectRepo>> m_templates;
};

QTEST_GUILESS_MAIN(TestKeepIdeaFlow)
#include "test_keepidea_flow.moc"
