/*
 * Exercises the Bitbucket client against an in-process HTTP server: how it signs in, how it turns
 * statuses into errors, and how it reads workspaces, branches, pull requests and remote addresses.
 * The API base is set once, while routes and recorded requests are wiped before every test and
 * data row, so each one installs the replies it needs. Calls to the service go through the server
 * and are judged by their outcome and the requests recorded; the parsers are also fed bodies
 * directly. Syntax errors in a body are expected as JSONError, and other failures as
 * BitbucketError with a kind.
 */
#include "platform/Endpoints.h"
#include "services/BitbucketService.h"
#include "services/HttpClient.h"
#include "support/AsyncOutcome.h"
#include "support/FakeHttpServer.h"

#include <QtTest>

using Kind = BitbucketError::Kind;

namespace {
const QString token = QStringLiteral("bb-tok");
// The expected Basic form: a fixed user name, a colon and the token, encoded together as Base64.
const QByteArray basic = "Basic " + QByteArray("x-bitbucket-api-token-auth:bb-tok").toBase64();

// Gives nullopt for a success and also for an error of another type, so nullopt alone does not
// prove that a call worked; callers that expect success read the value as well.
template <class T>
std::optional<Kind> failureKind(const AsyncOutcome<T>& outcome)
{
    // The word template is required because the type of outcome depends on T; without it the <
    // would be read as a comparison.
    if (const auto error = outcome.template errorAs<BitbucketError>())
        return error->kind();
    return std::nullopt;
}

// Answers 401 to every Bearer request and the given reply to the Basic form.
FakeHttpServer::Handler basicOnly(FakeHttpServer::Reply reply)
{
    // The reply is captured by value because the server calls the handler later, after basicOnly
    // has returned.
    return [reply](const FakeHttpServer::Request& request) {
        return request.header("Authorization") == basic ? reply : FakeHttpServer::json(401, "{}");
    };
}
}

class BitbucketServiceTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_config;
    FakeHttpServer m_server;

    // The reference is to the server's live list, so it reflects requests made after the call and
    // is emptied by init.
    const QList<FakeHttpServer::Request>& requests() const { return m_server.requests(); }

private Q_SLOTS:
    void initTestCase()
    {
        // Set before the address is stored, so that configuration looked up through this variable
        // goes to the temporary folder.
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        // The version prefix belongs to the base address. Routes in the tests therefore start with
        // /2.0, while paths handed to BitbucketService::request do not: "/x" arrives as "/2.0/x".
        Endpoints::set(QStringLiteral("bitbucketApiBase"), m_server.baseUrl() + "/2.0");
    }
    void init()
    {
        // Routes have to go as well as requests, or a reply from one test or data row could answer
        // the next.
        m_server.clearRoutes();
        m_server.clearRequests();
    }

    void basicAuthorization()
    {
        QCOMPARE(BitbucketService::basicAuthorization(token), QString::fromLatin1(basic));
        // A written-out result for a second token keeps the check independent of the encoding done
        // for the constant above.
        QCOMPARE(BitbucketService::basicAuthorization(QStringLiteral("ab")),
                 QStringLiteral("Basic eC1iaXRidWNrZXQtYXBpLXRva2VuLWF1dGg6YWI="));
    }

    void bearerThenBasic_data()
    {
        QTest::addColumn<QList<int>>("statuses"); // the replies to the first and second request
        QTest::addColumn<int>("requestCount");
        QTest::addColumn<std::optional<BitbucketError::Kind>>("failure");
        QTest::newRow("Bearer accepted") << QList<int>{200} << 1 << std::optional<Kind>();
        QTest::newRow("Basic accepted") << QList<int>{401, 200} << 2 << std::optional<Kind>();
        QTest::newRow("both refused") << QList<int>{401, 401} << 2 << std::optional<Kind>(Kind::InvalidToken);
        // A 403 ends the attempt. The 200 queued behind it must never be fetched, which the
        // request count of 1 proves.
        QTest::newRow("403 at once") << QList<int>{403, 200} << 1 << std::optional<Kind>(Kind::InsufficientScope);
        // Once the Basic form has been tried, its answer decides the error: 404 gives NotFound,
        // not the InvalidToken of the first 401.
        QTest::newRow("Basic refused otherwise") << QList<int>{401, 404} << 2 << std::optional<Kind>(Kind::NotFound);
    }
    void bearerThenBasic()
    {
        QFETCH(QList<int>, statuses);
        QFETCH(int, requestCount);
        QFETCH(std::optional<BitbucketError::Kind>, failure);
        QList<FakeHttpServer::Reply> replies;
        // Every reply has the same valid body, so a failure can come only from its status.
        for (const int status : statuses)
            replies.append(FakeHttpServer::json(status, R"({"slug":"acme","name":"Acme"})"));
        // The replies are handed out in order, one for each request to this path.
        m_server.onSequence("GET", "/2.0/workspaces/acme", replies);
        const auto outcome = runTask(BitbucketService::fetchWorkspace(QStringLiteral("acme"), token));
        QCOMPARE(failureKind(outcome), failure);
        // The third value, "member", is not in the reply; the service supplies it.
        if (!failure)
            QCOMPARE(*outcome.value, (BitbucketWorkspace{"acme", "Acme", "member"}));
        QCOMPARE(requests().size(), requestCount);
        QCOMPARE(requests()[0].header("Authorization"), QByteArray("Bearer bb-tok"));
        QCOMPARE(requests()[0].header("Accept"), QByteArray("application/json"));
        // A GET has no body and so must not announce a content type; requestBody checks the
        // opposite case.
        QVERIFY(requests()[0].header("Content-Type").isEmpty());
        // The second request exists only after a refused Bearer attempt and must carry the same
        // token in the Basic form.
        if (requestCount == 2)
            QCOMPARE(requests()[1].header("Authorization"), basic);
    }

    void statusToError_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<BitbucketError::Kind>("kind");
        QTest::addColumn<QString>("description");
        // Shared by the three 410 rows: a message from the server is added in brackets, and a
        // missing or empty one leaves this text as it is.
        const QString retired = QStringLiteral("Bitbucket retired this connection method. This usually means your "
                                               "workspace requires SSO sign-in for API access, or the token type "
                                               "isn\u2019t accepted here.");
        // The wording is matched without regard to case, and only for status 400.
        QTest::newRow("400 already exists") << 400 << QByteArray(R"({"error":{"message":"Repository ALREADY exists"}})")
                                            << Kind::RepoAlreadyExists
                                            << "A project with this name already exists on Bitbucket.";
        // Covers two more variations: a message at the top level instead of inside error, and the
        // phrase "name is already" without "already exists".
        QTest::newRow("400 name is already") << 400 << QByteArray(R"({"message":"This Name Is Already taken"})")
                                             << Kind::RepoAlreadyExists
                                             << "A project with this name already exists on Bitbucket.";
        QTest::newRow("400 other") << 400 << QByteArray(R"({"error":{"message":"Bad branch"}})") << Kind::ApiError
                                   << "Bad branch";
        // An empty body and one that is not JSON both end in the general text. Failing to read an
        // error body must not hide the status behind a JSONError.
        QTest::newRow("400 empty") << 400 << QByteArray() << Kind::ApiError << "Validation failed";
        QTest::newRow("400 not JSON") << 400 << QByteArray("<html>") << Kind::ApiError << "Validation failed";
        QTest::newRow("401") << 401 << QByteArray() << Kind::InvalidToken
                             << "Couldn\u2019t sign in to Bitbucket. Make sure the access key was copied correctly "
                                "and hasn\u2019t expired.";
        QTest::newRow("403") << 403 << QByteArray() << Kind::InsufficientScope
                             << "This token is missing scopes. Tick read:user:bitbucket, read:workspace:bitbucket, "
                                "read:repository:bitbucket, and write:repository:bitbucket when creating it.";
        QTest::newRow("404") << 404 << QByteArray() << Kind::NotFound << "Couldn\u2019t find that on Bitbucket.";
        // A 409 stays a plain ApiError even though its default text speaks of something that
        // exists; RepoAlreadyExists comes from the wording of a 400.
        QTest::newRow("409 without message") << 409 << QByteArray("{}") << Kind::ApiError << "That already exists.";
        QTest::newRow("409 with message") << 409 << QByteArray(R"({"message":"Busy"})") << Kind::ApiError << "Busy";
        QTest::newRow("410 with message") << 410 << QByteArray(R"({"error":{"message":"X"}})") << Kind::EndpointGone
                                          << retired + " (X)";
        QTest::newRow("410 no body") << 410 << QByteArray() << Kind::EndpointGone << retired;
        QTest::newRow("410 empty message") << 410 << QByteArray(R"({"error":{"message":""}})") << Kind::EndpointGone
                                           << retired;
        // Statuses without a rule of their own become network errors that name the number,
        // followed by a dash and the server's message if there is one.
        QTest::newRow("418 teapot") << 418 << QByteArray(R"({"error":{"message":"teapot"}})") << Kind::NetworkError
                                    << "Network error: HTTP 418 \u2014 teapot";
        QTest::newRow("418 empty message") << 418 << QByteArray(R"({"message":""})") << Kind::NetworkError
                                           << "Network error: HTTP 418";
        QTest::newRow("302 no body") << 302 << QByteArray() << Kind::NetworkError << "Network error: HTTP 302";
        // The server's own message, "slow", is dropped here in favour of a fixed text.
        QTest::newRow("429") << 429 << QByteArray(R"({"message":"slow"})") << Kind::NetworkError
                             << "Network error: Rate limited. Please try again later.";
        QTest::newRow("500") << 500 << QByteArray() << Kind::ServerError
                             << "Bitbucket is temporarily unavailable. Please try again later.";
        QTest::newRow("503") << 503 << QByteArray() << Kind::ServerError
                             << "Bitbucket is temporarily unavailable. Please try again later.";
        // The last value of the 5xx range shows that server errors are recognised as a range, not
        // just by the common codes.
        QTest::newRow("599") << 599 << QByteArray() << Kind::ServerError
                             << "Bitbucket is temporarily unavailable. Please try again later.";
        // When both places hold a message, the one inside error is preferred.
        QTest::newRow("inner message wins") << 418 << QByteArray(R"({"message":"outer","error":{"message":"inner"}})")
                                            << Kind::NetworkError << "Network error: HTTP 418 \u2014 inner";
    }
    void statusToError()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(BitbucketError::Kind, kind);
        QFETCH(QString, description);
        m_server.on("GET", "/2.0/x", FakeHttpServer::json(status, body));
        // Calls the lowest layer with a finished Authorization value, so each row looks at one
        // status and its error, apart from the choice between Bearer and Basic.
        const auto outcome = runTask(BitbucketService::request("GET", QStringLiteral("/x"), std::nullopt, "Bearer t"));
        const auto error = outcome.errorAs<BitbucketError>();
        QVERIFY(error.has_value());
        QCOMPARE(error->kind(), kind);
        QCOMPARE(error->errorDescription(), description);
    }

    void requestBody()
    {
        // Answering 201 also shows that success is not limited to 200.
        m_server.on("POST", "/2.0/x", FakeHttpServer::json(201, "{}"));
        QVERIFY(runTask(BitbucketService::request("POST", "/x", QJsonObject{{"a", "b"}}, "Bearer t")).ok());
        QCOMPARE(requests().last().header("Content-Type"), QByteArray("application/json"));
        // Raw bytes are compared, so the body has to be written in compact form.
        QCOMPARE(requests().last().body, QByteArray(R"({"a":"b"})"));
    }

    void workspaceLookup()
    {
        // The space must be percent-encoded in the path. The result takes its slug from the reply,
        // "My-Team", and not from the name that was asked for.
        m_server.on("GET", "/2.0/workspaces/my%20team", FakeHttpServer::json(200, R"({"slug":"My-Team","name":"Team"})"));
        QCOMPARE(runTask(BitbucketService::fetchWorkspace("my team", token)).value.value(),
                 (BitbucketWorkspace{"My-Team", "Team", "member"}));
        // Valid JSON without a name, and then an array instead of an object, are invalid
        // responses; text that is no JSON at all raises JSONError further down.
        m_server.on("GET", "/2.0/workspaces/acme", FakeHttpServer::json(200, R"({"slug":"acme"})"));
        QCOMPARE(failureKind(runTask(BitbucketService::fetchWorkspace("acme", token))), Kind::InvalidResponse);
        m_server.on("GET", "/2.0/workspaces/acme", FakeHttpServer::json(200, "[]"));
        QCOMPARE(failureKind(runTask(BitbucketService::fetchWorkspace("acme", token))), Kind::InvalidResponse);
        m_server.on("GET", "/2.0/workspaces/acme", FakeHttpServer::json(200, "nope"));
        QVERIFY(runTask(BitbucketService::fetchWorkspace("acme", token)).errorAs<JSONError>().has_value());
    }

    // The workspace and branch answers read on their own, real and broken: "slug|name", the branch names joined
    // by ";", or the error ("!invalid", "!json").
    void answers_data()
    {
        // Chooses the parser: true reads the body as a workspace, false as a list of branches.
        QTest::addColumn<bool>("workspace");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("result");
        QTest::newRow("workspace") << true << QByteArray(R"({"type":"workspace","slug":"acme","name":"Acme Ltd"})")
                                   << "acme|Acme Ltd";
        QTest::newRow("workspace, null name") << true << QByteArray(R"({"slug":"acme","name":null})") << "!invalid";
        QTest::newRow("workspace, error answer") << true << QByteArray(R"({"type":"error","error":{"message":"x"}})")
                                                 << "!invalid";
        QTest::newRow("workspace, cut off") << true << QByteArray("{\"slug\":\"acme\",\"na") << "!json";
        // An empty name is kept and a name that is not text is skipped, so the list is "main" and
        // "", which joins to "main;".
        QTest::newRow("branches") << false << QByteArray(R"({"values":[{"name":"main"},{"name":""},{"name":["x"]}]})")
                                  << "main;";
        // One entry that is not an object empties the whole list, even though "main" before it is
        // fine. An object lacking a proper name costs only itself.
        QTest::newRow("branches, a text in the list") << false << QByteArray(R"({"values":[{"name":"main"},"dev"]})")
                                                      << "";
        QTest::newRow("branches, empty body") << false << QByteArray() << "!json";
    }
    void answers()
    {
        QFETCH(bool, workspace);
        QFETCH(QByteArray, body);
        QFETCH(QString, result);
        // A row that expects an error needs no QFAIL: if the parser returns normally, its text
        // differs from "!invalid" or "!json" and the comparison fails.
        try {
            if (workspace) {
                const BitbucketWorkspace read = BitbucketService::parseWorkspace(body);
                QCOMPARE(read.slug + u'|' + read.name, result);
            } else {
                QCOMPARE(BitbucketService::parseBranchNames(body).join(u';'), result);
            }
        } catch (const BitbucketError& error) {
            // Any other kind turns into "!other", which no row expects, so it fails the row.
            QCOMPARE(QString::fromLatin1(error.kind() == Kind::InvalidResponse ? "!invalid" : "!other"), result);
        } catch (const JSONError&) {
            QCOMPARE(QStringLiteral("!json"), result);
        }
    }

    void branches()
    {
        // The query is part of the route, so asking for a different page size would miss it.
        const QByteArray path = "/2.0/repositories/acme/site/refs/branches?pagelen=100";
        QByteArray many = R"({"values":[)";
        // Writes the names b0 to b99, with a comma before each one but the first.
        for (int i = 0; i < 100; ++i)
            many += (i ? "," : "") + QByteArray(R"({"name":"b)") + QByteArray::number(i) + "\"}";
        // The reply points to a further page, yet the result must be these 100 names and the last
        // request must still be for the first page: the link is not followed.
        many += R"(],"next":"page2"})";
        // Only the Basic form gets the list, so this call also shows that fetching branches falls
        // back from Bearer.
        m_server.on("GET", path, basicOnly(FakeHttpServer::json(200, many)));
        const auto all = runTask(BitbucketService::fetchBranches("acme", "site", token)).value.value();
        QCOMPARE(all.size(), 100);
        QCOMPARE(requests().last().path, path);

        // The entry without a name is left out, and its neighbours keep their order.
        m_server.on("GET", path, FakeHttpServer::json(200, R"({"values":[{"name":"main"},{"id":1},{"name":"dev"}]})"));
        QCOMPARE(runTask(BitbucketService::fetchBranches("acme", "site", token)).value.value(), (QStringList{"main", "dev"}));
        // Wrongly shaped answers give an empty list and no error, unlike those for a workspace.
        // The shapes are a missing list, an object in its place, a number as entry and an array at
        // the top.
        for (const QByteArray& body : {QByteArray("{}"), QByteArray(R"({"values":{}})"), QByteArray(R"({"values":[1]})"),
                                       QByteArray("[]")}) {
            m_server.on("GET", path, FakeHttpServer::json(200, body));
            QCOMPARE(runTask(BitbucketService::fetchBranches("acme", "site", token)).value.value(), QStringList());
        }
    }

    void pullRequestReply()
    {
        // The second taken off leaves room for a creation time that is rounded down.
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
        // Only the id is required. Missing texts become empty strings, the description and page
        // address stay unset, and the state defaults to OPEN.
        const PullRequest bare = BitbucketService::parsePullRequest(R"({"id":5})");
        QCOMPARE(bare.number, 5);
        QCOMPARE(bare.title, QString());
        QCOMPARE(bare.authorLogin, QString());
        QCOMPARE(bare.branchName, QString());
        QCOMPARE(bare.body, std::nullopt);
        QCOMPARE(bare.htmlURL, std::nullopt);
        QCOMPARE(bare.state, QStringLiteral("OPEN"));
        // Without created_on the time of reading is used, so it cannot lie before the moment noted
        // above.
        QVERIFY(bare.createdAt >= before);

        const PullRequest full = BitbucketService::parsePullRequest(
            R"({"id":6,"title":"T","description":"D","author":{"nickname":"nick","display_name":"Nick N"},"source":{"branch":{"name":"idea/x"}},"destination":{"branch":{"name":"main"}},"created_on":"2024-03-04T05:06:07.123456+00:00","state":"MERGED","links":{"html":{"href":"https:\/\/bb\/pr\/6"}}})");
        // The nickname wins when both names are given; the display name is used only without it,
        // as the id 7 case below shows.
        QCOMPARE(full.authorLogin, QStringLiteral("nick"));
        QCOMPARE(full.branchName, QStringLiteral("idea/x"));
        QCOMPARE(full.baseBranch, QStringLiteral("main"));
        // The six fraction digits are cut to milliseconds: .123456 becomes 123.
        QCOMPARE(full.createdAt, QDateTime(QDate(2024, 3, 4), QTime(5, 6, 7, 123), Qt::UTC));
        QCOMPARE(full.state, QStringLiteral("MERGED"));
        QCOMPARE(full.htmlURL, QStringLiteral("https://bb/pr/6"));
        QCOMPARE(full.authorAvatarURL, std::nullopt);
        QCOMPARE(BitbucketService::parsePullRequest(R"({"id":7,"author":{"display_name":"Nick N"},"created_on":"2024-03-04T05:06:07Z"})").authorLogin,
                 QStringLiteral("Nick N"));
        // The id must be a whole number that fits an int. The bodies try a missing one, two far
        // outside the range, 2147483648, which is one too many, and a fraction.
        for (const QByteArray& body : {QByteArray(R"({"title":"no id"})"), QByteArray(R"({"id":92E18})"),
                                       QByteArray(R"({"id":-92E18})"), QByteArray(R"({"id":2147483648})"),
                                       QByteArray(R"({"id":0.5})")}) {
            try {
                BitbucketService::parsePullRequest(body);
                // Fails the test if a body was accepted, since the parser should have thrown
                // before this.
                QFAIL("no error");
            } catch (const BitbucketError& e) {
                QCOMPARE(e.kind(), Kind::InvalidResponse);
            }
        }
        // The largest int is still accepted, which fixes the upper limit exactly.
        QCOMPARE(BitbucketService::parsePullRequest(R"({"id":2147483647})").number, 2147483647);
        QVERIFY_THROWS_EXCEPTION(JSONError, BitbucketService::parsePullRequest("{"));
    }

    void remoteAddress_data()
    {
        QTest::addColumn<QString>("address");
        // An empty result stands for an address that is not recognised.
        QTest::addColumn<QString>("result");
        QTest::newRow("https") << "https://bitbucket.org/acme/site" << "acme/site";
        QTest::newRow("https .git") << "https://bitbucket.org/acme/site.git" << "acme/site";
        QTest::newRow("http") << "http://bitbucket.org/acme/site" << "acme/site";
        QTest::newRow("scp-like") << "git@bitbucket.org:acme/site.git" << "acme/site";
        QTest::newRow("user before host") << "https://someone@bitbucket.org/acme/site.git" << "acme/site";
        // The user name here is the one used for the Basic form, with no token after it.
        QTest::newRow("address git stores after a clone")
            << "https://x-bitbucket-api-token-auth@bitbucket.org/acme/site.git" << "acme/site";
        QTest::newRow("ssh scheme") << "ssh://git@bitbucket.org/acme/site.git" << "acme/site";
        QTest::newRow("https with port") << "https://bitbucket.org:443/acme/site.git" << "acme/site";
        // The host is compared without regard to case, but the scheme is not: the HTTPS row
        // further down is refused.
        QTest::newRow("upper-case host") << "https://BitBucket.ORG/acme/site" << "acme/site";
        QTest::newRow("query and fragment") << "https://bitbucket.org/acme/site?at=main#readme" << "acme/site";
        QTest::newRow("ftp scheme") << "ftp://bitbucket.org/acme/site" << "";
        QTest::newRow("one piece") << "https://bitbucket.org/acme" << "";
        // Empty pieces between slashes are dropped before the workspace and repository are picked.
        QTest::newRow("doubled slashes") << "https://bitbucket.org//acme//site" << "acme/site";
        QTest::newRow(".git/") << "https://bitbucket.org/acme/site.git/" << "acme/site";
        // Pieces after the second are ignored, so an address copied from a page inside the
        // repository works too.
        QTest::newRow("source view") << "https://bitbucket.org/acme/site/src/main/" << "acme/site";
        QTest::newRow("upper-case scheme") << "HTTPS://bitbucket.org/acme/site" << "";
        QTest::newRow("surrounding space") << " https://bitbucket.org/acme/site\n" << "acme/site";
        // The host has to match as a whole. This row adds text after it and the next one before
        // it, and both must be refused.
        QTest::newRow("other host") << "https://bitbucket.org.evil.com/acme/site" << "";
        QTest::newRow("longer host") << "git@evilbitbucket.org:acme/site.git" << "";
    }
    void remoteAddress()
    {
        QFETCH(QString, address);
        QFETCH(QString, result);
        const auto pair = parseBitbucketRemote(address);
        // No match is turned into a null string, which compares equal to the empty text in the
        // rows.
        QCOMPARE(pair ? pair->workspace + '/' + pair->repo : QString(), result);
    }
};

// Runs the tests with a QCoreApplication, which provides the event loop for the server and client
// without needing a display.
QTEST_GUILESS_MAIN(BitbucketServiceTest)
#include "test_bitbucketservice.moc"
