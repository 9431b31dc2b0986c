#pragma once
#include "design/ApplicationLook.h"
#include "design/Palette.h"

#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QPainter>
#include <QWidget>

// A window painted with the background token, for widgets whose tints are seen over it.
class Host : public QWidget {
public:
    Host() { resize(400, 200); }
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        ++paints;
        QPainter(this).fillRect(rect(), Palette::background.in(this));
    }
};

// The colour of one pixel of a widget as drawn inside its window.
inline QColor pixelOf(QWidget* widget, QPoint at)
{
    QWidget* window = widget->window();
    const QImage image = window->grab().toImage();
    return image.pixelColor(widget->mapTo(window, at));
}

// Colours painted one over the other on an opaque pixel.
inline QColor over(std::initializer_list<QColor> layers)
{
    QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter p(&image);
    for (const QColor& c : layers)
        p.fillRect(0, 0, 1, 1, c);
    p.end();
    return image.pixelColor(0, 0);
}

inline bool near(const QColor& a, const QColor& b, int tolerance = 2)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

#define COMPARE_COLOR(actual, expected)                                                                        \
    QVERIFY2(near(actual, expected), qPrintable(QStringLiteral("%1 is not %2").arg((actual).name(), (expected).name())))

// The pointer entering and leaving a widget, as the window system reports it.
inline void enter(QWidget* w)
{
    QEnterEvent event(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
    QApplication::sendEvent(w, &event);
}

inline void leave(QWidget* w)
{
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(w, &event);
}
