#include "platform/UserNotifications.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <qcoro/qcorodbus.h>
#include <qcoro/qcorosignal.h>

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

QCoro::Task<bool> UserNotificationCenter::add(NotificationRequest request)
{
    const quint64 ticket = m_nextTicket++;
    while (m_serving != ticket)
        co_await qCoro(this, &UserNotificationCenter::served);
    const bool accepted = co_await send(std::move(request));
    ++m_serving;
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
    message << QStringLiteral("VimboKelve") << m_serverIds.value(request.identifier, 0u)
            << QStringLiteral("org.vimbokelve.VimboKelve") << request.title
            << (markup ? request.body.toHtmlEscaped() : request.body) << QStringList() << hints << int(-1);
    QDBusPendingReply<uint> reply = co_await QDBusConnection::sessionBus().asyncCall(message);
    if (reply.isError())
        co_return false;
    m_serverIds.insert(request.identifier, reply.value());
    co_return true;
}

void UserNotificationCenter::post(NotificationRequest request)
{
    [](UserNotificationCenter* self, NotificationRequest r) -> QCoro::Task<> {
        co_await self->add(std::move(r));
    }(this, std::move(request));
}

void UserNotificationCenter::requestAuthorization()
{
    [](UserNotificationCenter* self) -> QCoro::Task<> { co_await self->bodyMarkup(); }(this);
}
