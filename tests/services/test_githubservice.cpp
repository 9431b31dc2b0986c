/*
 * Drives GitHubService against a fake HTTP server in the same process and checks both ends: the
 * method, path, headers and body that go out, and the value or GitHubError that comes back. A
 * typical slot registers replies on the server, runs a task to its end with runTask, then looks at
 * the outcome and at the recorded requests. The parsers and the login, topic and address rules are
 * called directly, without the server. The slots share one server, which is emptied before each
 * run, and an API base address that is set once before the first of them. Many slots are
 * table-driven, with the slot of the same name ending in _data supplying the rows.
 */
#include "platform/Endpoints.h"
#include "services/GitHubService.h"
#include "services/UserFacingMessage.h"
#include "services/HttpClient.h"
#include "support/AsyncOutcome.h"
#include "support/FakeHttpServer.h"

#include <QJsonDocument>
#include <QtTest>

using Kind = GitHubError::Kind;
// Lets Qt's meta-type system carry RepoDetails, the column type of the updateSendsOnlyChangedParts
// table. The macro specialises a global template, so it has to stay outside the unnamed namespace
// below.
Q_DECLARE_METATYPE(RepoDetails)
using namespace std::chrono_literals;

namespace {
// The expected header "Bearer tok-123" is written out in requestHeaders and deletions, so a change
// here has to be made there too.
const QString token = QStringLiteral("tok-123");

// Gives the error's kind, or nullopt when the outcome holds no GitHubError. A call that succeeds
// against expectation therefore ends as an ordinary failed comparison with a Kind, not as a read
// of an empty optional.
template <class T>
std::optional<Kind> failureKind(const AsyncOutcome<T>& outcome)
{
    // The word "template" is required because the type of outcome depends on T; without it the
    // compiler would read the "<" as a comparison.
    if (const auto error = outcome.template errorAs<GitHubError>())
        return error->kind();
    return std::nullopt;
}
}

// Qt Test runs the private slots as tests in the order they are declared. It treats initTestCase
// and init as hooks, and a slot ending in _data as the table for its namesake, which then runs
// once for each row.
class GitHubServiceTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_config;
    // Being a member, the server exists before initTestCase asks for its base URL and lives until
    // the last slot has run, so that address stays good for the whole run.
    FakeHttpServer m_server;

    // At least one request must have arrived since the last clear, because last() may not be
    // called on an empty list. Call it afresh after each task and don't keep the reference, as the
    // record changes with every request.
    const FakeHttpServer::Request& last() const { return m_server.requests().last(); }

private Q_SLOTS:
    // The configuration directory is moved first, so code that looks it up through XDG_CONFIG_HOME
    // from here on finds the temporary directory and not the one of the person running the tests.
    void initTestCase()
    {
        qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
        // The tests name bare paths such as "/user"; this base is what sends them to the fake
        // server.
        Endpoints::set(QStringLiteral("githubApiBase"), m_server.baseUrl());
    }
    // Runs before every slot and also before every table row. Checks that count requests, or
    // expect none at all, rely on this fresh start.
    void init()
    {
        m_server.clearRoutes();
        m_server.clearRequests();
    }

    void requestHeaders()
    {
        m_server.on("GET", "/user", FakeHttpServer::json(200, R"({"login":"someone"})"));
        m_server.on("PATCH", "/repos/o/r", FakeHttpServer::json(200, "{}"));
        QVERIFY(runTask(GitHubService::get(QStringLiteral("/user"), token)).ok());
        const QList<QByteArray> getOrder{"Authorization", "Accept", "X-GitHub-Api-Version"};
        QCOMPARE(last().method, QByteArray("GET"));
        QCOMPARE(last().header("Authorization"), QByteArray("Bearer tok-123"));
        QCOMPARE(last().header("Accept"), QByteArray("application/vnd.github+json"));
        QCOMPARE(last().header("X-GitHub-Api-Version"), QByteArray("2022-11-28"));
        // A GET has no body, so it must not announce a content type; the PATCH below has one and
        // must.
        QVERIFY(last().header("Content-Type").isEmpty());

        QVERIFY(runTask(GitHubService::send("PATCH", QStringLiteral("/repos/o/r"), QJsonObject{{"private", false}}, token)).ok());
        QCOMPARE(last().method, QByteArray("PATCH"));
        QCOMPARE(last().header("Content-Type"), QByteArray("application/json"));
        // Compared byte for byte, so the body has to be compact JSON without spaces.
        QCOMPARE(last().body, QByteArray(R"({"private":false})"));
        // Our own headers keep their order.
        QList<QByteArray> ours;
        // An HTTP client adds headers of its own, such as Host, so only these four names are
        // picked out before their order is compared. The comparison of names is case-sensitive,
        // which means their spelling has to match as well.
        for (const QByteArray& name : last().headerNames())
            if (QList<QByteArray>{"Authorization", "Accept", "Content-Type", "X-GitHub-Api-Version"}.contains(name))
                ours.append(name);
        QCOMPARE(ours, (QList<QByteArray>{"Authorization", "Accept", "Content-Type", "X-GitHub-Api-Version"}));
    }

    // In these rows the status alone settles the kind, except for 422, where the body decides. An
    // empty text is an expectation too: kinds such as InvalidToken and NotFound come without one.
    void statusToError_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<GitHubError::Kind>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("401") << 401 << QByteArray() << Kind::InvalidToken << "";
        QTest::newRow("403") << 403 << QByteArray() << Kind::InsufficientScope << "";
        QTest::newRow("404") << 404 << QByteArray() << Kind::NotFound << "";
        // The words "already exists" are looked for without regard to case, so "ALREADY Exists"
        // counts.
        QTest::newRow("422 already exists, any case")
            << 422 << QByteArray(R"({"message":"Name ALREADY Exists on this account"})") << Kind::RepoAlreadyExists << "";
        // The top-level message says only that creation failed; the telling words sit in an
        // element of errors[], so that list has to be searched as well.
        QTest::newRow("422 already exists in errors[]")
            << 422
            << QByteArray(R"({"message":"Repository creation failed.","errors":[{"resource":"Repository","code":"custom","field":"name","message":"name already exists on this account"}]})")
            << Kind::RepoAlreadyExists << "";
        // The kind is not limited to repositories: a pull request that already exists gives
        // RepoAlreadyExists too, so a caller has to know from its own request what was meant.
        QTest::newRow("422 pull request already exists")
            << 422
            << QByteArray(R"({"message":"Validation Failed","errors":[{"resource":"PullRequest","code":"custom","message":"A pull request already exists for o:b."}]})")
            << Kind::RepoAlreadyExists << "";
        // Without "already exists" the error is a plain ApiError, and its text joins the top-level
        // message and the one in errors[] with a colon.
        QTest::newRow("422 no commits between")
            << 422
            << QByteArray(R"({"message":"Validation Failed","errors":[{"resource":"PullRequest","code":"custom","message":"No commits between main and idea/x"}]})")
            << Kind::ApiError << "Validation Failed: No commits between main and idea/x";
        // An element of errors[] without a message adds nothing, not even the colon.
        QTest::newRow("422 errors without messages")
            << 422 << QByteArray(R"({"message":"Validation Failed","errors":[{"code":"missing_field"}]})") << Kind::ApiError
            << "Validation Failed";
        QTest::newRow("422 other message") << 422 << QByteArray(R"({"message":"Bad topic"})") << Kind::ApiError << "Bad topic";
        // With no message to read, the text falls back to "Validation failed". The small "f" tells
        // it apart from the "Validation Failed" that comes from a reply.
        QTest::newRow("422 empty body") << 422 << QByteArray() << Kind::ApiError << "Validation failed";
        QTest::newRow("422 not JSON") << 422 << QByteArray("<html>") << Kind::ApiError << "Validation failed";
        QTest::newRow("429") << 429 << QByteArray() << Kind::NetworkError << "Rate limited. Please try again later.";
        // 500, 503 and 599 cover both ends of the server error range; 600 below lies just outside
        // it and is handled like any other unlisted status.
        QTest::newRow("500") << 500 << QByteArray() << Kind::ServerError << "";
        QTest::newRow("503") << 503 << QByteArray() << Kind::ServerError << "";
        QTest::newRow("599") << 599 << QByteArray() << Kind::ServerError << "";
        // Statuses without a meaning of their own become NetworkError with the number as text. The
        // body is ignored here: the 400 row sends the message "x" and still expects "HTTP 400".
        QTest::newRow("304") << 304 << QByteArray() << Kind::NetworkError << "HTTP 304";
        QTest::newRow("400") << 400 << QByteArray(R"({"message":"x"})") << Kind::NetworkError << "HTTP 400";
        QTest::newRow("409") << 409 << QByteArray() << Kind::NetworkError << "HTTP 409";
        QTest::newRow("600") << 600 << QByteArray() << Kind::NetworkError << "HTTP 600";
    }
    void statusToError()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(GitHubError::Kind, kind);
        QFETCH(QString, text);
        m_server.on("GET", "/user", FakeHttpServer::json(status, body));
        const auto outcome = runTask(GitHubService::get(QStringLiteral("/user"), token));
        const auto error = outcome.errorAs<GitHubError>();
        QVERIFY(error.has_value());
        QCOMPARE(error->kind(), kind);
        QCOMPARE(error->text(), text);
    }

    // Both delete calls accept 204 and 200. The failing statuses tried here all give
    // UnexpectedResponse, even 401, 403 and 404, for which get() has separate kinds, so a caller
    // can't tell a bad token from a missing repository by the kind.
    void deletions_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("ok");
        QTest::newRow("204") << 204 << true;
        QTest::newRow("200") << 200 << true;
        QTest::newRow("404") << 404 << false;
        QTest::newRow("401") << 401 << false;
        QTest::newRow("403") << 403 << false;
        QTest::newRow("500") << 500 << false;
    }
    void deletions()
    {
        QFETCH(int, status);
        QFETCH(bool, ok);
        m_server.on("DELETE", "/repos/o/r", FakeHttpServer::json(status, {}));
        m_server.on("DELETE", "/repos/o/r/collaborators/u", FakeHttpServer::json(status, {}));
        // Both tasks run, left to right, while the list is being built, so two requests are on
        // record before the first check. The header check after the loop therefore looks at the
        // request of removeCollaborator.
        for (auto outcome : {runTask(GitHubService::deleteRepository("o", "r", token)),
                             runTask(GitHubService::removeCollaborator("o", "r", "u", token))}) {
            QCOMPARE(outcome.ok(), ok);
            if (!ok)
                QCOMPARE(failureKind(outcome), Kind::UnexpectedResponse);
        }
        QCOMPARE(last().header("Authorization"), QByteArray("Bearer tok-123"));
    }

    void parseUser_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("result"); // login|name|avatar, or "!invalid" / "!json"
        // JSON may write a slash as "\/"; the parsed address has to hold the plain slash.
        QTest::newRow("full") << QByteArray(R"({"login":"a","name":"A B","avatar_url":"https:\/\/x/a.png"})") << "a|A B|https://x/a.png";
        // A name that is null and an avatar that is absent are treated alike: both become empty
        // optionals, shown as "-". Only the login is required, and it must be text.
        QTest::newRow("null name") << QByteArray(R"({"login":"a","name":null})") << "a|-|-";
        QTest::newRow("no login") << QByteArray(R"({"name":"A"})") << "!invalid";
        QTest::newRow("login not text") << QByteArray(R"({"login":5})") << "!invalid";
        // Readable JSON of the wrong shape is a GitHubError of kind InvalidResponse, while text
        // that isn't JSON at all, as in the next row, is a JSONError.
        QTest::newRow("array") << QByteArray("[]") << "!invalid";
        QTest::newRow("not JSON") << QByteArray("nope") << "!json";
    }
    void parseUser()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, result);
        if (result == QLatin1String("!json")) {
            QVERIFY_THROWS_EXCEPTION(JSONError, GitHubService::parseUser(body));
        } else if (result == QLatin1String("!invalid")) {
            // Caught by hand because the kind has to be compared as well, and the macro used above
            // checks only the type of the exception.
            try {
                GitHubService::parseUser(body);
                QFAIL("no error");
            } catch (const GitHubError& e) {
                QCOMPARE(e.kind(), Kind::InvalidResponse);
            }
        } else {
            const GitHubUser user = GitHubService::parseUser(body);
            QCOMPARE(QStringList({user.login, user.name.value_or("-"), user.avatarURL.value_or("-")}).join('|'), result);
        }
    }

    // The list answers, real and broken: what each page yields ("entries / elements", entries joined by ";"), or
    // the error it gives ("!invalid", "!unexpected", "!json"). Elements without the needed fields are skipped but
    // still count toward a full page.
    void listAnswers_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("result");
        // Four elements give two entries: {"login":3} and {} have no login in text form and are
        // skipped, yet the count stays 4. Only a real true makes an admin, so "yes" leaves bo
        // without the mark.
        QTest::newRow("collaborators") << "collaborators"
                                       << QByteArray(R"([{"login":"ann","avatar_url":"https://a/1","permissions":{"admin":true}},)"
                                                     R"({"login":"bo","permissions":{"admin":"yes"}},{"login":3},{}])")
                                       << "ann,admin;bo / 4";
        QTest::newRow("collaborators, empty") << "collaborators" << QByteArray("[]") << " / 0";
        QTest::newRow("collaborators, object") << "collaborators" << QByteArray(R"({"message":"x"})") << "!invalid";
        // An object lacking fields is skipped, but an element that is no object at all spoils the
        // whole page, even with a good entry before it.
        QTest::newRow("collaborators, a number in the list") << "collaborators" << QByteArray(R"([{"login":"a"},1])")
                                                             << "!invalid";
        QTest::newRow("collaborators, cut off") << "collaborators" << QByteArray("[{\"login\":\"a\"},{\"lo") << "!json";
        // The second element has its number as the text "5" and is skipped, which leaves one entry
        // out of two elements.
        QTest::newRow("pulls") << "pulls"
                               << QByteArray(R"([{"number":4,"title":"Fix","user":{"login":"ann"},"head":{"ref":"a"},)"
                                             R"("base":{"ref":"main"},"state":"open","created_at":"2024-01-02T03:04:05Z"},)"
                                             R"({"number":"5","title":"No number"}])")
                               << "4 Fix ann a>main / 2";
        // A top level that is no list is UnexpectedResponse for pulls and files but
        // InvalidResponse for collaborators, so the two must not be merged without changing what
        // callers see.
        QTest::newRow("pulls, null") << "pulls" << QByteArray("null") << "!unexpected";
        QTest::newRow("pulls, HTML error page") << "pulls" << QByteArray("<html>502</html>") << "!json";
        // 1e300 doesn't fit an integer and is read as 0, as is the missing count of deletions, so
        // "big" shows +0 -0. "x" has no status and is skipped, but still counts toward the 3.
        QTest::newRow("files") << "files"
                               << QByteArray(R"([{"filename":"index.html","status":"modified","additions":3,"deletions":1},)"
                                             R"({"filename":"big","status":"added","additions":1e300},{"filename":"x"}])")
                               << "index.html modified +3 -1;big added +0 -0 / 3";
        QTest::newRow("files, object") << "files" << QByteArray(R"({"files":[]})") << "!unexpected";
        // Branch names come back as a bare list without a count of elements, so there is no " / n"
        // at the end.
        QTest::newRow("branches") << "branches" << QByteArray(R"([{"name":"main"},{"name":7},{"name":"idea/a"}])")
                                  << "main;idea/a";
        // Unlike the other lists, JSON of another shape gives an empty list here and no error;
        // only unreadable text throws.
        QTest::newRow("branches, other shape") << "branches" << QByteArray(R"({"name":"main"})") << "";
        QTest::newRow("branches, not JSON") << "branches" << QByteArray("\xff\xfe") << "!json";
        // Shown as description, homepage and topics with "|" between them; a homepage of null
        // becomes empty text.
        QTest::newRow("repository") << "repository"
                                    << QByteArray(R"({"description":"Shop","homepage":null,"topics":["web","shop"]})")
                                    << "Shop||web,shop";
        // One element that isn't text discards the whole topic list, so "web" is lost too. A
        // description of the wrong type becomes empty, and neither is an error.
        QTest::newRow("repository, mixed topics") << "repository"
                                                  << QByteArray(R"({"description":5,"topics":["web",1]})") << "||";
        QTest::newRow("repository, list") << "repository" << QByteArray("[]") << "!invalid";
    }
    void listAnswers()
    {
        QFETCH(QString, list);
        QFETCH(QByteArray, body);
        QFETCH(QString, result);
        // Reads the body with the parser the row names and turns the result into one line of text.
        // It catches nothing, so an exception from a parser reaches the handlers below.
        const auto read = [&]() -> QString {
            // Joins the entries with ";" and appends the number of elements, so an empty page
            // reads " / 0".
            const auto page = [](const auto& entries, qsizetype elements, auto show) {
                QStringList shown;
                for (const auto& entry : entries)
                    shown.append(show(entry));
                return shown.join(u';') + QStringLiteral(" / ") + QString::number(elements);
            };
            if (list == QLatin1String("collaborators")) {
                const auto read = GitHubService::parseCollaboratorPage(body);
                return page(read.entries, read.elements, [](const GitHubCollaborator& c) {
                    return c.login + (c.isOwner ? QStringLiteral(",admin") : QString());
                });
            }
            if (list == QLatin1String("pulls")) {
                const auto read = GitHubService::parsePullRequestPage(body);
                return page(read.entries, read.elements, [](const PullRequest& pr) {
                    // The number goes in first, then all four texts in a single arg call, so a
                    // percent sign in a title can't be mistaken for a place marker.
                    return QStringLiteral("%1 %2 %3 %4>%5")
                        .arg(pr.number)
                        .arg(pr.title, pr.authorLogin, pr.branchName, pr.baseBranch);
                });
            }
            if (list == QLatin1String("files")) {
                const auto read = GitHubService::parsePullRequestFilePage(body);
                return page(read.entries, read.elements, [](const PRFile& file) {
                    return QStringLiteral("%1 %2 +%3 -%4")
                        .arg(file.filename, file.status)
                        .arg(file.additions)
                        .arg(file.deletions);
                });
            }
            if (list == QLatin1String("branches"))
                return GitHubService::parseBranchNames(body).join(u';');
            // Any list name not matched above ends up here; the rows that do so are the ones
            // called "repository".
            const RepoDetails details = GitHubService::parseRepoDetails(body);
            return details.description + u'|' + details.homepage + u'|' + details.topics.join(u',');
        };
        try {
            QCOMPARE(read(), result);
        } catch (const GitHubError& error) {
            // No row expects "!other", so an error of any further kind fails the test. A row that
            // expects an error but gets a value fails in the comparison above, since the text
            // shown there isn't its marker.
            QCOMPARE(QString::fromLatin1(error.kind() == Kind::InvalidResponse      ? "!invalid"
                                         : error.kind() == Kind::UnexpectedResponse ? "!unexpected"
                                                                                     : "!other"),
                     result);
        } catch (const JSONError&) {
            QCOMPARE(QStringLiteral("!json"), result);
        }
    }

    // Empty text stands for "no owner and repository found", the nullopt case. An accepted address
    // needs at least two path pieces, and whatever follows the second is ignored.
    void ownerAndRepo_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("result"); // "owner/repo" or empty for nothing
        // The line end has to go before ".git" can be recognised as the ending.
        QTest::newRow("web with .git and line end") << "https://github.com/someone/site.git\n" << "someone/site";
        QTest::newRow("scp-like") << "git@github.com:someone/site.git" << "someone/site";
        QTest::newRow("one piece") << "https://github.com/someone" << "";
        // Empty pieces between slashes are dropped, so "//someone//site" still yields two.
        QTest::newRow("doubled slashes") << "https://github.com//someone//site" << "someone/site";
        QTest::newRow("branch view") << "https://github.com/someone/site/tree/main" << "someone/site";
        QTest::newRow(".git/") << "https://github.com/someone/site.git/" << "someone/site";
        QTest::newRow("plain http") << "http://github.com/someone/site" << "";
        // The scheme is matched exactly, in lower case, whereas the host may be written in any
        // case, as the "GitHub.COM" row shows.
        QTest::newRow("upper-case scheme") << "HTTPS://github.com/someone/site" << "";
        QTest::newRow("other host") << "https://gitlab.com/someone/site" << "";
        QTest::newRow("ssh scheme") << "ssh://git@github.com/someone/site.git" << "someone/site";
        QTest::newRow("ssh scheme with port") << "ssh://git@github.com:22/someone/site.git" << "someone/site";
        QTest::newRow("ssh scheme, scp path") << "ssh://git@github.com:someone/site.git" << "";
        QTest::newRow("https with port") << "https://github.com:443/someone/site.git" << "someone/site";
        QTest::newRow("https with user") << "https://user@github.com/someone/site.git" << "someone/site";
        QTest::newRow("upper-case host") << "https://GitHub.COM/someone/site" << "someone/site";
        QTest::newRow("query") << "https://github.com/someone/site.git?tab=readme" << "someone/site";
        QTest::newRow("fragment") << "https://github.com/someone/site#readme" << "someone/site";
        QTest::newRow("port that is no number") << "https://github.com:x/someone/site" << "";
        // The host has to match as a whole; a test for the ending "github.com" would accept this
        // one.
        QTest::newRow("scp-like on a longer host") << "git@evilgithub.com:someone/site.git" << "";
        QTest::newRow("scp-like without user") << "github.com:someone/site" << "someone/site";
    }
    void ownerAndRepo()
    {
        QFETCH(QString, address);
        QFETCH(QString, result);
        const auto pair = GitHubService::ownerAndRepo(address);
        QCOMPARE(pair ? pair->owner + '/' + pair->repo : QString(), result);
    }

    void pathSegmentsAreEncoded_data()
    {
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QByteArray>("path");
        QTest::newRow("space") << "my org" << "u" << QByteArray("/repos/my%20org/r/collaborators/u");
        // The slashes become %2F, so the name stays one path piece and can't climb out of the
        // collaborators path. The dots may remain, since "..%2F..%2Fx" is not a dot segment.
        QTest::newRow("traversal in a user name") << "o" << "../../x" << QByteArray("/repos/o/r/collaborators/..%2F..%2Fx");
        QTest::newRow("query in a user name") << "o" << "a?permission=admin" << QByteArray("/repos/o/r/collaborators/a%3Fpermission%3Dadmin");
    }
    void pathSegmentsAreEncoded()
    {
        QFETCH(QString, owner);
        QFETCH(QString, user);
        QFETCH(QByteArray, path);
        // The route is registered under the encoded path, and the recorded path is compared with
        // it below, so an address that was decoded or normalised on the way would show up here.
        m_server.on("PUT", path, FakeHttpServer::json(201, "{}"));
        QVERIFY(runTask(GitHubService::addCollaborator(owner, QStringLiteral("r"), user, token)).ok());
        QCOMPARE(m_server.requests().size(), 1);
        QCOMPARE(last().path, path);
        QCOMPARE(last().json(), (QJsonObject{{"permission", "push"}}));
    }

    // Encoding can't help when a whole piece is "." or "..": dots need no escaping in a URL, and
    // such a piece is resolved away, so a user named ".." would turn the address into one for the
    // repository itself. These names are refused with InvalidResponse, both as user and as owner.
    void dotSegmentsAreNeverSent()
    {
        for (const char* name : {"..", "."}) {
            const auto outcome = runTask(GitHubService::addCollaborator("o", "r", QLatin1String(name), token));
            QCOMPARE(failureKind(outcome), Kind::InvalidResponse);
            QCOMPARE(failureKind(runTask(GitHubService::repositoryExists(QLatin1String(name), "r", token))),
                     Kind::InvalidResponse);
        }
        // The error alone would not be enough, since it could also follow a reply; the empty
        // record proves that nothing went out.
        QVERIFY(m_server.requests().isEmpty());
    }

    // Tells no description apart from an empty one. With nullopt a default is made from the
    // repository's name, here "site", while an empty text that was given is sent as it is.
    void createRepository_data()
    {
        QTest::addColumn<std::optional<QString>>("description");
        QTest::addColumn<QString>("sent");
        QTest::newRow("none") << std::optional<QString>() << "VimboKelve backup for site";
        QTest::newRow("empty") << std::optional<QString>(QString()) << "";
        QTest::newRow("given") << std::optional<QString>("My site") << "My site";
    }
    void createRepository()
    {
        QFETCH(std::optional<QString>, description);
        QFETCH(QString, sent);
        m_server.on("POST", "/user/repos", FakeHttpServer::json(201, R"({"clone_url":"https:\/\/github.com/me/site.git"})"));
        const auto outcome = runTask(GitHubService::createRepository("site", token, description));
        QCOMPARE(outcome.value.value(), QStringLiteral("https://github.com/me/site.git"));
        // The whole object is compared, so an extra or missing key fails. New repositories are
        // asked for as private, and auto_init false keeps GitHub from making a first commit.
        QCOMPARE(last().json(), (QJsonObject{{"name", "site"}, {"private", true}, {"auto_init", false}, {"description", sent}}));
    }

    void createRepositoryErrors()
    {
        // A 201 is not enough by itself: without clone_url there is nothing to return, so the call
        // fails with InvalidResponse.
        m_server.on("POST", "/user/repos", FakeHttpServer::json(201, R"({"html_url":"x"})"));
        QCOMPARE(failureKind(runTask(GitHubService::createRepository("site", token))), Kind::InvalidResponse);
        // Registering the same method and path again has to replace the earlier reply. Other slots
        // swap answers in mid-test in the same way.
        m_server.on("POST", "/user/repos",
                    FakeHttpServer::json(422, R"({"message":"Repository creation failed.","errors":[{"message":"name already exists on this account"}]})"));
        QCOMPARE(failureKind(runTask(GitHubService::createRepository("site", token))), Kind::RepoAlreadyExists);
    }

    void repositoryExists()
    {
        // The status alone answers the question; the body isn't parsed, so text that is no JSON
        // does no harm.
        m_server.on("GET", "/repos/o/r", FakeHttpServer::json(200, "not even JSON"));
        QCOMPARE(runTask(GitHubService::repositoryExists("o", "r", token)).value, true);
        m_server.on("GET", "/repos/o/r", FakeHttpServer::json(404, R"({"message":"Not Found"})"));
        QCOMPARE(runTask(GitHubService::repositoryExists("o", "r", token)).value, false);
        // Only 404 means "no". A refused token stays an error, so it can't pass for a missing
        // repository.
        m_server.on("GET", "/repos/o/r", FakeHttpServer::json(401, "{}"));
        QCOMPARE(failureKind(runTask(GitHubService::repositoryExists("o", "r", token))), Kind::InvalidToken);
    }

    void repositoryReads()
    {
        // Null and a topic list of numbers both end as empty values, so the details can be read
        // without an error.
        m_server.on("GET", "/repos/o/r", FakeHttpServer::json(200, R"({"description":null,"topics":[1,2]})"));
        const auto details = runTask(GitHubService::fetchRepoDetails("o", "r", token));
        QCOMPARE(details.value.value(), (RepoDetails{QString(), QString(), {}}));
        // This reply has no "private" field, and its absence counts as private, so an incomplete
        // answer doesn't make a repository look public.
        QCOMPARE(runTask(GitHubService::isRepositoryPrivate("o", "r", token)).value, true);

        m_server.on("GET", "/repos/o/r",
                    FakeHttpServer::json(200, R"({"description":"D","homepage":"https:\/\/h","topics":["a","b"],"private":false})"));
        QCOMPARE(runTask(GitHubService::fetchRepoDetails("o", "r", token)).value.value(),
                 (RepoDetails{"D", "https://h", {"a", "b"}}));
        QCOMPARE(runTask(GitHubService::isRepositoryPrivate("o", "r", token)).value, false);

        m_server.on("GET", "/repos/o/r", FakeHttpServer::json(200, "[]"));
        QCOMPARE(failureKind(runTask(GitHubService::fetchRepoDetails("o", "r", token))), Kind::InvalidResponse);
        QCOMPARE(failureKind(runTask(GitHubService::isRepositoryPrivate("o", "r", token))), Kind::InvalidResponse);
    }

    void updateRepoDetails()
    {
        m_server.on("PATCH", "/repos/o/r", FakeHttpServer::json(200, "{}"));
        m_server.on("PUT", "/repos/o/r/topics", FakeHttpServer::json(200, "{}"));
        // Given plain RepoDetails, the call sends everything in two steps: a PATCH for description
        // and homepage, then a PUT for the topics, which have their own address. Empty values are
        // sent as such, because leaving them out would not clear them.
        QVERIFY(runTask(GitHubService::updateRepoDetails("o", "r", RepoDetails{"", "", {}}, token)).ok());
        QCOMPARE(m_server.requests().size(), 2);
        QCOMPARE(m_server.requests()[0].json(), (QJsonObject{{"description", ""}, {"homepage", ""}}));
        QCOMPARE(m_server.requests()[1].json(), (QJsonObject{{"names", QJsonArray()}}));

        m_server.clearRequests();
        // The PUT route from above is still registered, so the single request counted below shows
        // that the failed PATCH stopped the work, not that the topics had nowhere to go.
        m_server.on("PATCH", "/repos/o/r", FakeHttpServer::json(403, "{}"));
        QCOMPARE(failureKind(runTask(GitHubService::updateRepoDetails("o", "r", RepoDetails{"d", "", {"t"}}, token))),
                 Kind::InsufficientScope);
        QCOMPARE(m_server.requests().size(), 1);

        m_server.on("PATCH", "/repos/o/r", FakeHttpServer::json(200, "{}"));
        QVERIFY(runTask(GitHubService::setRepositoryPrivate("o", "r", false, token)).ok());
        QCOMPARE(last().json(), (QJsonObject{{"private", false}}));
    }

    // Covers the overload that takes a RepoDetailsChange, where only the fields that differ
    // between the loaded and the wanted details are sent.
    void updateSendsOnlyChangedParts_data()
    {
        QTest::addColumn<RepoDetails>("wanted");
        QTest::addColumn<QByteArrayList>("sent"); // method, path and body of each request
        // Has to equal the value of the same name in the test slot, since the expected requests
        // are worked out from the difference to it.
        const RepoDetails loaded{"Old", "https://old", {"web"}};
        // No difference means no request at all, and the task still counts as successful.
        QTest::newRow("nothing changed") << loaded << QByteArrayList();
        QTest::newRow("description only")
            << RepoDetails{"New", "https://old", {"web"}}
            << QByteArrayList{R"(PATCH /repos/o/r {"description":"New"})"};
        // The homepage is cleared by sending it empty, and the unchanged description is left out.
        // The topics go as a complete list, with "photo album" already in the form "photo-album".
        QTest::newRow("homepage cleared and topics")
            << RepoDetails{"Old", "", {"web", "photo album"}}
            << QByteArrayList{R"(PATCH /repos/o/r {"homepage":""})",
                              R"(PUT /repos/o/r/topics {"names":["web","photo-album"]})"};
        QTest::newRow("every topic removed")
            << RepoDetails{"Old", "https://old", {}} << QByteArrayList{R"(PUT /repos/o/r/topics {"names":[]})"};
    }

    void updateSendsOnlyChangedParts()
    {
        QFETCH(RepoDetails, wanted);
        QFETCH(QByteArrayList, sent);
        m_server.on("PATCH", "/repos/o/r", FakeHttpServer::json(200, "{}"));
        m_server.on("PUT", "/repos/o/r/topics", FakeHttpServer::json(200, "{}"));
        const RepoDetails loaded{"Old", "https://old", {"web"}};
        QVERIFY(runTask(GitHubService::updateRepoDetails("o", "r", RepoDetailsChange::between(loaded, wanted), token)).ok());
        QByteArrayList requests;
        // Each request becomes one line with method, path and compact body, so a single comparison
        // covers the number, order and content of the requests.
        for (const auto& request : m_server.requests())
            requests << request.method + ' ' + request.path + ' ' + QJsonDocument(request.json()).toJson(QJsonDocument::Compact);
        QCOMPARE(requests, sent);
    }

    void changedPartsStopAtTheFirstFailure()
    {
        m_server.on("PATCH", "/repos/o/r", FakeHttpServer::json(422, R"({"message":"Validation failed"})"));
        // Both the description and the topics differ, so two requests would be due; the count of 1
        // shows that the PUT isn't tried after the refused PATCH.
        const RepoDetailsChange change = RepoDetailsChange::between({"a", "", {}}, {"b", "", {"x"}});
        QCOMPARE(failureKind(runTask(GitHubService::updateRepoDetails("o", "r", change, token))), Kind::ApiError);
        QCOMPARE(m_server.requests().size(), 1);
    }

    // A topic GitHub refuses even so is told in plain words, naming what was sent.
    void refusedTopicsAreSaidPlainly()
    {
        // The reply gives only a general message and a code, which would not tell the user what to
        // change.
        m_server.on("PUT", "/repos/o/r/topics",
                    FakeHttpServer::json(422, R"({"message":"Validation Failed","errors":[{"code":"invalid"}]})"));
        const auto outcome = runTask(GitHubService::setTopics("o", "r", {"Photo Album"}, token));
        const auto error = outcome.errorAs<GitHubError>();
        QVERIFY(error.has_value());
        QCOMPARE(error->kind(), Kind::ApiError);
        // The kind remains ApiError; only the description is specific to topics. It names
        // "photo-album", the form that was sent, although "Photo Album" was passed in.
        QCOMPARE(error->errorDescription(),
                 QString::fromUtf16(u"GitHub didn’t accept the topics photo-album. A topic is lower-case words joined "
                                    u"by hyphens, such as “photo-album”, at most 50 characters."));
    }

    // Expected results of turning typed text into topics: split at commas, put each entry into
    // lower-case words joined by hyphens, and drop entries that end up empty.
    void topicList_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("topics");
        QTest::newRow("spaces, an empty entry and a final comma") << "Web , , Photo Album ," << QStringList{"web", "photo-album"};
        // Repeats are found after the conversion, so "B" becomes "b" and is dropped as already
        // present. The first occurrence keeps its place, and the list isn't sorted.
        QTest::newRow("order kept, a repeat dropped") << "\tb,a\t,B" << QStringList{"b", "a"};
        // A run of other characters becomes one hyphen, and hyphens at the ends are removed:
        // "Node.js" gives "node-js", "C++" gives "c" and "--x--" gives "x".
        QTest::newRow("line breaks and punctuation part words") << "a\nb, Node.js,  C++ , --x--" << QStringList{"a-b", "node-js", "c", "x"};
        QTest::newRow("accents come off, other scripts leave nothing") << "Café au lait, 日本" << QStringList{"cafe-au-lait"};
        // The first entry becomes 49 letters, a hyphen and "b", 51 characters in all. Cutting at
        // 50 leaves the hyphen last, and removing it gives 49. The second is simply cut from 60 to
        // 50.
        QTest::newRow("cut at 50, no hyphen at the end") << QString(49, u'a') + " b," + QString(60, u'c')
                                                         << QStringList{QString(49, u'a'), QString(50, u'c')};
        QTest::newRow("blank") << "  ,  " << QStringList();
    }

    void topicList()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, topics);
        QCOMPARE(GitHubService::topicList(text), topics);
    }

    void forkWaitsBeforeReturning()
    {
        // The delay belongs to the service and not to one call, so it is set back at the end of
        // the slot. 300 ms is short enough for a test and long enough to measure.
        GitHubService::setForkSettleDelay(300ms);
        m_server.on("POST", "/repos/o/r/forks", FakeHttpServer::json(202, R"({"clone_url":"https:\/\/github.com/me/r.git"})"));
        QElapsedTimer clock;
        clock.start();
        const auto outcome = runTask(GitHubService::forkRepository("o", "r", token));
        // GitHub answers a fork request with 202 and goes on copying, so the address must not be
        // handed out at once. Only the lower bound is checked, as the request itself adds time of
        // its own.
        QVERIFY(clock.elapsed() >= 300);
        QCOMPARE(outcome.value.value(), QStringLiteral("https://github.com/me/r.git"));
        QCOMPARE(last().body, QByteArray("{}"));
        GitHubService::setForkSettleDelay(3000ms);
    }

    void collaborators()
    {
        // Routes include the query, so this one answers only when exactly these paging values are
        // asked for.
        m_server.on("GET", "/repos/o/r/collaborators?per_page=100&page=1",
                    FakeHttpServer::json(200, R"([{"login":"a","avatar_url":"https:\/\/x/a","permissions":{"admin":true}},{"avatar_url":"https:\/\/x/none"},{"login":"b"},{"login":"c","permissions":{"admin":"yes"}}])"));
        const auto list = runTask(GitHubService::fetchCollaborators("o", "r", token)).value.value();
        // The element without a login is gone. "b" has no permissions and "c" has "yes" in place
        // of true, so neither is an owner, and missing avatars stay empty.
        QCOMPARE(list, (QList<GitHubCollaborator>{{"a", "https://x/a", true}, {"b", std::nullopt, false}, {"c", std::nullopt, false}}));
        QCOMPARE(m_server.requests().size(), 1); // a page that isn't full is the last
        m_server.on("GET", "/repos/o/r/collaborators?per_page=100&page=1", FakeHttpServer::json(200, R"({"login":"a"})"));
        QCOMPARE(failureKind(runTask(GitHubService::fetchCollaborators("o", "r", token))), Kind::InvalidResponse);
    }

    // Every page is read, in order, until one is not full; the number of pages is bounded.
    void collaboratorsOnSeveralPages()
    {
        // Builds a page of count people with running numbers, so page(100, 100) holds p100 to p199
        // and a skipped, repeated or misplaced page would show in the result.
        const auto page = [](int first, int count) {
            QJsonArray people;
            for (int i = first; i < first + count; ++i)
                people.append(QJsonObject{{"login", QStringLiteral("p%1").arg(i)}});
            return FakeHttpServer::json(200, QJsonDocument(people).toJson());
        };
        m_server.on("GET", "/repos/o/r/collaborators?per_page=100&page=1", page(0, 100));
        m_server.on("GET", "/repos/o/r/collaborators?per_page=100&page=2", page(100, 100));
        m_server.on("GET", "/repos/o/r/collaborators?per_page=100&page=3", page(200, 7));
        const auto list = runTask(GitHubService::fetchCollaborators("o", "r", token)).value.value();
        // 100 + 100 + 7 people make 207. Counting starts at p0, so the last one is p206.
        QCOMPARE(list.size(), 207);
        QCOMPARE(list.last().login, QStringLiteral("p206"));
        QCOMPARE(m_server.requests().size(), 3);

        m_server.clearRequests();
        m_server.clearRoutes();
        // One full page more than the limit is on offer, so nothing but the limit itself can end
        // the reading.
        for (int n = 1; n <= GitHubService::collaboratorPageLimit + 1; ++n)
            m_server.on("GET", "/repos/o/r/collaborators?per_page=100&page=" + QByteArray::number(n), page(n * 100, 100));
        const auto bounded = runTask(GitHubService::fetchCollaborators("o", "r", token)).value.value();
        // Reaching the limit is no error: the people read so far are returned, and the list
        // doesn't say that more exist.
        QCOMPARE(bounded.size(), GitHubService::collaboratorPageLimit * 100);
        QCOMPARE(m_server.requests().size(), GitHubService::collaboratorPageLimit);
    }

    // The status tells the two cases apart: 201 means an invitation was sent and gives true, 204
    // means the person already had access and gives false. Both are successes.
    void invitationOrAlreadyThere()
    {
        m_server.on("PUT", "/repos/o/r/collaborators/new-person", FakeHttpServer::json(201, "{}"));
        m_server.on("PUT", "/repos/o/r/collaborators/member", FakeHttpServer::Reply{204, {}, {}, false});
        QCOMPARE(runTask(GitHubService::addCollaborator("o", "r", "new-person", token)).value.value(), true);
        QCOMPARE(runTask(GitHubService::addCollaborator("o", "r", "member", token)).value.value(), false);
    }

    // A valid login has 1 to 39 ASCII letters or digits, with single hyphens allowed only between
    // them; the rows with 39 and 40 characters mark the upper limit.
    void loginRule_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << "octo" << true;
        QTest::newRow("hyphen inside") << "octo-cat9" << true;
        QTest::newRow("39 characters") << QString(39, u'a') << true;
        QTest::newRow("40 characters") << QString(40, u'a') << false;
        QTest::newRow("leading hyphen") << "-octo" << false;
        QTest::newRow("trailing hyphen") << "octo-" << false;
        QTest::newRow("double hyphen") << "oc--to" << false;
        QTest::newRow("slash") << "octo/../../user" << false;
        QTest::newRow("query") << "a?x=1" << false;
        QTest::newRow("at sign") << "@octo" << false;
        QTest::newRow("space") << "oc to" << false;
        QTest::newRow("empty") << "" << false;
        // These are full-width letters, which Unicode also classes as letters, so the rule has to
        // test for ASCII and not for letters in general.
        QTest::newRow("non-ASCII") << QString::fromUtf16(u"ｏｃｔｏ") << false;
    }

    void loginRule()
    {
        QFETCH(QString, login);
        QFETCH(bool, valid);
        QCOMPARE(GitHubService::isValidLogin(login), valid);
    }

    void openPullRequests()
    {
        const QByteArray full = R"({"number":7,"title":"T","body":null,"user":{"login":"u","avatar_url":"https:\/\/a"},"head":{"ref":"idea/x"},"base":{"ref":"main"},"state":"open","created_at":"2024-05-01T10:00:00.250Z","html_url":"https:\/\/h/7"})";
        // Of six elements, numbers 7, 11 and 12 survive; 8 has no user, 9 no head and 10 no date.
        // A date that is present but unreadable, as in number 11, does not lead to skipping.
        m_server.on("GET", "/repos/o/r/pulls?state=open&sort=updated&direction=desc&per_page=100&page=1",
                    FakeHttpServer::json(200, "[" + full
                                                  + R"(,{"number":8,"title":"no user","user":null,"head":{"ref":"a"},"base":{"ref":"b"},"state":"open","created_at":"2024-05-01T10:00:00Z"})"
                                                  + R"(,{"number":9,"title":"no head","user":{"login":"u"},"base":{"ref":"b"},"state":"open","created_at":"2024-05-01T10:00:00Z"})"
                                                  + R"(,{"number":10,"title":"no date","user":{"login":"u"},"head":{"ref":"a"},"base":{"ref":"b"},"state":"open"})"
                                                  + R"(,{"number":11,"title":"bad date","user":{"login":"u"},"head":{"ref":"a"},"base":{"ref":"b"},"state":"open","created_at":"yesterday"})"
                                                  + R"(,{"number":12,"title":"plain date","user":{"login":"u"},"head":{"ref":"a"},"base":{"ref":"b"},"state":"open","created_at":"2024-05-01T12:00:00+02:00"})"
                                                  + "]"));
        // Taken before the call, with a second to spare, as the lower bound for a date that is
        // filled in with the current time.
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
        const auto list = runTask(GitHubService::fetchPullRequests("o", "r", token)).value.value();
        QCOMPARE(list.size(), 3);
        const PullRequest& first = list[0];
        QCOMPARE(first.number, 7);
        QCOMPARE(first.body, std::nullopt);
        QCOMPARE(first.authorLogin, QStringLiteral("u"));
        QCOMPARE(first.authorAvatarURL, QStringLiteral("https://a"));
        QCOMPARE(first.branchName, QStringLiteral("idea/x"));
        QCOMPARE(first.baseBranch, QStringLiteral("main"));
        // The fraction ".250" has to survive as 250 milliseconds.
        QCOMPARE(first.createdAt, QDateTime(QDate(2024, 5, 1), QTime(10, 0, 0, 250), Qt::UTC));
        QCOMPARE(first.htmlURL, QStringLiteral("https://h/7"));
        // The list reply carries no counts of files or lines, so these fields stay at 0 and say
        // nothing about the size of the change.
        QCOMPARE(first.fileCount + first.additions + first.deletions, 0);
        // "yesterday" can't be read as a date, so the current time takes its place.
        QCOMPARE(list[1].number, 11);
        QVERIFY(list[1].createdAt >= before);
        // 12:00 at +02:00 is 10:00 in UTC; the offset is applied, not cut off.
        QCOMPARE(list[2].createdAt, QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC));

        m_server.on("GET", "/repos/o/r/pulls?state=open&sort=updated&direction=desc&per_page=100&page=1", FakeHttpServer::json(200, "{}"));
        QCOMPARE(failureKind(runTask(GitHubService::fetchPullRequests("o", "r", token))), Kind::UnexpectedResponse);
    }

    // Whose repository a pull request's work lives in: none for this one, the head's owner for a fork.
    void forkOwner_data()
    {
        // Each value is a fragment of JSON, not a whole object: it starts with the value of
        // "head", goes on with "base", and the test slot adds what comes before and after it.
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<std::optional<QString>>("owner");
        const QByteArray base = R"("base":{"ref":"main","repo":{"full_name":"ann/site"}})";
        QTest::newRow("same repository") << R"({"ref":"x","repo":{"full_name":"ann/site","owner":{"login":"ann"}}},)" + base
                                         << std::optional<QString>();
        // The full names are compared without regard to case, so "Ann/Site" is the same repository
        // as "ann/site" and there is no fork owner.
        QTest::newRow("same, other case") << R"({"ref":"x","repo":{"full_name":"Ann/Site"}},)" + base << std::optional<QString>();
        QTest::newRow("fork") << R"({"ref":"main","repo":{"full_name":"lee/site","owner":{"login":"lee"}}},)" + base
                              << std::optional<QString>(QStringLiteral("lee"));
        // With no owner object, the part of full_name before the slash serves, here "lee".
        QTest::newRow("fork without owner") << R"({"ref":"main","repo":{"full_name":"lee/site"}},)" + base
                                            << std::optional<QString>(QStringLiteral("lee"));
        // Once a fork is deleted its repository is null, and the user given in the head is the
        // remaining source for the owner.
        QTest::newRow("deleted fork") << R"({"ref":"main","repo":null,"user":{"login":"lee"}},)" + base
                                      << std::optional<QString>(QStringLiteral("lee"));
        QTest::newRow("no repository given") << QByteArray(R"({"ref":"x"},"base":{"ref":"main"})") << std::optional<QString>();
    }
    void forkOwner()
    {
        QFETCH(QByteArray, head);
        QFETCH(std::optional<QString>, owner);
        // The author is "kim", a name no row expects, so taking the fork's owner from the author
        // would be noticed.
        const QByteArray body = R"({"number":7,"title":"T","user":{"login":"kim"},"state":"open","created_at":"2024-05-01T10:00:00Z","head":)" + head + "}";
        QCOMPARE(GitHubService::parsePullRequest(body).forkOwner, owner);
        // Both parsers have to agree on the owner. The summary parser skips incomplete elements by
        // returning nothing, which is why the body above includes a user, a state and a date.
        QCOMPARE(GitHubService::parsePullRequestSummary(QJsonDocument::fromJson(body).object())->forkOwner, owner);
    }

    void createdPullRequest()
    {
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
        // Unlike an element of the list, a single pull request needs only its number. The rest is
        // filled in: state "open", an empty title, no body and the current time.
        const PullRequest pr = GitHubService::parsePullRequest(R"({"number":3})");
        QCOMPARE(pr.number, 3);
        QCOMPARE(pr.state, QStringLiteral("open"));
        QCOMPARE(pr.title, QString());
        QCOMPARE(pr.body, std::nullopt);
        QVERIFY(pr.createdAt >= before);
        QCOMPARE(GitHubService::parsePullRequest(R"({"number":3,"created_at":"2024-01-02T03:04:05Z","state":"closed"})").createdAt,
                 QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC));
        // The number must be a whole number that fits an int. 2147483648 is one more than the
        // largest 32-bit value, 1e19 goes beyond 64 bits as well, and 3.5 must not be rounded.
        for (const QByteArray& body : {QByteArray(R"({"title":"x"})"), QByteArray(R"({"number":"3"})"), QByteArray("[1]"),
                                       QByteArray(R"({"number":1e19})"), QByteArray(R"({"number":-1e19})"),
                                       QByteArray(R"({"number":2147483648})"), QByteArray(R"({"number":3.5})")}) {
            try {
                GitHubService::parsePullRequest(body);
                QFAIL("no error");
            } catch (const GitHubError& e) {
                QCOMPARE(e.kind(), Kind::InvalidResponse);
            }
        }
        QVERIFY_THROWS_EXCEPTION(JSONError, GitHubService::parsePullRequest("{"));
    }

    void branchesAndFiles()
    {
        m_server.on("GET", "/repos/o/r/branches?per_page=100", FakeHttpServer::json(200, R"([{"name":"main"},{"x":1},{"name":"idea/a"}])"));
        QCOMPARE(runTask(GitHubService::fetchBranches("o", "r", token)).value.value(), (QStringList{"main", "idea/a"}));
        // An object where a list belongs counts as "no branches" and succeeds, whereas the file
        // list below reports the same mistake as UnexpectedResponse.
        m_server.on("GET", "/repos/o/r/branches?per_page=100", FakeHttpServer::json(200, R"({"name":"main"})"));
        QCOMPARE(runTask(GitHubService::fetchBranches("o", "r", token)).value.value(), QStringList());

        // A missing count is read as 0, so b.txt is kept, while c.txt lacks its status and is left
        // out.
        m_server.on("GET", "/repos/o/r/pulls/42/files?per_page=100&page=1",
                    FakeHttpServer::json(200, R"([{"filename":"a.txt","status":"added","additions":3,"deletions":1},{"filename":"b.txt","status":"modified"},{"filename":"c.txt"}])"));
        QCOMPARE(runTask(GitHubService::fetchPullRequestFiles("o", "r", 42, token)).value.value(),
                 (QList<PRFile>{{"a.txt", "added", 3, 1}, {"b.txt", "modified", 0, 0}}));
        m_server.on("GET", "/repos/o/r/pulls/42/files?per_page=100&page=1", FakeHttpServer::json(200, "{}"));
        QCOMPARE(failureKind(runTask(GitHubService::fetchPullRequestFiles("o", "r", 42, token))), Kind::UnexpectedResponse);
    }

    void mergeAndClose()
    {
        m_server.on("PUT", "/repos/o/r/pulls/42/merge", FakeHttpServer::json(200, "{}"));
        m_server.on("PATCH", "/repos/o/r/pulls/42", FakeHttpServer::json(200, "{}"));
        QVERIFY(runTask(GitHubService::mergePullRequest("o", "r", 42, token)).ok());
        QCOMPARE(last().json(), (QJsonObject{{"merge_method", "merge"}}));
        QVERIFY(runTask(GitHubService::closePullRequest("o", "r", 42, token)).ok());
        QCOMPARE(last().json(), (QJsonObject{{"state", "closed"}}));
        // A refusal with the host's reason is that refusal, never a network failure.
        m_server.on("PUT", "/repos/o/r/pulls/42/merge", FakeHttpServer::json(405, R"({"message":"Pull Request is not mergeable"})"));
        const auto refused = runTask(GitHubService::mergePullRequest("o", "r", 42, token));
        QCOMPARE(int(refused.errorAs<GitHubError>()->kind()), int(GitHubError::Kind::ApiError));
        // "Pull Request is not mergeable" is recognised and replaced by the service's own
        // sentence.
        QCOMPARE(userFacingMessage(*refused.errorAs<GitHubError>()), GitHubService::notMergeableSentence);
        // For a merge, a 409 with a message means that the branch moved on in the meantime. The
        // general table above turns a 409 into NetworkError, so merging has to treat refusals
        // separately.
        m_server.on("PUT", "/repos/o/r/pulls/42/merge", FakeHttpServer::json(409, R"({"message":"Head branch was modified. Review and try the merge again."})"));
        QCOMPARE(userFacingMessage(*runTask(GitHubService::mergePullRequest("o", "r", 42, token)).errorAs<GitHubError>()),
                 GitHubService::changedMeanwhileSentence);
        // A rule of the repository is told in GitHub's words, as GitHub's.
        m_server.on("PUT", "/repos/o/r/pulls/42/merge", FakeHttpServer::json(405, R"({"message":"At least 1 approving review is required."})"));
        QCOMPARE(userFacingMessage(*runTask(GitHubService::mergePullRequest("o", "r", 42, token)).errorAs<GitHubError>()),
                 QString::fromUtf16(u"GitHub says “At least 1 approving review is required.”"));
        // With no message in the reply there is nothing to quote, and the text falls back to the
        // bare status.
        m_server.on("PUT", "/repos/o/r/pulls/42/merge", FakeHttpServer::json(405, "{}"));
        QCOMPARE(runTask(GitHubService::mergePullRequest("o", "r", 42, token)).errorAs<GitHubError>()->text(), QStringLiteral("HTTP 405"));
    }
};

// Starts the tests with a QCoreApplication, so the event loop is there for the network but no
// display is needed. The moc file is included afterwards because the Q_OBJECT class is defined in
// this source file and not in a header.
QTEST_GUILESS_MAIN(GitHubServiceTest)
#include "test_githubservice.moc"
