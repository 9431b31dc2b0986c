// Trying out, accepting and declining a teammate's suggested change against the HTTPS git server and the GitHub
// REST fake: the work is fetched first, unsaved work is never lost, and the branch it went into is brought in
// fast-forward.
#include "WorkFixture.h"
#include "git/GitError.h"
#include "platform/Endpoints.h"
#include "services/GitHubService.h"
#include "services/PullRequestProviders.h"
#include "sheets/review/SuggestedChangeFlow.h"
#include "support/FakeHttpServer.h"
#include "support/TestEnv.h"

#include <QtTest>

using namespace WorkTest;

namespace {

// Each value picks where tryOut() puts the teammate's commit and what hinders the switch.
// BringBackKilled has no file in the way: its change adds the ordinary menu.txt, and git is killed
// instead.
enum class Setup {
    NotFetched,      // the teammate's branch is on the server only
    FromFork,        // the work lives in a fork: only the pull request's head reaches it
    LocalBehind,     // the folder has the branch, behind the server's
    IgnoredInTheWay, // the branch tracks a file the person keeps ignored, with their own copy: the switch fails
    BringBackKilled, // as above, and git is killed while bringing the work back
    GoneFromHost,    // the branch is no longer on the server
};
// Where the unsaved bytes must be once the try-out ends. Nowhere stands for a tree with no unsaved
// work and shares the checks of Folder, since an empty Work has nothing to miss.
enum class Where { Nowhere, Folder, Stash };

// A project folder shared to the HTTPS git server as "ann/<name>", its main pushed and named origin.
struct SharedProject {
    ProjectRepo repo;
    QString name;
    QString url;
    // The commit both sides start from. Every teammate branch grows from it, and accept() compares
    // main with it to show that a refused change moved nothing.
    QString mainTip;

    // The server repository has to exist before the push, and the commit before its hash can be
    // kept. The push goes by URL, so it doesn't depend on origin, which is added last.
    SharedProject()
    {
        name = QStringLiteral("ann/") + TestEnv::uniqueName(QStringLiteral("review"));
        url = TestEnv::createHttpsRepo(name);
        repo.write(QStringLiteral("notes.txt"), "first notes\n");
        repo.write(QStringLiteral("old.txt"), "old\n");
        // Makes local.cfg an ignored file in the very first commit, so teammateWork() can later
        // track a file that this folder ignores.
        repo.append(QStringLiteral(".gitignore"), "local.cfg\n");
        mainTip = repo.commit(QStringLiteral("First version"));
        push(QStringLiteral("main"), QStringLiteral("refs/heads/main"));
        repo.addRemote(QStringLiteral("origin"), url);
    }

    // The credential arguments come before the subcommand, where git reads its global options.
    // Source and target are separate so that one local branch can land under any ref, for example
    // teammate:refs/pull/7/head.
    void push(const QString& source, const QString& ref)
    {
        repo.git(TestEnv::gitCredentialArgs() + QStringList{QStringLiteral("push"), QStringLiteral("-q"), url, source + u':' + ref});
    }

    // A teammate's snapshot on main adding `file`, put on the server as `ref` only. Returns its hash.
    // Kim's change adds `file` and, with `morePages`, two pages beside it.
    QString teammateWork(const QString& ref, const QString& file = QStringLiteral("menu.txt"), bool force = false,
                         bool morePages = false)
    {
        // Starts from mainTip and not from whatever is checked out, so the work is exactly one
        // commit ahead of the first version and main can be fast-forwarded to it.
        repo.git({QStringLiteral("switch"), QStringLiteral("-q"), QStringLiteral("-c"), QStringLiteral("teammate"), mainTip});
        repo.write(file, "from kim\n");
        // Git refuses to add an ignored path without -f, so local.cfg needs the force.
        repo.git({QStringLiteral("add"), force ? QStringLiteral("-f") : QStringLiteral("-A"), QStringLiteral("--"), file});
        // With the pages the change adds three files, which gives git later writes to be stopped
        // at, after menu.txt.
        if (morePages) {
            repo.write(QStringLiteral("pages/a.txt"), "page a\n");
            repo.write(QStringLiteral("pages/b.txt"), "page b\n");
            repo.git({QStringLiteral("add"), QStringLiteral("--"), QStringLiteral("pages")});
        }
        repo.git({QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("Kim's menu")});
        // Read while the teammate branch is still checked out; after the switch below HEAD is main
        // again.
        const QString tip = repo.head();
        push(QStringLiteral("teammate"), ref);
        // Leaving the branch also takes its files out of the folder, as main doesn't track them. A
        // test that wants its own copy of such a file must write it after this call.
        repo.git({QStringLiteral("switch"), QStringLiteral("-q"), QStringLiteral("main")});
        // The branch isn't merged into main, so -d would refuse it. Once it is gone no local
        // branch holds the work, only the ref on the server.
        repo.git({QStringLiteral("branch"), QStringLiteral("-q"), QStringLiteral("-D"), QStringLiteral("teammate")});
        return tip;
    }

    // Reads the server's repository folder directly, without the network or the project's own
    // refs, so it shows what the server really has.
    QString serverTip(const QString& branch) const
    {
        const auto result = TestEnv::runProcess(QStringLiteral("git"), {QStringLiteral("-C"), TestEnv::httpsRepoFolder(name),
                                                                       QStringLiteral("rev-parse"), branch});
        return QString::fromUtf8(result.out).trimmed();
    }
    // What the host does when it merges: the server's main moves to `tip`.
    void mergeOnServer(const QString& tip) const
    {
        // Moving the ref is enough because teammateWork() has already pushed the commit there.
        // QVERIFY returns from this helper only: when it fails the caller runs on, in a test
        // already marked as failed.
        QVERIFY(TestEnv::runProcess(QStringLiteral("git"), {QStringLiteral("-C"), TestEnv::httpsRepoFolder(name),
                                                           QStringLiteral("update-ref"), QStringLiteral("refs/heads/main"), tip})
                    .ok());
    }
    // With -q and --verify a branch that doesn't exist gives an empty string, so a comparison with
    // a hash then fails and shows both values.
    QString localTip(const QString& branch) const
    {
        const auto result = repo.run({QStringLiteral("rev-parse"), QStringLiteral("-q"), QStringLiteral("--verify"),
                                      QStringLiteral("refs/heads/") + branch});
        return QString::fromUtf8(result.out).trimmed();
    }
};

// The number 7 has to agree with refs/pull/7/head and with the /pulls/7 routes. With a fork owner
// the branch name is the one in the fork, so "main" here is not the project's own main.
PullRequest change(const QString& branch, std::optional<QString> forkOwner = std::nullopt)
{
    PullRequest pr;
    pr.number = 7;
    pr.title = QStringLiteral("New menu");
    pr.authorLogin = QStringLiteral("kim");
    pr.branchName = branch;
    pr.baseBranch = QStringLiteral("main");
    pr.forkOwner = std::move(forkOwner);
    return pr;
}

} // namespace

// Lets the enums travel through the QVariant columns of the test table. The macro must stand at
// global scope, hence after the unnamed namespace has closed.
Q_DECLARE_METATYPE(Setup)
Q_DECLARE_METATYPE(Where)

class TestSuggestedChangeFlow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Isolation comes first, before an endpoint is set or a repository made. The endpoints are set
    // once for the whole run, which works because m_api is a member and keeps its address from
    // test to test.
    void initTestCase()
    {
        TestEnv::isolateProcess();
        Endpoints::set(QStringLiteral("githubWebHost"), TestEnv::hostName(TestEnv::Host::GitHub));
        Endpoints::set(QStringLiteral("bitbucketWebHost"), TestEnv::hostName(TestEnv::Host::Bitbucket));
        Endpoints::set(QStringLiteral("githubApiBase"), m_api.baseUrl());
    }

    // Qt runs this before each data row too. Without it the Bitbucket row of accept() would find
    // the merge requests of the GitHub rows before it and fail.
    void init()
    {
        m_api.clearRoutes();
        m_api.clearRequests();
    }

    // Every path ends with each byte of the unsaved work in the folder or in this try-out's stash entry.
    void tryOut_data()
    {
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<bool>("dirty");
        // A row that doesn't switch must end on main with HEAD unmoved, whatever stopped it.
        QTest::addColumn<bool>("switched");
        QTest::addColumn<Where>("where");
        QTest::addColumn<QString>("branchAfter");
        const QString main = QStringLiteral("main");
        const QString teammate = QStringLiteral("kim/menu");
        QTest::newRow("not fetched yet") << Setup::NotFetched << true << true << Where::Stash << teammate;
        QTest::newRow("not fetched yet, clean tree") << Setup::NotFetched << false << true << Where::Nowhere << teammate;
        // The fork's branch is called main like the project's own, so the local one is expected
        // under the owner's name, as lee/main.
        QTest::newRow("from a fork") << Setup::FromFork << true << true << Where::Stash << QStringLiteral("lee/main");
        QTest::newRow("local copy behind") << Setup::LocalBehind << true << true << Where::Stash << teammate;
        QTest::newRow("switch fails, work comes back")
            << Setup::IgnoredInTheWay << true << false << Where::Folder << main;
        QTest::newRow("switch fails, work can't come back")
            << Setup::BringBackKilled << true << false << Where::Stash << main;
        // Here the work ends in the folder and the stash list is the same as before.
        QTest::newRow("gone from the host") << Setup::GoneFromHost << true << false << Where::Folder << main;
    }

    // Builds the server's side first, then the folder's, then runs the job and checks branch,
    // message, stash and watcher. The unsaved work has to be written after teammateWork(), which
    // switches branches in the same folder.
    void tryOut()
    {
        QFETCH(Setup, setup);
        QFETCH(bool, dirty);
        QFETCH(bool, switched);
        QFETCH(Where, where);
        QFETCH(QString, branchAfter);

        SharedProject project;
        QString tip;
        PullRequest pr = change(QStringLiteral("kim/menu"));
        switch (setup) {
        case Setup::NotFetched:
        case Setup::GoneFromHost: tip = project.teammateWork(QStringLiteral("refs/heads/kim/menu")); break;
        case Setup::FromFork:
            // The server gets no branch for this work, so the job can reach it only through the
            // pull request's head ref.
            tip = project.teammateWork(QStringLiteral("refs/pull/7/head"));
            pr = change(QStringLiteral("main"), QStringLiteral("lee"));
            break;
        case Setup::LocalBehind:
            tip = project.teammateWork(QStringLiteral("refs/heads/kim/menu"));
            // Leaves the local branch one commit behind the server's. A switch alone would end on
            // mainTip; the later check of HEAD against tip asks for the fast-forward as well.
            project.repo.git({QStringLiteral("branch"), QStringLiteral("kim/menu"), project.mainTip});
            break;
        case Setup::IgnoredInTheWay:
            tip = project.teammateWork(QStringLiteral("refs/heads/kim/menu"), QStringLiteral("local.cfg"), true);
            // Written after the branch switches in teammateWork(), which removed the tracked
            // local.cfg from the folder again.
            project.repo.write(QStringLiteral("local.cfg"), "my own settings\n");
            break;
        case Setup::BringBackKilled: tip = project.teammateWork(QStringLiteral("refs/heads/kim/menu")); break;
        }
        // The server has kim/menu, but the request names a branch that was never pushed. To a
        // fetch that looks the same as a branch deleted since.
        if (setup == Setup::GoneFromHost)
            pr = change(QStringLiteral("kim/old-menu"));
        Shared shared(project.repo);
        const Work work = dirty ? typicalWork() : Work{};
        project.repo.writeWork(work);
        // The watcher was made before the work was written, so it is refreshed before the job
        // starts.
        shared.refresh();
        // Armed only after the fixture has finished its own git switch commands, so that the job's
        // switch is the one that gets killed.
        if (setup == Setup::BringBackKilled) {
            // The switch stops at its first write, then bringing the work back does.
            project.repo.killGitAtWrite(" switch ", 1);
            project.repo.killGitAt("checkout-index");
        }
        // Kept as a list and not as a count, so the checks below can tell that earlier entries are
        // the same ones in the same order.
        const QStringList stashesBefore = project.repo.stashHashes();
        const QString headBefore = project.repo.head();

        // The watcher goes in as a QPointer, which turns null by itself if the watcher is
        // destroyed while the job runs.
        const TryOutChange::Job job{project.repo.path(), project.url, TestEnv::gitToken(), pr,
                                    QPointer(shared.watcher.get())};
        // ok() is checked before the value is read, and result refers into run, which therefore
        // has to live until the end of the test.
        const auto run = runTask(TryOutChange::run(job));
        QVERIFY(run.ok());
        const TryOutChange::Result& result = *run.value;
        // The watcher has to catch up before isPaused() and hasStashedWork() say anything about
        // the end state.
        shared.settle();

        QCOMPARE(result.switched, switched);
        QCOMPARE(project.repo.currentBranch(), branchAfter);
        // Holds on every path: a watcher left paused would miss later changes, and a git that dies
        // midway can leave index.lock behind, which blocks each later command that writes the
        // index.
        QVERIFY(!shared.watcher->isPaused());
        QVERIFY(!project.repo.indexLocked());
        if (switched) {
            // The sentence is the same whether or not there was work to store: the clean tree row
            // expects it too.
            QCOMPARE(result.successMessage,
                     QString::fromUtf16(u"Switched to “") + branchAfter + QString::fromUtf16(u"”. Your current work is safely stored."));
            QCOMPARE(result.errorMessage, std::nullopt);
            // Comparing hashes shows that the server's commit itself is checked out, and not just
            // a branch of the right name.
            QCOMPARE(project.repo.head(), tip);
            // git config exits with an error for a key that isn't set, so a failed command is the
            // wanted result here. LocalBehind gets no upstream check, as its branch was made by
            // hand above.
            if (pr.forkOwner) // a fork's branch has no counterpart in the cloud copy to follow
                QVERIFY(!project.repo.run({QStringLiteral("config"), QStringLiteral("branch.lee/main.remote")}).ok());
            else if (setup == Setup::NotFetched) // a branch made here follows the cloud copy's
                QCOMPARE(project.repo.git({QStringLiteral("rev-parse"), QStringLiteral("--abbrev-ref"), QStringLiteral("@{upstream}")}),
                         QStringLiteral("origin/kim/menu"));
        } else {
            // The test for a value comes first because the lines below use errorMessage without
            // checking it again.
            QVERIFY(result.errorMessage && result.errorMessage->startsWith(QString::fromUtf16(u"Couldn’t switch to that version: ")));
            QCOMPARE(project.repo.head(), headBefore);
            // Compares two booleans, so it works both ways: the hint about paused work must be
            // there when the work is in the stash and must be absent when it is back in the
            // folder.
            QCOMPARE(result.errorMessage->endsWith(QString::fromUtf16(
                         u"Your unsaved changes are safe as paused work — choose “Pick back up” to bring them back.")),
                     where == Where::Stash);
            if (setup == Setup::GoneFromHost) // a plain sentence, not git's words
                QCOMPARE(*result.errorMessage, QString::fromUtf16(u"Couldn’t switch to that version: That isn’t in the "
                                                                  u"cloud copy any more."));
        }
        // This file was written beside the Work and is ignored, so the checks below don't speak
        // for it. By default git switch overwrites ignored files without a word, so its bytes are
        // compared here.
        if (setup == Setup::IgnoredInTheWay)
            QCOMPARE(project.repo.read(QStringLiteral("local.cfg")), QByteArray("my own settings\n"));

        const QStringList stashesAfter = project.repo.stashHashes();
        switch (where) {
        case Where::Nowhere:
        case Where::Folder:
            QCOMPARE(project.repo.missingFromFolder(work), std::nullopt);
            QCOMPARE(stashesAfter, stashesBefore);
            QVERIFY(!result.workPaused);
            break;
        case Where::Stash:
            // Checked first, because the next lines dereference it.
            QVERIFY(result.aside.stash);
            // Git lists the newest entry first. With a and b stashed before, the list must now be
            // x, a, b: x is this try-out's entry and the rest is untouched.
            QCOMPARE(stashesAfter.first(), *result.aside.stash);
            QCOMPARE(stashesAfter.mid(1), stashesBefore);
            // For BringBackKilled this is the main check: the entry may not be dropped when the
            // work didn't get back into the folder.
            QCOMPARE(project.repo.missingFromStash(*result.aside.stash, work), std::nullopt);
            QVERIFY(result.workPaused);
            break;
        }
        // The paused-work banner follows the stash list.
        QCOMPARE(shared.watcher->hasStashedWork(), where == Where::Stash);
    }

    // Accepting merges on the host, tells the list at once, then brings the branch it went into here.
    void accept_data()
    {
        // accept() reads its setup out of this text with startsWith, endsWith and contains, so the
        // wording matters. "on main, ignored in the way" means: main is checked out, the change
        // adds local.cfg, and the person has their own copy of it.
        QTest::addColumn<QString>("situation");
        // What the fake answers to the merge request. Only 200 also moves the server's main.
        QTest::addColumn<int>("mergeStatus");
        QTest::addColumn<bool>("merged");
        QTest::addColumn<bool>("broughtIn");
        QTest::addColumn<QString>("notBroughtIn"); // after the prefix, when merged but not brought in
        const QString diverged = QStringLiteral("Your project and the cloud copy have different changes.");
        QTest::newRow("main checked out") << "on main" << 200 << true << true << QString();
        // Only the local main has to move here; the checked-out idea and its HEAD must stay where
        // they are.
        QTest::newRow("main not checked out") << "on an idea" << 200 << true << true << QString();
        QTest::newRow("main has snapshots of its own") << "diverged" << 200 << true << false << diverged;
        QTest::newRow("main has snapshots of its own, not checked out")
            << "diverged, on an idea" << 200 << true << false << diverged;
        QTest::newRow("host refuses") << "on main" << 405 << false << false << QString();
        // The 200 is never used: this row ends before a request reaches the fake.
        QTest::newRow("bitbucket") << "bitbucket" << 200 << false << false << QString();
        // With main checked out, bringing the change in writes the folder: what stands in the way stops it, and
        // git stopped midway leaves the folder as it was.
        QTest::newRow("ignored file the change adds")
            << "on main, ignored in the way" << 200 << true << false
            << GitError::fileInTheWay(QStringLiteral("local.cfg")).errorDescription();
        // The person's copy equals the one the change brings, so nothing would be lost and the
        // change goes in.
        QTest::newRow("ignored file the change adds, same bytes")
            << "on main, ignored with its bytes" << 200 << true << true << QString();
        QTest::newRow("untracked file the change adds")
            << "on main, untracked in the way" << 200 << true << false
            << GitError::fileInTheWay(QStringLiteral("menu.txt")).errorDescription();
        QTest::newRow("git stopped at its first write")
            << "on main, stopped at the first write" << 200 << true << false << GitError::killed().errorDescription();
        // A fast-forward writes files and index before it moves the branch. Stopped between the
        // two, the folder would hold the new files while main is still at the old commit.
        QTest::newRow("git stopped before it moves the branch")
            << "on main, stopped before the branch moves" << 200 << true << false
            << GitError::killed().errorDescription();
        // The change adds three files in this row and the next, so git is stopped further into its
        // work and what it has written by then must be taken back.
        QTest::newRow("git stopped at its second write")
            << "on main, more pages, stopped at the second write" << 200 << true << false
            << GitError::killed().errorDescription();
        QTest::newRow("git stopped at its third write")
            << "on main, more pages, stopped at the third write" << 200 << true << false
            << GitError::killed().errorDescription();
        QTest::newRow("stale index lock") << "on main, stale lock" << 200 << true << true << QString();
        // The opposite of the row before: this lock may belong to a program at work, so the change
        // stays out and the person is told to expect a busy project.
        QTest::newRow("index held by another program")
            << "on main, index held" << 200 << true << false << QStringLiteral("Your project is busy right now.");
    }

    // Merges through the fake host and then checks both sides: the server's main and the local
    // one, the folder, the index and how often the list was told. A merge that succeeded on the
    // host stays reported as merged even when bringing it in fails.
    void accept()
    {
        QFETCH(QString, situation);
        QFETCH(int, mergeStatus);
        QFETCH(bool, merged);
        QFETCH(bool, broughtIn);
        QFETCH(QString, notBroughtIn);

        SharedProject project;
        const bool ignored = situation.contains(QLatin1String("ignored"));
        const QString file = ignored ? QStringLiteral("local.cfg") : QStringLiteral("menu.txt");
        const QString tip = project.teammateWork(QStringLiteral("refs/heads/kim/menu"), file, ignored,
                                                 situation.contains(QLatin1String("more pages")));
        QString ownSnapshot;
        // Must come before the switch to an idea so that the commit lands on main. Main then has
        // mine.txt and the server's main has the teammate's file, so neither can be fast-forwarded
        // to the other.
        if (situation.startsWith("diverged"))
            ownSnapshot = project.repo.commitFile(QStringLiteral("mine.txt"), "mine\n", QStringLiteral("My own"));
        if (situation.endsWith("on an idea"))
            project.repo.switchToNew(QStringLiteral("idea/colours"));
        const QString branchBefore = project.repo.currentBranch();
        const QString headBefore = project.repo.head();
        Shared shared(project.repo);
        // One edit to a tracked file and one untracked file, neither part of the teammate's
        // change. They can stay in place during the merge, and the checks below want them there.
        const Work work{{QStringLiteral("notes.txt"), QByteArray("my unsaved notes\n")},
                        {QStringLiteral("draft.md"), QByteArray("a draft\n")}};
        project.repo.writeWork(work);
        if (situation.endsWith(QLatin1String("in the way")))
            project.repo.write(file, "my own copy\n");
        // The same bytes that teammateWork() commits, so only the file's presence differs from a
        // clean folder.
        if (situation.endsWith(QLatin1String("with its bytes")))
            project.repo.write(file, "from kim\n");
        // The kills are armed after the fixture's own commits and switches and are aimed at the
        // fast-forward merge.
        if (situation.endsWith(QLatin1String("first write")))
            project.repo.killGitAtWrite(" merge --ff-only", 1);
        if (situation.endsWith(QLatin1String("second write")))
            project.repo.killGitAtWrite(" merge --ff-only", 2);
        if (situation.endsWith(QLatin1String("third write")))
            project.repo.killGitAtWrite(" merge --ff-only", 3);
        if (situation.endsWith(QLatin1String("branch moves")))
            project.repo.killGitBeforeRefUpdate(" merge --ff-only");
        if (situation.endsWith(QLatin1String("stale lock")))
            project.repo.staleIndexLock();
        // Git creates this file itself while it writes the index and gives up if it already
        // exists.
        if (situation.endsWith(QLatin1String("index held")))
            project.repo.write(QStringLiteral(".git/index.lock"), {});
        // Taken after the obstacles and the lock are in place, so these count as part of what must
        // stay. Listing the index only reads it and works despite the lock.
        const QMap<QString, QByteArray> filesBefore = project.repo.files();
        const QString indexBefore = project.repo.git({QStringLiteral("ls-files"), QStringLiteral("-s")});

        const QByteArray mergePath = "/repos/" + project.name.toUtf8() + "/pulls/7/merge";
        // The handler holds references to locals of this test, so it may run only while the test
        // does; init() clears the route before the next row.
        m_api.on("PUT", mergePath, [&](const FakeHttpServer::Request&) {
            // The server's main moves before the answer goes out, so a fetch that follows the
            // answer already finds the merged commit.
            if (mergeStatus == 200)
                project.mergeOnServer(tip);
            return FakeHttpServer::json(mergeStatus, mergeStatus == 200 ? R"({"merged":true})" : R"({"message":"Pull Request is not mergeable"})");
        });
        std::shared_ptr<PullRequestProviding> provider;
        if (situation == "bitbucket")
            provider = std::make_shared<BitbucketProvider>(QStringLiteral("ann"), project.name.section(u'/', 1), TestEnv::gitToken());
        else
            provider = std::make_shared<GitHubProvider>(QStringLiteral("ann"), project.name.section(u'/', 1), TestEnv::gitToken());
        // Counts how often the list is told: once for each merge on the host, also when the change
        // can't be brought in afterwards, and not at all when the host didn't merge.
        int told = 0;
        const AcceptChange::Job job{project.repo.path(), project.url, TestEnv::gitToken(), change(QStringLiteral("kim/menu")),
                                    provider, QPointer(shared.watcher.get()), [&told] { ++told; }};
        const auto run = runTask(AcceptChange::run(job));
        QVERIFY(run.ok());
        const AcceptChange::Result& result = *run.value;
        shared.settle();

        QCOMPARE(result.merged, merged);
        QCOMPARE(result.broughtIn, broughtIn);
        QCOMPARE(told, merged ? 1 : 0);
        QVERIFY(!shared.watcher->isPaused());
        QCOMPARE(project.repo.currentBranch(), branchBefore);
        QCOMPARE(project.repo.missingFromFolder(work), std::nullopt);
        // The work stayed in the folder above, and no stash entry may be left over either.
        QVERIFY(project.repo.stashHashes().isEmpty());
        if (broughtIn) {
            QCOMPARE(result.errorMessage, std::nullopt);
            // The same hash and not just the same content: a merge commit made here would have a
            // hash of its own.
            QCOMPARE(project.localTip(QStringLiteral("main")), tip);
            // HEAD moves along only when main is checked out; on an idea it stays at its own
            // commit.
            QCOMPARE(project.repo.head(), situation.startsWith(QLatin1String("on main")) ? tip : headBefore);
            if (situation.startsWith(QLatin1String("on main")))
                QCOMPARE(project.repo.read(file), QByteArray("from kim\n"));
        } else if (merged) {
            // Both copies have snapshots the other lacks, whether main is checked out or not; or the folder
            // couldn't take the change: every byte and the index stay as they were.
            QCOMPARE(result.errorMessage, AcceptChange::notBroughtInPrefix + notBroughtIn);
            // Without a snapshot of their own the person was on main, so headBefore is where main
            // was. In the diverged rows main must still end in that snapshot.
            QCOMPARE(project.localTip(QStringLiteral("main")), ownSnapshot.isEmpty() ? headBefore : ownSnapshot);
            QCOMPARE(project.repo.files(), filesBefore);
            // Lists mode, content hash, stage and path of each entry, so a file that was left
            // staged shows up even if it is gone from the folder.
            QCOMPARE(project.repo.git({QStringLiteral("ls-files"), QStringLiteral("-s")}), indexBefore);
        } else if (mergeStatus == 405) {
            // The host's refusal in plain words, not a network failure.
            QCOMPARE(result.errorMessage, std::optional<QString>(AcceptChange::failurePrefix
                                                                 + GitHubService::notMergeableSentence));
            QCOMPARE(project.localTip(QStringLiteral("main")), project.mainTip);
        } else {
            QVERIFY(result.errorMessage && result.errorMessage->startsWith(QString::fromUtf16(u"Couldn’t accept the change: ")));
            QCOMPARE(project.localTip(QStringLiteral("main")), project.mainTip);
            // Nothing was merged, so the server's main must not have moved either.
            QCOMPARE(project.serverTip(QStringLiteral("main")), project.mainTip);
        }
        if (situation == "bitbucket")
            QVERIFY(m_api.requests().isEmpty());
    }

    void decline_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("declined");
        QTest::newRow("closed") << 200 << true;
        QTest::newRow("refused") << 403 << false;
    }

    // Declining only talks to the host, so a repository name is enough and no project folder is
    // made.
    void decline()
    {
        QFETCH(int, status);
        QFETCH(bool, declined);
        m_api.on("PATCH", "/repos/ann/site/pulls/7", FakeHttpServer::json(status, "{}"));
        int told = 0;
        const DeclineChange::Job job{7, std::make_shared<GitHubProvider>(QStringLiteral("ann"), QStringLiteral("site"), QStringLiteral("tok")),
                                     [&told] { ++told; }};
        const auto run = runTask(DeclineChange::run(job));
        QVERIFY(run.ok());
        QCOMPARE(run.value->declined, declined);
        QCOMPARE(told, declined ? 1 : 0);
        // One request in both rows: a refusal isn't sent again.
        QCOMPARE(m_api.requests().size(), 1);
        // GitHub has no separate call for declining; a pull request is closed by patching its
        // state.
        QCOMPARE(m_api.requests().first().json().value("state").toString(), QStringLiteral("closed"));
        if (!declined)
            QVERIFY(run.value->errorMessage->startsWith(QString::fromUtf16(u"Couldn’t decline the change: ")));
    }

private:
    FakeHttpServer m_api;
};

// No widgets are used, so a core application with its event loop is enough and no display is
// needed.
QTEST_GUILESS_MAIN(TestSuggestedChangeFlow)
#include "test_suggestedchange_flow.moc"
