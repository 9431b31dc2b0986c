/*
 * Builds the sidebar's alerts and carries out the deletion of a forked repository on GitHub. The
 * alert functions return an Alert that has not been shown; box() supplies the common frame, and
 * each function adds its own buttons, whose roles tell the answers apart. Where there is something
 * to decide, cancelButton() supplies the default, so that Return changes nothing. deleteOwnFork()
 * works without any dialog: it checks the repository against GitHub's own answers and throws if a
 * check fails, and failureSentence() turns such an exception into text for the user.
 */
#include "app/SidebarDialogs.h"

#include "projects/Term.h"
#include "services/GitHubService.h"
#include "services/HttpClient.h"
#include "services/UserFacingMessage.h"

#include <QJsonObject>
#include "design/Alert.h"
#include "design/StyledButton.h"

namespace SidebarDialogs {
namespace {

QString quoted(const QString& name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

Alert* box(const QString& title, const QString& message, QWidget* parent)
{
    auto* alert = new Alert(parent);
    alert->setSymbol(QStringLiteral("exclamationmark.triangle.fill"), Palette::warning);
    alert->setWindowTitle(title);
    alert->setText(title);
    alert->setInformativeText(message);
    return alert;
}

// Also ties Escape to the button. It is returned so that callers can make it the default as well.
StyledButton* cancelButton(Alert* alert)
{
    StyledButton* cancel = alert->addButton(QStringLiteral("Cancel"), Alert::Role::reject);
    alert->setEscapeButton(cancel);
    return cancel;
}

// Reads owner.login. A missing key at either level gives an empty string and not an error, which
// deleteOwnFork() has to allow for.
QString login(const QJsonObject& object)
{
    return object.value(QStringLiteral("owner")).toObject().value(QStringLiteral("login")).toString();
}

} // namespace

Alert* removeProject(const Project& project, QWidget* parent)
{
    Alert* alert = box(QStringLiteral("Remove Project?"),
                             quoted(project.name) +
                                 QStringLiteral(" will be removed from VimboKelve. Your files will not be deleted."),
                             parent);
    alert->addButton(QStringLiteral("Remove"), Alert::Role::destructive);
    alert->setDefaultButton(cancelButton(alert));
    return alert;
}

// Offers three answers with three roles: destructive removes the GitHub copy too, accept removes
// the project from the application only, and reject leaves both. An empty repository just leaves
// out the line that names the copy.
Alert* removeFork(const Project& project, const QString& repository, NamingStyle style, QWidget* parent)
{
    QString message = QStringLiteral("This project was copied from ") +
                      project.forkedFromOwner.value_or(QStringLiteral("someone else")) +
                      QStringLiteral(". It’s also on your GitHub account. Want to remove it from there too?");
    if (!repository.isEmpty())
        message += QStringLiteral("\n\nGitHub copy: ") + repository;
    Alert* alert = box(QStringLiteral("Also remove from GitHub?"), message, parent);
    alert->addButton(::text(Term::removeEverywhere, style), Alert::Role::destructive);
    alert->addButton(::text(Term::justRemoveFromKelve, style), Alert::Role::accept);
    alert->setDefaultButton(cancelButton(alert));
    return alert;
}

Alert* deleteGroup(const ProjectGroup& group, QWidget* parent)
{
    Alert* alert = box(QStringLiteral("Delete Group?"),
                             QStringLiteral("Projects in ") + quoted(group.name) +
                                 QStringLiteral(" will be ungrouped. No files will be deleted."),
                             parent);
    alert->addButton(QStringLiteral("Delete"), Alert::Role::destructive);
    alert->setDefaultButton(cancelButton(alert));
    return alert;
}

// Finding the folder accepts, removing the project is destructive, and Cancel leaves the broken
// entry as it is.
Alert* folderNotFound(const Project& project, QWidget* parent)
{
    Alert* alert = box(QStringLiteral("Project folder not found"),
                             QStringLiteral("The folder for ") + quoted(project.name) +
                                 QStringLiteral(" has been moved or deleted. You can find the new location or remove "
                                                "it from VimboKelve."),
                             parent);
    alert->addButton(QStringLiteral("Find Folder"), Alert::Role::accept);
    alert->addButton(QStringLiteral("Remove from VimboKelve"), Alert::Role::destructive);
    alert->setDefaultButton(cancelButton(alert));
    return alert;
}

Alert* failure(const QString& title, const QString& sentence, QWidget* parent)
{
    Alert* alert = box(title, sentence, parent);
    // The single button also answers Escape, as there is nothing to cancel.
    alert->setEscapeButton(alert->addButton(QStringLiteral("OK"), Alert::Role::accept));
    return alert;
}

Alert* editionSwitchFailed(const Edition& edition, const QString& sentence, QWidget* parent)
{
    return failure(QString::fromUtf16(u"Couldn’t switch to ") + quoted(edition.displayName), sentence, parent);
}

// The text sets two addresses side by side, so it is meant for a project whose remoteURL is set.
Alert* differentCloudCopy(const Project& project, const QString& folderOrigin, QWidget* parent)
{
    Alert* alert = box(QStringLiteral("Use this folder?"),
                             QStringLiteral("This folder is backed up to ") + folderOrigin + QStringLiteral(", but ") +
                                 quoted(project.name) + QStringLiteral(" was backed up to ") +
                                 project.remoteURL.value_or(QString()) +
                                 QStringLiteral(". Point the project at this folder anyway?"),
                             parent);
    alert->addButton(QStringLiteral("Use Folder"), Alert::Role::accept);
    alert->setDefaultButton(cancelButton(alert));
    return alert;
}

// Gives "owner/repo", or an empty string when the remote is missing or not a GitHub address;
// removeFork() accepts either.
QString gitHubRepository(const Project& project)
{
    const std::optional<OwnerAndRepo> pair = GitHubService::ownerAndRepo(project.remoteURL.value_or(QString()));
    return pair ? pair->owner + QLatin1Char('/') + pair->repo : QString();
}

// Deletes the repository only after every check has passed, since each failed check throws before
// the last line. The parameters are taken by value because the coroutine outlives the call that
// starts it, and references could dangle after the first co_await.
QCoro::Task<> deleteOwnFork(Project project, QString token)
{
    const std::optional<OwnerAndRepo> pair = GitHubService::ownerAndRepo(project.remoteURL.value_or(QString()));
    if (!pair)
        throw ForkCheckError(QStringLiteral("This project’s cloud address is not a GitHub repository."));
    const QString name = pair->owner + QLatin1Char('/') + pair->repo;
    const GitHubUser user = GitHubService::parseUser(co_await GitHubService::get(QStringLiteral("/user"), token));
    const QJsonObject repository =
        Http::parseJson(co_await GitHubService::get(GitHubService::repoPath(pair->owner, pair->repo), token)).toObject();
    // A missing "fork" field reads as false, so an unexpected answer stops the deletion.
    if (!repository.value(QStringLiteral("fork")).toBool())
        throw ForkCheckError(name + QStringLiteral(" is not a copy made from someone else’s repository."));
    // The empty test is needed because two missing logins would compare as equal. Letter case is
    // ignored, as GitHub logins do not depend on it.
    if (login(repository).compare(user.login, Qt::CaseInsensitive) != 0 || user.login.isEmpty())
        throw ForkCheckError(name + QStringLiteral(" does not belong to your GitHub account."));
    // Applies only if the project recorded whom it was copied from; otherwise the fork and owner
    // checks decide alone. A reply without a parent gives an empty login, which does not match a
    // recorded name.
    if (project.forkedFromOwner) {
        const QString parentOwner = login(repository.value(QStringLiteral("parent")).toObject());
        if (parentOwner.compare(*project.forkedFromOwner, Qt::CaseInsensitive) != 0)
            throw ForkCheckError(name + QStringLiteral(" was not copied from ") + *project.forkedFromOwner +
                                 QStringLiteral("."));
    }
    co_await GitHubService::deleteRepository(pair->owner, pair->repo, token);
}

// The pointer must hold an exception, as std::rethrow_exception() does not accept null. Rethrowing
// is the way to get at the type: a ForkCheckError brings its own sentence, and anything else is
// worded by userFacingMessage().
QString failureSentence(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ForkCheckError& e) {
        return e.sentence();
    } catch (...) {
        return userFacingMessage(error);
    }
}

} // namespace SidebarDialogs
