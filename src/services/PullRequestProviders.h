#pragma once
#include "git/GitRemote.h"
#include "services/PullRequest.h"

#include <memory>

class AppSettings;

// Suggested changes on GitHub.
class GitHubProvider : public PullRequestProviding {
public:
    GitHubProvider(QString owner, QString name, QString token)
        : m_owner(std::move(owner)), m_name(std::move(name)), m_token(std::move(token)) {}
    const QString& owner() const { return m_owner; }
    const QString& name() const { return m_name; }
    const QString& token() const { return m_token; }

    QCoro::Task<QList<PullRequest>> fetchOpenPullRequests() const override;
    QCoro::Task<QStringList> fetchBranches() const override;
    QCoro::Task<PullRequest> createPullRequest(QString title, QString head, QString base, QString body) const override;
    QCoro::Task<void> mergePullRequest(int number) const override;
    QCoro::Task<void> closePullRequest(int number) const override;

private:
    QString m_owner, m_name, m_token;
};

// Suggested changes on Bitbucket: listing open ones, accepting and declining are not offered.
class BitbucketProvider : public PullRequestProviding {
public:
    BitbucketProvider(QString workspace, QString repo, QString token)
        : m_workspace(std::move(workspace)), m_repo(std::move(repo)), m_token(std::move(token)) {}
    const QString& workspace() const { return m_workspace; }
    const QString& repo() const { return m_repo; }
    const QString& token() const { return m_token; }

    QCoro::Task<QList<PullRequest>> fetchOpenPullRequests() const override;
    QCoro::Task<QStringList> fetchBranches() const override;
    QCoro::Task<PullRequest> createPullRequest(QString title, QString head, QString base, QString body) const override;
    QCoro::Task<void> mergePullRequest(int number) const override;
    QCoro::Task<void> closePullRequest(int number) const override;

private:
    QString m_workspace, m_repo, m_token;
};

// The code host of a remote address: its parsed host compared exactly with the configured web hosts.
RemoteHost::Kind remoteHostKind(const QString& remoteURL);

// The account token that may go with `remoteURL`: the Bitbucket token for the configured Bitbucket host, the GitHub
// token for the configured GitHub host, and none for any other host.
QString tokenForRemote(const QString& remoteURL, const AppSettings& settings);

// The provider for a project's remote address with the account token in the settings now, or nothing.
std::unique_ptr<PullRequestProviding> makePullRequestProvider(const QString& remoteURL, const AppSettings& settings);
