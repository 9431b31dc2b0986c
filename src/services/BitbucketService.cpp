/*
 * Turns Bitbucket REST calls into plain values: it builds paths, sends requests with the caller's
 * token, maps status codes to BitbucketError and reads JSON replies. A fetch function passes its
 * path through authenticatedGet and authorizedRequest to request, which sends and validates, then
 * hands the returned body to a parse function. No state is kept between calls, so validate and the
 * parse functions also work alone on a ready response or body.
 */
#include "services/BitbucketService.h"

#include "git/GitRemote.h"
#include "platform/Endpoints.h"
#include "services/HttpClient.h"

#include <QJsonDocument>

// Only EndpointGone, NetworkError and ApiError show m_text; the other kinds have fixed wording.
// The switch has no default, which lets a compiler warn when a new Kind lacks a case.
QString BitbucketError::errorDescription() const
{
    switch (m_kind) {
    case Kind::EndpointGone: {
        QString text = QStringLiteral("Bitbucket retired this connection method. This usually means your workspace "
                                      "requires SSO sign-in for API access, or the token type isn\u2019t accepted "
                                      "here.");
        // A 410 may come without a message, and then no empty brackets are shown.
        if (!m_text.isEmpty())
            text += QStringLiteral(" (") + m_text + QLatin1Char(')');
        return text;
    }
    case Kind::NetworkError: return QStringLiteral("Network error: ") + m_text;
    case Kind::ApiError: return m_text;
    case Kind::InvalidToken:
        return QStringLiteral("Couldn\u2019t sign in to Bitbucket. Make sure the access key was copied correctly and "
                              "hasn\u2019t expired.");
    case Kind::InsufficientScope:
        return QStringLiteral("This token is missing scopes. Tick read:user:bitbucket, read:workspace:bitbucket, "
                              "read:repository:bitbucket, and write:repository:bitbucket when creating it.");
    case Kind::NotFound: return QStringLiteral("Couldn\u2019t find that on Bitbucket.");
    case Kind::RepoAlreadyExists: return QStringLiteral("A project with this name already exists on Bitbucket.");
    case Kind::InvalidResponse: return QStringLiteral("Bitbucket sent back an unexpected response.");
    case Kind::ServerError: return QStringLiteral("Bitbucket is temporarily unavailable. Please try again later.");
    }
    return {};
}

namespace BitbucketService {
namespace {

// A missing key and a value of another type both give nothing, while an empty string counts as
// present. Callers rely on this to choose between failing and a default.
std::optional<QString> text(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

// The text at the end of a path of nested objects; absent when any step is missing or of another type.
std::optional<QString> textAt(const QJsonObject& object, std::initializer_list<const char*> path)
{
    QJsonValue value(object);
    for (const char* step : path) {
        // Checked before each descent, because toObject on another type quietly gives an empty
        // object. With {"error":"x"} and the path error, message, the first step yields the string
        // "x" and the second stops here.
        if (!value.isObject())
            return std::nullopt;
        value = value.toObject().value(QLatin1String(step));
    }
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

// The Basic form carries the token in a reusable form: it goes to the configured API host only.
bool isApiHost(const QUrl& url)
{
    const QUrl api(Endpoints::bitbucketApiBase());
    // An empty host is refused first, since two addresses without a host would otherwise match.
    // port() is -1 when none is written, so an explicit port does not match a base address without
    // one.
    return !api.host().isEmpty() && url.host().compare(api.host(), Qt::CaseInsensitive) == 0
        && url.port() == api.port() && url.scheme() == api.scheme();
}

} // namespace

QString repositoryPath(const QString& workspace, const QString& repo)
{
    return QStringLiteral("/repositories/") + Http::pathSegment(workspace) + QLatin1Char('/') + Http::pathSegment(repo);
}

// `authorization` is the complete header value, scheme word included, so the same function serves
// the Bearer and the Basic form.
QCoro::Task<QByteArray> request(QByteArray method, QString path, std::optional<QJsonObject> body,
                                QString authorization)
{
    const auto url = Http::makeUrl(Endpoints::bitbucketApiBase(), path);
    if (!url)
        throw BitbucketError::invalidResponse();
    Http::Request request;
    request.method = method;
    request.url = *url;
    request.headers = {{"Authorization", authorization.toUtf8()}, {"Accept", "application/json"}};
    if (body) {
        request.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
        request.body = QJsonDocument(*body).toJson(QJsonDocument::Compact);
    }
    // The result leaves the try block in one of two optionals: `response` on success, `failure` on
    // a URLError. Other exceptions pass through unchanged, and `response` is certainly set once
    // the failure check is behind.
    std::optional<Http::Response> response;
    std::optional<QString> failure;
    try {
        response = co_await Http::send(std::move(request));
    } catch (const URLError& error) {
        failure = error.errorDescription();
    }
    if (failure)
        throw BitbucketError::networkError(*failure);
    validate(*response);
    co_return response->body;
}

QString basicAuthorization(const QString& token)
{
    // The token takes the password place behind a fixed user name. Base64 output is plain ASCII,
    // so fromLatin1 loses nothing.
    return QStringLiteral("Basic ")
        + QString::fromLatin1((QByteArrayLiteral("x-bitbucket-api-token-auth:") + token.toUtf8()).toBase64());
}

QCoro::Task<QByteArray> authorizedRequest(QByteArray method, QString path, std::optional<QJsonObject> body,
                                          QString token)
{
    // C++ forbids co_await inside a catch handler, so the handler only records the 401 and the
    // second attempt runs after it.
    bool unauthorized = false;
    try {
        // Awaiting here, inside the try, is what lets the handler below see the failure. The
        // arguments are copied, not moved, because the second attempt needs them again.
        co_return co_await request(method, path, body, QStringLiteral("Bearer ") + token);
    } catch (const BitbucketError& error) {
        // Only a 401 leads to another attempt; a missing scope or an unknown path would not change
        // with the other header form.
        if (error.kind() != BitbucketError::Kind::InvalidToken)
            throw;
        unauthorized = true;
    }
    const auto url = Http::makeUrl(Endpoints::bitbucketApiBase(), path);
    if (!unauthorized || !url || !isApiHost(*url))
        throw BitbucketError::invalidToken();
    co_return co_await request(method, path, body, basicAuthorization(token));
}

QCoro::Task<QByteArray> authenticatedGet(QString path, QString token)
{
    // Not a coroutine itself: it hands on the task of authorizedRequest, whose by-value parameters
    // keep the moved strings alive while it is suspended.
    return authorizedRequest("GET", std::move(path), std::nullopt, std::move(token));
}

void validate(const Http::Response& response)
{
    const int status = response.status;
    if (status >= 200 && status <= 299)
        return;
    const std::optional<QString> message = errorMessage(response.body);
    switch (status) {
    case 400: {
        // Status 400 covers both name clashes and other bad input, so the message text decides,
        // ignoring case. "Repository name is already taken" becomes RepoAlreadyExists; a message
        // with neither phrase is passed on as ApiError.
        const QString lower = message.value_or(QString()).toLower();
        if (lower.contains(QLatin1String("already exists")) || lower.contains(QLatin1String("name is already")))
            throw BitbucketError::repoAlreadyExists();
        throw BitbucketError::apiError(message.value_or(QStringLiteral("Validation failed")));
    }
    // authorizedRequest depends on this mapping: InvalidToken is the one kind that starts its
    // second attempt.
    case 401: throw BitbucketError::invalidToken();
    case 403: throw BitbucketError::insufficientScope();
    case 404: throw BitbucketError::notFound();
    case 409: throw BitbucketError::apiError(message.value_or(QStringLiteral("That already exists.")));
    case 410: throw BitbucketError::endpointGone(message);
    case 429: throw BitbucketError::networkError(QStringLiteral("Rate limited. Please try again later."));
    default: break;
    }
    if (status >= 500 && status <= 599)
        throw BitbucketError::serverError();
    QString text = QStringLiteral("HTTP %1").arg(status);
    if (message && !message->isEmpty())
        text += QStringLiteral(" \u2014 ") + *message;
    throw BitbucketError::networkError(text);
}

std::optional<QString> errorMessage(const QByteArray& body)
{
    // Uses fromJson instead of Http::parseJson, which throws on bodies that are not JSON. An HTML
    // error page thus yields no message, and validate still reports the status.
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (!doc.isObject())
        return std::nullopt;
    if (auto inner = textAt(doc.object(), {"error", "message"}))
        return inner;
    return text(doc.object(), "message");
}

BitbucketWorkspace parseWorkspace(const QByteArray& body)
{
    // toObject gives an empty object for any other JSON type, so both fields can be read before
    // the shape is checked.
    const QJsonValue value = Http::parseJson(body);
    const auto replySlug = text(value.toObject(), "slug");
    const auto name = text(value.toObject(), "name");
    if (!value.isObject() || !replySlug || !name)
        throw BitbucketError::invalidResponse();
    // The permission is a fixed value and is not read from the reply.
    return BitbucketWorkspace{*replySlug, *name, QStringLiteral("member")};
}

QCoro::Task<BitbucketWorkspace> fetchWorkspace(QString slug, QString token)
{
    co_return parseWorkspace(
        co_await authenticatedGet(QStringLiteral("/workspaces/") + Http::pathSegment(slug), std::move(token)));
}

QStringList parseBranchNames(const QByteArray& body)
{
    const QJsonValue values = Http::parseJson(body).toObject().value(QLatin1String("values"));
    QStringList names;
    if (!values.isArray())
        return names;
    // One element that is not an object discards the whole listing, whereas an object without a
    // text name is merely skipped below. So [{"name":"main"},{}] gives main, and
    // [{"name":"main"},5] gives an empty list.
    for (const QJsonValue& element : values.toArray())
        if (!element.isObject())
            return {};
    for (const QJsonValue& element : values.toArray())
        if (auto name = text(element.toObject(), "name"))
            names.append(*name);
    return names;
}

QCoro::Task<QStringList> fetchBranches(QString workspace, QString repo, QString token)
{
    // The query is added after repositoryPath has encoded the names, so its own "?" and "=" stay
    // as written.
    co_return parseBranchNames(co_await authenticatedGet(
        repositoryPath(workspace, repo) + QStringLiteral("/refs/branches?pagelen=100"), std::move(token)));
}

PullRequest parsePullRequest(const QByteArray& body)
{
    const QJsonValue value = Http::parseJson(body);
    const QJsonObject object = value.toObject();
    // The id is the only required field. Title, author and branch names fall back to empty text,
    // while the description and the web link stay absent.
    const std::optional<int> id = Http::wholeNumber(object.value(QLatin1String("id")));
    if (!value.isObject() || !id)
        throw BitbucketError::invalidResponse();
    PullRequest pr;
    pr.number = *id;
    pr.title = text(object, "title").value_or(QString());
    pr.body = text(object, "description");
    // The nickname is preferred; the display name is used only when the nickname is missing or not
    // text.
    auto author = textAt(object, {"author", "nickname"});
    if (!author)
        author = textAt(object, {"author", "display_name"});
    pr.authorLogin = author.value_or(QString());
    pr.branchName = textAt(object, {"source", "branch", "name"}).value_or(QString());
    pr.baseBranch = textAt(object, {"destination", "branch", "name"}).value_or(QString());
    const auto created = text(object, "created_on");
    const auto date = created ? parseInternetDate(*created) : std::nullopt;
    // A missing or unreadable date becomes the current time, so parsing the same body twice can
    // then give different values.
    pr.createdAt = date.value_or(QDateTime::currentDateTimeUtc());
    pr.state = text(object, "state").value_or(QStringLiteral("OPEN"));
    pr.htmlURL = textAt(object, {"links", "html", "href"});
    return pr;
}

} // namespace BitbucketService

std::optional<WorkspaceAndRepo> parseBitbucketRemote(const QString& remoteURL)
{
    // Only these three schemes are passed as acceptable, and the host comes from Endpoints, so the
    // address format is judged entirely by RemoteAddress.
    const auto pair = RemoteAddress::ownerAndRepositoryOn(
        remoteURL, Endpoints::bitbucketWebHost(),
        {QStringLiteral("https"), QStringLiteral("http"), QStringLiteral("ssh")});
    if (!pair)
        return std::nullopt;
    return WorkspaceAndRepo{pair->first, pair->second};
}
