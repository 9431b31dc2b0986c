/*
 * Checks how commit history is parsed, ordered, paged and counted. Some slots feed hand-made text
 * to the parsers; the others build real histories with fixed dates in a Repo and compare what
 * commits, commitsAfter and filesChangedCounts return. The central rule is that a child is listed
 * above its parents and that pages put together equal one long listing, with or without a
 * commit-graph. Each slot makes its own repository, so the slots can run in any order; the one
 * that sets an environment variable for tracing clears it once paging is done.
 */
#include "ReadingRepo.h"
#include "git/GitError.h"
#include "git/GitTimeline.h"

#include <QtTest>
#include <qcoro/qcorotask.h>

using namespace GitService;
using ReadingTest::Repo;

class TimelineTest : public QObject {
    Q_OBJECT

    // Every field ended by a NUL, as git writes them with -z.
    static QString record(const QStringList& fields)
    {
        // Records follow each other with nothing in between, so the parser can only tell them
        // apart by counting eight fields. An empty field must therefore still be written. The
        // helper stands above the slots section, or Qt Test would try to run it.
        QString text;
        for (const QString& field : fields)
            text += field + QChar(0);
        return text;
    }

private Q_SLOTS:
    void parsesRecords()
    {
        // Taken before parsing because an unreadable date falls back to the current time, which
        // the check below can only bracket.
        const QDateTime before = QDateTime::currentDateTime();
        // The order of the fields is short hash, subject, date, full hash, short parents, author,
        // full parents, body. The last record stops after two of its eight fields and is dropped,
        // which leaves three entries.
        const QString text = record({QStringLiteral(" abc1 "), QStringLiteral("  Not a date"), QStringLiteral("x"),
                                     QString(), QString(), QString(), QString(), QString()})
            + record({QStringLiteral("def2"), QStringLiteral("Merge"), QStringLiteral("2024-03-04T15:05:00+01:00"),
                      QStringLiteral(" def2ffff \t"), QStringLiteral("p1  p2 "), QStringLiteral(" Ada "),
                      QStringLiteral("p1ffff p2ffff"), QStringLiteral("\n first line\n\nsecond line \n")})
            + record({QStringLiteral("aaa3"), QStringLiteral("Blank body"), QStringLiteral("2024-03-04T15:05:00Z"),
                      QStringLiteral("aaa3ffff"), QString(), QStringLiteral("Bo"), QString(),
                      QStringLiteral(" \n\t ")})
            + record({QStringLiteral("cut"), QStringLiteral("short")});
        const QList<CommitEntry> entries = parseCommitLog(text);
        QCOMPARE(entries.size(), 3);

        QCOMPARE(entries[0].id, QStringLiteral("abc1"));
        // With the full hash field empty, the trimmed short hash stands in for it.
        QCOMPARE(entries[0].fullHash, QStringLiteral("abc1"));
        // Hashes and author names are trimmed, but the subject keeps its leading spaces.
        QCOMPARE(entries[0].message, QStringLiteral("  Not a date"));
        QVERIFY(entries[0].date >= before && entries[0].date <= QDateTime::currentDateTime());
        QVERIFY(entries[0].parentHashes.isEmpty());
        QCOMPARE(entries[0].authorName, QString());
        QCOMPARE(entries[0].body, std::nullopt);

        QCOMPARE(entries[1].fullHash, QStringLiteral("def2ffff"));
        // 15:05 at one hour ahead of UTC is 14:05 UTC, so the offset has to be applied, not
        // dropped.
        QCOMPARE(entries[1].date, QDateTime(QDate(2024, 3, 4), QTime(14, 5), Qt::UTC));
        // The parents were written with two spaces between them and one after; neither may produce
        // an empty parent.
        QCOMPARE(entries[1].parentHashes, (QStringList{QStringLiteral("p1"), QStringLiteral("p2")}));
        QCOMPARE(entries[1].parentFullHashes, (QStringList{QStringLiteral("p1ffff"), QStringLiteral("p2ffff")}));
        QCOMPARE(entries[1].authorName, QStringLiteral("Ada"));
        // Only the outer whitespace goes; the blank line between paragraphs is part of the body.
        QCOMPARE(entries[1].body, std::optional<QString>(QStringLiteral("first line\n\nsecond line")));
        // A log record carries neither file counts nor a branch, so both keep their defaults here.
        // The counts come from filesChangedCounts instead.
        QCOMPARE(entries[1].filesChanged, 0);
        QCOMPARE(entries[1].branchName, std::nullopt);

        QVERIFY(entries[2].parentHashes.isEmpty());
        // A body of nothing but whitespace counts as no body, not as an empty string.
        QCOMPARE(entries[2].body, std::nullopt);
        QVERIFY(parseCommitLog(QStringLiteral(" \n ")).isEmpty());
    }

    // Separator characters inside a message or a name stay text: they forge no entry and shift no field.
    void commitTextCannotForgeEntries()
    {
        Repo repo;
        // 0x1E and 0x1F are the ASCII record and unit separators. The text after the first one has
        // the shape of a whole entry: hash, subject, date, full hash. A parser that split on these
        // characters would list a third commit.
        const QString forged = QStringLiteral("Real subject\n\nBody") + QChar(0x1E) + QStringLiteral("1111111")
            + QChar(0x1F) + QStringLiteral("Forged entry") + QChar(0x1F) + QStringLiteral("2030-01-01T00:00:00Z")
            + QChar(0x1F) + QStringLiteral("1111111111111111111111111111111111111111") + QChar(0x1E);
        const QString first = repo.commitAll(forged, "2024-01-01T10:00:00+00:00");
        const QString oddName = QStringLiteral("Ann") + QChar(0x1F) + QStringLiteral("2030-01-01T00:00:00Z")
            + QChar(0x1E) + QStringLiteral("Lee");
        // Setting user.name with -c affects this one commit only. Nothing has changed since the
        // first commit, so git would refuse without --allow-empty.
        repo.git({QStringLiteral("-c"), QStringLiteral("user.name=") + oddName, QStringLiteral("commit"),
                  QStringLiteral("-q"), QStringLiteral("--allow-empty"), QStringLiteral("-m"),
                  QStringLiteral("Second") + QChar(0x1F) + QStringLiteral("subject")});

        const QList<CommitEntry> all = ReadingTest::await(commits(repo.path(), 50));
        QCOMPARE(all.size(), 2);
        QCOMPARE(all[0].message, QStringLiteral("Second") + QChar(0x1F) + QStringLiteral("subject"));
        QCOMPARE(all[0].authorName, oddName);
        QCOMPARE(all[0].parentHashes, QStringList{first});
        QCOMPARE(all[1].id, first);
        QCOMPARE(all[1].message, QStringLiteral("Real subject"));
        QCOMPARE(all[1].date, QDateTime(QDate(2024, 1, 1), QTime(10, 0), Qt::UTC));
        // The first capital B begins "Body", so the expected body runs from there to the end of
        // the forged text, separators included.
        QCOMPARE(all[1].body, std::optional<QString>(forged.mid(forged.indexOf(u'B'))));
    }

    void pagingArguments()
    {
        // A skip of zero leaves the option out altogether.
        QVERIFY(!commitsArguments(50, 0).contains(QStringLiteral("--skip")));
        const QStringList paged = commitsArguments(50, 50);
        QCOMPARE(paged.mid(paged.indexOf(QStringLiteral("-n"))),
                 (QStringList{QStringLiteral("-n"), QStringLiteral("50"), QStringLiteral("--skip"),
                              QStringLiteral("50")}));
    }

    void timelineOfRealRepository()
    {
        Repo repo;
        // Dates one day apart leave no ties, so the order expected below is the only possible one.
        // The history is root, then idea on a branch beside three on main, the merge of both, and
        // red straight from root.
        const QString root = repo.commitAll(QStringLiteral("Set up project"), "2024-01-01T10:00:00+00:00");
        repo.git({QStringLiteral("switch"), QStringLiteral("-q"), QStringLiteral("-c"), QStringLiteral("idea/blue")});
        repo.write(QStringLiteral("a.txt"), "a\n");
        const QString idea = repo.commitAll(QStringLiteral("Started exploring: blue"), "2024-01-02T10:00:00+00:00");
        repo.git({QStringLiteral("switch"), QStringLiteral("-q"), QStringLiteral("main")});
        repo.write(QStringLiteral("b.txt"), "b\n");
        repo.write(QStringLiteral("c.txt"), "c\n");
        repo.write(QStringLiteral("d.txt"), "d\n");
        const QString three = repo.commitAll(QStringLiteral("Three files\n\nWith a body."),
                                             "2024-01-03T10:00:00+00:00");
        repo.gitAt({QStringLiteral("merge"), QStringLiteral("-q"), QStringLiteral("--no-ff"), QStringLiteral("-m"),
                  QStringLiteral("Keep idea: blue"), QStringLiteral("idea/blue")}, "2024-01-04T10:00:00+00:00");
        const QString merge = repo.shortHash();
        // HEAD ends on idea/red, whose own history is only red and root. The listing must still
        // show the merge, three and idea, so it has to cover all branches and not just the current
        // one.
        repo.git({QStringLiteral("switch"), QStringLiteral("-q"), QStringLiteral("-c"), QStringLiteral("idea/red"),
                  root});
        const QString red = repo.commitAll(QStringLiteral("Red only"), "2024-01-05T10:00:00+00:00");

        const QList<CommitEntry> all = ReadingTest::await(commits(repo.path(), 50));
        QStringList ids;
        for (const CommitEntry& entry : all)
            ids << entry.id;
        QCOMPARE(ids, (QStringList{red, merge, three, idea, root}));
        // Order matters: the first parent is the commit main was on, the second is the branch
        // merged into it.
        QCOMPARE(all[1].parentHashes, (QStringList{three, idea}));
        QCOMPARE(all[1].commitType().kind, CommitType::Kind::IdeaKept);
        QCOMPARE(all[2].body, std::optional<QString>(QStringLiteral("With a body.")));
        QCOMPARE(all[2].authorName, QStringLiteral("VimboKelve Tester"));
        QCOMPARE(all[2].fullHash.size(), 40);
        QVERIFY(all[4].parentHashes.isEmpty());

        // The third argument counts the entries to skip: 2 gives three and idea, 4 leaves only
        // root, and 5 is past the end and gives an empty list, not an error.
        QCOMPARE(ReadingTest::await(commits(repo.path(), 2, 2)), all.mid(2, 2));
        QCOMPARE(ReadingTest::await(commits(repo.path(), 50, 4)), all.mid(4));
        QVERIFY(ReadingTest::await(commits(repo.path(), 50, 5)).isEmpty());

        const QHash<QString, int> counts = ReadingTest::await(filesChangedCounts(repo.path(), 20));
        QCOMPARE(counts.value(three), 3);
        QCOMPARE(counts.value(idea), 1);
        // A commit without a stat line has no key at all, so contains is asked here; value would
        // return 0 either way. By default git log prints no diff for a merge, and root was
        // committed with no file written.
        QVERIFY(!counts.contains(merge));
        QVERIFY(!counts.contains(root));
        QCOMPARE(ReadingTest::await(filesChangedCounts(repo.path(), 1)).size(), 0); // the newest commit is empty
    }

    // A keep right after a snapshot shares its second with the idea commit; a skewed clock dates the idea
    // commit after the keep. Either way the idea commit is listed below the keep that contains it, in one page
    // and across pages, and the file counts follow the same order.
    void childrenAboveParents_data()
    {
        QTest::addColumn<QByteArray>("ideaDate");
        QTest::addColumn<QByteArray>("keepDate");
        QTest::addColumn<bool>("commitGraph");
        // Git can order its walk differently when a commit-graph is there, so both date cases run
        // each way.
        for (const bool graph : {false, true}) {
            const char* suffix = graph ? ", commit-graph" : ", no commit-graph";
            QTest::addRow("same second%s", suffix) << QByteArray("2024-01-02T10:00:00+00:00")
                                                   << QByteArray("2024-01-02T10:00:00+00:00") << graph;
            QTest::addRow("skewed clock%s", suffix) << QByteArray("2024-01-02T10:05:00+00:00")
                                                    << QByteArray("2024-01-02T10:00:00+00:00") << graph;
        }
    }

    void childrenAboveParents()
    {
        QFETCH(QByteArray, ideaDate);
        QFETCH(QByteArray, keepDate);
        QFETCH(bool, commitGraph);
        Repo repo;
        repo.commitAll(QStringLiteral("Set up project"), keepDate);
        // Each idea starts from a main that already holds the previous keep, so the five commits
        // form one chain of descent: root, idea one, keep one, idea two, keep two. Only the
        // reverse of it lists children above parents.
        for (const QString& idea : {QStringLiteral("idea/one"), QStringLiteral("idea/two")}) {
            repo.git({QStringLiteral("switch"), QStringLiteral("-q"), QStringLiteral("-c"), idea});
            repo.write(idea.mid(5) + QStringLiteral(".txt"), "x\n");
            repo.commitAll(QStringLiteral("Try ") + idea, ideaDate);
            repo.git({QStringLiteral("switch"), QStringLiteral("-q"), QStringLiteral("main")});
            // Main has not moved since the idea branched off, so without --no-ff git would
            // fast-forward and there would be no keep commit.
            repo.gitAt({QStringLiteral("merge"), QStringLiteral("-q"), QStringLiteral("--no-ff"), QStringLiteral("-m"),
                        QStringLiteral("Keep ") + idea, idea},
                       keepDate);
        }

        if (commitGraph)
            repo.git({QStringLiteral("commit-graph"), QStringLiteral("write"), QStringLiteral("--reachable"),
                      QStringLiteral("--split")});
        // Confirms that the row really tests its case: the chain of files that --split writes must
        // be recognised, and no graph may exist in the rows without one.
        QCOMPARE(hasCommitGraph(repo.path()), commitGraph);

        const QList<CommitEntry> all = ReadingTest::await(commits(repo.path(), 50));
        QCOMPARE(all.size(), 5);
        QList<CommitEntry> paged;
        // Skips of 0, 2 and 4 give pages of two, two and one.
        for (int skip = 0; skip < 5; skip += 2)
            paged += ReadingTest::await(commits(repo.path(), 2, skip));
        QCOMPARE(paged, all);
        QStringList listed;
        for (const CommitEntry& entry : all) {
            // Entries above this one are already in listed, so finding a parent there means that
            // it came before its child.
            for (const QString& parent : entry.parentHashes)
                QVERIFY2(!listed.contains(parent), qPrintable(entry.message));
            listed << entry.id;
        }
        QCOMPARE(all[0].message, QStringLiteral("Keep idea/two"));
        QStringList counted;
        // The first three are keep two, idea two and keep one, so only idea two, with its single
        // parent, has a count. In plain date order the skewed clock would put both idea commits in
        // the first three and yield two keys.
        for (const CommitEntry& entry : all.mid(0, 3)) {
            if (entry.parentHashes.size() == 1)
                counted << entry.id;
        }
        QStringList keys = ReadingTest::await(filesChangedCounts(repo.path(), 3)).keys();
        // The keys of a QHash come in no fixed order, so both lists are sorted before they are
        // compared.
        keys.sort();
        counted.sort();
        QCOMPARE(keys, counted);
    }

    // Pages read by going on from the loaded entries list what one full listing lists, in its order: across
    // merges, branches that fork and end deep in the history, commits of one second and a skewed clock, and
    // commits newer than the commit-graph; and the same without any commit-graph (a fresh clone).
    void pagesContinueTheListing_data()
    {
        QTest::addColumn<int>("pageSize");
        QTest::addColumn<bool>("sameSecond");
        QTest::addColumn<bool>("graph");
        for (const bool graph : {true, false}) {
            const char* suffix = graph ? "" : ", no commit-graph";
            // The history has 14 commits. Sizes 1, 2 and 7 divide it, so the end shows only as an
            // empty page after a full one; size 3 ends with a page of two.
            for (const int size : {1, 2, 3, 7}) {
                QTest::addRow("pages of %d, distinct dates%s", size, suffix) << size << false << graph;
                QTest::addRow("pages of %d, one second%s", size, suffix) << size << true << graph;
            }
        }
    }

    void pagesContinueTheListing()
    {
        QFETCH(int, pageSize);
        QFETCH(bool, sameSecond);
        QFETCH(bool, graph);
        Repo repo;
        int clock = 0;
        // Every commit a minute later, one that runs five minutes behind, or all in the same second.
        const auto at = [&](int skew = 0) {
            // The clock moves on with each call, whatever the skew. The commit a2 is the fourth
            // call, so it gets 3 * 60 - 300 = -120 seconds, or 09:58, which is earlier than its
            // parent a1 at 10:02.
            const QDateTime time = QDateTime(QDate(2024, 1, 1), QTime(10, 0), Qt::UTC).addSecs(60 * clock++ + skew);
            return (sameSecond ? QDateTime(QDate(2024, 1, 1), QTime(10, 0), Qt::UTC) : time)
                .toString(Qt::ISODate)
                .toUtf8();
        };
        const auto sw = [&](const QStringList& arguments) {
            repo.git(QStringList{QStringLiteral("switch"), QStringLiteral("-q")} + arguments);
        };
        const auto merge = [&](const QString& branch) {
            repo.gitAt({QStringLiteral("merge"), QStringLiteral("-q"), QStringLiteral("--no-ff"),
                        QStringLiteral("-m"), QStringLiteral("Keep ") + branch, branch},
                       at());
        };
        // Main becomes root, m1, m2, Keep a, m3, Keep b, Keep c, m4. Branch a leaves it at m1, b
        // at m2 and c at m3; old leaves at root and is not merged. Changing these steps also
        // changes the count of 14 expected below.
        repo.commitAll(QStringLiteral("root"), at());
        const QString root = repo.shortHash();
        repo.commitAll(QStringLiteral("m1"), at());
        sw({QStringLiteral("-c"), QStringLiteral("a")});
        repo.commitAll(QStringLiteral("a1"), at());
        repo.commitAll(QStringLiteral("a2"), at(-300));
        sw({QStringLiteral("main")});
        repo.commitAll(QStringLiteral("m2"), at());
        sw({QStringLiteral("-c"), QStringLiteral("old"), root});
        // Dated 300 - 3000 seconds from the start, this tip is 45 minutes older than root, its own
        // parent. With distinct dates it therefore comes up only at the end of the listing, just
        // above root.
        repo.commitAll(QStringLiteral("old1"), at(-3000));
        sw({QStringLiteral("-c"), QStringLiteral("b"), QStringLiteral("main")});
        repo.commitAll(QStringLiteral("b1"), at());
        sw({QStringLiteral("main")});
        merge(QStringLiteral("a"));
        // Written halfway on purpose: the eight commits so far are in the graph, while the six
        // from m3 to m4 are not, so paging has to cross from one kind to the other.
        if (graph)
            repo.git({QStringLiteral("commit-graph"), QStringLiteral("write"), QStringLiteral("--reachable"),
                      QStringLiteral("--split")});
        repo.commitAll(QStringLiteral("m3"), at());
        sw({QStringLiteral("b")});
        repo.commitAll(QStringLiteral("b2"), at());
        sw({QStringLiteral("-c"), QStringLiteral("c"), QStringLiteral("main")});
        repo.commitAll(QStringLiteral("c1"), at());
        sw({QStringLiteral("main")});
        merge(QStringLiteral("b"));
        merge(QStringLiteral("c"));
        repo.commitAll(QStringLiteral("m4"), at());
        QCOMPARE(hasCommitGraph(repo.path()), graph);

        // The reference is git's own order: no parent before all of its children, and otherwise by
        // date.
        const QStringList expected =
            repo.git({QStringLiteral("log"), QStringLiteral("--date-order"), QStringLiteral("--branches"),
                      QStringLiteral("--pretty=format:%s")})
                .split(u'\n');
        QCOMPARE(expected.size(), 14);
        QList<CommitEntry> loaded = ReadingTest::await(commits(repo.path(), pageSize));
        // Every git run while paging writes its arguments here: with a commit-graph none walks the loaded entries
        // again.
        QTemporaryDir traces;
        const QString trace = traces.filePath(QStringLiteral("events"));
        // Git appends its trace events to this file because the value is an absolute path. It is
        // set only after the first page was read, so just the runs made by commitsAfter are
        // recorded.
        qputenv("GIT_TRACE2_EVENT", QFile::encodeName(trace));
        // With pages of one commit, 13 more pages and an empty one are needed. The limit of 20
        // only stops paging that would not end.
        for (int page = 0; page < 20; ++page) {
            const QList<CommitEntry> next = ReadingTest::await(commitsAfter(repo.path(), loaded, pageSize));
            QVERIFY(next.size() <= pageSize);
            loaded += next;
            if (next.isEmpty())
                break;
        }
        qunsetenv("GIT_TRACE2_EVENT");
        QFile events(trace);
        QVERIFY(events.open(QIODevice::ReadOnly));
        const QByteArray runs = events.readAll();
        // Proves that the trace caught a log run at all; with an empty trace, the check for --skip
        // would pass without meaning anything.
        QVERIFY(runs.contains("\"log\""));
        if (graph)
            QVERIFY(!runs.contains("--skip"));
        QStringList listed;
        for (const CommitEntry& entry : std::as_const(loaded))
            listed << entry.message;
        // Without a commit-graph commits of one second come in the plain order, children first.
        if (graph || !sameSecond)
            QCOMPARE(listed, expected);
        // Holds for each row, even where the order is not compared with git's, and it compares
        // whole entries, not just messages.
        QCOMPARE(loaded, ReadingTest::await(commits(repo.path(), 50)));

        // A walk kept from page to page lists the same; given a listing that begins otherwise, it starts again.
        auto walk = std::make_shared<WalkState>();
        QList<CommitEntry> kept = ReadingTest::await(commits(repo.path(), pageSize));
        for (int page = 0; page < 20; ++page) {
            // The same walk goes into each call while kept grows by the page just returned, so the
            // state and the list stay in step.
            const QList<CommitEntry> next = ReadingTest::await(commitsAfter(repo.path(), kept, pageSize, walk));
            kept += next;
            if (next.isEmpty())
                break;
        }
        QCOMPARE(kept, loaded);
        const QStringList tips = repo.git({QStringLiteral("rev-parse"), QStringLiteral("--branches")})
                                     .split(u'\n', Qt::SkipEmptyParts);
        // The first list starts at the second entry, which is not how the walked listing begins.
        // The next begins differently again, and the last adds two entries to the three before it,
        // so the walk can go on from there.
        for (const QList<CommitEntry>& other : {loaded.mid(1, 6), loaded.mid(0, 3), loaded.mid(0, 5)}) {
            // Has to come before starts, which takes no listing and answers for the one last
            // caught up with. The expected value is worked out from the whole list instead.
            walk->catchUp(other);
            QCOMPARE(walk->starts(tips), continuationStarts(other, tips));
        }
    }

    void emptyAndMissingRepository()
    {
        Repo empty;
        // A repository without commits is an empty timeline, not an error, while a plain folder
        // must fail with GitError.
        QVERIFY(ReadingTest::await(commits(empty.path(), 50)).isEmpty());
        QTemporaryDir plain;
        QVERIFY((ReadingTest::failure<GitError>(commits(plain.path(), 50))));
        QVERIFY((ReadingTest::failure<GitError>(filesChangedCounts(plain.path(), 20))));
    }

    void parsesFileCounts()
    {
        // A count belongs to the hash on the line directly above it. "merge" is followed by
        // another hash, a blank line parts "ccc" from its 3, and nothing follows "last", so only
        // "aaa" and "bbb" get an entry.
        const QHash<QString, int> counts = parseFilesChangedCounts(
            QStringLiteral("\naaa\n 1 file changed, 2 insertions(+)\n\nmerge\nbbb\n 12 files changed, 1 deletion(-)\n"
                           "\nccc\n\n 3 files changed\nlast\n"));
        QCOMPARE(counts.value(QStringLiteral("aaa")), 1);
        QCOMPARE(counts.value(QStringLiteral("bbb")), 12);
        QVERIFY(!counts.contains(QStringLiteral("merge")));
        QVERIFY(!counts.contains(QStringLiteral("ccc")));
        QVERIFY(!counts.contains(QStringLiteral("last")));
        QCOMPARE(counts.size(), 2);
    }

    void fileCountOfStatLine_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("count");
        QTest::newRow("full") << QStringLiteral(" 3 files changed, 10 insertions(+), 2 deletions(-)") << 3;
        QTest::newRow("one") << QStringLiteral("1 file changed") << 1;
        QTest::newRow("empty") << QString() << 0;
        // The number has to open the line, apart from spaces; the 3 further on counts insertions
        // and must not be taken.
        QTest::newRow("no number") << QStringLiteral("files changed, 3 insertions") << 0;
    }

    void fileCountOfStatLine()
    {
        QFETCH(QString, line);
        QFETCH(int, count);
        QCOMPARE(fileCount(line), count);
    }
};

QTEST_GUILESS_MAIN(TimelineTest)
#include "test_timeline.moc"
