#include "IdeasTestSupport.h"
#include "git/GitConflicts.h"
#include "git/GitIdeas.h"

#include <QtTest>

using namespace IdeasTest;

namespace {

// Each file gets "base" first, "idea …" on the idea and "main …" on the main branch, then keeping the idea stops
// on the conflicts.
bool startConflictingKeep(Repo& repo, const QStringList& files)
{
    for (const QString& file : files)
        repo.write(file, "base\n");
    repo.commit("Base");
    repo.git({"switch", "-q", "-c", "idea/change"});
    for (const QString& file : files)
        repo.write(file, ("idea " + file + "\n").toUtf8());
    repo.commit("Idea changes");
    repo.git({"switch", "-q", "main"});
    for (const QString& file : files)
        repo.write(file, ("main " + file + "\n").toUtf8());
    repo.commit("Main changes");

    const auto failure = failureOf(GitService::keepIdea("idea/change", repo.path()));
    return failure && failure->text().contains("CONFLICT") && repo.mergeInProgress();
}

} // namespace

class ConflictsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { TestEnv::isolateProcess(); }

    void strategyRawValues()
    {
        QVERIFY(allConflictStrategies() == (QList<ConflictStrategy>{ConflictStrategy::KeepMine,
                                                                    ConflictStrategy::KeepTheirs,
                                                                    ConflictStrategy::KeepBoth}));
        for (ConflictStrategy strategy : allConflictStrategies())
            QVERIFY(conflictStrategyFromString(toString(strategy)) == strategy);
        QCOMPARE(toString(ConflictStrategy::KeepMine), QString("keepMine"));
        QVERIFY(!conflictStrategyFromString("KeepMine"));
        QVERIFY(!conflictStrategyFromString(""));
    }

    void noConflictsOutsideAMerge()
    {
        Repo repo;
        repo.write("README.md", "edited\n");
        QCOMPARE(await(GitService::conflictedFiles(repo.path())), QStringList());
    }

    // Non-ASCII names come back raw and resolve with each strategy; the merge then finishes with two parents.
    void resolveEachWayAndFinish()
    {
        Repo repo;
        const QString mine = u8"mine – é.txt";
        const QString theirs = u8"theirs ☕.txt";
        const QString both = u8"both 東京.txt";
        QVERIFY(startConflictingKeep(repo, {mine, theirs, both}));

        QStringList listed = await(GitService::conflictedFiles(repo.path()));
        listed.sort();
        QStringList expected{mine, theirs, both};
        expected.sort();
        QCOMPARE(listed, expected);

        await(GitService::resolveConflict(mine, ConflictStrategy::KeepMine, repo.path()));
        QCOMPARE(repo.read(mine), ("main " + mine + "\n").toUtf8());
        QVERIFY(!await(GitService::conflictedFiles(repo.path())).contains(mine));

        await(GitService::resolveConflict(theirs, ConflictStrategy::KeepTheirs, repo.path()));
        QCOMPARE(repo.read(theirs), ("idea " + theirs + "\n").toUtf8());

        // Still one unresolved file: git refuses to finish and the merge stays open.
        QVERIFY(failureOf(GitService::finishMerge("Keep idea: change", repo.path())));
        QVERIFY(repo.mergeInProgress());

        await(GitService::resolveConflict(both, ConflictStrategy::KeepBoth, repo.path()));
        QCOMPARE(await(GitService::conflictedFiles(repo.path())), QStringList());
        const QByteArray kept = repo.read(both);
        QVERIFY(kept.contains("<<<<<<<"));
        QVERIFY(kept.contains(("main " + both).toUtf8()));
        QVERIFY(kept.contains(("idea " + both).toUtf8()));

        // The markers are never recorded: the file is edited first, and staged as it then stands.
        const auto refused = failureOf(GitService::finishMerge("Keep idea: change", repo.path()));
        QVERIFY(refused);
        QCOMPARE(refused->errorDescription(), GitService::conflictMarkersSentence.arg(both));
        QVERIFY(repo.mergeInProgress());
        repo.write(both, ("main " + both + "\nidea " + both + "\n").toUtf8());
        await(GitService::markResolved({both}, repo.path()));

        await(GitService::finishMerge("Keep idea: change", repo.path()));
        QVERIFY(!repo.mergeInProgress());
        QCOMPARE(repo.parentCount(), 2);
        QCOMPARE(repo.subject(), QString("Keep idea: change"));
        QCOMPARE(repo.git({"show", "HEAD:" + both}), "main " + both + "\nidea " + both);
        QCOMPARE(repo.git({"status", "--porcelain"}), QString());
    }

    // A conflicted path is one file, never a pattern or an option.
    void pathsAreTakenLiterally()
    {
        Repo repo;
        repo.write("notes-old.md", "old notes\n");
        repo.commit("Old notes");
        QVERIFY(startConflictingKeep(repo, {"notes*.md", "-dash.txt"}));
        repo.write("notes-old.md", "unsaved notes\n");

        await(GitService::resolveConflict("notes*.md", ConflictStrategy::KeepTheirs, repo.path()));
        await(GitService::resolveConflict("-dash.txt", ConflictStrategy::KeepMine, repo.path()));
        QCOMPARE(repo.read("notes*.md"), QByteArray("idea notes*.md\n"));
        QCOMPARE(repo.read("-dash.txt"), QByteArray("main -dash.txt\n"));
        QCOMPARE(repo.read("notes-old.md"), QByteArray("unsaved notes\n"));
        // The unsaved edit is neither overwritten nor staged into the merge.
        QCOMPARE(repo.git({"status", "--porcelain", "--", "notes-old.md"}), QString(" M notes-old.md"));
        QCOMPARE(await(GitService::conflictedFiles(repo.path())), QStringList());
    }

    void missingSideStopsBeforeStaging()
    {
        Repo repo;
        repo.write("gone.txt", "base\n");
        repo.commit("Base");
        repo.git({"switch", "-q", "-c", "idea/remove"});
        repo.git({"rm", "-q", "gone.txt"});
        repo.git({"commit", "-q", "-m", "Remove"});
        repo.git({"switch", "-q", "main"});
        repo.write("gone.txt", "changed on main\n");
        repo.commit("Change");
        QVERIFY(failureOf(GitService::keepIdea("idea/remove", repo.path())));

        QCOMPARE(await(GitService::conflictedFiles(repo.path())), QStringList{"gone.txt"});
        QVERIFY(failureOf(GitService::resolveConflict("gone.txt", ConflictStrategy::KeepTheirs, repo.path())));
        QCOMPARE(await(GitService::conflictedFiles(repo.path())), QStringList{"gone.txt"});
    }
};

QTEST_GUILESS_MAIN(ConflictsTest)
#include "test_conflicts.moc"
