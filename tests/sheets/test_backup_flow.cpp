// Backing a project up: later backups to each host and the first share to GitHub, against the HTTPS git server
// and the GitHub REST fake, with the notices on the recording notification server.
#include "support/WidgetTestMain.h"
#include "SheetTestSupport.h"
#include "sheets/cloud/BackupFlow.h"
#include "support/TestEnv.h"
#include "design/AppObjects.h"

#include <QJsonArray>
#include <qcoro/qcorotask.h>

// Drives Backup::run from a filled-in job to its result, then checks each place a backup leaves a
// trace: the refs on the git server, the requests the API fake received, the project in the store,
// the notices, and the folder watcher. Most tests start from jobFor, which describes a first
// share; setting remoteURL on that job turns it into a later backup. Two table-driven tests call
// the naming and access rules directly, without a backup. Endpoints must point at the local
// servers before a job runs, and the API fake is shared by the whole class, so it is emptied
// before each test.
Q_DECLARE_METATYPE(TestEnv::Host)
Q_DECLARE_METATYPE(Backup::Access::Kind)

namespace {

// Lists every ref in the server's repository as "refname objectname" lines, read straight from its
// folder and not over https, so the check adds nothing to the auth log. A repository nobody pushed
// to gives an empty string.
QString serverRefs(const QString& name)
{
    return QString::fromUtf8(TestEnv::runProcess(QStringLiteral("git"), {QStringLiteral("-C"), TestEnv::httpsRepoFolder(name),
                                                                        QStringLiteral("for-each-ref"),
                                                                        QStringLiteral("--format=%(refname) %(objectname)")})
                                 .out)
        .trimmed();
}

// Same format and same default order by ref name as serverRefs, so the two strings can be compared
// whole. Limited to refs/heads because a push can leave remote-tracking refs here that the server
// has no counterpart for. Equality therefore means the same branches at the same commits, and no
// other refs on the server.
QString localRefs(const GitFixture& repo)
{
    return repo.git({QStringLiteral("for-each-ref"), QStringLiteral("--format=%(refname) %(objectname)"),
                     QStringLiteral("refs/heads")})
        .trimmed();
}

// Carries only the "private" field, so a test that passes with this reply shows that nothing else
// in it was needed.
QByteArray repoJson(bool isPrivate)
{
    return QJsonDocument(QJsonObject{{"private", isPrivate}}).toJson();
}

// The answer for a free name: the first share goes on to create the repository after it, and the
// search for another name stops at it.
const FakeHttpServer::Reply kNotFound = FakeHttpServer::json(404, R"({"message":"Not Found"})");

} // namespace

// Qt Test pairs each function with the one of the same name ending in _data and runs it once per
// row, calling init() before each row. Nothing but m_api and the process-wide endpoints carries
// over from one row to the next; repositories, settings and jobs are built inside the tests.
class BackupFlowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        TestEnv::isolateProcess();
        Endpoints::set(QStringLiteral("githubWebHost"), TestEnv::httpsHost(TestEnv::Host::GitHub));
        Endpoints::set(QStringLiteral("bitbucketWebHost"), TestEnv::httpsHost(TestEnv::Host::Bitbucket));
        Endpoints::set(QStringLiteral("githubApiBase"), m_api.baseUrl());
    }

    // Without this, routes from an earlier row would still answer, and the exact request counts
    // and the "only GET was sent" checks would include another test's traffic.
    void init()
    {
        m_api.clearRoutes();
        m_api.clearRequests();
    }

    void names_data()
    {
        QTest::addColumn<QString>("project");
        QTest::addColumn<QString>("repository");
        QTest::newRow("words") << "My Bakery Site" << "my-bakery-site";
        // No character here can go into a repository name, so nothing is left to build from and
        // the fixed fallback is expected.
        QTest::newRow("punctuation only") << "!!! ???" << "vimbokelve-project";
        // The name becomes 99 letters, a dash and "bcd", 103 characters. Cutting at 100 keeps the
        // dash as the last character, and it must then be dropped too, which leaves the 99
        // letters. Trimming dashes before the cut would not be enough.
        QTest::newRow("cut at 100, no dash left")
            << QString(99, u'a') + QStringLiteral(" bcd") << QString(99, u'a');
    }

    void names()
    {
        QFETCH(QString, project);
        QFETCH(QString, repository);
        QCOMPARE(Backup::repositoryName(project), repository);
    }

    // Whether the account's token goes along, by the exact host and the scheme.
    void access_data()
    {
        QTest::addColumn<QString>("remote");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<Backup::Access::Kind>("kind");
        QTest::addColumn<QString>("note");
        const QString gh = TestEnv::httpsHost(TestEnv::Host::GitHub);
        const QString bb = TestEnv::httpsHost(TestEnv::Host::Bitbucket);
        const QString without = QStringLiteral(" goes without one.");
        using K = Backup::Access::Kind;
        QTest::newRow("github") << "https://" + gh + "/ann/site.git" << true << K::account << "";
        QTest::newRow("bitbucket") << "https://" + bb + "/team/site.git" << true << K::account << "";
        QTest::newRow("github, no account") << "https://" + gh + "/ann/site.git" << false << K::withoutKey
                                            << "GitHub isn’t connected in Settings, so this backup goes without your access key.";
        QTest::newRow("other host") << "https://git.example.org/a/b.git" << true << K::withoutKey
                                    << "Your access keys only go to GitHub and Bitbucket over https, so this backup to "
                                       "git.example.org" + without;
        // The address begins with GitHub's host name but belongs to another domain, so a
        // comparison by prefix would wrongly give it the account's key. The note has to name the
        // full host.
        QTest::newRow("host as a prefix") << "https://" + TestEnv::hostName(TestEnv::Host::GitHub) + ".evil.example/a/b"
                                          << true << K::withoutKey
                                          << "Your access keys only go to GitHub and Bitbucket over https, so this backup to "
                                             + TestEnv::hostName(TestEnv::Host::GitHub) + ".evil.example" + without;
        // The scp-like form has no scheme. The host does match GitHub, but the key is only for
        // https, so this backup is allowed and goes without it.
        QTest::newRow("ssh to github") << "git@" + TestEnv::hostName(TestEnv::Host::GitHub) + ":ann/site.git" << true
                                       << K::withoutKey
                                       << "Your access keys only go to GitHub and Bitbucket over https, so this backup to "
                                          + TestEnv::hostName(TestEnv::Host::GitHub) + without;
        const QString refused = QStringLiteral(
            "VimboKelve backs up only to https and ssh addresses, so it can’t back up to this project’s address.");
        QTest::newRow("plain http") << "http://" + gh + "/ann/site.git" << true << K::refused << refused;
        QTest::newRow("file") << "file:///srv/site.git" << true << K::refused << refused;
        QTest::newRow("option") << "-uhttps://" + gh + "/a/b" << true << K::refused << refused;
    }

    void access()
    {
        QFETCH(QString, remote);
        QFETCH(bool, connected);
        QFETCH(Backup::Access::Kind, kind);
        QFETCH(QString, note);
        AppSettings settings;
        // Two different values, so that the token check below also catches a Bitbucket remote that
        // is given GitHub's key or the reverse. An empty token stands for an account that isn't
        // connected.
        settings.setGithubToken(connected ? QStringLiteral("gh") : QString());
        settings.setBitbucketToken(connected ? QStringLiteral("bb") : QString());
        const Backup::Access access = Backup::accessFor(remote, settings);
        QCOMPARE(access.kind, kind);
        // A missing note and an empty one compare equal here, which is why the rows that expect no
        // note use "".
        QCOMPARE(access.note.value_or(QString()), note);
        // A token may be present only for the account kind; for withoutKey and refused it must be
        // empty even though both accounts are connected in most of those rows.
        QCOMPARE(access.token, kind == Backup::Access::Kind::account
                                   ? (remote.contains(TestEnv::httpsHost(TestEnv::Host::Bitbucket)) ? QStringLiteral("bb") : QStringLiteral("gh"))
                                   : QString());
    }

    // A later backup pushes the current branch with the token of the remote's own host, records the backup and
    // names that host in the notice.
    void laterBackupToEachHost_data()
    {
        QTest::addColumn<TestEnv::Host>("host");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("notice");
        QTest::newRow("github") << TestEnv::Host::GitHub << "x-access-token" << "backed up to GitHub ✓";
        QTest::newRow("bitbucket") << TestEnv::Host::Bitbucket << "x-bitbucket-api-token-auth"
                                   << "backed up to Bitbucket ✓";
    }

    void laterBackupToEachHost()
    {
        QFETCH(TestEnv::Host, host);
        QFETCH(QString, user);
        QFETCH(QString, notice);
        // The unique name keeps each row's refs and auth log apart, since both are looked up by
        // repository name.
        const QString name = QStringLiteral("team/") + TestEnv::uniqueName(QStringLiteral("later"));
        const QString remote = TestEnv::createHttpsRepo(name, host);
        GitFixture repo;
        repo.commitFile(QStringLiteral("index.html"), "<p>hi</p>\n", QStringLiteral("First"));
        AppObjects objects;
        Backup::Job job = jobFor(repo, objects);
        // A remote address is what makes this a later backup: only the pushing status is reported,
        // and the API fake gets no part in it.
        job.remoteURL = remote;
        job.pushToken = TestEnv::gitToken();
        // jobFor switches on only the failure notice, so the success notice has to be enabled here
        // for the check at the end to find one.
        objects.context().settings->setNotifyBackupSucceeded(true);
        QStringList statuses;
        // The callback holds a reference to statuses, so the list has to live until the run is
        // over. waitFor sees to that: it keeps the event loop turning until the coroutine has
        // finished and only then returns its result.
        job.onStatus = [&](const QString& s) { statuses << s; };

        const Backup::Result result = QCoro::waitFor(Backup::run(job));
        QCOMPARE(int(result.outcome), int(Backup::Result::Outcome::complete));
        QCOMPARE(result.remoteURL, remote);
        QCOMPARE(statuses, QStringList{Backup::pushingStatus});
        QCOMPARE(serverRefs(name), localRefs(repo));
        const std::optional<Project> stored = objects.context().projectStore->project(job.projectId);
        QVERIFY(stored && stored->isSynced && stored->lastBackedUpAt);
        QCOMPARE(stored->remoteURL.value_or(QString()), remote);
        bool tokenUsed = false;
        // Git usually asks without credentials first and repeats the request after the server's
        // challenge, so records without them are expected and skipped. The host is checked on
        // every record, while tokenUsed ends up with the verdict on the last record that carried
        // credentials.
        for (const TestEnv::AuthRecord& record : TestEnv::authLog(name)) {
            QCOMPARE(record.host, TestEnv::httpsHost(host));
            if (record.hasAuth)
                tokenUsed = record.user == user && record.accepted;
        }
        QVERIFY(tokenUsed);
        QCOMPARE(noticesFor(job.projectName), QStringList{"“" + job.projectName + "” " + notice});
        // The watcher must be running again whatever the outcome; the same check follows a
        // diverged push, a refused name and a missing account.
        QVERIFY(!objects.context().folderWatcher->isPaused());
    }

    // The same server under an address on no configured host: the token is never offered there, so the backup
    // fails and says so; nothing is recorded.
    void tokenNeverGoesToAnotherHost()
    {
        const QString name = QStringLiteral("team/") + TestEnv::uniqueName(QStringLiteral("stranger"));
        TestEnv::createHttpsRepo(name);
        // Reaches the very repository created above, but by IP address. The server would accept
        // the token, so a failure here can only come from the token being held back.
        const QString remote = QStringLiteral("https://127.0.0.1:") + QString::number(TestEnv::httpsPort())
            + QLatin1Char('/') + name + QStringLiteral(".git");
        GitFixture repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("First"));
        AppObjects objects;
        Backup::Job job = jobFor(repo, objects);
        job.remoteURL = remote;
        job.pushToken = Backup::pushCredentials(remote, *objects.context().settings);
        QVERIFY(job.pushToken.isEmpty());
        job.pushToken = TestEnv::gitToken(); // even when handed one, git never offers it to this host

        const Backup::Result result = QCoro::waitFor(Backup::run(job));
        QCOMPARE(int(result.outcome), int(Backup::Result::Outcome::failed));
        QCOMPARE(result.errorMessage.value_or(QString()), QStringLiteral("Couldn’t verify your identity with your cloud account."));
        // Requests without a password are fine, since git has to ask before it is turned away. The
        // failure outcome above shows that the push really was tried.
        for (const TestEnv::AuthRecord& record : TestEnv::authLog(name))
            QVERIFY2(record.password.isEmpty(), "the token reached another host");
        QVERIFY(serverRefs(name).isEmpty());
        QVERIFY(!objects.context().projectStore->project(job.projectId)->lastBackedUpAt);
        QCOMPARE(noticesFor(job.projectName), QStringList{QStringLiteral("Backup didn’t go through")});
    }

    // A push the cloud copy refuses because it holds snapshots this one lacks: the diverged state, no sentence,
    // and the failure notice all the same.
    void refusedLaterBackupIsDiverged()
    {
        const QString name = QStringLiteral("team/") + TestEnv::uniqueName(QStringLiteral("split"));
        const QString remote = TestEnv::createHttpsRepo(name);
        GitFixture other;
        other.commitFile(QStringLiteral("theirs.txt"), "theirs\n", QStringLiteral("Theirs"));
        // This push runs outside Backup, so it brings its own credentials. It goes to main by its
        // full name because repo's own push has to meet this branch.
        other.run(TestEnv::gitCredentialArgs() + QStringList{QStringLiteral("push"), remote, QStringLiteral("HEAD:refs/heads/main")});
        const QString theirs = serverRefs(name);
        GitFixture repo;
        // Each fixture makes its own first commit, so the two histories share nothing. The
        // server's main is not an ancestor of this one, and git rejects the push as not a
        // fast-forward.
        repo.commitFile(QStringLiteral("mine.txt"), "mine\n", QStringLiteral("Mine"));
        AppObjects objects;
        Backup::Job job = jobFor(repo, objects);
        job.remoteURL = remote;
        job.pushToken = TestEnv::gitToken();

        const Backup::Result result = QCoro::waitFor(Backup::run(job));
        QCOMPARE(int(result.outcome), int(Backup::Result::Outcome::diverged));
        QVERIFY(!result.errorMessage);
        QCOMPARE(serverRefs(name), theirs);
        QCOMPARE(noticesFor(job.projectName), QStringList{QStringLiteral("Backup didn’t go through")});
        QVERIFY(!objects.context().folderWatcher->isPaused());
    }

    // A first share creates the private repository, points origin at it, pushes every branch and sends only what
    // was typed: the description without a website, and the cleaned topics.
    void firstShareCreatesPrivateRepository()
    {
        GitFixture repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("First"));
        repo.switchToNew(QStringLiteral("idea/tea"));
        repo.commitFile(QStringLiteral("b.txt"), "b\n", QStringLiteral("Idea"));
        // Back on main, so idea/tea is not the current branch when the share starts. It can reach
        // the server only if all branches are pushed.
        repo.switchTo(QStringLiteral("main"));
        AppObjects objects;
        Backup::Job job = jobFor(repo, objects);
        // Must be set before the slug is taken, because the slug, the server folder and the API
        // routes all derive from this name.
        job.projectName = TestEnv::uniqueName(QStringLiteral("Corner Bakery"));
        const QString slug = Backup::repositoryName(job.projectName);
        // The API fake only replies and creates nothing, so the repository that clone_url points
        // to has to exist on the git server beforehand.
        const QString remote = TestEnv::createHttpsRepo(QStringLiteral("ann/") + slug);
        const QByteArray path = "/repos/ann/" + slug.toUtf8();
        m_api.on("GET", path, kNotFound);
        m_api.on("POST", "/user/repos", FakeHttpServer::json(201, QJsonDocument(QJsonObject{{"clone_url", remote}}).toJson()));
        m_api.on("PATCH", path, FakeHttpServer::json(200, "{}"));
        m_api.on("PUT", path + "/topics", FakeHttpServer::json(200, R"({"names":[]})"));
        job.description = QStringLiteral("  Cakes and tea \n");
        job.topics = QStringLiteral(" Web ,, API ");
        QStringList statuses;
        job.onStatus = [&](const QString& s) { statuses << s; };

        const Backup::Result result = QCoro::waitFor(Backup::run(job));
        QCOMPARE(int(result.outcome), int(Backup::Result::Outcome::complete));
        QVERIFY(!result.detailsError);
        QCOMPARE(result.remoteURL, remote);
        // The extra parentheses keep the commas inside the braces from being read as separators
        // between the macro's arguments.
        QCOMPARE(statuses, (QStringList{Backup::creatingStatus, Backup::configuringStatus, Backup::uploadingStatus,
                                        Backup::savingDetailsStatus}));
        QCOMPARE(repo.git({"remote", "get-url", "origin"}).trimmed(), remote);
        QCOMPARE(serverRefs(QStringLiteral("ann/") + slug), localRefs(repo));

        const QList<FakeHttpServer::Request>& sent = m_api.requests();
        // In order: the GET that finds the name free, the POST that creates the repository, the
        // PATCH with the description and the PUT with the topics.
        QCOMPARE(sent.size(), 4);
        // The description arrives trimmed of its spaces and line break. auto_init stays false
        // because GitHub would otherwise add a first commit of its own, and the push into that
        // branch would be rejected.
        QCOMPARE(sent[1].json(), (QJsonObject{{"name", slug}, {"private", true}, {"auto_init", false},
                                              {"description", "Cakes and tea"}}));
        QCOMPARE(sent[2].method, QByteArray("PATCH"));
        QCOMPARE(sent[2].json(), (QJsonObject{{"description", "Cakes and tea"}}));
        // " Web ,, API " splits at the commas into " Web ", an empty piece and " API "; trimming,
        // lower-casing and dropping the empty piece leaves "web" and "api".
        QCOMPARE(sent[3].json(), (QJsonObject{{"names", QJsonArray{"web", "api"}}}));
        for (const FakeHttpServer::Request& request : sent)
            QCOMPARE(request.header("Authorization"), "Bearer " + TestEnv::gitToken().toUtf8());
        const std::optional<Project> stored = objects.context().projectStore->project(job.projectId);
        QCOMPARE(stored->remoteURL.value_or(QString()), remote);
        QVERIFY(stored->isSynced);
    }

    // A private repository of that name that nothing was pushed to is used as it is: nothing is created, and
    // without a description or topics no details are sent.
    void firstShareReusesEmptyPrivateRepository()
    {
        GitFixture repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("First"));
        AppObjects objects;
        Backup::Job job = jobFor(repo, objects);
        const QString slug = Backup::repositoryName(job.projectName);
        const QString remote = TestEnv::createHttpsRepo(QStringLiteral("ann/") + slug);
        m_api.on("GET", "/repos/ann/" + slug.toUtf8(), FakeHttpServer::json(200, repoJson(true)));

        const Backup::Result result = QCoro::waitFor(Backup::run(job));
        QCOMPARE(int(result.outcome), int(Backup::Result::Outcome::complete));
        // The reply held no clone_url, so this address has to be put together from the host, the
        // user name and the slug.
        QCOMPARE(result.remoteURL, remote);
        QCOMPARE(serverRefs(QStringLiteral("ann/") + slug), localRefs(repo));
        QCOMPARE(m_api.requests().size(), 2); // exists, private
        for (const FakeHttpServer::Request& request : m_api.requests())
            QCOMPARE(request.method, QByteArray("GET"));
    }

    // A repository of that name that is public, or already holds snapshots, is never pushed to: the person is
    // told why and offered the next free name, and nothing changes anywhere.
    void firstShareRefusesTakenRepository_data()
    {
        QTest::addColumn<bool>("isPrivate");
        QTest::addColumn<bool>("hasHistory");
        QTest::addColumn<QString>("why");
        // Each row breaks one condition only: the public repository is empty, and the one with
        // history is private. The reason given to the person can therefore be tied to a single
        // cause.
        QTest::newRow("public") << false << false << "is public";
        QTest::newRow("holds history") << true << true << "already holds snapshots";
    }

    void firstShareRefusesTakenRepository()
    {
        QFETCH(bool, isPrivate);
        QFETCH(bool, hasHistory);
        QFETCH(QString, why);
        GitFixture repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("First"));
        AppObjects objects;
        Backup::Job job = jobFor(repo, objects);
        const QString slug = Backup::repositoryName(job.projectName);
        const QString remote = TestEnv::createHttpsRepo(QStringLiteral("ann/") + slug);
        if (hasHistory) {
            GitFixture other;
            other.commitFile(QStringLiteral("old.txt"), "old\n", QStringLiteral("Old"));
            other.run(TestEnv::gitCredentialArgs() + QStringList{QStringLiteral("push"), remote, QStringLiteral("HEAD:refs/heads/main")});
        }
        const QString before = serverRefs(QStringLiteral("ann/") + slug);
        m_api.on("GET", "/repos/ann/" + slug.toUtf8(), FakeHttpServer::json(200, repoJson(isPrivate)));
        // With "-2" answering 200 and "-3" answering 404, the suggestion must be "-3". An existing
        // private repository is passed over when looking for a new name, even though one under the
        // project's own name may be reused.
        m_api.on("GET", "/repos/ann/" + slug.toUtf8() + "-2", FakeHttpServer::json(200, repoJson(true)));
        m_api.on("GET", "/repos/ann/" + slug.toUtf8() + "-3", kNotFound);
        QStringList statuses;
        job.onStatus = [&](const QString& s) { statuses << s; };

        const Backup::Result result = QCoro::waitFor(Backup::run(job));
        QCOMPARE(int(result.outcome), int(Backup::Result::Outcome::nameTaken));
        QCOMPARE(result.errorMessage.value_or(QString()),
                 "“" + slug + "” already exists on GitHub and " + why + ", so VimboKelve won’t upload into it.");
        QCOMPARE(result.suggestedName, slug + "-3");
        QCOMPARE(statuses, QStringList{Backup::creatingStatus});
        QCOMPARE(serverRefs(QStringLiteral("ann/") + slug), before);
        // Uses run() and its exit code because the command is expected to fail: git reports an
        // error when there is no origin, which shows that the refusal came before the remote was
        // set.
        QVERIFY(repo.run({"remote", "get-url", "origin"}).exitCode != 0);
        QVERIFY(!objects.context().projectStore->project(job.projectId)->isSynced);
        for (const FakeHttpServer::Request& request : m_api.requests())
            QCOMPARE(request.method, QByteArray("GET"));
        QVERIFY(!objects.context().folderWatcher->isPaused());

        // The offered name is then shared as a new repository.
        const QString next = TestEnv::createHttpsRepo(QStringLiteral("ann/") + slug + "-3");
        m_api.on("POST", "/user/repos", FakeHttpServer::json(201, QJsonDocument(QJsonObject{{"clone_url", next}}).toJson()));
        // Overrides the slug otherwise derived from projectName, which stays as it was. The 404
        // route for "-3" is still in place, so this run finds the name free and goes on to the
        // POST.
        job.repositoryName = result.suggestedName;
        const Backup::Result again = QCoro::waitFor(Backup::run(job));
        QCOMPARE(int(again.outcome), int(Backup::Result::Outcome::complete));
        QCOMPARE(serverRefs(QStringLiteral("ann/") + slug + "-3"), localRefs(repo));
    }

    // A share that worked but whose details were refused is complete, and says what didn't save.
    void detailsFailureIsReported()
    {
        GitFixture repo;
        repo.commitFile(QStringLiteral("a.txt"), "a\n", QStringLiteral("First"));
        AppObjects objects;
        Backup::Job job = jobFor(repo, objects);
        const QString slug = Backup::repositoryName(job.projectName);
        TestEnv::createHttpsRepo(QStringLiteral("ann/") + slug);
        // Private and empty, so the share reuses it and gets past the push; the only thing left to
        // fail is the topics request.
        m_api.on("GET", "/repos/ann/" + slug.toUtf8(), FakeHttpServer::json(200, repoJson(true)));
        m_api.on("PUT", "/repos/ann/" + slug.toUtf8() + "/topics", FakeHttpServer::json(500, "{}"));
        job.topics = QStringLiteral("web");

        const Backup::Result result = QCoro::waitFor(Backup::run(job));
        QCOMPARE(int(result.outcome), int(Backup::Result::Outcome::complete));
        // The sentence has two parts: what wasn't saved, then the explanation for the server's
        // 500. It is kept in detailsError so that the outcome can stay complete.
        QCOMPARE(result.detailsError.value_or(QString()),
                 QStringLiteral("Couldn’t save the project details. GitHub is temporarily unavailable. Try again in a moment."));
        QVERIFY(objects.context().projectStore->project(job.projectId)->isSynced);
        QCOMPARE(m_api.requests().last().method, QByteArray("PUT")); // no PATCH without a description
    }

    void noAccount_data()
    {
        QTest::addColumn<bool>("bitbucket");
        QTest::addColumn<QString>("sentence");
        QTest::newRow("bitbucket only")
            << true
            << "First-time sharing to Bitbucket needs a head start. Please create a new repo on "
                   + TestEnv::hostName(TestEnv::Host::Bitbucket)
                   + " under your workspace, then come back and use “Get a copy” with that URL — VimboKelve will "
                     "take it from there.";
        QTest::newRow("none") << false
                              << "Connect to GitHub or Bitbucket in Settings before backing up for the first time.";
    }

    void noAccount()
    {
        QFETCH(bool, bitbucket);
        QFETCH(QString, sentence);
        GitFixture repo;
        AppObjects objects;
        Backup::Job job = jobFor(repo, objects);
        // The token and user name from jobFor are still in the job, so it is this flag that
        // decides. The fixture has no commit either, because the run must end before it needs one.
        job.isGitHubConnected = false;
        job.isBitbucketConnected = bitbucket;
        const Backup::Result result = QCoro::waitFor(Backup::run(job));
        QCOMPARE(int(result.outcome), int(Backup::Result::Outcome::noAccount));
        QCOMPARE(result.errorMessage.value_or(QString()), sentence);
        QVERIFY(m_api.requests().isEmpty());
        // Failure notices are switched on in jobFor, so the empty list means that this outcome
        // sends none, unlike a failed or diverged push.
        QVERIFY(noticesFor(job.projectName).isEmpty());
        QVERIFY(!objects.context().folderWatcher->isPaused());
    }

private:
    // A first share of `repo` as "ann" with the test token; the store holds the project and the watcher
    // watches its folder.
    Backup::Job jobFor(const GitFixture& repo, AppObjects& objects)
    {
        const Project project = watchedProject(objects.context(), repo);
        // Needed by the tests that expect "Backup didn’t go through"; the success notice is left
        // to the test that wants it.
        objects.context().settings->setNotifyBackupFailed(true);
        Backup::Job job;
        job.projectId = project.id;
        // Serves twice: the repository name is derived from it, and notices are looked up by it.
        // Being unique, it keeps both apart from other tests. remoteURL is left unset, which is
        // what makes the job a first share.
        job.projectName = TestEnv::uniqueName(QStringLiteral("Site"));
        job.folder = repo.path();
        job.githubToken = TestEnv::gitToken();
        job.githubUsername = QStringLiteral("ann");
        job.isGitHubConnected = true;
        // Watcher, store and settings belong to the caller's objects, so those must outlive each
        // run of the job, and the tests read the results back from the same ones.
        job.watcher = objects.context().folderWatcher;
        job.store = objects.context().projectStore;
        job.settings = objects.context().settings;
        return job;
    }

    // Exists as soon as the test object does, so its address is ready when initTestCase()
    // registers it, and it stays the same for all tests.
    FakeHttpServer m_api;
};

VK_WIDGET_TEST_MAIN(BackupFlowTest)
#include "test_backup_flow.moc"
