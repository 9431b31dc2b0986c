/*
 * Sends HTTP requests through one shared QNetworkAccessManager and turns each outcome into either
 * a Response or a thrown URLError. The manager is made on first use as a child of the application
 * object, so that object has to exist by then. send() starts a request, connects handlers that
 * watch for silence and for excess size, waits for the end of the reply and then reads the flags
 * those handlers set. cancelAll() and requestsInFlight() keep no list of their own but look at the
 * manager's child replies. The remaining functions hold no request state: they build addresses and
 * read answers.
 */
#include "services/HttpClient.h"

#include <cmath>
#include <limits>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <qcoro/qcoronetworkreply.h>

QString URLError::errorDescription() const
{
    switch (m_code) {
    case Code::NotConnectedToInternet: return QStringLiteral("The Internet connection appears to be offline.");
    case Code::NetworkConnectionLost: return QStringLiteral("The network connection was lost.");
    case Code::CannotConnectToHost: return QStringLiteral("Could not connect to the server.");
    case Code::CannotFindHost: return QStringLiteral("A server with the specified hostname could not be found.");
    case Code::TimedOut: return QStringLiteral("The request timed out.");
    case Code::Cancelled: return QStringLiteral("cancelled");
    case Code::SecureConnectionFailed:
        return QStringLiteral("An SSL error has occurred and a secure connection to the server cannot be made.");
    case Code::Unknown: break;
    }
    // The detail counts only for Unknown; the other codes have returned their fixed sentence by
    // now.
    return m_detail.isEmpty() ? QStringLiteral("An unknown error occurred.") : m_detail;
}

QString JSONError::errorDescription() const
{
    return QStringLiteral("The data couldn’t be read because it isn’t in the correct format.");
}

namespace Http {
namespace {

std::chrono::milliseconds g_timeout{30000};

// The QPointer turns null when the manager is destroyed, whether by dropManager() or by its
// parent, so manager() can test it and does not hand out a dangling pointer.
QPointer<QNetworkAccessManager>& sharedManager()
{
    static QPointer<QNetworkAccessManager> nam;
    return nam;
}

// Run first when the application object goes, while it still exists: a manager that has made an https request
// and is deleted with the application's children, once the application is gone, warns on its way out.
void dropManager()
{
    delete sharedManager().data();
}

QNetworkAccessManager* manager()
{
    QPointer<QNetworkAccessManager>& nam = sharedManager();
    if (!nam) {
        // A static initializer runs once, so the clean-up routine is registered a single time even
        // if the manager has to be made again.
        static const bool dropped = (qAddPostRoutine(dropManager), true);
        Q_UNUSED(dropped);
        nam = new QNetworkAccessManager(QCoreApplication::instance());
        // send() still reads the reply after it has finished and disposes of it itself, so the
        // manager must not delete it first.
        nam->setAutoDeleteReplies(false);
        nam->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
    }
    return nam;
}

URLError::Code codeFor(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError: return URLError::Code::CannotConnectToHost;
    case QNetworkReply::HostNotFoundError: return URLError::Code::CannotFindHost;
    case QNetworkReply::RemoteHostClosedError: return URLError::Code::NetworkConnectionLost;
    case QNetworkReply::TimeoutError: return URLError::Code::TimedOut;
    case QNetworkReply::OperationCanceledError: return URLError::Code::Cancelled;
    case QNetworkReply::SslHandshakeFailedError: return URLError::Code::SecureConnectionFailed;
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError: return URLError::Code::NotConnectedToInternet;
    default: return URLError::Code::Unknown;
    }
}

// Qt marks 4xx/5xx replies (and a refused redirect) as errors; those still are replies from the server.
bool isServerReply(QNetworkReply::NetworkError error)
{
    // Qt numbers its errors by layer: connection and proxy errors lie below 200, errors from an
    // HTTP answer above it. A 404, for example, is ContentNotFoundError, 203. An unknown protocol
    // (301) is in that range too without any answer, which is why send() also asks for a status.
    return error == QNetworkReply::NoError || error == QNetworkReply::InsecureRedirectError
        || error == QNetworkReply::TooManyRedirectsError || int(error) >= 200;
}

} // namespace

std::chrono::milliseconds transferTimeout() { return g_timeout; }
void setTransferTimeout(std::chrono::milliseconds timeout) { g_timeout = timeout; }

void cancelAll()
{
    for (QNetworkReply* reply : manager()->findChildren<QNetworkReply*>(Qt::FindDirectChildrenOnly))
        if (reply->isRunning())
            reply->abort();
}

int requestsInFlight()
{
    int running = 0;
    // A finished reply stays a child of the manager until its deferred deletion takes place, so
    // counting the children alone would give too many.
    for (QNetworkReply* reply : manager()->findChildren<QNetworkReply*>(Qt::FindDirectChildrenOnly))
        running += reply->isRunning() ? 1 : 0;
    return running;
}

QString pathSegment(const QString& text)
{
    // "a/b c" becomes "a%2Fb%20c", so a slash in the text cannot open another segment. The result
    // is plain ASCII, hence Latin-1 loses nothing. "." and ".." come through unchanged; makeUrl()
    // turns those down.
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

std::optional<QUrl> makeUrl(const QString& base, const QString& path)
{
    // The two parts are joined as they are, with no slash put between them. StrictMode reports a
    // malformed address as invalid instead of repairing it, and the host is checked separately
    // because a URL without one can still be valid to QUrl.
    const QUrl url(base + path, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()
        || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")))
        return std::nullopt;
    // QUrl decodes "%2E" back to ".", so a dot segment cannot be sent safely at all.
    const QStringList segments = url.path(QUrl::FullyEncoded).split(QLatin1Char('/'));
    // Whole segments are compared, so names that merely contain dots, such as "v1.2" or "..a",
    // pass.
    for (const QString& segment : segments)
        if (segment == QLatin1String(".") || segment == QLatin1String(".."))
            return std::nullopt;
    return url;
}

QCoro::Task<Response> send(Request request)
{
    QNetworkRequest r(request.url);
    r.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    for (const auto& [name, value] : request.headers)
        r.setRawHeader(name, value);

    QNetworkAccessManager* nam = manager();
    QNetworkReply* reply = nullptr;
    // The optional is tested, not its size: a body that is present but empty still takes this
    // branch.
    if (request.body)
        reply = nam->sendCustomRequest(r, request.method, *request.body);
    else if (request.method == "GET")
        reply = nam->get(r);
    else if (request.method == "DELETE")
        reply = nam->deleteResource(r);
    else
        reply = nam->sendCustomRequest(r, request.method);
    // Hands the reply to deleteLater() on every way out, exceptions included. A direct delete
    // could destroy the reply while it is still delivering the signal that resumed this coroutine.
    const std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owner(reply, [](QNetworkReply* p) { p->deleteLater(); });

    // An idle time-out of our own: Qt's transfer time-out ends like a cancel and could not be told apart.
    auto timedOut = std::make_shared<bool>(false);
    QTimer timer;
    timer.setSingleShot(true);
    // The limit is read here, so a later setTransferTimeout() affects only requests sent after it.
    timer.setInterval(g_timeout);
    QObject::connect(&timer, &QTimer::timeout, reply, [reply, timedOut] {
        *timedOut = true;
        reply->abort();
    });
    // Each progress report restarts the timer, so it measures silence and not total time: with
    // 30000 ms, a download of five minutes goes on as long as no gap reaches 30 seconds.
    QObject::connect(reply, &QNetworkReply::downloadProgress, &timer, qOverload<>(&QTimer::start));
    QObject::connect(reply, &QNetworkReply::uploadProgress, &timer, qOverload<>(&QTimer::start));
    timer.start();

    // The body is taken as it arrives and never grows past the cap; an answer that says it is larger is not read.
    auto body = std::make_shared<QByteArray>();
    auto tooLarge = std::make_shared<bool>(false);
    // The flag is set before abort(), because abort() can finish the reply at once and the code
    // after the wait must already find it.
    const auto refuse = [reply, tooLarge] {
        *tooLarge = true;
        reply->abort();
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, refuse] {
        bool known = false;
        // Without a readable Content-Length `known` stays false, and the count of bytes in the
        // readyRead handler alone enforces the cap.
        const qint64 declared = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (known && declared > maxBodyBytes)
            refuse();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, body, tooLarge, refuse] {
        if (*tooLarge)
            return;
        // Reads up to one byte past the cap so that an overflow shows: with 4194304 bytes held it
        // asks for one more, and 4194305 is refused. A body of exactly the cap is accepted.
        body->append(reply->read(maxBodyBytes + 1 - body->size()));
        if (body->size() > maxBodyBytes)
            refuse();
    });

    if (reply->isRunning())
        co_await reply;
    timer.stop();

    // The flags come before the reply's own error, since both handlers end the reply with abort(),
    // which would otherwise be reported as Cancelled.
    if (*tooLarge)
        throw URLError(URLError::Code::Unknown, QString::fromUtf8("The server’s answer is too large."));
    if (*timedOut)
        throw URLError(URLError::Code::TimedOut);
    const QNetworkReply::NetworkError error = reply->error();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A status alone is not enough: a connection that breaks in the middle of the body has one
    // too, but its error is below 200, so it is thrown and the partial body dropped.
    if (status.isValid() && status.toInt() > 0 && isServerReply(error)) {
        Response response;
        response.status = status.toInt();
        // Picks up whatever is still buffered in the reply, under the same cap as before.
        body->append(reply->read(maxBodyBytes + 1 - body->size()));
        if (body->size() > maxBodyBytes)
            throw URLError(URLError::Code::Unknown, QString::fromUtf8("The server’s answer is too large."));
        response.body = std::move(*body);
        for (const auto& pair : reply->rawHeaderPairs())
            response.headers.append(pair);
        co_return response;
    }
    throw URLError(codeFor(error), reply->errorString());
}

QJsonValue parseJson(const QByteArray& body)
{
    QJsonParseError error;
    // Wrapped in an array so that a bare scalar at the top reads as well.
    const QJsonDocument doc = QJsonDocument::fromJson("[" + body + "\n]", &error);
    // The size check is needed because of the wrapping: "1,2" parses as an array of two and an
    // empty body as an array of none, and neither is one JSON value.
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1)
        throw JSONError(error.errorString());
    return doc.array().at(0);
}

std::optional<int> wholeNumber(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    // The range is checked before the conversion: a double outside int's range has no int value.
    const double d = value.toDouble();
    // The range test is negated so that NaN, for which every comparison is false, is refused as
    // well. 2.5 fails the second test, as trunc() gives 2.
    if (!(d >= double(std::numeric_limits<int>::min()) && d <= double(std::numeric_limits<int>::max()))
        || d != std::trunc(d))
        return std::nullopt;
    return int(d);
}

} // namespace Http
