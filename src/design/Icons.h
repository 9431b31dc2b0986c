#pragma once
#include "design/Palette.h"

#include <QIcon>
#include <QPixmap>
#include <QWidget>
#include <span>

class QPainter;

// Symbols are named as the design names them ("checkmark.circle.fill"); one table maps each to an SVG of the symbol
// set compiled into the resources (a bold outline or a filled shape), drawn tinted with a token colour. The
// desktop's icon theme serves only the application and tray icons.
namespace Icons {
struct Entry {
    const char* symbol;
    const char* file; // "<weight>/<name>" under :/vimbokelve/symbols
};
std::span<const Entry> table();

// The symbol's file in the resources; empty for an unknown symbol.
QString file(const QString& symbol);
// Sets Breeze as the fallback theme of the desktop icons (and as the theme when the platform names none).
void ensureTheme();
// The symbol in the text colour of the application's palette, for menus.
QIcon icon(const QString& symbol);
// The symbol at `size` × `size` device-independent pixels, every pixel in `tint` (keeping the icon's alpha).
QPixmap pixmap(const QString& symbol, int size, const QColor& tint, qreal devicePixelRatio = 1);
void paint(QPainter& painter, const QRectF& rect, const QString& symbol, const QColor& tint);
}
