#include "git/GitSync.h"

#include "git/GitChecks.h"
#include "git/GitError.h"
#include "git/GitRemote.h"
#include "git/GitTeammates.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace GitService {
namespace {

const QString dashes = QStringLiteral("--");

// The address given to git, after the strict check.
QString preparedAddress(const QString& remoteURL)
{
    if (!isSafeRemoteURL(remoteURL))
        throw GitError::invalidInput(QStringLiteral("Invalid remote URL"));
    return addressForGit(remoteURL);
}

// The current branch when it can be named on a command line; empty while HEAD is detached or on any failure.
QCoro::Task<QString> usableCurrentBranch(QString folder)
{
    QString branch;
    try {
        branch = (co_await runGit({QStringLiteral("--no-optional-locks"), QStringLiteral("branch"),
                                   QStringLiteral("--show-current")},
                                  folder))
                     .trimmed();
    } catch (const GitError&) {
        co_return QString();
    }
    co_return isValidRefName(branch) ? branch : QString();
}

// The tip of `branch` that the last fetch of this folder saw in the cloud copy, or empty.
QCoro::Task<QString> lastFetchedTip(QString folder, QString branch)
{
    QString path;
    try {
        path = (co_await runGit({QStringLiteral("rev-parse"), QStringLiteral("--git-path"), QStringLiteral("FETCH_HEAD")},
                                folder))
                   .trimmed();
    } catch (const GitError&) {
        co_return QString();
    }
    QFile file(QFileInfo(path).isAbsolute() ? path : QDir(folder).filePath(path));
    if (!file.open(QIODevice::ReadOnly))
        co_return QString();
    const QString marker = QStringLiteral("branch '") + branch + QStringLiteral("' of ");
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (fields.size() >= 3 && fields[2].startsWith(marker) && isValidCommitHash(fields[0]))
            co_return fields[0];
    }
    co_return QString();
}

int wholeNumber(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    return ok && value >= 0 ? value : 0;
}

// Runs `command`, then "--", the checked address and (when it passes the name check) the current branch,
// with the token.
QCoro::Task<void> runForCurrentBranch(QStringList command, QString folder, QString remoteURL, QString token,
                                      double timeoutSeconds)
{
    const QString address = preparedAddress(remoteURL);
    command << dashes << address;
    const QString branch = co_await usableCurrentBranch(folder);
    if (!branch.isEmpty())
        command << branch;
    co_await runGitAuthenticated(command, folder, token, address, timeoutSeconds);
}

} // namespace

AheadBehind parseAheadBehind(const QString& output)
{
    const QStringList pieces = output.trimmed().split(QLatin1Char('\t'), Qt::SkipEmptyParts);
    AheadBehind result;
    result.ahead = wholeNumber(pieces.isEmpty() ? QStringLiteral("0") : pieces.first());
    result.behind = wholeNumber(pieces.isEmpty() ? QStringLiteral("0") : pieces.last());
    return result;
}

QCoro::Task<void> push(QString folder, QString remoteURL, QString token)
{
    const QString address = preparedAddress(remoteURL);
    co_await runGitAuthenticated({QStringLiteral("push"), dashes, address, QStringLiteral("HEAD")}, folder, token,
                                 address, 120.0);
}

QCoro::Task<void> pushBranch(QString folder, QString remoteURL, QString token, QString branch)
{
    const QString address = preparedAddress(remoteURL);
    if (branch != branch.trimmed() || !isValidRefName(branch))
        throw GitError::invalidInput(QStringLiteral("Invalid branch name"));
    const QString ref = QStringLiteral("refs/heads/") + branch;
    co_await runGitAuthenticated({QStringLiteral("push"), dashes, address, ref + QLatin1Char(':') + ref}, folder, token,
                                 address, 120.0);
}

QCoro::Task<void> pushAll(QString folder, QString remoteURL, QString token)
{
    const QString address = preparedAddress(remoteURL);
    co_await runGitAuthenticated({QStringLiteral("push"), QStringLiteral("--all"), dashes, address}, folder, token,
                                 address, 120.0);
}

QCoro::Task<void> forcePush(QString folder, QString remoteURL, QString token)
{
    const QString address = preparedAddress(remoteURL);
    // Overwrite only what the user last saw: the tip of the branch that the last fetch brought. Without one
    // the branch is fetched now, and a branch the cloud copy doesn't have must still not exist when pushing.
    QString force = QStringLiteral("--force");
    const QString branch = co_await usableCurrentBranch(folder);
    if (!branch.isEmpty()) {
        QString tip = co_await lastFetchedTip(folder, branch);
        if (tip.isEmpty()) {
            try {
                co_await runGitAuthenticated({QStringLiteral("fetch"), dashes, address, branch}, folder, token,
                                             address, 60.0);
            } catch (const GitError& error) {
                if (!error.text().contains(QLatin1String("couldn't find remote ref")))
                    throw;
            }
            tip = co_await lastFetchedTip(folder, branch);
        }
        force = QStringLiteral("--force-with-lease=refs/heads/") + branch + QLatin1Char(':') + tip;
    }
    co_await runGitAuthenticated({QStringLiteral("push"), force, dashes, address, QStringLiteral("HEAD")}, folder,
                                 token, address, 120.0);
}

QCoro::Task<void> clone(QString remoteURL, QString destination, QString token)
{
    const QString address = preparedAddress(remoteURL);
    const QFileInfo target(destination);
    const QString path = target.absoluteFilePath();
    co_await runGitAuthenticated({QStringLiteral("clone"), dashes, address, path}, target.absolutePath(), token,
                                 address, 300.0);
}

QCoro::Task<void> pull(QString folder, QString remoteURL, QString token)
{
    co_await runForCurrentBranch({QStringLiteral("pull"), QStringLiteral("--ff-only")}, folder, remoteURL, token,
                                 120.0);
}

QCoro::Task<AheadBehind> fetchAheadBehind(QString folder, QString remoteURL, QString token)
{
    co_await runForCurrentBranch({QStringLiteral("fetch")}, folder, remoteURL, token, 60.0);
    const QString counts = co_await runGit(
        {QStringLiteral("rev-list"), QStringLiteral("--left-right"), QStringLiteral("--count"),
         QStringLiteral("HEAD...FETCH_HEAD")},
        folder);
    co_return parseAheadBehind(counts);
}

QCoro::Task<bool> remoteIsEmpty(QString folder, QString remoteURL, QString token)
{
    const QString address = preparedAddress(remoteURL);
    const QString refs = co_await runGitAuthenticated({QStringLiteral("ls-remote"), dashes, address}, folder, token,
                                                      address, 60.0);
    co_return refs.trimmed().isEmpty();
}

QCoro::Task<int> remoteAheadCount(QString branch, QString folder, QString remoteURL, QString token)
{
    if (!isSafeRemoteURL(remoteURL) || branch.isEmpty() || !isValidRefName(branch))
        co_return 0;
    try {
        co_await fetchTeammates(folder, remoteURL, token);
        const QString exists = co_await runGit({QStringLiteral("rev-parse"), QStringLiteral("--verify"),
                                                QStringLiteral("--quiet"), QStringLiteral("refs/remotes/origin/") + branch},
                                               folder);
        if (exists.trimmed().isEmpty())
            co_return 0;
        const QString count = co_await runGit({QStringLiteral("rev-list"), QStringLiteral("--count"),
                                               QStringLiteral("--end-of-options"),
                                               QStringLiteral("refs/heads/") + branch + QStringLiteral("..refs/remotes/origin/") + branch},
                                              folder);
        co_return wholeNumber(count);
    } catch (const AppError&) {
        co_return 0;
    }
}

QCoro::Task<void> replaceWithRemote(QString folder, QString remoteURL, QString token)
{
    co_await runForCurrentBranch({QStringLiteral("fetch")}, folder, remoteURL, token, 60.0);
    co_await runGit({QStringLiteral("reset"), QStringLiteral("--hard"), QStringLiteral("FETCH_HEAD")}, folder);
}

} // namespace GitService
