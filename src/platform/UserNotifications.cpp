/*
 * Sends desktop notifications over D-Bus one at a time and turns a click back into the user info
 * its request carried. A request takes a ticket, waits until that ticket is served, learns whether
 * the server reads markup in the body, sends its message and hands the turn on. The id in the
 * server's reply is kept, because it ties a later replacement, click or closing to the request.
 */
#include "platform/UserNotifications.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <qcoro/qcorodbus.h>

namespace {
const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");

QDBusMessage call(const QString& method)
{
    return QDBusMessage::createMethodCall(service, path, service, method);
}
}

UserNotificationCenter& UserNotificationCenter::shared()
{
    static UserNotificationCenter* center = new UserNotificationCenter;
    return *center;
}

UserNotificationCenter::UserNotificationCenter()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.connect(service, path, service, QStringLiteral("ActionInvoked"), this, SLOT(actionInvoked(uint, QString)));
    bus.connect(service, path, service, QStringLiteral("NotificationClosed"), this, SLOT(closed(uint)));
}

void UserNotificationCenter::actionInvoked(uint id, const QString& actionKey)
{
    // Only ids recorded from this object's own replies pass; an unknown id or another action key
    // is ignored.
    const auto found = m_clickable.constFind(id);
    if (found == m_clickable.cend() || actionKey != QLatin1String("default"))
        return;
    // Copied before emitting, since a slot may change m_clickable and invalidate the iterator.
    const QVariantMap userInfo = *found;
    Q_EMIT activated(userInfo);
}

void UserNotificationCenter::closed(uint id)
{
    // The server sends a click's action before it closes the notification.
    m_clickable.remove(id);
}

QCoro::Task<bool> UserNotificationCenter::bodyMarkup()
{
    if (!m_bodyMarkup) {
        QDBusPendingReply<QStringList> reply =
            co_await QDBusConnection::sessionBus().asyncCall(call(QStringLiteral("GetCapabilities")));
        if (reply.isError())
            co_return false; // unknown for now; asked again next time
        m_bodyMarkup = reply.value().contains(QStringLiteral("body-markup"));
    }
    co_return *m_bodyMarkup;
}

// Suspends a request until its ticket is served. Each waiter is resumed once, from the event loop, by the
// request before it; several answers arriving together never reach a waiter that has already gone on.
struct UserNotificationCenter::Turn {
    UserNotificationCenter* center;
    quint64 ticket;
    // The first request has ticket 0 while m_serving is 0, so it goes on without suspending.
    bool await_ready() const noexcept { return center->m_serving == ticket; }
    void await_suspend(std::coroutine_handle<> waiter) { center->m_waiting.insert(ticket, waiter); }
    void await_resume() const noexcept {}
};

QCoro::Task<bool> UserNotificationCenter::add(NotificationRequest request)
{
    const quint64 ticket = m_nextTicket++;
    co_await Turn{this, ticket};
    const bool accepted = co_await send(std::move(request));
    ++m_serving;
    // With nobody waiting, take() gives a null handle and the next caller's ticket already equals
    // m_serving. If tickets 0 and 1 are out, finishing 0 sets m_serving to 1 and resumes the
    // waiter stored under 1.
    if (const std::coroutine_handle<> next = m_waiting.take(m_serving))
        QMetaObject::invokeMethod(this, [next] { next.resume(); }, Qt::QueuedConnection);
    Q_EMIT served();
    co_return accepted;
}

QCoro::Task<bool> UserNotificationCenter::send(NotificationRequest request)
{
    const bool markup = co_await bodyMarkup();

    QVariantMap hints;
    hints.insert(QString::fromLatin1(identifierHint), request.identifier);
    if (!request.userInfo.isEmpty())
        hints.insert(QString::fromLatin1(userInfoHint), request.userInfo);
    if (request.defaultSound)
        hints.insert(QStringLiteral("sound-name"), QStringLiteral("message-new-instant"));
    else
        hints.insert(QStringLiteral("suppress-sound"), true);

    QDBusMessage message = call(QStringLiteral("Notify"));
    // An identifier not seen before sends 0, which asks for a new notification; -1 leaves the
    // display time to the server. The body is escaped only for a server that reads markup, as
    // another would show the escapes as text.
    message << QStringLiteral("VimboKelve") << m_serverIds.value(request.identifier, 0u)
            << QStringLiteral("org.vimbokelve.VimboKelve") << request.title
            << (markup ? request.body.toHtmlEscaped() : request.body)
            << (request.userInfo.isEmpty() ? QStringList() : QStringList{QStringLiteral("default"), QStringLiteral("Open")})
            << hints << int(-1);
    QDBusPendingReply<uint> reply = co_await QDBusConnection::sessionBus().asyncCall(message);
    if (reply.isError())
        co_return false;
    // The server may reuse the replaced id. Without this removal, a replacement that has no user
    // info would still react to clicks with the old one.
    if (const uint replaced = m_serverIds.value(request.identifier, 0u))
        m_clickable.remove(replaced);
    m_serverIds.insert(request.identifier, reply.value());
    if (!request.userInfo.isEmpty())
        m_clickable.insert(reply.value(), request.userInfo);
    co_return true;
}

void UserNotificationCenter::post(NotificationRequest request)
{
    // The lambda captures nothing: its parameters live in the coroutine's frame, so they outlast
    // this call.
    [](UserNotificationCenter* self, NotificationRequest r) -> QCoro::Task<> {
        co_await self->add(std::move(r));
    }(this, std::move(request));
}

void UserNotificationCenter::requestAuthorization()
{
    // Fills m_bodyMarkup ahead of the first notification; after an error it stays empty and send()
    // asks again.
    [](UserNotificationCenter* self) -> QCoro::Task<> { co_await self->bodyMarkup(); }(this);
}
