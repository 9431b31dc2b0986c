#pragma once
#include "projects/SettingsChoices.h"

#include <QString>
#include <QVariant>
#include <optional>
#include <type_traits>

// The plain settings' values as the user-defaults store keeps them: texts, "true"/"false", whole numbers and the
// raw texts of the choices.
namespace StoredValues {

// A value the user-defaults store holds, read back; nothing when absent or unreadable.
template <typename T> std::optional<T> parse(const QVariant& v)
{
    if (!v.isValid())
        return std::nullopt;
    const QString text = v.toString();
    if constexpr (std::is_same_v<T, QString>) {
        return text;
    } else if constexpr (std::is_same_v<T, bool>) {
        // INI keeps booleans as "true"/"false".
        const QString flag = text.trimmed().toLower();
        if (flag == QLatin1String("true") || flag == QLatin1String("1"))
            return true;
        if (flag == QLatin1String("false") || flag == QLatin1String("0"))
            return false;
        return std::nullopt;
    } else if constexpr (std::is_same_v<T, qint64>) {
        bool ok = false;
        const qint64 n = text.trimmed().toLongLong(&ok);
        return ok ? std::optional<qint64>(n) : std::nullopt;
    } else {
        return fromString<T>(text);
    }
}

// The value as the store keeps it.
template <typename T> QVariant stored(const T& value)
{
    if constexpr (std::is_same_v<T, QString> || std::is_same_v<T, bool> || std::is_same_v<T, qint64>)
        return QVariant::fromValue(value);
    else
        return toString(value);
}

} // namespace StoredValues
