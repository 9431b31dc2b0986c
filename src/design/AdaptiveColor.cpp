#include "design/AdaptiveColor.h"

#include <QGuiApplication>
#include <QWidget>

Look lookOf(const QPalette& palette)
{
    // Every palette the application builds has the background token as its window colour.
    return palette.color(QPalette::Window).lightnessF() < 0.5 ? Look::dark : Look::light;
}

Look lookOf(const QWidget* widget)
{
    if (widget)
        return lookOf(widget->palette());
    if (!QGuiApplication::instance())
        return Look::light;
    return lookOf(QGuiApplication::palette());
}

QColor AdaptiveColor::resolve(Look look) const
{
    const Rgba c = value(look);
    return QColor::fromRgbF(float(c.r), float(c.g), float(c.b), float(c.a));
}
