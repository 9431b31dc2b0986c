/*
 * Asks the desktop portal over the session bus for the color scheme and follows its changes.
 * portalPrefersDark() reads the current value with one blocking call; a slot connected by
 * watchPortalScheme() passes its arguments to changedSchemeIsDark(), which picks this setting out
 * of all those the signal reports.
 */
#include "platform/Appearance.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

namespace {
const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kSettingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kNamespace = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");
constexpr int kPortalTimeoutMs = 1000;

// Unwraps the nested variants the portal returns.
QVariant unwrap(QVariant value)
{
    // Loops because the depth varies: a number inside two variants takes two turns, a bare one
    // none.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}
}

namespace Appearance {
std::optional<bool> portalPrefersDark()
{
    QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kSettingsInterface,
                                                       QStringLiteral("Read"));
    call << kNamespace << kKey;
    // Holds the calling thread for up to a second; a timeout or an error gives no ReplyMessage,
    // hence no preference.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, kPortalTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    bool ok = false;
    const uint value = unwrap(reply.arguments().constFirst()).toUInt(&ok);
    if (!ok)
        return std::nullopt;
    return value == 1; // 0: no preference, 1: prefer dark, 2: prefer light
}

bool watchPortalScheme(QObject* receiver, const char* slot)
{
    return QDBusConnection::sessionBus().connect(kPortalService, kPortalPath, kSettingsInterface,
                                                 QStringLiteral("SettingChanged"), receiver, slot);
}

std::optional<bool> changedSchemeIsDark(const QString& nameSpace, const QString& key, const QDBusVariant& value)
{
    if (nameSpace != kNamespace || key != kKey)
        return std::nullopt;
    // A value that is no number converts to 0 and counts as not dark, where portalPrefersDark()
    // returns nothing.
    return unwrap(value.variant()).toUInt() == 1;
}

}

