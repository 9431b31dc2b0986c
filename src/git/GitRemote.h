#pragma once
#include "git/GitError.h"
#include "git/GitRunner.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>

// Which code host an address belongs to.
struct RemoteHost {
    enum Kind { GitHub, Bitbucket, Other };

    // Compares the address's parsed host exactly (case-insensitively) with the configured GitHub and Bitbucket web
    // host names; a host name that only appears in the path or as part of a longer name is Other.
    static Kind detect(const QString& address);

    // The host of an address, lower-cased, without user and port: https://u@Host:8443/x -> "host",
    // git@host:owner/repo -> "host", host/owner/repo -> "host". Empty when there is none.
    static QString hostOf(const QString& address);

    // What the user typed or pasted into an address git can clone, or nothing.
    static std::optional<QString> normalizedRepositoryURL(const QString& typed);
};

namespace GitService {

// The fixed user names given to a code host together with the token.
inline constexpr const char* bitbucketTokenUser = "x-bitbucket-api-token-auth";
inline constexpr const char* githubTokenUser = "x-access-token";
inline constexpr const char* askpassPrefix = "vimbokelve_askpass";

// The strict address check every remote operation applies before git runs: isValidRemoteURL, and no leading
// "-", white space or control character anywhere in the text as given.
bool isSafeRemoteURL(const QString& url);

// The address with `username` inserted after "https://" or "http://", unless it already names a user.
QString credentialedURL(const QString& url, const QString& username);

// The address given to git: Bitbucket addresses get the fixed Bitbucket user, others stay as they are.
QString addressForGit(const QString& url);

// Runs git through an askpass helper that holds no secret: the token reaches only this git child, through its
// environment, and only for a prompt of `remoteURL`'s own host when that is the configured GitHub or Bitbucket
// host over https. The user-name prompt gets the host's fixed name. Git also runs with a protocol allow-list
// (https and ssh only), without credential helpers and with certificate checks forced on (a repository's own
// http.sslVerify=false is overridden). No locked-index retry.
QCoro::Task<QString> runGitAuthenticated(QStringList arguments, QString folder, QString token, QString remoteURL,
                                         double timeoutSeconds);

// The text of the askpass helper (no secret in it).
QString askpassScript();

QCoro::Task<void> setGlobalConfig(QString key, QString value);
QCoro::Task<std::optional<QString>> globalConfigValue(QString key);

QCoro::Task<void> addRemote(QString name, QString url, QString folder);
QCoro::Task<void> setRemoteURL(QString name, QString url, QString folder);

} // namespace GitService
