/*
 * Runs the HTTP client against servers on the loopback address and checks what it reports for
 * statuses, timeouts, cancellation, redirects, oversized answers and address building. A typical
 * request is built by get(), sent with Http::send and awaited by runTask, whose outcome holds
 * either a value or an error. The tests share one fake server and the client's transfer timeout,
 * so init() puts both back before each run. main() has a second role: given a special argument,
 * the same binary acts as the child process that one test launches.
 */
#include "platform/Endpoints.h"
#include "services/GitHubService.h"
#include "services/HttpClient.h"
#include "support/AsyncOutcome.h"
#include "support/FakeHttpServer.h"

#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

// The child run of endsQuietlyAfterAnHttpsRequest: an application that sends one https request (to a port
// nobody listens on) and ends.
int httpsRequestThenEnd(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Http::Request request;
    request.url = QUrl(QStringLiteral("https://127.0.0.1:%1/user").arg(QString::fromLatin1(argv[2])));
    // The failed connection is the expected result, so an error gives exit code 0 and an answer
    // gives 1.
    return runTask(Http::send(request)).error ? 0 : 1;
}

} // namespace

class HttpClientTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_config;
    FakeHttpServer m_server;

    // Every request built here carries a token, which lets the redirect tests see where that
    // header ends up.
    Http::Request get(const QByteArray& path)
    {
        Http::Request request;
        request.url = QUrl(m_server.baseUrl() + QString::fromLatin1(path));
        request.headers = {{"Authorization", "Bearer secret"}};
        return request;
    }

private Q_SLOTS:
    // Code that finds its configuration folder through XDG_CONFIG_HOME lands in the temporary
    // folder instead of the user's own.
    void initTestCase() { qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8()); }
    void init()
    {
        m_server.clearRoutes();
        m_server.clearRequests();
        // The timeout belongs to the client, not to a request, and timeOutIsToldApartFromCancel
        // leaves it at 150 ms.
        Http::setTransferTimeout(30s);
    }

    void statusComesBeforeQtsError()
    {
        m_server.on("GET", "/missing", FakeHttpServer::json(404, R"({"message":"gone"})"));
        const auto outcome = runTask(Http::send(get("/missing")));
        // Qt reports a 404 as a network error of its own, yet the outcome must be a value, so that
        // callers can read the status and the server's explanation.
        QVERIFY(outcome.ok());
        QCOMPARE(outcome.value->status, 404);
        QCOMPARE(outcome.value->body, QByteArray(R"({"message":"gone"})"));
    }

    void timeOutIsToldApartFromCancel()
    {
        m_server.on("GET", "/slow", FakeHttpServer::Reply{200, {}, {}, true});
        Http::setTransferTimeout(150ms);
        auto timedOut = runTask(Http::send(get("/slow")));
        QCOMPARE(timedOut.errorAs<URLError>().value().code(), URLError::Code::TimedOut);

        // With the timeout back at 30 s, the cancel at 100 ms is the only thing that can end the
        // next request early.
        Http::setTransferTimeout(30s);
        // The timer is set before runTask because it can fire only while runTask is waiting for
        // the request.
        QTimer::singleShot(100ms, [] { Http::cancelAll(); });
        QElapsedTimer clock;
        clock.start();
        auto cancelled = runTask(Http::send(get("/slow")));
        QCOMPARE(cancelled.errorAs<URLError>().value().code(), URLError::Code::Cancelled);
        // Well under the 30 s timeout, so the request ended because of the cancel and did not wait
        // the timeout out.
        QVERIFY(clock.elapsed() < 10000);

        // Seen through the GitHub client, both become networkError with the platform's own words.
        Endpoints::set(QStringLiteral("githubApiBase"), m_server.baseUrl());
        m_server.on("GET", "/user", FakeHttpServer::Reply{200, {}, {}, true});
        Http::setTransferTimeout(150ms);
        auto github = runTask(GitHubService::get(QStringLiteral("/user"), QStringLiteral("t")));
        QCOMPARE(github.errorAs<GitHubError>().value().kind(), GitHubError::Kind::NetworkError);
        QCOMPARE(github.errorAs<GitHubError>()->text(), QStringLiteral("The request timed out."));
    }

    void refusedConnectionIsATransportFailure()
    {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        // The port has to be read before close(), since a server that no longer listens reports
        // port 0.
        const quint16 port = closed.serverPort();
        closed.close();
        Http::Request request;
        request.url = QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(port));
        auto outcome = runTask(Http::send(request));
        QCOMPARE(outcome.errorAs<URLError>().value().code(), URLError::Code::CannotConnectToHost);
    }

    void redirectToAnotherOriginIsNotFollowed()
    {
        // Another port on the same host is already another origin, so a second server is enough.
        FakeHttpServer elsewhere;
        elsewhere.on("GET", "/stolen", FakeHttpServer::json(200, "{}"));
        for (const int status : {301, 302, 307, 308}) {
            // The route is registered anew on each pass and the newest reply has to win, or the
            // second pass would still see 301 instead of 302.
            m_server.on("GET", "/moved",
                        FakeHttpServer::Reply{status, {}, {{"Location", (elsewhere.baseUrl() + "/stolen").toUtf8()}}, false});
            auto outcome = runTask(Http::send(get("/moved")));
            QVERIFY(outcome.ok());
            // The redirect itself is handed back as an ordinary answer, not as an error.
            QCOMPARE(outcome.value->status, status);
        }
        QVERIFY(elsewhere.requests().isEmpty());
    }

    // An answer longer than the cap is read no further, whether it says its length or only ends when the
    // connection closes; the answer of exactly the cap is read whole.
    void answerSizeIsCapped_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("lengthGiven");
        QTest::addColumn<bool>("read");
        QTest::newRow("at the cap") << Http::maxBodyBytes << true << true;
        // A single byte over the cap must fail, which pins the limit as inclusive.
        QTest::newRow("one byte more") << Http::maxBodyBytes + 1 << true << false;
        QTest::newRow("at the cap, no length") << Http::maxBodyBytes << false << true;
        QTest::newRow("much more, no length") << 3 * Http::maxBodyBytes << false << false;
    }
    void answerSizeIsCapped()
    {
        QFETCH(qint64, size);
        QFETCH(bool, lengthGiven);
        QFETCH(bool, read);
        const QByteArray body(size, 'x');
        QTcpServer raw;
        QVERIFY(raw.listen(QHostAddress::LocalHost, 0));
        // The handlers use body by reference. It is declared before raw, so the server and its
        // sockets are gone before body is.
        QObject::connect(&raw, &QTcpServer::newConnection, &raw, [&] {
            QTcpSocket* socket = raw.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, &body, lengthGiven] {
                // The blank line ends the request head; nothing is answered before it arrives.
                if (!socket->readAll().contains("\r\n\r\n"))
                    return;
                QByteArray head = "HTTP/1.1 200 OK\r\nConnection: close\r\n";
                // Without a length, the closing of the connection is the only sign that the body
                // is complete.
                if (lengthGiven)
                    head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
                socket->write(head + "\r\n");
                socket->write(body);
                // Closes only after the queued bytes are written, so the client can get the whole
                // body.
                socket->disconnectFromHost();
            });
        });
        Http::Request request;
        request.url = QUrl(QStringLiteral("http://127.0.0.1:%1/big").arg(raw.serverPort()));
        const auto outcome = runTask(Http::send(request));
        if (read) {
            QVERIFY(outcome.ok());
            QCOMPARE(outcome.value->body.size(), size);
        } else {
            QCOMPARE(outcome.errorAs<URLError>().value().errorDescription(),
                     QString::fromUtf8("The server’s answer is too large."));
        }
    }

    void redirectWithinTheOriginIsFollowed()
    {
        // The relative Location is resolved against the request's own address, so the target stays
        // on the same server.
        m_server.on("GET", "/old", FakeHttpServer::Reply{301, {}, {{"Location", "/new"}}, false});
        m_server.on("GET", "/new", FakeHttpServer::json(200, R"({"ok":true})"));
        auto outcome = runTask(Http::send(get("/old")));
        QVERIFY(outcome.ok());
        QCOMPARE(outcome.value->status, 200);
        // The last recorded request is the one for /new, and within the origin the token must go
        // along.
        QCOMPARE(m_server.requests().last().header("Authorization"), QByteArray("Bearer secret"));
    }

    void pathSegments_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("encoded");
        QTest::newRow("space") << "my site" << "my%20site";
        // The slashes are encoded and the dots are not, so the text stays one segment and cannot
        // climb out of its folder.
        QTest::newRow("slashes and dots") << "../../x" << "..%2F..%2Fx";
        QTest::newRow("query and fragment") << "a?b#c" << "a%3Fb%23c";
        QTest::newRow("percent") << "100%" << "100%25";
        QTest::newRow("non-ascii") << "café" << "caf%C3%A9";
        QTest::newRow("plain") << "my.site-1_x~" << "my.site-1_x~";
    }
    void pathSegments()
    {
        QFETCH(QString, text);
        QFETCH(QString, encoded);
        QCOMPARE(Http::pathSegment(text), encoded);
        // The segment is already encoded, and makeUrl must not encode it again: my%20site would
        // otherwise become my%2520site.
        const auto url = Http::makeUrl(QStringLiteral("https://api.example.com"), QStringLiteral("/repos/") + encoded);
        QVERIFY(url.has_value());
        QCOMPARE(url->path(QUrl::FullyEncoded), QStringLiteral("/repos/") + encoded);
    }

    // An application that made an https request ends without a word on its way out.
    void endsQuietlyAfterAnHttpsRequest()
    {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const QString port = QString::number(closed.serverPort());
        closed.close();
        QProcess child;
        // Program name, flag and port make argc 3, which sends the child into httpsRequestThenEnd
        // instead of the tests.
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--https-request-then-end"), port});
        QVERIFY(child.waitForFinished(30000));
        const QByteArray printed = child.readAllStandardError();
        QCOMPARE(child.exitCode(), 0);
        // Anything on standard error fails the test and is shown as the reason.
        QVERIFY2(printed.isEmpty(), printed.constData());
    }

    void addressesThatCannotBeSentSafely_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("path");
        // Dots pass through encoding unchanged, so makeUrl has to refuse the segment: /repos/../x
        // would otherwise resolve to /x.
        QTest::newRow("dot-dot segment") << "https://api.example.com" << "/repos/" + Http::pathSegment("..") + "/x";
        QTest::newRow("dot segment") << "https://api.example.com" << "/repos/a/" + Http::pathSegment(".");
        QTest::newRow("no host") << "https://" << "/user";
        QTest::newRow("other scheme") << "ftp://api.example.com" << "/user";
        QTest::newRow("garbage") << "not an address" << "/user";
    }
    void addressesThatCannotBeSentSafely()
    {
        QFETCH(QString, base);
        QFETCH(QString, path);
        QVERIFY(!Http::makeUrl(base, path).has_value());
    }
};

int main(int argc, char** argv)
{
    // Checked before the application object is made, because the child creates its own and a
    // process may have only one. The argc test also guarantees that argv[2] exists.
    if (argc == 3 && qstrcmp(argv[1], "--https-request-then-end") == 0)
        return httpsRequestThenEnd(argc, argv);
    QCoreApplication app(argc, argv);
    HttpClientTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "test_httpclient.moc"
