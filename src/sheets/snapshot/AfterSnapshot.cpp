/*
 * Starts the work that follows a snapshot. handOn turns the project and settings into a Backup
 * through backupFor, launches autoBackup without waiting for it, then does the same for the
 * publish. autoBackup admits one run per folder through the static table behind backupsUnderWay,
 * and each round goes through backUpOnce, which pushes, records the outcome and posts notices. The
 * table has no lock of its own, so calls must stay on one thread.
 */
#include "sheets/snapshot/AfterSnapshot.h"

#include "git/GitError.h"
#include "git/GitRemote.h"
#include "git/GitSync.h"
#include "projects/AppSettings.h"
#include "projects/ProjectStore.h"
#include "projects/RunningWork.h"
#include "sheets/publish/PublishAfterSnapshot.h"

#include <QDateTime>
#include <QHash>

namespace AfterSnapshot {

// The header's extern declarations give these four constants external linkage; without that
// include, a const at namespace scope would be local to this file.
const QString accessKeySentence = QStringLiteral(
    "VimboKelve can’t connect to your cloud account. Your access key may have expired. Open Settings to update it.");
const QString offlineSentence =
    QStringLiteral("Can’t reach the internet right now. Check your internet connection and try again.");
const QString newerChangesSentence =
    QStringLiteral("The cloud has newer changes from another device. Open Cloud Sharing to get them.");
const QString notThroughSentence = QStringLiteral("Sharing didn’t go through. Open Cloud Sharing to try again.");

namespace {

// Compares case-sensitively, so the words must be lower case to match text the caller has already
// lowered.
bool containsAny(const QString& text, std::initializer_list<const char*> words)
{
    for (const char* word : words) {
        if (text.contains(QLatin1String(word)))
            return true;
    }
    return false;
}

// The engine hands a token to git only for an address written "https://…".
bool isHttps(const QString& remoteURL)
{
    // The prefix check is case-sensitive, so an address written with an upper-case scheme gets no
    // automatic backup; spaces around the address don't matter.
    const std::optional<RemoteAddress> address = RemoteAddress::parse(remoteURL);
    return address && address->form == RemoteAddress::Form::Url
        && remoteURL.trimmed().startsWith(QLatin1String("https://"));
}

} // namespace

std::optional<Backup> backupFor(const Project& project, const std::optional<Project>& current,
                                const AppSettings& settings)
{
    if (!settings.autoBackupEnabled())
        return std::nullopt;
    // Only an absent remote falls back to the current record. An empty one counts as present, is
    // not replaced, and ends in no backup at the check below.
    std::optional<QString> remote = project.remoteURL;
    if (!remote && current)
        remote = current->remoteURL;
    if (!remote || remote->isEmpty() || !isHttps(*remote))
        return std::nullopt;

    Backup backup;
    // Token and host are set in the same branch, so the notice names the account whose token was
    // used for the push.
    switch (RemoteHost::detect(*remote)) {
    case RemoteHost::GitHub:
        if (!settings.isGitHubConnected())
            return std::nullopt;
        backup.token = settings.githubToken();
        backup.host = KelveReminderService::BackupHost::GitHub;
        break;
    case RemoteHost::Bitbucket:
        if (!settings.isBitbucketConnected())
            return std::nullopt;
        backup.token = settings.bitbucketToken();
        backup.host = KelveReminderService::BackupHost::Bitbucket;
        break;
    case RemoteHost::Other:
        return std::nullopt;
    }
    backup.folder = project.path;
    // Taken from the resolved remote, not from the project, whose own field may be absent when the
    // current record supplied it.
    backup.remoteURL = *remote;
    backup.projectId = project.id;
    backup.projectName = project.name;
    return backup;
}

QString backupFailureSentence(const QString& gitText)
{
    const QString text = gitText.toLower();
    // Refused logins are tested before the network. A text such as "unable to access ...: The
    // requested URL returned error: 403" holds an offline phrase as well, and would be blamed on
    // the connection if the order were swapped.
    if (containsAny(text, {"authentication", "could not read username", "could not read password"})
        || GitError::reportsLoginRefused(text))
        return accessKeySentence;
    if (containsAny(text, {"could not resolve host", "unable to access", "network is unreachable"}))
        return offlineSentence;
    if (containsAny(text, {"rejected", "non-fast-forward"}))
        return newerChangesSentence;
    return notThroughSentence;
}

QString backupFailureSentence(std::exception_ptr error)
{
    // Rethrowing is the way to get the type back out of an exception_ptr, which must not be null
    // here. Errors other than a failed git command leave the try and end at the general sentence.
    try {
        std::rethrow_exception(error);
    } catch (const GitError& gitError) {
        if (gitError.kind() == GitError::Kind::CommandFailed)
            return backupFailureSentence(gitError.text());
    } catch (...) {
    }
    return notThroughSentence;
}

namespace {

// The folders whose automatic backup runs, each with the backup asked for meanwhile, if any.
QHash<QString, std::optional<Backup>>& backupsUnderWay()
{
    static QHash<QString, std::optional<Backup>> folders;
    return folders;
}

QCoro::Task<> backUpOnce(Backup backup, QPointer<ProjectStore> store, QPointer<AppSettings> settings)
{
    // Taken before the push, so that a failure can be weighed against a backup that finished while
    // this one was running.
    const QDateTime started = QDateTime::currentDateTimeUtc();
    std::exception_ptr failure;
    // Only the push sits inside the try, so an exception from recording or announcing a success is
    // not mistaken for a failed push.
    try {
        co_await GitService::push(backup.folder, backup.remoteURL, backup.token);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        if (store)
            store->markBackedUp(backup.projectId, backup.remoteURL, QDateTime::currentDateTimeUtc());
        if (settings && settings->notifyBackupSucceeded())
            KelveReminderService::notifyBackupSucceeded(backup.projectName, backup.host);
        co_return;
    }
    // A backup that went through since this one began (from the sharing sheet, say) stays the last word.
    const std::optional<Project> known = store ? store->project(backup.projectId) : std::nullopt;
    // For example, this run starts at 10:00:00, another backup succeeds at 10:00:05 and this push
    // fails at 10:00:08: the recorded 10:00:05 is not before the start, so no error is written.
    // The failure notice below is still posted if its switch is on.
    if (store && !(known && known->lastBackedUpAt && *known->lastBackedUpAt >= started))
        store->setLastBackupError(backup.projectId, backupFailureSentence(failure));
    if (settings && settings->notifyBackupFailed())
        KelveReminderService::notifyBackupFailed(backup.projectName, backup.projectId);
}

} // namespace

QCoro::Task<> autoBackup(Backup backup, QPointer<ProjectStore> store, QPointer<AppSettings> settings)
{
    // One backup of a folder at a time: one asked for while another runs joins it, and the running one pushes
    // once more when it ends, with the newest values.
    auto under = backupsUnderWay().find(backup.folder);
    // A later request overwrites the waiting one, so three requests during one push lead to a
    // single further push, with the values of the third.
    if (under != backupsUnderWay().end()) {
        *under = backup;
        co_return;
    }
    // A copy is needed because backup is moved from below, while the folder stays the table key
    // for every round.
    const QString folder = backup.folder;
    backupsUnderWay().insert(folder, std::nullopt);
    const RunningWork::Entry running(RunningWork::Kind::Backup, backup.projectName);
    std::optional<Backup> next = std::move(backup);
    while (next) {
        co_await backUpOnce(*next, store, settings);
        // take both fetches the waiting request and frees the folder. If there was one, the folder
        // is marked busy again before the next suspension, so no second run can slip in between;
        // if not, the entry stays gone and the next request starts a new run.
        next = backupsUnderWay().take(folder);
        if (next)
            backupsUnderWay().insert(folder, std::nullopt);
    }
}

void handOn(const Project& project, ProjectStore* store, AppSettings* settings)
{
    if (!settings)
        return;
    // Without a store there is no current record, and both decisions rest on the project passed
    // in.
    const std::optional<Project> current = store ? store->project(project.id) : std::nullopt;
    if (const std::optional<Backup> backup = backupFor(project, current, *settings))
        autoBackup(*backup, store, settings);
    // The store's record decides: the sheet's copy predates any publish made while it was open.
    if (const std::optional<PublishAfterSnapshot::Publish> publish =
            PublishAfterSnapshot::publishFor(current.value_or(project), *settings))
        PublishAfterSnapshot::autoPublish(*publish, store);
}

} // namespace AfterSnapshot
