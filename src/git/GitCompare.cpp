/*
 * Answers how branches and commits relate by running git and shaping its output. Names and hashes
 * from the caller are checked before any run that uses them. Failures go two ways: a fork point or
 * a diff lets GitError reach the caller, while summaries and lookups turn the failed runs they
 * catch into a left-out part or an empty optional. An empty result there can thus mean either
 * "nothing found" or "git failed".
 */
#include "git/GitCompare.h"

#include "git/GitChecks.h"
#include "git/GitDiff.h"
#include "git/GitError.h"
#include "git/GitGuards.h"
#include "git/GitIdeas.h"
#include "git/GitRunner.h"
#include "git/GitStatus.h"

namespace GitService {

namespace {

const QString invalidBranchName = QStringLiteral("Invalid branch name");

// "HEAD" needs its own case, since it isn't hexadecimal and the hash check would refuse it.
bool isCommitOrHead(const QString& text)
{
    return text == QLatin1String("HEAD") || isValidCommitHash(text);
}

// Output of a run whose failure only leaves its part out.
QCoro::Task<QString> outputOrEmpty(QStringList arguments, QString folder)
{
    try {
        co_return co_await runGit(readOnlyQueryArguments(arguments), std::move(folder));
    } catch (const GitError&) {
        co_return QString();
    }
}

} // namespace

QCoro::Task<QString> forkPoint(QString branch, QString folder)
{
    if (!isValidRefName(branch))
        throw GitError::invalidInput(invalidBranchName);
    const QString mainBranch = co_await mainBranchName(folder);
    // The full "refs/heads/" paths keep a tag or remote branch of the same name from being picked
    // instead.
    const QString output =
        co_await runGit({QStringLiteral("merge-base"), QStringLiteral("--"), QStringLiteral("refs/heads/") + mainBranch,
                         QStringLiteral("refs/heads/") + branch},
                        folder);
    // Seven digits still satisfy isValidCommitHash, which asks for at least four, so the result
    // can be given to diff() or keptIdeaTip().
    co_return output.trimmed().left(7);
}

// The options --no-ext-diff and --no-textconv stop git from running diff or conversion programs
// set up in its configuration, so parseDiff gets git's own format.
QCoro::Task<QList<DiffLine>> diff(QString from, QString to, QString folder)
{
    if (!isCommitOrHead(from) || !isCommitOrHead(to))
        throw GitError::invalidInput(QStringLiteral("Invalid commit hash"));
    // The trailing "--" makes git read both as revisions, never as paths.
    const QString output = co_await runGit(readOnlyQueryArguments({QStringLiteral("diff"), QStringLiteral("--no-ext-diff"),
                                                                   QStringLiteral("--no-textconv"), from, to,
                                                                   QStringLiteral("--")}),
                                           folder);
    co_return parseDiff(output);
}

QCoro::Task<QString> diffBetween(QString base, QString compared, QString folder)
{
    if (!isValidRefName(base) || !isValidRefName(compared))
        throw GitError::invalidInput(invalidBranchName);
    // Three dots compare `compared` with the merge base of the two, so commits added to `base`
    // after the split don't show up as reversed changes.
    co_return co_await runGit(readOnlyQueryArguments({QStringLiteral("diff"), QStringLiteral("--no-ext-diff"),
                                                      QStringLiteral("--no-textconv"),
                                                      base + QStringLiteral("...") + compared, QStringLiteral("--")}),
                              folder);
}

QCoro::Task<QString> changeSummary(QString base, QString compared, QString folder, QStringList withheldPaths)
{
    QStringList statArguments{QStringLiteral("diff"), QStringLiteral("--no-ext-diff"), QStringLiteral("--no-textconv"),
                              QStringLiteral("--stat"), base + QStringLiteral("...") + compared, QStringLiteral("--")};
    // These follow the "--" and so are read as path patterns. "top" counts from the repository's
    // root, and "literal" takes wildcards as plain characters: "a*.txt" leaves out only the file
    // of that very name. The commit log below is not narrowed by them.
    for (const QString& path : withheldPaths)
        statArguments << QStringLiteral(":(top,exclude,literal)") + path;
    if (!isValidRefName(base) || !isValidRefName(compared))
        throw GitError::invalidInput(invalidBranchName);
    // Two dots in a log mean the commits reachable from `compared` but not from `base`; the
    // statistic uses three dots to cover the same side of the split.
    const QString log = (co_await outputOrEmpty({QStringLiteral("log"), base + QStringLiteral("..") + compared,
                                                 QStringLiteral("--format=- %s%n%b"), QStringLiteral("--")},
                                                folder))
                            .trimmed();
    const QString stat = (co_await outputOrEmpty(statArguments, folder)).trimmed();
    // A heading is added only with its content, so a failed or empty run leaves no bare heading,
    // and two of them give an empty string.
    QStringList sections;
    if (!log.isEmpty())
        sections << QStringLiteral("What changed, by commit:\n") + log;
    if (!stat.isEmpty())
        sections << QStringLiteral("Files changed:\n") + stat;
    co_return sections.join(QStringLiteral("\n\n"));
}

QCoro::Task<std::optional<QString>> keptIdeaTip(QString startCommit, QString folder)
{
    if (!isValidCommitHash(startCommit))
        co_return std::nullopt;
    QString mainBranch;
    try {
        mainBranch = co_await mainBranchName(folder);
    } catch (const GitError&) {
        co_return std::nullopt;
    }
    // --ancestry-path keeps only merges that descend from the start commit, --reverse puts the
    // oldest first, and --parents prints each line as the merge followed by its parents.
    const QString merges = co_await outputOrEmpty(
        {QStringLiteral("rev-list"), QStringLiteral("--merges"), QStringLiteral("--ancestry-path"),
         QStringLiteral("--reverse"), QStringLiteral("--parents"), startCommit + QStringLiteral("..") + mainBranch,
         QStringLiteral("--")},
        folder);
    for (const QString& line : merges.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList hashes = line.split(u' ', Qt::SkipEmptyParts);
        if (hashes.size() < 3)
            continue;
        // Say main at A merges idea tip T, which holds the start commit S: the line is "M A T", S
        // is in T but not in A, so T is returned. In a later merge "N M U", S is already in M, the
        // first parent, so that merge is passed over.
        if (co_await isAncestor(startCommit, hashes[2], folder) && !co_await isAncestor(startCommit, hashes[1], folder))
            co_return hashes[2];
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> branchExists(QString name, QString folder)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || !isValidRefName(trimmed))
        co_return std::nullopt;
    const QString remotePrefix = QStringLiteral("refs/remotes/origin/");
    // For "Fix-1" the order is origin's "Fix-1", the plain "Fix-1", origin's "fix-1", then
    // "fix-1"; a name already in lower case has only the first two.
    QStringList candidates{remotePrefix + trimmed, trimmed};
    const QString lowered = trimmed.toLower();
    if (lowered != trimmed)
        candidates << remotePrefix + lowered << lowered;
    for (const QString& candidate : candidates) {
        try {
            co_await runGit({QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("--quiet"),
                             QStringLiteral("--end-of-options"), candidate},
                            folder);
            // Returns the form that resolved, so a match on origin keeps its full
            // "refs/remotes/origin/" prefix. A GitError only moves the search to the next
            // candidate.
            co_return candidate;
        } catch (const GitError&) {
        }
    }
    co_return std::nullopt;
}

} // namespace GitService
