#include "platform/UserDefaults.h"

namespace UserDefaults {
std::unique_ptr<QSettings> open()
{
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("vimbokelve"),
                                       QStringLiteral("vimbokelve"));
}
}
