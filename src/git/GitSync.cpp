#include "git/GitSync.h"

#include "git/GitChecks.h"
#include "git/GitError.h"
#include "git/GitFolderPlace.h"
#include "git/GitGuards.h"
#include "git/GitRemote.h"
#include "git/GitTeammates.h"

#include <QDateTime>
#include <QFileInfo>

namespace GitService {

const QString keptRefPrefix = QStringLiteral("refs/vimbokelve/kept/");
const QString unseenCloudSentence = QString::fromUtf16(
    u"VimboKelve hasn’t seen what the cloud copy holds, so nothing was overwritten. Try again once it has looked.");

namespace {

const QString dashes = QStringLiteral("--");

std::function<QCoro::Task<>(QString)>& pushWait()
{
    static std::function<QCoro::Task<>(QString)> wait;
    return wait;
}

// A push of `folder`: after what pushes wait for, the authenticated git run.
QCoro::Task<void> runPush(QStringList arguments, QString folder, QString token, QString address)
{
    if (pushWait())
        co_await pushWait()(folder);
    co_await runGitAuthenticated(std::move(arguments), folder, token, address, 120.0);
}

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

// A name under keptRefPrefix for one side of `branch`: "<moment>/<side>/<branch>".
QString keptRef(const QString& moment, const QString& side, const QString& branch)
{
    return keptRefPrefix + moment + QLatin1Char('/') + side + QLatin1Char('/') + branch;
}

QString keptMoment()
{
    return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
}

// The commit `revision` names, or empty.
QCoro::Task<QString> commitOf(QString revision, QString folder)
{
    try {
        const QString hash = (co_await runGit({QStringLiteral("rev-parse"), QStringLiteral("--verify"),
                                               QStringLiteral("--quiet"), QStringLiteral("--end-of-options"),
                                               revision + QStringLiteral("^{commit}")},
                                              folder))
                                 .trimmed();
        co_return isValidCommitHash(hash) ? hash : QString();
    } catch (const GitError&) {
        co_return QString();
    }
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

void setPushWaitsFor(std::function<QCoro::Task<>(QString folder)> wait)
{
    pushWait() = std::move(wait);
}

QCoro::Task<void> push(QString folder, QString remoteURL, QString token)
{
    const QString address = preparedAddress(remoteURL);
    co_await runPush({QStringLiteral("push"), dashes, address, QStringLiteral("HEAD")}, folder, token, address);
}

QCoro::Task<void> pushBranch(QString folder, QString remoteURL, QString token, QString branch)
{
    const QString address = preparedAddress(remoteURL);
    if (branch != branch.trimmed() || !isValidRefName(branch))
        throw GitError::invalidInput(QStringLiteral("Invalid branch name"));
    const QString ref = QStringLiteral("refs/heads/") + branch;
    co_await runPush({QStringLiteral("push"), dashes, address, ref + QLatin1Char(':') + ref}, folder, token, address);
}

QCoro::Task<void> pushAll(QString folder, QString remoteURL, QString token)
{
    const QString address = preparedAddress(remoteURL);
    // All or nothing: a cloud copy that refuses one branch (it holds other work) gains none of the others.
    co_await runPush({QStringLiteral("push"), QStringLiteral("--atomic"), QStringLiteral("--all"), dashes, address},
                     folder, token, address);
}

QCoro::Task<void> forcePush(QString folder, QString remoteURL, QString token, QString shownTip)
{
    const QString address = preparedAddress(remoteURL);
    const QString branch = co_await usableCurrentBranch(folder);
    if (branch.isEmpty())
        throw GitError::invalidInput(QString::fromUtf16(
            u"You’re looking at an older version right now. Go back to your latest work first, then try again."));
    // Only over the tip the person was shown; none known, nothing is overwritten.
    if (!isValidCommitHash(shownTip))
        throw GitError::invalidInput(unseenCloudSentence);
    const QString remoteRef = QStringLiteral("refs/heads/") + branch;

    // The cloud's side is kept here first. Fetched now, it is the shown tip unless the cloud moved on; then
    // nothing is pushed. The lease still guards the moment between this fetch and the push.
    const QString kept = keptRef(keptMoment(), QStringLiteral("cloud"), branch);
    co_await runGitAuthenticated({QStringLiteral("fetch"), QStringLiteral("--no-write-fetch-head"), dashes, address,
                                  QLatin1Char('+') + remoteRef + QLatin1Char(':') + kept},
                                 folder, token, address, 60.0);
    const QString fetched = co_await commitOf(kept, folder);
    if (fetched != shownTip) {
        // Someone pushed since the person looked: nothing is overwritten, so nothing needs keeping.
        try {
            co_await runGit({QStringLiteral("update-ref"), QStringLiteral("-d"), kept}, folder);
        } catch (const GitError&) {
        }
        throw GitError::invalidInput(QString::fromUtf16(u"The cloud copy has newer changes than yours."));
    }
    co_await runPush({QStringLiteral("push"),
                      QStringLiteral("--force-with-lease=") + remoteRef + QLatin1Char(':') + shownTip, dashes, address,
                      QStringLiteral("HEAD:") + remoteRef},
                     folder, token, address);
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
    // Only the fetch holds the token; the merge runs after its channel closed.
    co_await runForCurrentBranch({QStringLiteral("fetch")}, folder, remoteURL, token, 120.0);
    token.clear();
    const QString tip = co_await fetchedTip(folder);
    if (tip.isEmpty())
        throw GitError::invalidOutput();
    co_await fastForward(tip, folder);
}

QCoro::Task<void> fastForward(QString tip, QString folder)
{
    if (!isValidCommitHash(tip))
        throw GitError::invalidInput(QStringLiteral("Invalid branch name"));
    const auto merge = [](QString tip, QString folder) -> QCoro::Task<> {
        co_await runGitRetrying({QStringLiteral("merge"), QStringLiteral("--ff-only"), QStringLiteral("-q"), tip},
                                folder, 120.0);
    };
    const QString head = co_await commitHash(QStringLiteral("HEAD"), folder);
    if (head == tip)
        co_return;
    if (!head.isEmpty() && !co_await isAncestor(head, tip, folder)) {
        co_await merge(tip, folder); // no fast-forward: git refuses in its own words and writes nothing
        co_return;
    }
    // git's merge replaces an ignored file without a trace: such a file stops it first, named.
    prepareFolder(folder);
    co_await refuseInTheWay({tip}, folder);
    const FolderPlace place = co_await recordPlace({tip}, folder);
    const StepOutcome step = co_await checkoutStep(merge(tip, folder), folder);
    // git moves the branch last: there, the merge is whole.
    if (!step.failure || co_await commitHash(QStringLiteral("HEAD"), folder) == tip)
        co_return;
    co_await returnToPlace(place, folder);
    std::rethrow_exception(step.failure);
}

QCoro::Task<AheadBehind> fetchAheadBehind(QString folder, QString remoteURL, QString token)
{
    co_return (co_await fetchCloudLook(std::move(folder), std::move(remoteURL), std::move(token))).counts;
}

QCoro::Task<CloudLook> fetchCloudLook(QString folder, QString remoteURL, QString token)
{
    co_await runForCurrentBranch({QStringLiteral("fetch")}, folder, remoteURL, token, 60.0);
    CloudLook look;
    look.tip = co_await fetchedTip(folder);
    if (look.tip.isEmpty())
        throw GitError::invalidOutput();
    const QString counts = co_await runGit(
        {QStringLiteral("rev-list"), QStringLiteral("--left-right"), QStringLiteral("--count"),
         QStringLiteral("HEAD...") + look.tip},
        folder);
    look.counts = parseAheadBehind(counts);
    co_return look;
}

QCoro::Task<QString> fetchedTip(QString folder)
{
    co_return co_await commitOf(QStringLiteral("FETCH_HEAD"), folder);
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
    const QString tip = co_await fetchedTip(folder);
    if (tip.isEmpty())
        throw GitError::invalidOutput();
    // The reset replaces a file no snapshot holds without a trace: such a file stops it, named, as a pull does.
    prepareFolder(folder);
    co_await refuseInTheWay({tip}, folder);
    const FolderPlace place = co_await recordPlace({tip}, folder);

    // What the reset throws away is kept first: the snapshots of HEAD, and the unsaved changes of tracked files
    // as a stash commit.
    const QString moment = keptMoment();
    const QString head = place.head;
    QString branch = co_await usableCurrentBranch(folder);
    if (branch.isEmpty())
        branch = QStringLiteral("HEAD");
    if (!head.isEmpty())
        co_await runGit({QStringLiteral("update-ref"), keptRef(moment, QStringLiteral("local"), branch), head}, folder);
    const QString changes = (co_await runGit({QStringLiteral("stash"), QStringLiteral("create")}, folder)).trimmed();
    if (!changes.isEmpty()) {
        if (!isValidCommitHash(changes))
            throw GitError::invalidOutput();
        co_await runGit({QStringLiteral("update-ref"), keptRef(moment, QStringLiteral("changes"), branch), changes}, folder);
    }
    const StepOutcome reset = co_await checkoutStep([](QString tip, QString folder) -> QCoro::Task<> {
        co_await runGit({QStringLiteral("reset"), QStringLiteral("--hard"), QStringLiteral("-q"), tip}, folder);
    }(tip, folder), folder);
    // git moves HEAD last: there, the reset is whole.
    if (!reset.failure || co_await commitHash(QStringLiteral("HEAD"), folder) == tip)
        co_return;
    co_await returnToPlace(place, folder);
    std::rethrow_exception(reset.failure);
}

} // namespace GitService
