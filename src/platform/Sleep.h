#pragma once
#include <chrono>
#include <functional>
#include <qcoro/qcorotask.h>

// Suspends the calling coroutine for `duration` on a precise timer (never early), resuming on the same thread.
QCoro::Task<> sleepPrecisely(std::chrono::milliseconds duration);

class QObject;
// The same, ending at once (on the spot, inside its destruction) when `owner` is destroyed first: a loop that
// sleeps between rounds for an object then ends with it instead of waiting for ever once the event loop is gone.
// False when it ended so: a widget being destroyed is no longer what it was, while a guarded pointer to it is not
// yet cleared.
QCoro::Task<bool> sleepPrecisely(std::chrono::milliseconds duration, QObject* owner);

// Sleeps a `step` at a time, as above, while `waiting()` holds, `limit` at most (counted in steps). Once the owner
// is gone `waiting()` is not asked again.
struct SleptWhile {
    bool slept = false;
    bool ownerGone = false;
};
QCoro::Task<SleptWhile> sleepWhile(std::function<bool()> waiting, std::chrono::milliseconds step,
                                   std::chrono::milliseconds limit, QObject* owner);
