/*
 * Runs the three git operations that bring a folder and its cloud copy together: pull, overwrite
 * the cloud, or replace the folder. Each is a coroutine that ends early with ran still false when
 * there is no address; otherwise it pauses the watcher, awaits git and turns a failure sentence
 * into fields of a Result. Failures are told apart by their wording, so the phrase lists must keep
 * matching the sentences that come back.
 */
#include "sheets/cloud/BackupSyncFlow.h"

#include "design/GuardedTask.h"
#include "git/GitError.h"
#include "git/GitRemote.h"
#include "git/GitSync.h"
#include "monitoring/WatcherPause.h"
#include "projects/AppSettings.h"
#include "services/PullRequestProviders.h"
#include "services/UserFacingMessage.h"

#include <QDateTime>

namespace BackupSync {

const QString forcePushFailurePrefix = QString::fromUtf16(u"Couldn’t share to the cloud. ");
const QString resetFailurePrefix = QString::fromUtf16(u"Couldn’t reset to the cloud version. ");

namespace {

// Only the sentence is lowered, so the texts must be written in lower case: "Diverged" in a list
// would never match.
bool containsAny(const QString& sentence, std::initializer_list<const char*> texts)
{
    const QString lower = sentence.toLower();
    for (const char* text : texts) {
        if (lower.contains(QLatin1String(text)))
            return true;
    }
    return false;
}

} // namespace

bool isDivergedSentence(const QString& sentence)
{
    return containsAny(sentence, {"diverged", "not possible to fast-forward", "non-fast-forward", "different changes",
                                  "newer changes"});
}

bool isServerRefusalSentence(const QString& sentence)
{
    return containsAny(sentence, {"cloud copy refused"});
}

QString tokenFor(const std::optional<QString>& remoteURL, const AppSettings* settings)
{
    if (!remoteURL || !settings)
        return {};
    // The engine hands a token to git only for an address written "https://…".
    const std::optional<RemoteAddress> address = RemoteAddress::parse(*remoteURL);
    if (!address || address->form != RemoteAddress::Form::Url || !remoteURL->trimmed().startsWith(QLatin1String("https://")))
        return {};
    return tokenForRemote(*remoteURL, *settings);
}

QCoro::Task<Result> getLatest(Job job)
{
    Result result;
    if (!job.remoteURL)
        co_return result;
    result.ran = true;
    // Has to be a named local: it lives until the coroutine ends, so the follow-up fetchedTip call
    // falls within it too.
    WatcherPause pause(job.watcher);
    co_await pause.begin();
    const std::optional<QString> sentence = co_await failureSentence(GitService::pull(job.folder, *job.remoteURL, job.token));
    result.succeeded = !sentence;
    if (sentence && isDivergedSentence(*sentence)) {
        result.diverged = true;
        // What the pull fetched is what the diverged card now stands for.
        const QString tip = co_await GitService::fetchedTip(job.folder);
        // An empty tip is left out, so the caller keeps the one it had.
        if (!tip.isEmpty())
            result.cloudTip = tip;
    } else {
        // Also reached on success, where sentence holds nothing and the message stays empty.
        result.errorMessage = sentence;
    }
    co_return result;
}

QCoro::Task<Result> useMyVersion(Job job)
{
    Result result;
    if (!job.remoteURL)
        co_return result;
    result.ran = true;
    WatcherPause pause(job.watcher);
    co_await pause.begin();
    // The tip the person was shown goes along with the push, as the condition for overwriting.
    const std::optional<QString> sentence =
        co_await failureSentence(GitService::forcePush(job.folder, *job.remoteURL, job.token, job.cloudTip));
    if (!sentence) {
        result.succeeded = true;
        result.remoteBehind = 0; // the cloud copy is this copy now
        if (job.store)
            job.store->markBackedUp(job.projectId, *job.remoteURL, QDateTime::currentDateTimeUtc());
        co_return result;
    }
    // The prefix is only for display; the tests below use the bare sentence.
    result.errorMessage = forcePushFailurePrefix + *sentence;
    result.refusedByServer = isServerRefusalSentence(*sentence);
    if (isDivergedSentence(*sentence) || *sentence == GitService::unseenCloudSentence) {
        // Someone pushed since the last look, or there was none: look again, so the sheet and a next attempt see
        // the same cloud copy.
        try {
            // Count and tip are set together after the look succeeds. If it throws, both stay
            // unset and the message of the failed push stands.
            const GitService::CloudLook look = co_await GitService::fetchCloudLook(job.folder, *job.remoteURL, job.token);
            result.remoteBehind = look.counts.behind;
            result.cloudTip = look.tip;
        } catch (const std::exception&) {
        }
    }
    co_return result;
}

QCoro::Task<Result> useCloudVersion(Job job)
{
    Result result;
    if (!job.remoteURL)
        co_return result;
    result.ran = true;
    WatcherPause pause(job.watcher);
    co_await pause.begin();
    const std::optional<QString> sentence =
        co_await failureSentence(GitService::replaceWithRemote(job.folder, *job.remoteURL, job.token));
    result.succeeded = !sentence;
    if (sentence)
        result.errorMessage = resetFailurePrefix + *sentence;
    else
        result.remoteBehind = 0;
    // Only after success: a failed replacement keeps its message and asks for no reload.
    if (result.succeeded)
        startReload(job.watcher); // queued before polling starts again
    co_return result;
}

} // namespace BackupSync
