/*
 * Drives a single number towards a target with at most one current animation. Each request goes
 * through start(), which jumps, does nothing, or replaces the running animation with one from the
 * present value. Steps and jumps both end in set(), the one place that changes the value and calls
 * the owner back.
 */
#include "design/MotionValue.h"

#include "design/ClockedMotion.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QTimer>
#include <algorithm>
#include <cmath>

// False while an animation still waits for its delay, as it has not started.
bool MotionValue::isAnimating() const { return m_animation && m_animation->state() != QAbstractAnimation::Stopped; }

void MotionValue::set(qreal value)
{
    // qFuzzyCompare is of no use near 0, so both sides are shifted by 1.
    if (qFuzzyCompare(value + 1, m_value + 1))
        return;
    m_value = value;
    if (m_onChange)
        m_onChange();
}

void MotionValue::stopAnimation()
{
    if (!m_animation)
        return;
    QVariantAnimation* old = m_animation;
    old->stop();
    if (m_animation)
        old->deleteLater(); // also one still waiting for its delay
}

void MotionValue::jumpTo(qreal target)
{
    // Stopped first, or its next step would overwrite the value.
    stopAnimation();
    m_target = target;
    set(target);
}

void MotionValue::animateTo(qreal target, MotionToken motion, int delayMs)
{
    start(target, motion, delayMs);
}

void MotionValue::animateToNow(qreal target, MotionToken motion)
{
    if (QVariantAnimation* animation = start(target, motion, 0))
        animation->setCurrentTime(std::min(ClockedMotion::frameMs, animation->duration()));
}

QVariantAnimation* MotionValue::start(qreal target, MotionToken motion, int delayMs)
{
    if (Motion::reduceMotion()) {
        jumpTo(target);
        return nullptr;
    }
    // A repeated call does not restart a running motion, but during a delay it begins the wait
    // again.
    if (qFuzzyCompare(target + 1, m_target + 1) && (isAnimating() || qFuzzyCompare(m_value + 1, target + 1)))
        return nullptr;
    stopAnimation();
    m_target = target;
    auto* animation = new QVariantAnimation(this);
    animation->setStartValue(m_value);
    animation->setEndValue(target);
    animation->setDuration(std::max(1, motion.durationMs()));
    animation->setEasingCurve(motion.easing());
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { set(v.toReal()); });
    connect(animation, &QVariantAnimation::finished, this, [this, target] { set(target); });
    m_animation = animation;
    if (delayMs > 0) {
        // The animation is the timer's context, so deleting it also cancels the pending start.
        QTimer::singleShot(delayMs, animation, [animation] { animation->start(QAbstractAnimation::DeleteWhenStopped); });
    } else {
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    }
    return animation;
}

MotionValue::MotionValue(qreal initial, std::function<void()> onChange, QObject* parent)
    : QObject(parent), m_value(initial), m_target(initial), m_onChange(std::move(onChange))
{
}
