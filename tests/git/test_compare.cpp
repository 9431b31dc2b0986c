#include "IdeasTestSupport.h"
#include "git/GitCompare.h"
#include "git/GitDiff.h"
#include "git/GitIdeas.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace IdeasTest;

namespace {

QStringList texts(const QList<DiffLine>& lines)
{
    QStringList result;
    for (const DiffLine& line : lines)
        result << line.text;
    return result;
}

// main: README, then other.txt after the fork. idea/logo: logo.txt. Leaves the folder on the idea.
QString buildIdea(Repo& repo)
{
    const QString fork = repo.revParse("HEAD");
    repo.git({"switch", "-q", "-c", "idea/logo"});
    repo.write("logo.txt", "new logo\n");
    repo.commit("Add logo");
    repo.git({"switch", "-q", "main"});
    repo.write("other.txt", "main moved on\n");
    repo.commit("Main moves on");
    repo.git({"switch", "-q", "idea/logo"});
    return fork;
}

} // namespace

class CompareTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { TestEnv::isolateProcess(); }

    void forkPointAndDiffSinceIt()
    {
        Repo repo;
        const QString fork = buildIdea(repo);
        repo.write("README.md", "uncommitted edit\n");

        const QString forkPoint = await(GitService::forkPoint("idea/logo", repo.path()));
        QCOMPARE(forkPoint, fork.left(7));

        const QStringList lines = texts(await(GitService::diff(forkPoint, "HEAD", repo.path())));
        QVERIFY2(lines.contains("+new logo"), qPrintable(lines.join('\n')));
        QVERIFY(lines.contains("+++ b/logo.txt"));
        QVERIFY(!lines.join('\n').contains("uncommitted edit"));
        QVERIFY(!lines.join('\n').contains("other.txt"));

        QCOMPARE(await(GitService::diff(forkPoint, forkPoint, repo.path())).size(), 0);
    }

    void forkPointOfMainIsItsTip()
    {
        Repo repo;
        QCOMPARE(await(GitService::forkPoint("main", repo.path())), repo.revParse("main").left(7));
    }

    void forkPointWithoutCommonHistoryFails()
    {
        Repo repo;
        repo.git({"switch", "-q", "--orphan", "idea/alone"});
        repo.write("alone.txt", "alone\n");
        repo.commit("Alone");
        const auto failure = failureOf(GitService::forkPoint("idea/alone", repo.path()));
        QVERIFY(failure);
        QCOMPARE(failure->kind(), GitError::Kind::CommandFailed);
    }

    void threeDotDiffAndSummary()
    {
        Repo repo;
        buildIdea(repo);

        const QString text = await(GitService::diffBetween("main", "idea/logo", repo.path()));
        QVERIFY(text.contains("+new logo"));
        QVERIFY(!text.contains("other.txt"));

        QCOMPARE(await(GitService::changeSummary("main", "idea/logo", repo.path())),
                 QString("What changed, by commit:\n- Add logo\n\nFiles changed:\n"
                         "logo.txt | 1 +\n 1 file changed, 1 insertion(+)"));
        QCOMPARE(await(GitService::changeSummary("idea/logo", "idea/logo", repo.path())), QString());
        // An unknown branch only leaves the sections out.
        QCOMPARE(await(GitService::changeSummary("main", "nowhere", repo.path())), QString());
    }

    void repositoryDiffProgramsNeverRun_data()
    {
        QTest::addColumn<QString>("operation");
        for (const char* operation : {"working", "commit", "show", "description", "compare", "between", "summary"})
            QTest::newRow(operation) << operation;
    }

    // A received repository may name programs for its diffs; showing a diff or sending it to an AI provider
    // never runs them.
    void repositoryDiffProgramsNeverRun()
    {
        QFETCH(QString, operation);
        Repo repo;
        const QString fork = buildIdea(repo);
        const QString tip = repo.revParse("HEAD");
        repo.write("logo.txt", "newer logo\n");
        QTemporaryDir tools;
        const QString marker = tools.filePath("ran");
        const QString program = tools.filePath("program.sh");
        QFile script(program);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\necho \"$@\" >> '" + marker.toUtf8() + "'\necho converted\n");
        script.close();
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        repo.git({"config", "diff.external", program});
        repo.git({"config", "diff.conv.textconv", program});
        repo.git({"config", "diff.conv.command", program});
        repo.write(".git/info/attributes", "*.txt diff=conv\n");

        QString text;
        if (operation == "working")
            text = texts(await(GitService::workingDiff(repo.path()))).join('\n');
        else if (operation == "commit")
            text = texts(await(GitService::commitDiff(tip, repo.path()))).join('\n');
        else if (operation == "show")
            text = await(GitService::showCommit(tip, repo.path()));
        else if (operation == "description")
            text = await(GitService::changesForDescription(repo.path()));
        else if (operation == "compare")
            text = texts(await(GitService::diff(fork, tip, repo.path()))).join('\n');
        else if (operation == "between")
            text = await(GitService::diffBetween("main", "idea/logo", repo.path()));
        else
            text = await(GitService::changeSummary("main", "idea/logo", repo.path()));
        QVERIFY2(!QFile::exists(marker), qPrintable(operation));
        QVERIFY2(text.contains("logo"), qPrintable(text));
        QVERIFY(!text.contains("converted"));
    }

    void rejectedArguments_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("sentence");
        const QString hash = "Invalid commit hash";
        const QString branch = "Invalid branch name";
        QTest::newRow("diff with a branch") << "diff" << "main" << "HEAD" << hash;
        QTest::newRow("diff with lower-case head") << "diff" << "HEAD" << "head" << hash;
        QTest::newRow("diff with short hash") << "diff" << "abc" << "HEAD" << hash;
        QTest::newRow("fork point of an option") << "forkPoint" << "--all" << "" << branch;
        QTest::newRow("three-dot with range") << "diffBetween" << "main" << "a..b" << branch;
        QTest::newRow("summary with space") << "changeSummary" << "a b" << "main" << branch;
    }

    void rejectedArguments()
    {
        QFETCH(QString, operation);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, sentence);
        Repo repo;
        std::optional<GitError> failure;
        if (operation == "diff")
            failure = failureOf(GitService::diff(first, second, repo.path()));
        else if (operation == "forkPoint")
            failure = failureOf(GitService::forkPoint(first, repo.path()));
        else if (operation == "diffBetween")
            failure = failureOf(GitService::diffBetween(first, second, repo.path()));
        else
            failure = failureOf(GitService::changeSummary(first, second, repo.path()));
        QVERIFY(failure);
        QCOMPARE(failure->kind(), GitError::Kind::InvalidInput);
        QCOMPARE(failure->text(), sentence);
    }

    void branchExists_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected"); // empty: nothing
        QTest::newRow("remote copy preferred, name trimmed") << " main " << "refs/remotes/origin/main";
        QTest::newRow("lower-cased remote copy") << "Feature" << "refs/remotes/origin/feature";
        QTest::newRow("lower-cased local branch") << "Topic" << "topic";
        QTest::newRow("unknown") << "nowhere" << "";
        QTest::newRow("option") << "-x" << "";
        QTest::newRow("space inside") << "a b" << "";
        QTest::newRow("empty") << "  " << "";
    }

    void branchExists()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        Repo repo;
        repo.git({"branch", "topic"});
        repo.git({"update-ref", "refs/remotes/origin/main", "HEAD"});
        repo.git({"update-ref", "refs/remotes/origin/feature", "HEAD"});
        const auto found = await(GitService::branchExists(name, repo.path()));
        QCOMPARE(found.value_or(QString()), expected);
    }
};

QTEST_GUILESS_MAIN(CompareTest)
#include "test_compare.moc"
