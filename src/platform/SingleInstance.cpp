/*
 * Decides at launch whether this process receives links or passes its own on. claimOrHandOver()
 * exports the object, tries to take the bus name and, if that fails, calls Activate on the owner.
 * In the owning process Activate() checks the caller's user and emits activated(). Both sides
 * compare user ids through ownedBySameUser().
 */
#include "platform/SingleInstance.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <unistd.h>

namespace {

// False also when the bus cannot name a user, for example because the service has no owner any
// more.
bool ownedBySameUser(QDBusConnectionInterface* bus, const QString& service)
{
    const QDBusReply<uint> uid = bus->serviceUid(service);
    return uid.isValid() && uid.value() == uint(::getuid());
}

} // namespace

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {}

SingleInstance::~SingleInstance()
{
    // Only the process that got the name has anything registered at this point; the other outcomes
    // leave nothing behind.
    if (!m_registered)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterObject(QString::fromLatin1(objectPath));
    bus.unregisterService(QString::fromLatin1(serviceName));
}

SingleInstance::Outcome SingleInstance::claimOrHandOver(const QString& link)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || bus.interface() == nullptr)
        return Outcome::standalone;
    const QString service = QString::fromLatin1(serviceName);
    const QString path = QString::fromLatin1(objectPath);
    // The object first, so that a launch right after the name is taken already finds it.
    if (!bus.registerObject(path, this, QDBusConnection::ExportScriptableSlots))
        return Outcome::standalone;
    // Without queueing a later launch is refused at once, rather than waiting in line and becoming
    // the owner when the first process ends.
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = bus.interface()->registerService(
        service, QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
        m_registered = true;
        return Outcome::primary;
    }
    bus.unregisterObject(path);
    // Hand over only to a process of this same user.
    if (!ownedBySameUser(bus.interface(), service))
        return Outcome::standalone;
    // The service name doubles as the interface name, so it must stay equal to the "D-Bus
    // Interface" class info.
    QDBusMessage call =
        QDBusMessage::createMethodCall(service, path, QString::fromLatin1(serviceName), QStringLiteral("Activate"));
    call << link;
    // Blocks this thread for up to 10 seconds. An error reply, such as a refusal by Activate(), or
    // a timeout ends as standalone.
    const QDBusMessage answer = bus.call(call, QDBus::Block, 10000);
    return answer.type() == QDBusMessage::ReplyMessage ? Outcome::handedOver : Outcome::standalone;
}

void SingleInstance::Activate(const QString& link)
{
    // The message and connection of QDBusContext exist only during a call from the bus; a direct
    // call within the process skips the check.
    if (calledFromDBus()) {
        QDBusConnectionInterface* bus = connection().interface();
        if (bus == nullptr || !ownedBySameUser(bus, message().service())) {
            sendErrorReply(QDBusError::AccessDenied, QStringLiteral("Only the same user may hand over links."));
            return;
        }
    }
    Q_EMIT activated(link);
}
