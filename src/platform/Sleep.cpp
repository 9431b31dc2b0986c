/*
 * Suspends coroutines on a single-shot timer that lives in the coroutine's own frame. sleepWhile()
 * repeats the sleep bound to an owner until its condition, limit or owner ends it.
 */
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

QCoro::Task<bool> sleepPrecisely(std::chrono::milliseconds duration, QObject* owner)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    bool ownerGone = false;
    if (owner)
        QObject::connect(owner, &QObject::destroyed, &timer, [&timer, &ownerGone] {
            ownerGone = true;
            timer.stop();
            // A stopped timer never fires, so the signal is raised by hand to resume the waiting
            // coroutine.
            QMetaObject::invokeMethod(&timer, "timeout", Qt::DirectConnection);
        });
    timer.start(duration);
    co_await timer;
    co_return !ownerGone;
}

QCoro::Task<SleptWhile> sleepWhile(std::function<bool()> waiting, std::chrono::milliseconds step,
                                   std::chrono::milliseconds limit, QObject* owner)
{
    SleptWhile result;
    // Whole steps are slept, so the limit can be overrun: a limit of 250 ms with steps of 100
    // sleeps three times, 300 ms.
    for (auto left = limit; waiting() && left.count() > 0; left -= step) {
        result.slept = true;
        if (!co_await sleepPrecisely(step, owner)) {
            result.ownerGone = true;
            break;
        }
    }
    co_return result;
}
