#pragma once
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QTimer>
#include <optional>

class QTcpSocket;

// A TCP link on 127.0.0.1 in front of a local server: what the server sends passes to the client at
// `bytesPerSecond` and, with `stallAfter`, nothing more passes once that many bytes went through; what the client
// sends passes at once.
class SlowLink : public QObject {
    Q_OBJECT
public:
    SlowLink(quint16 serverPort, qint64 bytesPerSecond, std::optional<qint64> stallAfter = std::nullopt);
    ~SlowLink() override;

    quint16 port() const { return m_listener.serverPort(); }
    qint64 passed() const { return m_passed; }

private:
    struct Pair {
        QTcpSocket* client;
        QTcpSocket* server;
        bool serverGone = false;
    };
    void accept();
    void pass();
    void close(Pair* pair);

    QTcpServer m_listener;
    QTimer m_tick;
    quint16 m_serverPort;
    qint64 m_bytesPerTick;
    std::optional<qint64> m_stallAfter;
    qint64 m_passed = 0;
    QList<Pair*> m_pairs;
};
