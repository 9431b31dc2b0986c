#pragma once
#include <QSettings>
#include <memory>

// The user-defaults store: an INI file in the XDG config folder ($XDG_CONFIG_HOME/vimbokelve/vimbokelve.ini),
// keys kept verbatim ("vimbokelve.…").
namespace UserDefaults {
std::unique_ptr<QSettings> open();
}
