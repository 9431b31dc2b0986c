/*
 * Connects the PullRequestProviding interface to the GitHub and Bitbucket services and picks
 * between them by the host of a remote address. makePullRequestProvider() detects the host, takes
 * the owner and repository out of the address and stores them in a provider together with the
 * account token. The token is copied at that moment, so a provider does not notice a later change
 * in the settings. Creating a pull request goes through a helper coroutine for each host, which
 * posts the JSON and parses the reply.
 */
#include "services/PullRequestProviders.h"

#include "projects/AppSettings.h"
#include "services/BitbucketService.h"
#include "services/GitHubService.h"

#include <QJsonObject>

// Each operation passes copies to a free coroutine, so the provider may go away while a request runs.

QCoro::Task<QList<PullRequest>> GitHubProvider::fetchOpenPullRequests() const
{
    // Returns the service's task without awaiting it. Were such a method to become a coroutine
    // that reads a member after a co_await, it would reach through `this` when the provider may
    // already be gone.
    return GitHubService::fetchPullRequests(m_owner, m_name, m_token);
}

QCoro::Task<QStringList> GitHubProvider::fetchBranches() const
{
    return GitHubService::fetchBranches(m_owner, m_name, m_token);
}

namespace {

QCoro::Task<PullRequest> createOnGitHub(QString owner, QString repo, QString token, QJsonObject body)
{
    const QByteArray reply = co_await GitHubService::send(
        "POST", GitHubService::repoPath(owner, repo) + QStringLiteral("/pulls"), std::move(body), std::move(token));
    co_return GitHubService::parsePullRequest(reply);
}

QCoro::Task<PullRequest> createOnBitbucket(QString workspace, QString repo, QString token, QJsonObject body)
{
    const QByteArray reply = co_await BitbucketService::authorizedRequest(
        "POST", BitbucketService::repositoryPath(workspace, repo) + QStringLiteral("/pullrequests"), std::move(body),
        std::move(token));
    co_return BitbucketService::parsePullRequest(reply);
}

QCoro::Task<void> notSupported()
{
    throw BitbucketError::apiError(QStringLiteral("Not supported yet"));
    // Never reached, but its presence makes the function a coroutine: the exception is then kept
    // in the task and thrown where the task is awaited, not out of the call itself.
    co_return;
}

// branch("main") gives {"branch": {"name": "main"}}, the nested form used for both ends of a
// Bitbucket pull request.
QJsonObject branch(const QString& name)
{
    return QJsonObject{{QStringLiteral("branch"), QJsonObject{{QStringLiteral("name"), name}}}};
}

} // namespace

QCoro::Task<PullRequest> GitHubProvider::createPullRequest(QString title, QString head, QString base, QString body) const
{
    return createOnGitHub(m_owner, m_name, m_token,
                          QJsonObject{{QStringLiteral("title"), title},
                                      {QStringLiteral("head"), head},
                                      {QStringLiteral("base"), base},
                                      {QStringLiteral("body"), body}});
}

QCoro::Task<void> GitHubProvider::mergePullRequest(int number) const
{
    return GitHubService::mergePullRequest(m_owner, m_name, number, m_token);
}

QCoro::Task<void> GitHubProvider::closePullRequest(int number) const
{
    return GitHubService::closePullRequest(m_owner, m_name, number, m_token);
}

QCoro::Task<QList<PullRequest>> BitbucketProvider::fetchOpenPullRequests() const
{
    co_return QList<PullRequest>();
}

QCoro::Task<QStringList> BitbucketProvider::fetchBranches() const
{
    return BitbucketService::fetchBranches(m_workspace, m_repo, m_token);
}

QCoro::Task<PullRequest> BitbucketProvider::createPullRequest(QString title, QString head, QString base,
                                                              QString body) const
{
    // Carries the same four values as on GitHub in another shape: the body goes out as
    // "description", and head and base become the nested "source" and "destination".
    return createOnBitbucket(m_workspace, m_repo, m_token,
                             QJsonObject{{QStringLiteral("title"), title},
                                         {QStringLiteral("description"), body},
                                         {QStringLiteral("source"), branch(head)},
                                         {QStringLiteral("destination"), branch(base)}});
}

QCoro::Task<void> BitbucketProvider::mergePullRequest(int) const { return notSupported(); }
QCoro::Task<void> BitbucketProvider::closePullRequest(int) const { return notSupported(); }

RemoteHost::Kind remoteHostKind(const QString& remoteURL) { return RemoteHost::detect(remoteURL); }

QString tokenForRemote(const QString& remoteURL, const AppSettings& settings)
{
    // Goes by the host alone, so it can return a token even for an address from which
    // makePullRequestProvider() cannot read a repository.
    switch (remoteHostKind(remoteURL)) {
    case RemoteHost::Bitbucket: return settings.bitbucketToken();
    case RemoteHost::GitHub: return settings.githubToken();
    // Other is listed by name instead of using a default label, which lets the compiler warn about
    // a kind added later and not handled.
    case RemoteHost::Other: break;
    }
    return QString();
}

std::unique_ptr<PullRequestProviding> makePullRequestProvider(const QString& remoteURL, const AppSettings& settings)
{
    switch (remoteHostKind(remoteURL)) {
    case RemoteHost::Bitbucket:
        // The host can match while the rest of the address yields no workspace and repository. The
        // result is then null, so callers have to test the pointer before using it.
        if (const auto pair = parseBitbucketRemote(remoteURL))
            return std::make_unique<BitbucketProvider>(pair->workspace, pair->repo, settings.bitbucketToken());
        return nullptr;
    case RemoteHost::GitHub:
        if (const auto pair = GitHubService::ownerAndRepo(remoteURL))
            return std::make_unique<GitHubProvider>(pair->owner, pair->repo, settings.githubToken());
        return nullptr;
    case RemoteHost::Other: break;
    }
    return nullptr;
}
