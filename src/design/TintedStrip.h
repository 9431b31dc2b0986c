#pragma once
#include "design/Palette.h"

#include <QWidget>

// A full-width strip of the project screen, filled edge to edge with one colour.
class TintedStrip : public QWidget {
    Q_OBJECT
public:
    TintedStrip(AdaptiveColor fill, QWidget* parent = nullptr);
    AdaptiveColor fill() const { return m_fill; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    AdaptiveColor m_fill;
};
