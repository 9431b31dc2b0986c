#pragma once
#include "design/Palette.h"

#include <QSize>
#include <QString>

class QPainter;
class QWidget;

// The row the hint bar and the term popover share: the terminal symbol, the git term in the small code font in
// the info colour and, when there is a note, "·" and the note in the caption font, items 6 points apart.
struct GitHintRow {
    QString git;
    QString note;
    int symbolSize = 11;
    AdaptiveColor symbolColor = Palette::info;

    QSize size() const;
    // Draws the row from `left`, vertically centred on `midY`, in the look of `widget`.
    void paint(QPainter& painter, const QWidget* widget, qreal left, qreal midY) const;
};
