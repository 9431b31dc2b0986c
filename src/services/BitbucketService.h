#pragma once
#include "platform/AppError.h"
#include "services/PullRequest.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>

namespace Http {
struct Response;
}

class BitbucketError : public AppError {
public:
    enum class Kind {
        EndpointGone,
        NetworkError,
        ApiError,
        InvalidToken,
        InsufficientScope,
        NotFound,
        RepoAlreadyExists,
        InvalidResponse,
        ServerError,
    };

    static BitbucketError endpointGone(std::optional<QString> message)
    {
        return BitbucketError(Kind::EndpointGone, message.value_or(QString()));
    }
    static BitbucketError networkError(QString text) { return BitbucketError(Kind::NetworkError, std::move(text)); }
    static BitbucketError apiError(QString text) { return BitbucketError(Kind::ApiError, std::move(text)); }
    static BitbucketError invalidToken() { return BitbucketError(Kind::InvalidToken, {}); }
    static BitbucketError insufficientScope() { return BitbucketError(Kind::InsufficientScope, {}); }
    static BitbucketError notFound() { return BitbucketError(Kind::NotFound, {}); }
    static BitbucketError repoAlreadyExists() { return BitbucketError(Kind::RepoAlreadyExists, {}); }
    static BitbucketError invalidResponse() { return BitbucketError(Kind::InvalidResponse, {}); }
    static BitbucketError serverError() { return BitbucketError(Kind::ServerError, {}); }

    Kind kind() const { return m_kind; }
    // The payload of EndpointGone (the server's message, possibly empty), NetworkError and ApiError.
    const QString& text() const { return m_text; }
    QString errorDescription() const override;

private:
    BitbucketError(Kind kind, QString text) : m_kind(kind), m_text(std::move(text)) {}
    Kind m_kind;
    QString m_text;
};

struct BitbucketWorkspace {
    QString slug;
    QString name;
    QString permission;
    bool operator==(const BitbucketWorkspace&) const = default;
};

struct WorkspaceAndRepo {
    QString workspace;
    QString repo;
    bool operator==(const WorkspaceAndRepo&) const = default;
};

// The Bitbucket Cloud REST interface (2.0). Every call takes the API token from its caller; nothing is kept.
// Failures: BitbucketError (transfer failures become networkError), JSONError for bodies that are not JSON.
namespace BitbucketService {

QCoro::Task<QByteArray> request(QByteArray method, QString path, std::optional<QJsonObject> body,
                                QString authorization);
QString basicAuthorization(const QString& token);
// Sends with the Bearer form and, after a 401, once more with the Basic form (only to the API host).
QCoro::Task<QByteArray> authorizedRequest(QByteArray method, QString path, std::optional<QJsonObject> body,
                                          QString token);
QCoro::Task<QByteArray> authenticatedGet(QString path, QString token);

void validate(const Http::Response& response);
// "error"."message", else the top-level "message", else nothing.
std::optional<QString> errorMessage(const QByteArray& body);

QCoro::Task<BitbucketWorkspace> fetchWorkspace(QString slug, QString token);
QCoro::Task<QStringList> fetchBranches(QString workspace, QString repo, QString token);
// A workspace answer; throws BitbucketError::invalidResponse without its slug and name, JSONError when the body
// is not JSON.
BitbucketWorkspace parseWorkspace(const QByteArray& body);
// The names of a branch listing's "values"; a listing of another shape holds none. A body that is not JSON
// throws JSONError.
QStringList parseBranchNames(const QByteArray& body);
PullRequest parsePullRequest(const QByteArray& body);

// "/repositories/<workspace>/<repo>" with both names encoded as single path segments.
QString repositoryPath(const QString& workspace, const QString& repo);

} // namespace BitbucketService

// The workspace and repository that a Bitbucket remote address names, or nothing.
std::optional<WorkspaceAndRepo> parseBitbucketRemote(const QString& remoteURL);
