/*
 * Fetches branch tips and pull request heads from a remote address, and moves local branches
 * forward to such tips without dropping their commits. Names, hashes and addresses are checked
 * before git runs. A tip that a fetch returns can be handed to advanceLocalBranch, while
 * bringInCloudBranch fetches and moves in one call. A checked-out branch moves through pull or
 * fastForward, an existing one that isn't checked out by updating its ref alone.
 */
#include "git/GitReview.h"

#include "git/GitChecks.h"
#include "git/GitError.h"
#include "git/GitGuards.h"
#include "git/GitRemote.h"
#include "git/GitRunner.h"
#include "git/GitStatus.h"
#include "git/GitSync.h"

namespace GitService {
namespace {

// Ends git's options, so an address after it is never read as one.
const QString dashes = QStringLiteral("--");
constexpr double fetchTimeout = 120.0;

QString checkedAddress(const QString& remoteURL)
{
    if (!isSafeRemoteURL(remoteURL))
        throw GitError::invalidInput(QStringLiteral("Invalid remote URL"));
    return addressForGit(remoteURL);
}

void checkBranchName(const QString& branch)
{
    if (branch != branch.trimmed() || !isValidRefName(branch))
        throw GitError::invalidInput(QStringLiteral("Invalid branch name"));
}

// An empty hash means the ref wasn't found; it becomes an error, so callers never get an empty
// tip.
QCoro::Task<QString> tipOf(QString ref, QString folder)
{
    const QString tip = co_await commitHash(ref, folder);
    if (tip.isEmpty())
        throw GitError::commandFailed(QStringLiteral("fatal: couldn't find remote ref ") + ref);
    co_return tip;
}

// A failure counts as no current branch, so callers go on as for a branch that isn't checked out.
QCoro::Task<QString> currentBranchOrEmpty(QString folder)
{
    try {
        co_return co_await currentBranch(folder);
    } catch (const GitError&) {
        co_return QString();
    }
}

} // namespace

QCoro::Task<QString> fetchCloudBranch(QString branch, QString folder, QString remoteURL, QString token)
{
    checkBranchName(branch);
    const QString address = checkedAddress(remoteURL);
    const QString tracking = QStringLiteral("refs/remotes/origin/") + branch;
    // The target is spelled out because the fetch names an address, not a remote: "x" gives
    // +refs/heads/x:refs/remotes/origin/x. The plus lets the tracking ref follow a branch whose
    // history was rewritten.
    co_await runGitAuthenticated({QStringLiteral("fetch"), dashes, address,
                                  QStringLiteral("+refs/heads/") + branch + u':' + tracking},
                                 folder, token, address, fetchTimeout);
    co_return co_await tipOf(tracking, folder);
}

QCoro::Task<QString> fetchPullRequestHead(int number, QString folder, QString remoteURL, QString token)
{
    if (number <= 0)
        throw GitError::invalidInput(QStringLiteral("Invalid branch name"));
    const QString address = checkedAddress(remoteURL);
    // The refspec has no target (7 gives refs/pull/7/head), so the tip is read from FETCH_HEAD,
    // before another fetch overwrites it.
    co_await runGitAuthenticated({QStringLiteral("fetch"), dashes, address,
                                  QStringLiteral("refs/pull/%1/head").arg(number)},
                                 folder, token, address, fetchTimeout);
    co_return co_await tipOf(QStringLiteral("FETCH_HEAD"), folder);
}

QCoro::Task<void> advanceLocalBranch(QString branch, QString tip, std::optional<QString> upstream, QString folder)
{
    checkBranchName(branch);
    if (!isValidCommitHash(tip) || (upstream && !isValidRefName(*upstream)))
        throw GitError::invalidInput(QStringLiteral("Invalid branch name"));
    const QString local = co_await commitHash(QStringLiteral("refs/heads/") + branch, folder);
    if (local.isEmpty()) {
        if (upstream) {
            try {
                co_await runGitRetrying({QStringLiteral("branch"), QStringLiteral("--track"), branch, *upstream}, folder);
                co_return;
            } catch (const GitError&) {
                // no remote of that name to track: the branch starts at the tip all the same
            }
            // Checked after the handler because co_await can't stand inside a catch. If the branch
            // exists by now, creating it again would fail.
            if (!(co_await commitHash(QStringLiteral("refs/heads/") + branch, folder)).isEmpty())
                co_return;
        }
        co_await runGitRetrying({QStringLiteral("branch"), QStringLiteral("--no-track"), branch, tip}, folder);
        co_return;
    }
    // With commits A-B-C, a local A moves to tip C; a local D built on A is no ancestor of C and
    // stays.
    if (local == tip || !co_await isAncestor(local, tip, folder))
        co_return; // up to date, or with snapshots of its own
    // Moving only the ref of the checked-out branch would leave the index and files at the old
    // commit, and the difference would show as changes.
    if (co_await currentBranchOrEmpty(folder) == branch) {
        co_await fastForward(tip, folder);
        co_return;
    }
    // Moves only while the branch still is where it was read.
    co_await runGitRetrying({QStringLiteral("update-ref"), QStringLiteral("refs/heads/") + branch, tip, local}, folder);
}

QCoro::Task<void> bringInCloudBranch(QString branch, QString folder, QString remoteURL, QString token)
{
    checkBranchName(branch);
    // Called for its check alone: a bad address throws before either path starts.
    checkedAddress(remoteURL);
    if (co_await currentBranchOrEmpty(folder) == branch) {
        co_await pull(folder, remoteURL, token);
        co_return;
    }
    const QString cloud = co_await fetchCloudBranch(branch, folder, remoteURL, token);
    const QString localRef = QStringLiteral("refs/heads/") + branch;
    const QString local = co_await commitHash(localRef, folder);
    if (local.isEmpty() || local == cloud || co_await isAncestor(cloud, local, folder))
        co_return; // not made here, or nothing new for it
    // Snapshots on both sides: git's own words for a fast-forward it can't make, so the sentence tells of both.
    if (!co_await isAncestor(local, cloud, folder))
        throw GitError::commandFailed(QStringLiteral("fatal: Not possible to fast-forward, aborting."));
    // Moves only while the branch still is where it was read.
    co_await runGitRetrying({QStringLiteral("update-ref"), localRef, cloud, local}, folder);
}

} // namespace GitService
