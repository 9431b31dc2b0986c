#pragma once
#include "services/UserFacingMessage.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <exception>
#include <optional>
#include <qcoro/qcorotask.h>
#include <type_traits>
#include <utility>

// A widget runs asynchronous work one of two ways:
// - a read it needs (a diff, a count, a check of what was typed): runGuarded below;
// - work that must finish even when the widget closes (a commit, a keep, a stored setting): a flow,
//   `Name::run(Job) -> QCoro::Task<Result>`, whose job holds values and QPointers to long-lived objects, never the
//   widget, and which pauses the watcher with WatcherPause. The widget awaits it in a static coroutine that holds
//   the widget as a QPointer and applies the result only while it still exists.

// The sentence for a failure of `step`, or nothing when it went through: for a flow's step whose failure is told.
inline QCoro::Task<std::optional<QString>> failureSentence(QCoro::Task<void> step)
{
    try {
        co_await std::move(step);
    } catch (const std::exception& error) {
        co_return userFacingMessage(error);
    }
    co_return std::nullopt;
}

// A read a widget needs: `done` gets the task's value, `failed` the sentence for any failure, and
// neither runs once `owner` is gone. The task itself goes on to its end either way, so work that must finish
// (a commit, a backup) captures values and long-lived objects, never the widget.
//
//     runGuarded(this, GitService::status(folder),
//                [this](RepoStatus status) { showStatus(status); },
//                [this](const QString& sentence) { m_error->setText(sentence); });
template <typename T, typename Done, typename Failed>
void runGuarded(QObject* owner, QCoro::Task<T> task, Done done, Failed failed)
{
    [](QPointer<QObject> guard, QCoro::Task<T> work, Done onDone, Failed onFailed) -> QCoro::Task<> {
        using Value = std::conditional_t<std::is_void_v<T>, bool, T>;
        std::optional<Value> value;
        std::exception_ptr failure;
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(work);
                value.emplace(true);
            } else {
                value.emplace(co_await std::move(work));
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (!guard)
            co_return;
        if (failure)
            onFailed(userFacingMessage(failure));
        else if constexpr (std::is_void_v<T>)
            onDone();
        else
            onDone(std::move(*value));
    }(QPointer<QObject>(owner), std::move(task), std::move(done), std::move(failed));
}
