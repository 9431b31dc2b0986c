#include "platform/Sleep.h"

#include <QTimer>
#include <qcoro/qcorotimer.h>

QCoro::Task<> sleepPrecisely(std::chrono::milliseconds duration)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    timer.start(duration);
    co_await timer;
}

QCoro::Task<> sleepPrecisely(std::chrono::milliseconds duration, QObject* owner)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    if (owner)
        QObject::connect(owner, &QObject::destroyed, &timer, [&timer] {
            timer.stop();
            QMetaObject::invokeMethod(&timer, "timeout", Qt::DirectConnection);
        });
    timer.start(duration);
    co_await timer;
}
