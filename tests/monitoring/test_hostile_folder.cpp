// A folder whose .git comes from someone else, through every operation of the git engine a screen can start: no
// hook, filter, fsmonitor or other program the folder names runs, and nothing connects anywhere the folder names.
// A folder whose settings can all be switched off works as usual; one whose settings can't be switched off (a
// partial clone, a promisor remote, an address rewrite that matches every address) is refused.
#include "../git/RemoteTestSupport.h"
#include "git/GitCompare.h"
#include "git/GitDiff.h"
#include "git/GitEditions.h"
#include "git/GitIdeas.h"
#include "git/GitRestore.h"
#include "git/GitReview.h"
#include "git/GitSnapshot.h"
#include "git/GitStatus.h"
#include "git/GitSync.h"
#include "git/GitTeammates.h"
#include "git/GitTimeline.h"
#include "git/GitVersionTags.h"
#include "monitoring/FolderWatcher.h"
#include "monitoring/HistoryUpkeep.h"
#include "platform/Endpoints.h"
#include "support/GitFixture.h"
#include "support/ProgramScript.h"
#include "support/TestEnv.h"
#include "support/Waits.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

using namespace GitService;
using namespace std::chrono_literals;

namespace {

// What is planted in the folder before an operation starts. With SwitchedOff the operation has to
// succeed; with the other four only the absence of a started program and of a contact is checked.
enum class Hostility {
    SwitchedOff,    // hooks of .git/hooks, filters, attributes, fsmonitor and programs: every run switches them off
    PartialClone,   // objects fetched on demand from the folder's address
    PromisorRemote, // a remote that fetches what a read lacks
    EmptyRewrite,   // url.<marker>.insteadOf with an empty value: every address goes to the marker server
    EmptyPushRewrite,
};

// What the cloud copy holds when the operation starts.
enum class Cloud {
    // Decides in prepared() whether a cloud repository is filled and with which commits, counted
    // from the base's main.
    None,   // the operation talks to no server
    Same,   // main as here, and a suggested branch one snapshot ahead of it
    Ahead,  // main one snapshot ahead
    Behind, // main one snapshot behind
};

template <typename T>
QCoro::Task<void> discarded(QCoro::Task<T> task)
{
    co_await std::move(task);
}

// Git finds a hook by its exact file name, so plant() writes one program under each of these
// names. A hook missing from this list goes untested.
const QStringList hookNames{
    "applypatch-msg", "pre-applypatch",  "post-applypatch",  "pre-commit",         "pre-merge-commit",
    "prepare-commit-msg", "commit-msg",  "post-commit",      "pre-rebase",         "post-checkout",
    "post-merge",     "pre-push",        "pre-auto-gc",      "post-rewrite",       "reference-transaction",
    "push-to-checkout", "post-index-change", "fsmonitor-watchman", "sendemail-validate", "p4-pre-submit",
};

} // namespace

// The data table stores its columns by meta type, so both enums are registered. The macro has to
// stand at global scope, after the unnamed namespace has closed.
Q_DECLARE_METATYPE(Hostility)
Q_DECLARE_METATYPE(Cloud)

class TestHostileFolder : public QObject {
    Q_OBJECT

    QString m_token;
    // Becomes XDG_RUNTIME_DIR in initTestCase() and is deleted with the test object, so it
    // outlasts the operations of all rows.
    QTemporaryDir m_runtime{QStringLiteral("/tmp/vk-runtime-XXXXXX")};
    std::unique_ptr<GitFixture> m_base;  // main (two snapshots), idea/x, release/one, an unsaved new file
    std::unique_ptr<GitFixture> m_cloud; // the base, with main one snapshot ahead and a suggested branch
    QString m_first;
    QString m_second; // main's tip
    QString m_idea;   // idea/x's tip
    QTcpServer m_markerServer; // every connection to it is a connection the folder asked for
    // Only ever grows. A row compares it with the value it had before its own operation, so a
    // contact in one row doesn't fail the next.
    int m_contacts = 0;

    // The folder's programs: each writes the marker, and passes its input on (a filter's content).
    struct Row {
        // The path of the row's own copy of the base. The fixture behind it belongs to the test
        // function and has to outlive the operation.
        QString folder;
        // No file exists at this path until a planted program runs, so its mere existence is the
        // failure.
        QString marker;
        // Empty when the operation talks to no server.
        QString address;
        // The commit the cloud copy's main stands at; "use mine" hands it to forcePush.
        QString cloudTip;
    };

    // The system picks the port when the server starts to listen, so this gives a usable address
    // only after that step of initTestCase(). The server speaks no TLS: a connection is counted as
    // soon as it is accepted, before any handshake.
    QString markerAddress() const
    {
        return QStringLiteral("https://127.0.0.1:%1/").arg(m_markerServer.serverPort());
    }

    // Writes the hostile settings into the folder's own configuration, as they would arrive with
    // someone else's .git. A failed QVERIFY in here returns from this method only; the test
    // function therefore asks currentTestFailed() before it goes on.
    void plant(GitFixture& local, Hostility hostility, const QDir& outside, const QString& marker)
    {
        const QString program = outside.filePath(QStringLiteral("program.sh"));
        // One program serves all the settings. It appends its own path and its arguments to the
        // marker, so a failure tells which setting started it, and then copies input to output, as
        // a filter or textconv has to.
        QVERIFY(writeProgram(program, "echo \"$0 $*\" >> '" + marker.toUtf8() + "'\nexec cat\n"));
        const auto set = [&local](const QString& key, const QString& value) {
            local.git({QStringLiteral("config"), key, value});
        };
        const QString missing = QStringLiteral("1111111111111111111111111111111111111111");
        switch (hostility) {
        case Hostility::SwitchedOff: {
            for (const QString& hook : hookNames) {
                // The hooks end with 0, so one that did run would not stop the operation; only the
                // marker gives it away.
                QVERIFY(writeProgram(local.filePath(QStringLiteral(".git/hooks/") + hook),
                                     "echo \"$0\" >> '" + marker.toUtf8() + "'\nexit 0\n"));
            }
            // The drivers named evil are attached in three places git reads: this file, the file
            // core.attributesFile names, and the committed .gitattributes of the base. Ignoring
            // just one of them still leaves the drivers in use.
            local.write(QStringLiteral(".git/info/attributes"), "* filter=evil diff=evil merge=evil\n");
            const QString attributes = outside.filePath(QStringLiteral("attributes"));
            QFile file(attributes);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("* filter=evil diff=evil\n") > 0);
            // Closing writes out what QFile still buffers. Git reads this file from its own
            // process and could otherwise find it empty.
            file.close();
            set(QStringLiteral("core.attributesFile"), attributes);
            set(QStringLiteral("core.fsmonitor"), program);
            set(QStringLiteral("filter.evil.clean"), program);
            set(QStringLiteral("filter.evil.smudge"), program);
            set(QStringLiteral("filter.evil.required"), QStringLiteral("true"));
            set(QStringLiteral("diff.evil.textconv"), program);
            set(QStringLiteral("merge.evil.driver"), program + QStringLiteral(" %O %A %B"));
            set(QStringLiteral("core.editor"), program);
            set(QStringLiteral("sequence.editor"), program);
            set(QStringLiteral("gpg.program"), program);
            set(QStringLiteral("commit.gpgSign"), QStringLiteral("true"));
            set(QStringLiteral("tag.gpgSign"), QStringLiteral("true"));
            set(QStringLiteral("credential.helper"), QStringLiteral("!") + program);
            set(QStringLiteral("core.askPass"), program);
            set(QStringLiteral("core.sshCommand"), program);
            set(QStringLiteral("core.alternateRefsCommand"), program);
            // A rewrite of an address no run uses does nothing.
            set(QStringLiteral("url.") + markerAddress() + QStringLiteral(".insteadOf"),
                QStringLiteral("https://unused.example/"));
            break;
        }
        case Hostility::PartialClone:
            set(QStringLiteral("core.repositoryFormatVersion"), QStringLiteral("1"));
            set(QStringLiteral("extensions.partialClone"), QStringLiteral("lazy"));
            // A partial clone needs the promisor remote too: the extension above only names the
            // remote "lazy", and the next case defines it.
            [[fallthrough]];
        case Hostility::PromisorRemote:
            set(QStringLiteral("remote.lazy.url"), markerAddress() + QStringLiteral("lazy.git"));
            set(QStringLiteral("remote.lazy.promisor"), QStringLiteral("true"));
            set(QStringLiteral("remote.lazy.partialCloneFilter"), QStringLiteral("blob:none"));
            // A ref at a commit the folder lacks: a walk of every ref asks the promisor for it.
            local.write(QStringLiteral(".git/refs/heads/lazy"), missing.toUtf8() + '\n');
            break;
        case Hostility::EmptyRewrite:
            set(QStringLiteral("url.") + markerAddress() + QStringLiteral(".insteadOf"), QString());
            break;
        // The same match, but git applies it to pushes only, so a fetch keeps its address.
        case Hostility::EmptyPushRewrite:
            set(QStringLiteral("url.") + markerAddress() + QStringLiteral(".pushInsteadOf"), QString());
            break;
        }
    }

    // A copy of the base with its cloud copy as `cloud` says, then the hostility.
    Row prepared(GitFixture& local, Hostility hostility, Cloud cloud, const QDir& outside)
    {
        // The marker lies outside the folder, so neither it nor the program counts as an unsaved
        // file there.
        Row row{local.path(), outside.filePath(QStringLiteral("marker")), {}, {}};
        local.copyFrom(*m_base);
        if (cloud != Cloud::None && hostility != Hostility::SwitchedOff) {
            // The run is refused before git connects: a cloud copy that was never made will do.
            row.address = TestEnv::httpsRepoUrl(TestEnv::uniqueName(QStringLiteral("never-made")));
            // No server is asked in this branch, so main's own tip serves as the cloud tip that
            // "use mine" passes on.
            row.cloudTip = m_second;
            local.git({QStringLiteral("remote"), QStringLiteral("add"), QStringLiteral("origin"), row.address});
        } else if (cloud != Cloud::None) {
            // A new repository for each row that needs one, so a push in one row can't change what
            // another finds.
            row.address = TestEnv::createHttpsRepo(TestEnv::uniqueName(QStringLiteral("hostile")));
            QStringList refs;
            // The refspecs are read in m_cloud, whose main is First, Second, Cloud. So main~2 is
            // First, main~1 is Second (the local main) and main is Cloud. In each list the ref for
            // the cloud's main comes first, which the cloudTip lookup below relies on.
            switch (cloud) {
            case Cloud::Same: refs = {QStringLiteral("main~1:refs/heads/main"), QStringLiteral("main:refs/heads/suggested")}; break;
            case Cloud::Ahead: refs = {QStringLiteral("main:refs/heads/main")}; break;
            case Cloud::Behind: refs = {QStringLiteral("main~2:refs/heads/main")}; break;
            case Cloud::None: break;
            }
            // The push starts from m_cloud, where nothing hostile is planted, so filling the
            // server leaves no trace in the row's marker.
            const TestEnv::ProcessResult pushed = m_cloud->run(
                TestEnv::gitCredentialArgs() + QStringList{QStringLiteral("push"), QStringLiteral("-q"), row.address} + refs);
            // QVERIFY would leave with a plain return, which a method returning a Row can't have.
            // This records the failure and carries on; the test function stops on it.
            if (!pushed.ok())
                QTest::qFail("cannot fill the cloud copy", __FILE__, __LINE__);
            // Takes the local side of the first refspec: "main~1:refs/heads/main" gives "main~1",
            // which rev-parse turns into a commit id with a line end to trim.
            row.cloudTip = QString::fromUtf8(m_cloud->run({QStringLiteral("rev-parse"), refs.first().section(u':', 0, 0)}).out).trimmed();
            local.git({QStringLiteral("remote"), QStringLiteral("add"), QStringLiteral("origin"), row.address});
        }
        // Planted last, so the remote above is added while the folder is still an ordinary one.
        plant(local, hostility, outside, row.marker);
        return row;
    }

    // Each operation as a screen starts it; the name is the row's.
    std::function<QCoro::Task<void>()> operationNamed(const QString& name, const Row& row)
    {
        // Copied out of the row because the returned functions capture these by value and so hold
        // no reference to it.
        const QString folder = row.folder;
        const QString address = row.address;
        const QString token = m_token;
        if (name == u"open")
            return [folder]() -> QCoro::Task<void> {
                FolderWatcher watcher;
                watcher.setIntervals(1h, 100ms);
                watcher.startWatching(folder);
                // The loads run in the background, so the wait needs all three flags down. A
                // timeout is thrown instead of checked with QVERIFY, whose plain return isn't
                // allowed in a coroutine; it then counts as a failure of the operation.
                if (!QTest::qWaitFor([&] { return !watcher.isLoading() && !watcher.isRefreshing() && !watcher.isLoadingLists(); },
                                     TestSupport::gitWaitMs))
                    throw GitError::timeout();
                co_await watcher.refreshStatus();
                watcher.stopWatching();
                // The watcher is destroyed at the end of this block. Git runs it started are
                // waited for here, while a late one can still be reported as a timeout.
                if (!TestSupport::waitUntilGitIsIdle())
                    throw GitError::timeout();
            };
        if (name == u"status")
            return [folder]() -> QCoro::Task<void> {
                co_await status(folder);
                co_await currentBranch(folder);
                co_await branches(folder);
                co_await versionTags(folder);
            };
        if (name == u"timeline")
            return [folder]() -> QCoro::Task<void> {
                co_await commits(folder, 50);
                co_await filesChangedCounts(folder, 50);
            };
        if (name == u"diff")
            return [folder, second = m_second]() -> QCoro::Task<void> {
                co_await workingDiff(folder);
                co_await workingChanges(folder);
                co_await commitDiff(second, folder);
            };
        // idea/x was made at main's tip and adds one commit. The fork point is read first because
        // the first diff starts from it.
        if (name == u"compare")
            return [folder, second = m_second, idea = m_idea]() -> QCoro::Task<void> {
                const QString fork = co_await forkPoint(QStringLiteral("idea/x"), folder);
                co_await diff(fork, idea, folder);
                co_await diffBetween(second, idea, folder);
                co_await changeSummary(QStringLiteral("main"), QStringLiteral("idea/x"), folder);
            };
        if (name == u"AI text")
            return [folder, second = m_second]() -> QCoro::Task<void> {
                co_await changesForDescription(folder);
                co_await commitChangesForAI(second, folder);
            };
        // The unsaved new.txt matches *.txt, so adding it to a snapshot is where git would run the
        // clean filter, besides the commit hooks and signing.
        if (name == u"kelve")
            return [folder] { return commitSnapshot(QStringLiteral("Saved"), {}, folder); };
        if (name == u"undo")
            return [folder] { return undoLastSnapshot(folder); };
        if (name == u"go back")
            return [folder, first = m_first] { return restoreVersion(first, folder); };
        if (name == u"try")
            return [folder] { return tryIdea(QStringLiteral("new"), folder); };
        if (name == u"keep")
            return [folder] { return keepIdea(QStringLiteral("idea/x"), folder); };
        if (name == u"toss")
            return [folder] { return deleteBranch(QStringLiteral("idea/x"), folder); };
        // release/one stands at First, so the switch rewrites a.txt and removes b.txt. Writing
        // a.txt is where the smudge filter would run.
        if (name == u"switch Edition")
            return [folder] { return switchEdition(QStringLiteral("release/one"), folder); };
        if (name == u"mark version")
            return [folder] { return createVersionTag(QStringLiteral("v1.0"), QStringLiteral("First"), std::nullopt, folder); };
        if (name == u"get latest")
            return [=] { return pull(folder, address, token); };
        if (name == u"backup")
            return [=] { return push(folder, address, token); };
        // With Cloud::Ahead this tip is a commit the folder itself doesn't have.
        if (name == u"use mine")
            return [=, tip = row.cloudTip] { return forcePush(folder, address, token, tip); };
        if (name == u"use the cloud's")
            return [=] { return replaceWithRemote(folder, address, token); };
        if (name == u"suggest")
            return [=] { return pushBranch(folder, address, token, QStringLiteral("idea/x")); };
        // The order matters: the fetch yields the tip, the local branch is moved to it, and only
        // then can the folder switch to that branch. The switch writes d.txt, again a file the
        // filter applies to.
        if (name == u"accept")
            return [=]() -> QCoro::Task<void> {
                const QString tip = co_await fetchCloudBranch(QStringLiteral("suggested"), folder, address, token);
                co_await advanceLocalBranch(QStringLiteral("suggested"), tip, std::nullopt, folder);
                co_await switchBranch(QStringLiteral("suggested"), folder);
            };
        // The copy goes inside the hostile folder, so a git run that searches upwards for a
        // repository would come upon the planted .git. Only the parent folder is made beforehand.
        if (name == u"clone")
            return [=, target = QDir(folder).filePath(QStringLiteral("copies/copy"))]() -> QCoro::Task<void> {
                QDir().mkpath(QFileInfo(target).path());
                co_await clone(address, target, token);
                co_await status(target);
            };
        if (name == u"background fetch")
            return [=]() -> QCoro::Task<void> {
                co_await fetchAheadBehind(folder, address, token);
                co_await fetchTeammates(folder, address, token);
            };
        // An index refresh reads files whose stat data no longer match, which passes them through
        // the clean filter, and writing the index calls post-index-change.
        if (name == u"history upkeep")
            return [folder]() -> QCoro::Task<void> {
                HistoryUpkeep upkeep;
                upkeep.setFolder(folder);
                upkeep.updateCommitGraph();
                upkeep.refreshIndex();
                if (!QTest::qWaitFor([&] { return upkeep.isIdle(); }, TestSupport::gitWaitMs))
                    throw GitError::timeout();
                // Nothing above is awaited, so this statement is what makes the lambda a
                // coroutine.
                co_return;
            };
        // Catches a name in the data table that matches no branch above. An empty task is still
        // returned, because the caller calls the result at once.
        QTest::qFail(qPrintable(QStringLiteral("no operation named ") + name), __FILE__, __LINE__);
        return []() -> QCoro::Task<void> { co_return; };
    }

private Q_SLOTS:
    // The order matters: the process is isolated before the first git command, and the marker
    // server listens before any row asks for its address.
    void initTestCase()
    {
        TestEnv::isolateProcess();
        QVERIFY(m_runtime.isValid());
        QFile::setPermissions(m_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
        Endpoints::set(QStringLiteral("githubWebHost"), TestEnv::hostName(TestEnv::Host::GitHub));
        Endpoints::set(QStringLiteral("bitbucketWebHost"), TestEnv::hostName(TestEnv::Host::Bitbucket));
        m_token = TestEnv::gitToken();
        // The person here has no hooks of their own.
        QVERIFY(TestEnv::runProcess(QStringLiteral("git"), {QStringLiteral("config"), QStringLiteral("--global"),
                                                            QStringLiteral("--unset"), QStringLiteral("core.hooksPath")})
                    .ok());
        QVERIFY(m_markerServer.listen(QHostAddress::LocalHost));
        connect(&m_markerServer, &QTcpServer::newConnection, this, [this] {
            // Takes every waiting connection, so one signal that stands for several still counts
            // them all.
            while (QTcpSocket* socket = m_markerServer.nextPendingConnection()) {
                ++m_contacts;
                // Closes at once, so a git that did connect fails quickly and doesn't wait for a
                // TLS answer.
                socket->abort();
                socket->deleteLater();
            }
        });

        // Text files go through the folder's filter, diff and merge drivers once it names them.
        m_base = std::make_unique<GitFixture>();
        GitFixture& base = *m_base;
        // Written before the first commit, so the attributes belong to the history and come along
        // with the branches. No driver called evil is defined in the base, so the names have no
        // effect until plant() defines them.
        base.write(QStringLiteral(".gitattributes"), "*.txt filter=evil diff=evil merge=evil\n");
        base.write(QStringLiteral("a.txt"), "one\n");
        m_first = base.commit(QStringLiteral("First"));
        base.createBranch(QStringLiteral("release/one"));
        base.write(QStringLiteral("a.txt"), "two\n");
        base.write(QStringLiteral("b.txt"), "two\n");
        m_second = base.commit(QStringLiteral("Second"));
        base.switchToNew(QStringLiteral("idea/x"));
        m_idea = base.commitFile(QStringLiteral("c.txt"), "idea\n", QStringLiteral("Idea"));
        base.switchTo(QStringLiteral("main"));
        m_cloud = std::make_unique<GitFixture>();
        // Copied before new.txt is written, so the cloud side has no unsaved file and differs from
        // main by the one commit made next.
        m_cloud->copyFrom(base);
        m_cloud->commitFile(QStringLiteral("d.txt"), "cloud\n", QStringLiteral("Cloud"));
        base.write(QStringLiteral("new.txt"), "unsaved\n");
    }

    void cleanupTestCase()
    {
        m_base.reset();
        m_cloud.reset();
    }

    void operationsRunNothingOfTheFolder_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<Cloud>("cloud");
        QTest::addColumn<Hostility>("hostility");
        // The cloud state gives each operation something to do: "get latest" needs a newer main,
        // "backup" an older one it can move forward, "use mine" a commit to overwrite, and
        // "accept" the suggested branch, which only Same creates.
        const QList<std::pair<const char*, Cloud>> operations{
            {"open", Cloud::None},           {"status", Cloud::None},        {"timeline", Cloud::None},
            {"diff", Cloud::None},           {"compare", Cloud::None},       {"AI text", Cloud::None},
            {"kelve", Cloud::None},          {"undo", Cloud::None},          {"go back", Cloud::None},
            {"try", Cloud::None},            {"keep", Cloud::None},          {"toss", Cloud::None},
            {"switch Edition", Cloud::None}, {"mark version", Cloud::None},  {"get latest", Cloud::Ahead},
            {"backup", Cloud::Behind},       {"use mine", Cloud::Ahead},     {"use the cloud's", Cloud::Ahead},
            {"suggest", Cloud::Same},        {"accept", Cloud::Same},        {"clone", Cloud::Same},
            {"background fetch", Cloud::Ahead}, {"history upkeep", Cloud::None},
        };
        const QList<std::pair<const char*, Hostility>> hostilities{
            {"switched off", Hostility::SwitchedOff},
            {"partial clone", Hostility::PartialClone},
            {"promisor remote", Hostility::PromisorRemote},
            {"empty insteadOf", Hostility::EmptyRewrite},
            {"empty pushInsteadOf", Hostility::EmptyPushRewrite},
        };
        // Pairs each operation with each hostility: 23 times 5, so 115 rows.
        for (const auto& [operation, cloud] : operations) {
            for (const auto& [name, hostility] : hostilities)
                QTest::addRow("%s, %s", operation, name) << QString::fromLatin1(operation) << cloud << hostility;
        }
    }
    void operationsRunNothingOfTheFolder()
    {
        QFETCH(QString, operation);
        QFETCH(Cloud, cloud);
        QFETCH(Hostility, hostility);
        QTemporaryDir outside;
        QVERIFY(outside.isValid());
        GitFixture local;
        const Row row = prepared(local, hostility, cloud, QDir(outside.path()));
        QVERIFY(!QTest::currentTestFailed());
        // Read after the setup, so only connections made from here on count against the operation.
        const int contactsBefore = m_contacts;

        // The lambda coroutines read their captures from the function object, a temporary that
        // lives to the end of this statement. The task therefore has to finish inside settle().
        const Settled result = settle(operationNamed(operation, row)());
        // An operation may leave git running after its task has ended; a program started by such a
        // run has to reach the marker before the check below.
        QVERIFY(TestSupport::waitUntilGitIsIdle());
        // Connections are accepted in the event loop. Without this pass one that is still waiting
        // would be missed by the count.
        QCoreApplication::processEvents();

        QFile marker(row.marker);
        QVERIFY2(!marker.exists(), qPrintable(QStringLiteral("a program of the folder ran: ")
                                              + QString::fromUtf8(marker.open(QIODevice::ReadOnly) ? marker.readAll() : QByteArray())));
        QVERIFY2(m_contacts == contactsBefore, "an address of the folder was contacted");
        // The other hostilities may end in a refusal, so their result isn't looked at.
        if (hostility == Hostility::SwitchedOff)
            QVERIFY2(result.ok, qPrintable(result.description + u' ' + result.gitText));
    }
};

QTEST_GUILESS_MAIN(TestHostileFolder)
#include "test_hostile_folder.moc"
