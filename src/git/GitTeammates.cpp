/*
 * Brings the cloud copy's branches into refs/remotes/origin/, lists them as rows and switches the
 * folder to one of them. The steps meet in those refs: fetchTeammates writes them, while
 * teammateCopies and switchToTeammateCopy read them without a fetch of their own. A list or a
 * switch therefore reflects what was last fetched, not the cloud copy as it is now.
 */
#include "git/GitTeammates.h"

#include "git/GitChecks.h"
#include "git/GitError.h"
#include "git/GitRemote.h"
#include "git/GitText.h"

namespace GitService {

QCoro::Task<void> fetchTeammates(QString folder, QString remoteURL, QString token)
{
    if (!isSafeRemoteURL(remoteURL))
        throw GitError::invalidInput(QStringLiteral("Invalid remote URL"));
    const QString address = addressForGit(remoteURL);
    // The fetch names an address, not a configured remote, so the refspec must say where the
    // branches go. Its leading + lets a rewritten branch replace the old ref.
    co_await runGitAuthenticated({QStringLiteral("fetch"), QStringLiteral("--prune"), QStringLiteral("--"), address,
                                  QString::fromLatin1(teammatesRefspec)},
                                 folder, token, address, 60.0);
}

QList<TeammateRow> parseTeammateRows(const QString& output)
{
    QList<TeammateRow> rows;
    for (const QList<QStringView>& fields : nulRecords(output, 4)) {
        // "refs/remotes/origin/login-page" -> "origin/login-page"
        const std::optional<QString> name = refNameBelow(trimSpacesAndTabs(fields[0]), u"refs/remotes/");
        const QStringView tip = trimSpacesAndTabs(fields[1]);
        if (!name || tip.isEmpty())
            continue;
        TeammateRow row;
        // The "origin/" stays in the row, but switchToTeammateCopy adds it itself and so expects
        // plain "login-page".
        row.branchName = *name;
        row.tipHash = tip.toString();
        row.authorName = trimSpacesAndTabs(fields[2]).toString();
        row.date = trimSpacesAndTabs(fields[3]).toString();
        rows << row;
    }
    return rows;
}

QCoro::Task<QList<TeammateRow>> teammateCopies(QString folder)
{
    // Every field ends with a NUL, which no author name can hold; four fields a branch.
    const QString format = QStringLiteral(
        "--format=%(refname)%00%(objectname:short)%00%(authorname)%00%(committerdate:iso-strict)%00");
    QString output;
    try {
        output = co_await runGit({QStringLiteral("for-each-ref"), format, QStringLiteral("refs/remotes/origin/")},
                                 folder);
    } catch (const GitError&) {
        co_return QList<TeammateRow>{};
    }
    co_return parseTeammateRows(output);
}

namespace {
// Callers pass the full ref name, so a tag of the same name can't answer for a branch. A run that
// fails with a GitError counts as a missing ref.
QCoro::Task<bool> refExists(QString ref, QString folder)
{
    try {
        co_await runGit({QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("--quiet"),
                         QStringLiteral("--end-of-options"), ref},
                        folder);
    } catch (const GitError&) {
        co_return false;
    }
    co_return true;
}
} // namespace

QCoro::Task<void> switchToTeammateCopy(QString name, QString folder)
{
    if (!isValidRefName(name))
        throw GitError::invalidInput(QStringLiteral("Invalid branch name"));
    if (co_await refExists(QStringLiteral("refs/heads/") + name, folder)) {
        // --no-overwrite-ignore makes git stop rather than overwrite an ignored file that the
        // branch also holds.
        co_await runGitRetrying({QStringLiteral("switch"), QStringLiteral("--no-overwrite-ignore"), QStringLiteral("--"),
                                 name},
                                folder);
        co_return;
    }
    const QString remote = QStringLiteral("origin/") + name;
    // Checked before the switch, so that a pruned branch gives this sentence instead of git's own
    // error.
    if (!co_await refExists(QStringLiteral("refs/remotes/") + remote, folder))
        throw GitError::invalidInput(QString::fromUtf8(teammateCopyMissing));
    co_await runGitRetrying({QStringLiteral("switch"), QStringLiteral("--no-overwrite-ignore"), QStringLiteral("--track"),
                             QStringLiteral("-c"), name,
                             QStringLiteral("--"), remote},
                            folder);
}

} // namespace GitService
