/*
 * Hands one access token to a git run over a Unix socket that serves a single accepted request.
 * The constructor makes a private folder with a listening socket, and the arguments given to git
 * make its credential helper write a nonce and git's request to that socket. Once the run's
 * process id is stored, a connection is accepted only if its process descends from that run in the
 * expected way. The request is gathered until the client stops sending, checked against nonce,
 * host and port, and answered. Then socket, folder and token are dropped, so a later run needs a
 * new channel.
 */
#include "git/CredentialChannel.h"

#include "git/CredentialFolders.h"
#include "git/GitError.h"
#include "git/GitRunner.h"

#include <QDir>
#include <QFile>
#include <QObject>
#include <QRandomGenerator>
#include <QSocketNotifier>

#include <atomic>
#include <optional>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace GitService {

namespace {

// A longer request closes the whole channel unanswered, which bounds the buffer that read() fills.
constexpr qsizetype kMaxRequest = 64 * 1024;

// Inside single quotes only the quote itself needs care: it's becomes 'it'\''s', which the shell
// reads as one word.
QString shellQuoted(const QString& text)
{
    return u'\'' + QString(text).replace(QStringLiteral("'"), QStringLiteral("'\\''")) + u'\'';
}

// The parent of `pid` from /proc/<pid>/stat ("pid (name) state ppid …"; the name may hold spaces and brackets).
qint64 parentOf(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray stat = file.read(4096);
    // The last bracket ends the name, whatever the name holds: "12 (a) b) S 7" leaves "S 7", so
    // the parent is 7. Failures give 0, which is no process and never equals a run, as
    // fromThisRun() requires a positive one.
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return 0;
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    return fields.size() >= 2 ? fields[1].toLongLong() : 0;
}

// The identity of a program file (or of the program a process runs, through /proc/<pid>/exe).
struct ProgramFile {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const ProgramFile&) const = default;
};

// Follows links, so different paths to one file give the same identity. Empty when the file cannot
// be examined.
std::optional<ProgramFile> programFile(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return ProgramFile{info.st_dev, info.st_ino};
}

bool runs(qint64 pid, const QStringList& programs)
{
    const std::optional<ProgramFile> running = programFile(QStringLiteral("/proc/%1/exe").arg(pid));
    // Needed before the loop: two empty optionals compare equal, so an unreadable process would
    // otherwise match a program that is not installed.
    if (!running)
        return false;
    for (const QString& program : programs) {
        if (programFile(program) == running)
            return true;
    }
    return false;
}

QList<QByteArray> commandLineOf(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray all = file.read(64 * 1024);
    // Each argument ends with a zero byte; without dropping the last one, split() would add an
    // empty argument and the count of five would fail.
    if (all.endsWith('\0'))
        all.chop(1);
    return all.split('\0');
}

const QString gitCore = QStringLiteral("/usr/lib/git-core");

} // namespace

// Climbs from the connecting process to the run, judging each step by the program file it executes
// and not by its name. With client 40, shell 39 and transport 38, the transport's parent 37 must
// be the run itself, or a git whose parent is the run.
bool isTransportCredentialClient(qint64 pid, qint64 run, const QString& socketPath)
{
    const QStringList git{gitExecutablePath(), gitCore + QStringLiteral("/git")};
    // git's own client of the channel's socket: "git credential-cache --socket <path> get" ...
    const QList<QByteArray> command = commandLineOf(pid);
    if (!runs(pid, git) || command.size() != 5 || command[1] != "credential-cache" || command[2] != "--socket"
        || command[3] != QFile::encodeName(socketPath) || command[4] != "get")
        return false;
    // ... in the helper's shell ...
    const qint64 shell = parentOf(pid);
    if (!runs(shell, {QStringLiteral("/bin/sh")}))
        return false;
    // ... started by git's https transport ...
    const qint64 transport = parentOf(shell);
    if (!runs(transport, {gitCore + QStringLiteral("/git-remote-http"), gitCore + QStringLiteral("/git-remote-https")}))
        return false;
    // ... which the run's git started, itself or through git's "remote-https" command.
    const qint64 starter = parentOf(transport);
    return starter == run || (runs(starter, git) && parentOf(starter) == run);
}

namespace {

// The first line with the key wins. The character after the key must be '=', so "host" does not
// match "hostname=a". A missing key and an empty value both give an empty result.
QByteArray valueOf(const QList<QByteArray>& lines, QByteArrayView key)
{
    for (const QByteArray& line : lines) {
        if (line.size() > key.size() && line.startsWith(key) && line[key.size()] == '=')
            return line.mid(key.size() + 1);
    }
    return {};
}

// The reply is made of lines, so a break inside a value would start another attribute.
bool isOneLine(const QByteArray& value)
{
    return !value.contains('\n') && !value.contains('\0') && !value.contains('\r');
}

} // namespace

struct CredentialChannel::State : QObject {
    Answer answer;
    QByteArray nonce;
    QString folder;
    QString socketPath;
    int listenFd = -1;
    std::unique_ptr<QSocketNotifier> listening;
    int connectionFd = -1;
    std::unique_ptr<QSocketNotifier> reading;
    QByteArray request;
    // Shared apart from the state, so the function from runStarted() can outlive the channel.
    // While it is 0, every connection is refused.
    std::shared_ptr<std::atomic<qint64>> runPid = std::make_shared<std::atomic<qint64>>(0);

    // May be called repeatedly, since each step resets what it released. Notifiers go before their
    // descriptors are closed, and the socket file before its folder, because rmdir() removes only
    // empty folders.
    void close()
    {
        reading.reset();
        if (connectionFd >= 0)
            ::close(connectionFd);
        connectionFd = -1;
        listening.reset();
        if (listenFd >= 0)
            ::close(listenFd);
        listenFd = -1;
        if (!socketPath.isEmpty())
            ::unlink(QFile::encodeName(socketPath).constData());
        if (!folder.isEmpty())
            ::rmdir(QFile::encodeName(folder).constData());
        socketPath.clear();
        folder.clear();
        answer.token.fill(u'\0');
        answer.token.clear();
    }

    void accept()
    {
        // The connection must be non-blocking for read() to return to the event loop when no data
        // is waiting.
        const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            return;
        // A refused connection leaves the listener open, so it does not use up the one answer.
        if (connectionFd >= 0 || !fromThisRun(fd)) {
            ::close(fd); // one request at a time, and only from the run's own processes
            return;
        }
        connectionFd = fd;
        reading = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        QObject::connect(reading.get(), &QSocketNotifier::activated, this, [this] { read(); });
    }

    // The kernel supplies the peer's user and process id, so nothing the client writes is relied
    // on here.
    bool fromThisRun(int fd) const
    {
        struct ucred peer {};
        socklen_t size = sizeof peer;
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || size != sizeof peer)
            return false;
        const qint64 run = runPid->load();
        return peer.uid == ::getuid() && run > 0 && isTransportCredentialClient(peer.pid, run, socketPath);
    }

    // Runs whenever data arrives and adds to what earlier calls gathered. Only the end of the
    // stream, or an error other than the two handled below, leads on to the answer.
    void read()
    {
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(connectionFd, buffer, sizeof buffer);
            if (n > 0) {
                request.append(buffer, n);
                if (request.size() > kMaxRequest)
                    return close();
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return; // more to come
            break; // the client finished its request (or failed)
        }
        // The first request from the run is the only one answered, whatever its answer.
        const QByteArray answerBytes = CredentialChannel::reply(request, nonce, answer);
        // Blocking again, so the loop below can send everything without waiting for a notifier.
        const int flags = ::fcntl(connectionFd, F_GETFL);
        ::fcntl(connectionFd, F_SETFL, flags & ~O_NONBLOCK);
        qsizetype offset = 0;
        while (offset < answerBytes.size()) {
            // Without MSG_NOSIGNAL, a client that has already gone would raise SIGPIPE and by
            // default end the whole program. A partial send continues from the offset.
            const ssize_t n = ::send(connectionFd, answerBytes.constData() + offset, size_t(answerBytes.size() - offset),
                                     MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            offset += n;
        }
        close();
    }
};

CredentialChannel::CredentialChannel(Answer answer) : m_state(std::make_shared<State>())
{
    State& state = *m_state;
    state.answer = std::move(answer);
    // Hexadecimal digits only, so gitArguments() can put it into the shell command unquoted.
    state.nonce = QByteArray::number(QRandomGenerator::system()->generate64(), 16)
        + QByteArray::number(QRandomGenerator::system()->generate64(), 16);

    // mkdtemp() writes the final name into this buffer, which is why it is a modifiable copy.
    QByteArray folder = credentialFolderTemplate();
    if (!::mkdtemp(folder.data())) // mode 0700
        throw GitError::commandFailed(QStringLiteral("Could not make a private folder for the credential step."));
    state.folder = QFile::decodeName(folder);
    state.socketPath = state.folder + QStringLiteral("/socket");
    const QByteArray path = QFile::encodeName(state.socketPath);

    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    state.listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    // The path must leave a byte for the terminating zero, which the zeroed address supplies.
    // Failures from here on call close() explicitly, because a throwing constructor never reaches
    // the destructor.
    if (state.listenFd < 0 || size_t(path.size()) >= sizeof address.sun_path) {
        state.close();
        throw GitError::commandFailed(QStringLiteral("Could not open the credential step's socket."));
    }
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    // The mode is set before listen(), since no connection can be made until then.
    if (::bind(state.listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::chmod(path.constData(), 0600) != 0 || ::listen(state.listenFd, 4) != 0) {
        state.close();
        throw GitError::commandFailed(QStringLiteral("Could not open the credential step's socket."));
    }
    state.listening = std::make_unique<QSocketNotifier>(state.listenFd, QSocketNotifier::Read);
    // Notifiers fire from the event loop of this thread, so it has to keep running while git waits
    // for its answer.
    QObject::connect(state.listening.get(), &QSocketNotifier::activated, &state, [&state] { state.accept(); });
}

CredentialChannel::~CredentialChannel()
{
    m_state->close();
}

QStringList CredentialChannel::gitArguments() const
{
    // Only "get" reaches the channel: a "store" must never start git's caching daemon, which would keep the token.
    const QString helper = QStringLiteral("!f() { test \"$1\" = get || exit 0; { printf 'nonce=%s\\n' ")
        + QString::fromLatin1(m_state->nonce) + QStringLiteral("; cat; } | ") + shellQuoted(gitExecutablePath())
        + QStringLiteral(" credential-cache --socket ") + shellQuoted(m_state->socketPath)
        + QStringLiteral(" get; }; f");
    // The empty helper first clears those set in git's configuration, leaving only this one. It
    // puts the nonce line in front of the request git writes to its input.
    return {QStringLiteral("-c"), QStringLiteral("credential.helper="), QStringLiteral("-c"),
            QStringLiteral("credential.helper=") + helper};
}

std::function<void(qint64)> CredentialChannel::runStarted() const
{
    return [pid = m_state->runPid](qint64 value) { pid->store(value); };
}

// Turns false once a request has been answered, refused by reply() or found too long.
bool CredentialChannel::isOpen() const
{
    return m_state->listenFd >= 0;
}

QString CredentialChannel::socketPath() const
{
    return m_state->socketPath;
}

// Uses only its arguments, and gives empty bytes for every refusal. The request's host is
// lowercased before comparison, so the answer's host must be lower case, with brackets for an IPv6
// address.
QByteArray CredentialChannel::reply(const QByteArray& request, const QByteArray& nonce, const Answer& answer)
{
    const QList<QByteArray> lines = request.split('\n');
    if (nonce.isEmpty() || valueOf(lines, "nonce") != nonce || valueOf(lines, "action") != "get"
        || valueOf(lines, "protocol") != "https")
        return {};
    // git names the host as "name", "name:port" or "[v6]:port"; both parts must be the run's.
    QByteArray host = valueOf(lines, "host").toLower();
    QByteArray port = "443";
    // "example.com:8443" gives 11 and splits into name and port; "[::1]:8443" gives 5, past the
    // bracket. A name without a colon gives -1 and keeps port 443. An unclosed bracket or a
    // leading colon gives 0 and is refused.
    const qsizetype nameEnd = host.startsWith('[') ? host.indexOf(']') + 1 : host.indexOf(':');
    if (nameEnd > 0 && nameEnd < host.size()) {
        if (host[nameEnd] != ':')
            return {};
        port = host.mid(nameEnd + 1);
        host.truncate(nameEnd);
    } else if (nameEnd == 0) {
        return {};
    }
    bool isNumber = false;
    const int portNumber = port.toInt(&isNumber);
    // toInt() accepts a leading plus sign, so "+443" is refused separately; an empty port, as in
    // "name:", is not a number.
    if (host.isEmpty() || host != answer.host.toUtf8() || !isNumber || port.startsWith('+') || portNumber != answer.port)
        return {};
    const QByteArray token = answer.token.toUtf8();
    const QByteArray user = answer.user.toUtf8();
    if (token.isEmpty() || !isOneLine(token) || !isOneLine(user))
        return {};
    QByteArray reply;
    // A request that already names a user gets only the password back.
    if (valueOf(lines, "username").isEmpty())
        reply += "username=" + user + '\n';
    reply += "password=" + token + '\n';
    return reply;
}

} // namespace GitService
