/*
 * Serves prepared replies from the event loop of its own thread, so a client in that thread must
 * let events run while it waits. Bytes from a connection collect in readFrom(), which cuts out
 * whole requests, records them and hands them to answer(). That runs the newest matching route,
 * writes its reply and closes the connection. A hanging request leaves the connection open until
 * dropHanging() or the client ends it.
 */
#include "support/FakeHttpServer.h"

#include "platform/Endpoints.h"

#include <QJsonDocument>
#include <QTcpSocket>

QByteArray FakeHttpServer::Request::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

QList<QByteArray> FakeHttpServer::Request::headerNames() const
{
    QList<QByteArray> names;
    for (const auto& pair : headers)
        names.append(pair.first);
    return names;
}

QJsonObject FakeHttpServer::Request::json() const { return QJsonDocument::fromJson(body).object(); }

FakeHttpServer::FakeHttpServer(QObject* parent) : QObject(parent)
{
    // The services are pointed at this server's loopback http address.
    Endpoints::allowLoopbackHttp(true);
    // Port 0 lets the system pick a free port, which port() and baseUrl() then report.
    if (!m_server.listen(QHostAddress::LocalHost, 0))
        qFatal("FakeHttpServer cannot listen: %s", qPrintable(m_server.errorString()));
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        // One newConnection signal can stand for several waiting clients, so the loop takes them
        // all.
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

quint16 FakeHttpServer::port() const { return m_server.serverPort(); }
QString FakeHttpServer::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }

void FakeHttpServer::on(const QByteArray& method, const QByteArray& path, Reply reply)
{
    on(method, path, Handler([reply](const Request&) { return reply; }));
}

void FakeHttpServer::on(const QByteArray& method, const QByteArray& path, Handler handler)
{
    // answer() stops at the first match, so a route put in front hides an earlier one for the same
    // pair.
    m_routes.prepend({{method, path}, std::move(handler)});
}

void FakeHttpServer::onSequence(const QByteArray& method, const QByteArray& path, QList<Reply> replies)
{
    // The counter is shared because a std::function can be copied and its copies must count
    // together. With two replies the calls use index 0, 1, 1 and so on; the list must hold at
    // least one reply.
    auto index = std::make_shared<int>(0);
    on(method, path, Handler([replies, index](const Request&) {
        const Reply reply = replies.at(std::min<int>(*index, replies.size() - 1));
        ++*index;
        return reply;
    }));
}

void FakeHttpServer::clearRoutes() { m_routes.clear(); }

FakeHttpServer::Reply FakeHttpServer::json(int status, const QByteArray& body)
{
    return Reply{status, body, {{"Content-Type", "application/json"}}, false};
}

void FakeHttpServer::readFrom(QTcpSocket* socket)
{
    // A request can arrive in pieces: what is not yet whole waits in the socket's property for the
    // next readyRead.
    QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
    for (;;) {
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            break;
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        Request request;
        request.method = requestLine.value(0);
        request.path = requestLine.value(1);
        qsizetype length = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
            if (line.left(colon).trimmed().compare("content-length", Qt::CaseInsensitive) == 0)
                length = line.mid(colon + 1).trimmed().toLongLong();
        }
        // The 4 is the length of the blank line's separator. Headers ending at 100 with a
        // Content-Length of 20 need 124 bytes; until then nothing is consumed.
        if (buffer.size() < end + 4 + length)
            break;
        request.body = buffer.mid(end + 4, length);
        buffer.remove(0, end + 4 + length);
        // Recorded before the answer, so unrouted and hanging requests are listed too.
        m_requests.append(request);
        answer(socket, request);
    }
    socket->setProperty("buffer", buffer);
}

void FakeHttpServer::answer(QTcpSocket* socket, const Request& request)
{
    Reply reply{404, "{\"message\":\"no route in the fake\"}", {{"Content-Type", "application/json"}}, false};
    for (const auto& [key, handler] : m_routes)
        if (key.first == request.method && key.second == request.path) {
            reply = handler(request);
            break;
        }
    if (reply.hang) {
        m_hanging.append(socket);
        return;
    }
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + " Fake\r\n";
    for (const auto& [name, value] : reply.headers)
        out += name + ": " + value + "\r\n";
    out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\nConnection: close\r\n\r\n" + reply.body;
    socket->write(out);
    // Unlike abort(), this sends the bytes still waiting before it closes.
    socket->disconnectFromHost();
}

void FakeHttpServer::dropHanging()
{
    // The list is emptied first, so the loop walks its own copy. Sockets whose client already left
    // have been deleted, and their pointers are null.
    for (const QPointer<QTcpSocket>& socket : std::exchange(m_hanging, {}))
        if (socket)
            socket->abort();
}
