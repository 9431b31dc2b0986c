/*
 * Points a project's "origin" at a Bitbucket repository, pushes to it and records the project as
 * backed up. Typed text first passes through normalizedURL(), whose single canonical form is also
 * what run() compares the existing "origin" with. run() then works in a fixed order: read the old
 * remote, stop if it needs the person's consent, set the new one, push, and either record the
 * success or put the old remote back. Git errors leave run() as a Failure sentence in the Result,
 * not as exceptions.
 */
#include "sheets/cloud/ConnectBitbucketFlow.h"

#include "git/GitError.h"
#include "git/GitRemote.h"
#include "git/GitSetup.h"
#include "git/GitSync.h"
#include "monitoring/WatcherPause.h"
#include "platform/Endpoints.h"
#include "services/UserFacingMessage.h"

#include <QDateTime>
#include <QRegularExpression>

namespace ConnectBitbucket {

const QString linkingStatus = QStringLiteral("Linking up your project...");
const QString uploadingStatus = QStringLiteral("Uploading your project...");

namespace {

const QString kOrigin = QStringLiteral("origin");

// A workspace or repository name that stays one plain path piece.
bool isPlainName(const QString& name)
{
    static const QRegularExpression allowed(QStringLiteral("^[A-Za-z0-9._-]+$"));
    // Names made of dots only, such as "..", pass the character check but would act as path
    // navigation, so they are refused separately.
    return allowed.match(name).hasMatch() && !name.contains(QRegularExpression(QStringLiteral("^\\.+$")));
}

// `lower` must already be lower-case, and so must the texts, because the comparison is
// case-sensitive.
bool containsAny(const QString& lower, std::initializer_list<const char*> texts)
{
    for (const char* text : texts) {
        if (lower.contains(QString::fromUtf8(text)))
            return true;
    }
    return false;
}

} // namespace

std::optional<QString> normalizedURL(const QString& typed)
{
    const QString host = Endpoints::bitbucketWebHost();
    if (host.isEmpty())
        return std::nullopt;
    // Case-sensitive on purpose: the host must be written as configured.
    QString rest = typed.trimmed();
    rest.remove(QStringLiteral("https://"));
    rest.remove(QStringLiteral("http://"));
    rest.remove(QStringLiteral("git@"));
    // Turns the colon of the "git@" form into a slash, so one prefix check serves all forms.
    rest.replace(host + QLatin1Char(':'), host + QLatin1Char('/'));
    const QString prefix = host + QLatin1Char('/');
    if (!rest.startsWith(prefix))
        return std::nullopt;
    rest = rest.mid(prefix.size());
    if (rest.endsWith(QLatin1String(".git")))
        rest.chop(4);
    const QStringList pieces = rest.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Further pieces are ignored: "team/app/src/main" still gives team and app.
    if (pieces.size() < 2 || !isPlainName(pieces[0]) || !isPlainName(pieces[1]))
        return std::nullopt;
    return QStringLiteral("https://") + host + QLatin1Char('/') + pieces[0] + QLatin1Char('/') + pieces[1]
        + QStringLiteral(".git");
}

std::optional<QUrl> createRepoURL(const QString& workspace)
{
    QUrl url(QStringLiteral("https://") + Endpoints::bitbucketWebHost() + QStringLiteral("/repo/create"),
             QUrl::StrictMode);
    const QString owner = workspace.trimmed();
    // The workspace is percent-encoded before it joins the query, so "my team" becomes
    // "owner=my%20team" and a "&" cannot start another parameter.
    if (!owner.isEmpty())
        url.setQuery(QStringLiteral("owner=") + QString::fromLatin1(QUrl::toPercentEncoding(owner)), QUrl::StrictMode);
    // With no host configured the address has an empty host, and the caller gets nothing to open.
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    return url;
}

QString shownAddress(const QString& normalized)
{
    QString shown = normalized;
    shown.remove(QStringLiteral("https://"));
    shown.remove(QStringLiteral(".git"));
    return shown;
}

// Matches fragments of the sentence from top to bottom, and the first hit wins, so the order of
// the checks matters. Only the first group marks the repository as divergent. An unrecognised
// sentence is passed on in its original case.
Failure failureFor(const QString& sentence)
{
    const QString lower = sentence.toLower();
    if (containsAny(lower, {"non-fast-forward", "not possible to fast-forward", "rejected", "newer changes",
                            "different changes"}))
        return {QString::fromUtf16(u"That Bitbucket repo already has different content in it. We didn’t change "
                                   u"anything to keep your teammates’ work safe."),
                true};
    if (containsAny(lower, {"authentication", "verify your identity"}) || GitError::reportsLoginRefused(lower))
        return {QString::fromUtf16(u"Couldn’t sign in to Bitbucket. Check your access key in Settings and try again.")};
    if (containsAny(lower, {"could not resolve host", "network is unreachable", "can’t reach the cloud"}))
        return {QString::fromUtf16(u"Can’t reach Bitbucket — check your internet connection.")};
    if (containsAny(lower, {"could not read from remote", "repository not found", "cloud copy couldn’t be found"}))
        return {QString::fromUtf16(u"Couldn’t find that repo on Bitbucket. Double-check the URL — and make sure your "
                                   u"access key has read & write on repositories.")};
    return {QString::fromUtf16(u"Couldn’t connect: ") + sentence};
}

Failure failureFor(const std::exception& error)
{
    return failureFor(userFacingMessage(error));
}

QCoro::Task<Result> run(Job job)
{
    Result result;
    // Lives in the coroutine's frame, so it spans all the git steps below, whichever co_return
    // ends them.
    WatcherPause pause(job.watcher);
    co_await pause.begin();
    auto status = [&job](const QString& text) {
        if (job.onStatus)
            job.onStatus(text);
    };

    status(linkingStatus);
    std::optional<QString> previous;
    std::optional<Failure> failure;
    try {
        // Kept for the rollback below; empty when the project has no "origin".
        previous = co_await GitService::remoteURL(kOrigin, job.folder);
        // An "origin" that names another repository is replaced only once the person agreed to it.
        const bool foreign = previous && normalizedURL(*previous) != job.remoteURL;
        // Compared in normalised form, so an "origin" written as "git@<host>:team/app.git" counts
        // as the same repository and is rewritten without asking. One that cannot be normalised
        // counts as foreign. The agreement holds for the exact old text only.
        if (foreign && previous != job.confirmedOrigin) {
            result.foreignOrigin = previous;
            co_return result;
        }
        if (previous)
            co_await GitService::setRemoteURL(kOrigin, job.remoteURL, job.folder);
        else
            co_await GitService::addRemote(kOrigin, job.remoteURL, job.folder);
    } catch (const std::exception& error) {
        failure = failureFor(error);
    }
    if (!failure) {
        status(uploadingStatus);
        try {
            co_await GitService::pushAll(job.folder, job.remoteURL, job.token);
            result.connected = true;
        } catch (const std::exception& error) {
            failure = failureFor(error);
        }
        // The rollback sits after the handler because C++ does not allow co_await inside a catch
        // block.
        if (failure) {
            // Nothing was shared: "origin" goes back to what it was.
            try {
                // An error while restoring is dropped, so the person still sees why the push
                // failed.
                co_await GitService::restoreRemote(kOrigin, previous, job.folder);
            } catch (const std::exception&) {
            }
        }
    }
    if (result.connected) {
        // The store may have gone during the upload; the push still counts as connected.
        if (job.store)
            job.store->markBackedUp(job.projectId, job.remoteURL, QDateTime::currentDateTimeUtc());
        co_return result;
    }
    // `failure` is set whenever this point is reached: the run is not connected, and the foreign
    // case has already returned.
    result.errorMessage = failure->message;
    result.divergentRepo = failure->divergentRepo;
    co_return result;
}

} // namespace ConnectBitbucket
