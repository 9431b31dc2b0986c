/*
 * Accepts clients on a free local port and opens one connection to the server for each. Client
 * bytes are written on as they arrive, while server bytes wait until the timer calls pass(), which
 * hands out one tick's budget. The count of passed bytes is shared by all pairs, so a stall holds
 * for the whole link.
 */
#include "SlowLink.h"

#include <QHostAddress>
#include <QTcpSocket>

namespace {
constexpr int kTickMs = 50;
}

// At 10000 bytes a second a tick passes 500. At least 1 byte passes per tick, so rates under 20
// bytes a second run at 20.
SlowLink::SlowLink(quint16 serverPort, qint64 bytesPerSecond, std::optional<qint64> stallAfter)
    : m_serverPort(serverPort), m_bytesPerTick(std::max<qint64>(1, bytesPerSecond * kTickMs / 1000)),
      m_stallAfter(stallAfter)
{
    m_listener.listen(QHostAddress::LocalHost);
    connect(&m_listener, &QTcpServer::newConnection, this, &SlowLink::accept);
    m_tick.setInterval(kTickMs);
    connect(&m_tick, &QTimer::timeout, this, &SlowLink::pass);
    m_tick.start();
}

SlowLink::~SlowLink()
{
    // Signals are cut before abort(), which would otherwise call close() and change the list
    // during the loop.
    for (Pair* pair : std::as_const(m_pairs)) {
        pair->client->disconnect(this);
        pair->server->disconnect(this);
        pair->client->abort();
        pair->server->abort();
        delete pair;
    }
}

void SlowLink::accept()
{
    while (QTcpSocket* client = m_listener.nextPendingConnection()) {
        auto* pair = new Pair{client, new QTcpSocket(this)};
        client->setParent(this);
        m_pairs << pair;
        // Read only as fast as the link passes: the rest waits in the server's socket.
        pair->server->setReadBufferSize(m_bytesPerTick);
        connect(client, &QTcpSocket::readyRead, this, [pair] { pair->server->write(pair->client->readAll()); });
        connect(pair->server, &QTcpSocket::connected, this, [pair] { pair->server->write(pair->client->readAll()); });
        connect(client, &QTcpSocket::disconnected, this, [this, pair] { close(pair); });
        connect(pair->server, &QTcpSocket::disconnected, this, [pair] { pair->serverGone = true; });
        pair->server->connectToHost(QHostAddress::LocalHost, m_serverPort);
    }
}

// One tick's bytes, shared by the open pairs in turn.
void SlowLink::pass()
{
    qint64 budget = m_bytesPerTick;
    // Goes over a copy, as close() takes pairs out of m_pairs.
    for (Pair* pair : QList<Pair*>(m_pairs)) {
        qint64 allowed = budget;
        if (m_stallAfter)
            allowed = std::min(allowed, std::max<qint64>(0, *m_stallAfter - m_passed));
        const QByteArray bytes = allowed > 0 ? pair->server->read(allowed) : QByteArray();
        if (!bytes.isEmpty()) {
            pair->client->write(bytes);
            m_passed += bytes.size();
            budget -= bytes.size();
        }
        // A server that hung up may have left bytes in its socket; the client is closed only after
        // they have passed.
        if (pair->serverGone && pair->server->bytesAvailable() == 0)
            close(pair);
    }
}

void SlowLink::close(Pair* pair)
{
    // Only the first call for a pair gets past here. The sockets are deleted later because this
    // can run inside one of their signals.
    if (!m_pairs.removeOne(pair))
        return;
    pair->client->disconnect(this);
    pair->server->disconnect(this);
    pair->client->disconnectFromHost();
    pair->server->disconnectFromHost();
    pair->client->deleteLater();
    pair->server->deleteLater();
    delete pair;
}
