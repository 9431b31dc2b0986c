/*
 * Carries out one backup of a project and says how it ended in a Result. run() pauses the folder
 * watcher and picks the path: a project with an address is pushed there, one without gets a GitHub
 * repository first, and without a GitHub account it gets only a sentence on what to do. Both paths
 * turn exceptions into sentences for handleFailure(), or end in completeBackup(), which records
 * the backup in the store. The functions after them answer questions on addresses, names and
 * access keys.
 */
#include "sheets/cloud/BackupFlow.h"

#include "git/GitRemote.h"
#include "git/GitSetup.h"
#include "git/GitSlug.h"
#include "git/GitSync.h"
#include "monitoring/KelveReminderService.h"
#include "monitoring/WatcherPause.h"
#include "platform/Endpoints.h"
#include "projects/AppSettings.h"
#include "projects/RunningWork.h"
#include "services/GitHubService.h"
#include "services/PullRequestProviders.h"
#include "services/UserFacingMessage.h"

#include <QDateTime>

namespace Backup {

const QString preparingStatus = QStringLiteral("Preparing to share...");
const QString pushingStatus = QStringLiteral("Pushing changes...");
const QString creatingStatus = QStringLiteral("Creating repository on GitHub...");
const QString configuringStatus = QStringLiteral("Configuring remote...");
const QString uploadingStatus = QStringLiteral("Uploading project history...");
const QString savingDetailsStatus = QStringLiteral("Saving project details...");

namespace {

constexpr int kNameLimit = 100;
constexpr int kLastSuffix = 9; // names tried after a taken one: -2 … -9

bool isHttps(const QString& address)
{
    return address.trimmed().startsWith(QLatin1String("https://"));
}

// git runs for https and ssh only (an scp-style address is ssh).
bool isReachable(const QString& address)
{
    if (!GitService::isSafeRemoteURL(address))
        return false;
    const std::optional<RemoteAddress> parsed = RemoteAddress::parse(address);
    if (!parsed)
        return false;
    // An scp-style address (host:path) has no scheme to compare. For the rest the scheme decides,
    // whatever its case: SSH counts as ssh, while http and file are turned down.
    if (parsed->form == RemoteAddress::Form::Scp)
        return true;
    return parsed->form == RemoteAddress::Form::Url
        && (parsed->scheme.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0
            || parsed->scheme.compare(QLatin1String("ssh"), Qt::CaseInsensitive) == 0);
}

KelveReminderService::BackupHost noticeHost(const QString& remoteURL)
{
    switch (RemoteHost::detect(remoteURL)) {
    case RemoteHost::GitHub:
        return KelveReminderService::BackupHost::GitHub;
    case RemoteHost::Bitbucket:
        return KelveReminderService::BackupHost::Bitbucket;
    case RemoteHost::Other:
        break;
    }
    return KelveReminderService::BackupHost::Other;
}

void report(const Job& job, const QString& status)
{
    if (job.onStatus)
        job.onStatus(status);
}

// To be called only once the push has succeeded. It leaves result.detailsError alone, so a
// complete backup can still carry a note on details that weren't saved.
void completeBackup(const Job& job, Result& result, const QString& remoteURL)
{
    if (job.store)
        job.store->markBackedUp(job.projectId, remoteURL, QDateTime::currentDateTimeUtc());
    result.outcome = Result::Outcome::complete;
    result.remoteURL = remoteURL;
    if (job.settings && job.settings->notifyBackupSucceeded())
        KelveReminderService::notifyBackupSucceeded(job.projectName, noticeHost(remoteURL));
}

void notifyFailure(const Job& job)
{
    if (job.settings && job.settings->notifyBackupFailed())
        KelveReminderService::notifyBackupFailed(job.projectName, job.projectId);
}

// A failing git or GitHub step. Only a later backup can be refused into the diverged state: a first share has
// no cloud history of its own to keep or drop.
void handleFailure(const Job& job, Result& result, const QString& sentence)
{
    // job.remoteURL is empty on a first share, so there even a sentence with "rejected" in it ends
    // as failed.
    if (job.remoteURL && isRefusal(sentence)) {
        result.outcome = Result::Outcome::diverged;
        result.errorMessage.reset();
    } else {
        result.outcome = Result::Outcome::failed;
        result.errorMessage = sentence;
    }
    notifyFailure(job);
}

// Needs job.remoteURL to be set. The references stay valid across the waits because job and result
// live in the frame of run(), which awaits this task.
QCoro::Task<void> laterBackup(const Job& job, Result& result)
{
    report(job, pushingStatus);
    // C++ forbids co_await inside a catch block, so the sentence is kept here and further waiting
    // is done after the block.
    std::optional<QString> failure;
    try {
        co_await GitService::push(job.folder, *job.remoteURL, job.pushToken);
    } catch (const std::exception& error) {
        failure = userFacingMessage(error);
    }
    if (!failure) {
        completeBackup(job, result, *job.remoteURL);
        co_return;
    }
    handleFailure(job, result, *failure);
    // A failure of this look is dropped: cloudTip then stays as it was and the outcome is still
    // diverged.
    if (result.outcome == Result::Outcome::diverged) {
        // The cloud's tip that refused the push is the one the diverged card stands for.
        try {
            result.cloudTip = (co_await GitService::fetchCloudLook(job.folder, *job.remoteURL, job.pushToken)).tip;
        } catch (const std::exception&) {
        }
    }
}

// The first of name-2 … name-9 that isn't taken under the account, or empty.
QCoro::Task<QString> freeName(QString name, QString owner, QString token)
{
    // Shortens the base so that base and suffix together stay within 100: from a name of 100
    // characters, n = 2 keeps 98 and adds "-2". Hyphens left at the end go too, so "my-app-" gives
    // "my-app-2" and not "my-app--2".
    for (int n = 2; n <= kLastSuffix; ++n) {
        const QString suffix = QLatin1Char('-') + QString::number(n);
        QString base = name.left(kNameLimit - suffix.size());
        while (base.endsWith(QLatin1Char('-')))
            base.chop(1);
        const QString candidate = base + suffix;
        try {
            if (!co_await GitHubService::repositoryExists(owner, candidate, token))
                co_return candidate;
        } catch (const std::exception&) {
            // A check that failed doesn't count as a free name, so no suggestion is made.
            co_return QString();
        }
    }
    co_return QString();
}

// Sends the description and the topics, each only when one was typed.
QCoro::Task<void> sendDetails(QString owner, QString repo, QString description, QStringList topics, QString token)
{
    const QString path = GitHubService::repoPath(owner, repo);
    // createRepository() already took the description; sending it here matters for an empty
    // private repository that was there before. If this throws, the topics aren't sent either.
    if (!description.isEmpty())
        co_await GitHubService::send("PATCH", path, QJsonObject{{QStringLiteral("description"), description}}, token);
    if (!topics.isEmpty())
        co_await GitHubService::setTopics(owner, repo, topics, token);
}

// Makes or checks the repository, points origin at it, pushes, and sends the details last. A
// failure or refusal in the first step returns before the folder's remote is touched.
QCoro::Task<void> firstShare(const Job& job, Result& result)
{
    report(job, creatingStatus);
    const QString name = job.repositoryName.isEmpty() ? repositoryName(job.projectName) : job.repositoryName;
    const QString description = job.description.trimmed();
    const QString& owner = job.githubUsername;
    const QString& token = job.githubToken;

    QString remote;
    std::optional<QString> failure;
    std::optional<QString> refusal;
    try {
        if (co_await GitHubService::repositoryExists(owner, name, token)) {
            // Someone's repository of that name is used only while nothing could be lost or shown by it.
            remote = QStringLiteral("https://") + Endpoints::githubWebHost() + QLatin1Char('/') + owner
                + QLatin1Char('/') + name + QStringLiteral(".git");
            // The tests stop at the first refusal: a public repository is refused without asking
            // whether it is empty. Only a private and empty one goes on with the address built
            // above.
            if (!co_await GitHubService::isRepositoryPrivate(owner, name, token))
                refusal = QStringLiteral("“") + name
                    + QStringLiteral("” already exists on GitHub and is public, so VimboKelve won’t upload into it.");
            else if (!co_await GitService::remoteIsEmpty(job.folder, remote, token))
                refusal = QStringLiteral("“") + name
                    + QStringLiteral("” already exists on GitHub and already holds snapshots, so VimboKelve won’t "
                                     "upload into it.");
        } else {
            remote = co_await GitHubService::createRepository(
                name, token, description.isEmpty() ? std::nullopt : std::optional<QString>(description));
        }
    } catch (const std::exception& error) {
        failure = userFacingMessage(error);
    }
    if (failure) {
        handleFailure(job, result, *failure);
        co_return;
    }
    // suggestedName is empty when none of the eight names from -2 to -9 is free or when a check
    // fails.
    if (refusal) {
        result.outcome = Result::Outcome::nameTaken;
        result.errorMessage = refusal;
        result.suggestedName = co_await freeName(name, owner, token);
        notifyFailure(job);
        co_return;
    }

    report(job, configuringStatus);
    try {
        const QString origin = QStringLiteral("origin");
        // The folder can have an origin although the job has no address, and git refuses to add a
        // second remote of that name, so the existing one gets the new address.
        if (co_await GitService::remoteURL(origin, job.folder))
            co_await GitService::setRemoteURL(origin, remote, job.folder);
        else
            co_await GitService::addRemote(origin, remote, job.folder);
        report(job, uploadingStatus);
        co_await GitService::pushAll(job.folder, remote, token);
    } catch (const std::exception& error) {
        failure = userFacingMessage(error);
    }
    if (failure) {
        handleFailure(job, result, *failure);
        co_return;
    }

    const QStringList topics = GitHubService::topicList(job.topics);
    // The history is uploaded by now, so a failure here goes to detailsError and completeBackup()
    // still runs.
    if (!description.isEmpty() || !topics.isEmpty()) {
        report(job, savingDetailsStatus);
        try {
            co_await sendDetails(owner, name, description, topics, token);
        } catch (const std::exception& error) {
            result.detailsError = QStringLiteral("Couldn’t save the project details. ") + userFacingMessage(error);
        }
    }
    completeBackup(job, result, remote);
}

} // namespace

QString hostWord(const std::optional<QString>& remoteURL)
{
    if (!remoteURL)
        return QStringLiteral("the cloud");
    switch (RemoteHost::detect(*remoteURL)) {
    case RemoteHost::GitHub:
        return QStringLiteral("GitHub");
    case RemoteHost::Bitbucket:
        return QStringLiteral("Bitbucket");
    case RemoteHost::Other:
        break;
    }
    return QStringLiteral("the cloud");
}

QString pushCredentials(const std::optional<QString>& remoteURL, const AppSettings& settings)
{
    return remoteURL ? tokenForRemote(*remoteURL, settings) : QString();
}

// Decides whether a backup may go to this address and whether it carries an access key. With a
// saved GitHub key, an https address on GitHub gets the account kind and the key; an ssh address
// there keeps the default kind and gets only a note; an http address is refused.
Access accessFor(const QString& remoteURL, const AppSettings& settings)
{
    Access access;
    if (!isReachable(remoteURL)) {
        access.kind = Access::Kind::refused;
        access.note = QStringLiteral("VimboKelve backs up only to https and ssh addresses, so it can’t back up to "
                                     "this project’s address.");
        return access;
    }
    const RemoteHost::Kind host = RemoteHost::detect(remoteURL);
    const QString token = pushCredentials(remoteURL, settings);
    if (host != RemoteHost::Other && isHttps(remoteURL)) {
        if (!token.trimmed().isEmpty()) {
            access.kind = Access::Kind::account;
            access.token = token;
            return access;
        }
        access.note = hostWord(remoteURL)
            + QStringLiteral(" isn’t connected in Settings, so this backup goes without your access key.");
        return access;
    }
    access.note = QStringLiteral("Your access keys only go to GitHub and Bitbucket over https, so this backup to ")
        + RemoteHost::hostOf(remoteURL) + QStringLiteral(" goes without one.");
    return access;
}

QString repositoryName(const QString& projectName)
{
    // A name that leaves nothing after cleaning, such as "!!!", falls back to a fixed one, as a
    // repository needs a name.
    const QString slug = GitService::slug(projectName, kNameLimit);
    return slug.isEmpty() ? QStringLiteral("vimbokelve-project") : slug;
}

QString shownAddress(const QString& remoteURL)
{
    QString shown = remoteURL;
    shown.remove(QStringLiteral("https://") + Endpoints::githubWebHost() + QLatin1Char('/'));
    shown.remove(QStringLiteral(".git"));
    return shown;
}

// Works on the wording alone, so the sentence from userFacingMessage() must contain one of these
// parts for a refused push, or the backup ends as failed instead of diverged. The parts must be
// lower case, as they are compared with the lowered sentence.
bool isRefusal(const QString& sentence)
{
    const QString lower = sentence.toLower();
    for (const char* text : {"non-fast-forward", "not possible to fast-forward", "rejected", "updates were rejected",
                             "newer changes", "different changes", "diverged"}) {
        if (lower.contains(QLatin1String(text)))
            return true;
    }
    return false;
}

QCoro::Task<Result> run(Job job)
{
    Result result;
    const RunningWork::Entry running(RunningWork::Kind::Backup, job.projectName);
    WatcherPause pause(job.watcher);
    // Waits for the pause to begin before git touches the folder. Failed git and GitHub steps come
    // back in result and not as exceptions, so pause.end() is reached after them too.
    co_await pause.begin();

    // A known address wins over the connected accounts; a repository is created or checked only
    // for a project that has none.
    if (job.remoteURL) {
        co_await laterBackup(job, result);
    } else if (job.isGitHubConnected) {
        co_await firstShare(job, result);
    } else {
        result.outcome = Result::Outcome::noAccount;
        result.errorMessage = job.isBitbucketConnected
            ? QStringLiteral("First-time sharing to Bitbucket needs a head start. Please create a new repo on ")
                + RemoteHost::configuredHost(Endpoints::bitbucketWebHost())
                + QStringLiteral(" under your workspace, then come back and use “Get a copy” with that URL — "
                                 "VimboKelve will take it from there.")
            : QStringLiteral("Connect to GitHub or Bitbucket in Settings before backing up for the first time.");
    }
    pause.end();
    co_return result;
}

} // namespace Backup
