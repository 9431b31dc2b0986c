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

QCoro::Task<bool> sleepWhile(std::function<bool()> waiting, std::chrono::milliseconds step,
                             std::chrono::milliseconds limit, QObject* owner)
{
    bool slept = false;
    for (auto left = limit; waiting() && left.count() > 0; left -= step) {
        co_await sleepPrecisely(step, owner);
        slept = true;
    }
    co_return slept;
}
