#pragma once
// Template part of GitChecks.h.
#include <chrono>
#include <qcoro/qcorotimer.h>

namespace GitService {

template <typename T>
QCoro::Task<T> retryingLockedIndex(std::function<QCoro::Task<T>()> step)
{
    auto pause = std::chrono::milliseconds(200);
    for (int attempt = 1;; ++attempt) {
        std::optional<GitError> failure;
        try {
            co_return co_await step();
        } catch (const GitError& error) {
            if (attempt >= 5 || !isLockedIndexFailure(error))
                throw;
            failure = error;
        }
        co_await QCoro::sleepFor(pause);
        pause *= 2;
    }
}

} // namespace GitService
