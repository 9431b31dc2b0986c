#pragma once
#include <QPointer>
#include <QTcpSocket>
#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QTcpServer>
#include <functional>

// An in-process HTTP/1.1 server on 127.0.0.1 that answers configured routes and records every request.
class FakeHttpServer : public QObject {
    Q_OBJECT
public:
    struct Request {
        QByteArray method;
        QByteArray path; // the raw request target, query included
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;

        QByteArray header(const QByteArray& name) const; // case-insensitive; empty when absent
        QList<QByteArray> headerNames() const;
        QJsonObject json() const;
    };
    struct Reply {
        int status = 200;
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
        bool hang = false; // never answer
    };
    using Handler = std::function<Reply(const Request&)>;

    explicit FakeHttpServer(QObject* parent = nullptr);

    QString baseUrl() const; // "http://127.0.0.1:<port>"
    quint16 port() const;

    // Answers method and exact raw path; a later route for the same pair replaces the earlier one.
    void on(const QByteArray& method, const QByteArray& path, Reply reply);
    void on(const QByteArray& method, const QByteArray& path, Handler handler);
    // Answers one after the other; the last reply repeats.
    void onSequence(const QByteArray& method, const QByteArray& path, QList<Reply> replies);
    void clearRoutes();

    const QList<Request>& requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }
    // Forgets every route and every request, as between two test functions.
    void reset()
    {
        clearRoutes();
        clearRequests();
    }

    static Reply json(int status, const QByteArray& body);

    // Closes the connections of every request left hanging, so its client sees the failure and ends.
    void dropHanging();

private:
    void readFrom(class QTcpSocket* socket);
    void answer(QTcpSocket* socket, const Request& request);

    QTcpServer m_server;
    QList<QPointer<QTcpSocket>> m_hanging;
    QList<QPair<QPair<QByteArray, QByteArray>, Handler>> m_routes;
    QList<Request> m_requests;
};
