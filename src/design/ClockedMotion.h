#pragma once
#include "design/Motion.h"

#include <QEasingCurve>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>

// A motion on the wall clock from `origin` (when the person acted), however late it is set going and however late
// its frames come: each frame shows the motion as it stands when that frame is on screen, one frame after it is
// made, so the last frame, at the end, is on screen by the motion's end. Calls `onFrame` with the eased progress
// from 0 to 1; 1 comes once, last.
class ClockedMotion : public QObject {
public:
    static constexpr int frameMs = 16;

    ClockedMotion(std::function<void(qreal progress)> onFrame, QObject* parent);

    // Shows the first frame at once; under reduce motion that is the end.
    void start(MotionToken motion, QElapsedTimer origin);
    void stop() { m_timer.stop(); }
    bool isRunning() const { return m_timer.isActive(); }

private:
    void frame();

    std::function<void(qreal)> m_onFrame;
    QEasingCurve m_easing;
    qint64 m_durationMs = 0;
    QElapsedTimer m_origin;
    QTimer m_timer;
};
