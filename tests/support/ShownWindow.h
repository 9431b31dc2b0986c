#pragma once
#include <QPoint>
#include <QRect>

// Where the window system shows a window, read from the X server of the test display: its client area, and the
// frame (with the title bar) the window manager put around it.
struct ShownWindow {
    QRect client;
    QPoint frameOffset; // the client's place inside its frame
    QRect frame() const { return client.adjusted(-frameOffset.x(), -frameOffset.y(), 0, 0); }
};

// `window`: a window id of the display (QWidget::winId()).
ShownWindow shownOnDisplay(quintptr window);
