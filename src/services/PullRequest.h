#pragma once
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

// One suggested change (pull request), whichever host it came from.
struct PullRequest {
    int number = 0;
    QString title;
    std::optional<QString> body;
    QString authorLogin;
    std::optional<QString> authorAvatarURL;
    QString branchName;
    QString baseBranch;
    int fileCount = 0;
    int additions = 0;
    int deletions = 0;
    QDateTime createdAt;
    QString state;
    std::optional<QString> htmlURL;
    // The owner of the repository the work lives in when that is not this one (a fork); nothing otherwise.
    std::optional<QString> forkOwner;

    bool operator==(const PullRequest&) const = default;
};

// One changed file of a suggested change.
struct PRFile {
    QString filename;
    QString status;
    int additions = 0;
    int deletions = 0;

    bool operator==(const PRFile&) const = default;
};

// The suggested changes of one repository on its code host. Built afresh for each action.
class PullRequestProviding {
public:
    virtual ~PullRequestProviding() = default;
    virtual QCoro::Task<QList<PullRequest>> fetchOpenPullRequests() const = 0;
    virtual QCoro::Task<QStringList> fetchBranches() const = 0;
    virtual QCoro::Task<PullRequest> createPullRequest(QString title, QString head, QString base, QString body) const = 0;
    virtual QCoro::Task<void> mergePullRequest(int number) const = 0;
    virtual QCoro::Task<void> closePullRequest(int number) const = 0;
};

// An ISO 8601 internet date-time ("2024-05-01T10:00:00Z", with or without fractional seconds, with "Z" or an
// offset), or nothing.
std::optional<QDateTime> parseInternetDate(const QString& text);
