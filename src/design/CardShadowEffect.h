#pragma once
#include "design/MultiLayerShadowEffect.h"
class MotionValue;

// The card shadow of a card or row: Shadows::card at rest, Shadows::cardHover while hovered, the change
// animated with Motion::hover (at once under reduce motion). The owner calls setHovered from its hover handling.
class CardShadowEffect : public MultiLayerShadowEffect {
    Q_OBJECT
public:
    CardShadowEffect(QWidget* card, qreal cornerRadius);
    void setHovered(bool hovered);
    bool isHovered() const { return m_hovered; }

private:
    void blend();

    bool m_hovered = false;
    MotionValue* m_progress;
};
