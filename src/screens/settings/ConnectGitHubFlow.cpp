/*
 * Checks a GitHub key by fetching its account and, if that works, stores the key and login in the
 * settings. It depends on no widget, and the settings are held through a QPointer that is tested
 * again after each wait, because they may be destroyed meanwhile.
 */
#include "screens/settings/ConnectGitHubFlow.h"

#include "git/GitRemote.h"
#include "services/GitHubService.h"
#include "services/UserFacingMessage.h"

#include <optional>

namespace ConnectGitHub {

QCoro::Task<Result> run(Job job)
{
    Result result;
    std::optional<GitHubUser> user;
    try {
        const QByteArray body = co_await GitHubService::get(QStringLiteral("/user"), job.token);
        user = GitHubService::parseUser(body);
    } catch (...) {
        result.failure = userFacingMessage(std::current_exception());
    }
    // Tells whether GitHub accepted the key; it stays true even if the settings are gone and
    // nothing can be stored.
    result.connected = user.has_value();
    QPointer<AppSettings> settings = job.settings;
    if (!user || !settings)
        co_return result;
    settings->setGithubToken(job.token);
    settings->setGithubUsername(user->login);
    if (settings->snapshotName().isEmpty()) {
        // A git name the person already has stays; otherwise the login becomes it.
        std::optional<QString> existing;
        try {
            existing = co_await GitService::globalConfigValue(QStringLiteral("user.name"));
        } catch (const std::exception&) {
        }
        // The name is tested again because the user may have typed one while git was being read.
        if (settings && settings->snapshotName().isEmpty()) {
            // A git name of blanks only counts as none, so the login is used; a failed read has
            // the same effect.
            const bool keep = existing && !existing->trimmed().isEmpty();
            settings->setSnapshotName(keep ? *existing : user->login);
        }
    }
    co_return result;
}

} // namespace ConnectGitHub
