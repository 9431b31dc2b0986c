#include "git/GitConflicts.h"

#include "git/GitChecks.h"
#include "git/GitRunner.h"
#include "git/GitStatus.h"

QString toString(ConflictStrategy strategy)
{
    switch (strategy) {
    case ConflictStrategy::KeepMine:
        return QStringLiteral("keepMine");
    case ConflictStrategy::KeepTheirs:
        return QStringLiteral("keepTheirs");
    case ConflictStrategy::KeepBoth:
        return QStringLiteral("keepBoth");
    }
    return {};
}

std::optional<ConflictStrategy> conflictStrategyFromString(const QString& raw)
{
    for (ConflictStrategy strategy : allConflictStrategies()) {
        if (toString(strategy) == raw)
            return strategy;
    }
    return std::nullopt;
}

QList<ConflictStrategy> allConflictStrategies()
{
    return {ConflictStrategy::KeepMine, ConflictStrategy::KeepTheirs, ConflictStrategy::KeepBoth};
}

namespace GitService {

QCoro::Task<QStringList> conflictedFiles(QString folder)
{
    const QString output = co_await runGit(readOnlyQueryArguments({QStringLiteral("diff"), QStringLiteral("--name-only"),
                                                                    QStringLiteral("--diff-filter=U"), QStringLiteral("-z")}),
                                           folder);
    co_return parseConflictList(output);
}

QStringList parseConflictList(const QString& output)
{
    return output.split(QChar(u'\0'), Qt::SkipEmptyParts);
}

QCoro::Task<> resolveConflict(QString file, ConflictStrategy strategy, QString folder)
{
    // Literal pathspecs: a file named "*.txt" must not select every text file.
    const QString literal = QStringLiteral("--literal-pathspecs");
    if (strategy != ConflictStrategy::KeepBoth) {
        const QString side =
            strategy == ConflictStrategy::KeepMine ? QStringLiteral("--ours") : QStringLiteral("--theirs");
        co_await runGitRetrying({literal, QStringLiteral("checkout"), side, QStringLiteral("--"), file}, folder);
    }
    co_await runGitRetrying({literal, QStringLiteral("add"), QStringLiteral("--"), file}, folder);
}

QCoro::Task<> finishMerge(QString message, QString folder)
{
    co_await runGitRetrying({QStringLiteral("commit"), QStringLiteral("-m"), message}, folder);
}

} // namespace GitService
