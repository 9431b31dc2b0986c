// Downloading a project: the folder name and ownership read from an address, and clones against the HTTPS git
// server with the GitHub REST fake answering fork requests.
#include "support/WidgetTestMain.h"
#include "SheetTestSupport.h"
#include "services/GitHubService.h"
#include "sheets/cloud/CloneFlow.h"
#include "support/TestEnv.h"
#include "design/AppObjects.h"

#include <QDir>
#include <QTemporaryDir>
#include <qcoro/qcorotask.h>

namespace {

// Runs the task to its end on the test's own thread. waitFor spins a nested event loop, so timers
// and sockets on this thread keep being served while the test waits. The task is moved in because
// a QCoro::Task can't be copied.
template <typename T>
T await(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

// A repository `owner/name` on the server holding one snapshot with "readme.txt".
void seedRepository(const QString& ownerAndName, TestEnv::Host host = TestEnv::Host::GitHub)
{
    const QString url = TestEnv::createHttpsRepo(ownerAndName, host);
    GitFixture source;
    source.commitFile(QStringLiteral("readme.txt"), "hello\n", QStringLiteral("First"));
    // The credential arguments go before "push" because git takes its global options ahead of the
    // subcommand. Naming the target as a full ref puts the snapshot on main whatever branch the
    // fixture itself is on.
    source.run(TestEnv::gitCredentialArgs() + QStringList{QStringLiteral("push"), url, QStringLiteral("HEAD:refs/heads/main")});
}

QString originOf(const QString& folder)
{
    // Asks git for the address instead of reading the project record, so a test can compare the
    // two. A folder without an origin gives an empty string, since git then prints nothing to
    // standard output.
    return QString::fromUtf8(TestEnv::runProcess(QStringLiteral("git"), {QStringLiteral("-C"), folder, QStringLiteral("remote"),
                                                                        QStringLiteral("get-url"), QStringLiteral("origin")})
                                 .out)
        .trimmed();
}

QStringList entriesOf(const QString& folder)
{
    // Hidden entries are included so that a leftover ".git" would show up in the list.
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

} // namespace

// Drives Clone::run without any window. The fake API and the parent folder are shared by all test
// functions, so downloads use unique names to stay apart. Project counts are compared with a count
// taken at the start of the same test, which keeps projects registered by earlier tests from
// mattering.
class CloneFlowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        TestEnv::isolateProcess();
        // Addresses in the tests are built from these same httpsHost calls. The host in an address
        // has to match the endpoint for it to count as GitHub, so change both together.
        Endpoints::set(QStringLiteral("githubWebHost"), TestEnv::httpsHost(TestEnv::Host::GitHub));
        Endpoints::set(QStringLiteral("bitbucketWebHost"), TestEnv::httpsHost(TestEnv::Host::Bitbucket));
        Endpoints::set(QStringLiteral("githubApiBase"), m_api.baseUrl());
        // Without this the fork test would also sit through the pause that follows a fork request.
        GitHubService::setForkSettleDelay(std::chrono::milliseconds(0));
    }

    void init()
    {
        // Several tests assert that no request was made, or exactly one, so requests recorded by
        // an earlier test would make them fail.
        m_api.clearRoutes();
        m_api.clearRequests();
        QVERIFY(m_parent.isValid());
    }

    // The suggestion is simply the last path segment, after trimming, dropping the query and
    // fragment and cutting ".git". That is why a tree page gives "main" and not "site", although
    // the download itself still finds the repository, as clonesOwnRepositoryAndRecordsTheBackup
    // shows.
    void folderName_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("name");
        QTest::newRow("https") << "https://github.com/ann/site.git" << "site";
        QTest::newRow("tree page") << "https://github.com/ann/site/tree/main" << "main";
        QTest::newRow("query and fragment") << "https://github.com/ann/site?tab=readme#top" << "site";
        QTest::newRow("scp form") << "git@bitbucket.org:team/shop.git" << "shop";
        QTest::newRow("spaces around") << "  https://github.com/ann/site \n" << "site";
        // This row and the next two leave no usable name. Joined to the chosen parent, ".." would
        // mean the folder above it and "." the parent itself, so the answer has to be empty.
        QTest::newRow("dot dot") << "https://github.com/ann/.." << "";
        QTest::newRow("dot") << "https://example.com/a/." << "";
        QTest::newRow("only .git") << "https://github.com/ann/.git" << "";
        QTest::newRow("empty") << "" << "";
    }

    void folderName()
    {
        QFETCH(QString, typed);
        QFETCH(QString, name);
        QCOMPARE(Clone::suggestedFolderName(typed), name);
    }

    // The owner column doubles as the expected flag: a name means the repository is someone
    // else's, and an empty one means it is not, or that this can't be told.
    void ownership_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("owner"); // empty: not someone else's
        const QString gh = TestEnv::httpsHost(TestEnv::Host::GitHub);
        // The owner comes back spelled as typed, "Bob" and not "bob".
        QTest::newRow("https stranger") << "https://" + gh + "/Bob/site" << "ann" << "Bob";
        QTest::newRow("http stranger") << "http://" + gh + "/bob/site.git" << "ann" << "bob";
        QTest::newRow("ssh stranger") << "ssh://git@" + gh + "/bob/site.git" << "ann" << "bob";
        QTest::newRow("upper-case host") << "https://" + gh.toUpper() + "/bob/site" << "ann" << "bob";
        // Account names are compared without regard to case, so "ANN" is still the user "ann" and
        // nothing would be forked.
        QTest::newRow("own, other case") << "https://" + gh + "/ANN/site" << "ann" << "";
        // With no user name there is nobody to compare the owner with, so the answer is "not
        // someone else's". Clone::run therefore can't take that answer alone as proof of
        // ownership; strangersRepositoryIsNeverRecordedAsOwnBackup covers this case.
        QTest::newRow("no user name") << "https://" + gh + "/bob/site" << "" << "";
        QTest::newRow("bitbucket") << "https://" + TestEnv::httpsHost(TestEnv::Host::Bitbucket) + "/bob/site" << "ann" << "";
        QTest::newRow("another host") << "https://example.com/bob/site" << "ann" << "";
        // The host must come from the host part of the address. A plain text search would find the
        // GitHub host in this path and wrongly report "bob".
        QTest::newRow("host in the path") << "https://example.com/" + gh + "/bob/site" << "ann" << "";
    }

    void ownership()
    {
        QFETCH(QString, typed);
        QFETCH(QString, username);
        QFETCH(QString, owner);
        const Clone::Ownership found = Clone::ownership(typed, username);
        // Checks both fields against the one column, so the flag and the owner can't disagree:
        // someoneElses is true exactly when an owner is given.
        QCOMPARE(found.someoneElses, !owner.isEmpty());
        QCOMPARE(found.owner, owner);
    }

    // Covers the plain path from start to end: the address is cleaned, git downloads, the project
    // is stored and the source is recorded as its backup, with no fork on the way.
    void clonesOwnRepositoryAndRecordsTheBackup()
    {
        const QString name = TestEnv::uniqueName(QStringLiteral("own"));
        seedRepository(QStringLiteral("ann/") + name);
        AppObjects objects;
        const qsizetype projectsBefore = objects.context().projectStore->projects().size();
        const QString destination = m_parent.filePath(name);
        QStringList statuses;
        Clone::Job job = jobFor(QStringLiteral("  https://") + TestEnv::httpsHost(TestEnv::Host::GitHub) + QStringLiteral("/ann/") + name + QStringLiteral("/tree/main \n"),
                                destination, objects);
        job.onStatus = [&](const QString& status) { statuses << status; };
        const Clone::Result result = await(Clone::run(job));

        // Shows the flow's own message when the download fails. It also guards the lines below,
        // since a failed check returns before the empty project is dereferenced.
        QVERIFY2(result.project, qPrintable(result.errorMessage.value_or(QString())));
        const QString expected = QStringLiteral("https://") + TestEnv::httpsHost(TestEnv::Host::GitHub) + QStringLiteral("/ann/") + name + QStringLiteral(".git");
        QCOMPARE(result.project->name, name);
        QCOMPARE(result.project->path, destination);
        QCOMPARE(result.project->remoteURL.value_or(QString()), expected);
        QVERIFY(result.project->lastBackedUpAt.has_value());
        // Kelved when its newest save was made, as the project screen says (nothing unsaved): never "Not kelved yet".
        const QString newest = QString::fromUtf8(TestEnv::runProcess(QStringLiteral("git"), {QStringLiteral("-C"), destination, QStringLiteral("log"),
                                                                           QStringLiteral("-1"), QStringLiteral("--format=%cI")})
                                                     .out.trimmed());
        // "%cI" prints the newest commit's date in strict ISO 8601 with its offset, which
        // Qt::ISODate can parse. QDateTime compares moments, so a record kept in another time zone
        // is still equal.
        QCOMPARE(result.project->lastKelvedAt, std::optional(QDateTime::fromString(newest, Qt::ISODate)));
        QVERIFY(result.project->lastKelvedLabel().startsWith(QStringLiteral("Kelved ")));
        QVERIFY(!result.forked);
        // Exactly one status: no fork message may come before the download message when the
        // repository is the user's own.
        QCOMPARE(statuses, QStringList{Clone::downloadingStatus});
        QVERIFY(QFile::exists(destination + QStringLiteral("/readme.txt")));
        // The configured origin must be the same bare address as the record, so the token handed
        // over in the job must not end up in it.
        QCOMPARE(originOf(destination), expected);
        QVERIFY(m_api.requests().isEmpty());
        QCOMPARE(objects.context().projectStore->projects().size(), projectsBefore + 1);
    }

    void forksSomeoneElsesRepositoryFirst()
    {
        const QString name = TestEnv::uniqueName(QStringLiteral("theirs"));
        // The fake API only answers the fork request and creates nothing, so the fork has to be on
        // the git server beforehand. "bob/<name>" is never created there, so a successful download
        // shows that the clone used the address from the reply.
        seedRepository(QStringLiteral("ann/") + name); // where the fork lands
        const QString forkUrl = QStringLiteral("https://") + TestEnv::httpsHost(TestEnv::Host::GitHub) + QStringLiteral("/ann/") + name + QStringLiteral(".git");
        // The reply holds nothing but clone_url, so the flow may rely on no other field here.
        // Status 202 is what GitHub sends, since it makes forks in the background.
        m_api.on("POST", "/repos/bob/" + name.toUtf8() + "/forks",
                 FakeHttpServer::json(202, QJsonDocument(QJsonObject{{"clone_url", forkUrl}}).toJson()));
        AppObjects objects;
        QStringList statuses;
        Clone::Job job = jobFor(QStringLiteral("http://") + TestEnv::httpsHost(TestEnv::Host::GitHub) + QStringLiteral("/bob/") + name,
                                m_parent.filePath(name), objects);
        // The naming style chooses the wording of the fork status expected below. With default
        // settings the sheet's test sees "Saving your own copy..." instead.
        job.style = NamingStyle::git;
        job.onStatus = [&](const QString& status) { statuses << status; };
        const Clone::Result result = await(Clone::run(job));

        QVERIFY2(result.project, qPrintable(result.errorMessage.value_or(QString())));
        QVERIFY(result.forked);
        // Must stay ahead of the next check, which takes the first request and needs the list not
        // to be empty.
        QCOMPARE(m_api.requests().size(), 1);
        QCOMPARE(m_api.requests().first().header("Authorization"), "Bearer " + TestEnv::gitToken().toUtf8());
        QCOMPARE(statuses, (QStringList{QStringLiteral("Forking to your account..."), Clone::downloadingStatus}));
        QCOMPARE(result.project->remoteURL.value_or(QString()), forkUrl);
        QVERIFY(result.project->isForked);
        // The reply doesn't mention bob, so the former owner can only have come from the typed
        // address.
        QCOMPARE(result.project->forkedFromOwner.value_or(QString()), QStringLiteral("bob"));
        QCOMPARE(originOf(result.project->path), forkUrl);
    }

    void strangersRepositoryIsNeverRecordedAsOwnBackup()
    {
        // Without a GitHub account nothing is forked: the download is registered, but not as the person's backup.
        const QString name = TestEnv::uniqueName(QStringLiteral("nouser"));
        seedRepository(QStringLiteral("bob/") + name);
        AppObjects objects;
        Clone::Job job = jobFor(QStringLiteral("https://") + TestEnv::httpsHost(TestEnv::Host::GitHub) + QStringLiteral("/bob/") + name,
                                m_parent.filePath(name), objects);
        // Only the user name goes; the token from jobFor stays. The flow must not treat having a
        // token as knowing who the user is.
        job.githubUsername.clear();
        const Clone::Result result = await(Clone::run(job));
        QVERIFY2(result.project, qPrintable(result.errorMessage.value_or(QString())));
        QVERIFY(!result.recordedAsBackup);
        QVERIFY(!result.project->remoteURL.has_value());
        QVERIFY(!result.project->lastBackedUpAt.has_value());
        QVERIFY(m_api.requests().isEmpty());
    }

    // The folder check has to come before all other work. The address belongs to bob and would
    // normally lead to a fork, so an empty status list and no API request show that the flow
    // stopped earlier.
    void existingDestinationIsNeverWrittenInto()
    {
        AppObjects objects;
        const qsizetype projectsBefore = objects.context().projectStore->projects().size();
        const QString destination = m_parent.filePath(TestEnv::uniqueName(QStringLiteral("there")));
        QVERIFY(QDir().mkpath(destination));
        QFile mine(destination + QStringLiteral("/mine.txt"));
        QVERIFY(mine.open(QIODevice::WriteOnly));
        mine.write("keep\n");
        mine.close();
        QStringList statuses;
        Clone::Job job = jobFor(QStringLiteral("https://") + TestEnv::httpsHost(TestEnv::Host::GitHub) + QStringLiteral("/bob/x"), destination, objects);
        job.onStatus = [&](const QString& status) { statuses << status; };
        const Clone::Result result = await(Clone::run(job));
        QCOMPARE(result.errorMessage.value_or(QString()), QStringLiteral("That folder already exists."));
        QCOMPARE(result.errorSuggestion.value_or(QString()),
                 QStringLiteral("Choose a different location or delete the existing folder first."));
        QVERIFY(statuses.isEmpty());
        QVERIFY(m_api.requests().isEmpty());
        // The listing includes hidden entries, so a ".git" written into the folder would fail this
        // as well.
        QCOMPARE(entriesOf(destination), QStringList{QStringLiteral("mine.txt")});
        QCOMPARE(objects.context().projectStore->projects().size(), projectsBefore);
    }

    // Each address must end in an error with no folder and no stored project. The first is well
    // formed but names a repository that was never created; the others must not be acted on as
    // options, commands or local paths.
    void failedCloneLeavesNothing_data()
    {
        QTest::addColumn<QString>("typed");
        const QString gh = TestEnv::httpsHost(TestEnv::Host::GitHub);
        QTest::newRow("no such repository") << "https://" + gh + "/ann/" + TestEnv::uniqueName(QStringLiteral("none"));
        // Begins with a dash, so git would read it as an option if it were passed on unchecked.
        QTest::newRow("option as address") << "-oProxyCommand=touch /tmp/vk-pwned";
        // git's ext transport runs the rest of the address as a command, in which "% " stands for
        // a literal space. Had it run, the file checked at the end of failedCloneLeavesNothing
        // would exist.
        QTest::newRow("ext transport") << "ext::sh -c touch% /tmp/vk-pwned";
        QTest::newRow("file transport") << "file:///etc";
        QTest::newRow("bracketed option host") << "ssh://[-oProxyCommand=x]/y";
        QTest::newRow("scp with option host") << "-x@host:owner/repo";
    }

    void failedCloneLeavesNothing()
    {
        QFETCH(QString, typed);
        AppObjects objects;
        const qsizetype projectsBefore = objects.context().projectStore->projects().size();
        const QString destination = m_parent.filePath(TestEnv::uniqueName(QStringLiteral("failed")));
        const Clone::Result result = await(Clone::run(jobFor(typed, destination, objects)));
        QVERIFY(!result.project);
        QVERIFY(result.errorMessage.has_value());
        QVERIFY(!result.errorMessage->isEmpty());
        QVERIFY2(!QFileInfo::exists(destination), "a half folder was left behind");
        QCOMPARE(objects.context().projectStore->projects().size(), projectsBefore);
        // The path is fixed and shared by two rows, so the file must not exist before the run
        // either.
        QVERIFY(!QFileInfo::exists(QStringLiteral("/tmp/vk-pwned")));
    }

private:
    // Builds the usual job: signed in as "ann" with a token the git server accepts. Tests change
    // single fields afterwards, such as clearing the user name. onStatus stays unset, and
    // failedCloneLeavesNothing runs the job like that, so the flow must cope without a listener.
    Clone::Job jobFor(const QString& typed, const QString& destination, AppObjects& objects)
    {
        Clone::Job job;
        job.typedAddress = typed;
        job.destination = destination;
        job.githubUsername = QStringLiteral("ann");
        job.githubToken = TestEnv::gitToken();
        job.store = objects.context().projectStore;
        return job;
    }

    FakeHttpServer m_api;
    // Each destination is a child of this folder, which is deleted with everything in it when the
    // test object goes.
    QTemporaryDir m_parent;
};

VK_WIDGET_TEST_MAIN(CloneFlowTest)
#include "test_clone_flow.moc"
