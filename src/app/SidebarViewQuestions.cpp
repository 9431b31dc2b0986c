/*
 * Asks before anything is removed and carries out the answer. Each question is an Alert opened
 * through present(), which returns at once, so the rest of the work sits in callbacks holding
 * their own copies of the project or group. An optional member records which question is pending
 * and is reset when its alert finishes. A forked project gets a second question, and work that
 * waits on git or the network runs in coroutines that check whether the view still exists before
 * using it. Relocation reports its outcome through relocationFinished.
 */
#include "app/SidebarView.h"

#include "app/SidebarDialogs.h"
#include "design/FolderPanels.h"
#include "git/GitRemote.h"
#include "git/GitSetup.h"
#include "projects/AppSettings.h"
#include "projects/NavigationState.h"
#include "projects/ProjectStore.h"
#include "projects/Term.h"

#include <QAbstractButton>
#include <QTimer>
#include <qcoro/qcorotask.h>

// The questions before removing a project or a group, and finding the folder of a project whose folder is gone.

void SidebarView::present(Alert* alert, std::function<void(const QString&)> onButton,
                          std::function<void()> onHidden)
{
    m_dialog = alert;
    connect(alert, &Alert::buttonClicked, this,
            [onButton = std::move(onButton)](QAbstractButton* button) { onButton(button->text()); });
    connect(alert, &QDialog::finished, this, [onHidden = std::move(onHidden)] { onHidden(); });
    alert->open();
    Q_EMIT dialogShown();
}

// Called before a project is removed, so that the page on show is not one whose project has just
// left the store.
void SidebarView::leaveProjectIfShown(const QUuid& id)
{
    if (m_context.navigation->currentDestination() == NavigationDestination::project(id))
        m_context.navigation->navigate(NavigationDestination::dashboard());
}

void SidebarView::askToRemoveProject(const Project& project)
{
    m_projectToRemove = project;
    Q_EMIT projectToRemoveChanged();
    present(SidebarDialogs::removeProject(project, this),
            [this, project](const QString& button) {
                if (button == QStringLiteral("Remove"))
                    confirmRemoveProject(project);
            },
            [this] { m_projectToRemove.reset(); });
}

void SidebarView::confirmRemoveProject(const Project& project)
{
    // This runs inside the first alert's click, and that alert's `onHidden` is still to come. It
    // resets only m_projectToRemove, so the fork kept in m_forkedProjectToRemove survives until
    // the second question closes.
    m_projectToRemove.reset();
    if (!project.isForked) {
        leaveProjectIfShown(project.id);
        m_context.projectStore->removeProject(project.id);
        return;
    }
    m_forkedProjectToRemove = project;
    // The second question opens once the first has closed.
    QTimer::singleShot(0, this, [this, project] {
        // The answer arrives as button text, so both labels are built with the same style that is
        // handed to the dialog. Text that matches neither label removes nothing.
        const NamingStyle style = m_context.settings->namingStyle();
        const QString everywhere = ::text(Term::removeEverywhere, style);
        const QString locally = ::text(Term::justRemoveFromKelve, style);
        present(SidebarDialogs::removeFork(project, SidebarDialogs::gitHubRepository(project), style, this),
                [this, project, everywhere, locally](const QString& button) {
                    if (button == everywhere)
                        removeEverywhere(project);
                    else if (button == locally)
                        removeLocally(project);
                },
                [this] { m_forkedProjectToRemove.reset(); });
    });
}

// The coroutine takes everything as parameters, which are copied into its frame. Captures would
// live in the temporary lambda, which is destroyed when this statement ends, while the coroutine
// may still be waiting.
void SidebarView::removeEverywhere(const Project& project)
{
    m_forkedProjectToRemove.reset();
    // Runs to its end whatever happens to the sidebar; the sidebar only hears how it went.
    [](Project project, QString token, QPointer<ProjectStore> store, QPointer<NavigationState> navigation,
       QPointer<SidebarView> self) -> QCoro::Task<> {
        // Kept for after the handler, because the removal, the alert and the final signal all
        // depend on it.
        std::exception_ptr failure;
        try {
            co_await SidebarDialogs::deleteOwnFork(project, token);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure) {
            // The same step as leaveProjectIfShown, written out through the guarded pointers
            // because the view may have been destroyed during the wait.
            if (!navigation.isNull() && navigation->currentDestination() == NavigationDestination::project(project.id))
                navigation->navigate(NavigationDestination::dashboard());
            if (!store.isNull())
                store->removeProject(project.id);
        }
        // From here on only the view is concerned. The removal from the store is already done, so
        // it does not depend on the sidebar being open.
        if (self.isNull())
            co_return;
        if (failure) {
            // Nothing was deleted and the project stays listed; the person hears why.
            self->present(SidebarDialogs::failure(QStringLiteral("Couldn’t remove the GitHub copy"),
                                                  SidebarDialogs::failureSentence(failure), self),
                          [](const QString&) {}, [] {});
        }
        // Sent after success and failure alike; on failure the alert is already open by then.
        Q_EMIT self->forkRemovalFinished(!failure);
    }(project, m_context.settings->githubToken(), m_context.projectStore, m_context.navigation, this);
}

void SidebarView::removeLocally(const Project& project)
{
    leaveProjectIfShown(project.id);
    m_context.projectStore->removeProject(project.id);
    m_forkedProjectToRemove.reset();
}

void SidebarView::askToDeleteGroup(const ProjectGroup& group)
{
    m_groupToDelete = group;
    present(SidebarDialogs::deleteGroup(group, this),
            [this, group](const QString& button) {
                if (button == QStringLiteral("Delete"))
                    confirmDeleteGroup(group);
            },
            [this] { m_groupToDelete.reset(); });
}

void SidebarView::confirmDeleteGroup(const ProjectGroup& group)
{
    m_context.projectStore->deleteGroup(group.id);
    m_groupToDelete.reset();
}

void SidebarView::findFolder(const Project& project)
{
    m_brokenProject.reset();
    // Waiting for the next turn of the event loop lets this call and the click behind it finish
    // before the folder chooser opens.
    QTimer::singleShot(0, this, [this, project] {
        const std::optional<QString> folder = FolderPanels::instance().chooseFolder(
            QStringLiteral("Find \"") + project.name + QStringLiteral("\" folder"),
            QStringLiteral("Select the new location for this project."));
        if (folder)
            relocate(project, *folder);
        else
            Q_EMIT relocationFinished(false);
    });
}

void SidebarView::relocate(const Project& project, const QString& folder)
{
    // A folder that is no repository is turned down before its origin is read, and the stored path
    // stays as it was.
    if (!GitService::isRepository(folder)) {
        present(SidebarDialogs::failure(QStringLiteral("Not a project folder"),
                                        QStringLiteral("This folder has no history of its own. Choose the folder "
                                                       "that holds the project."),
                                        this),
                [](const QString&) {}, [] {});
        Q_EMIT relocationFinished(false);
        return;
    }
    [](Project project, QString folder, QPointer<SidebarView> self) -> QCoro::Task<> {
        std::optional<QString> origin;
        try {
            // If reading the origin throws, `origin` stays empty and is treated below like a
            // folder that has none.
            origin = co_await GitService::remoteURL(QStringLiteral("origin"), folder);
        } catch (...) {
        }
        if (self.isNull())
            co_return;
        ProjectStore* store = self->m_context.projectStore;
        const auto normal = [](const QString& address) {
            // An address that cannot be normalised is compared as it stands.
            return RemoteHost::normalizedRepositoryURL(address).value_or(address);
        };
        // The question is asked only when both addresses are known and still differ once
        // normalised. If either is missing, there is nothing to compare and the new path is stored
        // directly.
        if (!project.remoteURL || !origin || normal(*project.remoteURL) == normal(*origin)) {
            store->updatePath(project.id, folder);
            Q_EMIT self->relocationFinished(true);
            co_return;
        }
        // The folder is backed up somewhere else: the person decides.
        self->present(SidebarDialogs::differentCloudCopy(project, *origin, self),
                      [self, store, project, folder](const QString& button) {
                          const bool use = button == QStringLiteral("Use Folder");
                          if (use)
                              store->updatePath(project.id, folder);
                          if (!self.isNull())
                              Q_EMIT self->relocationFinished(use);
                      },
                      [] {});
    }(project, folder, this);
}

void SidebarView::removeBrokenProject(const Project& project)
{
    leaveProjectIfShown(project.id);
    m_context.projectStore->removeProject(project.id);
    m_brokenProject.reset();
}
