/*
 * Checks which host, token and provider a remote address leads to, and what the two providers send
 * over HTTP and make of the replies. One FakeHttpServer plays both APIs: initTestCase() points
 * their base addresses at it once, and init() empties its routes and recorded requests and puts
 * both tokens back before each test. The request tests register replies, run a provider's task to
 * its outcome with runTask(), then compare the outcome and, in most cases, the recorded requests.
 */
#include "platform/Endpoints.h"
#include "projects/AppSettings.h"
#include "services/BitbucketService.h"
#include "services/GitHubService.h"
#include "services/PullRequestProviders.h"
#include "support/AsyncOutcome.h"
#include "support/FakeHttpServer.h"
#include "support/TestEnv.h"

#include <QtTest>

namespace {
// The header expected on Bitbucket's second try: a fixed user name, a colon and the token, in
// base64. It has to change together with the token given to the provider in bitbucketCreate().
const QByteArray basicAuth = "Basic " + QByteArray("x-bitbucket-api-token-auth:bb").toBase64();
}

class ProvidersTest : public QObject {
    Q_OBJECT
    FakeHttpServer m_server;
    // Built in initTestCase() after the process is isolated, since the test object itself exists
    // before that.
    std::unique_ptr<AppSettings> m_settings;

    const QList<FakeHttpServer::Request>& requests() const { return m_server.requests(); }

private Q_SLOTS:
    void initTestCase()
    {
        TestEnv::isolateProcess();
        TestEnv::require("VK_DBUS_ADDRESS");
        Endpoints::set(QStringLiteral("githubWebHost"), QStringLiteral("github.com"));
        Endpoints::set(QStringLiteral("bitbucketWebHost"), QStringLiteral("bitbucket.org"));
        Endpoints::set(QStringLiteral("githubApiBase"), m_server.baseUrl());
        // The version prefix belongs to the base, so Bitbucket routes below start with /2.0 and
        // GitHub routes with /repos, and the two can't collide on the shared server.
        Endpoints::set(QStringLiteral("bitbucketApiBase"), m_server.baseUrl() + "/2.0");
        m_settings = std::make_unique<AppSettings>();
        // A failure here makes Qt Test skip the test functions, so none of them runs on settings
        // that didn't load in time.
        QVERIFY(QCoro::waitFor(m_settings->whenLoaded(std::chrono::seconds(5))));
    }
    // Qt Test calls this before each data row too, so a row of bitbucketCreate() counts only its
    // own requests, and the tokens factory() changes don't reach the next test.
    void init()
    {
        m_server.clearRoutes();
        m_server.clearRequests();
        m_settings->setGithubToken(QStringLiteral("gh"));
        m_settings->setBitbucketToken(QStringLiteral("bb"));
    }

    void hostKind_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("kind");
        QTest::newRow("github web") << "https://github.com/o/r.git" << int(RemoteHost::GitHub);
        QTest::newRow("github scp") << "git@github.com:o/r.git" << int(RemoteHost::GitHub);
        QTest::newRow("bitbucket web") << "https://bitbucket.org/acme/site" << int(RemoteHost::Bitbucket);
        // Host names match whatever their case.
        QTest::newRow("bitbucket capitals") << "https://BITBUCKET.ORG/acme/site" << int(RemoteHost::Bitbucket);
        // This row and the next fail for a check that searches the whole address: each has one
        // host's name in its path while another host serves it.
        QTest::newRow("bitbucket named in a github path") << "https://github.com/o/bitbucket.org-mirror" << int(RemoteHost::GitHub);
        QTest::newRow("github named in a path elsewhere") << "https://evil.example/github.com/o/r" << int(RemoteHost::Other);
        // A plain "ends with github.com" test on the host would accept this row, and a "starts
        // with" test the next one.
        QTest::newRow("longer host") << "https://notgithub.com/o/r" << int(RemoteHost::Other);
        QTest::newRow("host as a subdomain") << "https://github.com.evil.example/o/r" << int(RemoteHost::Other);
        QTest::newRow("other") << "https://gitlab.com/o/r" << int(RemoteHost::Other);
    }
    void hostKind()
    {
        QFETCH(QString, address);
        QFETCH(int, kind);
        QCOMPARE(int(remoteHostKind(address)), kind);
    }

    // A token goes only with an address on its own host.
    void tokenForRemote_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("token");
        QTest::newRow("github") << "https://github.com/o/r.git" << "gh";
        // The scp form has no scheme; the host stands between the @ and the colon.
        QTest::newRow("bitbucket scp") << "git@bitbucket.org:acme/site.git" << "bb";
        QTest::newRow("other host") << "https://gitlab.com/o/r" << "";
        QTest::newRow("github named in a path") << "https://evil.example/github.com/o/r" << "";
        QTest::newRow("no address") << "" << "";
    }
    void tokenForRemote()
    {
        QFETCH(QString, address);
        QFETCH(QString, token);
        // The leading :: is needed, because inside the class the bare name finds this test slot,
        // which takes no arguments.
        QCOMPARE(::tokenForRemote(address, *m_settings), token);
    }

    void factory()
    {
        m_settings->setBitbucketToken(QString());
        const auto bitbucket = makePullRequestProvider(QStringLiteral("https://bitbucket.org/acme/site"), *m_settings);
        const auto* bb = dynamic_cast<const BitbucketProvider*>(bitbucket.get());
        QVERIFY(bb);
        QCOMPARE(bb->workspace(), QStringLiteral("acme"));
        QCOMPARE(bb->repo(), QStringLiteral("site"));
        QCOMPARE(bb->token(), QString());

        m_settings->setGithubToken(QStringLiteral(" gh "));
        const auto github = makePullRequestProvider(QStringLiteral("git@github.com:o/r.git"), *m_settings);
        const auto* gh = dynamic_cast<const GitHubProvider*>(github.get());
        QVERIFY(gh);
        QCOMPARE(gh->owner(), QStringLiteral("o"));
        QCOMPARE(gh->name(), QStringLiteral("r"));
        QCOMPARE(gh->token(), QStringLiteral(" gh ")); // used unchanged

        // One path part names no repository, so no provider is made even though the host is known.
        QVERIFY(!makePullRequestProvider(QStringLiteral("https://github.com/o"), *m_settings));
        QVERIFY(!makePullRequestProvider(QStringLiteral("https://bitbucket.org/acme"), *m_settings));
        QVERIFY(!makePullRequestProvider(QStringLiteral("https://gitlab.com/o/r"), *m_settings));
        QVERIFY(!makePullRequestProvider(QString(), *m_settings));
    }

    // Listing succeeds with an empty list, while merging and closing fail with an ApiError. The
    // final check on the requests shows that these answers are made without asking the server.
    void bitbucketOffersNoListMergeOrClose()
    {
        const BitbucketProvider provider(QStringLiteral("acme"), QStringLiteral("site"), QStringLiteral("bb"));
        QCOMPARE(runTask(provider.fetchOpenPullRequests()).value.value(), QList<PullRequest>());
        for (auto outcome : {runTask(provider.mergePullRequest(3)), runTask(provider.closePullRequest(3))}) {
            const auto error = outcome.errorAs<BitbucketError>();
            QCOMPARE(error.value().kind(), BitbucketError::Kind::ApiError);
            QCOMPARE(error->errorDescription(), QStringLiteral("Not supported yet"));
        }
        QVERIFY(requests().isEmpty());
    }

    void bitbucketCreate_data()
    {
        // The status of each reply in turn, then how many requests may be sent, then the error
        // kind, unset where creating succeeds.
        QTest::addColumn<QList<int>>("statuses");
        QTest::addColumn<int>("requestCount");
        QTest::addColumn<std::optional<BitbucketError::Kind>>("failure");
        QTest::newRow("Bearer accepted") << QList<int>{201} << 1 << std::optional<BitbucketError::Kind>();
        QTest::newRow("Basic accepted") << QList<int>{401, 201} << 2 << std::optional<BitbucketError::Kind>();
        QTest::newRow("both refused") << QList<int>{401, 401} << 2
                                      << std::optional<BitbucketError::Kind>(BitbucketError::Kind::InvalidToken);
        // The 201 is there to stay unused: a provider that also tried again after a 403 would send
        // two requests and succeed.
        QTest::newRow("403 at once") << QList<int>{403, 201} << 1
                                     << std::optional<BitbucketError::Kind>(BitbucketError::Kind::InsufficientScope);
    }
    // The first try sends the token as Bearer, and a 401 leads to one more with Basic. With {401,
    // 201} the server records two requests and the outcome is number 12; with {401, 401} the
    // second refusal becomes InvalidToken.
    void bitbucketCreate()
    {
        QFETCH(QList<int>, statuses);
        QFETCH(int, requestCount);
        QFETCH(std::optional<BitbucketError::Kind>, failure);
        QList<FakeHttpServer::Reply> replies;
        for (const int status : statuses)
            replies.append(FakeHttpServer::json(status, R"({"id":12,"title":"T"})"));
        // Spaces in the names must arrive percent-encoded, so "my team" is asked for as my%20team.
        m_server.onSequence("POST", "/2.0/repositories/my%20team/my%20site/pullrequests", replies);
        const BitbucketProvider provider(QStringLiteral("my team"), QStringLiteral("my site"), QStringLiteral("bb"));
        const auto outcome = runTask(provider.createPullRequest("T", "idea/x", "main", ""));
        if (failure) {
            QCOMPARE(outcome.errorAs<BitbucketError>().value().kind(), *failure);
        } else {
            QCOMPARE(outcome.value->number, 12);
            // The reply carries no state, so the provider fills this in itself.
            QCOMPARE(outcome.value->state, QStringLiteral("OPEN"));
        }
        // Comes before the indexing below: a mismatch ends the test here, so requests()[0] and [1]
        // exist when they are read.
        QCOMPARE(requests().size(), requestCount);
        const QJsonObject expected{{"title", "T"},
                                   {"description", ""},
                                   {"source", QJsonObject{{"branch", QJsonObject{{"name", "idea/x"}}}}},
                                   {"destination", QJsonObject{{"branch", QJsonObject{{"name", "main"}}}}}};
        // The second try must repeat the whole body, not just change the header.
        for (const auto& request : requests())
            QCOMPARE(request.json(), expected);
        QCOMPARE(requests()[0].header("Authorization"), QByteArray("Bearer bb"));
        if (requestCount == 2)
            QCOMPARE(requests()[1].header("Authorization"), basicAuth);
    }

    // A success status isn't enough: without an id there is no number for the pull request, so the
    // outcome is an error.
    void bitbucketCreatedWithoutId()
    {
        m_server.on("POST", "/2.0/repositories/acme/site/pullrequests", FakeHttpServer::json(201, R"({"title":"T"})"));
        const BitbucketProvider provider(QStringLiteral("acme"), QStringLiteral("site"), QStringLiteral("bb"));
        const auto outcome = runTask(provider.createPullRequest("T", "a", "b", "d"));
        QCOMPARE(outcome.errorAs<BitbucketError>().value().kind(), BitbucketError::Kind::InvalidResponse);
    }

    void bitbucketBranches()
    {
        // The query is part of the route, so the provider has to ask for 100 names a page.
        // Bitbucket wraps them in "values", while GitHub's reply below is a bare array.
        m_server.on("GET", "/2.0/repositories/acme/site/refs/branches?pagelen=100",
                    FakeHttpServer::json(200, R"({"values":[{"name":"main"}]})"));
        const BitbucketProvider provider(QStringLiteral("acme"), QStringLiteral("site"), QStringLiteral("bb"));
        QCOMPARE(runTask(provider.fetchBranches()).value.value(), QStringList{"main"});
    }

    void gitHubOperations()
    {
        m_server.on("POST", "/repos/my%20org/r/pulls", FakeHttpServer::json(201, R"({"number":4,"head":{"ref":"idea/x"}})"));
        m_server.on("GET", "/repos/my%20org/r/branches?per_page=100", FakeHttpServer::json(200, R"([{"name":"main"}])"));
        m_server.on("GET", "/repos/my%20org/r/pulls?state=open&sort=updated&direction=desc&per_page=100&page=1", FakeHttpServer::json(200, "[]"));
        m_server.on("PUT", "/repos/my%20org/r/pulls/4/merge", FakeHttpServer::json(200, "{}"));
        m_server.on("PATCH", "/repos/my%20org/r/pulls/4", FakeHttpServer::json(200, "{}"));
        auto provider = std::make_unique<GitHubProvider>(QStringLiteral("my org"), QStringLiteral("r"), QStringLiteral("gh"));
        // The provider may go away while its request runs.
        auto task = provider->createPullRequest("T", "idea/x", "main", "");
        // Has to come before runTask(), which waits for the reply; the task must finish without
        // its provider's members.
        provider.reset();
        const auto created = runTask(std::move(task));
        QCOMPARE(created.value.value().number, 4);
        QCOMPARE(created.value->branchName, QStringLiteral("idea/x"));
        // The extra parentheses keep the preprocessor from splitting the braced list at its
        // commas.
        QCOMPARE(requests().last().json(), (QJsonObject{{"title", "T"}, {"head", "idea/x"}, {"base", "main"}, {"body", ""}}));
        QCOMPARE(requests().last().header("Authorization"), QByteArray("Bearer gh"));

        const GitHubProvider gh(QStringLiteral("my org"), QStringLiteral("r"), QStringLiteral("gh"));
        QCOMPARE(runTask(gh.fetchBranches()).value.value(), QStringList{"main"});
        QCOMPARE(runTask(gh.fetchOpenPullRequests()).value.value(), QList<PullRequest>());
        QVERIFY(runTask(gh.mergePullRequest(4)).ok());
        QVERIFY(runTask(gh.closePullRequest(4)).ok());
        // Create, branches, list, merge and close make one request each; the empty first page ends
        // the listing without asking for a second.
        QCOMPARE(requests().size(), 5);

        // Takes the place of the 201 reply on the same route. The description must bring out the
        // detail inside "errors", not only the general message.
        m_server.on("POST", "/repos/my%20org/r/pulls",
                    FakeHttpServer::json(422, R"({"message":"Validation Failed","errors":[{"message":"No commits between main and idea/x"}]})"));
        const auto refused = runTask(gh.createPullRequest("T", "idea/x", "main", "b"));
        QVERIFY(refused.errorAs<GitHubError>().value().errorDescription().contains(QLatin1String("No commits between")));
    }
};

// Runs without a GUI application. The moc file is included below because the Q_OBJECT class is
// defined in this source file.
QTEST_GUILESS_MAIN(ProvidersTest)
#include "test_providers.moc"
