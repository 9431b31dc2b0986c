#pragma once
#include <QCoreApplication>
#include <QEventLoop>
#include <exception>
#include <optional>
#include <qcoro/qcorotask.h>
#include <type_traits>
#include <variant>

// The value or the exception a task ended with (QCoro::waitFor would never return when the task throws).
template <class T>
struct AsyncOutcome {
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
    std::optional<Value> value;
    std::exception_ptr error;

    bool ok() const { return !error; }
    // The exception when it is of type E, else nothing.
    template <class E>
    std::optional<E> errorAs() const
    {
        if (!error)
            return std::nullopt;
        try {
            std::rethrow_exception(error);
        } catch (const E& e) {
            return e;
        } catch (...) {
        }
        return std::nullopt;
    }
};

// Spins the event loop until the task has finished (without a coroutine of our own: clang 14 miscompiles
// template coroutines with exception handling under the sanitizers).
template <class T>
AsyncOutcome<T> runTask(QCoro::Task<T> task)
{
    while (!task.isReady())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    AsyncOutcome<T> outcome;
    auto awaiter = task.operator co_await();
    try {
        if constexpr (std::is_void_v<T>) {
            awaiter.await_resume();
            outcome.value = std::monostate{};
        } else {
            outcome.value = awaiter.await_resume();
        }
    } catch (...) {
        outcome.error = std::current_exception();
    }
    return outcome;
}
