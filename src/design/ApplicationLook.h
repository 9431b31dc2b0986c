#pragma once
#include "design/Palette.h"

#include <QPalette>

// The application's palette for stock widgets (line edits, menus, scroll bars), built from the colour tokens so
// they match the painted ones. Its window colour is the background token, which is how lookOf() tells the look.
QPalette applicationPalette(Look look);

// Fusion style with the kit's scroll bars, the palette of `look`, Inter at the body size as the default font and the icon theme.
// Needs a QApplication; does nothing otherwise. Widgets repaint through the palette change.
void applyApplicationLook(Look look);
