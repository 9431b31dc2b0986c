/*
 * Talks to the GitHub REST API and turns its JSON replies into the program's own types. Callers
 * pass names and a token; `repoPath` builds the path, `exchange` sends the request, `validate`
 * turns a bad status into a GitHubError, and a parse function reads the body. Deleting, inviting
 * and merging call `exchange` directly, because they read the status in their own way. Long
 * listings go through `allPages`, which asks for one page after another. The coroutines take their
 * arguments by value, so the data lives on while a request is suspended. The only shared state is
 * the pause after a fork.
 */
#include "services/GitHubService.h"

#include "platform/Sleep.h"

#include "git/GitRemote.h"
#include "git/GitText.h"
#include "platform/Endpoints.h"
#include "services/HttpClient.h"
#include "services/TextCut.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <qcoro/qcorotimer.h>

QString GitHubError::errorDescription() const
{
    // There is no default branch, so compilers that check enum switches can point out a kind added
    // without a sentence. `m_text` is used for NetworkError and ApiError alone; the other kinds
    // have fixed wording.
    switch (m_kind) {
    case Kind::NetworkError: return QStringLiteral("Network error: ") + m_text;
    case Kind::ApiError: return m_text;
    case Kind::InvalidToken: return QStringLiteral("Invalid GitHub token. Please check and try again.");
    case Kind::InsufficientScope:
        return QStringLiteral("This token doesn\u2019t have the required permissions. Make sure it has the "
                              "\u2018repo\u2019 scope.");
    case Kind::NotFound: return QStringLiteral("Repository not found.");
    case Kind::RepoAlreadyExists:
        return QStringLiteral("A repository with this name already exists on your GitHub account.");
    case Kind::InvalidResponse:
    case Kind::UnexpectedResponse: return QStringLiteral("Unexpected response from GitHub.");
    case Kind::ServerError: return QStringLiteral("GitHub is temporarily unavailable. Please try again later.");
    }
    return {};
}

namespace GitHubService {
namespace {

// Shared by the whole process. `forkRepository` reads it when its wait begins, so a change made
// later affects only later forks.
std::chrono::milliseconds g_forkDelay{3000};

QList<QPair<QByteArray, QByteArray>> headers(const QString& token, bool withBody)
{
    QList<QPair<QByteArray, QByteArray>> list{
        {"Authorization", "Bearer " + token.toUtf8()},
        {"Accept", "application/vnd.github+json"},
    };
    // Content-Type describes a body, so it goes out only when there is one. An empty JSON object
    // still counts as a body: a fork request sends "{}" and carries this header.
    if (withBody)
        list.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    list.append(qMakePair(QByteArray("X-GitHub-Api-Version"), QByteArray("2022-11-28")));
    return list;
}

// The single way out to the network for this code. It returns the reply whatever its status, so
// each caller must judge the status itself or call `validate`. An address that cannot be formed
// throws invalidResponse before anything is sent.
QCoro::Task<Http::Response> exchange(QByteArray method, QString path, QString token, std::optional<QByteArray> body)
{
    const auto url = Http::makeUrl(Endpoints::githubApiBase(), path);
    if (!url)
        throw GitHubError::invalidResponse();
    Http::Request request;
    request.method = method;
    request.url = *url;
    request.headers = headers(token, body.has_value());
    request.body = std::move(body);
    try {
        // The await has to stay inside the try block. Returning the inner task without awaiting it
        // here would let a URLError pass this handler, and callers would no longer see transfer
        // failures as GitHubError.
        co_return co_await Http::send(std::move(request));
    } catch (const URLError& error) {
        throw GitHubError::networkError(error.errorDescription());
    }
}

// DELETE: any 2xx is success, every other reply is unexpectedResponse.
QCoro::Task<void> remove(QString path, QString token)
{
    const Http::Response response = co_await exchange("DELETE", std::move(path), std::move(token), std::nullopt);
    if (response.status < 200 || response.status > 299)
        throw GitHubError::unexpectedResponse();
}

std::optional<QString> text(const QJsonObject& object, const char* key)
{
    // An absent key, a JSON null and a value of another type all give nothing, while an empty
    // string is still a text. Callers rely on this difference when they choose between `value_or`
    // and failing.
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

std::optional<int> integer(const QJsonObject& object, const char* key)
{
    return Http::wholeNumber(object.value(QLatin1String(key)));
}

// Goes down one level only, and gives nothing when `outer` is absent or no object. For a deeper
// field, pass the inner object, as `forkOwner` does to reach base, repo, full_name.
std::optional<QString> nestedText(const QJsonObject& object, const char* outer, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(outer));
    if (!value.isObject())
        return std::nullopt;
    return text(value.toObject(), key);
}

// A missing or unreadable date becomes the current UTC time instead of an error, so one odd date
// does not cost the whole pull request. Such a value differs from one read to the next.
QDateTime dateOrNow(const std::optional<QString>& text)
{
    if (text)
        if (auto date = parseInternetDate(*text))
            return *date;
    return QDateTime::currentDateTimeUtc();
}

QJsonObject repositoryObject(const QByteArray& body)
{
    const QJsonValue value = Http::parseJson(body);
    if (!value.isObject())
        throw GitHubError::invalidResponse();
    return value.toObject();
}

// The elements of a JSON array of objects; nothing when the value is of another shape.
std::optional<QList<QJsonObject>> arrayOfObjects(const QJsonValue& value)
{
    if (!value.isArray())
        return std::nullopt;
    QList<QJsonObject> list;
    // One element that is no object rejects the whole list instead of being skipped. An empty
    // array is a valid, empty list and not the same as nothing.
    for (const QJsonValue& element : value.toArray()) {
        if (!element.isObject())
            return std::nullopt;
        list.append(element.toObject());
    }
    return list;
}

QString pullPath(const QString& owner, const QString& repo, int number)
{
    return repoPath(owner, repo) + QStringLiteral("/pulls/") + QString::number(number);
}

// Every entry of a listing, read page after page until one is not full, up to `pageLimit` pages. `path` ends
// with "?" or "&".
template <typename T>
QCoro::Task<QList<T>> allPages(QString path, int pageSize, int pageLimit, QString token,
                               ListPage<T> (*parsePage)(const QByteArray&))
{
    QList<T> all;
    for (int page = 1; page <= pageLimit; ++page) {
        const QByteArray reply
            = co_await get(path + QStringLiteral("per_page=%1&page=%2").arg(pageSize).arg(page), token);
        const ListPage<T> read = parsePage(reply);
        all.append(read.entries);
        // Compares the elements GitHub sent, not the entries kept. With 100 elements of which 2
        // were unusable, 98 entries are added but reading goes on; counting entries would stop too
        // early. A listing of exactly 200 costs a third request, which returns 0 elements and ends
        // the loop. Reaching `pageLimit` ends it too, without an error.
        if (read.elements < pageSize)
            break;
    }
    co_return all;
}

// The elements of a listing page; `shapeError` when it is no list of objects.
QList<QJsonObject> pageElements(const QByteArray& body, const GitHubError& shapeError)
{
    auto elements = arrayOfObjects(Http::parseJson(body));
    if (!elements)
        throw shapeError;
    return std::move(*elements);
}

} // namespace

// Encoding each name as one segment keeps a slash or question mark inside a name from changing
// which address is called.
QString repoPath(const QString& owner, const QString& repo)
{
    return QStringLiteral("/repos/") + Http::pathSegment(owner) + QLatin1Char('/') + Http::pathSegment(repo);
}

QCoro::Task<QByteArray> get(QString path, QString token)
{
    const Http::Response response = co_await exchange("GET", std::move(path), std::move(token), std::nullopt);
    validate(response);
    co_return response.body;
}

// Always sends a body, even for an empty object, and returns the reply only after `validate` has
// accepted its status. Callers that need the status itself use `exchange` instead.
QCoro::Task<QByteArray> send(QByteArray method, QString path, QJsonObject body, QString token)
{
    const Http::Response response = co_await exchange(std::move(method), std::move(path), std::move(token),
                                                      QJsonDocument(body).toJson(QJsonDocument::Compact));
    validate(response);
    co_return response.body;
}

// Returns quietly for 200 to 299 and throws for every other status. Statuses without a case of
// their own end as serverError from 500 to 599, and otherwise as networkError with the number, so
// 400 gives "HTTP 400".
void validate(const Http::Response& response)
{
    const int status = response.status;
    if (status >= 200 && status <= 299)
        return;
    switch (status) {
    case 401: throw GitHubError::invalidToken();
    case 403: throw GitHubError::insufficientScope();
    case 404: throw GitHubError::notFound();
    case 422: {
        const std::optional<QString> message = errorMessage(response.body);
        const QStringList details = errorDetails(response.body);
        QStringList all = details;
        if (message)
            all.prepend(*message);
        // The top message and the details are both searched, because the telling words may stand
        // in either. With the message "Repository creation failed." and the detail "name already
        // exists on this account", the second text matches and repoAlreadyExists is thrown. This
        // holds for a 422 from any call, not just from creating a repository.
        for (const QString& text : all)
            if (text.toLower().contains(QLatin1String("already exists")))
                throw GitHubError::repoAlreadyExists();
        // Joins what GitHub said into one sentence: the message "Validation Failed" with details
        // "a" and "b" becomes "Validation Failed: a; b". Only when the message is missing does the
        // fixed text stand in for it.
        QString text = message.value_or(QStringLiteral("Validation failed"));
        if (!details.isEmpty())
            text += QStringLiteral(": ") + details.join(QStringLiteral("; "));
        throw GitHubError::apiError(text);
    }
    case 429: throw GitHubError::networkError(QStringLiteral("Rate limited. Please try again later."));
    default: break;
    }
    if (status >= 500 && status <= 599)
        throw GitHubError::serverError();
    throw GitHubError::networkError(QStringLiteral("HTTP %1").arg(status));
}

std::optional<QString> errorMessage(const QByteArray& body)
{
    // Uses QJsonDocument directly and not `Http::parseJson`, which throws on a body that is not
    // JSON. An error reply may hold an HTML page or nothing at all, and that must not hide the
    // status being reported.
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (!doc.isObject())
        return std::nullopt;
    return text(doc.object(), "message");
}

QStringList errorDetails(const QByteArray& body)
{
    QStringList details;
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    // Each conversion gives an empty object or array when the shape is different, so a missing
    // "errors" list or entries that are plain strings simply add no details.
    for (const QJsonValue& entry : doc.object().value(QLatin1String("errors")).toArray())
        if (const auto message = text(entry.toObject(), "message"); message && !message->isEmpty())
            details.append(*message);
    return details;
}

GitHubUser parseUser(const QByteArray& body)
{
    const QJsonValue value = Http::parseJson(body);
    // Reading the field before the `isObject` check does no harm, since `toObject` gives an empty
    // object for any other value. The name and avatar may be missing; the login may not.
    const auto login = text(value.toObject(), "login");
    if (!value.isObject() || !login)
        throw GitHubError::invalidResponse();
    return {*login, text(value.toObject(), "name"), text(value.toObject(), "avatar_url")};
}

// Serves both `createRepository` and `forkRepository`, whose replies each describe a repository
// with a "clone_url".
QString parseCloneURL(const QByteArray& body)
{
    const QJsonValue value = Http::parseJson(body);
    const auto url = text(value.toObject(), "clone_url");
    if (!value.isObject() || !url)
        throw GitHubError::invalidResponse();
    return *url;
}

std::optional<OwnerAndRepo> ownerAndRepo(const QString& remoteURL)
{
    const auto pair = RemoteAddress::ownerAndRepositoryOn(remoteURL, Endpoints::githubWebHost(),
                                                          {QStringLiteral("https"), QStringLiteral("ssh")});
    if (!pair)
        return std::nullopt;
    return OwnerAndRepo{pair->first, pair->second};
}

// ---- Repositories, details and collaborators

QCoro::Task<QString> createRepository(QString name, QString token, std::optional<QString> description)
{
    // The repository is created private, and without a first commit, so existing history can be
    // pushed into it. The default description is used only when none was passed; an empty one is
    // sent as it is.
    const QJsonObject body{
        {QStringLiteral("name"), name},
        {QStringLiteral("private"), true},
        {QStringLiteral("auto_init"), false},
        {QStringLiteral("description"), description.value_or(QStringLiteral("VimboKelve backup for ") + name)},
    };
    const QByteArray reply = co_await send("POST", QStringLiteral("/user/repos"), body, std::move(token));
    co_return parseCloneURL(reply);
}

QCoro::Task<bool> repositoryExists(QString owner, QString repo, QString token)
{
    try {
        co_await get(repoPath(owner, repo), std::move(token));
    } catch (const GitHubError& error) {
        // Only NotFound means "no". A bad token, a server failure or a lost connection is thrown
        // on, so callers never take a failed check for a free name. GitHub also answers 404 for a
        // private repository that the token cannot see.
        if (error.kind() == GitHubError::Kind::NotFound)
            co_return false;
        throw;
    }
    co_return true;
}

RepoDetails parseRepoDetails(const QByteArray& body)
{
    const QJsonObject object = repositoryObject(body);
    RepoDetails details;
    // GitHub sends null for an unset description or homepage. Turning it into an empty string
    // makes unset and empty equal when `between` compares two versions.
    details.description = text(object, "description").value_or(QString());
    details.homepage = text(object, "homepage").value_or(QString());
    const QJsonValue topics = object.value(QLatin1String("topics"));
    if (topics.isArray()) {
        QStringList list;
        bool allTexts = true;
        for (const QJsonValue& topic : topics.toArray()) {
            allTexts = allTexts && topic.isString();
            list.append(topic.toString());
        }
        if (allTexts)
            details.topics = list;
    }
    return details;
}

QCoro::Task<RepoDetails> fetchRepoDetails(QString owner, QString repo, QString token)
{
    co_return parseRepoDetails(co_await get(repoPath(owner, repo), std::move(token)));
}

QCoro::Task<void> updateRepoDetails(QString owner, QString repo, RepoDetails details, QString token)
{
    const QString path = repoPath(owner, repo);
    // The two requests are not one unit: when the first fails the topics stay untouched, but when
    // the second fails the new description and homepage are already in place. The token is copied
    // here because `setTopics` still needs it.
    co_await send("PATCH", path,
                  QJsonObject{{QStringLiteral("description"), details.description},
                              {QStringLiteral("homepage"), details.homepage}},
                  token);
    co_await setTopics(std::move(owner), std::move(repo), details.topics, std::move(token));
}

} // namespace GitHubService

// A cleared field counts as a change: going from "Old" to "" stores a present, empty string, which
// is then sent and clears the text on GitHub. Topics are compared as lists, so the same topics in
// another order also count as changed.
RepoDetailsChange RepoDetailsChange::between(const RepoDetails& current, const RepoDetails& wanted)
{
    RepoDetailsChange change;
    if (wanted.description != current.description)
        change.description = wanted.description;
    if (wanted.homepage != current.homepage)
        change.homepage = wanted.homepage;
    if (wanted.topics != current.topics)
        change.topics = wanted.topics;
    return change;
}

namespace GitHubService {

QCoro::Task<void> updateRepoDetails(QString owner, QString repo, RepoDetailsChange change, QString token)
{
    const QString path = repoPath(owner, repo);
    QJsonObject about;
    if (change.description)
        about.insert(QStringLiteral("description"), *change.description);
    if (change.homepage)
        about.insert(QStringLiteral("homepage"), *change.homepage);
    if (!about.isEmpty())
        co_await send("PATCH", path, about, token);
    // Tests whether the part is present, not whether it holds anything: an empty list still goes
    // out and removes all topics. The description and homepage are already saved by now, should
    // this request fail.
    if (change.topics)
        co_await setTopics(std::move(owner), std::move(repo), *change.topics, std::move(token));
}

QString githubTopic(const QString& text)
{
    constexpr qsizetype longest = 50;
    // Accents come off their letters; anything else that is not a letter or digit of a–z, 0–9 parts two words.
    const QString plain = text.normalized(QString::NormalizationForm_KD).toLower();
    QString topic;
    bool gap = false;
    for (const QChar c : plain) {
        if (c.category() == QChar::Mark_NonSpacing)
            continue;
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')) {
            // A hyphen is written only when the next usable character arrives, so a run of other
            // characters gives one hyphen and none stands at either end. "C++ & Qt" keeps "c",
            // notes a gap through "++ & ", then adds "-" and "qt", giving "c-qt".
            if (gap && !topic.isEmpty())
                topic += u'-';
            gap = false;
            topic += c;
        } else {
            gap = true;
        }
    }
    // The cut can fall right after a hyphen: 49 letters, a space and another word leave 49 letters
    // and "-" at 50 characters. The loop below then removes that hyphen, so the result has 49.
    topic.truncate(longest);
    while (topic.endsWith(u'-'))
        topic.chop(1);
    return topic;
}

QStringList topicList(const QString& text)
{
    QStringList topics;
    for (const QString& piece : text.split(u',', Qt::SkipEmptyParts)) {
        const QString topic = githubTopic(piece);
        // Repeats are looked for after shaping, so "Photo Album, photo-album" yields one topic
        // although the two pieces differ as typed.
        if (!topic.isEmpty() && !topics.contains(topic))
            topics << topic;
    }
    return topics;
}

QCoro::Task<void> setTopics(QString owner, QString repo, QStringList topics, QString token)
{
    // Shaping again is harmless for lists that come from `topicList`, as a shaped topic passes
    // through `githubTopic` unchanged. It makes the rule hold for callers that pass raw text as
    // well.
    QStringList shaped;
    for (const QString& topic : std::as_const(topics)) {
        const QString one = githubTopic(topic);
        if (!one.isEmpty() && !shaped.contains(one))
            shaped << one;
    }
    try {
        co_await send("PUT", repoPath(owner, repo) + QStringLiteral("/topics"),
                      QJsonObject{{QStringLiteral("names"), QJsonArray::fromStringList(shaped)}}, token);
    } catch (const GitHubError& error) {
        // ApiError is what `validate` throws for a refused 422, so only that gets the friendlier
        // wording. A bad token, a missing repository or a lost connection keeps its own error. The
        // sentence lists the topics as sent, which may differ from what the user typed.
        if (error.kind() != GitHubError::Kind::ApiError)
            throw;
        throw GitHubError::apiError(QString::fromUtf16(u"GitHub didn’t accept the topics ") + shaped.join(u", ")
                                    + QString::fromUtf16(u". A topic is lower-case words joined by hyphens, such as "
                                                         u"“photo-album”, at most 50 characters."));
    }
}

QCoro::Task<bool> isRepositoryPrivate(QString owner, QString repo, QString token)
{
    const QJsonObject object = repositoryObject(co_await get(repoPath(owner, repo), std::move(token)));
    const QJsonValue value = object.value(QLatin1String("private"));
    // When the reply lacks a usable "private" field the answer is true, so an unclear reply is
    // never reported as a public repository.
    co_return value.isBool() ? value.toBool() : true;
}

QCoro::Task<void> setRepositoryPrivate(QString owner, QString repo, bool isPrivate, QString token)
{
    co_await send("PATCH", repoPath(owner, repo), QJsonObject{{QStringLiteral("private"), isPrivate}},
                  std::move(token));
}

QCoro::Task<QString> forkRepository(QString owner, QString repo, QString token)
{
    const QByteArray reply
        = co_await send("POST", repoPath(owner, repo) + QStringLiteral("/forks"), QJsonObject{}, std::move(token));
    // The address is read before the pause, so an unusable reply fails at once. GitHub makes forks
    // in the background and answers before the copy is finished; the pause gives it time before
    // the caller uses the address, but does not check that the fork is ready.
    const QString url = parseCloneURL(reply);
    co_await sleepPrecisely(g_forkDelay);
    co_return url;
}

std::chrono::milliseconds forkSettleDelay() { return g_forkDelay; }
void setForkSettleDelay(std::chrono::milliseconds delay) { g_forkDelay = delay; }

QCoro::Task<void> deleteRepository(QString owner, QString repo, QString token)
{
    co_await remove(repoPath(owner, repo), std::move(token));
}

ListPage<GitHubCollaborator> parseCollaboratorPage(const QByteArray& body)
{
    const QList<QJsonObject> elements = pageElements(body, GitHubError::invalidResponse());
    // The count is taken before elements without a login are skipped, because `allPages` decides
    // by it whether another page may follow.
    ListPage<GitHubCollaborator> page{{}, elements.size()};
    for (const QJsonObject& element : elements) {
        const auto login = text(element, "login");
        if (!login)
            continue;
        const QJsonValue admin = element.value(QLatin1String("permissions")).toObject().value(QLatin1String("admin"));
        // `isOwner` is filled from the admin permission, so it is true for anyone with admin
        // rights. Missing permissions count as false.
        page.entries.append({*login, text(element, "avatar_url"), admin.isBool() && admin.toBool()});
    }
    return page;
}

QCoro::Task<QList<GitHubCollaborator>> fetchCollaborators(QString owner, QString repo, QString token)
{
    co_return co_await allPages(repoPath(owner, repo) + QStringLiteral("/collaborators?"), collaboratorPageSize,
                                collaboratorPageLimit, std::move(token), &parseCollaboratorPage);
}

bool isValidLogin(const QString& login)
{
    // One leading letter or digit and up to 38 more characters make the limit of 39. A hyphen is
    // accepted only when a letter or digit follows, so "a-b" passes while "a-", "-a" and "a--b"
    // fail. The pattern is static and is built only once.
    static const QRegularExpression rule(QStringLiteral("^[A-Za-z0-9](?:[A-Za-z0-9]|-(?=[A-Za-z0-9])){0,38}$"));
    return rule.match(login).hasMatch();
}

QCoro::Task<bool> addCollaborator(QString owner, QString repo, QString username, QString token)
{
    // Calls `exchange` and not `send`, because `send` returns only the body and the answer here
    // lies in the status. The person is given push permission.
    const Http::Response response = co_await exchange(
        "PUT", repoPath(owner, repo) + QStringLiteral("/collaborators/") + Http::pathSegment(username), std::move(token),
        QJsonDocument(QJsonObject{{QStringLiteral("permission"), QStringLiteral("push")}}).toJson(QJsonDocument::Compact));
    validate(response);
    // 201: an invitation was made; 204: the person already has access.
    co_return response.status == 201;
}

QCoro::Task<void> removeCollaborator(QString owner, QString repo, QString username, QString token)
{
    co_await remove(repoPath(owner, repo) + QStringLiteral("/collaborators/") + Http::pathSegment(username),
                    std::move(token));
}

// ---- Pull requests

namespace {

// The owner of the head's repository when it is another one than the base's. A head whose repository is gone
// (a deleted fork) counts as the author's fork.
std::optional<QString> forkOwner(const QJsonObject& element, const QString& author)
{
    const QJsonObject head = element.value(QLatin1String("head")).toObject();
    const QJsonValue headRepo = head.value(QLatin1String("repo"));
    // Absent and null must be told apart, though neither is an object. Without the key nothing is
    // known and no fork is reported; with null the repository is gone, and the head's user, or
    // else the author, is named.
    if (!head.contains(QLatin1String("repo")))
        return std::nullopt;
    if (!headRepo.isObject())
        return nestedText(head, "user", "login").value_or(author);
    const auto headName = text(headRepo.toObject(), "full_name");
    const auto baseName = nestedText(element.value(QLatin1String("base")).toObject(), "repo", "full_name");
    // GitHub names ignore case, so "Ann/app" and "ann/App" are the same repository and give
    // nothing. For head "bob/app" and base "ann/app" the result is the owner's login, or "bob" cut
    // from the full name when that login is missing.
    if (!headName || !baseName || headName->compare(*baseName, Qt::CaseInsensitive) == 0)
        return std::nullopt;
    return nestedText(headRepo.toObject(), "owner", "login").value_or(headName->section(u'/', 0, 0));
}

} // namespace

std::optional<PullRequest> parsePullRequestSummary(const QJsonObject& element)
{
    const auto number = integer(element, "number");
    const auto title = text(element, "title");
    const auto login = nestedText(element, "user", "login");
    const auto head = nestedText(element, "head", "ref");
    const auto base = nestedText(element, "base", "ref");
    const auto state = text(element, "state");
    const auto created = text(element, "created_at");
    // Strict, because this reads one element of a list: an incomplete one is left out and the rest
    // of the page survives. "created_at" must be present as text, but a date that cannot be parsed
    // still passes and becomes the current time.
    if (!number || !title || !login || !head || !base || !state || !created)
        return std::nullopt;
    PullRequest pr;
    pr.number = *number;
    pr.title = *title;
    pr.body = text(element, "body");
    pr.authorLogin = *login;
    pr.authorAvatarURL = nestedText(element, "user", "avatar_url");
    pr.branchName = *head;
    pr.baseBranch = *base;
    pr.createdAt = dateOrNow(created);
    pr.state = *state;
    pr.htmlURL = text(element, "html_url");
    pr.forkOwner = forkOwner(element, *login);
    return pr;
}

// More lenient than `parsePullRequestSummary`, since there is just one pull request and dropping
// it would leave the caller with nothing. Only the number is required; missing texts become empty
// and a missing state counts as "open".
PullRequest parsePullRequest(const QByteArray& body)
{
    const QJsonValue value = Http::parseJson(body);
    const QJsonObject object = value.toObject();
    const auto number = integer(object, "number");
    if (!value.isObject() || !number)
        throw GitHubError::invalidResponse();
    PullRequest pr;
    pr.number = *number;
    pr.title = text(object, "title").value_or(QString());
    pr.body = text(object, "body");
    pr.authorLogin = nestedText(object, "user", "login").value_or(QString());
    pr.authorAvatarURL = nestedText(object, "user", "avatar_url");
    pr.branchName = nestedText(object, "head", "ref").value_or(QString());
    pr.baseBranch = nestedText(object, "base", "ref").value_or(QString());
    pr.createdAt = dateOrNow(text(object, "created_at"));
    pr.state = text(object, "state").value_or(QStringLiteral("open"));
    pr.htmlURL = text(object, "html_url");
    pr.forkOwner = forkOwner(object, pr.authorLogin);
    return pr;
}

ListPage<PullRequest> parsePullRequestPage(const QByteArray& body)
{
    const QList<QJsonObject> elements = pageElements(body, GitHubError::unexpectedResponse());
    ListPage<PullRequest> page{{}, elements.size()};
    for (const QJsonObject& element : elements)
        if (auto pr = parsePullRequestSummary(element))
            page.entries.append(*pr);
    return page;
}

QCoro::Task<QList<PullRequest>> fetchPullRequests(QString owner, QString repo, QString token)
{
    // The most recently updated come first, so if the page limit of 30 times 100 is ever reached,
    // it is the longest untouched pull requests that are left out.
    co_return co_await allPages(
        repoPath(owner, repo) + QStringLiteral("/pulls?state=open&sort=updated&direction=desc&"), 100,
        pullRequestPageLimit, std::move(token), &parsePullRequestPage);
}

QStringList parseBranchNames(const QByteArray& body)
{
    const auto elements = arrayOfObjects(Http::parseJson(body));
    QStringList names;
    if (elements)
        for (const QJsonObject& element : *elements)
            if (auto name = text(element, "name"))
                names.append(*name);
    return names;
}

QCoro::Task<QStringList> fetchBranches(QString owner, QString repo, QString token)
{
    co_return parseBranchNames(
        co_await get(repoPath(owner, repo) + QStringLiteral("/branches?per_page=100"), std::move(token)));
}

QCoro::Task<void> mergePullRequest(QString owner, QString repo, int number, QString token)
{
    const QJsonObject body{{QStringLiteral("merge_method"), QStringLiteral("merge")}};
    // `exchange` is used so that the body of a refusal can be read before `validate` reduces the
    // reply to its status number.
    const Http::Response response = co_await exchange("PUT", pullPath(owner, repo, number) + QStringLiteral("/merge"),
                                                      std::move(token), QJsonDocument(body).toJson(QJsonDocument::Compact));
    // GitHub turns a merge down with its reason: not mergeable or a rule of the repository (405), or the branch
    // moved meanwhile (409).
    if (response.status == 405 || response.status == 409) {
        const QString reason = errorMessage(response.body).value_or(QString()).simplified();
        // Without a reason in the body, this block is passed over and `validate` reports the bare
        // status, such as "HTTP 405". With one, any 409 gets the fixed sentence, while for 405 the
        // reason's own words decide.
        if (!reason.isEmpty()) {
            if (response.status == 409)
                throw GitHubError::apiError(changedMeanwhileSentence);
            if (reason.contains(QLatin1String("not mergeable"), Qt::CaseInsensitive))
                throw GitHubError::apiError(notMergeableSentence);
            // The reason has already been put on one line by `simplified`. Cutting at 200
            // graphemes keeps a long answer short without splitting a character made of several
            // code points.
            throw GitHubError::apiError(QString::fromUtf16(u"GitHub says “") + TextCut::graphemes(reason, 200).text
                                        + QString::fromUtf16(u"”"));
        }
    }
    validate(response);
}

// Both sentences have external linkage through their extern declarations in the header; a const at
// namespace scope would otherwise be private to this source. They are built during start-up, so
// static initialisers elsewhere must not rely on them.
const QString notMergeableSentence = QString::fromUtf16(
    u"GitHub can’t take it in as it is. It may clash with newer changes, or still wait for a check or a review.");
const QString changedMeanwhileSentence =
    QString::fromUtf16(u"Something changed on GitHub meanwhile. Look the change over again, then try again.");

QCoro::Task<void> closePullRequest(QString owner, QString repo, int number, QString token)
{
    co_await send("PATCH", pullPath(owner, repo, number), QJsonObject{{QStringLiteral("state"), QStringLiteral("closed")}},
                  std::move(token));
}

ListPage<PRFile> parsePullRequestFilePage(const QByteArray& body)
{
    const QList<QJsonObject> elements = pageElements(body, GitHubError::unexpectedResponse());
    ListPage<PRFile> page{{}, elements.size()};
    for (const QJsonObject& element : elements) {
        const auto filename = text(element, "filename");
        const auto status = text(element, "status");
        if (!filename || !status)
            continue;
        // Missing line counts become 0 and the file stays listed; only a missing name or status
        // drops it.
        page.entries.append({*filename, *status, integer(element, "additions").value_or(0),
                             integer(element, "deletions").value_or(0)});
    }
    return page;
}

QCoro::Task<QList<PRFile>> fetchPullRequestFiles(QString owner, QString repo, int number, QString token)
{
    co_return co_await allPages(pullPath(owner, repo, number) + QStringLiteral("/files?"), 100, pullRequestPageLimit,
                                std::move(token), &parsePullRequestFilePage);
}

} // namespace GitHubService
