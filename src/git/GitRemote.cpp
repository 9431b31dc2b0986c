#include "git/GitRemote.h"

#include "git/GitChecks.h"
#include "git/GitError.h"
#include "git/TempFile.h"
#include "platform/Endpoints.h"

#include <QDir>
#include <QRegularExpression>

namespace {

bool isHostText(const QString& host)
{
    static const QRegularExpression name(QStringLiteral("^[a-z0-9._-]+$"));
    static const QRegularExpression ipv6(QStringLiteral("^\\[[0-9a-f:.]+\\]$"));
    return name.match(host).hasMatch() || ipv6.match(host).hasMatch();
}

// "user@host:port" or "host" -> "host"; empty when the text cannot be a plain host.
QString hostOfAuthority(QString authority)
{
    if (authority.contains(QLatin1Char('\\')))
        return {};
    const qsizetype at = authority.lastIndexOf(QLatin1Char('@'));
    if (at >= 0)
        authority = authority.mid(at + 1);
    QString host;
    if (authority.startsWith(QLatin1Char('['))) {
        const qsizetype close = authority.indexOf(QLatin1Char(']'));
        if (close < 0)
            return {};
        host = authority.left(close + 1);
    } else {
        host = authority.section(QLatin1Char(':'), 0, 0);
    }
    return isHostText(host) ? host : QString();
}

// The host name part of a configured web host ("github.com" or, in tests, "github.test:8443").
QString configuredHost(const QString& webHost)
{
    return hostOfAuthority(webHost.trimmed().toLower());
}

} // namespace

QString RemoteHost::hostOf(const QString& address)
{
    const QString text = address.trimmed().toLower();
    if (text.isEmpty())
        return {};
    const qsizetype scheme = text.indexOf(QStringLiteral("://"));
    if (scheme >= 0) {
        QString rest = text.mid(scheme + 3);
        const qsizetype end = rest.indexOf(QRegularExpression(QStringLiteral("[/?#]")));
        return hostOfAuthority(end >= 0 ? rest.left(end) : rest);
    }
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    const qsizetype slash = text.indexOf(QLatin1Char('/'));
    if (colon >= 0 && (slash < 0 || colon < slash)) // scp-like user@host:path
        return hostOfAuthority(text.left(colon));
    return hostOfAuthority(slash >= 0 ? text.left(slash) : text);
}

RemoteHost::Kind RemoteHost::detect(const QString& address)
{
    const QString host = hostOf(address);
    if (host.isEmpty())
        return Other;
    if (host == configuredHost(Endpoints::githubWebHost()))
        return GitHub;
    if (host == configuredHost(Endpoints::bitbucketWebHost()))
        return Bitbucket;
    return Other;
}

std::optional<QString> RemoteHost::normalizedRepositoryURL(const QString& typed)
{
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    if (text.contains(QLatin1Char('@')) && text.contains(QLatin1Char(':')) && !text.contains(QStringLiteral("://"))) {
        if (!GitService::isSafeRemoteURL(text))
            return std::nullopt;
        return text;
    }
    QString webHost;
    switch (detect(text)) {
    case GitHub:
        webHost = Endpoints::githubWebHost();
        break;
    case Bitbucket:
        webHost = Endpoints::bitbucketWebHost();
        break;
    case Other:
        return std::nullopt;
    }
    const QString marker = webHost + QLatin1Char('/');
    const qsizetype at = text.indexOf(marker);
    if (at < 0)
        return std::nullopt;
    // Only the first two non-empty pieces matter: owner and repository.
    const QStringList kept = text.mid(at + marker.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (kept.size() < 2)
        return std::nullopt;
    auto cut = [](QString piece) {
        piece = piece.section(QLatin1Char('?'), 0, 0);
        piece = piece.section(QLatin1Char('#'), 0, 0);
        return piece;
    };
    const QString owner = cut(kept[0]);
    QString repo = cut(kept[1]);
    if (repo.endsWith(QStringLiteral(".git")))
        repo.chop(4);
    if (owner.isEmpty() || repo.isEmpty())
        return std::nullopt;
    const QString address = QStringLiteral("https://") + webHost + QLatin1Char('/') + owner + QLatin1Char('/') + repo
        + QStringLiteral(".git");
    if (!GitService::isSafeRemoteURL(address))
        return std::nullopt;
    return address;
}

namespace GitService {

bool isSafeRemoteURL(const QString& url)
{
    if (url.isEmpty() || url.startsWith(QLatin1Char('-')))
        return false;
    for (const QChar c : url) {
        if (c.isSpace() || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return false;
    }
    return isValidRemoteURL(url);
}

QString credentialedURL(const QString& url, const QString& username)
{
    QString scheme;
    if (url.startsWith(QStringLiteral("https://")))
        scheme = QStringLiteral("https://");
    else if (url.startsWith(QStringLiteral("http://")))
        scheme = QStringLiteral("http://");
    else
        return url;
    const QString rest = url.mid(scheme.size());
    const qsizetype at = rest.indexOf(QLatin1Char('@'));
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    if (at >= 0 && slash >= 0 && at < slash)
        return url;
    return scheme + username + QLatin1Char('@') + rest;
}

QString addressForGit(const QString& url)
{
    if (RemoteHost::detect(url) == RemoteHost::Bitbucket)
        return credentialedURL(url, QString::fromLatin1(bitbucketTokenUser));
    return url;
}

QString askpassScript()
{
    // $1 is git's prompt: "Username for 'https://host[:port]': " or "Password for 'https://user@host[:port]': ".
    // A prompt for any other host gets an empty answer, so the server refuses the attempt.
    return QStringLiteral(
        "#!/bin/sh\n"
        "# Answers git's prompts for one run from that run's environment; holds no secret itself.\n"
        "prompt=$1\n"
        "url=${prompt#*\\'}\n"
        "url=${url%\\'*}\n"
        "authority=${url#https://}\n"
        "authority=${authority%%/*}\n"
        "host=${authority##*@}\n"
        "host=${host%%:*}\n"
        "host=$(printf '%s' \"$host\" | tr 'A-Z' 'a-z')\n"
        "case $url in https://*) ;; *) host= ;; esac\n"
        "if [ -z \"$VIMBOKELVE_ASKPASS_HOST\" ] || [ \"$host\" != \"$VIMBOKELVE_ASKPASS_HOST\" ]; then\n"
        "  echo\n"
        "  exit 0\n"
        "fi\n"
        "case $prompt in\n"
        "Username*) printf '%s\\n' \"$VIMBOKELVE_ASKPASS_USER\" ;;\n"
        "Password*) printf '%s\\n' \"$VIMBOKELVE_ASKPASS_TOKEN\" ;;\n"
        "*) echo ;;\n"
        "esac\n");
}

QCoro::Task<QString> runGitAuthenticated(QStringList arguments, QString folder, QString token, QString remoteURL,
                                         double timeoutSeconds)
{
    const QString prefix = QString::fromLatin1(askpassPrefix);
    // Left behind by a run that never got to clean up (the application was killed mid-run).
    TempFile::removeLeftovers(prefix, std::chrono::minutes(10));
    const TempFile::Guard script(TempFile::createSecure(prefix, QStringLiteral("sh"), askpassScript(), 0700));

    Environment environment{
        {QStringLiteral("GIT_ASKPASS"), script.path()},
        {QStringLiteral("GIT_TERMINAL_PROMPT"), QStringLiteral("0")},
        {QStringLiteral("VIMBOKELVE_ASKPASS_HOST"), QString()},
        {QStringLiteral("VIMBOKELVE_ASKPASS_USER"), QString()},
        {QStringLiteral("VIMBOKELVE_ASKPASS_TOKEN"), QString()},
    };
    // The token goes only to the configured host it belongs to, and only over https.
    const RemoteHost::Kind kind = RemoteHost::detect(remoteURL);
    if (remoteURL.trimmed().startsWith(QStringLiteral("https://")) && kind != RemoteHost::Other) {
        environment[QStringLiteral("VIMBOKELVE_ASKPASS_HOST")] = RemoteHost::hostOf(remoteURL);
        environment[QStringLiteral("VIMBOKELVE_ASKPASS_USER")] =
            QString::fromLatin1(kind == RemoteHost::Bitbucket ? bitbucketTokenUser : githubTokenUser);
        environment[QStringLiteral("VIMBOKELVE_ASKPASS_TOKEN")] = token;
    }
    // Certificates are always checked, whatever the repository's configuration says, in general or for this
    // address (the key for the exact address is the most specific one git can match; later values win ties).
    // Given through the environment, so that no character of the address can change how the key is read.
    environment.insert(QStringLiteral("GIT_CONFIG_COUNT"), QStringLiteral("2"));
    environment.insert(QStringLiteral("GIT_CONFIG_KEY_0"), QStringLiteral("http.sslVerify"));
    environment.insert(QStringLiteral("GIT_CONFIG_VALUE_0"), QStringLiteral("true"));
    environment.insert(QStringLiteral("GIT_CONFIG_KEY_1"),
                       QStringLiteral("http.") + remoteURL.trimmed() + QStringLiteral(".sslVerify"));
    environment.insert(QStringLiteral("GIT_CONFIG_VALUE_1"), QStringLiteral("true"));

    QStringList fullArguments{
        QStringLiteral("-c"), QStringLiteral("protocol.allow=never"),
        QStringLiteral("-c"), QStringLiteral("protocol.https.allow=always"),
        QStringLiteral("-c"), QStringLiteral("protocol.ssh.allow=always"),
        QStringLiteral("-c"), QStringLiteral("credential.helper="),
    };
    fullArguments += arguments;
    co_return co_await runGit(std::move(fullArguments), std::move(folder), timeoutSeconds, std::move(environment));
}

QCoro::Task<void> setGlobalConfig(QString key, QString value)
{
    if (!isValidRefName(key))
        throw GitError::invalidInput(QStringLiteral("Invalid config key"));
    co_await runGit({QStringLiteral("config"), QStringLiteral("--global"), QStringLiteral("--"), key, value},
                    QDir::homePath());
}

QCoro::Task<std::optional<QString>> globalConfigValue(QString key)
{
    if (!isValidRefName(key))
        co_return std::nullopt;
    QString output;
    try {
        output = co_await runGit({QStringLiteral("config"), QStringLiteral("--global"), QStringLiteral("--"), key},
                                 QDir::homePath());
    } catch (const GitError&) {
        co_return std::nullopt;
    }
    output = output.trimmed();
    if (output.isEmpty())
        co_return std::nullopt;
    co_return output;
}

QCoro::Task<void> addRemote(QString name, QString url, QString folder)
{
    if (!isValidRefName(name))
        throw GitError::invalidInput(QStringLiteral("Invalid remote name"));
    if (!isSafeRemoteURL(url))
        throw GitError::invalidInput(QStringLiteral("Invalid remote URL"));
    co_await runGit({QStringLiteral("remote"), QStringLiteral("add"), QStringLiteral("--"), name, url}, folder);
}

QCoro::Task<void> setRemoteURL(QString name, QString url, QString folder)
{
    if (!isSafeRemoteURL(url))
        throw GitError::invalidInput(QStringLiteral("Invalid remote URL"));
    co_await runGit({QStringLiteral("remote"), QStringLiteral("set-url"), QStringLiteral("--"), name, url}, folder);
}

} // namespace GitService
