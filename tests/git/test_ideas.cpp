/*
 * Runs the idea and branch operations of GitService on real repositories and checks what git holds
 * afterwards: the branch, the commits and refs, the working files and the kind of error. Every
 * test builds its own Repo, so no repository state passes from one test to the next. await takes
 * the result of an operation that should succeed, while failureOf takes the GitError of one that
 * should fail and is empty when there was none. Direct git commands through Repo set up states
 * that the operations under test then meet. The later tests cover what guards them: files in the
 * way, unfinished operations, the recorded place and the index lock.
 */
#include "IdeasTestSupport.h"
#include "git/GitCompare.h"
#include "git/GitEditions.h"
#include "git/GitFolderPlace.h"
#include "git/GitGuards.h"
#include "git/GitIdeas.h"
#include "git/GitSafety.h"
#include "git/GitSnapshot.h"
#include "git/GitWorkAside.h"
#include "support/Waits.h"

#include <QProcess>
#include <QtTest>

using namespace IdeasTest;

// Qt Test finds the private slots by name. A slot ending in _data fills the table for the slot
// without that ending, which then runs once for each row.
class IdeaOperationsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs once before the first test, so the process is set up before any Repo starts git.
    void initTestCase() { TestEnv::isolateProcess(); }

    void tryIdeaStartsSlugBranch_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("branch");
        // Letters go to lower case, spaces become hyphens and the "!" is dropped, which gives
        // "my-great-idea".
        QTest::newRow("punctuation") << "My Great Idea!" << "idea/my-great-idea";
        // A name with no usable character still needs a branch, so the slug falls back to
        // "experiment".
        QTest::newRow("nothing left") << "!!!" << "idea/experiment";
        // Accented letters count as letters: they stay as they are and are not reduced to ASCII or
        // dropped.
        QTest::newRow("accents") << u8"Café crème" << u8"idea/café-crème";
    }

    // Starting an idea creates a branch at the current commit and makes no commit of its own, so
    // HEAD still equals main. The unsaved edit has to come along untouched; saving it or putting
    // it aside on the way would fail one of the last two checks.
    void tryIdeaStartsSlugBranch()
    {
        QFETCH(QString, name);
        QFETCH(QString, branch);
        Repo repo;
        repo.write("README.md", "unsaved edit\n");
        await(GitService::tryIdea(name, repo.path()));
        QCOMPARE(repo.currentBranch(), branch);
        QCOMPARE(repo.revParse("HEAD"), repo.revParse("main"));
        QCOMPARE(repo.read("README.md"), QByteArray("unsaved edit\n"));
    }

    void tryIdeaRefusesTakenName()
    {
        Repo repo;
        repo.git({"branch", "idea/dark-mode"});
        // "Dark mode" gives the slug "dark-mode", which is taken. The slug is a valid name, so the
        // error is CommandFailed rather than InvalidInput, and the folder stays on main.
        const auto failure = failureOf(GitService::tryIdea("Dark mode", repo.path()));
        QVERIFY(failure);
        QCOMPARE(failure->kind(), GitError::Kind::CommandFailed);
        QCOMPARE(repo.currentBranch(), QString("main"));
    }

    void mainBranchName_data()
    {
        QTest::addColumn<QString>("initialBranch");
        QTest::addColumn<QString>("otherBranch");
        QTest::addColumn<QString>("expected");
        QTest::newRow("main") << "main" << "" << "main";
        QTest::newRow("master") << "master" << "" << "master";
        // The repository starts on "master" and gains "main" as a second branch. "main" wins
        // although it is not the current branch.
        QTest::newRow("both") << "master" << "main" << "main";
        // "trunk" is not recognised as a main branch. The answer is then "master", even though no
        // branch of that name exists here, so a caller can't take the result as proof that the
        // branch exists.
        QTest::newRow("neither") << "trunk" << "" << "master";
    }

    void mainBranchName()
    {
        QFETCH(QString, initialBranch);
        QFETCH(QString, otherBranch);
        QFETCH(QString, expected);
        Repo repo(initialBranch);
        // An empty name stands for no second branch.
        if (!otherBranch.isEmpty())
            repo.git({"branch", otherBranch});
        QCOMPARE(await(GitService::mainBranchName(repo.path())), expected);
    }

    void keepIdeaMergesWithCommit()
    {
        Repo repo;
        // The idea branch is still checked out when keepIdea is called below, so keepIdea has to
        // go to main itself before it merges.
        await(GitService::tryIdea("My Great Idea!", repo.path()));
        repo.write("idea.txt", "the idea\n");
        repo.commit("Add the idea");

        // The main branch has not moved, so only --no-ff makes this a merge commit.
        await(GitService::keepIdea("idea/my-great-idea", repo.path()));
        QCOMPARE(repo.currentBranch(), QString("main"));
        QCOMPARE(repo.parentCount(), 2);
        // The subject is built from the branch name without "idea/", not from the name the person
        // typed.
        QCOMPARE(repo.subject(), QString("Keep idea: my-great-idea"));
        QCOMPARE(repo.read("idea.txt"), QByteArray("the idea\n"));
        // Keeping an idea leaves its branch in place; removing it is a separate call. That call
        // works here because keepIdea has left the folder on main, and git won't delete the branch
        // that is checked out.
        QVERIFY(repo.hasBranch("idea/my-great-idea"));

        await(GitService::deleteBranch("idea/my-great-idea", repo.path()));
        QVERIFY(!repo.hasBranch("idea/my-great-idea"));
    }

    // A tag may carry the idea's or the main branch's name: every step still takes the branches.
    void tagsNamedLikeBranches()
    {
        Repo repo;
        const QString start = repo.revParse("HEAD");
        await(GitService::tryIdea("My", repo.path()));
        repo.write("idea.txt", "the idea\n");
        repo.commit("Add the idea");
        const QString ideaTip = repo.revParse("HEAD");
        repo.git({"switch", "-q", "main"});
        repo.write("main.txt", "main moves on\n");
        repo.commit("Main moves on");
        // The tags are crossed: "idea/my" marks the tip of main and "main" marks the tip of the
        // idea. Git prefers a tag to a branch when a short name fits both, so a merge given the
        // bare name "idea/my" would find main's own tip and have nothing to merge.
        repo.git({"tag", "idea/my", "main"});
        repo.git({"tag", "main", ideaTip});

        // If just one of the two names were read as its tag, both sides would be the same commit
        // and the fork point would be a tip instead of the start. The result is a short id, hence
        // the first 7 characters.
        QCOMPARE(await(GitService::forkPoint("idea/my", repo.path())), start.left(7));
        await(GitService::keepIdea("idea/my", repo.path()));
        QCOMPARE(repo.currentBranch(), QString("main"));
        QCOMPARE(repo.parentCount(), 2);
        // The second parent of a merge is the side that was merged in, so this shows that the
        // branch was taken and not the tag.
        QCOMPARE(repo.revParse("HEAD^2"), ideaTip);
        QCOMPARE(repo.read("idea.txt"), QByteArray("the idea\n"));
    }

    // The prefix is dropped wherever it occurs in the name, not just at the front: "idea/x/idea/y"
    // becomes "x/y".
    void keepIdeaMessageDropsEveryIdeaPrefix()
    {
        Repo repo;
        repo.git({"switch", "-q", "-c", "idea/x/idea/y"});
        repo.write("y.txt", "y\n");
        repo.commit("y");
        await(GitService::keepIdea("idea/x/idea/y", repo.path()));
        QCOMPARE(repo.subject(), QString("Keep idea: x/y"));
    }

    // Tossing an idea is two calls, and their order matters: the folder must leave the branch
    // before git will delete it. The commit on it was not merged anywhere, so deleteBranch has to
    // accept unmerged work as well.
    void tossIdea()
    {
        Repo repo;
        await(GitService::tryIdea("Scratch", repo.path()));
        repo.write("scratch.txt", "never kept\n");
        repo.commit("Scratch work");

        await(GitService::switchBranch("main", repo.path()));
        await(GitService::deleteBranch("idea/scratch", repo.path()));
        QCOMPARE(repo.currentBranch(), QString("main"));
        QVERIFY(!repo.hasBranch("idea/scratch"));
        QVERIFY(!repo.exists("scratch.txt"));
    }

    void deletingCurrentBranchFails()
    {
        Repo repo;
        // "main" is a valid name, so it passes the name check and the refusal comes from the
        // command, as the branch is checked out.
        const auto failure = failureOf(GitService::deleteBranch("main", repo.path()));
        QVERIFY(failure);
        QCOMPARE(failure->kind(), GitError::Kind::CommandFailed);
        QVERIFY(repo.hasBranch("main"));
    }

    void rejectedBranchNames_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("name");
        // Four operations times eight names make 32 rows. Each name would mean something else to
        // git or is no legal branch name: "-D" reads as an option, "main..x" as a range, "@{-1}"
        // as the previous branch and "other@{1}" as an older position of "other".
        for (const char* operation : {"keep", "merge", "delete", "switch"}) {
            for (const char* name : {"-D", "main..x", "a b", "", "x.lock", "@{-1}", "HEAD", "other@{1}"})
                QTest::newRow(qPrintable(QString("%1 '%2'").arg(operation, name))) << operation << name;
        }
    }

    void rejectedBranchNames()
    {
        QFETCH(QString, operation);
        QFETCH(QString, name);
        Repo repo;
        repo.git({"branch", "other"});
        // "@{-1}" then names "other", which holds a commit that main lacks.
        repo.git({"switch", "-q", "other"});
        // This second entry in the log of "other" is also what lets "other@{1}" resolve: it names
        // the branch as it was before this commit. Without it that row would fail for want of a
        // target.
        repo.git({"commit", "-q", "--allow-empty", "-m", "not merged"});
        repo.git({"switch", "-q", "main"});
        // Lists each ref with its object id, so a branch that was created, moved or deleted by a
        // name that slipped through shows up in the comparison below.
        const QString before = repo.git({"for-each-ref"});
        std::optional<GitError> failure;
        if (operation == "keep")
            failure = failureOf(GitService::keepIdea(name, repo.path()));
        else if (operation == "merge")
            failure = failureOf(GitService::mergeIdea(name, repo.path()));
        else if (operation == "delete")
            failure = failureOf(GitService::deleteBranch(name, repo.path()));
        else
            failure = failureOf(GitService::switchBranch(name, repo.path()));
        QVERIFY(failure);
        // InvalidInput tells a name turned down by the check from one that a git command failed
        // on, which would be CommandFailed.
        QCOMPARE(failure->kind(), GitError::Kind::InvalidInput);
        QCOMPARE(failure->text(), QString("Invalid branch name"));
        QCOMPARE(repo.git({"for-each-ref"}), before);
        QCOMPARE(repo.currentBranch(), QString("main"));
    }

    // A branch named like a tracked file: switching must never restore the file over the user's edits.
    void switchingNeverRestoresAFile()
    {
        Repo repo;
        repo.write("README.md", "my unsaved words\n");

        // No branch of that name yet: the switch fails and the file keeps its edits.
        const auto failure = failureOf(GitService::switchBranch("README.md", repo.path()));
        QVERIFY(failure);
        QCOMPARE(failure->kind(), GitError::Kind::CommandFailed);
        // git checkout given a name that is no branch but a tracked file takes it as a path and
        // writes the committed text back. The edit would be gone here.
        QCOMPARE(repo.read("README.md"), QByteArray("my unsaved words\n"));
        QCOMPARE(repo.currentBranch(), QString("main"));

        // With such a branch, the folder switches to it and the edits come along.
        repo.git({"branch", "README.md"});
        await(GitService::switchBranch("README.md", repo.path()));
        QCOMPARE(repo.currentBranch(), QString("README.md"));
        // The new branch starts at main's commit, so README.md is the same in both and git can
        // carry the edit over.
        QCOMPARE(repo.read("README.md"), QByteArray("my unsaved words\n"));
    }

    void switchRefusesToOverwriteUnsavedWork()
    {
        Repo repo;
        repo.git({"switch", "-q", "-c", "other"});
        repo.write("README.md", "other\n");
        repo.commit("Other README");
        repo.git({"switch", "-q", "main"});
        // README.md now differs between the two branches and also has an unsaved edit, so git
        // can't switch without losing the edit and refuses.
        repo.write("README.md", "unsaved\n");
        const auto failure = failureOf(GitService::switchBranch("other", repo.path()));
        QVERIFY(failure);
        QCOMPARE(failure->kind(), GitError::Kind::CommandFailed);
        QCOMPARE(repo.read("README.md"), QByteArray("unsaved\n"));
    }

    // Both branches change README.md after the fork, so keepIdea stops halfway. It leaves the
    // merge open instead of undoing it, which lets the caller choose between resolving and
    // aborting.
    void abortMergeAfterConflict()
    {
        Repo repo;
        await(GitService::tryIdea("Rewrite", repo.path()));
        repo.write("README.md", "idea version\n");
        repo.commit("Idea README");
        repo.git({"switch", "-q", "main"});
        repo.write("README.md", "main version\n");
        repo.commit("Main README");
        const QString mainTip = repo.revParse("HEAD");

        const auto failure = failureOf(GitService::keepIdea("idea/rewrite", repo.path()));
        QVERIFY(failure);
        QCOMPARE(failure->kind(), GitError::Kind::CommandFailed);
        // The error text has to carry git's own report of the conflict, not just the fact that the
        // command failed.
        QVERIFY2(failure->text().contains("CONFLICT"), qPrintable(failure->text()));
        QVERIFY(repo.mergeInProgress());

        await(GitService::abortMerge(repo.path()));
        QVERIFY(!repo.mergeInProgress());
        // Aborting brings back main's commit, its file and an empty status; no half-merged state
        // may stay behind.
        QCOMPARE(repo.revParse("HEAD"), mainTip);
        QCOMPARE(repo.read("README.md"), QByteArray("main version\n"));
        QCOMPARE(repo.git({"status", "--porcelain"}), QString());

        // Nothing left to abort.
        QVERIFY(failureOf(GitService::abortMerge(repo.path())));
    }

    // "other" tracks local.cfg, build/out.js, notes.txt and docs/guide.md; main keeps the first two out of its
    // history and lacks the others. What the person has at those paths decides whether going to "other" would
    // replace a file of theirs.
    void filesInTheWay_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("bytes"); // empty: a symbolic link
        QTest::addColumn<QString>("inTheWay"); // empty: nothing is
        QTest::newRow("own copy") << "local.cfg" << QByteArray("mine\n") << "local.cfg";
        // The file is ignored and already has the bytes that "other" would write, so replacing it
        // loses nothing.
        QTest::newRow("same bytes") << "local.cfg" << QByteArray("theirs\n") << "";
        // Git can report an ignored folder as one entry, "build/", so the check has to find the
        // single file inside it.
        QTest::newRow("inside an ignored folder") << "build/out.js" << QByteArray("mine\n") << "build/out.js";
        // The link points to README.md, but it is the link itself that would be replaced, so it
        // counts as the person's file.
        QTest::newRow("a link") << "local.cfg" << QByteArray() << "local.cfg";
        QTest::newRow("ignored, not in the revision") << "other.log" << QByteArray("mine\n") << "";
        QTest::newRow("untracked, not in the revision") << "draft.txt" << QByteArray("mine\n") << "";
        QTest::newRow("untracked, the revision has it") << "notes.txt" << QByteArray("mine\n") << "notes.txt";
        // git refuses to write over it, and put aside it could never come back
        QTest::newRow("untracked, the revision has the same bytes") << "notes.txt" << QByteArray("notes\n") << "notes.txt";
        // The folder docs/ can't be made while a file has its name. The error therefore names
        // "docs", the path that has to move, and not docs/guide.md.
        QTest::newRow("a file where the revision has a folder") << "docs" << QByteArray("mine\n") << "docs";
    }
    void filesInTheWay()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, inTheWay);
        Repo repo;
        repo.git({"switch", "-q", "-c", "other"});
        repo.write("local.cfg", "theirs\n");
        repo.write("build/out.js", "built\n");
        repo.write("notes.txt", "notes\n");
        repo.write("docs/guide.md", "guide\n");
        repo.commit("Other");
        repo.git({"switch", "-q", "main"});
        // The ignore rules arrive after "other" is committed and on main alone, so local.cfg and
        // build/out.js are ordinary tracked files there and ignored ones here.
        repo.commitFile(".gitignore", "local.cfg\nbuild/\n*.log\n", "Ignore");
        if (bytes.isEmpty())
            QVERIFY(QFile::link(repo.filePath("README.md"), repo.filePath(path)));
        else
            repo.write(path, bytes);

        const auto failure = failureOf(GitService::refuseInTheWay({"main", "other"}, repo.path()));
        // There must be an error exactly when the row names a path, and its text is then that path
        // and nothing more.
        QCOMPARE(failure.has_value(), !inTheWay.isEmpty());
        if (failure) {
            QCOMPARE(failure->kind(), GitError::Kind::FileInTheWay);
            QCOMPARE(failure->text(), inTheWay);
        }
    }

    // A switch leaves an ignored file alone (git refuses); a merge, which git would let replace it, looks first.
    void switchAndMergeNeverReplaceIgnoredFiles()
    {
        Repo repo;
        repo.git({"switch", "-q", "-c", "idea/settings"});
        repo.commitFile("local.cfg", "the idea's\n", "Settings");
        repo.git({"switch", "-q", "main"});
        repo.commitFile(".gitignore", "local.cfg\n", "Ignore");
        // The idea tracks local.cfg while main ignores it, so this file does not show in main's
        // status, yet it sits where the idea's file would go.
        repo.write("local.cfg", "mine\n");

        const auto switched = failureOf(GitService::switchBranch("idea/settings", repo.path()));
        QVERIFY(switched);
        QCOMPARE(switched->errorDescription(),
                 QString::fromUtf16(u"Your files “local.cfg” would be replaced. Move them out of your project folder, "
                                    u"then try again."));
        QCOMPARE(repo.currentBranch(), QString("main"));

        // The folder is still on main, so this tries to merge the same branch over the same file.
        // The check comes before the merge starts, which is why no merge is open afterwards.
        const auto merged = failureOf(GitService::mergeIdea("idea/settings", repo.path()));
        QVERIFY(merged);
        QCOMPARE(merged->kind(), GitError::Kind::FileInTheWay);
        QVERIFY(!repo.mergeInProgress());
        QCOMPARE(repo.revParse("HEAD^{tree}"), repo.revParse("main^{tree}"));
        QCOMPARE(repo.read("local.cfg"), QByteArray("mine\n"));
    }

    // A rebase, cherry-pick, revert or bisect started in a terminal and not finished stops a snapshot, putting
    // work aside and every switch, as an unfinished merge does.
    void unfinishedOperations_data()
    {
        QTest::addColumn<QString>("script"); // run in the repository, on main with "theirs" beside it
        QTest::addColumn<QString>("command");
        // sed changes "pick" to "edit" in the list of steps, so the rebase stops at the last
        // commit without any conflict.
        QTest::newRow("rebase stopped to edit")
            << "GIT_SEQUENCE_EDITOR='sed -i s/^pick/edit/' git rebase -q -i HEAD~1" << "rebase";
        QTest::newRow("rebase with a conflict") << "git rebase -q theirs" << "rebase";
        QTest::newRow("cherry-pick with a conflict") << "git cherry-pick theirs" << "cherry-pick";
        // The newer commit rewrites conflict.txt as well, so undoing the commit below it overlaps
        // and the revert stops.
        QTest::newRow("revert with a conflict")
            << "echo again > conflict.txt; git commit -qam Again; git revert --no-edit HEAD~1"
            << "revert";
        // Starting is enough: no commit has been marked good or bad yet.
        QTest::newRow("bisect") << "git bisect start" << "bisect";
    }
    void unfinishedOperations()
    {
        QFETCH(QString, script);
        QFETCH(QString, command);
        Repo repo;
        repo.makeConflict();
        // makeConflict leaves a merge open. It is aborted so that the script meets no merge, while
        // "theirs" stays there to conflict with.
        await(GitService::abortMerge(repo.path()));
        // The brackets let the redirection cover a script of several commands, and "|| true"
        // accepts the failing exit code that a stopped operation gives.
        repo.sh(QStringLiteral("(") + script + QStringLiteral(") >/dev/null 2>&1 || true"));
        QCOMPARE(GitService::unfinishedOperation(repo.path()), std::optional<QString>(command));
        // An untracked file gives the operations something they could save or carry off. It is
        // written before the status is taken, so the comparison at the end covers it.
        repo.write("draft.md", "draft\n");
        const QString head = repo.revParse("HEAD");
        const QString status = repo.git({"status", "--porcelain"});
        const auto saved = failureOf(GitService::commitSnapshot("Kelve", {}, repo.path()));
        const auto aside = failureOf(GitService::putWorkAside("Paused", repo.path()));
        const auto switched = failureOf(GitService::switchEdition("theirs", repo.path()));
        // All three calls must be turned down before they touch anything, and each message has to
        // name the git command that is unfinished.
        for (const std::optional<GitError>& failure : {saved, aside, switched}) {
            QVERIFY(failure);
            QCOMPARE(failure->kind(), GitError::Kind::OperationUnfinished);
            QVERIFY2(failure->errorDescription().contains(QStringLiteral("git ") + command), qPrintable(failure->errorDescription()));
        }
        QCOMPARE(repo.revParse("HEAD"), head);
        QCOMPARE(repo.git({"status", "--porcelain"}), status);
        QCOMPARE(repo.read("draft.md"), QByteArray("draft\n"));
    }

    // The way back returns each recorded path to its recorded bytes, or to no file: a file git emptied or cut
    // short is put back whatever the record held, and only bytes that are the start of no version stay as the
    // person's. "other" changes f.txt and adds new.txt; the person may have an unsaved edit of f.txt.
    void wayBackToTheRecord_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("edited");     // an unsaved edit of f.txt before the step
        QTest::addColumn<QByteArray>("found"); // what the stopped step left at the path
        QTest::addColumn<bool>("recordWins");
        const QByteArray edit("my unsaved edit of f\n");
        const QByteArray target("the other version of f, longer\n");
        QTest::newRow("HEAD's file emptied") << "f.txt" << false << QByteArray() << true;
        // The first 7 bytes are "the oth", the start of the version being written, so they count
        // as git's leftovers and main's text returns.
        QTest::newRow("HEAD's file cut short") << "f.txt" << false << target.left(7) << true;
        QTest::newRow("HEAD's file, target written whole") << "f.txt" << false << target << true;
        QTest::newRow("edited file emptied") << "f.txt" << true << QByteArray() << true;
        // "my un" is the start of the person's own edit. The recorded edit comes back in full, not
        // the version from HEAD.
        QTest::newRow("edited file, its own bytes cut short") << "f.txt" << true << edit.left(5) << true;
        QTest::newRow("new file emptied") << "new.txt" << false << QByteArray() << true;
        QTest::newRow("new file cut short") << "new.txt" << false << QByteArray("new f") << true;
        // These bytes begin none of the known versions, so someone must have typed them. They
        // stay, and the return reports false.
        QTest::newRow("changed by the person meanwhile") << "f.txt" << false << QByteArray("typed meanwhile\n") << false;
    }
    void wayBackToTheRecord()
    {
        QFETCH(QString, path);
        QFETCH(bool, edited);
        QFETCH(QByteArray, found);
        QFETCH(bool, recordWins);
        Repo repo;
        repo.commitFile("f.txt", "f as main has it\n", "F");
        repo.git({"switch", "-q", "-c", "other"});
        repo.write("f.txt", "the other version of f, longer\n");
        repo.write("new.txt", "new file\n");
        repo.commit("Other");
        repo.git({"switch", "-q", "main"});
        if (edited)
            repo.write("f.txt", "my unsaved edit of f\n");
        // Holds the files as they are before the step, with the unsaved edit if the row has one.
        // new.txt is absent, so a successful return has to remove it, not just empty it.
        const QMap<QString, QByteArray> before = repo.files();
        const QString index = repo.git({"ls-files", "-s"});
        // The record must be taken before the file is damaged. It is given "other", the branch the
        // step was heading for, whose versions of the files explain the bytes found later.
        const GitService::FolderPlace place = await(GitService::recordPlace({"other"}, repo.path()));

        repo.write(path, found); // as a stopped git left it
        const bool back = await(GitService::returnToPlace(place, repo.path()));
        QCOMPARE(back, recordWins);
        // The index and the branch must match the record in both outcomes, even when the person's
        // bytes are left in the folder.
        QCOMPARE(repo.git({"ls-files", "-s"}), index);
        QCOMPARE(repo.currentBranch(), QString("main"));
        if (recordWins) {
            QCOMPARE(repo.files(), before);
        } else {
            QCOMPARE(repo.read(path), found);
        }
    }

    // Nothing but resolving or aborting starts while a merge waits; the index lock of a git that was stopped
    // goes once no git runs in the folder.
    void preparingTheFolder()
    {
        Repo repo;
        repo.makeConflict();
        const auto failure = failureOf(GitService::switchEdition("theirs", repo.path()));
        QVERIFY(failure);
        // An open merge has its own kind, apart from the OperationUnfinished of a rebase or
        // revert, and it stays open after the refusal.
        QCOMPARE(failure->kind(), GitError::Kind::MergeUnfinished);
        QVERIFY(repo.mergeInProgress());
        await(GitService::abortMerge(repo.path()));

        repo.write(".git/index.lock", "");
        QProcess git; // a git that runs in the folder until its input ends
        git.setWorkingDirectory(repo.path());
        git.start("git", {"hash-object", "--stdin"});
        QVERIFY(git.waitForStarted());
        // Polls, because the process may take a moment to show up as running in this folder.
        QTRY_VERIFY_WITH_TIMEOUT(GitService::gitRunsIn(repo.path()), TestSupport::gitWaitMs);
        // The match is on the folder git runs in, so a folder inside it does not count.
        QVERIFY(!GitService::gitRunsIn(repo.filePath(".git")));
        // A time 60 seconds ahead makes the new lock look old. The running git is then what keeps
        // it in place.
        GitService::removeStaleIndexLock(repo.path(), QDateTime::currentDateTimeUtc().addSecs(60));
        QVERIFY(repo.exists(".git/index.lock"));
        GitService::releaseLockOfStoppedGit(repo.path());
        QVERIFY(repo.exists(".git/index.lock"));
        // End of input lets hash-object finish, which removes the first reason to keep the lock.
        git.closeWriteChannel();
        QVERIFY(git.waitForFinished());
        QVERIFY(!GitService::gitRunsIn(repo.path()));
        GitService::removeStaleIndexLock(repo.path());
        QVERIFY(repo.exists(".git/index.lock")); // written just now
        // Now no git runs and the lock looks old enough. Both must hold before it is removed.
        GitService::removeStaleIndexLock(repo.path(), QDateTime::currentDateTimeUtc().addSecs(60));
        QVERIFY(!repo.exists(".git/index.lock"));
    }
};

// Supplies a main with an event loop but no GUI. The include below it is needed because a class
// with Q_OBJECT is declared in this source file.
QTEST_GUILESS_MAIN(IdeaOperationsTest)
#include "test_ideas.moc"
