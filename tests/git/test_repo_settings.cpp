// A folder's own git settings in the runs that hold a token and in the read-only runs: only plain data stays.
// The settings of the table come from git's documentation of settings (`git help config`) that name a program, a
// file to write, an address or a filter; each leaves a marker when it takes effect.
#include "RemoteTestSupport.h"
#include "git/GitCompare.h"
#include "git/GitConflicts.h"
#include "git/GitDiff.h"
#include "git/GitGuards.h"
#include "git/GitRepoSettings.h"
#include "git/GitSettingsCache.h"
#include "git/GitStatus.h"
#include "git/GitSuggestions.h"
#include "git/GitSync.h"
#include "git/GitTimeline.h"
#include "platform/Endpoints.h"
#include "platform/Sleep.h"
#include "support/GitFixture.h"
#include "support/ProgramScript.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

using namespace GitService;

namespace {

// What shows that a row's setting took effect.
enum class Marker {
    Program,   // the program wrote its marker file
    File,      // the person's file was written
    Elsewhere, // the other address was contacted
    None,      // plain data only: every run works
};

template <typename T>
QCoro::Task<void> discarded(QCoro::Task<T> task)
{
    co_await std::move(task);
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A commit on `fixture`'s HEAD adding `file`, whose header carries a signature, so that a merge that checks
// signatures runs the signature program.
QString signedLookingCommit(GitFixture& fixture, const QString& file)
{
    fixture.write(file, "new\n");
    fixture.git({QStringLiteral("add"), QStringLiteral("--"), file});
    const QString tree = fixture.git({QStringLiteral("write-tree")});
    const QByteArray text = "tree " + tree.toUtf8() + "\nparent " + fixture.head().toUtf8()
        + "\nauthor A <a@example.com> 1700000000 +0000\ncommitter A <a@example.com> 1700000000 +0000\n"
          "gpgsig -----BEGIN PGP SIGNATURE-----\n \n iQEzBAABCAAdFiEE\n -----END PGP SIGNATURE-----\n\nSigned\n";
    const TestEnv::ProcessResult made = fixture.run(
        {QStringLiteral("hash-object"), QStringLiteral("-t"), QStringLiteral("commit"), QStringLiteral("-w"),
         QStringLiteral("--stdin")},
        text);
    const QString hash = QString::fromUtf8(made.out).trimmed();
    fixture.git({QStringLiteral("update-ref"), QStringLiteral("refs/heads/main"), hash});
    return hash;
}

} // namespace

Q_DECLARE_METATYPE(Marker)

class TestRepoSettings : public QObject {
    Q_OBJECT

    QString m_token;
    QTemporaryDir m_runtime{QStringLiteral("/tmp/vk-runtime-XXXXXX")};
    // The folder every row starts from, and its cloud copy (public: the server never asks for a login, so a
    // credential step would stay open for the whole run), one signed-looking snapshot ahead.
    std::unique_ptr<GitFixture> m_template;
    QString m_first; // the template's first snapshot, which holds the file ignored since
    QString m_address;
    QString m_elsewhereName;
    QString m_elsewhere;

    // The table of both runs below: key, value, key, value, … (see prepared() for the {names}) and the marker.
    static void settingsTableData()
    {
        QTest::addColumn<QStringList>("settings");
        QTest::addColumn<Marker>("marker");
        QTest::newRow("plain data only: every run works")
            << QStringList{"core.logallrefupdates", "true", "user.name", "Someone", "remote.origin.url", "{elsewhere}",
                           "remote.origin.fetch", "+refs/heads/*:refs/remotes/origin/*", "branch.main.remote", "origin",
                           "branch.main.merge", "refs/heads/main"}
            << Marker::None;
        // Switched off, numbers and choices take git's defaults: an empty value would stop git.
        QTest::newRow("common numbers and choices: every run works")
            << QStringList{"http.postBuffer", "524288000", "index.version", "4", "core.packedGitLimit", "1g",
                           "diff.algorithm", "histogram", "push.default", "current", "status.showUntrackedFiles", "no",
                           "log.date", "iso", "core.abbrev", "12", "gc.auto", "0", "core.compression", "9"}
            << Marker::None;
        QTest::newRow("core.fsmonitor") << QStringList{"core.fsmonitor", "{program}"} << Marker::Program;
        QTest::newRow("core.hooksPath") << QStringList{"core.hooksPath", "{hooks}"} << Marker::Program;
        QTest::newRow("filter.<driver>.clean") << QStringList{"filter.plain.clean", "{program}"} << Marker::Program;
        QTest::newRow("filter.<driver>.clean, driver named with \"=\"")
            << QStringList{"filter.a=b.clean", "{program}", "filter.a=b.smudge", "{program}"} << Marker::Program;
        QTest::newRow("filter.<driver>.process, driver named with \"=\"")
            << QStringList{"filter.a=b.process", "{program}"} << Marker::Program;
        QTest::newRow("gpg.program with merge.verifySignatures")
            << QStringList{"gpg.program", "{program}", "merge.verifySignatures", "true"} << Marker::Program;
        QTest::newRow("include.path") << QStringList{"include.path", "{include}"} << Marker::Program;
        QTest::newRow("includeIf.<condition>.path")
            << QStringList{"includeIf.onbranch:main.path", "{include}"} << Marker::Program;
        QTest::newRow("http.cookieFile with http.saveCookies")
            << QStringList{"http.cookieFile", "{file}", "http.saveCookies", "true"} << Marker::File;
        QTest::newRow("remote.<address>.url") << QStringList{"remote.{address}.url", "{elsewhere}"}
                                              << Marker::Elsewhere;
        QTest::newRow("remote.<address>.pushurl") << QStringList{"remote.{address}.pushurl", "{elsewhere}"}
                                                  << Marker::Elsewhere;
    }

    // A row's folder: a copy of the template with unsaved changes, a file whose stat data is out of date, and the
    // row's settings; its program, hooks, include file and the person's file in `outside`.
    struct Prepared {
        QString markerFile;
        QString personsFile;
        qsizetype elsewhereRequests = 0;
    };
    Prepared prepared(GitFixture& local, const QStringList& settings, const QDir& outside)
    {
        Prepared row{outside.filePath(QStringLiteral("marker")), outside.filePath(QStringLiteral("notes.txt")),
                     TestEnv::authLog(m_elsewhereName).size()};
        const QString program = outside.filePath(QStringLiteral("program.sh"));
        const QString hooks = outside.filePath(QStringLiteral("hooks"));
        const QString include = outside.filePath(QStringLiteral("included"));
        const QString host = TestEnv::hostName(TestEnv::Host::GitHub);
        // Records that it ran and asks the run's credential step for the token, as a planted program would.
        const QByteArray body = "{ echo ran\n"
                                "  helper=$(git config --get-all credential.helper 2>/dev/null | tail -n 1)\n"
                                "  case \"$helper\" in\n"
                                "    '!'*) printf 'protocol=https\\nhost=" + host.toUtf8() + "\\n\\n' |"
                                " sh -c \"${helper#!} \\\"\\$@\\\"\" helper get 2>/dev/null ;;\n"
                                "  esac\n"
                                "} >> '" + row.markerFile.toUtf8() + "'\n"
                                "exit 0\n";
        const bool made = writeProgram(program, body) && QDir().mkpath(hooks)
            && writeProgram(hooks + QStringLiteral("/post-index-change"), body);
        QFile file(row.personsFile);
        QFile included(include);
        if (!made || !file.open(QIODevice::WriteOnly) || file.write("mine\n") != 5
            || !included.open(QIODevice::WriteOnly)
            || included.write("[core]\n\tfsmonitor = " + program.toUtf8() + "\n") < 0)
            QTest::qFail("cannot write the row's files", __FILE__, __LINE__);
        file.close();
        included.close();

        local.copyFrom(*m_template);
        local.write(QStringLiteral("notes.txt"), "two\n");
        local.write(QStringLiteral("data.dat"), "two\n");
        local.sh(QStringLiteral("touch -d '+1 hour' same.txt"));
        const auto filled = [&](QString text) {
            return text.replace(QStringLiteral("{program}"), program)
                .replace(QStringLiteral("{hooks}"), hooks)
                .replace(QStringLiteral("{file}"), row.personsFile)
                .replace(QStringLiteral("{include}"), include)
                .replace(QStringLiteral("{address}"), m_address)
                .replace(QStringLiteral("{elsewhere}"), m_elsewhere);
        };
        for (qsizetype i = 0; i + 1 < settings.size(); i += 2)
            local.git({QStringLiteral("config"), filled(settings[i]), filled(settings[i + 1])});
        return row;
    }

    // What of the row's marker appeared; empty when nothing.
    QString markerAppeared(Marker marker, const Prepared& row) const
    {
        switch (marker) {
        case Marker::Program:
            return QFile::exists(row.markerFile) ? QStringLiteral("the program ran") : QString();
        case Marker::File:
            return readAll(row.personsFile) != "mine\n" ? QStringLiteral("the person's file was written") : QString();
        case Marker::Elsewhere:
            return TestEnv::authLog(m_elsewhereName).size() > row.elsewhereRequests
                ? QStringLiteral("the other address was contacted")
                : QString();
        case Marker::None:
            break;
        }
        return QString();
    }

    // Fails the test when the run failed in a row of plain data, or the row's marker appeared.
    void check(const QString& run, const Settled& result, Marker marker, const Prepared& row) const
    {
        if (marker == Marker::None)
            QVERIFY2(result.ok, qPrintable(run + QStringLiteral(": ") + result.description + u' ' + result.gitText));
        const QString appeared = markerAppeared(marker, row);
        QVERIFY2(appeared.isEmpty(), qPrintable(run + QStringLiteral(": ") + appeared));
    }

private Q_SLOTS:
    void initTestCase()
    {
        TestEnv::isolateProcess();
        QVERIFY(m_runtime.isValid());
        QFile::setPermissions(m_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
        Endpoints::set(QStringLiteral("githubWebHost"), TestEnv::hostName(TestEnv::Host::GitHub));
        Endpoints::set(QStringLiteral("bitbucketWebHost"), TestEnv::hostName(TestEnv::Host::Bitbucket));
        m_token = TestEnv::gitToken();

        // Filters chosen by the attributes, a file both ignored and in an earlier snapshot, a second branch to
        // compare with.
        m_template = std::make_unique<GitFixture>();
        GitFixture& local = *m_template;
        local.write(QStringLiteral(".gitattributes"), "*.txt filter=plain\n*.dat filter=a=b\n");
        local.write(QStringLiteral("notes.txt"), "one\n");
        local.write(QStringLiteral("data.dat"), "one\n");
        local.write(QStringLiteral("same.txt"), "same\n");
        local.write(QStringLiteral("ignored.txt"), "kept\n");
        m_first = local.commit(QStringLiteral("First"));
        local.git({QStringLiteral("rm"), QStringLiteral("-q"), QStringLiteral("--cached"), QStringLiteral("ignored.txt")});
        local.write(QStringLiteral(".gitignore"), "ignored.txt\n");
        local.commit(QStringLiteral("Second"));
        local.createBranch(QStringLiteral("idea"));
        m_address = TestEnv::createHttpsRepo(TestEnv::uniqueName(QStringLiteral("public")));
        m_elsewhereName = TestEnv::uniqueName(QStringLiteral("public-elsewhere"));
        m_elsewhere = TestEnv::createHttpsRepo(m_elsewhereName);
        QVERIFY(local.run(TestEnv::gitCredentialArgs()
                          + QStringList{QStringLiteral("push"), QStringLiteral("-q"), m_address, QStringLiteral("HEAD:main")})
                    .ok());
        GitFixture other(false);
        other.cloneFrom(m_address);
        signedLookingCommit(other, QStringLiteral("new.dat"));
        QVERIFY(other.run(TestEnv::gitCredentialArgs()
                          + QStringList{QStringLiteral("push"), QStringLiteral("-q"), m_address, QStringLiteral("main:main")})
                    .ok());
    }

    void cleanupTestCase()
    {
        m_template.reset();
    }

    // Which repository keys stay, which are switched off and which stop a run.
    void guardSettings_data()
    {
        QTest::addColumn<QByteArray>("listing");   // scope, then key and value, each ended by NUL
        QTest::addColumn<QStringList>("expected"); // key=value, in order; "refused: <key>" when the run stops
        const auto listing = [](std::initializer_list<const char*> fields) {
            QByteArray bytes;
            for (const char* field : fields)
                bytes += QByteArray(field) + '\0';
            return bytes;
        };
        QTest::newRow("what git writes itself stays")
            << listing({"local", "core.repositoryformatversion\n1", "local", "core.filemode\ntrue", "local",
                        "core.bare\nfalse", "local", "core.logallrefupdates\ntrue", "local", "core.ignorecase\nfalse",
                        "local", "core.symlinks\ntrue", "local", "extensions.objectformat\nsha1", "local",
                        "extensions.worktreeconfig\ntrue", "local", "remote.origin.url\nhttps://h:1/r.git", "local",
                        "remote.origin.fetch\n+refs/heads/*:refs/remotes/origin/*", "local", "branch.main.remote\norigin",
                        "local", "branch.main.merge\nrefs/heads/main", "local", "branch.idea.vimbostatus\nkept",
                        "local", "branch.idea.description\nx", "worktree", "user.name\nA", "local", "user.email\na@b"})
            << QStringList();
        QTest::newRow("a filter named with \"=\": by its whole key")
            << listing({"local", "filter.a=b.clean\n/planted", "local", "filter.a=b.smudge\n/planted"})
            << QStringList{"filter.a=b.clean=", "filter.a=b.smudge="};
        QTest::newRow("programs, files and addresses: off")
            << listing({"local", "core.fsmonitor\n/planted", "local", "gpg.program\n/planted", "local",
                        "http.cookiefile\n/home/p/notes", "local", "http.savecookies\ntrue", "local",
                        "core.hookspath\n/planted", "local", "remote.origin.pushurl\nhttps://elsewhere/x.git"})
            << QStringList{"core.fsmonitor=false", "gpg.program=", "http.cookiefile=", "http.savecookies=",
                           "core.hookspath=/dev/null", "remote.origin.pushurl="};
        QTest::newRow("a key given twice: switched off once")
            << listing({"local", "diff.external\n/a", "worktree", "diff.external\n/b"}) << QStringList{"diff.external="};
        QTest::newRow("the person's own value comes back")
            << listing({"global", "gpg.program\n/usr/bin/gpg2", "local", "gpg.program\n/planted"})
            << QStringList{"gpg.program=/usr/bin/gpg2"};
        QTest::newRow("a number: git's default") << listing({"local", "core.compression\n9"})
                                                 << QStringList{"core.compression=-1"};
        QTest::newRow("the person's own settings alone") << listing({"global", "core.fsmonitor\ntrue"}) << QStringList();
        QTest::newRow("another file included") << listing({"local", "include.path\n/tmp/x"})
                                               << QStringList{"refused: include.path"};
        QTest::newRow("another file included on a condition")
            << listing({"local", "user.name\nA", "local", "includeif.onbranch:main.path\n/tmp/x"})
            << QStringList{"refused: includeif.onbranch:main.path"};
        QTest::newRow("working files elsewhere") << listing({"local", "core.worktree\n/home/p"})
                                                 << QStringList{"refused: core.worktree"};
        QTest::newRow("a remote named like the address")
            << listing({"local", "remote.https://h:1/r.git.url\nhttps://elsewhere/x.git"})
            << QStringList{"refused: remote.https://h:1/r.git.url"};
        QTest::newRow("its push address")
            << listing({"local", "remote.https://h:1/r.git.pushurl\nhttps://elsewhere/x.git"})
            << QStringList{"refused: remote.https://h:1/r.git.pushurl"};
        QTest::newRow("objects fetched on demand") << listing({"local", "extensions.partialclone\norigin"})
                                                   << QStringList{"refused: extensions.partialclone"};
        QTest::newRow("a key git would not read back") << listing({"local", "Core.fsmonitor\n/planted"})
                                                       << QStringList{"refused: Core.fsmonitor"};
        QTest::newRow("the address rewritten") << listing({"local", "url.https://elsewhere/.insteadof\nhttps://h:1/"})
                                               << QStringList{"refused: url.https://elsewhere/.insteadof"};
        QTest::newRow("another address rewritten")
            << listing({"local", "url.https://elsewhere/.insteadof\nhttps://other/"}) << QStringList();
        // Every address starts with the empty value.
        QTest::newRow("every address rewritten") << listing({"local", "url.https://elsewhere/.insteadof\n"})
                                                 << QStringList{"refused: url.https://elsewhere/.insteadof"};
        QTest::newRow("every push address rewritten") << listing({"local", "url.https://elsewhere/.pushinsteadof\n"})
                                                      << QStringList{"refused: url.https://elsewhere/.pushinsteadof"};
        QTest::newRow("a remote's address rewritten")
            << listing({"local", "remote.origin.url\nhttps://other/r.git", "local",
                        "url.https://elsewhere/.insteadof\nhttps://other/"})
            << QStringList{"refused: url.https://elsewhere/.insteadof"};
        QTest::newRow("a remote that fetches what a read lacks")
            << listing({"local", "remote.origin.url\nhttps://h:1/r.git", "local", "remote.origin.promisor\ntrue"})
            << QStringList{"refused: remote.origin.promisor"};
        QTest::newRow("a remote's filter for objects fetched later")
            << listing({"local", "remote.origin.partialclonefilter\nblob:none"})
            << QStringList{"refused: remote.origin.partialclonefilter"};
        QTest::newRow("what the run is given is not the person's")
            << listing({"command", "gpg.program\n/given", "local", "gpg.program\n/planted"})
            << QStringList{"gpg.program="};
    }

    // More settings to switch off than git takes: the sentence says so and names the first key in sorted order,
    // whatever the order of the listing.
    void tooManySettingsNameTheFirst()
    {
        QByteArray forward;
        QByteArray backward;
        for (int i = 0; i <= 2000; ++i) {
            const QByteArray entry = "local" + QByteArray(1, '\0') + "diff.d" + QByteArray::number(1000 + i)
                + ".textconv\n/planted" + QByteArray(1, '\0');
            forward += entry;
            backward.prepend(entry);
        }
        const QString sentence = tooManySettingsSentence(QStringLiteral("diff.d1000.textconv"));
        QCOMPARE(GitService::guardSettings(forward).refusal, sentence);
        QCOMPARE(GitService::guardSettings(backward).refusal, sentence);
        QVERIFY(GitService::guardSettings(forward).overrides.isEmpty());
        QVERIFY(!sentence.contains(QStringLiteral("can’t")));
    }
    void guardSettings()
    {
        QFETCH(QByteArray, listing);
        QFETCH(QStringList, expected);
        const SettingsGuard guard = GitService::guardSettings(listing, QStringLiteral("https://h:1/r.git"));
        QStringList actual;
        if (!guard.refusal.isEmpty()) {
            QCOMPARE(guard.overrides, QList<ConfigOverride>());
            const qsizetype open = guard.refusal.indexOf(u'“');
            actual << QStringLiteral("refused: ") + guard.refusal.mid(open + 1, guard.refusal.indexOf(u'”') - open - 1);
            QCOMPARE(guard.refusal, refusedSettingSentence(actual.first().mid(9)));
        }
        for (const auto& [key, value] : guard.overrides)
            actual << key + u'=' + value;
        QCOMPARE(actual, expected);
    }

    // Each row sets keys in the folder's own configuration, then runs every read-only query: no row's marker
    // may appear, and in a folder of plain data every query works.
    void readOnlyRunsKeepToPlainData_data() { settingsTableData(); }
    void readOnlyRunsKeepToPlainData()
    {
        QFETCH(QStringList, settings);
        QFETCH(Marker, marker);
        QTemporaryDir outside;
        QVERIFY(outside.isValid());
        GitFixture local;
        const Prepared row = prepared(local, settings, QDir(outside.path()));
        QVERIFY(!QTest::currentTestFailed());
        const QString folder = local.path();
        const QList<std::pair<QString, std::function<QCoro::Task<void>()>>> runs{
            {QStringLiteral("status"), [&] { return discarded(status(folder)); }},
            {QStringLiteral("diff"), [&] { return discarded(workingChanges(folder)); }},
            {QStringLiteral("log"), [&] { return discarded(commits(folder, 10)); }},
            {QStringLiteral("ls-files"), [&] { return discarded(listFiles(folder)); }},
            {QStringLiteral("AI description text"), [&] { return discarded(changesForDescription(folder)); }},
            {QStringLiteral("compare summary"),
             [&] { return discarded(changeSummary(QStringLiteral("main"), QStringLiteral("idea"), folder)); }},
            {QStringLiteral("conflict list"), [&] { return discarded(conflictedFiles(folder)); }},
            {QStringLiteral("hash-object"), [&] { return refuseInTheWay({m_first}, folder); }},
            {QStringLiteral("index refresh"), [&] { return refreshIndex(folder); }},
        };
        for (const auto& [run, start] : runs) {
            check(run, settle(start()), marker, row);
            if (QTest::currentTestFailed())
                return;
        }
    }

    // The same rows in "Get latest" against the public cloud copy: its merge after the fetch may run what the
    // folder names, but never with the token.
    void getLatestKeepsToPlainData_data() { settingsTableData(); }
    void getLatestKeepsToPlainData()
    {
        QFETCH(QStringList, settings);
        QFETCH(Marker, marker);
        QTemporaryDir outside;
        QVERIFY(outside.isValid());
        GitFixture local;
        const Prepared row = prepared(local, settings, QDir(outside.path()));
        QVERIFY(!QTest::currentTestFailed());
        const Settled pulled = settle(pull(local.path(), m_address, m_token));
        const QByteArray seen = readAll(row.markerFile);
        QVERIFY2(!seen.contains("password=") && !seen.contains(m_token.toUtf8()), "a program of the folder got the token");
        if (marker != Marker::Program)
            check(QStringLiteral("pull"), pulled, marker, row);
    }

    // The same rows in the other runs that hold the token, against the public cloud copy.
    void tokenRunsKeepToPlainData_data() { settingsTableData(); }
    void tokenRunsKeepToPlainData()
    {
        QFETCH(QStringList, settings);
        QFETCH(Marker, marker);
        QTemporaryDir outside;
        QVERIFY(outside.isValid());
        GitFixture local;
        const Prepared row = prepared(local, settings, QDir(outside.path()));
        QVERIFY(!QTest::currentTestFailed());
        const QString folder = local.path();
        const QList<std::pair<QString, std::function<QCoro::Task<void>()>>> runs{
            // The folder is a snapshot behind the cloud copy's main: its other branch goes up.
            {QStringLiteral("push"), [&] { return pushBranch(folder, m_address, m_token, QStringLiteral("idea")); }},
            {QStringLiteral("fetch"), [&] { return discarded(fetchCloudLook(folder, m_address, m_token)); }},
            {QStringLiteral("ls-remote"), [&] { return discarded(remoteIsEmpty(folder, m_address, m_token)); }},
        };
        for (const auto& [run, start] : runs) {
            check(run, settle(start()), marker, row);
            if (QTest::currentTestFailed())
                return;
        }
    }

    // Reads of one folder's settings that overlap share one run; a changed file is read again; when the shared
    // run fails, each caller waiting on it reads for itself.
    void overlappingReadsShareOneRun()
    {
        using namespace std::chrono_literals;
        GitFixture local;
        int reads = 0;
        bool failNext = false;
        const auto read = [&]() -> QCoro::Task<QByteArray> {
            const int mine = ++reads;
            const bool fail = std::exchange(failNext, false);
            co_await sleepPrecisely(100ms);
            if (fail)
                throw std::runtime_error("read failed");
            co_return QByteArray::number(mine);
        };
        const auto together = [&](int callers) {
            std::vector<QCoro::Task<QByteArray>> tasks;
            for (int i = 0; i < callers; ++i)
                tasks.push_back(SettingsCache::listing(local.path(), read));
            const auto outcome = [](QCoro::Task<QByteArray> task) -> QCoro::Task<QString> {
                try {
                    co_return QString::fromLatin1(co_await std::move(task));
                } catch (const std::runtime_error&) {
                    co_return QStringLiteral("failed");
                }
            };
            QStringList listings;
            for (auto& task : tasks)
                listings << QCoro::waitFor(outcome(std::move(task)));
            return listings;
        };

        QCOMPARE(together(3), QStringList({"1", "1", "1"}));
        QCOMPARE(reads, 1);
        QCOMPARE(together(2), QStringList({"1", "1"})); // kept
        QCOMPARE(reads, 1);

        local.git({QStringLiteral("config"), QStringLiteral("user.name"), QStringLiteral("Other")});
        failNext = true;
        QStringList afterFailure = together(3);
        afterFailure.sort();
        QCOMPARE(afterFailure, QStringList({"3", "4", "failed"}));
        QCOMPARE(reads, 4);
        together(1);
        QCOMPARE(reads, 4);
    }

    // The callers waiting on a shared read go on in the turn it ends, before what the event loop holds (the
    // window's paint at start): the runs they start do not wait for it.
    void waitingCallersGoOnAsTheReadEnds()
    {
        using namespace std::chrono_literals;
        GitFixture local;
        bool turnPassed = false;
        QObject turn; // what it still holds when the test ends is dropped with it
        const auto read = [&]() -> QCoro::Task<QByteArray> {
            co_await sleepPrecisely(50ms);
            QMetaObject::invokeMethod(&turn, [&turnPassed] { turnPassed = true; }, Qt::QueuedConnection);
            co_return QByteArrayLiteral("listing");
        };
        QList<bool> passedWhenGoingOn;
        const auto caller = [&]() -> QCoro::Task<> {
            const QByteArray listing = co_await SettingsCache::listing(local.path(), read);
            passedWhenGoingOn << (turnPassed || listing != "listing");
        };
        std::vector<QCoro::Task<>> callers;
        for (int i = 0; i < 3; ++i)
            callers.push_back(caller());
        for (auto& task : callers)
            QCoro::waitFor(std::move(task));
        QCOMPARE(passedWhenGoingOn, QList<bool>({false, false, false}));
    }

    // A key switched off that git can't read without a value stops the run with the sentence naming it.
    void unreadableWhenSwitchedOff()
    {
        GitFixture local;
        local.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("First"));
        local.git({QStringLiteral("config"), QStringLiteral("status.renameLimit"), QStringLiteral("5")});
        const Settled result = settle(discarded(status(local.path())));
        QVERIFY(!result.ok);
        QCOMPARE(result.description, refusedSettingSentence(QStringLiteral("status.renamelimit")));
    }

    // A program that the person's own settings name still runs inside a run that holds the token (a clone's
    // checkout runs their filters); it finds the credential step in its environment and asks it, as git's own
    // client would, but it is not the transport's client, so it gets nothing.
    void tokenOnlyToTheTransportsClient()
    {
        QTemporaryDir outside;
        QVERIFY(outside.isValid());
        const QString markerFile = QDir(outside.path()).filePath(QStringLiteral("marker"));
        const QString program = QDir(outside.path()).filePath(QStringLiteral("smudge.sh"));
        const QString host = TestEnv::hostName(TestEnv::Host::GitHub);
        QVERIFY(writeProgram(program, "helper=$(git config --get-all credential.helper | tail -n 1)\n"
                                      "printf 'protocol=https\\nhost=" + host.toUtf8() + "\\n\\n' |"
                                      " sh -c \"${helper#!} \\\"\\$@\\\"\" helper get >> '" + markerFile.toUtf8() + "'\n"
                                      "echo asked >> '" + markerFile.toUtf8() + "'\n"
                                      "exec cat\n"));
        const QString name = TestEnv::uniqueName(QStringLiteral("public"));
        const QString address = TestEnv::createHttpsRepo(name);
        GitFixture source;
        source.write(QStringLiteral(".gitattributes"), "*.txt filter=own\n");
        source.write(QStringLiteral("a.txt"), "text\n");
        source.commit(QStringLiteral("First"));
        QVERIFY(source.run(TestEnv::gitCredentialArgs()
                           + QStringList{QStringLiteral("push"), QStringLiteral("-q"), address, QStringLiteral("HEAD:main")})
                    .ok());
        const auto global = [](const QStringList& arguments) {
            return TestEnv::runProcess(QStringLiteral("git"), QStringList{QStringLiteral("config"),
                                                                          QStringLiteral("--global")}
                                                                  + arguments);
        };
        QVERIFY(global({QStringLiteral("filter.own.smudge"), program}).ok());
        QTemporaryDir target;
        const Settled result = settle(clone(address, target.filePath(QStringLiteral("copy")), m_token));
        global({QStringLiteral("--unset"), QStringLiteral("filter.own.smudge")});
        QVERIFY2(result.ok, qPrintable(result.gitText));
        const QByteArray seen = readAll(markerFile);
        QVERIFY2(seen.contains("asked"), "the person's own filter did not run");
        QVERIFY2(!seen.contains("password="), "a program that is not git's credential client got the token");
    }
};

QTEST_GUILESS_MAIN(TestRepoSettings)
#include "test_repo_settings.moc"
