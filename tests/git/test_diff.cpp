#include "ReadingRepo.h"
#include "git/GitDiff.h"
#include "git/GitError.h"

#include <QtTest>
#include <qcoro/qcorotask.h>
#include <sys/stat.h>

using namespace GitService;
using ReadingTest::Repo;

Q_DECLARE_METATYPE(DiffLineType)

namespace {

const QByteArray privateKey = "-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEAAAAA\n"
                              "-----END OPENSSH PRIVATE KEY-----\n";

QList<DiffLineType> typesOf(const QList<DiffLine>& lines)
{
    QList<DiffLineType> types;
    for (const DiffLine& line : lines)
        types << line.type;
    return types;
}

QStringList textsOf(const QList<DiffLine>& lines)
{
    QStringList texts;
    for (const DiffLine& line : lines)
        texts << line.text;
    return texts;
}

} // namespace

class DiffTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void classifiesLines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<DiffLineType>("type");
        QTest::newRow("new side") << QStringLiteral("+++ b/a.txt") << DiffLineType::Header;
        QTest::newRow("old side") << QStringLiteral("--- a/a.txt") << DiffLineType::Header;
        QTest::newRow("diff") << QStringLiteral("diff --git a/a b/a") << DiffLineType::Header;
        QTest::newRow("hunk") << QStringLiteral("@@ -1 +1 @@") << DiffLineType::Header;
        QTest::newRow("removed dashes") << QStringLiteral("---- item") << DiffLineType::Header;
        QTest::newRow("added") << QStringLiteral("+text") << DiffLineType::Added;
        QTest::newRow("removed") << QStringLiteral("-text") << DiffLineType::Removed;
        QTest::newRow("context") << QStringLiteral(" text") << DiffLineType::Context;
        QTest::newRow("index") << QStringLiteral("index 123..456 100644") << DiffLineType::Context;
        QTest::newRow("no newline") << QStringLiteral("\\ No newline at end of file") << DiffLineType::Context;
        QTest::newRow("diff without blank") << QStringLiteral("diffx") << DiffLineType::Context;
    }

    void classifiesLines()
    {
        QFETCH(QString, line);
        QFETCH(DiffLineType, type);
        const QList<DiffLine> lines = parseDiff(QStringLiteral(" keep\n") + line + QStringLiteral("\n"));
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[1].text, line);
        QCOMPARE(lines[1].type, type);
    }

    void parsesWholeText()
    {
        QVERIFY(parseDiff(QStringLiteral(" \n\t\n")).isEmpty());
        const QList<DiffLine> lines = parseDiff(QStringLiteral("\n+a\r\n\n-b\n"));
        QCOMPARE(textsOf(lines), (QStringList{QStringLiteral("+a\r"), QString(), QStringLiteral("-b")}));
        QCOMPARE(typesOf(lines), (QList<DiffLineType>{DiffLineType::Added, DiffLineType::Context,
                                                      DiffLineType::Removed}));
        QCOMPARE((QList<int>{lines[0].id, lines[1].id, lines[2].id}), (QList<int>{0, 1, 2}));
        QCOMPARE(parseDiff(QStringLiteral("\n+a\r\n\n-b\n")), lines);
    }

    void diffsOfRealRepository()
    {
        Repo repo;
        repo.write(QStringLiteral("notes.txt"), "one\ntwo\n");
        repo.write(QStringLiteral("old.txt"), "a long enough line for rename detection\nsecond\n");
        repo.write(QStringLiteral("gone.txt"), "bye\n");
        const QString first = repo.commitAll(QStringLiteral("first"));

        const QList<DiffLine> firstDiff = ReadingTest::await(commitDiff(first, repo.path()));
        QVERIFY(textsOf(firstDiff).contains(QStringLiteral("+one")));
        QVERIFY(!typesOf(firstDiff).contains(DiffLineType::Removed));

        repo.write(QStringLiteral("notes.txt"), "one\n2\n");
        repo.git({QStringLiteral("mv"), QStringLiteral("old.txt"), QStringLiteral("new.txt")});
        repo.git({QStringLiteral("rm"), QStringLiteral("-q"), QStringLiteral("gone.txt")});
        repo.write(QStringLiteral("image.bin"), QByteArray("\x89PNG\0\0\x01", 7));
        repo.git({QStringLiteral("add"), QStringLiteral("image.bin")});

        const QStringList working = textsOf(ReadingTest::await(workingDiff(repo.path())));
        QVERIFY(working.contains(QStringLiteral("-two")));
        QVERIFY(working.contains(QStringLiteral("+2")));
        QVERIFY(working.contains(QStringLiteral("rename to new.txt")));
        QVERIFY(working.contains(QStringLiteral("-bye")));
        QVERIFY(working.contains(QStringLiteral("Binary files /dev/null and b/image.bin differ")));
        QVERIFY(working.indexOf(QStringLiteral("-two")) < working.indexOf(QStringLiteral("-bye")));

        const QString second = repo.commitAll(QStringLiteral("second"));
        const QList<DiffLine> secondDiff = ReadingTest::await(commitDiff(second, repo.path()));
        QVERIFY(textsOf(secondDiff).contains(QStringLiteral("+2")));
        QVERIFY(textsOf(secondDiff).contains(QStringLiteral("-bye")));
        QVERIFY(ReadingTest::await(showCommit(second, repo.path())).endsWith(u'\n'));
    }

    // Large diffs are cut into lines while git still writes: lines and characters that straddle the reader's
    // chunks, bad bytes, carriage returns and the blank line between unstaged and staged changes come out as
    // the parse of git's whole text.
    void streamedDiffsMatchWholeText()
    {
        Repo repo;
        QByteArray before;
        QByteArray after;
        for (int i = 0; i < 40000; ++i) {
            const QByteArray line = QByteArray::number(i) + " Zeile \xc3\xa4\xe2\x80\x94\xf0\x9f\x99\x82 "
                + QByteArray(i % 97, 'x');
            before += line + (i % 1000 == 7 ? "\r\n" : "\n");
            after += (i % 3 == 0 ? line + " changed" : line) + (i % 5000 == 3 ? "\xff\xfe\n" : "\n");
        }
        repo.write(QStringLiteral("big.txt"), before);
        repo.write(QStringLiteral("small.txt"), "one\n");
        const QString first = repo.commitAll(QStringLiteral("first"));
        repo.write(QStringLiteral("big.txt"), after);
        const QString second = repo.commitAll(QStringLiteral("second"));
        repo.write(QStringLiteral("big.txt"), before);
        repo.write(QStringLiteral("small.txt"), "two\n");
        repo.git({QStringLiteral("add"), QStringLiteral("small.txt")});

        const auto wholeText = [&](const QStringList& arguments) {
            const TestEnv::ProcessResult result = repo.run(arguments);
            if (!result.ok())
                QTest::qFail(result.err.constData(), __FILE__, __LINE__);
            return QString::fromUtf8(result.out);
        };
        const auto same = [](const QList<DiffLine>& streamed, const QList<DiffLine>& whole) {
            QCOMPARE(textsOf(streamed), textsOf(whole));
            QCOMPARE(typesOf(streamed), typesOf(whole));
        };

        const QList<DiffLine> commit = ReadingTest::await(commitDiff(second, repo.path()));
        QVERIFY(commit.size() > 50000);
        same(commit, parseDiff(wholeText({QStringLiteral("diff"), first, second})));
        QVERIFY(textsOf(commit).contains(
            QString::fromUtf8("+3 Zeile \xc3\xa4\xe2\x80\x94\xf0\x9f\x99\x82 xxx changed\xef\xbf\xbd\xef\xbf\xbd")));
        same(ReadingTest::await(commitDiff(first, repo.path())),
             parseDiff(wholeText({QStringLiteral("show"), QStringLiteral("--format="), first})));
        same(ReadingTest::await(workingDiff(repo.path())),
             parseDiff(wholeText({QStringLiteral("diff")}) + u'\n'
                       + wholeText({QStringLiteral("diff"), QStringLiteral("--cached")})));

        for (qsizetype i = 0; i < commit.size(); ++i)
            QCOMPARE(commit[i].id, int(i));
    }

    void rejectsBadHashes_data()
    {
        QTest::addColumn<QString>("hash");
        QTest::newRow("short") << QStringLiteral("abc");
        QTest::newRow("long") << QString(41, u'a');
        QTest::newRow("not hex") << QStringLiteral("12345g");
        QTest::newRow("option") << QStringLiteral("--output=x");
        QTest::newRow("name") << QStringLiteral("HEAD");
    }

    void rejectsBadHashes()
    {
        QFETCH(QString, hash);
        QTemporaryDir notARepository; // git would fail here with another kind of error
        const auto diffFailure = ReadingTest::failure<GitError>(commitDiff(hash, notARepository.path()));
        QVERIFY(diffFailure);
        QCOMPARE(diffFailure->kind(), GitError::Kind::InvalidInput);
        QCOMPARE(diffFailure->text(), QStringLiteral("Invalid commit hash"));
        const auto showFailure = ReadingTest::failure<GitError>(showCommit(hash, notARepository.path()));
        QVERIFY(showFailure);
        QCOMPARE(showFailure->kind(), GitError::Kind::InvalidInput);
        QCOMPARE(showFailure->text(), QStringLiteral("Invalid commit reference"));
    }

    void changeTextForDescriptions()
    {
        Repo repo;
        repo.write(QStringLiteral("tracked.txt"), "old line\n");
        repo.write(QStringLiteral("config/server.pem"), "certificate v1\n");
        repo.commitAll(QStringLiteral("first"));

        repo.write(QStringLiteral("tracked.txt"), "new line\n");
        repo.write(QStringLiteral("config/server.pem"), "SECRET-PEM-CONTENT\n");
        repo.write(QStringLiteral("staged.txt"), "staged text\n");
        repo.git({QStringLiteral("add"), QStringLiteral("staged.txt")});
        repo.write(QStringLiteral("a-empty.txt"), "");
        repo.write(QStringLiteral("b-image.png"), QByteArray("\xff\xd8\xff\x00", 4));
        QByteArray many;
        for (int i = 1; i <= 500; ++i)
            many += "line " + QByteArray::number(i) + '\n';
        repo.write(QStringLiteral("c-long.txt"), many);
        repo.write(QStringLiteral("d-deploy.key"), "header\n" + privateKey);
        repo.write(QStringLiteral("e-.env"), "fine, not a guardrail name\n");
        repo.write(QStringLiteral(".env"), "API_TOKEN=SECRET-ENV-CONTENT\n");
        repo.write(QStringLiteral("r\u00e9sum\u00e9 \"1\".txt"), "caf\xc3\xa9\n");
        QFile outside(repo.path() + QStringLiteral("/../outside.txt"));
        QVERIFY(outside.open(QIODevice::WriteOnly));
        outside.write("OUTSIDE-CONTENT\n");
        outside.close();
        QVERIFY(QFile::link(outside.fileName(), repo.path() + QStringLiteral("/f-outside-link")));

        const QString text = ReadingTest::await(changesForDescription(repo.path()));
        QVERIFY2(text.startsWith(QStringLiteral("diff --git a/tracked.txt")), qPrintable(text.left(80)));
        QVERIFY(text.contains(QStringLiteral("+new line")));
        QVERIFY(text.contains(QStringLiteral("\ndiff --git a/staged.txt b/staged.txt")));
        QVERIFY(!text.contains(QStringLiteral("SECRET")));
        QVERIFY(!text.contains(QStringLiteral("OPENSSH")));
        QVERIFY(!text.contains(QStringLiteral("certificate")));
        QVERIFY(text.contains(QStringLiteral("\n\ndiff --git a/config/server.pem b/config/server.pem\n"
                                             "new file (contents not sent)")));
        QVERIFY(text.contains(QStringLiteral("\n\ndiff --git a/.env b/.env\nnew file (contents not sent)")));
        QVERIFY(text.contains(QStringLiteral("\n\ndiff --git a/d-deploy.key b/d-deploy.key\n"
                                             "new file (contents not sent)")));
        QVERIFY(text.contains(QStringLiteral("+++ b/e-.env\n+fine, not a guardrail name\n+")));
        QVERIFY(text.contains(QStringLiteral("\n\ndiff --git a/a-empty.txt b/a-empty.txt\nnew file mode 100644\n"
                                             "--- /dev/null\n+++ b/a-empty.txt\n+\n\n")));
        QVERIFY(text.contains(QStringLiteral("diff --git a/b-image.png b/b-image.png\nnew file (binary)")));
        QVERIFY(text.contains(QStringLiteral("+line 200\n")));
        QVERIFY(!text.contains(QStringLiteral("line 201")));
        QVERIFY(text.contains(QStringLiteral("+++ b/r\u00e9sum\u00e9 \"1\".txt\n+caf\u00e9")));
        QVERIFY(!text.contains(QStringLiteral("f-outside-link")));
        QVERIFY(!text.contains(QStringLiteral("OUTSIDE-CONTENT")));
    }

    // New files that are no plain files are shown without being opened: a link to a FIFO (opening it would wait
    // for a writer for ever), a link to a file in the folder, a link out of it.
    void untrackedFilesThatAreNoPlainFiles()
    {
        Repo repo;
        repo.write(QStringLiteral("page.html"), "<p>page</p>\n");
        repo.commitAll(QStringLiteral("first"));
        repo.write(QStringLiteral("plain.txt"), "plain text\n");
        QVERIFY(::mkfifo(QFile::encodeName(repo.path() + QStringLiteral("/.pipe")).constData(), 0600) == 0);
        QVERIFY(QFile::link(repo.path() + QStringLiteral("/.pipe"), repo.path() + QStringLiteral("/pipe-link")));
        QVERIFY(QFile::link(repo.path() + QStringLiteral("/page.html"), repo.path() + QStringLiteral("/page-link")));
        QVERIFY(QFile::link(QStringLiteral("/etc/hostname"), repo.path() + QStringLiteral("/outside-link")));

        const QStringList texts = textsOf(ReadingTest::await(workingChanges(repo.path())).lines);
        QVERIFY(texts.contains(QStringLiteral("+plain text")));
        for (const QString& link : {QStringLiteral("pipe-link"), QStringLiteral("page-link"), QStringLiteral("outside-link")})
            QVERIFY2(texts.contains(QStringLiteral("Binary file b/") + link), qPrintable(link));
        QCOMPARE(texts.filter(QStringLiteral("<p>page</p>")), QStringList());

        const QString text = ReadingTest::await(changesForDescription(repo.path()));
        QVERIFY(text.contains(QStringLiteral("+++ b/plain.txt\n+plain text")));
        QVERIFY(text.contains(QStringLiteral("diff --git a/pipe-link b/pipe-link\nnew file (binary)")));
        QVERIFY(!text.contains(QStringLiteral("<p>page</p>")));
    }

    // The two diffs and the new files come out as the lines of one text made of them, joined by line feeds
    // and trimmed: blank edges, a line that starts with blanks and a last line that ends with them.
    void workingChangesReadLikeOneText()
    {
        Repo repo;
        repo.write(QStringLiteral("a.txt"), "one\ntwo\n");
        repo.write(QStringLiteral("c.txt"), "c\n");
        repo.commitAll(QStringLiteral("first"));
        repo.write(QStringLiteral("a.txt"), "one\n  2\n");
        repo.write(QStringLiteral("c.txt"), "");
        repo.write(QStringLiteral("b.txt"), "b\n");
        repo.git({QStringLiteral("add"), QStringLiteral("b.txt"), QStringLiteral("c.txt")});
        repo.write(QStringLiteral("n1.txt"), "  new  \n\n");
        repo.write(QStringLiteral("n2.txt"), "last   ");

        const QString unstaged = repo.git({QStringLiteral("diff")}) + u'\n';
        const QString staged = repo.git({QStringLiteral("diff"), QStringLiteral("--cached")}) + u'\n';
        const QString text = unstaged + u'\n' + staged + u'\n'
            + QStringLiteral("diff --git a/n1.txt b/n1.txt\nnew file\n--- /dev/null\n+++ b/n1.txt\n@@ -0,0 +1,2 @@\n"
                             "+  new  \n+\n"
                             "diff --git a/n2.txt b/n2.txt\nnew file\n--- /dev/null\n+++ b/n2.txt\n@@ -0,0 +1,1 @@\n"
                             "+last   ");
        QCOMPARE(ReadingTest::await(workingChanges(repo.path())).lines, parseDiff(text));

        // Nothing but one new file.
        Repo fresh;
        fresh.write(QStringLiteral("only.txt"), "x\n");
        QCOMPARE(textsOf(ReadingTest::await(workingChanges(fresh.path())).lines),
                 (QStringList{QStringLiteral("diff --git a/only.txt b/only.txt"), QStringLiteral("new file"),
                              QStringLiteral("--- /dev/null"), QStringLiteral("+++ b/only.txt"),
                              QStringLiteral("@@ -0,0 +1,1 @@"), QStringLiteral("+x")}));
    }

    // Past the lines the diff view shows, the changes are counted, not kept: the lines are the first ones of the
    // whole text and the count is its length, trimmed as it is (blank context lines at its end, one of them a
    // no-break space, do not count).
    void longChangesKeptAsFarAsShownAndCounted_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("newFiles");
        QTest::newRow("short edit") << QStringLiteral("echo 0 >> a.txt") << QStringList();
        QTest::newRow("long edit") << QStringLiteral("seq 2 2 18000 > a.txt") << QStringList();
        QTest::newRow("short edit, long staged file")
            << QStringLiteral("echo 0 >> a.txt && seq 1 7000 > s.txt && git add s.txt") << QStringList();
        QTest::newRow("long edit, long staged file")
            << QStringLiteral("seq 2 2 18000 > a.txt && seq 1 7000 > s.txt && git add s.txt") << QStringList();
        QTest::newRow("blank context ends it")
            << QStringLiteral("seq 1 7000 > s.txt && sed -i '6000s/x/y/' z.txt && git add s.txt z.txt") << QStringList();
        QTest::newRow("new files after a long edit")
            << QStringLiteral("seq 2 2 18000 > a.txt && echo n > n1.txt && echo m > n2.txt")
            << QStringList{QStringLiteral("n1.txt"), QStringLiteral("n2.txt")};
    }
    void longChangesKeptAsFarAsShownAndCounted()
    {
        QFETCH(QString, script);
        QFETCH(QStringList, newFiles);
        Repo repo;
        repo.sh(QStringLiteral("seq 1 9000 > a.txt && { seq 1 6000 | sed 's/.*/x/'; printf '\\n\\302\\240\\n\\n'; } > z.txt"));
        repo.commitAll(QStringLiteral("first"));
        repo.sh(script);

        // The whole text, as git writes it, the non-empty outputs joined by line feeds.
        QStringList parts;
        for (const QStringList& diff : {QStringList{QStringLiteral("diff")},
                                        QStringList{QStringLiteral("diff"), QStringLiteral("--cached")}}) {
            const QString output = repo.git(diff);
            if (!output.isEmpty())
                parts << output + u'\n';
        }
        for (const QString& file : newFiles)
            parts << QStringLiteral("diff --git a/%1 b/%1\nnew file").arg(file);
        const QList<DiffLine> whole = parseDiff(parts.join(u'\n'));

        const ChangedLines changes = ReadingTest::await(workingChanges(repo.path()));
        QCOMPARE(changes.total, whole.size());
        // The lines the view shows (and the note line a new file's block may end with), no more.
        const qsizetype shown = std::min(whole.size(), newFileLineLimit);
        QVERIFY2(changes.lines.size() >= shown && changes.lines.size() <= shown + 1,
                 qPrintable(QString::number(changes.lines.size())));
        QCOMPARE(changes.lines, whole.first(changes.lines.size()));
    }

    // A new file is read only as far as the diff view shows lines; a binary file from its start alone.
    void newFilesReadAsFarAsShown_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("expected"); // after the "diff --git" and "new file" lines; "…" for more
        const QString cut = QString::fromUtf16(u"\\ The rest of this file isn’t shown.");
        QTest::newRow("short text") << QStringLiteral("printf 'a\\nb\\n' > new.txt")
                                    << QStringList{QStringLiteral("--- /dev/null"), QStringLiteral("+++ b/new.txt"),
                                                   QStringLiteral("@@ -0,0 +1,2 @@"), QStringLiteral("+a"),
                                                   QStringLiteral("+b")};
        QTest::newRow("more lines than shown")
            << QStringLiteral("seq 1 20000 > new.txt")
            << QStringList{QStringLiteral("--- /dev/null"), QStringLiteral("+++ b/new.txt"),
                           QStringLiteral("@@ -0,0 +1,%1 @@").arg(newFileLineLimit - 5), QStringLiteral("+1"),
                           QStringLiteral("…"), QStringLiteral("+%1").arg(newFileLineLimit - 5), cut};
        QTest::newRow("exactly as many lines as shown, then the end")
            << QStringLiteral("seq 1 %1 > new.txt").arg(newFileLineLimit - 5)
            << QStringList{QStringLiteral("--- /dev/null"), QStringLiteral("+++ b/new.txt"),
                           QStringLiteral("@@ -0,0 +1,%1 @@").arg(newFileLineLimit - 5), QStringLiteral("+1"),
                           QStringLiteral("…"), QStringLiteral("+%1").arg(newFileLineLimit - 5)};
        // 12 MiB in one line: 8 MiB are read; the last character read is cut in two and left out.
        QTest::newRow("one endless line")
            << QStringLiteral("{ printf x; head -c 6291456 /dev/zero | tr '\\0' '\\351' | iconv -f latin1 -t utf-8; } "
                              "> new.txt")
            << QStringList{QStringLiteral("--- /dev/null"), QStringLiteral("+++ b/new.txt"),
                           QStringLiteral("@@ -0,0 +1,1 @@"), QStringLiteral("+x") + QString(4 * 1024 * 1024 - 1, u'\u00e9'),
                           cut};
        QTest::newRow("NUL near the start") << QStringLiteral("printf 'text\\0more\\n' > new.bin")
                                            << QStringList{QStringLiteral("Binary file b/new.bin")};
        QTest::newRow("huge and empty") << QStringLiteral("truncate -s 1T new.bin")
                                        << QStringList{QStringLiteral("Binary file b/new.bin")};
        QTest::newRow("not UTF-8") << QStringLiteral("printf 'caf\\351\\n' > new.txt")
                                   << QStringList{QStringLiteral("Binary file b/new.txt")};
        // Beyond the shown lines a new file is not read at all.
        QTest::newRow("after a long change")
            << QStringLiteral("seq 1 %1 > tracked.txt && git add tracked.txt && seq 1 3 > z-new.txt").arg(newFileLineLimit - 10)
            << QStringList();
    }

    void newFilesReadAsFarAsShown()
    {
        QFETCH(QString, script);
        QFETCH(QStringList, expected);
        Repo repo;
        repo.write(QStringLiteral("keep.txt"), "kept\n");
        repo.commitAll(QStringLiteral("first"));
        repo.sh(script);
        const QStringList texts = textsOf(ReadingTest::await(workingChanges(repo.path())).lines);
        const qsizetype block = std::max(texts.lastIndexOf(QStringLiteral("diff --git a/new.txt b/new.txt")),
                                         std::max(texts.lastIndexOf(QStringLiteral("diff --git a/new.bin b/new.bin")),
                                                  texts.lastIndexOf(QStringLiteral("diff --git a/z-new.txt b/z-new.txt"))));
        QVERIFY(block >= 0);
        QCOMPARE(texts.value(block + 1), QStringLiteral("new file"));
        const QStringList shown = texts.mid(block + 2);
        const qsizetype gap = expected.indexOf(QStringLiteral("…"));
        if (gap < 0) {
            QCOMPARE(shown, expected);
            return;
        }
        // Lines in order between the two ends.
        QCOMPARE(shown.first(gap), expected.first(gap));
        const qsizetype tail = expected.size() - gap - 1;
        QCOMPARE(shown.last(tail), expected.last(tail));
        for (qsizetype i = gap; i < shown.size() - tail; ++i)
            QCOMPARE(shown[i], QStringLiteral("+%1").arg(i - gap + 2));
    }

    void changeTextLimitsUntrackedFiles()
    {
        Repo repo;
        QVERIFY(ReadingTest::await(changesForDescription(repo.path())).isEmpty());
        for (int i = 1; i <= 21; ++i)
            repo.write(QStringLiteral("f%1.txt").arg(i, 2, 10, QChar(u'0')), "x\n");
        const QString text = ReadingTest::await(changesForDescription(repo.path()));
        QVERIFY(text.startsWith(QStringLiteral("diff --git a/f01.txt b/f01.txt")));
        QVERIFY(text.contains(QStringLiteral("+++ b/f20.txt\n+x\n+")));
        QVERIFY(!text.contains(QStringLiteral("f21.txt")));
        QVERIFY(!text.endsWith(u'\n'));

        QTemporaryDir plain;
        QVERIFY((ReadingTest::failure<GitError>(changesForDescription(plain.path()))));
    }
};

QTEST_GUILESS_MAIN(DiffTest)
#include "test_diff.moc"
