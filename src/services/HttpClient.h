#pragma once
#include "platform/AppError.h"

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <chrono>
#include <optional>
#include <qcoro/qcorotask.h>

// A failure of the transfer itself (no reply from the server): the codes the user-facing messages tell apart.
class URLError : public AppError {
public:
    enum class Code {
        NotConnectedToInternet,
        NetworkConnectionLost,
        CannotConnectToHost,
        CannotFindHost,
        TimedOut,
        Cancelled,
        SecureConnectionFailed,
        Unknown,
    };

    explicit URLError(Code code, QString detail = {}) : m_code(code), m_detail(std::move(detail)) {}
    Code code() const { return m_code; }
    QString errorDescription() const override;

private:
    Code m_code;
    QString m_detail;
};

// A reply body that the JSON reader could not read.
class JSONError : public AppError {
public:
    explicit JSONError(QString detail) : m_detail(std::move(detail)) {}
    const QString& detail() const { return m_detail; }
    QString errorDescription() const override;

private:
    QString m_detail;
};

// The one HTTP client of the application: a QNetworkAccessManager on the GUI thread, awaited with QCoro.
namespace Http {

// The most of one answer's body that is read (4 MiB): no answer of the services comes near it.
inline constexpr qint64 maxBodyBytes = 4 * 1024 * 1024;

struct Request {
    QByteArray method = "GET";
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers; // sent in this order
    std::optional<QByteArray> body;
};

struct Response {
    int status = 0;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
};

// Sends one request and waits for the whole reply. Any reply that carries an HTTP status is returned, whatever
// the status; a transfer that fails without one throws URLError, and so does an answer whose body is longer than
// maxBodyBytes (it is read no further: code Unknown, "The server’s answer is too large."). Requests never follow a redirect to another
// origin (scheme, host and port): such a 3xx reply is returned as it is.
QCoro::Task<Response> send(Request request);

// The base address followed by the path, or nothing when that is no valid http(s) address or its path holds a
// "." or ".." segment (which would change the resource asked for).
std::optional<QUrl> makeUrl(const QString& base, const QString& path);

// One user-supplied text as exactly one path segment: everything but letters, digits and "-_.~" percent-encoded.
QString pathSegment(const QString& text);

// Transfer time-out: the request fails with URLError::TimedOut when no data moves for this long (30 s).
std::chrono::milliseconds transferTimeout();
void setTransferTimeout(std::chrono::milliseconds timeout);

// Aborts every request in flight; each fails with URLError::Cancelled.
void cancelAll();
// Requests sent and not yet answered.
int requestsInFlight();

// Parses a reply body (any JSON value at the top); a body that is not JSON throws JSONError.
QJsonValue parseJson(const QByteArray& body);

// A JSON number that is a whole number within int's range; nothing for anything else (1e19, 2.5, text).
std::optional<int> wholeNumber(const QJsonValue& value);

} // namespace Http
