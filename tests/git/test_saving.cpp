// Saving, stashing, set-up, tidying and going back, on real repositories.
#include "git/FileSystemError.h"
#include "git/GitError.h"
#include "git/GitIdentity.h"
#include "git/GitRestore.h"
#include "git/GitSafety.h"
#include "git/GitSetup.h"
#include "git/GitSnapshot.h"
#include "git/GitTidy.h"
#include "git/GitWorkAside.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <qcoro/qcorotask.h>

#include "support/AsyncOutcome.h"
#include "support/GitFixture.h"

namespace {

// Git's -z output ends each name with a zero byte, so a split leaves an empty piece at the end,
// which is skipped; no output gives an empty list. Without -z, git would put names with tabs,
// quotes or accents in quotes and escape them, and they would not match the names the tests wrote.
QStringList zeroSeparated(const QString& text)
{
    return text.split(QChar(0), Qt::SkipEmptyParts);
}

// Files in the latest commit, whatever the index or the folder holds. With -r, folders are opened
// up, so names come back as full paths such as "deep/b.log".
QStringList headFiles(const GitFixture& repo)
{
    return zeroSeparated(repo.git({"ls-tree", "-r", "-z", "--name-only", "HEAD"}));
}

QString headSubject(const GitFixture& repo)
{
    return repo.git({"log", "-1", "--format=%s"});
}

// On a repository with no commit yet, rev-list fails and prints nothing to standard output. toInt
// then gives 0, which the set-up test relies on, so this calls run and looks only at the output.
int commitCount(const GitFixture& repo)
{
    return QString::fromUtf8(repo.run({"rev-list", "--count", "HEAD"}).out).trimmed().toInt();
}

// Names whose index entry differs from HEAD. A file taken out of the index but still in HEAD is
// listed too, which is how the untracking test sees its removals.
QStringList staged(const GitFixture& repo)
{
    return zeroSeparated(repo.git({"diff", "--cached", "--name-only", "-z"}));
}

// git in another folder (a nested repository); its standard output.
QString gitIn(const QString& folder, const QStringList& arguments)
{
    const auto result = TestEnv::runProcess("git", arguments, folder);
    // qFail records the failure but does not leave the calling test by itself, so the output,
    // perhaps empty, is still returned and the caller's next check runs on it.
    if (!result.ok())
        QTest::qFail(qPrintable("git " + arguments.join(' ') + ": " + QString::fromUtf8(result.err)), __FILE__,
                     __LINE__);
    return QString::fromUtf8(result.out).trimmed();
}

// Runs a task that is expected to succeed. An error is thrown again out of the test function, so
// an unexpected failure can't pass unnoticed; otherwise the task's value is moved out of the
// outcome and handed over.
template <typename T>
T run(QCoro::Task<T>&& task)
{
    auto outcome = runTask(std::move(task));
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    // A task of type void has no value to move, so this branch must be dropped at compile time for
    // it.
    if constexpr (!std::is_void_v<T>)
        return std::move(*outcome.value);
}

// The GitError a task ended with; nothing when it succeeded.
template <typename T>
std::optional<GitError> failureOf(QCoro::Task<T>&& task)
{
    // The word template is needed because the outcome's type depends on T; without it the compiler
    // would read the angle bracket as a comparison.
    return runTask(std::move(task)).template errorAs<GitError>();
}

// Takes a copy, so the caller's list keeps its order. Sorting is by character code: "." and "*"
// come before letters, and the expected lists in the tests are written in that order.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

} // namespace

// Runs GitService's tasks against real repositories and checks the result with git itself and by
// reading files. A slot ending in _data fills a table, and Qt Test then runs the slot of the same
// name once per row, with QFETCH reading the columns. Tests that touch a repository build their
// own GitFixture, so they share no files; what they do share is the process, its environment and
// the fallback address for commits. Tasks go through run() when they should succeed and mostly
// through failureOf() when they should not.
class SavingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void snapshot_data();
    void snapshot();
    void snapshotWithNothingToSave();
    void failedUnstageCommitsNothing();
    void noSnapshotWhileUnmerged();
    void nestedRepositories();
    void lockedIndexIsWaitedFor();
    void amendUndoAndEmpty();
    void commitWithoutEmailAddress();
    void commitFilesLeavesOtherStagedWork();
    void untrackingTakesNamesLiterally();
    void stashRoundTrip();
    void treeFilesStayInside_data();
    void treeFilesStayInside();
    void stashWhileTheIndexIsHeld();
    void nothingPutAsideDuringAMerge();
    void pickBackUp_data();
    void pickBackUp();
    void setUpProject();
    void housekeepingQueries();
    void stopSavingIgnorable();
    void stopSavingIgnorableKeepsOtherWork_data();
    void stopSavingIgnorableKeepsOtherWork();
    void stopTracking_data();
    void stopTracking();
    void restoreVersion();
};

// Qt Test calls this once before the first test, so what it sets for the process holds for the
// tests that follow.
void SavingTest::initTestCase()
{
    TestEnv::isolateProcess();
}

void SavingTest::snapshot_data()
{
    QTest::addColumn<QStringList>("changed");
    QTest::addColumn<QStringList>("excluded");
    QTest::addColumn<bool>("firstSnapshot"); // no earlier commit: "base.txt" is new too

    QTest::newRow("nothing excluded") << QStringList{"a.txt", "docs/b.md"} << QStringList{} << false;
    QTest::newRow("excluded key with accents")
        << QStringList{"a.txt", "résumé.pem"} << QStringList{"résumé.pem"} << false;
    // Read as patterns, "a*.txt" would also leave out "ab.txt", and "[x].txt" would leave out
    // "x.txt". Both of those must still reach the commit.
    QTest::newRow("pattern characters are names")
        << QStringList{"a*.txt", "ab.txt", "[x].txt", "x.txt"} << QStringList{"a*.txt", "[x].txt"} << false;
    // Each excluded name can be misread somewhere: "-n" as an option, ":(top)x" as git's path
    // syntax, a leading space by trimming, tab and quote by git's quoting. Only "base.txt" and
    // "ok" may end up in HEAD.
    QTest::newRow("odd names") << QStringList{"-n", " lead", "tab\there", "quote\"d", ":(top)x", "ok"}
                               << QStringList{"-n", " lead", "tab\there", "quote\"d", ":(top)x"} << false;
    // Leaving out a tracked file must not delete it from the commit: HEAD keeps "base.txt" with
    // its earlier text.
    QTest::newRow("tracked file excluded") << QStringList{"base.txt", "new.txt"} << QStringList{"base.txt"} << false;
    // With no HEAD, there is no earlier version to put back in the index, so "b.pem" has to be
    // left out in another way. "base.txt" and "a.txt" are both committed.
    QTest::newRow("first snapshot") << QStringList{"a.txt", "b.pem"} << QStringList{"b.pem"} << true;
}

void SavingTest::snapshot()
{
    QFETCH(QStringList, changed);
    QFETCH(QStringList, excluded);
    QFETCH(bool, firstSnapshot);
    GitFixture repo;
    repo.write("base.txt", "one\n");
    if (!firstSnapshot)
        repo.commit("first");
    // When "base.txt" is among the changed names, this overwrites it, so the folder then differs
    // from what the first commit holds.
    for (const QString& name : changed)
        repo.write(name, name.toUtf8() + " changed\n");

    run(GitService::commitSnapshot("Second", QSet<QString>(excluded.begin(), excluded.end()), repo.path()));

    QCOMPARE(headSubject(repo), QString("Second"));
    QStringList expected;
    for (const QString& name : QStringList{"base.txt"} + changed) {
        // An excluded name is missing from HEAD unless it is "base.txt" and already committed. The
        // last condition drops duplicates: for the row "tracked file excluded" the loop sees
        // base.txt, base.txt, new.txt and expects base.txt, new.txt.
        if ((!excluded.contains(name) || (name == "base.txt" && !firstSnapshot)) && !expected.contains(name))
            expected << name;
    }
    QCOMPARE(sorted(headFiles(repo)), sorted(expected));
    if (!firstSnapshot && excluded.contains("base.txt"))
        QCOMPARE(repo.git({"show", "HEAD:base.txt"}), QString("one"));
    // Left-out files stay on disk, changed and unstaged.
    QCOMPARE(staged(repo), QStringList{});
    for (const QString& name : excluded)
        QCOMPARE(repo.read(name), name.toUtf8() + " changed\n");
}

// Git refuses a commit without changes, and its own words must reach the caller in the error text.
// The wording depends on whether untracked files are lying about, hence the two halves.
void SavingTest::snapshotWithNothingToSave()
{
    GitFixture repo;
    repo.write("a.txt", "a");
    repo.commit("first");
    auto failure = failureOf(GitService::commitSnapshot("Nothing", {}, repo.path()));
    QVERIFY(failure);
    QCOMPARE(failure->kind(), GitError::Kind::CommandFailed);
    QVERIFY2(failure->text().contains("nothing to commit"), qPrintable(failure->text()));

    // The one new file is left out, so the index matches HEAD while an untracked file remains. Git
    // then says "nothing added to commit" instead of "nothing to commit".
    repo.write("b.txt", "b");
    failure = failureOf(GitService::commitSnapshot("All left out", {"b.txt"}, repo.path()));
    QVERIFY(failure);
    QVERIFY2(failure->text().contains("nothing added to commit"), qPrintable(failure->text()));
    QCOMPARE(commitCount(repo), 1);
    QCOMPARE(repo.read("b.txt"), QByteArray("b"));
}

// A save that breaks off between staging and unstaging must leave no trace, neither a commit with
// the key in it nor a changed index. Here a.txt has three versions: "a" in HEAD, "staged by the
// user" in the index and "changed again" on disk. A half-finished save would replace the middle
// one, which exists nowhere else.
void SavingTest::failedUnstageCommitsNothing()
{
    GitFixture repo;
    repo.write("a.txt", "a");
    repo.commit("first");
    repo.write("a.txt", "staged by the user");
    repo.git({"add", "a.txt"});
    repo.write("a.txt", "changed again");
    repo.write("secret.pem", "key");
    // Kept as raw bytes, so the later comparison covers the whole index file and not just the
    // names in it.
    const QByteArray indexBefore = repo.read(".git/index");
    // A branch tip that names no object: staging works, unstaging can't read HEAD.
    const QString tip = repo.git({"rev-parse", "HEAD"}).trimmed();
    repo.write(".git/refs/heads/main", "1111111111111111111111111111111111111111\n");

    const auto failure = failureOf(GitService::commitSnapshot("Leaks?", {"secret.pem"}, repo.path()));
    QVERIFY(failure);
    QCOMPARE(failure->kind(), GitError::Kind::CommandFailed);
    QVERIFY2(failure->text().contains("HEAD"), qPrintable(failure->text()));
    QCOMPARE(repo.read(".git/index"), indexBefore);
    // A lock file left behind would make later git commands that write the index fail.
    QVERIFY(!QFile::exists(repo.filePath(".git/index.lock")));

    // The tip has to be back before the checks below: commitCount would give 0 and the staged list
    // could not be compared with HEAD while the branch names a missing object.
    repo.write(".git/refs/heads/main", tip.toUtf8() + "\n");
    QCOMPARE(commitCount(repo), 1);
    QCOMPARE(staged(repo), QStringList{"a.txt"});
    QCOMPARE(repo.git({"show", ":a.txt"}), QString("staged by the user"));
}

// Staging a conflicted file tells git that the conflict is solved, so saving here would commit the
// markers as if they were content. Both ways of saving must therefore refuse before they stage.
void SavingTest::noSnapshotWhileUnmerged()
{
    GitFixture repo;
    repo.makeConflict("index.html");
    repo.write("other.txt", "other work\n");
    const int before = commitCount(repo);

    auto failure = failureOf(GitService::commitSnapshot("Markers?", {}, repo.path()));
    QVERIFY(failure);
    QCOMPARE(failure->kind(), GitError::Kind::InvalidInput);
    QCOMPARE(failure->errorDescription(), GitService::unmergedSnapshotRefusal());
    QVERIFY(GitService::unmergedSnapshotRefusal().contains("“Fix this”"));
    failure = failureOf(GitService::commitFiles({"index.html"}, "Markers?", repo.path()));
    QVERIFY(failure);
    QCOMPARE(failure->kind(), GitError::Kind::InvalidInput);

    // Nothing was saved and the conflict is still there to sort out.
    QCOMPARE(commitCount(repo), before);
    QVERIFY(QFile::exists(repo.filePath(".git/MERGE_HEAD")));
    // ls-files -u lists only entries with conflict stages. An empty answer would mean that
    // something had staged the file and so marked it as solved.
    QVERIFY(!repo.git({"ls-files", "-u", "--", "index.html"}).isEmpty());
    QVERIFY(repo.read("index.html").contains("<<<<<<<"));
}

// "inner" and "left-out" are repositories of their own inside the outer one, while "plain" is an
// ordinary folder with a hidden file. Saving the outer project must also commit inside "inner",
// but not inside "left-out".
void SavingTest::nestedRepositories()
{
    GitFixture repo;
    repo.write("top.txt", "top");
    for (const QString& name : {"inner", "left-out"}) {
        repo.write(name + "/f.txt", "v1");
        gitIn(repo.filePath(name), {"init", "-q"});
        gitIn(repo.filePath(name), {"config", "user.email", "inner@example.com"});
        gitIn(repo.filePath(name), {"add", "-A"});
        gitIn(repo.filePath(name), {"commit", "-q", "-m", "inner first"});
    }
    repo.write("plain/.keep", "");
    // Each nested repository already has a commit, so the outer commit can record it as a link to
    // that commit instead of storing its files.
    repo.commit("first");
    repo.write("inner/f.txt", "v2");
    repo.write("inner/new.txt", "new");
    repo.write("left-out/f.txt", "v2");
    repo.write("plain/.keep", "changed");

    run(GitService::commitSnapshot("Save all", {"left-out"}, repo.path()));

    QCOMPARE(gitIn(repo.filePath("inner"), {"log", "-1", "--format=%s"}).trimmed(), QString("Save all"));
    // An empty status shows that both the edit of f.txt and the new file new.txt went into the
    // inner commit.
    QCOMPARE(gitIn(repo.filePath("inner"), {"status", "--porcelain"}), QString());
    const QString innerTip = gitIn(repo.filePath("inner"), {"rev-parse", "HEAD"}).trimmed();
    // The outer tree holds the hash of the inner commit. It can match the new tip only if the
    // inner commit was made before the outer one staged the folder.
    QVERIFY(repo.git({"ls-tree", "HEAD", "inner"}).contains(innerTip));
    // A left-out nested repository is not committed inside either.
    QCOMPARE(gitIn(repo.filePath("left-out"), {"log", "-1", "--format=%s"}).trimmed(), QString("inner first"));
    QCOMPARE(headSubject(repo), QString("Save all"));
}

void SavingTest::lockedIndexIsWaitedFor()
{
    GitFixture repo;
    repo.write("a.txt", "a");
    repo.commit("first");
    repo.write("a.txt", "b");
    // Git creates this file while it writes the index, and refuses to start another write as long
    // as it exists. An empty file is enough to look like a running command.
    repo.write(".git/index.lock", "");
    // The timer fires only when the event loop runs, so the save must wait without blocking the
    // thread, and must keep trying for longer than 700 milliseconds.
    QTimer::singleShot(700, [&] { QFile::remove(repo.filePath(".git/index.lock")); });
    run(GitService::commitSnapshot("After the lock", {}, repo.path()));
    QCOMPARE(headSubject(repo), QString("After the lock"));
}

// One repository goes through the steps in turn, and each step starts from the state the last one
// left: the commit count goes 1, 2, 2, 1, and the final commit brings b.txt back in.
void SavingTest::amendUndoAndEmpty()
{
    GitFixture repo;
    repo.write("a.txt", "a");
    repo.commit("first");
    QVERIFY(failureOf(GitService::undoLastSnapshot(repo.path()))); // nothing earlier to go back to

    run(GitService::commitEmpty("Started exploring: x", repo.path()));
    QCOMPARE(commitCount(repo), 2);
    QCOMPARE(headSubject(repo), QString("Started exploring: x"));

    // The staged file is taken into the amended commit along with the new message. The count stays
    // at 2 because the last commit is replaced, not followed by another.
    repo.write("b.txt", "b");
    repo.git({"add", "b.txt"});
    run(GitService::amendLastSnapshot("Renamed", repo.path()));
    QCOMPARE(commitCount(repo), 2);
    QCOMPARE(headSubject(repo), QString("Renamed"));
    QVERIFY(headFiles(repo).contains("b.txt"));

    // Undoing moves the branch back one commit but leaves the index and the folder alone, so
    // b.txt, which was part of the undone commit, shows up as staged.
    run(GitService::undoLastSnapshot(repo.path()));
    QCOMPARE(commitCount(repo), 1);
    QCOMPARE(staged(repo), QStringList{"b.txt"});
    QCOMPARE(repo.read("b.txt"), QByteArray("b"));

    run(GitService::commitFiles({"b.txt"}, "Add README", repo.path()));
    QCOMPARE(headSubject(repo), QString("Add README"));

    // An empty message is refused, and the commit that was to be renamed keeps its subject.
    const auto empty = failureOf(GitService::amendLastSnapshot("", repo.path()));
    QVERIFY(empty);
    QCOMPARE(headSubject(repo), QString("Add README"));
}

// Committing named files must not sweep in what the person has staged or edited elsewhere.
// "[x].md" also has to be taken as a name, since as a pattern it stands for "x.md".
void SavingTest::commitFilesLeavesOtherStagedWork()
{
    GitFixture repo;
    repo.commitFile("a.txt", "a", "First");
    repo.write("staged.txt", "mine");
    repo.git({"add", "staged.txt"});
    repo.write("a.txt", "changed");
    repo.write("[x].md", "literal");
    run(GitService::commitFiles({"[x].md"}, "Add project description", repo.path()));
    QCOMPARE(headSubject(repo), QString("Add project description"));
    // Lists what this commit changed against its parent. Without --no-commit-id the output would
    // begin with the commit's hash, and the comparison would fail.
    QCOMPARE(zeroSeparated(repo.git({"diff-tree", "--no-commit-id", "-r", "-z", "--name-only", "HEAD"})),
             QStringList{"[x].md"});
    // The rest of the work is where it was: staged stays staged, changed stays unstaged.
    QCOMPARE(staged(repo), QStringList{"staged.txt"});
    QCOMPARE(repo.read("a.txt"), QByteArray("changed"));
}

// Checks three sources in turn: the built-in fallback, a fallback set by the program, and an
// address from git's configuration. The configured one comes last, because once it exists the
// fallback no longer shows.
void SavingTest::commitWithoutEmailAddress()
{
    GitFixture repo;
    // No address anywhere: neither in the global nor in the repository's configuration.
    qputenv("GIT_CONFIG_GLOBAL", "/dev/null");
    // A failed QCOMPARE returns from the test at once. The guard removes the variable on that path
    // too, so later tests don't run with the global configuration switched off.
    auto restoreGlobal = qScopeGuard([] { qunsetenv("GIT_CONFIG_GLOBAL"); });
    repo.git({"config", "user.name", "Someone"});
    repo.write("a.txt", "a");
    run(GitService::commitSnapshot("First", {}, repo.path()));
    // Git needs an address for the author and another for the committer, so the fallback has to be
    // supplied for both.
    QCOMPARE(repo.git({"log", "-1", "--format=%ae|%ce"}).trimmed(),
             GitService::fallbackCommitEmail() + "|" + GitService::fallbackCommitEmail());
    QVERIFY(GitService::fallbackCommitEmail().endsWith("@localhost"));

    GitService::setFallbackCommitEmail("1234+someone@users.noreply.example.com");
    run(GitService::commitEmpty("Second", repo.path()));
    QCOMPARE(repo.git({"log", "-1", "--format=%ae"}).trimmed(), QString("1234+someone@users.noreply.example.com"));
    // The fallback belongs to the process and not to this repository, so it is emptied here;
    // otherwise tests that run later would commit with it.
    GitService::setFallbackCommitEmail({});
    // An address git has is used as it is.
    repo.git({"config", "user.email", "me@example.com"});
    run(GitService::commitEmpty("Third", repo.path()));
    QCOMPARE(repo.git({"log", "-1", "--format=%ae"}).trimmed(), QString("me@example.com"));
}

void SavingTest::untrackingTakesNamesLiterally()
{
    GitFixture repo;
    repo.write("a*.txt", "star");
    repo.write("ab.txt", "ab");
    repo.write(".omc/state.json", "{}");
    repo.commit("first");
    // Shares its first letters with the folder ".omc". A check by prefix alone would count it as
    // part of that folder and untrack it as well.
    repo.write(".omcx", "not under .omc/");
    repo.commit("second");
    // A literal name with a star, a name that isn't there, a folder with and without its slash,
    // and "a", which begins two file names but is neither a file nor a folder. The answer keeps
    // the three that match, spelled and ordered as they were asked.
    const QStringList asked{"a*.txt", "nothing.txt", ".omc/", ".omc", "a"};
    QCOMPARE(run(GitService::trackedAmong(asked, repo.path())), (QStringList{"a*.txt", ".omc/", ".omc"}));

    // The names that aren't tracked are passed along as well, and must not make the call fail.
    run(GitService::untrack(asked, repo.path()));
    QCOMPARE(sorted(staged(repo)), (QStringList{".omc/state.json", "a*.txt"}));
    QCOMPARE(repo.git({"ls-files"}).trimmed(), QString(".omcx\nab.txt"));
    // Untracking changes the index alone; the file stays in the folder.
    QVERIFY(QFile::exists(repo.filePath("a*.txt")));

    QTemporaryDir notARepo;
    // Outside a repository the question has no answer, so it has to throw; an empty list would
    // read as "none of these are tracked".
    QVERIFY_THROWS_EXCEPTION(GitError, run(GitService::trackedAmong({"x"}, notARepo.path())));
}

// Follows one stash of ours among stashes made by others. The call returns nothing when there was
// nothing to put aside, and otherwise a reference that still finds the entry after newer ones have
// moved it down the list.
void SavingTest::stashRoundTrip()
{
    GitFixture repo;
    repo.write("a.txt", "a");
    repo.commit("first");
    QCOMPARE(run(GitService::stashChanges("VimboKelve auto-stash", repo.path())), std::nullopt);
    // This file on its own doesn't count as work: no stash is made, and the list stays empty.
    repo.write(".vimbokelve.json", "{}");
    QCOMPARE(run(GitService::stashChanges("VimboKelve auto-stash", repo.path())), std::nullopt);
    QCOMPARE(run(GitService::stashList(repo.path())), QStringList{});
    QFile::remove(repo.filePath(".vimbokelve.json"));

    repo.write("a.txt", "older work");
    // An older entry that isn't ours. It has to survive the whole round trip at the bottom of the
    // list.
    repo.git({"stash", "push", "-q", "-m", "someone else's"});
    repo.write("a.txt", "my work");
    repo.write("new.txt", "untracked");
    const auto mine = run(GitService::stashChanges("VimboKelve auto-stash", repo.path()));
    QVERIFY(mine);
    // Both kinds of work are gone from the folder: the tracked file is back to its committed text,
    // and the untracked file has been taken along.
    QCOMPARE(repo.read("a.txt"), QByteArray("a"));
    QVERIFY(!QFile::exists(repo.filePath("new.txt")));
    QVERIFY(run(GitService::hasAutoStash(repo.path())));

    // A newer stash arrives on top; restoring takes back exactly ours.
    repo.write("a.txt", "newest");
    repo.git({"stash", "push", "-q", "-m", "newest"});
    // The answer depends on the newest entry. Ours is still in the list, one place down, yet the
    // result is now false.
    QVERIFY(!run(GitService::hasAutoStash(repo.path())));
    // Ours is second in the list at this point, so popping the top entry would bring back "newest"
    // instead of "my work".
    QVERIFY(run(GitService::restoreStash(repo.path(), mine)));
    QCOMPARE(repo.read("a.txt"), QByteArray("my work"));
    QCOMPARE(repo.read("new.txt"), QByteArray("untracked"));
    const QStringList left = run(GitService::stashList(repo.path()));
    QCOMPARE(left.size(), 2);
    QVERIFY(left[0].contains("newest"));
    QVERIFY(left[1].contains("someone else's"));
    // Ours is gone now: nothing else is popped in its place.
    QVERIFY(!run(GitService::restoreStash(repo.path(), mine)));
    QCOMPARE(run(GitService::stashList(repo.path())).size(), 2);

    // Without a reference, the newest entry comes back; with none left, git's failure is reported.
    repo.git({"checkout", "-q", "--", "."});
    // Checkout resets tracked files only, so the untracked file that came back with the stash has
    // to be removed by hand to get a clean folder.
    QFile::remove(repo.filePath("new.txt"));
    QVERIFY(run(GitService::restoreStash(repo.path())));
    QCOMPARE(repo.read("a.txt"), QByteArray("newest"));
    repo.git({"checkout", "-q", "--", "."});
    // Drops the entry made by someone else, the last one left, so the next restore finds an empty
    // list.
    repo.git({"stash", "drop", "-q"});
    QVERIFY(failureOf(GitService::restoreStash(repo.path())));
}

// Another program holds the index: git stash exits with 1 and says nothing, which is the busy project.
void SavingTest::stashWhileTheIndexIsHeld()
{
    GitFixture repo;
    repo.commitFile("a.txt", "a", "first");
    repo.write("a.txt", "my work");
    // Unlike in the test that waits for the lock, nobody removes this file during the call, so the
    // call has to give up and report it.
    repo.write(".git/index.lock", "");
    const auto failure = failureOf(GitService::stashChanges("VimboKelve auto-stash", repo.path()));
    QVERIFY(failure);
    QCOMPARE(failure->errorDescription(), QString("Your project is busy right now."));
    QCOMPARE(repo.read("a.txt"), QByteArray("my work"));
    repo.remove(".git/index.lock");
    // The same call succeeds once the lock is gone, so the refusal left nothing behind that blocks
    // a second try.
    QVERIFY(run(GitService::stashChanges("VimboKelve auto-stash", repo.path())));
}

// A merge that waits for its conflicts is never stashed or saved by a flow.
// Paused work holds an edit of a.txt, a new new.txt and a new dir/inner.txt. What stands in the folder where it
// goes back is named in plain words and nothing changes; a file with the paused bytes already makes way.
void SavingTest::pickBackUp_data()
{
    // An empty path means that nothing is written to the folder before the work is picked up
    // again.
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("bytes"); // left in the folder after the work was put aside
    QTest::addColumn<QString>("inTheWay"); // empty: the work comes back
    QTest::newRow("nothing in the way") << "" << QByteArray() << "";
    QTest::newRow("a file of the person's where a new file goes") << "new.txt" << QByteArray("other\n") << "new.txt";
    // The file's bytes equal the paused ones, so nothing would be lost by overwriting it, and the
    // restore goes through.
    QTest::newRow("the paused bytes already there") << "new.txt" << QByteArray("new\n") << "";
    // Paused work needs "dir" to be a folder for dir/inner.txt. The error names the file "dir",
    // which the person can see and move, and not the path inside it.
    QTest::newRow("a file where paused work has a folder") << "dir" << QByteArray("a file\n") << "dir";
    QTest::newRow("an unsaved edit where paused work edits") << "a.txt" << QByteArray("edited again\n") << "a.txt";
}

void SavingTest::pickBackUp()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, inTheWay);
    GitFixture repo;
    repo.commitFile("a.txt", "a\n", "First");
    repo.write("a.txt", "paused edit\n");
    repo.write("new.txt", "new\n");
    repo.write("dir/inner.txt", "inner\n");
    const std::optional<QString> stash = run(GitService::stashChanges("VimboKelve auto-stash", repo.path()));
    QVERIFY(stash);
    if (!path.isEmpty())
        repo.write(path, bytes);
    // Both records are taken after the obstacle is written, so they describe the state a refused
    // restore must leave: the same files with the same bytes, and the same index entries.
    const QMap<QString, QByteArray> before = repo.files();
    const QString index = repo.git({"ls-files", "-s"});

    const std::optional<GitError> failure = failureOf(GitService::restoreStash(repo.path()));
    if (!inTheWay.isEmpty()) {
        QVERIFY(failure);
        QCOMPARE(failure->kind(), GitError::Kind::PausedWorkInTheWay);
        QCOMPARE(failure->text(), inTheWay);
        QVERIFY(failure->errorDescription().contains(QString::fromUtf16(u"\u201c") + inTheWay + QString::fromUtf16(u"\u201d")));
        QCOMPARE(repo.files(), before);
        QCOMPARE(repo.git({"ls-files", "-s"}), index);
        // The entry is still in the list under the same hash. This also shows that the reference
        // stashChanges returns is the stash commit's hash, not a position that shifts.
        QCOMPARE(repo.git({"stash", "list", "--format=%H"}), *stash);
        return;
    }
    QVERIFY2(!failure, failure ? qPrintable(failure->text()) : "");
    QCOMPARE(repo.read("a.txt"), QByteArray("paused edit\n"));
    QCOMPARE(repo.read("new.txt"), QByteArray("new\n"));
    QCOMPARE(repo.read("dir/inner.txt"), QByteArray("inner\n"));
    // After a successful restore the entry is dropped, so the same work can't be picked up twice.
    QCOMPARE(repo.git({"stash", "list"}), QString());
}

// Putting work aside or making a snapshot in the middle of a merge would disturb the conflict or
// end the merge. Each of the three calls must refuse with the same kind of error before it changes
// anything.
void SavingTest::nothingPutAsideDuringAMerge()
{
    GitFixture repo;
    repo.makeConflict();
    repo.write("draft.md", "draft");
    const QString head = repo.head();
    QCOMPARE(failureOf(GitService::stashChanges("VimboKelve auto-stash", repo.path()))->kind(),
             GitError::Kind::MergeUnfinished);
    QCOMPARE(failureOf(GitService::putWorkAside("Paused your work", repo.path()))->kind(),
             GitError::Kind::MergeUnfinished);
    // This call edits .gitignore as part of its work. The last check, that the file doesn't exist,
    // shows that the refusal comes before that edit.
    QCOMPARE(failureOf(GitService::stopTracking("draft.md", "draft.md", false, repo.path()))->kind(),
             GitError::Kind::MergeUnfinished);
    QCOMPARE(repo.head(), head);
    QVERIFY(QFile::exists(repo.filePath(".git/MERGE_HEAD")));
    QVERIFY(repo.read("conflict.txt").contains("<<<<<<<"));
    QCOMPARE(repo.read("draft.md"), QByteArray("draft"));
    QVERIFY(!QFile::exists(repo.filePath(".gitignore")));
}

// Three separate cases: a folder that isn't a repository yet, a project with its own ignore file,
// and an ignore file that can't be read. Each has its own block, so its fixture is gone before the
// next one starts.
void SavingTest::setUpProject()
{
    {
        GitFixture fresh(false);
        QVERIFY(!GitService::isRepository(fresh.path()));
        run(GitService::initRepository(fresh.path()));
        QVERIFY(GitService::isRepository(fresh.path()));
        fresh.write("work.txt", "mine");
        run(GitService::setUpProject(fresh.path()));
        QCOMPARE(fresh.read(".gitignore"), GitService::defaultGitignore().toUtf8());
        QCOMPARE(headSubject(fresh), QString("Set up project"));
        // The set-up commit holds just the ignore file. The person's work.txt is left for them to
        // save.
        QCOMPARE(headFiles(fresh), QStringList{".gitignore"});
    }
    {
        GitFixture existing;
        // The last line has no line feed. Text added straight after it would join "*.pem" and
        // spoil that pattern, so set-up has to end the line first.
        existing.write(".gitignore", "*.o\n*.pem");
        run(GitService::setUpProject(existing.path()));
        const QByteArray text = existing.read(".gitignore");
        QVERIFY(text.startsWith("*.o\n*.pem\n\n# Safety guardrails added by VimboKelve\n"));
        // The existing text and its added line feed take 4 + 5 + 1 = 10 bytes, so this looks at
        // the added part only: a pattern the project already has isn't repeated.
        QVERIFY(!text.mid(10).contains("*.pem"));
        QVERIFY(text.endsWith("~$*\n"));
        QCOMPARE(headFiles(existing), QStringList{".gitignore"});
    }
    {
        GitFixture unreadable;
        // Makes .gitignore a folder, which can't be read as a file. Set-up must stop there, since
        // taking it for an empty file would lead it to write over something it never saw.
        QDir().mkpath(unreadable.filePath(".gitignore/x"));
        try {
            run(GitService::setUpProject(unreadable.path()));
            QFAIL("set-up succeeded with an unreadable ignore file");
        } catch (const FileSystemError&) {
        }
        QVERIFY(QFileInfo(unreadable.filePath(".gitignore/x")).isDir());
        // No commit exists, so rev-list fails and the count comes out as 0.
        QCOMPARE(commitCount(unreadable), 0);
    }
}

void SavingTest::housekeepingQueries()
{
    GitFixture repo;
    repo.write("a.txt", "a");
    repo.commit("first");
    // A remote that isn't set up is a normal answer and gives nothing, while asking outside a
    // repository is a failure.
    QCOMPARE(run(GitService::remoteURL("origin", repo.path())), std::nullopt);
    repo.git({"remote", "add", "origin", "https://example.com/me/project.git"});
    QCOMPARE(run(GitService::remoteURL("origin", repo.path())), QString("https://example.com/me/project.git"));
    QTemporaryDir notARepo;
    QVERIFY(failureOf(GitService::remoteURL("origin", notARepo.path())));

    QVERIFY(!run(GitService::hasPrunableWorktrees(repo.path())));
    // This question answers false outside a repository, where remoteURL reports an error.
    QVERIFY(!run(GitService::hasPrunableWorktrees(notARepo.path())));
    {
        // The temporary folder is deleted at the end of this block, but the repository keeps its
        // record of the worktree. That leftover record is what makes it prunable.
        QTemporaryDir other;
        repo.git({"worktree", "add", "-q", other.filePath("wt")});
        // In a linked worktree, .git is a file that points to the main repository, so a test for a
        // folder of that name would say no here.
        QVERIFY(GitService::isRepository(other.filePath("wt")));
    }
    QVERIFY(run(GitService::hasPrunableWorktrees(repo.path())));
    run(GitService::pruneWorktrees(repo.path()));
    QVERIFY(!run(GitService::hasPrunableWorktrees(repo.path())));
}

void SavingTest::stopSavingIgnorable()
{
    GitFixture repo;
    repo.write("a.log", "log");
    repo.write("deep/b.log", "log");
    repo.write("node_modules/x.js", "x");
    repo.write("app/node_modules/y.js", "y");
    repo.write("keep.txt", "keep");
    repo.commit("first");
    repo.write("keep.txt", "unsaved");

    // "*.log" reaches into subfolders, so deep/b.log is untracked. "node_modules/" takes just the
    // folder at the top: app/node_modules/y.js stays in the commit.
    run(GitService::stopSavingIgnorable({"*.log", "node_modules/"}, repo.path()));
    QCOMPARE(headSubject(repo), QString("Stopped saving files I\u2019t need to keep").replace("I\u2019t", "I don\u2019t"));
    QCOMPARE(sorted(headFiles(repo)), (QStringList{".gitignore", "app/node_modules/y.js", "keep.txt"}));
    QCOMPARE(repo.read(".gitignore"), QByteArray("*.log\nnode_modules/\n"));
    QVERIFY(QFile::exists(repo.filePath("deep/b.log")));
    // The first column is the index and the second the folder, so the blank before M says that the
    // edit is still unstaged and was kept out of the snapshot.
    QCOMPARE(repo.git({"status", "--porcelain"}), QString(" M keep.txt"));

    // Patterns that untrack nothing leave the ignore file changed and make no snapshot.
    const int before = commitCount(repo);
    run(GitService::stopSavingIgnorable({"*.log"}, repo.path()));
    QCOMPARE(commitCount(repo), before);
    // The pattern is added again although it is already there: this call appends what it is given,
    // while addIgnoreEntryIfMissing looks for the line first.
    QCOMPARE(repo.read(".gitignore"), QByteArray("*.log\nnode_modules/\n*.log\n"));
}

void SavingTest::stopSavingIgnorableKeepsOtherWork_data()
{
    QTest::addColumn<QString>("state"); // "staged work" or "merge"
    QTest::addColumn<QStringList>("patterns");
    QTest::addColumn<QStringList>("snapshot"); // the files the new snapshot changes; empty: no snapshot
    QTest::addColumn<QString>("status");       // git status afterwards

    // The snapshot takes the ignore file and the three untracked files. In the status that
    // remains, new.txt and notes.txt are still staged and keep.txt is still unstaged.
    QTest::newRow("tool files and staged work") << "staged work" << QStringList{"*.log", "build/"}
                                                << QStringList{".gitignore", "a.log", "build/out.o", "deep/b.log"}
                                                << " M keep.txt\nA  new.txt\nM  notes.txt";
    // Nothing tracked matches, so no snapshot is made and the new ignore file is left untracked
    // for the person to see.
    QTest::newRow("nothing to untrack") << "staged work" << QStringList{"*.tmp"} << QStringList{}
                                        << " M keep.txt\nA  new.txt\nM  notes.txt\n?? .gitignore";
    // A commit now would end the merge, so the removals stay staged ("D" in the first column) and
    // conflict.txt stays unmerged ("UU").
    QTest::newRow("during a merge") << "merge" << QStringList{"*.log"} << QStringList{}
                                    << "D  a.log\nUU conflict.txt\nD  deep/b.log\n?? .gitignore";
}

void SavingTest::stopSavingIgnorableKeepsOtherWork()
{
    QFETCH(QString, state);
    QFETCH(QStringList, patterns);
    QFETCH(QStringList, snapshot);
    QFETCH(QString, status);

    GitFixture repo;
    repo.write("a.log", "log");
    repo.write("deep/b.log", "log");
    repo.write("build/out.o", "obj");
    repo.write("notes.txt", "one");
    repo.write("keep.txt", "keep");
    repo.commit("first");
    if (state == "merge") {
        repo.makeConflict();
    } else {
        repo.write("notes.txt", "two");
        repo.write("new.txt", "new");
        repo.git({"add", "--", "notes.txt", "new.txt"});
        repo.write("keep.txt", "unsaved");
    }
    const QString before = repo.head();

    run(GitService::stopSavingIgnorable(patterns, repo.path()));
    if (snapshot.isEmpty()) {
        QCOMPARE(repo.head(), before);
    } else {
        // The parent of HEAD is the old HEAD, so exactly one snapshot was added.
        QCOMPARE(repo.git({"rev-parse", "HEAD~1"}), before);
        QCOMPARE(headSubject(repo), QString("Stopped saving files I don\u2019t need to keep"));
        QCOMPARE(sorted(zeroSeparated(repo.git({"diff", "--name-only", "-z", "HEAD~1", "HEAD"}))), snapshot);
        // The person had staged "two". Finding "one" in the snapshot shows that their staged work
        // wasn't committed with it.
        QCOMPARE(repo.git({"show", "HEAD:notes.txt"}), QString("one"));
    }
    QCOMPARE(repo.read(".gitignore"), (patterns.join('\n') + '\n').toUtf8());
    QCOMPARE(repo.git({"status", "--porcelain"}), status);
    QVERIFY(QFile::exists(repo.filePath("a.log")));
    // The merge must still be open if it was before, and no merge may appear where there was none.
    QCOMPARE(QFile::exists(repo.filePath(".git/MERGE_HEAD")), state == "merge");
}

void SavingTest::stopTracking_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("ignoreLine");
    QTest::addColumn<bool>("tracked");
    QTest::addColumn<QByteArray>("ignoreBefore");
    QTest::addColumn<QString>("message"); // empty: no snapshot
    QTest::addColumn<QByteArray>("ignoreAfter");

    QTest::newRow("tracked, line added") << "debug.log" << "*.log" << true << QByteArray("x\n")
                                         << "Stop tracking debug.log and add to .gitignore"
                                         << QByteArray("x\n*.log\n");
    // Spaces at the end of an ignore line mean nothing to git, so "*.log  " counts as the line
    // asked for. The file keeps its bytes, and the message doesn't mention it.
    QTest::newRow("tracked, line present") << "debug.log" << "*.log" << true << QByteArray("*.log  \n")
                                           << "Stop tracking debug.log" << QByteArray("*.log  \n");
    // The existing text "x" has no line feed. One is put in first, or the two patterns would merge
    // into "x*.tmp".
    QTest::newRow("untracked, line added") << "new.tmp" << "*.tmp" << false << QByteArray("x")
                                           << "Ignore *.tmp" << QByteArray("x\n*.tmp\n");
    QTest::newRow("untracked, line present") << "new.tmp" << "*.tmp" << false << QByteArray("*.tmp\n") << QString()
                                             << QByteArray("*.tmp\n");
    // When the line to ignore is the file's own name, it is written so that it matches that file
    // alone. The slash ties it to the top folder, and the star and opening bracket get a
    // backslash: a*b [1].txt becomes /a\*b \[1].txt.
    QTest::newRow("own name, matched exactly") << "a*b [1].txt" << "a*b [1].txt" << true << QByteArray()
                                               << "Stop tracking a*b [1].txt and add to .gitignore"
                                               << QByteArray("/a\\*b \\[1].txt\n");
    // git trims only spaces (and we tabs) at the end of a line and splits lines only at line feeds.
    const QList<std::pair<const char*, QString>> spaced{
        {"no-break space at the end", QStringLiteral("a\u00A0")},
        {"em space at the end", QStringLiteral("a\u2003")},
        {"ideographic space at the end", QStringLiteral("a\u3000")},
        {"next line at the end", QStringLiteral("a\u0085")},
        {"vertical tab inside", QStringLiteral("a\vb")},
        {"form feed inside", QStringLiteral("a\fb")},
        {"vertical tab at the end", QStringLiteral("a\v")},
        {"line separator inside", QStringLiteral("a\u2028b")},
    };
    // Qt's trimming counts each of these characters as white space, but git doesn't drop them from
    // the end of an ignore line. They have to reach the file unchanged, with just the slash in
    // front.
    for (const auto& [row, name] : spaced) {
        QTest::newRow(row) << name << name << false << QByteArray() << QStringLiteral("Ignore ") + name
                           << QByteArray("/") + name.toUtf8() + "\n";
    }
    // Each trailing space or tab is written as a bracket with that one character in it, because
    // bare ones would be trimmed and the line would then match "a". The subject is just "Ignore
    // a", as git's clean-up of messages drops white space at the end of a line.
    QTest::newRow("space and tab at the end") << "a \t" << "a \t" << false << QByteArray() << "Ignore a"
                                              << QByteArray("/a[ ][\t]\n");
}

void SavingTest::stopTracking()
{
    QFETCH(QString, file);
    QFETCH(QString, ignoreLine);
    QFETCH(bool, tracked);
    QFETCH(QByteArray, ignoreBefore);
    QFETCH(QString, message);
    QFETCH(QByteArray, ignoreAfter);
    GitFixture repo;
    repo.write("other.txt", "o");
    // A tracked file that "a*b [1].txt" would also catch if its bracket were escaped but its star
    // left as a wildcard. It must stay in HEAD and must not become ignored.
    repo.write("aXb [1].txt", "lookalike");
    if (!ignoreBefore.isEmpty())
        repo.write(".gitignore", ignoreBefore);
    if (tracked) {
        repo.write(file, "content");
        // In one row the ignore file already covers this file, and git add refuses ignored files
        // unless it is forced.
        repo.git({"add", "-f", "--", file});
    }
    repo.commit("first");
    // Written after the commit, so that the file exists but was never tracked.
    if (!tracked)
        repo.write(file, "content");
    const int before = commitCount(repo);
    // Work the person staged for a snapshot of their own stays out of this one, and stays staged.
    repo.write("other.txt", "staged edit");
    repo.git({"add", "other.txt"});

    run(GitService::stopTracking(file, ignoreLine, tracked, repo.path()));

    QCOMPARE(repo.read(".gitignore"), ignoreAfter);
    // Asked again, the line is found and not added a second time.
    const QString line = ignoreLine == file ? GitService::ignoreLineForFile(file).value_or(QString()) : ignoreLine;
    QCOMPARE(run(GitService::addIgnoreEntryIfMissing(line, repo.path())), false);
    QCOMPARE(repo.read(".gitignore"), ignoreAfter);
    QCOMPARE(repo.read(file), QByteArray("content"));
    QCOMPARE(commitCount(repo), before + (message.isEmpty() ? 0 : 1));
    if (!message.isEmpty())
        QCOMPARE(headSubject(repo), message);
    QVERIFY(!headFiles(repo).contains(file));
    QVERIFY(headFiles(repo).contains("aXb [1].txt"));
    QVERIFY(repo.run({"check-ignore", "-q", "--no-index", "--", file}).ok());
    // Without --no-index, git never reports a tracked file as ignored. The lookalike is tracked,
    // so this check would pass whatever the patterns say.
    QVERIFY(!repo.run({"check-ignore", "-q", "--no-index", "--", "aXb [1].txt"}).ok());
    QCOMPARE(repo.git({"show", "HEAD:other.txt"}), QString("o"));
    if (!message.isEmpty()) {
        // The snapshot may hold the ignore file if its bytes changed and the file itself if it was
        // tracked, and nothing else; the staged other.txt must not be there.
        QStringList changed;
        if (ignoreAfter != ignoreBefore)
            changed << ".gitignore";
        if (tracked)
            changed << file;
        QCOMPARE(sorted(zeroSeparated(repo.git({"diff", "--name-only", "-z", "HEAD~1", "HEAD"}))), sorted(changed));
    }
    // The staged edit is the one entry left. The file that is no longer tracked doesn't show up as
    // new, because the ignore line covers it.
    QCOMPARE(repo.git({"status", "--porcelain"}), QString("M  other.txt"));
}

// Going back makes a new snapshot on top with the old content, so the later history is kept: the
// count goes from 2 to 3. The second commit edits, adds and deletes a file, so each kind of change
// has to be reversed.
void SavingTest::restoreVersion()
{
    GitFixture repo;
    repo.write("a.txt", "v1");
    repo.write("gone.txt", "will be deleted");
    repo.commit("first");
    const QString first = repo.git({"rev-parse", "HEAD"}).trimmed();
    repo.write("a.txt", "v2");
    repo.write("later.txt", "added later");
    QFile::remove(repo.filePath("gone.txt"));
    repo.commit("second");

    // 41 characters, one more than a full hash has. The next call has a fitting length, but "g"
    // isn't a hexadecimal digit.
    QCOMPARE(failureOf(GitService::restoreVersion(first + "0", repo.path()))->kind(), GitError::Kind::InvalidInput);
    QCOMPARE(failureOf(GitService::restoreVersion("12g4", repo.path()))->text(), QString("Invalid commit hash"));
    QCOMPARE(commitCount(repo), 2);

    // A shortened hash in upper case is accepted too. The subject shows the first seven characters
    // as they were given, not as git writes them.
    run(GitService::restoreVersion(first.left(10).toUpper(), repo.path()));
    QCOMPARE(commitCount(repo), 3);
    QCOMPARE(headSubject(repo), "Restored to version " + first.left(7).toUpper());
    QCOMPARE(repo.read("a.txt"), QByteArray("v1"));
    QCOMPARE(repo.read("gone.txt"), QByteArray("will be deleted"));
    QVERIFY(!QFile::exists(repo.filePath("later.txt")));
    QCOMPARE(sorted(headFiles(repo)), (QStringList{"a.txt", "gone.txt"}));
    // An empty difference means that the whole tree matches the first version, not just the files
    // checked above.
    QCOMPARE(repo.git({"diff", first, "HEAD"}), QString());

    // Already at that version: success, no new snapshot.
    run(GitService::restoreVersion(first.left(5), repo.path()));
    QCOMPARE(commitCount(repo), 3);

    // Well formed but naming no commit here, so it gets past the check of its shape and fails when
    // it is looked up.
    QVERIFY(failureOf(GitService::restoreVersion("abcdef1", repo.path())));
    QCOMPARE(commitCount(repo), 3);
}

// Supplies main with an application object but no graphical one, so the tests run without a
// display while timers and the event loop still work.
QTEST_GUILESS_MAIN(SavingTest)
// The untracked part of a stash entry lists the files that may be removed after a failed apply: only plain files,
// and only paths inside the folder (a tree made by hand can name "../x").
void SavingTest::treeFilesStayInside_data()
{
    QTest::addColumn<QString>("listing");
    QTest::addColumn<QStringList>("paths");
    const QString blob = QStringLiteral("3b18e512dba79e4c8300dd08aeb37f8e728b8dad");
    // Builds one record as ls-tree -z prints it: mode, type and hash parted by spaces, then a tab,
    // the path and a zero byte.
    const auto record = [&](const char* mode, const QString& path) {
        return QString::fromLatin1(mode) + QStringLiteral(" blob ") + blob + u'\t' + path + QChar(0);
    };
    // Mode 120000 is a symbolic link and 040000 a folder, and both are passed over. "bin/run
    // me.txt" has a space in it, so the path must be read from the tab on and not split at spaces.
    QTest::newRow("files, not links or folders")
        << record("100644", QStringLiteral("notes.txt")) + record("100644", QStringLiteral("bin/run me.txt"))
               + record("120000", QStringLiteral("link")) + QStringLiteral("040000 tree ") + blob
               + QStringLiteral("\tdocs") + QChar(0)
        << QStringList{"notes.txt", "bin/run me.txt"};
    QTest::newRow("parent folder") << record("100644", QStringLiteral("../victim")) << QStringList{};
    // Steps into "a", back out, and then above the top folder. A check of the first part alone
    // would miss it.
    QTest::newRow("parent inside the path") << record("100644", QStringLiteral("a/../../victim")) << QStringList{};
    QTest::newRow("absolute") << record("100644", QStringLiteral("/etc/victim")) << QStringList{};
    QTest::newRow("empty part") << record("100644", QStringLiteral("a//b")) << QStringList{};
    QTest::newRow("no path") << record("100644", QString()) << QStringList{};
}

// The parser works on text alone, so no repository is needed. Paths are compared in the order of
// the listing, and a refused record leaves no entry at all.
void SavingTest::treeFilesStayInside()
{
    QFETCH(QString, listing);
    QFETCH(QStringList, paths);
    QStringList parsed;
    for (const GitService::TreeFile& file : GitService::parseTreeFiles(listing))
        parsed << file.path;
    QCOMPARE(parsed, paths);
}

#include "test_saving.moc"
