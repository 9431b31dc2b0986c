/*
 * Puts the index and files back to an older version, then commits the result on top of the current
 * history, so no earlier commit is rewritten.
 */
#include "git/GitRestore.h"

#include "git/GitChecks.h"
#include "git/GitError.h"
#include "git/GitRunner.h"
#include "git/GitSnapshot.h"

namespace GitService {

QCoro::Task<void> restoreVersion(QString hash, QString folder)
{
    if (!isValidCommitHash(hash))
        throw GitError::invalidInput(QStringLiteral("Invalid commit hash"));
    // The pathspec ":/" is the top of the repository, so a `folder` below it still restores the
    // whole tree.
    co_await runGitRetrying({QStringLiteral("restore"), QStringLiteral("--source=") + hash, QStringLiteral("--staged"),
                             QStringLiteral("--worktree"), QStringLiteral("--"), QStringLiteral(":/")},
                            folder);
    co_await runGitRetrying({QStringLiteral("add"), QStringLiteral("-A")}, folder);
    const QString staged = co_await runGit(
        {QStringLiteral("diff"), QStringLiteral("--cached"), QStringLiteral("--name-only"), QStringLiteral("-z")},
        folder);
    // With nothing staged, git commit would exit with 1 and the run would throw.
    if (staged.isEmpty())
        co_return; // the folder already holds this version
    co_await runGitRetrying(
        {QStringLiteral("commit"), QStringLiteral("-m"), QStringLiteral("Restored to version ") + hash.left(7)}, folder);
}

} // namespace GitService
