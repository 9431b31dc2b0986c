#pragma once
// Helpers of the query tests: a fixture repository with dated commits, and awaiting a task that may throw.
#include "support/AsyncOutcome.h"
#include "support/GitFixture.h"

#include <QtTest>
#include <qcoro/qcorotask.h>

namespace ReadingTest {

// The task's value; its exception is rethrown (and fails the test through Qt Test).
template <class T>
T await(QCoro::Task<T> task)
{
    AsyncOutcome<T> outcome = runTask(std::move(task));
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    return std::move(*outcome.value);
}

// The exception of type E a task failed with; nothing when it succeeded or failed otherwise.
template <class E, class T>
std::optional<E> failure(QCoro::Task<T> task)
{
    return runTask(std::move(task)).template errorAs<E>();
}

class Repo : public GitFixture {
public:
    // git with author and committer dates set (ISO 8601), when given.
    QString gitAt(const QStringList& arguments, const QByteArray& date) const
    {
        if (date.isEmpty())
            return git(arguments);
        qputenv("GIT_AUTHOR_DATE", date);
        qputenv("GIT_COMMITTER_DATE", date);
        const QString output = git(arguments);
        qunsetenv("GIT_AUTHOR_DATE");
        qunsetenv("GIT_COMMITTER_DATE");
        return output;
    }

    // Stages everything and commits (empty commits allowed); returns the abbreviated hash.
    QString commitAll(const QString& message, const QByteArray& date = {}) const
    {
        git({QStringLiteral("add"), QStringLiteral("-A")});
        gitAt({QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("--allow-empty"), QStringLiteral("-m"),
               message},
              date);
        return shortHash();
    }

    QString shortHash(const QString& revision = QStringLiteral("HEAD")) const
    {
        return git({QStringLiteral("rev-parse"), QStringLiteral("--short"), revision});
    }
};

} // namespace ReadingTest
