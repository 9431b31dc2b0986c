#pragma once
#include "git/GitError.h"
#include "git/GitRunner.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <qcoro/qcorotask.h>

// The parts of a remote address: a URL ("scheme://user@host:port/path?query#fragment"), git's scp form
// ("user@host:path") or a typed "host/path" without a scheme.
struct RemoteAddress {
    enum class Form { Url, Scp, Bare };
    Form form = Form::Url;
    QString scheme;           // as written; empty unless a URL
    QString user;             // may be empty
    QString host;             // lower-cased; an IPv6 address keeps its brackets
    std::optional<int> port;  // 1-65535
    QString path;             // without the "/" or ":" before it; a URL's query and fragment left out

    // Nothing when the text has none of the three forms or a part is malformed (a port that is not a number,
    // a host with characters no host name has). White space around the text is ignored.
    static std::optional<RemoteAddress> parse(const QString& address);

    // The first two non-empty pieces of the path, ".git" taken off the second: owner and repository.
    std::optional<std::pair<QString, QString>> ownerAndRepository() const;

    // Owner and repository of an address on the configured `webHost`, written as a URL with one of `schemes`
    // or in the scp form; nothing for any other address.
    static std::optional<std::pair<QString, QString>> ownerAndRepositoryOn(const QString& address,
                                                                           const QString& webHost,
                                                                           const QStringList& schemes);
};

// Which code host an address belongs to.
struct RemoteHost {
    enum Kind { GitHub, Bitbucket, Other };

    // Compares the address's parsed host exactly (case-insensitively) with the configured GitHub and Bitbucket web
    // host names; a host name that only appears in the path or as part of a longer name is Other.
    static Kind detect(const QString& address);

    // The host of an address, lower-cased, without user and port: https://u@Host:8443/x -> "host",
    // git@host:owner/repo -> "host", host/owner/repo -> "host". Empty when there is none.
    static QString hostOf(const QString& address);

    // The configured web host's name without its port ("github.test:8443" -> "github.test").
    static QString configuredHost(const QString& webHost);

    // What the user typed or pasted into an address git can clone, or nothing.
    static std::optional<QString> normalizedRepositoryURL(const QString& typed);
};

namespace GitService {

// The fixed user names given to a code host together with the token.
inline constexpr const char* bitbucketTokenUser = "x-bitbucket-api-token-auth";
inline constexpr const char* githubTokenUser = "x-access-token";

// The strict address check every remote operation applies before git runs: isValidRemoteURL, and no leading
// "-", white space or control character anywhere in the text as given.
bool isSafeRemoteURL(const QString& url);

// The address with `username` inserted after "https://" or "http://", unless it already names a user.
QString credentialedURL(const QString& url, const QString& username);

// The address given to git: Bitbucket addresses get the fixed Bitbucket user, others stay as they are.
QString addressForGit(const QString& url);

// Runs git with the token handed to its credential step alone (CredentialChannel), once, and only to git's own
// credential client started by this run's https transport, for a prompt of `remoteURL`'s own host when that is
// the configured GitHub or Bitbucket host over https; the user-name prompt gets the host's fixed name. No
// environment, file or command line of the run holds the token. `arguments` only talk to the server (fetch, push,
// ls-remote, clone): whatever changes the folder afterwards runs without the token. Git runs as the runner's
// server run (runGitWithServer: the guard every run carries, https and ssh only, and a run whose address the
// repository rewrites, or that it could send elsewhere, fails before git connects), without any other credential
// helper and with certificate checks forced on. No locked-index retry.
QCoro::Task<QString> runGitAuthenticated(QStringList arguments, QString folder, QString token, QString remoteURL,
                                         double timeoutSeconds);

QCoro::Task<void> setGlobalConfig(QString key, QString value);
QCoro::Task<std::optional<QString>> globalConfigValue(QString key);

QCoro::Task<void> addRemote(QString name, QString url, QString folder);
QCoro::Task<void> setRemoteURL(QString name, QString url, QString folder);
// Puts the remote `name` back as it was before a change: at its earlier address (one git held already, so it is
// not checked again), or removed when there was none.
QCoro::Task<void> restoreRemote(QString name, std::optional<QString> previousURL, QString folder);

} // namespace GitService
