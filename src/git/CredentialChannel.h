#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace GitService {

// True when process `pid` is git's credential client of `socketPath` ("git credential-cache --socket … get"), run
// by the helper's shell, which git's https transport started, which the process `run` started (directly or
// through git's "remote-https" command). Programs are compared by file, not by name.
bool isTransportCredentialClient(qint64 pid, qint64 run, const QString& socketPath);

// Hands one run's token to git's credential step, once. The channel listens on a socket in a new folder only
// this user can enter; git's credential helper (git's own socket client, through `gitArguments()`) connects and
// sends its request. The channel answers the first connection of this user that comes from that client under
// the run's transport (isTransportCredentialClient), with the one-time nonce and a request for `host` over https;
// then it closes and removes its socket. Runs that hold a token only talk to the server, so it closes with the
// transport at the latest. Nothing of the token is in an environment, a file or a command line.
class CredentialChannel {
public:
    struct Answer {
        QString host;  // lower case, without port
        QString user;  // the fixed user name, given when git's request names none
        QString token;
        int port = 443; // the address's port; git names none for 443
    };

    // Listens at once. Throws GitError when no socket can be made.
    explicit CredentialChannel(Answer answer);
    ~CredentialChannel();
    CredentialChannel(const CredentialChannel&) = delete;
    CredentialChannel& operator=(const CredentialChannel&) = delete;

    // The "-c" settings that make git ask this channel and no other helper.
    QStringList gitArguments() const;
    // The run's git process; may be called from any thread. Until it is known, no connection is answered.
    std::function<void(qint64)> runStarted() const;
    // True while the channel still listens.
    bool isOpen() const;
    // The socket's path (empty once closed).
    QString socketPath() const;

    // The reply to one request (git's credential lines after "action=get" and "timeout=…", our "nonce=" line
    // among them): "username=…" when the request names no user, then "password=…"; empty when the request is
    // not a "get" for `answer.host` and `answer.port` over https with `nonce`, or the token can't be sent on one
    // line.
    static QByteArray reply(const QByteArray& request, const QByteArray& nonce, const Answer& answer);

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace GitService
