#pragma once
#include "platform/UserDefaults.h"
#include "projects/SettingsTable.h"

namespace TestSupport {

// Removes every stored plain setting (the test endpoints stay): settings are stored as they change, so a case
// that expects the defaults starts from none.
inline void clearStoredSettings()
{
    auto defaults = UserDefaults::open();
#define VK_REMOVE(Type, get, set, key, fallback, accepts) defaults->remove(QStringLiteral(key));
    VK_PLAIN_SETTINGS(VK_REMOVE)
#undef VK_REMOVE
    defaults->remove(QStringLiteral("vimbokelve.ai.keyProvider"));
    defaults->sync();
}

} // namespace TestSupport
