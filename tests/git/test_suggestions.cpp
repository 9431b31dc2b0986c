/*
 * Checks the texts suggested for a snapshot message and for the next version, the list of tracked
 * files, and whether a folder has a README. Qt Test runs a slot that has a matching _data slot
 * once per table row, and QFETCH reads the row by column name, so names and types must agree on
 * both sides. The suggestion rows only build values in memory. The other slots make a new Repo or
 * temporary folder on each run, so no state passes between runs.
 */
#include "ReadingRepo.h"
#include "git/GitError.h"
#include "git/GitSuggestions.h"

#include <QtTest>
#include <qcoro/qcorotask.h>

using namespace GitService;
using ReadingTest::Repo;

class SuggestionsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void snapshotMessage_data()
    {
        // Each change is "type:name"; types are the raw values.
        QTest::addColumn<QStringList>("changes");
        QTest::addColumn<QString>("message");
        QTest::newRow("none") << QStringList{} << QStringLiteral("Update project");
        QTest::newRow("one deleted") << QStringList{QStringLiteral("deleted:notes/a.txt")}
                                     << QStringLiteral("Remove notes/a.txt");
        // An untracked file on its own reads "Update", although in a count it reads "add 2 new
        // files", as the next table rows show.
        QTest::newRow("one untracked") << QStringList{QStringLiteral("untracked:b.txt")}
                                       << QStringLiteral("Update b.txt");
        QTest::newRow("one added") << QStringList{QStringLiteral("added:c d.txt")} << QStringLiteral("Add c d.txt");
        QTest::newRow("one renamed") << QStringList{QStringLiteral("renamed:x")} << QStringLiteral("Rename x");
        QTest::newRow("one modified") << QStringList{QStringLiteral("modified:y")} << QStringLiteral("Update y");
        // Groups do not follow input order: the untracked file comes first here, yet the added one
        // leads the message. Added and untracked files are counted apart.
        QTest::newRow("added and new") << QStringList{QStringLiteral("untracked:a"), QStringLiteral("added:b"),
                                                      QStringLiteral("untracked:c")}
                                       << QStringLiteral("Add 1 file, add 2 new files");
        QTest::newRow("renamed") << QStringList{QStringLiteral("renamed:a"), QStringLiteral("renamed:b")}
                                 << QStringLiteral("Rename 2 files");
        // Modified, deleted, untracked, renamed is the order of the groups, whatever order the
        // changes arrive in. Untracked 1, 4, 6 and 7 make the four new files, and only the first
        // verb has a capital.
        QTest::newRow("mixed in fixed order")
            << QStringList{QStringLiteral("untracked:1"), QStringLiteral("modified:2"), QStringLiteral("deleted:3"),
                           QStringLiteral("untracked:4"), QStringLiteral("modified:5"), QStringLiteral("untracked:6"),
                           QStringLiteral("untracked:7"), QStringLiteral("renamed:8")}
            << QStringLiteral("Update 2 files, remove 1 file, add 4 new files, rename 1 file");
    }

    void snapshotMessage()
    {
        QFETCH(QStringList, changes);
        QFETCH(QString, message);
        QList<FileChange> files;
        for (const QString& change : changes) {
            FileChange file;
            // The result is dereferenced without a check, so a row may only use type words that
            // fileChangeTypeFromString knows.
            file.changeType = *fileChangeTypeFromString(change.section(u':', 0, 0));
            file.name = change.section(u':', 1);
            files << file;
        }
        QCOMPARE(suggestedSnapshotMessage(files), message);
    }

    void nextVersion_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("next");
        QTest::newRow("no tags") << QStringList{} << QStringLiteral("v1");
        // An underscore or a suffix after the numbers disqualifies a name, so this list counts as
        // having no versions and starts at v1.
        QTest::newRow("no pattern") << QStringList{QStringLiteral("release-1"), QStringLiteral("v1_2"),
                                                   QStringLiteral("v1.2-beta")}
                                    << QStringLiteral("v1");
        // A hyphen separates numbers just as a dot does: v1-2-4 is read as 1.2.4, beats 1.2.3, and
        // the answer is written with dots.
        QTest::newRow("hyphenated as marked") << QStringList{QStringLiteral("v1-2-4"), QStringLiteral("v1.2.3")}
                                              << QStringLiteral("v1.2.5");
        // The number of parts outranks size: v1-0 has two parts, so it wins over v3 and gives
        // v1.1, not v4.
        QTest::newRow("hyphenated pair") << QStringList{QStringLiteral("v1-0"), QStringLiteral("v3")}
                                         << QStringLiteral("v1.1");
        QTest::newRow("mixed separators") << QStringList{QStringLiteral("V2-1.9"), QStringLiteral("v2.1-10")}
                                          << QStringLiteral("v2.1.11");
        QTest::newRow("one part") << QStringList{QStringLiteral("v1"), QStringLiteral("v3"), QStringLiteral("v2")}
                                  << QStringLiteral("v4");
        // Compared as text, v1.9 would come out on top and suggest v1.10, which is already taken.
        QTest::newRow("two parts as numbers") << QStringList{QStringLiteral("v1.9"), QStringLiteral("v1.10")}
                                              << QStringLiteral("v1.11");
        QTest::newRow("three parts as numbers") << QStringList{QStringLiteral("v2.0.0"), QStringLiteral("v10.0.0")}
                                                << QStringLiteral("v10.0.1");
        QTest::newRow("specific wins") << QStringList{QStringLiteral("v1.2.3"), QStringLiteral("v2.0")}
                                       << QStringLiteral("v1.2.4");
        QTest::newRow("spaces trimmed") << QStringList{QStringLiteral(" v1.2\t"), QStringLiteral("v1.1")}
                                        << QStringLiteral("v1.3");
        // Unlike the space and tab above, a line end makes the name invalid. Were it trimmed, v5
        // would win and give v6.
        QTest::newRow("line end not trimmed") << QStringList{QStringLiteral("v5\n"), QStringLiteral("v2")}
                                              << QStringLiteral("v3");
        QTest::newRow("upper case, zeros") << QStringList{QStringLiteral("V01.2.3")} << QStringLiteral("v1.2.4");
        QTest::newRow("other digits") << QStringList{QStringLiteral("v\u0661"), QStringLiteral("v2")}
                                      << QStringLiteral("v3");
        // Twenty nines do not fit in 64 bits. Such a tag is passed over, not clamped, so v7
        // decides.
        QTest::newRow("too large") << QStringList{QStringLiteral("v99999999999999999999"), QStringLiteral("v7")}
                                   << QStringLiteral("v8");
        // This is the largest signed 64-bit value. It is still accepted, and the step to the next
        // number must not wrap to a negative one.
        QTest::newRow("largest") << QStringList{QStringLiteral("v1.9223372036854775807")}
                                 << QStringLiteral("v1.9223372036854775808");
    }

    void nextVersion()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, next);
        QList<VersionTag> tags;
        for (const QString& name : names)
            tags << VersionTag{name, name, QStringLiteral("abc1234"), std::nullopt, std::nullopt};
        QCOMPARE(suggestedNextVersion(tags), next);
    }

    void listsTrackedFilesByRealName()
    {
        Repo repo;
        QCOMPARE(ReadingTest::await(listFiles(repo.path())), QString());
        // By default git prints names with quotes or non-ASCII letters escaped and in quotation
        // marks, so these names show that the listing returns the real ones.
        repo.write(QStringLiteral("r\u00e9sum\u00e9.txt"), "x");
        repo.write(QStringLiteral("a \"quoted\" name.txt"), "x");
        repo.write(QStringLiteral("-dash.txt"), "x");
        repo.commitAll(QStringLiteral("first"));
        repo.write(QStringLiteral("untracked.txt"), "x");
        // Names are joined by line feeds with none at the end, and the file that was not committed
        // is left out.
        QCOMPARE(ReadingTest::await(listFiles(repo.path())),
                 QStringLiteral("-dash.txt\na \"quoted\" name.txt\nr\u00e9sum\u00e9.txt"));
        QTemporaryDir plain;
        QVERIFY((ReadingTest::failure<GitError>(listFiles(plain.path()))));
    }

    void findsReadme_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("found");
        QTest::newRow("none") << QString() << false;
        QTest::newRow("README.md") << QStringLiteral("README.md") << true;
        QTest::newRow("readme.md") << QStringLiteral("readme.md") << true;
        QTest::newRow("README.txt") << QStringLiteral("README.txt") << true;
        // The trailing slash tells findsReadme to make a folder instead of a file; a folder of
        // that name counts too.
        QTest::newRow("folder README") << QStringLiteral("README/") << true;
        QTest::newRow("readme.txt") << QStringLiteral("readme.txt") << false;
    }

    void findsReadme()
    {
        QFETCH(QString, entry);
        QFETCH(bool, found);
        QTemporaryDir folder;
        if (entry.endsWith(u'/')) {
            QVERIFY(QDir(folder.path()).mkdir(entry));
        } else if (!entry.isEmpty()) {
            QFile file(folder.filePath(entry));
            // Opening for writing is enough to create the file. It stays empty, so the name alone
            // decides.
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QCOMPARE(hasReadme(folder.path()), found);
    }
};

// Runs on a core application, so no display is needed. The moc file is included below because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(SuggestionsTest)
#include "test_suggestions.moc"
