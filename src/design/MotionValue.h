#pragma once
#include "design/Motion.h"

#include <QObject>
#include <QPointer>
#include <QVariantAnimation>
#include <functional>

// A number that moves to its targets with a motion token, or jumps there under reduce motion; calls
// `onChange` with every new value (typically the owner's update()).
class MotionValue : public QObject {
    Q_OBJECT
public:
    MotionValue(qreal initial, std::function<void()> onChange, QObject* parent);

    qreal value() const { return m_value; }
    qreal target() const { return m_target; }
    void animateTo(qreal target, MotionToken motion, int delayMs = 0);
    // As animateTo, and its first step is set at once: the step a frame on, which is what is on screen by the
    // time the frame painted in this turn is. The animation timer's own first step comes a tick (up to 16 ms)
    // later, after that frame; the motion then goes on from this step.
    void animateToNow(qreal target, MotionToken motion);
    void jumpTo(qreal target);
    bool isAnimating() const;

private:
    void set(qreal value);
    // The animation started, or none when the value is already on its way or jumped.
    QVariantAnimation* start(qreal target, MotionToken motion, int delayMs);
    void stopAnimation();

    qreal m_value;
    qreal m_target;
    std::function<void()> m_onChange;
    QPointer<QVariantAnimation> m_animation;
};
