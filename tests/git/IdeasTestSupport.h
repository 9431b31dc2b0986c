/*
 * Gives tests a repository they can question through git, and a way to wait for a coroutine that
 * may throw. await() wraps the task in detail::catching, which stores an exception and ends
 * normally, so the wait finishes and the exception can be thrown again outside the coroutine.
 * failureOf() builds on await() and turns a GitError back into a value.
 */
#pragma once
// Shared by the idea, conflict, comparison, Edition and version-tag tests.
#include "git/GitError.h"
#include "support/GitFixture.h"

#include <QFileInfo>
#include <exception>
#include <optional>
#include <qcoro/qcorotask.h>

namespace IdeasTest {

// A fixture repository on `mainBranch` with one snapshot holding README.md.
class Repo : public GitFixture {
public:
    explicit Repo(const QString& mainBranch = QStringLiteral("main"))
    {
        // Drops a committer date left in the environment, so git uses the current time unless a
        // date is set again.
        qunsetenv("GIT_COMMITTER_DATE");
        commitFile(QStringLiteral("README.md"), "hello\n", QStringLiteral("First snapshot"));
        if (mainBranch != QLatin1String("main"))
            git({QStringLiteral("branch"), QStringLiteral("-m"), mainBranch});
    }

    bool succeeds(const QStringList& gitArgs) const { return run(gitArgs).ok(); }
    bool exists(const QString& relative) const { return QFileInfo::exists(filePath(relative)); }
    QString revParse(const QString& revision) const { return git({QStringLiteral("rev-parse"), revision}); }
    QString shortHash(const QString& revision) const
    {
        return git({QStringLiteral("rev-parse"), QStringLiteral("--short"), revision});
    }
    QString subject() const { return git({QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%s")}); }
    // git prints the commit's hash and then its parents' on one line, so the parents are the words
    // minus one: 3 - 1 = 2 for a merge of two branches, 1 - 1 = 0 for a first commit.
    int parentCount() const
    {
        return int(git({QStringLiteral("rev-list"), QStringLiteral("--parents"), QStringLiteral("-n"),
                        QStringLiteral("1"), QStringLiteral("HEAD")})
                       .split(QLatin1Char(' '))
                       .size()) -
            1;
    }
    // The full prefix keeps a tag of the same name from counting as a branch.
    bool hasBranch(const QString& branch) const
    {
        return succeeds({QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("--quiet"),
                         QStringLiteral("refs/heads/") + branch});
    }
    // MERGE_HEAD exists only while a merge waits to be concluded.
    bool mergeInProgress() const
    {
        return succeeds({QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("--quiet"),
                         QStringLiteral("MERGE_HEAD")});
    }
};

namespace detail {
// `failure` must outlive the task; await() keeps it on its stack while it waits.
template <typename T>
QCoro::Task<std::optional<T>> catching(QCoro::Task<T> task, std::exception_ptr* failure)
{
    try {
        co_return co_await task;
    } catch (...) {
        *failure = std::current_exception();
    }
    co_return std::nullopt;
}

// An optional can't hold void, so this overload returns a bool, which await() ignores.
inline QCoro::Task<bool> catching(QCoro::Task<> task, std::exception_ptr* failure)
{
    try {
        co_await task;
        co_return true;
    } catch (...) {
        *failure = std::current_exception();
    }
    co_return false;
}
} // namespace detail

// Runs a task to its end on the event loop; its failure is rethrown here (QCoro::waitFor would never return).
template <typename T>
T await(QCoro::Task<T> task)
{
    std::exception_ptr failure;
    auto result = QCoro::waitFor(detail::catching(std::move(task), &failure));
    if (failure)
        std::rethrow_exception(failure);
    if constexpr (!std::is_void_v<T>)
        return std::move(*result);
}

// The GitError a task ends with, or nothing when it succeeds.
template <typename T>
std::optional<GitError> failureOf(QCoro::Task<T> task)
{
    try {
        await(std::move(task));
    } catch (const GitError& error) {
        // Other exceptions are not caught and reach the caller.
        return error;
    }
    return std::nullopt;
}

} // namespace IdeasTest
