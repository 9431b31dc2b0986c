// Every run that makes a commit or a tag works on a machine where git has no name or address of its own.
#include "git/GitConflicts.h"
#include "git/GitIdeas.h"
#include "git/GitIdentity.h"
#include "git/GitRestore.h"
#include "git/GitSafety.h"
#include "git/GitSetup.h"
#include "git/GitSnapshot.h"
#include "git/GitTidy.h"
#include "git/GitVersionTags.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

#include "support/AsyncOutcome.h"
#include "support/GitFixture.h"

namespace {

using Step = std::function<QCoro::Task<>(GitFixture& repo)>;

// An operation of the application: what the repository holds before it, and what it makes.
struct Operation {
    // Runs before the identity is taken away, so the commits made here don't depend on the
    // fallback.
    std::function<void(GitFixture&)> prepare;
    // Starts the operation under test. Its type returns a task without a value, so operations that
    // give a result go through discard.
    Step act;
    // Read with cat-file after the run. The full name of a tag ref gives the tag object itself,
    // with its tagger, and not the commit it marks.
    QString made; // the commit or tag it makes
};

// Waits for the task and drops its result, so that it fits Step; errors still pass through. The
// task is taken by value so that it lives in the coroutine until it has finished.
QCoro::Task<> discard(QCoro::Task<GitService::VersionTagRename> task)
{
    co_await std::move(task);
}

QCoro::Task<> discard(QCoro::Task<std::optional<QString>> task)
{
    co_await std::move(task);
}

// The environment variables one row changes, put back when it ends.
class SavedEnvironment {
public:
    // Must be built before the variables change. An unset variable is kept as nullopt, apart from
    // one set to an empty value, because git can treat the two differently. The names are kept as
    // pointers, so they have to outlive the object, as string literals do.
    explicit SavedEnvironment(std::initializer_list<const char*> names)
    {
        for (const char* name : names)
            m_values.append({name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt});
    }
    // Runs on early returns from failed checks too, so a failing row doesn't pass its settings on
    // to the next.
    ~SavedEnvironment()
    {
        for (const auto& [name, value] : m_values) {
            if (value)
                qputenv(name, *value);
            else
                qunsetenv(name);
        }
    }
    // A copy would put the same values back a second time, at a later moment.
    SavedEnvironment(const SavedEnvironment&) = delete;
    SavedEnvironment& operator=(const SavedEnvironment&) = delete;

private:
    QList<std::pair<const char*, std::optional<QByteArray>>> m_values;
};

} // namespace

// Lets the test table hold an Operation as a column value and QFETCH take it out again.
Q_DECLARE_METATYPE(Operation)

class IdentityTest : public QObject {
    Q_OBJECT
    // Sets HOME (to `emptyHome`) and the settings that leave git without any name or address of its own in `repo`.
    static void withoutIdentity(GitFixture& repo, const QTemporaryDir& emptyHome)
    {
        qputenv("HOME", QFile::encodeName(emptyHome.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(emptyHome.path() + "/.config"));
        // The check macros return from the function they stand in. Inside the lambda a failure is
        // recorded and the rest of the setup still runs.
        [&] {
            QVERIFY(qEnvironmentVariableIsEmpty("EMAIL"));
            // Set by the process setup, not here; without it a system-wide configuration could
            // supply a name.
            QCOMPARE(qgetenv("GIT_CONFIG_NOSYSTEM"), QByteArray("1"));
            QVERIFY(repo.run({"config", "--get", "user.email"}).exitCode != 0);
        }();
        // Where git would guess an address from the host's name, it is told not to, so that git has none.
        if (repo.run({"var", "GIT_COMMITTER_IDENT"}).ok()) {
            // Git reads settings from these numbered variables: one pair, at index 0.
            // user.useConfigOnly stops it from making up an address. As they are in the process
            // environment, they also reach the git commands that GitService runs.
            qputenv("GIT_CONFIG_COUNT", "1");
            qputenv("GIT_CONFIG_KEY_0", "user.useConfigOnly");
            qputenv("GIT_CONFIG_VALUE_0", "true");
        }
    }

private Q_SLOTS:
    void initTestCase() { TestEnv::isolateProcess(); }

    void operationsWithoutAnyGitIdentity_data()
    {
        QTest::addColumn<Operation>("operation");
        // The shared starting point: one commit and an unsaved edit on top, so there is something
        // to save, amend or put aside.
        const auto changed = [](GitFixture& repo) {
            repo.commitFile("a.txt", "one\n", "First");
            repo.write("a.txt", "two\n");
        };
        QTest::newRow("kelve") << Operation{changed, [](GitFixture& repo) {
            return GitService::commitSnapshot("Saved", {}, repo.path());
        }, "HEAD"};
        QTest::newRow("kelve chosen files") << Operation{changed, [](GitFixture& repo) {
            return GitService::commitFiles({"a.txt"}, "Add project description", repo.path());
        }, "HEAD"};
        QTest::newRow("edit the note") << Operation{changed, [](GitFixture& repo) {
            return GitService::amendLastSnapshot("Better note", repo.path());
        }, "HEAD"};
        QTest::newRow("start trying") << Operation{changed, [](GitFixture& repo) {
            return GitService::commitEmpty("Started trying", repo.path());
        }, "HEAD"};
        // A stash is itself a commit, so it needs a committer as well. It is found under
        // refs/stash, and HEAD does not move.
        QTest::newRow("put work aside") << Operation{changed, [](GitFixture& repo) {
            return discard(GitService::stashChanges("VimboKelve auto-stash", repo.path()));
        }, "refs/stash"};
        QTest::newRow("go back") << Operation{[](GitFixture& repo) {
            repo.commitFile("a.txt", "one\n", "First");
            repo.git({"tag", "first"});
            repo.commitFile("a.txt", "two\n", "Second");
        }, [](GitFixture& repo) {
            return GitService::restoreVersion(repo.git({"rev-parse", "first"}), repo.path());
        }, "HEAD"};
        // Main gets a commit of its own after the fork, so the two sides have diverged and keeping
        // the idea takes a real merge.
        QTest::newRow("keep this idea") << Operation{[](GitFixture& repo) {
            repo.commitFile("a.txt", "one\n", "First");
            repo.switchToNew("idea/pricing");
            repo.commitFile("idea.txt", "idea\n", "On the idea");
            repo.switchTo("main");
            repo.commitFile("main.txt", "main\n", "On main");
        }, [](GitFixture& repo) { return GitService::keepIdea("idea/pricing", repo.path()); }, "HEAD"};
        QTest::newRow("sort out overlapping edits") << Operation{[](GitFixture& repo) {
            repo.makeConflict("conflict.txt");
        }, [](GitFixture& repo) -> QCoro::Task<> {
            // The order matters: git refuses to commit a merge while a file is still in conflict.
            co_await GitService::resolveConflict("conflict.txt", ConflictStrategy::KeepMine, repo.path());
            co_await GitService::finishMerge("Sorted out", repo.path());
        }, "HEAD"};
        QTest::newRow("mark as version") << Operation{[](GitFixture& repo) {
            repo.commitFile("a.txt", "one\n", "First");
        }, [](GitFixture& repo) {
            return GitService::createVersionTag("v1", "First release", std::nullopt, repo.path());
        }, "refs/tags/v1"};
        // The new name must have a tag object with a tagger of its own, so a rename needs an
        // identity just as a new tag does.
        QTest::newRow("rename a version") << Operation{[](GitFixture& repo) {
            repo.commitFile("a.txt", "one\n", "First");
            repo.tag("v1", "Version: v1");
        }, [](GitFixture& repo) { return discard(GitService::renameVersionTag("v1", "v2", repo.path())); },
            "refs/tags/v2"};
        QTest::newRow("set up project") << Operation{[](GitFixture& repo) {
            repo.write("page.html", "<p>hello</p>\n");
        }, [](GitFixture& repo) { return GitService::setUpProject(repo.path()); }, "HEAD"};
        QTest::newRow("stop saving a file") << Operation{[](GitFixture& repo) {
            repo.commitFile("notes.log", "log\n", "First");
        }, [](GitFixture& repo) {
            return GitService::stopTracking("notes.log", "notes.log", true, repo.path());
        }, "HEAD"};
    }

    // A HOME without any git configuration, no EMAIL and no system configuration: git can't tell who is
    // saving, and every operation still makes its commit or tag, under the fallback name and address.
    void operationsWithoutAnyGitIdentity()
    {
        QFETCH(Operation, operation);
        GitFixture repo;
        operation.prepare(repo);

        const SavedEnvironment saved{"HOME", "XDG_CONFIG_HOME", "GIT_CONFIG_COUNT", "GIT_CONFIG_KEY_0",
                                     "GIT_CONFIG_VALUE_0"};
        QTemporaryDir emptyHome;
        withoutIdentity(repo, emptyHome);
        // Makes sure that git really can't name a committer. Otherwise the operations could pass
        // without using the fallback.
        QVERIFY(!repo.run({"var", "GIT_COMMITTER_IDENT"}).ok());

        const AsyncOutcome<void> outcome = runTask(operation.act(repo));
        // Shows git's own text when the error is a GitError; the check after it catches any other
        // kind of failure.
        if (const auto failure = outcome.errorAs<GitError>())
            QFAIL(qPrintable(failure->text()));
        QVERIFY(outcome.ok());
        const QString object = repo.git({"cat-file", "-p", operation.made});
        const QString who = '<' + GitService::fallbackCommitEmail() + '>';
        // A commit has a committer line and a tag object has a tagger line, so one pattern serves
        // both and exactly one line is expected. The author line is not looked at.
        const QStringList signers = object.split('\n').filter(QRegularExpression("^(committer|tagger) "));
        QCOMPARE(signers.size(), 1);
        QVERIFY2(signers[0].contains(who), qPrintable(signers[0]));
    }

    // What git lacks is asked once for a folder: later commits ask no more, until a settings file changes. An
    // address the person sets in a terminal then signs the next commit.
    void identityAskedOnceUntilSettingsChange()
    {
        GitFixture repo;
        repo.commitFile("a.txt", "one\n", "First");
        const SavedEnvironment saved{"HOME", "XDG_CONFIG_HOME", "GIT_CONFIG_COUNT", "GIT_CONFIG_KEY_0",
                                     "GIT_CONFIG_VALUE_0"};
        QTemporaryDir emptyHome;
        withoutIdentity(repo, emptyHome);
        QTemporaryDir traces;
        const QString trace = traces.filePath("events");
        // Makes each git process started from here on append its events to this file, one JSON
        // object on a line.
        qputenv("GIT_TRACE2_EVENT", QFile::encodeName(trace));
        // Turns tracing off when the test ends, also after a failed check.
        const auto untrace = qScopeGuard([] { qunsetenv("GIT_TRACE2_EVENT"); });
        // Saves one snapshot and returns how often git was asked for an identity while doing so.
        // The content must differ from the last call, or there would be nothing to save.
        const auto kelve = [&](const QByteArray& content) {
            // The trace is appended to, so the old one goes first and the count covers this
            // snapshot alone.
            QFile::remove(trace);
            repo.write("a.txt", content);
            const AsyncOutcome<void> outcome = runTask(GitService::commitSnapshot("Saved", {}, repo.path()));
            QFile file(trace);
            // -1 can't be mistaken for a count: it fails both the "> 0" and the "equals 0" checks
            // below.
            if (!outcome.ok() || !file.open(QIODevice::ReadOnly))
                return -1;
            int asks = 0;
            // Counts the processes started with "var" among their arguments, which is how git is
            // asked who is committing.
            for (const QByteArray& line : file.readAll().split('\n'))
                asks += line.contains("\"event\":\"start\"") && line.contains("\"var\"");
            return asks;
        };
        const auto signer = [&] { return repo.git({"log", "-1", "--format=%ce"}).trimmed(); };

        QVERIFY(kelve("two\n") > 0);
        QCOMPARE(signer(), GitService::fallbackCommitEmail());
        // The answer from the first snapshot is reused: no process asks, and the commit is still
        // signed with the fallback.
        QCOMPARE(kelve("three\n"), 0);
        QCOMPARE(signer(), GitService::fallbackCommitEmail());

        // Changes the repository's settings file behind the application's back, as a terminal
        // would. The next snapshot has to notice this, ask again and drop the remembered fallback.
        repo.git({"config", "user.email", "sam@example.org"});
        QVERIFY(kelve("four\n") > 0);
        QCOMPARE(signer(), QStringLiteral("sam@example.org"));
    }
};

QTEST_GUILESS_MAIN(IdentityTest)
#include "test_identity.moc"
