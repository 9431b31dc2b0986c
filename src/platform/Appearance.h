#pragma once
#include <optional>

class QDBusVariant;
class QObject;

// Window appearance: the desktop portal's color-scheme. The palettes and applying them are the interface's part.
namespace Appearance {
enum class Scheme { system, light, dark };

// The desktop's preference from the portal (org.freedesktop.appearance color-scheme): true for dark, false for
// light or no preference, nothing when no portal answers.
std::optional<bool> portalPrefersDark();

// Connects the portal's SettingChanged(QString, QString, QDBusVariant) signal to `slot` of `receiver`.
bool watchPortalScheme(QObject* receiver, const char* slot);
// For a SettingChanged of the color-scheme: true for dark, false otherwise; nothing for any other setting.
std::optional<bool> changedSchemeIsDark(const QString& nameSpace, const QString& key, const QDBusVariant& value);

}
