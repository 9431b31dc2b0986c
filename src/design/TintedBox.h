#pragma once
#include "design/Palette.h"
#include "projects/SettingsChoices.h"
#include "projects/Term.h"

#include <QWidget>

// A rounded rectangle filled (and optionally stroked 1 point) with colour tokens, holding its own layout; a radius
// of half the height or more draws a capsule.
class TintedBox : public QWidget {
    Q_OBJECT
public:
    TintedBox(AdaptiveColor fill, std::optional<AdaptiveColor> stroke, qreal radius, QWidget* parent = nullptr);
    void setFill(AdaptiveColor fill);
    AdaptiveColor fill() const { return m_fill; }
    void setStroke(std::optional<AdaptiveColor> stroke);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    AdaptiveColor m_fill;
    std::optional<AdaptiveColor> m_stroke;
    qreal m_radius;
};
