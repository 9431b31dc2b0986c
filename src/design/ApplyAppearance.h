#pragma once
#include "platform/Appearance.h"

class AppSettings;

namespace Appearance {
// Applies the Fusion style and `scheme`'s palette to the application and every window it has. "System" follows
// the desktop portal's color-scheme and keeps following it while it is the chosen scheme. Needs a QApplication;
// does nothing otherwise.
void apply(Scheme scheme);

// Applies the settings' appearance whenever they ask for it (AppSettings::applyAppearance).
void follow(AppSettings& settings);
}
