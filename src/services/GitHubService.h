#pragma once
#include "platform/AppError.h"
#include "services/PullRequest.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>
#include <qcoro/qcorotask.h>

namespace Http {
struct Response;
}

class GitHubError : public AppError {
public:
    enum class Kind {
        NetworkError,
        ApiError,
        InvalidToken,
        InsufficientScope,
        NotFound,
        RepoAlreadyExists,
        InvalidResponse,
        UnexpectedResponse,
        ServerError,
    };

    static GitHubError networkError(QString text) { return GitHubError(Kind::NetworkError, std::move(text)); }
    static GitHubError apiError(QString text) { return GitHubError(Kind::ApiError, std::move(text)); }
    static GitHubError invalidToken() { return GitHubError(Kind::InvalidToken, {}); }
    static GitHubError insufficientScope() { return GitHubError(Kind::InsufficientScope, {}); }
    static GitHubError notFound() { return GitHubError(Kind::NotFound, {}); }
    static GitHubError repoAlreadyExists() { return GitHubError(Kind::RepoAlreadyExists, {}); }
    static GitHubError invalidResponse() { return GitHubError(Kind::InvalidResponse, {}); }
    static GitHubError unexpectedResponse() { return GitHubError(Kind::UnexpectedResponse, {}); }
    static GitHubError serverError() { return GitHubError(Kind::ServerError, {}); }

    Kind kind() const { return m_kind; }
    // The payload of NetworkError and ApiError; empty otherwise.
    const QString& text() const { return m_text; }
    QString errorDescription() const override;

private:
    GitHubError(Kind kind, QString text) : m_kind(kind), m_text(std::move(text)) {}
    Kind m_kind;
    QString m_text;
};

struct GitHubUser {
    QString login;
    std::optional<QString> name;
    std::optional<QString> avatarURL;
    bool operator==(const GitHubUser&) const = default;
};

struct OwnerAndRepo {
    QString owner;
    QString repo;
    bool operator==(const OwnerAndRepo&) const = default;
};

// A repository's About box.
struct RepoDetails {
    QString description;
    QString homepage;
    QStringList topics;
    bool operator==(const RepoDetails&) const = default;
};

// The parts of a repository's About box to change; an absent part is left as it is on GitHub.
struct RepoDetailsChange {
    std::optional<QString> description;
    std::optional<QString> homepage;
    std::optional<QStringList> topics;
    bool isEmpty() const { return !description && !homepage && !topics; }
    bool operator==(const RepoDetailsChange&) const = default;
    // The parts of `wanted` that differ from `current`.
    static RepoDetailsChange between(const RepoDetails& current, const RepoDetails& wanted);
};

struct GitHubCollaborator {
    QString login;
    std::optional<QString> avatarURL;
    bool isOwner = false;
    bool operator==(const GitHubCollaborator&) const = default;
};

// The GitHub REST interface. Every call takes the personal access token from its caller; nothing is kept.
// Failures: GitHubError (transfer failures become networkError), JSONError for bodies that are not JSON.
namespace GitHubService {

QCoro::Task<QByteArray> get(QString path, QString token);
QCoro::Task<QByteArray> send(QByteArray method, QString path, QJsonObject body, QString token);

void validate(const Http::Response& response);
// The top-level "message" of a reply body, or nothing.
std::optional<QString> errorMessage(const QByteArray& body);
// The "message" texts of the reply's "errors" list (422 replies put their detail there).
QStringList errorDetails(const QByteArray& body);

GitHubUser parseUser(const QByteArray& body);
QString parseCloneURL(const QByteArray& body);
std::optional<OwnerAndRepo> ownerAndRepo(const QString& remoteURL);

// Repositories, details and collaborators.
QCoro::Task<QString> createRepository(QString name, QString token, std::optional<QString> description = std::nullopt);
QCoro::Task<bool> repositoryExists(QString owner, QString repo, QString token);
QCoro::Task<RepoDetails> fetchRepoDetails(QString owner, QString repo, QString token);
QCoro::Task<void> updateRepoDetails(QString owner, QString repo, RepoDetails details, QString token);
// Sends only the parts the change holds: description and homepage in one PATCH (when either is there), then the
// topics (when there). The first failure ends it; nothing is sent for an empty change.
QCoro::Task<void> updateRepoDetails(QString owner, QString repo, RepoDetailsChange change, QString token);
// Topics from a comma-separated text, each shaped as GitHub takes it (`githubTopic`); pieces that leave nothing
// are dropped, order kept, a repeat dropped.
QStringList topicList(const QString& text);
// One topic as GitHub accepts it: lower-case letters and digits, with the words between joined by single hyphens
// ("Photo Album" → "photo-album", "Café" → "cafe"), at most 50 characters; empty when nothing of it is left.
QString githubTopic(const QString& text);
// Replaces the repository's topics with `topics`, each shaped by `githubTopic`. When GitHub still refuses them the
// error says so in plain words.
QCoro::Task<void> setTopics(QString owner, QString repo, QStringList topics, QString token);
QCoro::Task<bool> isRepositoryPrivate(QString owner, QString repo, QString token);
QCoro::Task<void> setRepositoryPrivate(QString owner, QString repo, bool isPrivate, QString token);
QCoro::Task<QString> forkRepository(QString owner, QString repo, QString token);
QCoro::Task<void> deleteRepository(QString owner, QString repo, QString token);
// Every collaborator, read 100 a page (at most `collaboratorPageLimit` pages).
inline constexpr int collaboratorPageSize = 100;
inline constexpr int collaboratorPageLimit = 30;
QCoro::Task<QList<GitHubCollaborator>> fetchCollaborators(QString owner, QString repo, QString token);
// True when an invitation was made; false when the person already had access.
QCoro::Task<bool> addCollaborator(QString owner, QString repo, QString username, QString token);
// GitHub's rule for account names: letters, digits and single hyphens between them, at most 39 characters.
bool isValidLogin(const QString& login);
QCoro::Task<void> removeCollaborator(QString owner, QString repo, QString username, QString token);

// The pause after a fork before its address is handed back (3 s; tests shorten it).
std::chrono::milliseconds forkSettleDelay();
void setForkSettleDelay(std::chrono::milliseconds delay);

// Pull requests. The open ones and a pull request's files are read whole, 100 a page (at most
// `pullRequestPageLimit` pages).
inline constexpr int pullRequestPageLimit = 30;
QCoro::Task<QList<PullRequest>> fetchPullRequests(QString owner, QString repo, QString token);
QCoro::Task<QStringList> fetchBranches(QString owner, QString repo, QString token);
// A merge GitHub turns down with a reason fails with GitHubError::apiError and a sentence for it: plain words for
// a change that can't be merged as it is or that moved meanwhile, GitHub's own words in quotes for any other.
QCoro::Task<void> mergePullRequest(QString owner, QString repo, int number, QString token);
extern const QString notMergeableSentence;
extern const QString changedMeanwhileSentence;
QCoro::Task<void> closePullRequest(QString owner, QString repo, int number, QString token);
QCoro::Task<QList<PRFile>> fetchPullRequestFiles(QString owner, QString repo, int number, QString token);
PullRequest parsePullRequest(const QByteArray& body);
std::optional<PullRequest> parsePullRequestSummary(const QJsonObject& element);

// One page of a listing: the entries read from it, and how many elements it held (a full page means another
// may follow; an element without the fields an entry needs is no entry).
template <typename T>
struct ListPage {
    QList<T> entries;
    qsizetype elements = 0;
};
// Pages of the collaborators, the open pull requests and a pull request's files. A body that is not JSON throws
// JSONError; one that is not a list of objects throws GitHubError::invalidResponse (collaborators) or
// unexpectedResponse (the others).
ListPage<GitHubCollaborator> parseCollaboratorPage(const QByteArray& body);
ListPage<PullRequest> parsePullRequestPage(const QByteArray& body);
ListPage<PRFile> parsePullRequestFilePage(const QByteArray& body);
// The names of a branch listing; a list of another shape holds none. A body that is not JSON throws JSONError.
QStringList parseBranchNames(const QByteArray& body);
// A repository's About box; throws GitHubError::invalidResponse when the answer is no object. Topics that are
// not all texts count as none.
RepoDetails parseRepoDetails(const QByteArray& body);

// "/repos/<owner>/<repo>" with both names encoded as single path segments.
QString repoPath(const QString& owner, const QString& repo);

} // namespace GitHubService
