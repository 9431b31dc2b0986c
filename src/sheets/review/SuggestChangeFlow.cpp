/*
 * Takes a branch from the choice of a destination to a created pull request or a prefilled
 * Bitbucket page. loadBranches() supplies the choices, draft() can write the text, and run()
 * checks the job, pushes the branch and then creates the request or hands off to the browser. The
 * steps share no state: each coroutine takes its input by value and returns a result struct, where
 * failures of the provider, the push and the drafting become sentences to show. An `apiBlocked`
 * passed in with the job makes run() skip the creation request.
 */
#include "sheets/review/SuggestChangeFlow.h"

#include "git/GitCompare.h"
#include "git/GitDiff.h"
#include "git/GitEditions.h"
#include "git/GitError.h"
#include "git/GitIdeas.h"
#include "git/GitRemote.h"
#include "git/GitSync.h"
#include "monitoring/WatcherPause.h"
#include "platform/AppError.h"
#include "platform/Endpoints.h"
#include "services/AIService.h"
#include "services/BitbucketService.h"
#include "services/PullRequestProviders.h"
#include "services/UserFacingMessage.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>

namespace SuggestChange {

// The header declares these constants `extern`, which gives them external linkage; a
// namespace-scope const would otherwise be private to this file.
const QString sameBranchSentence =
    QString::fromUtf16(u"Pick a different destination — your work and the destination are the same branch.");
const QString unknownHostSentence = QStringLiteral("This project's cloud host isn't recognized.");
const QString alreadyOpenSentence =
    QStringLiteral("You already have a suggestion open for this work. Open it on the web to see it.");
const QString nothingNewSentence =
    QString::fromUtf16(u"There's nothing new to suggest yet — your work matches the destination.");
const QString handOffFailedSentence =
    QString::fromUtf16(u"Couldn’t figure out where to open Bitbucket for this project.");

namespace {

// Matched exactly, including case, against the branch lists; it wins over the main branch as the
// default destination.
const QString devBranch = QStringLiteral("dev");

// "GitHub" or "Bitbucket" for an address on one of the two hosts; empty for any other.
QString hostName(const QString& remoteURL)
{
    switch (remoteHostKind(remoteURL)) {
    case RemoteHost::GitHub: return QStringLiteral("GitHub");
    case RemoteHost::Bitbucket: return QStringLiteral("Bitbucket");
    case RemoteHost::Other: break;
    }
    return QString();
}

// With the host "GitHub" the text ends "You can write your own — or GitHub can generate one for
// you."; with an empty host it ends after "your own" with a full stop.
QString noCompareSentence(const QString& destination, const QString& host)
{
    QString text = QString::fromUtf16(u"Couldn't find the “") + destination
        + QString::fromUtf16(u"” branch to compare against, so AI drafting isn't available. You can write your own");
    return host.isEmpty() ? text + u'.' : text + QString::fromUtf16(u" — or ") + host + QStringLiteral(" can generate one for you.");
}

// `reason` has to be a full sentence with its own full stop, because a new sentence follows it
// directly.
QString draftFailedSentence(const QString& reason, const QString& host)
{
    const QString text = QStringLiteral("Couldn't draft with AI: ") + reason + QStringLiteral(" You can write your own");
    return host.isEmpty() ? text + u'.' : text + QStringLiteral(", or ") + host + QStringLiteral(" can generate one.");
}

QCoro::Task<QString> mainBranchOrMain(QString folder)
{
    // Only a GitError leads to the fallback name; any other exception passes on to the awaiting
    // caller.
    try {
        co_return co_await GitService::mainBranchName(folder);
    } catch (const GitError&) {
        co_return QStringLiteral("main");
    }
}

// The error must not be null, since std::rethrow_exception requires an exception. AppError is
// caught first so that its own description is used; something that is neither type gives an empty
// text.
QString errorText(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const AppError& e) {
        return e.errorDescription();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QString();
}

bool containsAny(const QString& text, std::initializer_list<const char*> words)
{
    return std::any_of(words.begin(), words.end(),
                       [&](const char* word) { return text.contains(QLatin1String(word), Qt::CaseInsensitive); });
}

} // namespace

QCoro::Task<Branches> loadBranches(QString folder, QString remoteURL, QString branch,
                                   std::shared_ptr<PullRequestProviding> provider)
{
    Branches result;
    if (!provider)
        co_return result;
    // C++ forbids co_await inside a catch handler, so the exception is kept here and dealt with
    // after the block. The other coroutines below do the same.
    std::exception_ptr failure;
    QStringList shared;
    try {
        shared = co_await provider->fetchBranches();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        result.loaded = true;
        result.branches = shared;
        const QString main = co_await mainBranchOrMain(folder);
        // A shared list of "main" and "dev" gives "dev"; one of "main" and "feature" gives the
        // folder's main branch.
        result.destination = shared.contains(devBranch) ? devBranch : main;
        result.needsBackup = !shared.contains(branch);
        co_return result;
    }
    if (remoteHostKind(remoteURL) == RemoteHost::Bitbucket) {
        // Bitbucket won't let the application in: offer what the folder last fetched and finish on the web.
        result.loaded = true;
        result.apiBlocked = true;
        const QString main = co_await mainBranchOrMain(folder);
        result.branches = co_await GitService::remoteBranches(folder);
        result.destination = result.branches.contains(devBranch) ? devBranch : main;
        co_return result;
    }
    // `loaded` stays false, so the form keeps its state and only the message is new.
    result.errorMessage = userFacingMessage(failure);
    co_return result;
}

QCoro::Task<Draft> draft(DraftJob job)
{
    Draft result;
    const QString host = hostName(job.remoteURL);
    // The value returned here, not the typed destination, is the base of both comparisons below.
    // Without one there is nothing to compare, and the provider is never called.
    const std::optional<QString> base = co_await GitService::branchExists(job.destination, job.folder);
    if (!base) {
        result.errorMessage = noCompareSentence(job.destination, host);
        co_return result;
    }
    std::exception_ptr failure;
    try {
        // Files the private-file rules flag are named nowhere in what the provider gets.
        const QString patch = co_await GitService::diffBetween(*base, job.branch, job.folder);
        // The full patch is read first because the private files are found in it; the summary is
        // then made with those files passed along.
        QString changes = co_await GitService::changeSummary(*base, job.branch, job.folder,
                                                             GitService::privateFilesInPatch(patch));
        // An empty summary is replaced by the patch itself, with the private files withheld, so
        // the rule holds on this path too.
        if (changes.isEmpty())
            changes = GitService::withholdPrivateFiles(patch);
        // The title is stored before the description is requested. If the second call fails, the
        // result carries both the title and an error message.
        result.title = co_await AIService::generateCommitDescription(changes, job.provider, job.apiKey);
        result.description = co_await AIService::explainChanges(changes, job.provider, job.apiKey);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        result.errorMessage = draftFailedSentence(userFacingMessage(failure), host);
    co_return result;
}

std::optional<QString> refusal(const Job& job)
{
    // This test comes first, so equal branches are reported even when the host is unknown. The
    // comparison is exact, which is why the destination has to arrive trimmed.
    if (job.destination == job.branch)
        return sameBranchSentence;
    if (job.remoteURL.isEmpty() || !job.provider)
        return unknownHostSentence;
    return std::nullopt;
}

QCoro::Task<Result> run(Job job)
{
    Result result;
    result.apiBlocked = job.apiBlocked;
    // The assignment inside the condition is intended: it stores the refusal and tests whether
    // there is one, before anything is paused or pushed.
    if ((result.errorMessage = refusal(job)))
        co_return result;
    // Declared at function level so that it lives through the push and the creation, on every way
    // out below.
    WatcherPause pause(job.watcher);
    co_await pause.begin();

    // The work goes up first, every time: exactly the branch the sheet was opened for.
    std::exception_ptr failure;
    try {
        co_await GitService::pushBranch(job.folder, job.remoteURL, job.token, job.branch);
    } catch (...) {
        failure = std::current_exception();
    }
    // A failed push ends the run: neither the creation nor the web page can use a branch that did
    // not arrive.
    if (failure) {
        result.errorMessage = suggestionErrorMessage(failure);
        co_return result;
    }

    // Sets either the error message or `handedOffToWeb`, never both. It captures locals by
    // reference, so it may only be called within this coroutine.
    const auto handOff = [&] {
        result.apiBlocked = true;
        if (auto problem = openBitbucketToFinish(job.remoteURL, job.branch, job.destination, job.title,
                                                 job.description))
            result.errorMessage = std::move(problem);
        else
            result.handedOffToWeb = true;
    };
    if (job.apiBlocked) {
        handOff();
        co_return result;
    }

    std::optional<PullRequest> created;
    try {
        created = co_await job.provider->createPullRequest(job.title, job.branch, job.destination, job.description);
    } catch (...) {
        failure = std::current_exception();
    }
    const RemoteHost::Kind kind = remoteHostKind(job.remoteURL);
    if (created) {
        // The callback has to run before the next statement, which moves the pull request out of
        // `created`.
        if (kind == RemoteHost::GitHub && job.onCreated)
            job.onCreated(*created);
        result.created = std::move(created);
    } else if (kind == RemoteHost::Bitbucket && isAPIBlockedError(failure)) {
        // Bitbucket can also refuse at this late point. The branch is already pushed, so the web
        // page can take over without repeating anything.
        handOff();
    } else {
        result.errorMessage = suggestionErrorMessage(failure);
    }
    co_return result;
}

// Each part is percent-encoded, so "feature/x" into "dev" ends in "?source=feature%2Fx&dest=dev",
// and an "&" in a branch name cannot start another query parameter.
std::optional<QUrl> handOffAddress(const QString& remoteURL, const QString& branch, const QString& destination)
{
    const std::optional<WorkspaceAndRepo> repository = parseBitbucketRemote(remoteURL);
    if (!repository)
        return std::nullopt;
    const QString webHost = Endpoints::bitbucketWebHost().trimmed();
    const QByteArray text = QByteArrayLiteral("https://") + webHost.toUtf8() + '/'
        + QUrl::toPercentEncoding(repository->workspace) + '/' + QUrl::toPercentEncoding(repository->repo)
        + QByteArrayLiteral("/pull-requests/new?source=") + QUrl::toPercentEncoding(branch)
        + QByteArrayLiteral("&dest=") + QUrl::toPercentEncoding(destination);
    const QUrl url = QUrl::fromEncoded(text, QUrl::StrictMode);
    // Only an https page on the configured host itself.
    if (!url.isValid() || url.scheme() != QLatin1String("https") || !url.userInfo().isEmpty()
        || url.host().compare(RemoteHost::configuredHost(webHost), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    return url;
}

std::optional<QUrl> createdPage(const QString& remoteURL, const QString& address)
{
    QString webHost;
    switch (remoteHostKind(remoteURL)) {
    case RemoteHost::GitHub: webHost = Endpoints::githubWebHost(); break;
    case RemoteHost::Bitbucket: webHost = Endpoints::bitbucketWebHost(); break;
    case RemoteHost::Other: return std::nullopt;
    }
    // The configured host is parsed as an https address, so that a port written with it is split
    // off and compared separately below.
    const std::optional<RemoteAddress> own = RemoteAddress::parse(QStringLiteral("https://") + webHost.trimmed());
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!own || own->host.isEmpty() || !url.isValid() || url.scheme() != QLatin1String("https")
        || !url.userInfo().isEmpty() || url.host().compare(own->host, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    const int port = url.port(443);
    if (port != own->port.value_or(443))
        return std::nullopt;
    return url;
}

std::optional<QString> openBitbucketToFinish(const QString& remoteURL, const QString& branch,
                                             const QString& destination, const QString& title,
                                             const QString& description)
{
    // The address is worked out before the clipboard is touched, so a failure leaves what the
    // person had copied.
    const std::optional<QUrl> page = handOffAddress(remoteURL, branch, destination);
    if (!page)
        return handOffFailedSentence;
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(title + QStringLiteral("\n\n") + description);
    QDesktopServices::openUrl(*page);
    return std::nullopt;
}

// False for no error and for errors of other types. run() uses it to choose between the hand-off
// and an error message.
bool isAPIBlockedError(const std::exception_ptr& error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const BitbucketError& e) {
        return e.kind() == BitbucketError::Kind::EndpointGone || e.kind() == BitbucketError::Kind::InvalidToken
            || e.kind() == BitbucketError::Kind::InsufficientScope;
    } catch (...) {
    }
    return false;
}

QString suggestionErrorMessage(const std::exception_ptr& error)
{
    // The sentences are chosen by searching the raw error text, ignoring case: "No commits between
    // main and dev" gives the nothing-new sentence. The already-open phrases are tried first and
    // win if both groups match; a text with neither falls through to the general message.
    const QString text = errorText(error);
    if (containsAny(text, {"already exists", "pull request already", "already a pull request", "duplicate"}))
        return alreadyOpenSentence;
    if (containsAny(text, {"No commits between", "nothing to merge", "branches are identical", "no changes"}))
        return nothingNewSentence;
    return userFacingMessage(error);
}

} // namespace SuggestChange
