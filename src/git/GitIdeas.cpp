#include "git/GitIdeas.h"

#include "git/GitChecks.h"
#include "git/GitError.h"
#include "git/GitRunner.h"
#include "git/GitSlug.h"

namespace GitService {

namespace {

const QString invalidBranchName = QStringLiteral("Invalid branch name");

QString keepIdeaMessage(QString branch)
{
    return QStringLiteral("Keep idea: ") + branch.remove(QStringLiteral("idea/"));
}

QCoro::Task<int> mergeIdeaStep(QString branch, QString folder)
{
    co_await mergeIdea(std::move(branch), std::move(folder));
    co_return 0;
}

} // namespace

QString ideaBranchName(const QString& name)
{
    const QString ideaSlug = slug(name, 50);
    return QStringLiteral("idea/") + (ideaSlug.isEmpty() ? QStringLiteral("experiment") : ideaSlug);
}

QCoro::Task<> tryIdea(QString name, QString folder)
{
    co_await runGitRetrying({QStringLiteral("switch"), QStringLiteral("-c"), ideaBranchName(name)}, folder);
}

QCoro::Task<QString> mainBranchName(QString folder)
{
    const QString output = co_await runGit(
        {QStringLiteral("branch"), QStringLiteral("--list"), QStringLiteral("main"), QStringLiteral("master")},
        folder);
    co_return output.contains(QLatin1String("main")) ? QStringLiteral("main") : QStringLiteral("master");
}

QCoro::Task<> mergeIdea(QString branch, QString folder)
{
    if (!isValidRefName(branch))
        throw GitError::invalidInput(invalidBranchName);
    // The full name, so that a tag of the same name is never what gets merged.
    co_await runGit({QStringLiteral("merge"), QStringLiteral("--no-ff"), QStringLiteral("-m"), keepIdeaMessage(branch),
                     QStringLiteral("--"), QStringLiteral("refs/heads/") + branch},
                    folder);
}

QCoro::Task<> keepIdea(QString branch, QString folder)
{
    if (!isValidRefName(branch))
        throw GitError::invalidInput(invalidBranchName);
    const QString mainBranch = co_await mainBranchName(folder);
    co_await runGitRetrying({QStringLiteral("switch"), QStringLiteral("--"), mainBranch}, folder);
    co_await retryingLockedIndex<int>([branch, folder] { return mergeIdeaStep(branch, folder); });
}

QCoro::Task<> deleteBranch(QString branch, QString folder)
{
    if (!isValidRefName(branch))
        throw GitError::invalidInput(invalidBranchName);
    co_await runGitRetrying({QStringLiteral("branch"), QStringLiteral("-D"), QStringLiteral("--"), branch}, folder);
}

QCoro::Task<> switchBranch(QString branch, QString folder)
{
    if (!isValidRefName(branch))
        throw GitError::invalidInput(invalidBranchName);
    co_await runGitRetrying({QStringLiteral("switch"), QStringLiteral("--"), branch}, folder);
}

QCoro::Task<> abortMerge(QString folder)
{
    co_await runGitRetrying({QStringLiteral("merge"), QStringLiteral("--abort")}, folder);
}

} // namespace GitService
