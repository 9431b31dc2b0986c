#pragma once
#include <chrono>
#include <qcoro/qcorotask.h>

// Suspends the calling coroutine for `duration` on a precise timer (never early), resuming on the same thread.
QCoro::Task<> sleepPrecisely(std::chrono::milliseconds duration);

class QObject;
// The same, ending at once (on the spot, inside its destruction) when `owner` is destroyed first: a loop that
// sleeps between rounds for an object then ends with it instead of waiting for ever once the event loop is gone.
QCoro::Task<> sleepPrecisely(std::chrono::milliseconds duration, QObject* owner);
