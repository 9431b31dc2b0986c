/*
 * Checks how GitService reads the state of a repository: changed files, branches, version tags and
 * file names. The parser tests hand written-out git output straight to the parse functions; the
 * others build a temporary Repo with real git commands and await the asynchronous readers on it.
 * Where a repository names a program of its own, the test plants a script that leaves a marker
 * file, runs a reader and requires that the marker is missing. Statuses are mostly compared as one
 * string of name:change pairs, so a single comparison covers names, kinds and number of files.
 */
#include "ReadingRepo.h"
#include "git/GitCompare.h"
#include "git/GitDiff.h"
#include "git/GitError.h"
#include "git/GitSafety.h"
#include "git/GitSnapshot.h"
#include "git/GitStatus.h"
#include "git/GitTimeline.h"
#include "platform/PathBytes.h"
#include "support/ProgramScript.h"

#include <fcntl.h>
#include <unistd.h>

#include <QtTest>
#include <qcoro/qcorotask.h>

using namespace GitService;
using ReadingTest::Repo;

namespace {

// Keeps the order in which the status lists its files, so a parser row also checks that order. An
// empty status gives an empty string. The conflict flag is not part of the text, unlike in
// RepoStatus::fingerprint(), which is a different string.
QString fingerprintOf(const RepoStatus& status)
{
    QStringList parts;
    for (const FileChange& change : status.changedFiles)
        parts << change.name + u':' + toString(change.changeType);
    return parts.join(u'|');
}

// For real repositories, where the listing order is not under test. Splitting at the joining
// character works only while no file name contains '|'. Empty parts are skipped, so an empty
// status stays an empty string.
QString sortedFingerprint(const RepoStatus& status)
{
    QStringList parts = fingerprintOf(status).split(u'|', Qt::SkipEmptyParts);
    parts.sort();
    return parts.join(u'|');
}

} // namespace

// QTest calls every private slot as a test, once per row where a slot of the same name ending in
// _data fills a table. The class has no fields: each test makes its own repositories and folders,
// so one can run alone or after any other.
class StatusTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parsesPorcelain_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("fingerprint");
        // Rows built with nul are in the form of `git status -z`: records end with a NUL and names
        // stand unquoted. The other rows are in line form, where records end with a newline and
        // git quotes unusual names. The parser takes both through the same call.
        const QChar nul(0);
        QTest::newRow("empty") << QString() << QString();
        // Two status letters become one kind: `AM` counts as added, `MD` as deleted. A rename is
        // listed under its new path, so `RM g -> h` gives h. A copy is not split in line form: `C
        // k -> l` keeps the whole text as its name and counts as modified.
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
        // The application's own file and folder are left out whether untracked or modified. The
        // .bak row shows that the file name must match whole; a prefix test would hide that file
        // too.
        QTest::newRow("metadata left out") << QStringLiteral("?? .vimbokelve.json\n?? .vimbokelve/\n"
                                                             " M .vimbokelve/state\n?? .vimbokelve.json.bak\n")
                                           << QStringLiteral(".vimbokelve.json.bak:untracked");
        QTest::newRow("first line of a path wins") << QStringLiteral(" M a\n?? a\n") << QStringLiteral("a:modified");
        // Compare the raw row below, where the name `-dash "q" ` keeps its last space: there the
        // NUL marks the end, so a space belongs to the name.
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
        QTest::newRow("records without a path") << (QStringLiteral("?? ") + nul + QStringLiteral(" M ") + nul
                                                     + QStringLiteral("?? a") + nul)
                                                 << QStringLiteral("a:untracked");
        QTest::newRow("lines without a path") << QStringLiteral("??  \n M \t\n?? a\n") << QStringLiteral("a:untracked");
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
        // Among these rows the one conflict is `UU i`, so searching the input for its letters
        // gives the expected flag. A new row with another conflict pair, such as `AA`, would need
        // a different check; unmergedPaths covers those pairs.
        QCOMPARE(first.hasUnmergedPaths, text.contains(QStringLiteral("UU ")));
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
        // Deleted in the work tree without staging, while the next command stages its rename. The
        // moved file keeps its content, which is how git recognises it as a rename instead of a
        // deletion and an addition.
        QFile::remove(repo.path() + QStringLiteral("/gone.txt"));
        repo.git({QStringLiteral("mv"), QStringLiteral("old name.txt"), QStringLiteral("new \"name\".txt")});
        repo.write(QStringLiteral("r\u00e9sum\u00e9.pem"), "x");
        repo.write(QStringLiteral("with space.txt"), "x");
        repo.write(QStringLiteral("-dash.txt"), "x");
        repo.write(QStringLiteral("staged.txt"), "x");
        repo.git({QStringLiteral("add"), QStringLiteral("--"), QStringLiteral("staged.txt")});
        // Neither of these two may turn up in the expected list below, although git sees both as
        // untracked.
        repo.write(QStringLiteral(".vimbokelve.json"), "{}");
        repo.write(QStringLiteral(".vimbokelve/cache"), "x");
        // A new folder is listed file by file, also below its own new folders.
        repo.write(QStringLiteral("css/site.css"), "x");
        repo.write(QStringLiteral("css/keys/id.pem"), "x");

        // Quotes, spaces, accents and a leading dash have to arrive as they are on disk, without
        // git's quoting or octal escapes.
        const RepoStatus status = ReadingTest::await(GitService::status(repo.path()));
        QCOMPARE(sortedFingerprint(status),
                 QStringLiteral("-dash.txt:untracked|css/keys/id.pem:untracked|css/site.css:untracked|"
                                "gone.txt:deleted|keep.txt:modified|"
                                "new \"name\".txt:renamed|r\u00e9sum\u00e9.pem:untracked|staged.txt:added|"
                                "with space.txt:untracked"));
        QVERIFY(!status.hasUnmergedPaths);
    }

    void unmergedPaths_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("unmerged");
        // The seven pairs git uses for a conflict. `DD` and `AA` contain no U, so looking for that
        // letter alone would miss them. The second loop has pairs with the same letters that are
        // ordinary changes, such as `AM` and `MD`.
        for (const char* code : {"DD", "AU", "UD", "UA", "DU", "AA", "UU"})
            QTest::newRow(code) << QString::fromLatin1(code) << true;
        for (const char* code : {"A ", "D ", "AM", "MD", " D", "M ", "??"})
            QTest::newRow(code) << QString::fromLatin1(code) << false;
    }

    void unmergedPaths()
    {
        QFETCH(QString, code);
        QFETCH(bool, unmerged);
        // The pair under test comes second, after an ordinary change, so the flag cannot depend on
        // the first record alone.
        const RepoStatus status = parsePorcelainStatus(QStringLiteral(" M a") + QChar(0) + code + QStringLiteral(" b")
                                                       + QChar(0));
        QCOMPARE(status.hasUnmergedPaths, unmerged);
        if (code == QStringLiteral("UU")) {
            // A settled conflict reads as a different status even when the same files stay changed.
            const RepoStatus settled = parsePorcelainStatus(QStringLiteral(" M a") + QChar(0) + QStringLiteral("M  b")
                                                            + QChar(0));
            // Both sides read `a:modified|b:modified` here, since the helper leaves the conflict
            // out. RepoStatus::fingerprint() has to differ all the same, or code comparing
            // fingerprints would take the settled conflict for an unchanged state.
            QCOMPARE(fingerprintOf(settled), fingerprintOf(status));
            QVERIFY(settled.fingerprint() != status.fingerprint());
        }
    }

    void statusRunsNoFsmonitorProgram()
    {
        Repo repo;
        repo.commitAll(QStringLiteral("first"));
        // Script and marker lie beside the repository. Inside it they would be listed as untracked
        // files, and the check for an empty status would fail.
        const QString marker = repo.path() + QStringLiteral("/../hook-ran");
        const QString hook = repo.path() + QStringLiteral("/../hook.sh");
        QFile script(hook);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(("#!/bin/sh\ntouch '" + marker + "'\nexit 1\n").toUtf8());
        // Closing writes out buffered text, and Linux refuses to run a file that is still open for
        // writing. Without it the marker could be missing just because the script never started.
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Git runs the program named here to ask which files changed when it looks through the
        // work tree.
        repo.git({QStringLiteral("config"), QStringLiteral("core.fsmonitor"), hook});

        QVERIFY(ReadingTest::await(GitService::status(repo.path())).changedFiles.isEmpty());
        QVERIFY(ReadingTest::await(currentBranch(repo.path())) == QStringLiteral("main"));
        QVERIFY(!QFile::exists(marker));
    }

    void readOnlyRunsStartNoRepositoryProgram_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("submodule"); // the program is also named inside a submodule, for its own files
        // Twelve rows: six actions, each on a plain repository and on one with a submodule.
        for (const bool submodule : {false, true}) {
            for (const char* action :
                 {"status", "private-key scan", "working diff", "working changes", "description", "index refresh"})
                QTest::addRow("%s%s", action, submodule ? ", in a submodule" : "") << action << submodule;
        }
    }
    // A received repository (or a submodule of it) may name programs for its files (a clean filter, even a
    // required one) and for its changes (fsmonitor): reading what changed starts none of them, and still sees
    // the change.
    void readOnlyRunsStartNoRepositoryProgram()
    {
        QFETCH(QString, action);
        QFETCH(bool, submodule);
        Repo repo;
        // Assigns the filter named planted to text files. The attribute alone runs nothing: git
        // needs a command for that name in its configuration, which comes further down.
        repo.write(QStringLiteral(".gitattributes"), "*.txt filter=planted\n");
        repo.write(QStringLiteral("notes.txt"), "one\n");
        QTemporaryDir outside;
        const QString marker = outside.filePath(QStringLiteral("program-ran"));
        const QString program = outside.filePath(QStringLiteral("program.sh"));
        // A clean filter gets the file on its input and must hand the result to its output, so
        // `cat` passes the content through unchanged. The line added to the marker holds the
        // program's name and arguments, and tells after a failure how it was called.
        QVERIFY(writeProgram(program, ("echo \"$0 $*\" >> '" + marker + "'\ncat\n").toUtf8()));
        Repo inner;
        if (submodule) {
            inner.write(QStringLiteral(".gitattributes"), "*.txt filter=inner\n");
            inner.write(QStringLiteral("inner.txt"), "one\n");
            inner.commitAll(QStringLiteral("inside"));
            // Git refuses to clone a submodule from a local path by default; the setting allows it
            // for this one command.
            repo.git({QStringLiteral("-c"), QStringLiteral("protocol.file.allow=always"), QStringLiteral("submodule"),
                      QStringLiteral("add"), QStringLiteral("-q"), inner.path(), QStringLiteral("sub")});
        }
        repo.commitAll(QStringLiteral("first"));
        if (submodule) {
            // These settings go into the submodule's own configuration, which the outer
            // repository's configuration does not show. A reader that switches off only the
            // programs named in the outer one would still start these if it had git look inside
            // sub.
            const QString sub = repo.filePath(QStringLiteral("sub"));
            for (const char* key : {"core.fsmonitor", "filter.inner.clean"})
                repo.git({QStringLiteral("-C"), sub, QStringLiteral("config"), QString::fromLatin1(key), program});
            repo.git({QStringLiteral("-C"), sub, QStringLiteral("config"), QStringLiteral("filter.inner.required"),
                      QStringLiteral("true")});
        }
        // Set only now that the commits are made: adding notes.txt would itself run the clean
        // filter and leave the marker before the action starts.
        repo.git({QStringLiteral("config"), QStringLiteral("core.fsmonitor"), program});
        repo.git({QStringLiteral("config"), QStringLiteral("filter.planted.clean"), program});
        // For a required filter git reports an error when the filter is missing or fails, instead
        // of going on with the unfiltered content. The readers below have to succeed under that
        // setting without running the program.
        repo.git({QStringLiteral("config"), QStringLiteral("filter.planted.required"), QStringLiteral("true")});
        // The same size: only the content tells. Older than the index's second, so that git looks at them.
        repo.write(QStringLiteral("notes.txt"), "two\n");
        if (submodule)
            repo.write(QStringLiteral("sub/inner.txt"), "two\n");
        const QDateTime past = QDateTime::currentDateTime().addSecs(-60);
        for (const QString& path : {QStringLiteral("notes.txt"), QStringLiteral("sub/inner.txt")}) {
            // Rows without a submodule have no sub folder, so opening the second path fails and it
            // is passed over.
            QFile file(repo.filePath(path));
            if (file.open(QIODevice::ReadWrite))
                file.setFileTime(past, QFileDevice::FileModificationTime);
        }

        if (action == "status") {
            // The same result is expected in the submodule row, although sub/inner.txt was edited
            // too: a change inside the submodule's work tree does not put sub on the list.
            QCOMPARE(fingerprintOf(ReadingTest::await(GitService::status(repo.path()))),
                     QStringLiteral("notes.txt:modified"));
        } else if (action == "private-key scan") {
            // The changed file holds just the word two, so there is no key to find. The row is
            // there for the marker check at the end; the scan has to get through the changed files
            // without the filter.
            QVERIFY(ReadingTest::await(GitService::scanForPrivateKeys(repo.path())).isEmpty());
        } else if (action == "working diff") {
            QVERIFY(!ReadingTest::await(GitService::workingDiff(repo.path())).isEmpty());
        } else if (action == "working changes") {
            QVERIFY(!ReadingTest::await(GitService::workingChanges(repo.path())).lines.isEmpty());
        } else if (action == "description") {
            QVERIFY(ReadingTest::await(GitService::changesForDescription(repo.path())).contains(QStringLiteral("+two")));
        } else {
            ReadingTest::failure<GitError>(GitService::refreshIndex(repo.path())); // 1: files changed
        }
        // Opening for reading does not create the file, so the message can be built even when the
        // marker is missing. If the program did run, its recorded calls become the failure text.
        QFile ran(marker);
        QVERIFY2(!ran.exists(), ran.open(QIODevice::ReadOnly) ? ran.readAll().constData() : "");
    }

    // A received repository may have its history's signatures checked by a program it names: the timeline, a
    // snapshot and a comparison read the signed snapshots without it.
    void readsCheckNoSignature_data()
    {
        QTest::addColumn<QString>("action");
        for (const char* action : {"timeline", "snapshot view", "snapshot text", "comparison summary"})
            QTest::newRow(action) << action;
    }
    void readsCheckNoSignature()
    {
        QFETCH(QString, action);
        Repo repo;
        repo.commitAll(QStringLiteral("first"));
        repo.git({QStringLiteral("switch"), QStringLiteral("-q"), QStringLiteral("-c"), QStringLiteral("idea")});
        repo.write(QStringLiteral("a.txt"), "a\n");
        repo.commitAll(QStringLiteral("second"));
        // The newest snapshot carries a signature, as a signing program would have made it.
        const QString signedHash = repo.sh(QStringLiteral(
            "git cat-file commit HEAD | awk '/^committer /{print; print \"gpgsig -----BEGIN PGP SIGNATURE-----\"; "
            "print \" x\"; print \" -----END PGP SIGNATURE-----\"; next} {print}' "
            "| git hash-object -t commit -w --stdin")).trimmed();
        // The signed commit is a new object beside the one commitAll made, so the branch has to be
        // pointed at it. Both have the same files, which leaves the work tree unchanged for the
        // switch that follows.
        repo.git({QStringLiteral("update-ref"), QStringLiteral("refs/heads/idea"), signedHash});
        repo.git({QStringLiteral("switch"), QStringLiteral("-q"), QStringLiteral("main")});
        QTemporaryDir outside;
        const QString marker = outside.filePath(QStringLiteral("program-ran"));
        const QString program = outside.filePath(QStringLiteral("program.sh"));
        QVERIFY(writeProgram(program, ("echo \"$0 $*\" >> '" + marker + "'\n").toUtf8()));
        repo.git({QStringLiteral("config"), QStringLiteral("gpg.program"), program});
        // Makes `git log` and `git show` check signatures unasked, and so start the program set in
        // the line before, unless the reader turns this off.
        repo.git({QStringLiteral("config"), QStringLiteral("log.showSignature"), QStringLiteral("true")});

        if (action == "timeline") {
            // The checked-out main ends at the first snapshot, so counting 2 shows that the signed
            // one on idea was read as well.
            QCOMPARE(ReadingTest::await(GitService::commits(repo.path(), 10, 0)).size(), 2);
        } else if (action == "snapshot view") {
            QVERIFY(!ReadingTest::await(GitService::commitDiff(signedHash, repo.path())).isEmpty());
        } else if (action == "snapshot text") {
            QVERIFY(ReadingTest::await(GitService::showCommit(signedHash, repo.path())).contains(QStringLiteral("+a")));
        } else {
            QVERIFY(ReadingTest::await(GitService::changeSummary(QStringLiteral("main"), QStringLiteral("idea"),
                                                                 repo.path(), {}))
                        .contains(QStringLiteral("- second")));
        }
        QFile ran(marker);
        QVERIFY2(!ran.exists(), ran.open(QIODevice::ReadOnly) ? ran.readAll().constData() : "");
    }

    // The repository's configuration is read at the first status and again only after it changed: a filter
    // planted later still never runs. A configuration that includes another file stops every status.
    void filterConfigurationReadOnceUntilItChanges_data()
    {
        QTest::addColumn<bool>("included");
        QTest::addColumn<int>("readsBefore"); // `git config` runs of three statuses before the filter comes; -3:
                                              // each status refused
        QTest::newRow("in the configuration") << false << 1;
        QTest::newRow("in an included file") << true << -3;
    }

    void filterConfigurationReadOnceUntilItChanges()
    {
        QFETCH(bool, included);
        QFETCH(int, readsBefore);
        Repo repo;
        repo.write(QStringLiteral(".gitattributes"), "*.txt filter=planted\n");
        repo.write(QStringLiteral("notes.txt"), "one\n");
        repo.commitAll(QStringLiteral("first"));
        QTemporaryDir outside;
        const QString marker = outside.filePath(QStringLiteral("program-ran"));
        const QString program = outside.filePath(QStringLiteral("program.sh"));
        QVERIFY(writeProgram(program, ("echo \"$0 $*\" >> '" + marker + "'\ncat\n").toUtf8()));
        const QString include = outside.filePath(QStringLiteral("more.config"));
        if (included) {
            // Empty at first: three statuses are refused while the included file names no filter
            // at all, so the include itself is the reason, not its content.
            QFile file(include);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.close();
            repo.git({QStringLiteral("config"), QStringLiteral("include.path"), include});
        }
        repo.write(QStringLiteral("notes.txt"), "two\n");

        // `git config` runs during `statuses` statuses.
        const QString trace = outside.filePath(QStringLiteral("trace"));
        // GIT_TRACE2_EVENT makes git append its events, with the arguments of each run, to the
        // named file; the child processes inherit it from here. Counting the argument text
        // therefore counts the configuration reads. The old trace is removed first, or runs of an
        // earlier call would be counted again. Negative results are no counts: -3 is a refusal
        // because of include.path, -2 a status that failed otherwise or listed something else, -1
        // a missing trace.
        const auto configReads = [&](int statuses) {
            QFile::remove(trace);
            qputenv("GIT_TRACE2_EVENT", QFile::encodeName(trace));
            for (int i = 0; i < statuses; ++i) {
                AsyncOutcome<RepoStatus> outcome = runTask(GitService::status(repo.path()));
                const std::optional<GitError> refused = outcome.errorAs<GitError>();
                if (refused && refused->kind() == GitError::Kind::InvalidInput
                    && refused->text().contains(QStringLiteral("include.path"))) {
                    qunsetenv("GIT_TRACE2_EVENT");
                    return -3;
                }
                if (!outcome.value || fingerprintOf(*outcome.value) != QStringLiteral("notes.txt:modified"))
                    return -2;
            }
            qunsetenv("GIT_TRACE2_EVENT");
            QFile file(trace);
            if (!file.open(QIODevice::ReadOnly))
                return -1;
            return int(file.readAll().count("\"config\",\"--list\",\"--show-scope\""));
        };
        // One read for three statuses: the second and third use what the first one learned.
        QCOMPARE(configReads(3), readsBefore);

        // In the included row the repository's own configuration file stays as it was and only the
        // outside file gains the filter. Watching the first file for changes would not notice
        // that.
        if (included) {
            QFile file(include);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(("[filter \"planted\"]\n\tclean = " + program + "\n\trequired = true\n").toUtf8());
        } else {
            repo.git({QStringLiteral("config"), QStringLiteral("filter.planted.clean"), program});
            repo.git({QStringLiteral("config"), QStringLiteral("filter.planted.required"), QStringLiteral("true")});
        }
        // The changed configuration costs one new read at the next status, and the two statuses
        // after it need none: 1, then 0. With the include, both calls end in the same refusal as
        // before.
        QCOMPARE(configReads(1), included ? -3 : 1);
        QCOMPARE(configReads(2), included ? -3 : 0);
        QFile ran(marker);
        QVERIFY2(!ran.exists(), ran.open(QIODevice::ReadOnly) ? ran.readAll().constData() : "");
    }

    void emptyAndFailingStatus()
    {
        Repo repo;
        // A repository without commits is not an error and has no changes. A folder that is no
        // repository must fail instead, so the two cases cannot be confused.
        QVERIFY(ReadingTest::await(GitService::status(repo.path())).changedFiles.isEmpty());
        QTemporaryDir plain;
        QVERIFY((ReadingTest::failure<GitError>(GitService::status(plain.path()))));
    }

    void currentBranchAndBranches()
    {
        Repo repo;
        const QString first = repo.commitAll(QStringLiteral("first"));
        // Made between the two commits, so idea/new-home stays at the first while main moves on to
        // the second. Equal tips would not show whether each name gets its own hash.
        repo.git({QStringLiteral("branch"), QStringLiteral("idea/new-home")});
        const QString second = repo.commitAll(QStringLiteral("second"));

        QCOMPARE(ReadingTest::await(currentBranch(repo.path())), QStringLiteral("main"));
        const QList<BranchTip> expected{{QStringLiteral("idea/new-home"), first}, {QStringLiteral("main"), second}};
        QCOMPARE(ReadingTest::await(branches(repo.path())), expected);

        repo.git({QStringLiteral("switch"), QStringLiteral("-q"), QStringLiteral("--detach"), first});
        // A detached head is a valid state: the name is empty and no error is raised.
        QCOMPARE(ReadingTest::await(currentBranch(repo.path())), QString());

        QTemporaryDir plain;
        QVERIFY((ReadingTest::failure<GitError>(currentBranch(plain.path()))));
        QVERIFY((ReadingTest::failure<GitError>(branches(plain.path()))));
    }

    // One run gives the files and the branch as status() and currentBranch() give them, on a branch with an
    // upstream it is ahead of, a detached head and a branch without commits.
    void statusAndBranchInOneRun()
    {
        Repo repo;
        const QString first = repo.commitAll(QStringLiteral("first"));
        // The repository serves as its own remote. The fetch puts origin/main at the first commit,
        // and the second commit then leaves main one ahead, so the branch line carries an upstream
        // and a count that must not end up in the name.
        repo.git({QStringLiteral("remote"), QStringLiteral("add"), QStringLiteral("origin"), repo.path()});
        repo.git({QStringLiteral("fetch"), QStringLiteral("-q"), QStringLiteral("origin")});
        repo.git({QStringLiteral("branch"), QStringLiteral("-q"), QStringLiteral("--set-upstream-to=origin/main")});
        repo.write(QStringLiteral("a.txt"), "a\n");
        repo.commitAll(QStringLiteral("second"));
        repo.write(QStringLiteral("b c.txt"), "b\n");
        // Checks the combined read against the fixed name and against the two separate readers. A
        // failing QCOMPARE leaves just this lambda; the test is marked as failed but goes on with
        // the next state.
        const auto same = [&](const QString& branch) {
            const StatusAndBranch read = ReadingTest::await(statusAndBranch(repo.path()));
            QCOMPARE(read.branch, branch);
            QCOMPARE(read.branch, ReadingTest::await(currentBranch(repo.path())));
            QCOMPARE(read.status.fingerprint(), ReadingTest::await(status(repo.path())).fingerprint());
            QCOMPARE(read.status.changedFiles.size(), 1);
            QCOMPARE(read.status.changedFiles.first().name, QStringLiteral("b c.txt"));
        };
        same(QStringLiteral("main"));
        // `b c.txt` is untracked, so it survives the switch and remains the one change, while
        // a.txt goes away with the second commit.
        repo.git({QStringLiteral("switch"), QStringLiteral("-q"), QStringLiteral("--detach"), first});
        same(QString());
        // An orphan branch has a name but no commit yet, so a reader that resolves HEAD to a
        // commit would fail here.
        repo.git({QStringLiteral("switch"), QStringLiteral("-q"), QStringLiteral("--orphan"), QStringLiteral("idea/new")});
        const StatusAndBranch unborn = ReadingTest::await(statusAndBranch(repo.path()));
        QCOMPARE(unborn.branch, QStringLiteral("idea/new"));
        QCOMPARE(unborn.branch, ReadingTest::await(currentBranch(repo.path())));

        QTemporaryDir plain;
        QVERIFY((ReadingTest::failure<GitError>(statusAndBranch(plain.path()))));
    }

    void parsesStatusBranchLine_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("branch");
        QTest::newRow("plain") << "## main" << "main";
        QTest::newRow("upstream") << "## idea/x...origin/idea/x [ahead 1, behind 2]" << "idea/x";
        QTest::newRow("gone") << "## main...origin/main [gone]" << "main";
        QTest::newRow("detached") << "## HEAD (no branch)" << "";
        QTest::newRow("unborn") << "## No commits yet on main" << "main";
        QTest::newRow("unborn, older git") << "## Initial commit on main" << "main";
        // The name ends at the three dots before the upstream, not at the first dot. Git allows no
        // two dots in a row in a branch name, so the three cannot belong to it.
        QTest::newRow("dots") << "## v1.2...origin/v1.2" << "v1.2";
    }

    void parsesStatusBranchLine()
    {
        QFETCH(QString, line);
        QFETCH(QString, branch);
        const QChar n(0);
        // The branch line is the first record of the same NUL-separated text. It must not be
        // counted as a file, which the last check repeats with nothing behind it.
        const StatusAndBranch read = parseStatusAndBranch(line + n + QStringLiteral("?? new.txt") + n);
        QCOMPARE(read.branch, branch);
        QCOMPARE(read.status.changedFiles.size(), 1);
        QCOMPARE(read.status.changedFiles.first().name, QStringLiteral("new.txt"));
        QCOMPARE(parseStatusAndBranch(line + n).status.changedFiles.size(), 0);
    }

    void parsesBranchList()
    {
        const QList<BranchTip> expected{{QStringLiteral("main"), QStringLiteral("abc1234")},
                                        {QStringLiteral("x"), QStringLiteral("def")}};
        const QChar n(0);
        // Name and hash each end with a NUL, and the newline git puts after a record lands in
        // front of the next name. Spaces around name and hash are trimmed, as for x. The tag, the
        // entry with no name after refs/heads/ and the last entry, cut off before its hash, are
        // left out.
        const QString text = QStringLiteral("refs/heads/main") + n + QStringLiteral("abc1234") + n
            + QStringLiteral("\nrefs/heads/x ") + n + QStringLiteral(" def") + n + QStringLiteral("\nrefs/tags/t") + n
            + QStringLiteral("fff") + n + QStringLiteral("\nrefs/heads/") + n + QStringLiteral("eee") + n
            + QStringLiteral("\nrefs/heads/cut") + n;
        QCOMPARE(parseBranchList(text), expected);
    }

    void versionTagsOfRealRepository()
    {
        Repo repo;
        const QString first = repo.commitAll(QStringLiteral("first"), "2024-01-01T10:00:00+00:00");
        repo.git({QStringLiteral("tag"), QStringLiteral("v1.0")});
        const QString second = repo.commitAll(QStringLiteral("second"), "2024-02-01T10:00:00+00:00");
        // An annotated tag has its own object, date and message, so here these differ from those
        // of the commit it marks.
        repo.gitAt({QStringLiteral("tag"), QStringLiteral("-a"), QStringLiteral("v2.0"), QStringLiteral("-m"),
                  QStringLiteral("Launch day\n\nmore words")}, "2024-03-01T10:00:00+02:00");

        const QList<VersionTag> tags = ReadingTest::await(versionTags(repo.path()));
        QCOMPARE(tags.size(), 2);
        // The newest comes first, by the tag's own date. The entry points at the commit, not at
        // the tag object, and its message is just the first line. The zone is taken into account:
        // 10:00 at +02:00 equals 08:00 UTC.
        QCOMPARE(tags[0].name, QStringLiteral("v2.0"));
        QCOMPARE(tags[0].id, tags[0].name);
        QCOMPARE(tags[0].commitHash, second);
        QCOMPARE(tags[0].message, std::optional<QString>(QStringLiteral("Launch day")));
        QCOMPARE(tags[0].date, std::optional<QDateTime>(QDateTime(QDate(2024, 3, 1), QTime(8, 0), Qt::UTC)));
        QCOMPARE(tags[1].name, QStringLiteral("v1.0"));
        QCOMPARE(tags[1].commitHash, first);
        // v1.0 is a plain name for a commit and has no message of its own, so the commit's subject
        // stands in.
        QCOMPARE(tags[1].message, std::optional<QString>(QStringLiteral("first")));

        QTemporaryDir plain;
        // Unlike status(), currentBranch() and branches(), this reader gives an empty list for a
        // folder that is no repository.
        QVERIFY(ReadingTest::await(versionTags(plain.path())).isEmpty());
    }

    // The tags that lead to some commits, read by name, are the entries the whole list has for them, in its
    // order; annotated tags, one of another, are followed to their commit, loose or packed.
    void versionTagsOnTheirCommits()
    {
        Repo repo;
        const QString first = repo.commitAll(QStringLiteral("first"), "2024-01-01T10:00:00+00:00");
        repo.git({QStringLiteral("tag"), QStringLiteral("v1.0")});
        repo.gitAt({QStringLiteral("tag"), QStringLiteral("-a"), QStringLiteral("v1.0-notes"), QStringLiteral("-m"),
                    QStringLiteral("Notes")},
                   "2024-01-05T10:00:00+00:00");
        const QString second = repo.commitAll(QStringLiteral("second"), "2024-02-01T10:00:00+00:00");
        repo.gitAt({QStringLiteral("tag"), QStringLiteral("-a"), QStringLiteral("v2.0"), QStringLiteral("-m"),
                    QStringLiteral("Launch")},
                   "2024-03-01T10:00:00+00:00");
        // Points at the tag v2.0, not directly at a commit. Following one step would end at
        // another tag object, so the target has to be resolved all the way to the second commit.
        repo.gitAt({QStringLiteral("tag"), QStringLiteral("-a"), QStringLiteral("about-v2"), QStringLiteral("-m"),
                    QStringLiteral("On the launch"), QStringLiteral("v2.0")},
                   "2024-03-02T10:00:00+00:00");
        repo.commitAll(QStringLiteral("third"), "2024-04-01T10:00:00+00:00");
        repo.git({QStringLiteral("tag"), QStringLiteral("v3.0")});
        // tagTargets gives complete hashes, so the expected ones are read with rev-parse;
        // `^{commit}` makes sure the result is a commit.
        const auto full = [&](const QString& revision) {
            return repo.git({QStringLiteral("rev-parse"), revision + QStringLiteral("^{commit}")});
        };
        const QList<TagTarget> expectedTargets{{QStringLiteral("about-v2"), full(second)},
                                               {QStringLiteral("v1.0"), full(first)},
                                               {QStringLiteral("v1.0-notes"), full(first)},
                                               {QStringLiteral("v2.0"), full(second)},
                                               {QStringLiteral("v3.0"), full(QStringLiteral("HEAD"))}};
        const QList<VersionTag> all = ReadingTest::await(versionTags(repo.path()));
        QList<VersionTag> expected = all;
        // v3.0 marks the third commit, which is not asked for. The four others remain in the order
        // of the whole list, which is by date and not by name as in the targets.
        expected.removeIf([](const VersionTag& tag) { return tag.name == QLatin1String("v3.0"); });
        QCOMPARE(expected.size(), 4);
        for (const bool packed : {false, true}) {
            // Moves the tags from one file each into git's packed list. The second pass expects
            // the same answers, so the readers may not rely on where a tag is stored.
            if (packed)
                repo.git({QStringLiteral("pack-refs"), QStringLiteral("--all")});
            const QList<TagTarget> targets = ReadingTest::await(tagTargets(repo.path()));
            QCOMPARE(targets, expectedTargets);
            QCOMPARE(ReadingTest::await(versionTagsOn(repo.path(), targets, {full(first), full(second)})), expected);
            // Hashes are compared whole: seven leading characters of a matching commit find
            // nothing.
            QVERIFY(ReadingTest::await(versionTagsOn(repo.path(), targets, {full(first).left(7)})).isEmpty());
        }

        Repo untagged;
        untagged.commitAll(QStringLiteral("only"));
        QVERIFY(ReadingTest::await(tagTargets(untagged.path())).isEmpty());
    }

    void parsesTagTargets()
    {
        // The line ending in `^{}` gives the commit behind an annotated tag and replaces the hash
        // from the line before: annotated ends up with ccc, not bbb. Such a line without its tag
        // is dropped, as are branches, an empty name and a line without a ref. A slash inside a
        // name is kept, as in a/b.
        const QString text = QStringLiteral("aaa refs/tags/light\n"
                                            "bbb refs/tags/annotated\n"
                                            "ccc refs/tags/annotated^{}\n"
                                            "ddd refs/heads/branch\n"
                                            "eee refs/tags/stray^{}\n"
                                            "fff refs/tags/\n"
                                            "broken\n"
                                            "ggg refs/tags/a/b\n");
        QCOMPARE(parseTagTargets(text), (QList<TagTarget>{{QStringLiteral("light"), QStringLiteral("aaa")},
                                                          {QStringLiteral("annotated"), QStringLiteral("ccc")},
                                                          {QStringLiteral("a/b"), QStringLiteral("ggg")}}));
        QVERIFY(parseTagTargets(QString()).isEmpty());
    }

    void pathBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::newRow("ASCII") << QByteArray("a/b.txt") << QStringLiteral("a/b.txt");
        QTest::newRow("UTF-8") << QByteArray("caf\xC3\xA9 \xF0\x9F\x98\x80") << QStringLiteral("café 😀");
        // A byte that is not valid UTF-8 is shown as U+FFFD, one for each byte: the cut sequence
        // gives two and the encoded surrogate three. The overlong slash matters for paths, because
        // a lenient decoder would turn C0 AF into a '/' that the name does not contain.
        QTest::newRow("Latin-1 byte") << QByteArray("caf\xE9") << QStringLiteral("caf\uFFFD");
        QTest::newRow("cut sequence") << QByteArray("a\xE2\x82") << QStringLiteral("a\uFFFD\uFFFD");
        QTest::newRow("overlong slash") << QByteArray("\xC0\xAF") << QStringLiteral("\uFFFD\uFFFD");
        QTest::newRow("encoded surrogate") << QByteArray("\xED\xB2\x80") << QStringLiteral("\uFFFD\uFFFD\uFFFD");
        QTest::newRow("after a pair") << QByteArray("\xF0\x9F\x98\x80\xFF") << QStringLiteral("😀\uFFFD");
        // The length is given because the constructor would otherwise stop at the NUL and test a
        // one-letter name.
        QTest::newRow("NUL kept") << QByteArray("a\0b", 3) << QString(QStringLiteral("a") + QChar(0) + u'b');
    }
    void pathBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        // decode loses nothing: encode brings back the exact bytes, even invalid ones. readable is
        // for display and is one-way, since different bytes can look alike. The last check starts
        // from the displayed text, where U+FFFD is an ordinary character and must survive the
        // round trip too.
        const QString text = PathBytes::decode(bytes);
        QCOMPARE(PathBytes::encode(text), bytes);
        QCOMPARE(PathBytes::readable(text), shown);
        QCOMPARE(PathBytes::decode(PathBytes::encode(shown)), shown);
    }

    // Names that are not UTF-8 stay apart in the status and lead back to their own file.
    void fileNamesKeepTheirBytes()
    {
        Repo repo;
        repo.commitAll(QStringLiteral("first"));
        const QList<QByteArray> odd{"caf\xE9.txt", "caf\xE8.txt", "\xFF\xFE.txt", "x\xC3.txt"};
        const QList<QByteArray> plain{"caf\xC3\xA9.txt", "plain.txt", "caf?.txt"};
        for (const QByteArray& name : odd + plain) {
            const QByteArray file = QFile::encodeName(repo.path()) + '/' + name;
            // Opened through the system call because the name must reach the disk byte for byte,
            // without a QString in between. O_EXCL makes the test stop if two names should lead to
            // one file.
            const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            QVERIFY(fd >= 0);
            QCOMPARE(::write(fd, name.constData(), size_t(name.size())), ssize_t(name.size()));
            ::close(fd);
        }
        QStringList expected;
        for (const QByteArray& name : odd + plain)
            expected << PathBytes::decode(name);
        QStringList listed;
        for (const FileChange& change : ReadingTest::await(status(repo.path())).changedFiles)
            listed << change.name;
        listed.sort();
        expected.sort();
        QCOMPARE(listed, expected);

        QStringList oddNames;
        for (const QByteArray& name : odd)
            oddNames << PathBytes::decode(name);
        // Passes the decoded names back as paths. They have to turn into the original bytes again,
        // or git would not find the files.
        const AsyncOutcome<void> committing = runTask(commitFiles(oddNames, QStringLiteral("odd names"), repo.path()));
        QVERIFY(!committing.error);
        // With -z the names come as raw bytes without quoting. The last one also ends with a NUL,
        // so splitting leaves an empty piece, which is removed. Finding exactly the odd names
        // shows that no valid name was committed along with them.
        QList<QByteArray> committed = repo.run({QStringLiteral("ls-files"), QStringLiteral("-z")}).out.split('\0');
        committed.removeAll(QByteArray());
        std::sort(committed.begin(), committed.end());
        QList<QByteArray> sortedOdd = odd;
        std::sort(sortedOdd.begin(), sortedOdd.end());
        QCOMPARE(committed, sortedOdd);
    }

    void parsesVersionTags()
    {
        // Builds one record in the parser's format: ref, object hash, hash of the commit behind an
        // annotated tag, date and message, each ended by a NUL. The newline stands in front
        // because it follows the previous record; mid(1) below takes it off the first.
        auto tag = [](const QStringList& fields) {
            QString text = QStringLiteral("\n");
            for (const QString& field : fields)
                text += field + QChar(0);
            return text;
        };
        const QString text = tag({"refs/tags/undated", "aaa", "", "", "m"})
            + tag({"refs/tags/old", "bbb", "ccc", "2023-01-01T00:00:00Z", ""})
            + tag({"refs/tags/new", "ddd", "", "2024-01-01T00:00:00+01:00", "  "})
            + tag({"refs/heads/branch", "x", "", "2025-01-01T00:00:00Z", ""})
            + tag({"refs/tags/fraction", "eee", "", "2024-01-01T00:00:00.5Z", ""})
            + tag({"refs/tags/cut", "x"});
        const QList<VersionTag> tags = parseVersionTags(text.mid(1));
        QStringList order;
        for (const VersionTag& tag : tags)
            order << tag.name;
        // Dated tags come first, newest on top, then those without a date in input order. The
        // fractional second is not accepted as a date, so that tag joins undated at the end. The
        // branch and the record cut after two fields are missing.
        QCOMPARE(order, (QStringList{QStringLiteral("new"), QStringLiteral("old"), QStringLiteral("undated"),
                                     QStringLiteral("fraction")}));
        QCOMPARE(tags[0].message, std::nullopt);
        // The hash behind the annotated tag is preferred: ccc, not the tag object's bbb. An empty
        // or blank message becomes no message rather than an empty text.
        QCOMPARE(tags[1].commitHash, QStringLiteral("ccc"));
        QCOMPARE(tags[1].message, std::nullopt);
        QCOMPARE(tags[2].message, std::optional<QString>(QStringLiteral("m")));
        QCOMPARE(tags[3].date, std::nullopt);
        QVERIFY(parseVersionTags(QStringLiteral(" \n")).isEmpty());
    }

    // A tag message holding separator characters forges no tag; a tag named like a branch leaves branches alone.
    void tagTextCannotForgeTagsOrBranches()
    {
        Repo repo;
        const QString first = repo.commitAll(QStringLiteral("first"), "2024-01-01T10:00:00+00:00");
        // Split at these two characters, the message would read as a further record for v9.9.9
        // with hash, date and text. NUL cannot be used for this, since a tag message cannot hold
        // one; fields ended by NUL therefore keep the message in one piece, as checked below.
        const QString message = QStringLiteral("Launch") + QChar(0x1E) + QStringLiteral("v9.9.9") + QChar(0x1F)
            + first + QChar(0x1F) + QChar(0x1F) + QStringLiteral("2030-01-01T00:00:00Z") + QChar(0x1F)
            + QStringLiteral("forged");
        repo.git({QStringLiteral("tag"), QStringLiteral("-a"), QStringLiteral("v1.0"), QStringLiteral("-m"), message});
        // A tag and a branch now share the short name main, for which git's shortened names add a
        // prefix to tell them apart. The branch list still has to say main.
        repo.git({QStringLiteral("tag"), QStringLiteral("main")});

        const QList<VersionTag> tags = ReadingTest::await(versionTags(repo.path()));
        QStringList names;
        for (const VersionTag& tag : tags)
            names << tag.name;
        QCOMPARE(names, (QStringList{QStringLiteral("v1.0"), QStringLiteral("main")}));
        QCOMPARE(tags[0].message, std::optional<QString>(message));
        QCOMPARE(ReadingTest::await(branches(repo.path())),
                 (QList<BranchTip>{{QStringLiteral("main"), first}}));
    }
};

QTEST_GUILESS_MAIN(StatusTest)
#include "test_status.moc"
