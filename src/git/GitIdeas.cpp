/*
 * Carries an idea through its life as a git branch under "idea/": a name becomes a branch, which
 * is later merged into the main branch or deleted. The coroutines that merge, delete or switch to
 * a given branch check its name before git sees it. keepIdea joins the parts and depends on their
 * order: it finds the main branch, switches to it and then runs mergeIdea, which merges into
 * whatever branch is checked out.
 */
#include "git/GitIdeas.h"

#include "git/GitChecks.h"
#include "git/GitError.h"
#include "git/GitGuards.h"
#include "git/GitRunner.h"
#include "git/GitSlug.h"

namespace GitService {

namespace {

const QString invalidBranchName = QStringLiteral("Invalid branch name");

// mergeIdea yields nothing, while keepIdea has retryingLockedIndex work with an int, so this wraps
// the merge and returns a 0 that carries no meaning.
QCoro::Task<int> mergeIdeaStep(QString branch, QString folder)
{
    co_await mergeIdea(std::move(branch), std::move(folder));
    co_return 0;
}

} // namespace

QString keepIdeaMessage(QString branch)
{
    return QStringLiteral("Keep idea: ") + branch.remove(QStringLiteral("idea/"));
}

QCoro::Task<QString> ideaBranchAt(QString commit, QString folder)
{
    if (!isValidCommitHash(commit))
        throw GitError::invalidInput(QStringLiteral("Invalid commit hash"));
    const QString listing =
        co_await runGit({QStringLiteral("for-each-ref"), QStringLiteral("--format=%(refname)"),
                         QStringLiteral("--points-at"), commit, QStringLiteral("refs/heads/idea/")},
                        folder);
    for (const QString& ref : listing.split(u'\n', Qt::SkipEmptyParts)) {
        // "refs/heads/idea/fast" becomes "idea/fast". When several idea branches point at the
        // commit, the first valid one in git's order is returned.
        const QString branch = ref.mid(int(qstrlen("refs/heads/")));
        if (isValidRefName(branch))
            co_return branch;
    }
    co_return QString();
}

QString ideaBranchName(const QString& name)
{
    const QString ideaSlug = slug(name, 50);
    return QStringLiteral("idea/") + (ideaSlug.isEmpty() ? QStringLiteral("experiment") : ideaSlug);
}

QCoro::Task<> tryIdea(QString name, QString folder)
{
    // "-c" fails when the branch exists already, so an earlier idea with the same slug is not
    // reset.
    co_await runGitRetrying({QStringLiteral("switch"), QStringLiteral("-c"), ideaBranchName(name)}, folder);
}

QCoro::Task<QString> mainBranchName(QString folder)
{
    const QString output = co_await runGit(
        {QStringLiteral("branch"), QStringLiteral("--list"), QStringLiteral("main"), QStringLiteral("master")},
        folder);
    // git puts "* " or blanks before each name, hence the search within the text. With both
    // branches present "main" wins; with neither, "master" is returned although it doesn't exist.
    co_return output.contains(QLatin1String("main")) ? QStringLiteral("main") : QStringLiteral("master");
}

QCoro::Task<> mergeIdea(QString branch, QString folder)
{
    if (!isValidRefName(branch))
        throw GitError::invalidInput(invalidBranchName);
    // git's merge replaces ignored files even when told not to: they are looked for first. The full name, so
    // that a tag of the same name is never what gets merged.
    co_await refuseInTheWay({QStringLiteral("refs/heads/") + branch}, folder);
    // "--no-ff" records a merge commit even where git could just move the branch forward, so the
    // message is kept and the former tip stays the first parent.
    co_await runGit({QStringLiteral("merge"), QStringLiteral("--no-ff"), QStringLiteral("-m"), keepIdeaMessage(branch),
                     QStringLiteral("--"), QStringLiteral("refs/heads/") + branch},
                    folder);
}

QCoro::Task<> keepIdea(QString branch, QString folder)
{
    if (!isValidRefName(branch))
        throw GitError::invalidInput(invalidBranchName);
    const QString mainBranch = co_await mainBranchName(folder);
    co_await runGitRetrying({QStringLiteral("switch"), QStringLiteral("--no-overwrite-ignore"), QStringLiteral("--"),
                             mainBranch},
                            folder);
    // Passes a function because a task runs only once: each attempt needs a new one, which also
    // repeats the check for files in the way.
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
    co_await runGitRetrying({QStringLiteral("switch"), QStringLiteral("--no-overwrite-ignore"), QStringLiteral("--"),
                             branch},
                            folder);
}

QCoro::Task<> abortMerge(QString folder)
{
    // git fails here when no merge is in progress, and the caller gets that as a GitError.
    co_await runGitRetrying({QStringLiteral("merge"), QStringLiteral("--abort")}, folder);
}

} // namespace GitService
