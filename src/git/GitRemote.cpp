/*
 * Takes remote addresses apart, decides which configured code host they belong to, and runs the
 * git commands that use or change them. RemoteAddress::parse is the single reader of address text,
 * and host detection, clean-up of typed addresses and the choice to hand out a token all rest on
 * the host it finds. Hosts are lower-cased while parsing and then compared whole, never searched
 * for inside the text. The functions that write a remote or a global setting check input before
 * git starts and report bad input by throwing GitError.
 */
#include "git/GitRemote.h"

#include "git/GitChecks.h"
#include "git/GitError.h"
#include "git/CredentialChannel.h"
#include "platform/Endpoints.h"

#include <QDir>
#include <QRegularExpression>

#include <algorithm>

namespace {

// Expects lower-case text, which readHostAndPort provides; a capital letter or an empty host
// fails.
bool isHostText(const QString& host)
{
    static const QRegularExpression name(QStringLiteral("^[a-z0-9._-]+$"));
    static const QRegularExpression ipv6(QStringLiteral("^\\[[0-9a-f:.]+\\]$"));
    return name.match(host).hasMatch() || ipv6.match(host).hasMatch();
}

// Accepts ASCII only, with a letter first: "git+ssh" passes, "1http" does not.
bool isSchemeText(QStringView scheme)
{
    if (scheme.isEmpty() || !scheme[0].isLetter() || scheme[0].unicode() > 0x7f)
        return false;
    for (const QChar c : scheme) {
        const char16_t u = c.unicode();
        if (!((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'+'
              || u == u'-' || u == u'.'))
            return false;
    }
    return true;
}

// "host", "host:port" or "[v6]:port" into the address; false when malformed.
bool readHostAndPort(QStringView text, RemoteAddress& address)
{
    QStringView host = text;
    QStringView port;
    // The colons inside an IPv6 address are not port separators, so the brackets are handled
    // first: "[::1]:8080" gives the host "[::1]" and the port "8080".
    if (text.startsWith(u'[')) {
        const qsizetype close = text.indexOf(u']');
        if (close < 0)
            return false;
        host = text.left(close + 1);
        const QStringView after = text.mid(close + 1);
        if (!after.isEmpty()) {
            if (!after.startsWith(u':'))
                return false;
            port = after.mid(1);
        }
    } else if (const qsizetype colon = text.indexOf(u':'); colon >= 0) {
        // The split is at the first colon; with "a:b:1" the port would be "b:1", which the digit
        // check below refuses.
        host = text.left(colon);
        port = text.mid(colon + 1);
        if (port.isEmpty())
            return false;
    }
    // Lower-casing here is what lets every later host comparison be a plain one. The address may
    // be left half filled when a later check fails, so callers drop it on false.
    address.host = host.toString().toLower();
    if (!isHostText(address.host))
        return false;
    if (!port.isEmpty()) {
        // Five digits at most keep the sum below 100000, so it cannot overflow; "70000" gets past
        // this test and is refused by the range check.
        if (port.size() > 5)
            return false;
        int value = 0;
        for (const QChar c : port) {
            if (c < u'0' || c > u'9')
                return false;
            value = value * 10 + (c.unicode() - u'0');
        }
        if (value < 1 || value > 65535)
            return false;
        address.port = value;
    }
    return true;
}

// "user@" in front of the host: the text after the last "@".
QStringView takeUser(QStringView authority, RemoteAddress& address)
{
    // Taking the last "@" matters: "a@b@host" has the user "a@b" and the host "host". The user
    // part may also hold a password, as in "name:word".
    const qsizetype at = authority.lastIndexOf(u'@');
    if (at < 0)
        return authority;
    address.user = authority.left(at).toString();
    return authority.mid(at + 1);
}

QStringView beforeQueryOrFragment(QStringView text)
{
    // Starts from the full length and moves back to the earlier of the two marks, so
    // "owner/repo?x#y" becomes "owner/repo" and text without a mark stays whole.
    qsizetype end = text.size();
    for (const char16_t mark : {u'?', u'#'}) {
        const qsizetype at = text.indexOf(QChar(mark));
        if (at >= 0 && at < end)
            end = at;
    }
    return text.left(end);
}

} // namespace

std::optional<RemoteAddress> RemoteAddress::parse(const QString& text)
{
    const QStringView all = QStringView(text).trimmed();
    if (all.isEmpty() || all.contains(u'\\'))
        return std::nullopt;
    RemoteAddress address;
    // The URL form has to be tried first, since the colon of "://" would otherwise pass for the
    // scp form's separator.
    const qsizetype schemeEnd = all.indexOf(u"://");
    if (schemeEnd >= 0) {
        address.form = Form::Url;
        const QStringView scheme = all.left(schemeEnd);
        if (!isSchemeText(scheme))
            return std::nullopt;
        address.scheme = scheme.toString();
        QStringView rest = all.mid(schemeEnd + 3);
        qsizetype authorityEnd = rest.size();
        for (const char16_t end : {u'/', u'?', u'#'}) {
            const qsizetype at = rest.indexOf(QChar(end));
            if (at >= 0 && at < authorityEnd)
                authorityEnd = at;
        }
        if (!readHostAndPort(takeUser(rest.left(authorityEnd), address), address))
            return std::nullopt;
        rest = beforeQueryOrFragment(rest.mid(authorityEnd));
        address.path = rest.startsWith(u'/') ? rest.mid(1).toString() : rest.toString();
        return address;
    }
    // A colon before the first slash means the scp form, so "host:8443/owner/repo" without a
    // scheme has the path "8443/owner/repo", not a port. In "host/a:b" the slash comes first and
    // the form is Bare.
    const qsizetype colon = all.indexOf(u':');
    const qsizetype slash = all.indexOf(u'/');
    if (colon >= 0 && (slash < 0 || colon < slash)) {
        // git's scp form: everything after the first colon is the path, taken as it is.
        address.form = Form::Scp;
        if (!readHostAndPort(takeUser(all.left(colon), address), address) || address.port)
            return std::nullopt;
        address.path = all.mid(colon + 1).toString();
        return address;
    }
    address.form = Form::Bare;
    const QStringView authority = slash >= 0 ? all.left(slash) : all;
    if (authority.contains(u'@') || !readHostAndPort(authority, address))
        return std::nullopt;
    address.path = beforeQueryOrFragment(slash >= 0 ? all.mid(slash + 1) : QStringView()).toString();
    return address;
}

std::optional<std::pair<QString, QString>> RemoteAddress::ownerAndRepository() const
{
    // Pieces after the second are ignored: "owner/repo.git/tree/main" gives "owner" and "repo". A
    // second piece that is just ".git" leaves no name and gives nothing.
    const QStringList pieces = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (pieces.size() < 2)
        return std::nullopt;
    QString repository = pieces[1];
    if (repository.endsWith(QLatin1String(".git")))
        repository.chop(4);
    if (repository.isEmpty())
        return std::nullopt;
    return std::pair{pieces[0], repository};
}

std::optional<std::pair<QString, QString>> RemoteAddress::ownerAndRepositoryOn(const QString& text,
                                                                              const QString& webHost,
                                                                              const QStringList& schemes)
{
    const std::optional<RemoteAddress> address = parse(text);
    // A malformed webHost turns into an empty name, which no parsed address can equal, so it
    // matches nothing.
    if (!address || address->host != RemoteHost::configuredHost(webHost))
        return std::nullopt;
    const bool allowed = address->form == Form::Scp || (address->form == Form::Url && schemes.contains(address->scheme));
    return allowed ? address->ownerAndRepository() : std::nullopt;
}

QString RemoteHost::configuredHost(const QString& webHost)
{
    RemoteAddress address;
    return readHostAndPort(webHost.trimmed(), address) ? address.host : QString();
}

QString RemoteHost::hostOf(const QString& address)
{
    const std::optional<RemoteAddress> parsed = RemoteAddress::parse(address);
    return parsed ? parsed->host : QString();
}

RemoteHost::Kind RemoteHost::detect(const QString& address)
{
    const QString host = hostOf(address);
    // Must come before the comparisons: a malformed endpoint setting also yields an empty name,
    // and an unreadable address would then count as GitHub.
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
    const std::optional<RemoteAddress> address = RemoteAddress::parse(text);
    if (!address)
        return std::nullopt;
    // git's scp form with a user ("git@host:owner/repo.git") is kept as it was written.
    if (address->form == RemoteAddress::Form::Scp && !address->user.isEmpty())
        return GitService::isSafeRemoteURL(text) ? std::optional<QString>(text) : std::nullopt;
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
    const auto ownerAndRepository = address->ownerAndRepository();
    if (!ownerAndRepository)
        return std::nullopt;
    const QString normalized = QStringLiteral("https://") + webHost + QLatin1Char('/') + ownerAndRepository->first
        + QLatin1Char('/') + ownerAndRepository->second + QStringLiteral(".git");
    // The parser checks the characters of the host but not of the path, so a blank inside the
    // owner or repository name is caught only here.
    if (!GitService::isSafeRemoteURL(normalized))
        return std::nullopt;
    return normalized;
}

namespace GitService {

// A leading "-" could be read by git as an option. Format characters are refused too, as they are
// invisible, for example a zero-width space.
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

// The parameters are taken by value because the coroutine outlives the call expression, and
// references could dangle once it suspends.
QCoro::Task<QString> runGitAuthenticated(QStringList arguments, QString folder, QString token, QString remoteURL,
                                         double timeoutSeconds)
{
    // No prompt reaches a person or a program: what git asks beyond the channel's answer gets no answer.
    Environment environment{
        {QStringLiteral("GIT_ASKPASS"), QString()},
        {QStringLiteral("GIT_TERMINAL_PROMPT"), QStringLiteral("0")},
    };
    // The token goes only to the configured host it belongs to, and only over https.
    std::optional<CredentialChannel> channel;
    // Any kind but Other means the address was parsed, so the parse below for the port cannot come
    // back empty. Without a port in the address, the channel is told 443.
    const RemoteHost::Kind kind = RemoteHost::detect(remoteURL);
    if (remoteURL.trimmed().startsWith(QStringLiteral("https://")) && kind != RemoteHost::Other)
        channel.emplace(CredentialChannel::Answer{
            RemoteHost::hostOf(remoteURL),
            QString::fromLatin1(kind == RemoteHost::Bitbucket ? bitbucketTokenUser : githubTokenUser), token,
            RemoteAddress::parse(remoteURL)->port.value_or(443)});
    // Drops this coroutine's own hold on the token before git starts. It has to stay after the
    // channel is filled, which still reads the token.
    token.clear();
    // The door guards the repository's own settings against this address (a rewrite of it stops the run before
    // git connects) and allows https and ssh alone. Certificates are always checked, whatever the configuration
    // says, in general or for this address (the key for the exact address is the most specific one git can match;
    // later values win ties). Given through the environment, so that no character of the address can change how
    // git reads it.
    const QString address = remoteURL.trimmed();
    // The time limit is cut to whole seconds but kept at 1 or more: 0.5 would become 0, and that
    // switches the low-speed check off. Without a channel the start callback is an empty function.
    ServerRun server{address,
                     {{QStringLiteral("http.sslVerify"), QStringLiteral("true")},
                      {QStringLiteral("http.") + address + QStringLiteral(".sslVerify"), QStringLiteral("true")},
                      // A transfer that moves is never cut off; one where nothing comes through for the run's
                      // limit is.
                      {QStringLiteral("http.lowSpeedLimit"), QStringLiteral("1")},
                      {QStringLiteral("http.lowSpeedTime"), QString::number(std::max(1, int(timeoutSeconds)))}},
                     channel ? channel->runStarted() : std::function<void(qint64)>()};
    // No helper but the channel learns what the run is told.
    QStringList fullArguments{QStringLiteral("-c"), QStringLiteral("credential.helper=")};
    // An empty credential.helper clears the helpers git has gathered so far, so the channel's
    // arguments must follow it to keep their effect.
    if (channel)
        fullArguments += channel->gitArguments();
    // Git accepts "-c" settings only before the subcommand, so the caller's arguments, which start
    // with that subcommand, go last.
    fullArguments += arguments;
    // Awaiting here, rather than passing the task on, keeps the channel alive in this coroutine
    // until the run has ended.
    co_return co_await runGitWithServer(std::move(fullArguments), std::move(folder), timeoutSeconds,
                                        std::move(environment), std::move(server));
}

QCoro::Task<void> setGlobalConfig(QString key, QString value)
{
    // As this is a coroutine, the error reaches the caller when it awaits the task.
    if (!isValidRefName(key))
        throw GitError::invalidInput(QStringLiteral("Invalid config key"));
    // The "--" ends git's options, so a value that starts with "-" is stored as text.
    co_await runGit({QStringLiteral("config"), QStringLiteral("--global"), QStringLiteral("--"), key, value},
                    QDir::homePath());
}

// An invalid key, a GitError from the run and a blank value all give nothing, so a caller cannot
// tell them apart. Other exceptions pass through.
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
    // Takes off the line end that git prints after the value.
    output = output.trimmed();
    if (output.isEmpty())
        co_return std::nullopt;
    co_return output;
}

// Both checks run before git does, so invalid input leaves the repository's settings untouched.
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
    // git's set-url changes an existing remote only; a new one needs addRemote.
    co_await runGit({QStringLiteral("remote"), QStringLiteral("set-url"), QStringLiteral("--"), name, url}, folder);
}

QCoro::Task<void> restoreRemote(QString name, std::optional<QString> previousURL, QString folder)
{
    if (!isValidRefName(name))
        throw GitError::invalidInput(QStringLiteral("Invalid remote name"));
    // Absence, not an empty string, stands for "there was no remote before". Either command needs
    // the remote to exist at this point, or git fails.
    if (previousURL)
        co_await runGit({QStringLiteral("remote"), QStringLiteral("set-url"), QStringLiteral("--"), name, *previousURL},
                        folder);
    else
        co_await runGit({QStringLiteral("remote"), QStringLiteral("remove"), QStringLiteral("--"), name}, folder);
}

} // namespace GitService
