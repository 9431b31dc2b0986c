/*
 * Checks that the destination is free, forks the repository first when it belongs to another
 * GitHub user, makes the folder, clones into it and registers it with the project store. run
 * drives this order and turns git errors and standard exceptions into sentences in a Result. The
 * sheet calls ownership while the address is typed and run calls it again, so both decide on a
 * fork by one rule. The store is held weakly and tested again before use, since it can vanish
 * while git or the network works.
 */
#include "sheets/cloud/CloneFlow.h"

#include "git/GitError.h"
#include "git/GitRemote.h"
#include "git/GitSync.h"
#include "git/GitTimeline.h"
#include "platform/Endpoints.h"
#include "projects/ProjectStore.h"
#include "projects/Term.h"
#include "services/GitHubService.h"
#include "services/UserFacingMessage.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>

namespace Clone {

const QString downloadingStatus = QStringLiteral("Downloading project...");
const QString folderExistsSentence = QStringLiteral("That folder already exists.");
const QString folderExistsSuggestion = QStringLiteral("Choose a different location or delete the existing folder first.");

namespace {

QString withoutQueryAndFragment(QString text)
{
    // Cuts at whichever mark comes first: "a/b#c?d" loses "?d" in the first pass and "#c" in the
    // second, leaving "a/b".
    for (const QChar mark : {QLatin1Char('?'), QLatin1Char('#')}) {
        const qsizetype at = text.indexOf(mark);
        if (at >= 0)
            text.truncate(at);
    }
    return text;
}

bool hasControlCharacter(const QString& text)
{
    // Format characters count too, since an invisible one such as a right-to-left override would
    // make the folder's name read differently from what it is.
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        return c.category() == QChar::Other_Control || c.category() == QChar::Other_Format;
    });
}

bool sameName(const QString& a, const QString& b)
{
    // An unset account name is empty and must match nobody, so it fails before the comparison.
    return !a.isEmpty() && a.compare(b, Qt::CaseInsensitive) == 0;
}

// The person's own repository: their GitHub account, or their Bitbucket workspace or user name.
bool isOwnRepository(const QString& address, const Job& job)
{
    const auto onGitHub = RemoteAddress::ownerAndRepositoryOn(address, Endpoints::githubWebHost(),
                                                              {QStringLiteral("https")});
    if (onGitHub)
        return sameName(onGitHub->first, job.githubUsername);
    const auto onBitbucket = RemoteAddress::ownerAndRepositoryOn(address, Endpoints::bitbucketWebHost(),
                                                                 {QStringLiteral("https")});
    if (onBitbucket)
        return sameName(onBitbucket->first, job.bitbucketWorkspace) || sameName(onBitbucket->first, job.bitbucketUsername);
    return false;
}

// Makes the destination folder, failing when anything is there already, so a clone never writes into a folder
// it did not make.
bool makeFreshFolder(const QString& path)
{
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        return false;
    // mkdir checks and creates in one step and fails on anything already at the path, a dangling
    // link included, so nothing can slip in between a test and the creation.
    return ::mkdir(QFile::encodeName(info.absoluteFilePath()).constData(), 0755) == 0;
}

void removeFolder(const QString& path)
{
    QDir folder(path);
    if (folder.exists())
        folder.removeRecursively();
}

void tell(const Job& job, const QString& status)
{
    if (job.onStatus)
        job.onStatus(status);
}

} // namespace

QString suggestedFolderName(const QString& typed)
{
    const QString text = typed.trimmed();
    QString path;
    if (const std::optional<RemoteAddress> address = RemoteAddress::parse(text))
        path = address->path;
    else
        path = withoutQueryAndFragment(text);
    const QStringList pieces = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return {};
    QString name = pieces.last();
    if (name.endsWith(QLatin1String(".git")))
        name.chop(4);
    // Checked after the suffix is gone, because chopping can produce the bad names: ".git" becomes
    // empty and "...git" becomes "..", which would point at the parent folder.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || hasControlCharacter(name))
        return {};
    return name;
}

Ownership ownership(const QString& typed, const QString& githubUsername)
{
    Ownership result;
    const QString user = githubUsername.toLower();
    const std::optional<QString> normalized = RemoteHost::normalizedRepositoryURL(typed);
    // Without a username or a normalised address nothing counts as someone else's, so run clones
    // directly instead of forking.
    if (user.isEmpty() || !normalized)
        return result;
    const auto ownerAndRepo = RemoteAddress::ownerAndRepositoryOn(*normalized, Endpoints::githubWebHost(),
                                                                  {QStringLiteral("https")});
    if (!ownerAndRepo || ownerAndRepo->first.toLower() == user)
        return result;
    result.someoneElses = true;
    result.owner = ownerAndRepo->first;
    result.repository = ownerAndRepo->second;
    return result;
}

QCoro::Task<Result> run(Job job)
{
    Result result;
    const QString typed = job.typedAddress.trimmed();
    const QString destination = QFileInfo(job.destination).absoluteFilePath();

    // Tested before any fork is made, so a taken destination leaves no copy behind on GitHub.
    // exists follows links and is false for a dangling one, hence the separate link test.
    if (QFileInfo::exists(destination) || QFileInfo(destination).isSymLink()) {
        result.errorMessage = folderExistsSentence;
        result.errorSuggestion = folderExistsSuggestion;
        co_return result;
    }

    QString address = RemoteHost::normalizedRepositoryURL(typed).value_or(
        typed.endsWith(QLatin1String(".git")) ? typed : typed + QStringLiteral(".git"));
    const RemoteHost::Kind host = RemoteHost::detect(address);
    const QString token = host == RemoteHost::Bitbucket ? job.bitbucketToken
                        : host == RemoteHost::GitHub    ? job.githubToken
                                                        : QString();

    try {
        const Ownership owner = ownership(typed, job.githubUsername);
        if (host == RemoteHost::GitHub && owner.someoneElses) {
            tell(job, text(Term::savingYourCopy, job.style));
            address = co_await GitHubService::forkRepository(owner.owner, owner.repository, job.githubToken);
            result.forked = true;
            // The address now comes from the service's reply instead of the typed text, so it is
            // checked before it is cloned with the GitHub token.
            if (!GitService::isSafeRemoteURL(address) || RemoteHost::detect(address) != RemoteHost::GitHub)
                throw GitError::invalidInput(QStringLiteral("Invalid remote URL"));
        }

        if (!makeFreshFolder(destination)) {
            result.errorMessage = folderExistsSentence;
            result.errorSuggestion = folderExistsSuggestion;
            co_return result;
        }
        tell(job, downloadingStatus);
        try {
            co_await GitService::clone(address, destination, token);
        } catch (...) {
            removeFolder(destination); // made above for this clone alone
            throw;
        }

        // The store may have been destroyed during the download; the folder stays on disk and only
        // the registration is missing.
        if (!job.store) {
            result.errorMessage = QStringLiteral("The project was downloaded but couldn’t be added to your projects.");
            co_return result;
        }
        const Project project = job.store->addProject(QFileInfo(destination).fileName(), destination);
        // The copy comes with its saves: it was last kelved when the newest of them was made, as the project
        // screen, which finds nothing unsaved, says too.
        try {
            // Only the date is at stake, so a GitError here is swallowed and the project stays
            // registered.
            const QList<CommitEntry> newest = co_await GitService::commits(destination, 1);
            if (job.store && !newest.isEmpty() && newest.constFirst().date.isValid())
                job.store->updateLastKelvedAt(project.id, newest.constFirst().date);
        } catch (const GitError&) {
        }
        if (!job.store)
            co_return result; // the application is closing
        if (result.forked || isOwnRepository(address, job)) {
            // For a fork, address is the copy's address by now, so the backup points at the
            // person's repository while markForked keeps the original owner.
            job.store->markBackedUp(project.id, address, QDateTime::currentDateTimeUtc());
            result.recordedAsBackup = true;
        }
        if (result.forked)
            job.store->markForked(project.id, owner.owner);
        // Read back from the store so the result carries the marks made above; the earlier value
        // serves if the store no longer has the project.
        result.project = job.store->project(project.id).value_or(project);
    } catch (const GitError& error) {
        result.errorMessage = userFacingMessage(error);
        result.errorSuggestion = error.recoverySuggestion();
    } catch (const std::exception& error) {
        result.errorMessage = userFacingMessage(error);
    }
    co_return result;
}

} // namespace Clone
