#pragma once
// Template part of GitChecks.h.
#include <chrono>
#include "platform/Sleep.h"

namespace GitService {

template <typename T>
QCoro::Task<T> retryingLockedIndex(std::function<QCoro::Task<T>()> step)
{
    auto pause = std::chrono::milliseconds(200);
    for (int attempt = 1;; ++attempt) {
        // A coroutine cannot suspend inside a handler, so the pause happens after the try block.
        try {
            co_return co_await step();
        } catch (const GitError& error) {
            if (attempt >= 5 || !isLockedIndexFailure(error))
                throw;
        }
        co_await sleepPrecisely(pause);
        pause *= 2;
    }
}

} // namespace GitService
