#include "ReadingRepo.h"
#include "git/GitError.h"
#include "git/GitStatus.h"

#include <QtTest>
#include <qcoro/qcorotask.h>

using namespace GitService;
using ReadingTest::Repo;

namespace {

QString fingerprintOf(const RepoStatus& status)
{
    QStringList parts;
    for (const FileChange& change : status.changedFiles)
        parts << change.name + u':' + toString(change.changeType);
    return parts.join(u'|');
}

QString sortedFingerprint(const RepoStatus& status)
{
    QStringList parts = fingerprintOf(status).split(u'|', Qt::SkipEmptyParts);
    parts.sort();
    return parts.join(u'|');
}

} // namespace

class StatusTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parsesPorcelain_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("fingerprint");
        const QChar nul(0);
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("every code pair") << QStringLiteral(" M a\nM  b\nA  c\nAM d\nMD e\nD  f\nRM g -> h\nUU i\n"
                                                          "T  j\nC  k -> l\n?? m\n")
                                         << QStringLiteral("a:modified|b:modified|c:added|d:added|e:deleted|"
                                                           "f:deleted|h:renamed|i:modified|j:modified|"
                                                           "k -> l:modified|m:untracked");
        QTest::newRow("ignored and short lines") << QStringLiteral("!! build/\n??\n?? x\n")
                                                 << QStringLiteral("x:untracked");
        QTest::newRow("quoted rename") << QStringLiteral("R  old.txt -> \"new name.txt\"\n")
                                       << QStringLiteral("new name.txt:renamed");
        QTest::newRow("escapes kept in line form") << QStringLiteral("?? \"r\\303\\251sum\\303\\251.pem\"\n")
                                                   << QStringLiteral("r\\303\\251sum\\303\\251.pem:untracked");
        QTest::newRow("metadata left out") << QStringLiteral("?? .vimbokelve.json\n?? .vimbokelve/\n"
                                                             " M .vimbokelve/state\n?? .vimbokelve.json.bak\n")
                                           << QStringLiteral(".vimbokelve.json.bak:untracked");
        QTest::newRow("first line of a path wins") << QStringLiteral(" M a\n?? a\n") << QStringLiteral("a:modified");
        QTest::newRow("trailing spaces trimmed in line form") << QStringLiteral("?? a.txt  \t\n")
                                                              << QStringLiteral("a.txt:untracked");
        QTest::newRow("raw names")
            << (QStringLiteral("?? r\u00e9sum\u00e9.pem") + nul + QStringLiteral("?? -dash \"q\" ") + nul
                + QStringLiteral("!! ignored") + nul)
            << QStringLiteral("r\u00e9sum\u00e9.pem:untracked|-dash \"q\" :untracked");
        QTest::newRow("raw rename skips its old path")
            << (QStringLiteral("R  new.txt") + nul + QStringLiteral("?? looks like a record") + nul
                + QStringLiteral("C  copy.txt") + nul + QStringLiteral("orig.txt") + nul + QStringLiteral(" M z") + nul)
            << QStringLiteral("new.txt:renamed|copy.txt:modified|z:modified");
        QTest::newRow("raw metadata") << (QStringLiteral("?? .vimbokelve.json") + nul + QStringLiteral("?? .vimbokelve/")
                                          + nul)
                                      << QString();
    }

    void parsesPorcelain()
    {
        QFETCH(QString, text);
        QFETCH(QString, fingerprint);
        const RepoStatus first = parsePorcelainStatus(text);
        QCOMPARE(fingerprintOf(first), fingerprint);
        const RepoStatus second = parsePorcelainStatus(text);
        // Two reads of one state compare equal, row by row.
        QCOMPARE(first, second);
    }

    void statusReadsRealNames()
    {
        Repo repo;
        repo.write(QStringLiteral("keep.txt"), "one\n");
        repo.write(QStringLiteral("gone.txt"), "bye\n");
        repo.write(QStringLiteral("old name.txt"), "the same content for the rename check\n");
        repo.commitAll(QStringLiteral("first"));

        repo.write(QStringLiteral("keep.txt"), "two\n");
        QFile::remove(repo.path() + QStringLiteral("/gone.txt"));
        repo.git({QStringLiteral("mv"), QStringLiteral("old name.txt"), QStringLiteral("new \"name\".txt")});
        repo.write(QStringLiteral("r\u00e9sum\u00e9.pem"), "x");
        repo.write(QStringLiteral("with space.txt"), "x");
        repo.write(QStringLiteral("-dash.txt"), "x");
        repo.write(QStringLiteral("staged.txt"), "x");
        repo.git({QStringLiteral("add"), QStringLiteral("--"), QStringLiteral("staged.txt")});
        repo.write(QStringLiteral(".vimbokelve.json"), "{}");
        repo.write(QStringLiteral(".vimbokelve/cache"), "x");

        const RepoStatus status = ReadingTest::await(GitService::status(repo.path()));
        QCOMPARE(sortedFingerprint(status),
                 QStringLiteral("-dash.txt:untracked|gone.txt:deleted|keep.txt:modified|"
                                "new \"name\".txt:renamed|r\u00e9sum\u00e9.pem:untracked|staged.txt:added|"
                                "with space.txt:untracked"));
    }

    void statusRunsNoFsmonitorProgram()
    {
        Repo repo;
        repo.commitAll(QStringLiteral("first"));
        const QString marker = repo.path() + QStringLiteral("/../hook-ran");
        const QString hook = repo.path() + QStringLiteral("/../hook.sh");
        QFile script(hook);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(("#!/bin/sh\ntouch '" + marker + "'\nexit 1\n").toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        repo.git({QStringLiteral("config"), QStringLiteral("core.fsmonitor"), hook});

        QVERIFY(ReadingTest::await(GitService::status(repo.path())).changedFiles.isEmpty());
        QVERIFY(ReadingTest::await(currentBranch(repo.path())) == QStringLiteral("main"));
        QVERIFY(!QFile::exists(marker));
    }

    void emptyAndFailingStatus()
    {
        Repo repo;
        QVERIFY(ReadingTest::await(GitService::status(repo.path())).changedFiles.isEmpty());
        QTemporaryDir plain;
        QVERIFY((ReadingTest::failure<GitError>(GitService::status(plain.path()))));
    }

    void currentBranchAndBranches()
    {
        Repo repo;
        const QString first = repo.commitAll(QStringLiteral("first"));
        repo.git({QStringLiteral("branch"), QStringLiteral("idea/new-home")});
        const QString second = repo.commitAll(QStringLiteral("second"));

        QCOMPARE(ReadingTest::await(currentBranch(repo.path())), QStringLiteral("main"));
        const QList<BranchTip> expected{{QStringLiteral("idea/new-home"), first}, {QStringLiteral("main"), second}};
        QCOMPARE(ReadingTest::await(branches(repo.path())), expected);

        repo.git({QStringLiteral("switch"), QStringLiteral("-q"), QStringLiteral("--detach"), first});
        QCOMPARE(ReadingTest::await(currentBranch(repo.path())), QString());

        QTemporaryDir plain;
        QVERIFY((ReadingTest::failure<GitError>(currentBranch(plain.path()))));
        QVERIFY((ReadingTest::failure<GitError>(branches(plain.path()))));
    }

    void parsesBranchList()
    {
        const QList<BranchTip> expected{{QStringLiteral("main"), QStringLiteral("abc1234")},
                                        {QStringLiteral("x"), QStringLiteral("def")}};
        QCOMPARE(parseBranchList(QStringLiteral("\n  main abc1234\nlonely\n\tx def extra\n\n")), expected);
    }

    void versionTagsOfRealRepository()
    {
        Repo repo;
        const QString first = repo.commitAll(QStringLiteral("first"), "2024-01-01T10:00:00+00:00");
        repo.git({QStringLiteral("tag"), QStringLiteral("v1.0")});
        const QString second = repo.commitAll(QStringLiteral("second"), "2024-02-01T10:00:00+00:00");
        repo.gitAt({QStringLiteral("tag"), QStringLiteral("-a"), QStringLiteral("v2.0"), QStringLiteral("-m"),
                  QStringLiteral("Launch day\n\nmore words")}, "2024-03-01T10:00:00+02:00");

        const QList<VersionTag> tags = ReadingTest::await(versionTags(repo.path()));
        QCOMPARE(tags.size(), 2);
        QCOMPARE(tags[0].name, QStringLiteral("v2.0"));
        QCOMPARE(tags[0].id, tags[0].name);
        QCOMPARE(tags[0].commitHash, second);
        QCOMPARE(tags[0].message, std::optional<QString>(QStringLiteral("Launch day")));
        QCOMPARE(tags[0].date, std::optional<QDateTime>(QDateTime(QDate(2024, 3, 1), QTime(8, 0), Qt::UTC)));
        QCOMPARE(tags[1].name, QStringLiteral("v1.0"));
        QCOMPARE(tags[1].commitHash, first);
        QCOMPARE(tags[1].message, std::optional<QString>(QStringLiteral("first")));

        QTemporaryDir plain;
        QVERIFY(ReadingTest::await(versionTags(plain.path())).isEmpty());
    }

    void parsesVersionTags()
    {
        const QChar u(0x1F);
        const QChar r(0x1E);
        const QString text = QStringLiteral("undated") + u + QStringLiteral("aaa") + u + u + u + QStringLiteral("m") + r
            + QStringLiteral("\nold") + u + QStringLiteral("bbb") + u + QStringLiteral("ccc") + u
            + QStringLiteral("2023-01-01T00:00:00Z") + r + QStringLiteral("\nnew") + u + QStringLiteral("ddd") + u + u
            + QStringLiteral("2024-01-01T00:00:00+01:00") + u + QStringLiteral("  ") + r + u + QStringLiteral("x") + u
            + u + QStringLiteral("2025-01-01T00:00:00Z") + r + QStringLiteral("short") + u + QStringLiteral("x") + r
            + QStringLiteral("fraction") + u + QStringLiteral("eee") + u + u
            + QStringLiteral("2024-01-01T00:00:00.5Z") + r;
        const QList<VersionTag> tags = parseVersionTags(text);
        QStringList order;
        for (const VersionTag& tag : tags)
            order << tag.name;
        QCOMPARE(order, (QStringList{QStringLiteral("new"), QStringLiteral("old"), QStringLiteral("undated"),
                                     QStringLiteral("fraction")}));
        QCOMPARE(tags[0].message, std::nullopt);
        QCOMPARE(tags[1].commitHash, QStringLiteral("ccc"));
        QCOMPARE(tags[1].message, std::nullopt);
        QCOMPARE(tags[2].message, std::optional<QString>(QStringLiteral("m")));
        QCOMPARE(tags[3].date, std::nullopt);
        QVERIFY(parseVersionTags(QStringLiteral(" \n")).isEmpty());
    }
};

QTEST_GUILESS_MAIN(StatusTest)
#include "test_status.moc"
