/*
 * Builds the two menus from the store's state at the moment of opening and ties each entry to an
 * action that runs later. The actions capture ids, the path and pointers by value, since the
 * builder has returned by the time one is chosen. Pinning and moving go straight to the store,
 * while renaming and removing go back through the view's own methods. The entries that remove
 * something look the item up again when chosen.
 */
#include "app/SidebarView.h"

#include "design/Icons.h"
#include "design/KitMenu.h"
#include "platform/FileManager.h"
#include "projects/AppEvents.h"
#include "projects/ProjectStore.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>

// The context menus of a project's row and of a group's header.

QMenu* SidebarView::projectContextMenu(const QUuid& id, QWidget* parent)
{
    const std::optional<Project> found = m_context.projectStore->project(id);
    if (!found)
        return nullptr;
    const Project project = *found;
    auto* menu = new KitMenu(parent);
    menu->setObjectName(QStringLiteral("projectContextMenu"));
    const auto add = [&](QMenu* into, const char* symbol, const QString& text, std::function<void()> action) {
        QAction* a = into->addAction(Icons::icon(QString::fromLatin1(symbol)), text);
        // With the view as context, the connection ends with the view, and no action runs on a
        // view that is gone.
        connect(a, &QAction::triggered, this, std::move(action));
        return a;
    };
    ProjectStore* store = m_context.projectStore;
    // The label is fixed when the menu is built, but the action toggles whatever the pin state is
    // when it is chosen.
    add(menu, project.isPinned ? "pin.slash" : "pin",
        project.isPinned ? QStringLiteral("Unpin") : QStringLiteral("Pin to Top"), [store, id] { store->togglePin(id); });
    menu->addSeparator();
    const QString path = project.path;
    add(menu, "folder", QStringLiteral("Show in File Manager"), [path] { FileManager::shared().showFolder(path); });
    add(menu, "doc.on.doc", QStringLiteral("Copy Path"), [path] { QGuiApplication::clipboard()->setText(path); });
    add(menu, "pencil", QStringLiteral("Rename"), [this, id] { startProjectRename(id); });
    if (project.isSynced) {
        // The QPointer becomes null if the events object is destroyed while the menu is open, and
        // the entry then does nothing.
        QPointer<AppEvents> events = m_context.events;
        add(menu, "text.page", QStringLiteral("GitHub Details…"), [events, id] {
            if (!events.isNull())
                Q_EMIT events->navigateToProject({{AppEvents::projectId, id}, {AppEvents::action, QStringLiteral("repoDetails")}});
        });
    }
    menu->addSeparator();

    QMenu* move = menu->addKitMenu(QStringLiteral("Move to Group"));
    move->setObjectName(QStringLiteral("moveToGroupMenu"));
    const QList<ProjectGroup> groups = sortedGroups();
    for (const ProjectGroup& group : groups) {
        // The project's own group is left out. With groups A, B and C and a project in B, the
        // submenu lists A and C, then "Remove from Group", then "New Group...". A project without
        // a group gets all three and no removal entry.
        if (project.groupId == group.id)
            continue;
        const QUuid groupId = group.id;
        add(move, "square.stack.fill", group.name, [store, id, groupId] { store->setGroup(id, groupId); });
    }
    if (!groups.isEmpty())
        move->addSeparator();
    if (project.groupId) {
        add(move, "folder.badge.minus", QStringLiteral("Remove from Group"), [store, id] { store->setGroup(id, {}); });
        move->addSeparator();
    }
    add(move, "folder.badge.plus", QStringLiteral("New Group..."), [this, id] { moveToNewGroup(id); });

    menu->addSeparator();
    QAction* remove = add(menu, "xmark.circle", QStringLiteral("Remove from VimboKelve"), [this, id] {
        // The project is read again because it may have changed or gone since the menu opened. The
        // question then shows current data, or is not asked.
        if (const std::optional<Project> current = m_context.projectStore->project(id))
            askToRemoveProject(*current);
    });
    remove->setObjectName(QStringLiteral("removeProject"));
    return menu;
}

void SidebarView::showProjectMenu(const QUuid& id, const QPoint& globalPos)
{
    if (QMenu* menu = projectContextMenu(id, this)) {
        // popup() returns while the menu is still open, so the menu deletes itself on closing.
        // Without this, each opening would leave another menu among the view's children.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(globalPos);
    }
}

// The id is not checked here: startGroupRename and the delete action each look the group up and do
// nothing when it is gone.
void SidebarView::showGroupMenu(const QUuid& id, const QPoint& globalPos)
{
    auto* menu = new KitMenu(this);
    menu->setObjectName(QStringLiteral("groupContextMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    connect(menu->addAction(Icons::icon(QStringLiteral("pencil")), QStringLiteral("Rename Group")),
            &QAction::triggered, this, [this, id] { startGroupRename(id); });
    menu->addSeparator();
    connect(menu->addAction(Icons::icon(QStringLiteral("trash")), QStringLiteral("Delete Group")), &QAction::triggered,
            this, [this, id] {
                if (const std::optional<ProjectGroup> group = m_context.projectStore->group(id))
                    askToDeleteGroup(*group);
            });
    menu->popup(globalPos);
}
