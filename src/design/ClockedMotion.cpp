#include "design/ClockedMotion.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QTimer>
#include <algorithm>
#include <cmath>

void ClockedMotion::start(MotionToken motion, QElapsedTimer origin)
{
    m_timer.stop();
    m_easing = motion.easing();
    m_durationMs = Motion::reduceMotion() ? 0 : motion.durationMs();
    m_origin = origin;
    if (!m_origin.isValid())
        m_origin.start();
    frame();
}

void ClockedMotion::frame()
{
    const qint64 now = m_origin.elapsed();
    // What this frame shows is on screen a frame from now.
    const qint64 shown = now + frameMs;
    if (shown >= m_durationMs) {
        m_timer.stop();
        m_onFrame(1);
        return;
    }
    m_onFrame(m_easing.valueForProgress(qreal(shown) / qreal(m_durationMs)));
    // The next frame a frame on; the last one a frame before the end, so that it is on screen by the end.
    const qint64 next = std::min(now + frameMs, m_durationMs - frameMs);
    m_timer.start(int(std::max<qint64>(0, next - m_origin.elapsed())));
}

ClockedMotion::ClockedMotion(std::function<void(qreal)> onFrame, QObject* parent)
    : QObject(parent), m_onFrame(std::move(onFrame))
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &ClockedMotion::frame);
}
