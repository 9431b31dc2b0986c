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
