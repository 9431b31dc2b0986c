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
    void jumpTo(qreal target);
    bool isAnimating() const;

private:
    void set(qreal value);
    void stopAnimation();

    qreal m_value;
    qreal m_target;
    std::function<void()> m_onChange;
    QPointer<QVariantAnimation> m_animation;
};
