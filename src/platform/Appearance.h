#pragma once
#include <QPalette>
#include <optional>

// Window appearance: the Fusion style with a light or dark palette. "System" follows the desktop portal's
// color-scheme and keeps following it while it is the chosen scheme.
namespace Appearance {
enum class Scheme { system, light, dark };

// Applies `scheme` to the application and every window it has. Needs a QApplication; does nothing otherwise.
void apply(Scheme scheme);

// The desktop's preference from the portal (org.freedesktop.appearance color-scheme): true for dark, false for
// light or no preference, nothing when no portal answers.
std::optional<bool> portalPrefersDark();

QPalette lightPalette();
QPalette darkPalette();
}
