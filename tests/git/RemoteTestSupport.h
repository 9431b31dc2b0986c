#pragma once
// Waiting for remote operations in tests: QCoro::waitFor never returns when a task throws, so tasks are settled
// into a result first.
#include "git/GitError.h"
#include "platform/AppError.h"

#include <QString>
#include <qcoro/qcorotask.h>

struct Settled {
    bool ok = false;
    QString description; // the failure's sentence
    QString gitText;     // GitError's payload
    std::optional<GitError::Kind> kind;
};

inline QCoro::Task<Settled> settleTask(QCoro::Task<void> task)
{
    try {
        co_await std::move(task);
    } catch (const GitError& error) {
        co_return Settled{false, error.errorDescription(), error.text(), error.kind()};
    } catch (const AppError& error) {
        co_return Settled{false, error.errorDescription(), {}, std::nullopt};
    }
    co_return Settled{true, {}, {}, std::nullopt};
}

inline Settled settle(QCoro::Task<void> task)
{
    return QCoro::waitFor(settleTask(std::move(task)));
}
