#pragma once
#include <chrono>
#include <qcoro/qcorotask.h>

// Suspends the calling coroutine for `duration` on a precise timer (never early), resuming on the same thread.
QCoro::Task<> sleepPrecisely(std::chrono::milliseconds duration);
