// Proposing a branch's work as a suggested change: against the HTTPS git server, the GitHub and Bitbucket fakes
// and the AI fake.
#include "support/WidgetTestMain.h"
#include "SheetTestSupport.h"
#include "SuggestChangeFixture.h"
#include "git/GitRemote.h"
#include "services/PullRequestProviders.h"
#include "sheets/review/SuggestChangeFlow.h"
#include "support/AsyncOutcome.h"
#include "support/TestEnv.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QUrlQuery>

using Host = TestEnv::Host;
Q_DECLARE_METATYPE(TestEnv::Host)

namespace {

const QByteArray ghPulls = "/repos/team/%1/pulls";
const QByteArray bbPulls = "/2.0/repositories/team/%1/pullrequests";

QByteArray pullRequestReply(int number)
{
    const QString page = QStringLiteral("https://example.test/pr/%1").arg(number);
    return QJsonDocument(QJsonObject{{"number", number},
                                     {"id", number},
                                     {"title", "Logo"},
                                     {"state", "open"},
                                     {"head", QJsonObject{{"ref", "idea/logo"}}},
                                     {"user", QJsonObject{{"login", "octo"}}},
                                     {"html_url", page},
                                     {"links", QJsonObject{{"html", QJsonObject{{"href", page}}}}}})
        .toJson();
}

} // namespace

class TestSuggestChangeFlow : public QObject, private SuggestChangeFixture {
    Q_OBJECT

    // The suggestion's project, whose folder has since moved on to another idea.
    std::unique_ptr<SuggestProject> project(Host host)
    {
        auto p = std::make_unique<SuggestProject>(host);
        p->repo.switchToNew(QStringLiteral("idea/other"));
        p->repo.commitFile(QStringLiteral("other.txt"), "other\n", QStringLiteral("Other"));
        return p;
    }

    SuggestChange::Job job(const SuggestProject& p)
    {
        SuggestChange::Job job;
        job.folder = p.repo.path();
        job.remoteURL = p.remoteURL;
        job.branch = QStringLiteral("idea/logo");
        job.destination = QStringLiteral("main");
        job.title = QStringLiteral("Logo");
        job.description = QStringLiteral("A new logo.\nSecond line.");
        job.token = tokenForRemote(p.remoteURL, settings());
        job.provider = makePullRequestProvider(p.remoteURL, settings());
        job.watcher = context().folderWatcher;
        return job;
    }

private Q_SLOTS:
    void initTestCase() { setUpFixture(); }
    void init()
    {
        resetFixture();
        QGuiApplication::clipboard()->clear();
    }

    // The work goes up as exactly its own branch (the folder is on another one), then the host is asked; what
    // each host answers decides what the sheet shows.
    void create_data()
    {
        QTest::addColumn<Host>("host");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("created");
        QTest::addColumn<bool>("reported");
        QTest::addColumn<bool>("handedOff");
        QTest::addColumn<QString>("sentence");

        const QString none;
        QTest::newRow("github") << Host::GitHub << 201 << pullRequestReply(7) << true << true << false << none;
        QTest::newRow("github duplicate")
            << Host::GitHub << 422
            << QByteArray(R"({"message":"Validation Failed","errors":[{"resource":"PullRequest","code":"custom","message":"A pull request already exists for team:idea/logo."}]})")
            << false << false << false << SuggestChange::alreadyOpenSentence;
        QTest::newRow("github no commits between")
            << Host::GitHub << 422
            << QByteArray(R"({"message":"Validation Failed","errors":[{"resource":"PullRequest","code":"custom","message":"No commits between main and idea/logo"}]})")
            << false << false << false << SuggestChange::nothingNewSentence;
        QTest::newRow("github refused")
            << Host::GitHub << 403 << QByteArray(R"({"message":"Forbidden"})") << false << false << false
            << QString::fromUtf16(u"VimboKelve doesn’t have permission to do that on GitHub. Check that your token "
                                  u"has the ‘repo’ scope.");
        QTest::newRow("bitbucket") << Host::Bitbucket << 201 << pullRequestReply(3) << true << false << false << none;
        QTest::newRow("bitbucket duplicate")
            << Host::Bitbucket << 400
            << QByteArray(R"({"type":"error","error":{"message":"There is already a pull request open for this branch."}})")
            << false << false << false << SuggestChange::alreadyOpenSentence;
        QTest::newRow("bitbucket no changes")
            << Host::Bitbucket << 400
            << QByteArray(R"({"type":"error","error":{"message":"There are no changes to be pulled"}})") << false
            << false << false << SuggestChange::nothingNewSentence;
        QTest::newRow("bitbucket refused") << Host::Bitbucket << 403 << QByteArray(R"({"type":"error"})") << false
                                           << false << true << none;
        QTest::newRow("bitbucket retired") << Host::Bitbucket << 410 << QByteArray(R"({"type":"error"})") << false
                                           << false << true << none;
    }
    void create()
    {
        QFETCH(Host, host);
        QFETCH(int, status);
        QFETCH(QByteArray, reply);
        QFETCH(bool, created);
        QFETCH(bool, reported);
        QFETCH(bool, handedOff);
        QFETCH(QString, sentence);

        const auto p = project(host);
        if (host == Host::Bitbucket)
            settings().setGithubToken(QStringLiteral("github-token-for-github-only"));
        const QByteArray path = QByteArray(host == Host::GitHub ? ghPulls : bbPulls).replace("%1", p->repoName.toUtf8());
        m_api.on("POST", path, FakeHttpServer::json(status, reply));
        QList<PullRequest> told;
        SuggestChange::Job job = this->job(*p);
        job.onCreated = [&](const PullRequest& pr) { told << pr; };

        const auto outcome = runTask(SuggestChange::run(std::move(job)));
        QVERIFY(outcome.ok());
        const SuggestChange::Result& result = *outcome.value;

        QCOMPARE(TestEnv::httpsRepoBranchTip(p->serverName(), QStringLiteral("idea/logo")), p->workTip);
        QCOMPARE(TestEnv::httpsRepoBranchTip(p->serverName(), QStringLiteral("idea/other")), QString());
        for (const TestEnv::AuthRecord& record : TestEnv::authLog(p->serverName()))
            QVERIFY(record.password != QStringLiteral("github-token-for-github-only"));
        QCOMPARE(m_api.requests().size(), 1);
        const QJsonObject body = m_api.requests().first().json();
        if (host == Host::GitHub) {
            QCOMPARE(body, (QJsonObject{{"title", "Logo"}, {"head", "idea/logo"}, {"base", "main"},
                                        {"body", "A new logo.\nSecond line."}}));
        } else {
            QCOMPARE(body.value("source").toObject().value("branch").toObject().value("name").toString(),
                     QStringLiteral("idea/logo"));
            QCOMPARE(body.value("destination").toObject().value("branch").toObject().value("name").toString(),
                     QStringLiteral("main"));
        }

        QCOMPARE(result.created.has_value(), created);
        QCOMPARE(told.size(), reported ? 1 : 0);
        if (reported)
            QCOMPARE(told.first(), *result.created);
        QCOMPARE(result.handedOffToWeb, handedOff);
        QCOMPARE(result.apiBlocked, handedOff);
        QCOMPARE(result.errorMessage.value_or(QString()), sentence);
        QCOMPARE(m_pages.urls.size(), handedOff ? 1 : 0);
        if (handedOff) {
            QCOMPARE(m_pages.urls.first().path(), QStringLiteral("/team/") + p->repoName + QStringLiteral("/pull-requests/new"));
            QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Logo\n\nA new logo.\nSecond line."));
        }
        QVERIFY(!context().folderWatcher->isPaused());
    }

    // Once Bitbucket has refused, a creation sends the work and opens the page without asking the interface.
    void blockedCreationGoesStraightToTheWeb()
    {
        const auto p = project(Host::Bitbucket);
        SuggestChange::Job job = this->job(*p);
        job.apiBlocked = true;
        job.title = QString();
        const auto outcome = runTask(SuggestChange::run(std::move(job)));
        QVERIFY(outcome.value->handedOffToWeb);
        QVERIFY(m_api.requests().isEmpty());
        QCOMPARE(TestEnv::httpsRepoBranchTip(p->serverName(), QStringLiteral("idea/logo")), p->workTip);
        QCOMPARE(m_pages.urls.size(), 1);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("\n\nA new logo.\nSecond line."));
    }

    // Nothing is sent when the job can't start, and a failed push creates nothing.
    void nothingStarts_data()
    {
        QTest::addColumn<QString>("destination");
        QTest::addColumn<QString>("remote");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("sentence");
        QTest::addColumn<bool>("pushed");
        QTest::newRow("same branch") << "idea/logo" << QString() << TestEnv::gitToken()
                                     << SuggestChange::sameBranchSentence << false;
        QTest::newRow("other host") << "main" << "https://code.example/team/site.git" << TestEnv::gitToken()
                                    << SuggestChange::unknownHostSentence << false;
        QTest::newRow("refused push") << "main" << QString() << "wrong-token"
                                      << QStringLiteral("push") << true;
    }
    void nothingStarts()
    {
        QFETCH(QString, destination);
        QFETCH(QString, remote);
        QFETCH(QString, token);
        QFETCH(QString, sentence);
        QFETCH(bool, pushed);
        const auto p = project(Host::GitHub);
        settings().setGithubToken(token);
        SuggestChange::Job job = this->job(*p);
        job.destination = destination;
        if (!remote.isEmpty()) {
            job.remoteURL = remote;
            job.provider = makePullRequestProvider(remote, settings());
        }
        const qsizetype logged = TestEnv::authLog(p->serverName()).size();
        const auto outcome = runTask(SuggestChange::run(std::move(job)));
        QVERIFY(!outcome.value->created);
        if (pushed)
            QVERIFY(!outcome.value->errorMessage.value_or(QString()).isEmpty());
        else
            QCOMPARE(outcome.value->errorMessage.value_or(QString()), sentence);
        QCOMPARE(TestEnv::authLog(p->serverName()).size() > logged, pushed);
        QCOMPARE(TestEnv::httpsRepoBranchTip(p->serverName(), QStringLiteral("idea/logo")), QString());
        QVERIFY(m_api.requests().isEmpty());
        QVERIFY(!context().folderWatcher->isPaused());
    }

    // The default destination, the upload note and the web fallback, from what each host lists.
    void loadBranches_data()
    {
        QTest::addColumn<Host>("host");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<bool>("onlyMaster");
        QTest::addColumn<QStringList>("branches");
        QTest::addColumn<QString>("destination");
        QTest::addColumn<bool>("needsBackup");
        QTest::addColumn<bool>("apiBlocked");
        QTest::addColumn<bool>("failed");
        const QStringList devAndMain{"main", "dev"};
        QTest::newRow("dev wins") << Host::GitHub << 200 << devAndMain << false << devAndMain << "dev" << true
                                  << false << false;
        QTest::newRow("main branch, work listed")
            << Host::GitHub << 200 << QStringList{"trunk", "idea/logo"} << false << QStringList{"trunk", "idea/logo"}
            << "main" << false << false << false;
        QTest::newRow("master repository") << Host::Bitbucket << 200 << QStringList{"trunk"} << true
                                           << QStringList{"trunk"} << "master" << true << false << false;
        QTest::newRow("bitbucket refused: fetched branches")
            << Host::Bitbucket << 401 << QStringList() << false << QStringList{"dev", "main"} << "dev" << false
            << true << false;
        QTest::newRow("github refused") << Host::GitHub << 401 << QStringList() << false << QStringList() << QString()
                                        << false << false << true;
    }
    void loadBranches()
    {
        QFETCH(Host, host);
        QFETCH(int, status);
        QFETCH(QStringList, listed);
        QFETCH(bool, onlyMaster);
        QFETCH(QStringList, branches);
        QFETCH(QString, destination);
        QFETCH(bool, needsBackup);
        QFETCH(bool, apiBlocked);
        QFETCH(bool, failed);
        const auto p = project(host);
        // The folder last fetched main and dev of its cloud copy.
        p->repo.git({"update-ref", "refs/remotes/origin/main", "main"});
        p->repo.git({"update-ref", "refs/remotes/origin/dev", "main"});
        if (onlyMaster)
            p->repo.git({"branch", "-m", "main", "master"});
        QJsonArray names;
        for (const QString& name : listed)
            names.append(QJsonObject{{"name", name}});
        const QByteArray body = host == Host::GitHub ? QJsonDocument(names).toJson()
                                                     : QJsonDocument(QJsonObject{{"values", names}}).toJson();
        const QByteArray path = host == Host::GitHub
            ? "/repos/team/" + p->repoName.toUtf8() + "/branches?per_page=100"
            : "/2.0/repositories/team/" + p->repoName.toUtf8() + "/refs/branches?pagelen=100";
        m_api.on("GET", path, FakeHttpServer::json(status, status == 200 ? body : QByteArray("{}")));

        const auto outcome = runTask(SuggestChange::loadBranches(p->repo.path(), p->remoteURL,
                                                                 QStringLiteral("idea/logo"),
                                                                 makePullRequestProvider(p->remoteURL, settings())));
        const SuggestChange::Branches& loaded = *outcome.value;
        QCOMPARE(loaded.loaded, !failed);
        QCOMPARE(loaded.branches, branches);
        QCOMPARE(loaded.destination, destination);
        QCOMPARE(loaded.needsBackup, needsBackup);
        QCOMPARE(loaded.apiBlocked, apiBlocked);
        QCOMPARE(loaded.errorMessage.has_value(), failed);
    }

    // The AI gets the commit messages and the file statistic, without the files the private-file rules flag,
    // and its failure sentence names the host in use.
    void draft()
    {
        const auto p = project(Host::Bitbucket);
        p->repo.switchTo(QStringLiteral("idea/logo"));
        p->repo.write(QStringLiteral("deploy.key"), "-----BEGIN PRIVATE KEY-----\nMIIE\n");
        p->repo.write(QStringLiteral(".env"), "SECRET=1\n");
        p->repo.write(QStringLiteral("notes.txt"), "notes\n");
        p->repo.commit(QStringLiteral("Notes and keys"));
        settings().setAiProvider(AIProvider::claude);
        m_ai.onSequence("POST", "/v1/messages",
                        {aiReply(QStringLiteral("New logo")), aiReply(QStringLiteral("Adds a logo."))});
        const SuggestChange::DraftJob job{p->repo.path(), p->remoteURL, QStringLiteral("idea/logo"),
                                          QStringLiteral("main"), AIProvider::claude, QStringLiteral("key")};

        const auto drafted = runTask(SuggestChange::draft(job));
        QCOMPARE(drafted.value->title, std::optional<QString>(QStringLiteral("New logo")));
        QCOMPARE(drafted.value->description, std::optional<QString>(QStringLiteral("Adds a logo.")));
        QCOMPARE(drafted.value->errorMessage, std::nullopt);
        QCOMPARE(m_ai.requests().size(), 2);
        for (const auto& request : m_ai.requests()) {
            const QString prompt = sentPrompt(request);
            QVERIFY2(prompt.contains("- Add logo") && prompt.contains("notes.txt") && prompt.contains("logo.svg"),
                     qPrintable(prompt));
            QVERIFY2(!prompt.contains("deploy.key") && !prompt.contains(".env") && !prompt.contains("PRIVATE KEY"),
                     qPrintable(prompt));
        }

        // The title comes, the explanation fails: the title stays, the sentence names Bitbucket.
        m_ai.onSequence("POST", "/v1/messages", {aiReply(QStringLiteral("Second title")), FakeHttpServer::json(500, "{}")});
        const auto failed = runTask(SuggestChange::draft(job));
        QCOMPARE(failed.value->title, std::optional<QString>(QStringLiteral("Second title")));
        QVERIFY(!failed.value->description);
        QVERIFY(failed.value->errorMessage->startsWith(QStringLiteral("Couldn't draft with AI: ")));
        QVERIFY(failed.value->errorMessage->endsWith(QStringLiteral(" You can write your own, or Bitbucket can generate one.")));
    }

    void draftWithoutACompareBranch_data()
    {
        QTest::addColumn<Host>("host");
        QTest::addColumn<QString>("ending");
        QTest::newRow("github") << Host::GitHub << QString::fromUtf16(u" — or GitHub can generate one for you.");
        QTest::newRow("bitbucket") << Host::Bitbucket << QString::fromUtf16(u" — or Bitbucket can generate one for you.");
    }
    void draftWithoutACompareBranch()
    {
        QFETCH(Host, host);
        QFETCH(QString, ending);
        const auto p = project(host);
        const auto drafted = runTask(SuggestChange::draft({p->repo.path(), p->remoteURL, QStringLiteral("idea/logo"),
                                                           QStringLiteral("Staging"), AIProvider::claude,
                                                           QStringLiteral("key")}));
        QCOMPARE(*drafted.value->errorMessage,
                 QString::fromUtf16(u"Couldn't find the “Staging” branch to compare against, so AI drafting isn't "
                                    u"available. You can write your own")
                     + ending);
        QVERIFY(m_ai.requests().isEmpty());
    }

    // The page address: https on the configured host, every branch name character that means something in an
    // address percent-encoded.
    void handOffAddress_data()
    {
        QTest::addColumn<QString>("remote");
        QTest::addColumn<QString>("branch");
        QTest::addColumn<QString>("destination");
        QTest::addColumn<bool>("made");
        const QString bb = TestEnv::hostName(Host::Bitbucket);
        QTest::newRow("plain") << "https://" + bb + "/team/site.git" << "idea/logo" << "main" << true;
        QTest::newRow("characters of an address")
            << "git@" + bb + ":team/site.git" << "idea/a+b&c=d#e%f" << "release/1 2?x" << true;
        QTest::newRow("github remote") << "https://" + TestEnv::hostName(Host::GitHub) + "/team/site" << "idea/logo"
                                       << "main" << false;
        QTest::newRow("host in a path") << "https://evil.example/" + bb + "/team/site" << "idea/logo" << "main"
                                        << false;
    }
    void handOffAddress()
    {
        QFETCH(QString, remote);
        QFETCH(QString, branch);
        QFETCH(QString, destination);
        QFETCH(bool, made);
        const std::optional<QUrl> url = SuggestChange::handOffAddress(remote, branch, destination);
        QCOMPARE(url.has_value(), made);
        if (!made) {
            QCOMPARE(SuggestChange::openBitbucketToFinish(remote, branch, destination, "T", "D"),
                     std::optional(SuggestChange::handOffFailedSentence));
            QVERIFY(m_pages.urls.isEmpty());
            return;
        }
        QCOMPARE(url->scheme(), QStringLiteral("https"));
        QCOMPARE(url->host(), TestEnv::hostName(Host::Bitbucket));
        QCOMPARE(url->path(), QStringLiteral("/team/site/pull-requests/new"));
        const QUrlQuery query(QString::fromUtf8(url->toEncoded()).section(u'?', 1));
        QCOMPARE(query.queryItems(QUrl::FullyDecoded),
                 (QList<QPair<QString, QString>>{{"source", branch}, {"dest", destination}}));
        QVERIFY(!url->toEncoded().contains('+'));
        QVERIFY(!url->toEncoded().contains('#'));
    }
};

VK_WIDGET_TEST_MAIN(TestSuggestChangeFlow)
#include "test_suggestchange_flow.moc"
