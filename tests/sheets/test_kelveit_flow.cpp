/*
 * Runs KelveIt's commit, amend and ignore tasks against a real git project and checks both what
 * each task reports and what git and the folder then hold. Each test is a table: its data method
 * names a Fault and the expected result, and the test sets up that fault, runs one task to its end
 * with runTask, and calls settle before it looks at the watcher or the project. A refusal is
 * expected inside the result, with a message, while the task's own outcome stays ok. On both paths
 * the watcher must no longer be paused.
 */
#include "WorkFixture.h"
#include "sheets/snapshot/KelveItFlow.h"

#include <QDir>
#include <QFileInfo>
#include <QtTest>

using namespace WorkTest;

namespace {
// One list serves the three tables, and each table uses only the faults that fit its task. None
// marks the row that must succeed.
enum class Fault { None, HookRefuses, BranchMoved, IgnoreFileIsFolder, IgnoreFileIsLink };
}
// Lets the enum travel through the test tables, which addColumn and QFETCH need. The macro
// specialises a Qt template, so it has to stay outside the unnamed namespace.
Q_DECLARE_METATYPE(Fault)

class TestKelveItFlow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { TestEnv::isolateProcess(); }

    // A snapshot holds every change but the skipped file; a refused one leaves HEAD and the folder alone.
    void commit_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<bool>("committed");
        QTest::newRow("commits") << Fault::None << true;
        QTest::newRow("commit fails") << Fault::HookRefuses << false;
    }

    void commit()
    {
        QFETCH(Fault, fault);
        QFETCH(bool, committed);
        ProjectRepo repo;
        repo.write(QStringLiteral("notes.txt"), "first\n");
        const QString before = repo.commit(QStringLiteral("First"));
        Shared shared(repo);
        repo.write(QStringLiteral("notes.txt"), "second\n");
        repo.write(QStringLiteral("skipped.txt"), "not now\n");
        // Set up after the first commit, because git runs pre-commit for ordinary commits and the
        // starting snapshot has to exist.
        if (fault == Fault::HookRefuses)
            repo.failingHook(QStringLiteral("pre-commit"));
        // The files changed after Shared was built, so the watcher is brought up to date before
        // the task is handed it.
        shared.refresh();

        // The list in braces names the file to leave out of the snapshot. The QPointers own
        // nothing: watcher and store stay with Shared, which must outlive the task.
        const auto outcome = runTask(KelveIt::commit({shared.project.id, repo.path(), QStringLiteral("Second notes"),
                                                      {QStringLiteral("skipped.txt")}, true,
                                                      QPointer(shared.watcher.get()), QPointer(shared.store.get()),
                                                      nullptr}));
        // ok() only says that the task ran to its end and gave a value. The refused row passes
        // here too, and differs in `committed` and `errorMessage`.
        QVERIFY(outcome.ok());
        const KelveIt::CommitResult& result = *outcome.value;
        shared.settle();
        QCOMPARE(result.committed, committed);
        QVERIFY(!shared.watcher->isPaused());
        // Checked for both rows: neither a snapshot nor a refusal may touch the contents of the
        // changed file or the skipped one.
        QCOMPARE(repo.read(QStringLiteral("notes.txt")), QByteArray("second\n"));
        QCOMPARE(repo.read(QStringLiteral("skipped.txt")), QByteArray("not now\n"));
        if (committed) {
            QCOMPARE(result.errorMessage, std::nullopt);
            QCOMPARE(result.hash, repo.head());
            QCOMPARE(repo.subject(), QStringLiteral("Second notes"));
            QCOMPARE(repo.git({"show", "HEAD:notes.txt"}), QStringLiteral("second"));
            // cat-file -e fails when the object doesn't exist, so a failing run is the proof that
            // the skipped file stayed out of the snapshot.
            QVERIFY(!repo.run({"cat-file", "-e", "HEAD:skipped.txt"}).ok());
            // The store's time is set only by a snapshot that was made; the other branch checks
            // that a refusal leaves it empty.
            QVERIFY(shared.store->project(shared.project.id)->lastKelvedAt.has_value());
        } else {
            QVERIFY(result.errorMessage && !result.errorMessage->isEmpty());
            QCOMPARE(repo.head(), before);
            QVERIFY(!shared.store->project(shared.project.id)->lastKelvedAt.has_value());
        }
    }

    // Only the snapshot the sheet made is rewritten.
    void amend_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("amends") << Fault::None << QString();
        QTest::newRow("branch moved before the amend")
            << Fault::BranchMoved << KelveIt::amendFailurePrefix + KelveIt::headMovedSentence;
        // Only the prefix is given, since the test compares with startsWith and whatever follows
        // it is left open.
        QTest::newRow("amend fails") << Fault::HookRefuses << KelveIt::amendFailurePrefix;
    }

    void amend()
    {
        QFETCH(Fault, fault);
        QFETCH(QString, sentence);
        ProjectRepo repo;
        repo.write(QStringLiteral("notes.txt"), "first\n");
        // The hash of the snapshot to be reworded. The task gets it as the one commit it may
        // rewrite.
        const QString mine = repo.commit(QStringLiteral("Fisrt notes"));
        Shared shared(repo);
        // A second commit on top makes HEAD differ from `mine`. An amend that went ahead now would
        // rewrite this later commit instead.
        if (fault == Fault::BranchMoved) {
            repo.write(QStringLiteral("later.txt"), "later\n");
            repo.commit(QStringLiteral("Someone else's"));
        }
        if (fault == Fault::HookRefuses)
            repo.failingHook(QStringLiteral("pre-commit"));
        // Taken after the extra commit, so in the moved row it is the later commit's hash, not
        // `mine`.
        const QString headBefore = repo.head();

        const auto outcome =
            runTask(KelveIt::amend({repo.path(), QStringLiteral("First notes"), mine, QPointer(shared.watcher.get())}));
        QVERIFY(outcome.ok());
        const KelveIt::AmendResult& result = *outcome.value;
        shared.settle();
        QVERIFY(!shared.watcher->isPaused());
        if (sentence.isEmpty()) {
            QVERIFY(result.amended);
            QCOMPARE(result.errorMessage, std::nullopt);
            QCOMPARE(result.hash, repo.head());
            QCOMPARE(repo.subject(), QStringLiteral("First notes"));
            // Equal trees show that only the message changed. The old commit is no longer on the
            // branch, but its hash can still be looked up.
            QCOMPARE(repo.tree(QStringLiteral("HEAD")), repo.tree(mine));
            return;
        }
        QVERIFY(!result.amended);
        QVERIFY2(result.errorMessage && result.errorMessage->startsWith(sentence),
                 qPrintable(result.errorMessage.value_or(QString())));
        QCOMPARE(repo.head(), headBefore);
    }

    // An ignore rule is added only to a regular ignore file; anything else is left as it was.
    void ignore_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<bool>("ignored");
        QTest::newRow("ignores") << Fault::None << true;
        QTest::newRow("ignore file is a folder") << Fault::IgnoreFileIsFolder << false;
        QTest::newRow("ignore file is a link") << Fault::IgnoreFileIsLink << false;
    }

    void ignore()
    {
        QFETCH(Fault, fault);
        QFETCH(bool, ignored);
        ProjectRepo repo;
        repo.commit(QStringLiteral("First"));
        // Lies outside the project, so a rule written through the link would land in a file the
        // project doesn't own.
        QTemporaryDir outside;
        const QString target = outside.filePath(QStringLiteral("elsewhere"));
        if (fault == Fault::IgnoreFileIsFolder) {
            // The name has to be free first, as a folder can't be made where a file stands.
            repo.remove(QStringLiteral(".gitignore"));
            QVERIFY(QDir(repo.path()).mkpath(QStringLiteral(".gitignore/inside")));
        } else if (fault == Fault::IgnoreFileIsLink) {
            // Creates the link's target as an empty file; the size check at the end relies on it
            // starting at 0 bytes.
            QFile(target).open(QIODevice::WriteOnly);
            repo.remove(QStringLiteral(".gitignore"));
            QVERIFY(QFile::link(target, repo.filePath(QStringLiteral(".gitignore"))));
        }
        repo.write(QStringLiteral("debug.log"), "noise\n");
        Shared shared(repo);
        const QString headBefore = repo.head();
        FileChange file;
        file.name = QStringLiteral("debug.log");
        file.changeType = FileChangeType::Untracked;

        const auto outcome =
            runTask(KelveIt::ignore({repo.path(), file, QStringLiteral("*.log"), QPointer(shared.watcher.get())}));
        QVERIFY(outcome.ok());
        const KelveIt::IgnoreResult& result = *outcome.value;
        shared.settle();
        QCOMPARE(result.ignored, ignored);
        QVERIFY(!shared.watcher->isPaused());
        QCOMPARE(repo.read(QStringLiteral("debug.log")), QByteArray("noise\n"));
        if (ignored) {
            QCOMPARE(result.errorMessage, std::nullopt);
            // The pattern must be the last whole line, newline included, so that a later rule
            // starts on a line of its own.
            QVERIFY(repo.read(QStringLiteral(".gitignore")).endsWith("*.log\n"));
            QCOMPARE(repo.subject(), QStringLiteral("Ignore *.log"));
            return;
        }
        QVERIFY(result.errorMessage && !result.errorMessage->isEmpty());
        QCOMPARE(repo.head(), headBefore);
        // For the folder, still being a folder is enough. For the link, the target must still hold
        // 0 bytes, which shows that nothing was written through it.
        if (fault == Fault::IgnoreFileIsFolder)
            QVERIFY(QFileInfo(repo.filePath(QStringLiteral(".gitignore"))).isDir());
        else
            QCOMPARE(QFileInfo(target).size(), 0);
    }
};

QTEST_MAIN(TestKelveItFlow)
#include "test_kelveit_flow.moc"
