#pragma once
#include "design/Palette.h"

#include <QMargins>
#include <QWidget>

// A banner on a rounded rectangle (corner radius 12, 1-point outline), `inset` inside its own edges; the content
// lies 16 points left and right and 10 points top and bottom inside the rectangle. Its layout is the caller's.
class RoundedBanner : public QWidget {
    Q_OBJECT
public:
    RoundedBanner(AdaptiveColor fill, AdaptiveColor outline, QMargins inset, QWidget* parent = nullptr);

    // The space around the content: the inset plus the inner padding.
    QMargins contentMargins() const { return m_inset + QMargins(16, 10, 16, 10); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    AdaptiveColor m_fill;
    AdaptiveColor m_outline;
    QMargins m_inset;
};
