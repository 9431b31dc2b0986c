#pragma once
#include "app/ProjectSidebarItem.h"
#include "git/GitRecords.h"
#include "design/Alert.h"
#include "design/AppContext.h"
#include "projects/NavigationState.h"
#include "projects/Project.h"

#include <QHash>
#include <QPointer>
#include <QUuid>
#include <QWidget>
#include <chrono>
#include <optional>

class QMenu;
class QScrollArea;
class QVBoxLayout;
class SidebarEditionList;
class SidebarItem;

// The left column of the main window: "Dashboard", the projects (pinned, groups, ungrouped; or one flat list;
// or a note when there are none) with their add menu, and "Glossary", "Settings" and "Send Feedback".
class SidebarView : public QWidget {
    Q_OBJECT
public:
    SidebarView(const AppContext& context, int sidebarWidth, QWidget* parent = nullptr);

    void setSidebarWidth(int width);
    int sidebarWidth() const { return m_width; }

    // The fixed entries by label ("Dashboard", "Glossary", "Settings", "Send Feedback").
    SidebarItem* item(const QString& label) const;
    // The row of a project in the list, or nothing.
    ProjectSidebarItem* projectItem(const QUuid& id) const;
    // The list as it is shown, one entry per line: "project:<name>", "group:<name>", "empty".
    QStringList listEntries() const;

    // Goes to a fixed destination.
    void select(const NavigationDestination& destination);
    // Asks for existing project folders, adds them and shows the first one.
    void addProject();
    // The row's click: the project, or the missing-folder question when its folder is gone.
    void openProject(const QUuid& id);

    // The Editions under a project's row (shown only under the open project's), or nothing.
    SidebarEditionList* editionList(const QUuid& projectId) const;
    // Switches the project folder to another Edition with the watcher paused; a failure is told in a dialog.
    void switchEdition(const Edition& edition, const QString& folder);

    // Inline renaming of one project.
    void startProjectRename(const QUuid& id);
    void setRenamingProjectName(const QString& name);
    void commitProjectRename();
    void cancelProjectRename();
    std::optional<QUuid> renamingProjectId() const { return m_renamingProjectId; }

    // The entry row below the list that makes a new, empty group.
    void startNewGroup();
    void setNewGroupName(const QString& name);
    void commitNewGroup();
    void cancelNewGroup();
    bool isCreatingGroup() const { return m_isCreatingGroup; }

    // Inline renaming of one group.
    void startGroupRename(const QUuid& id);
    void setEditingGroupName(const QString& name);
    void commitGroupRename();
    void cancelGroupRename();
    std::optional<QUuid> editingGroupId() const { return m_editingGroupId; }

    // The context menu of a project's row (the caller owns it) and its "Move to Group" part.
    QMenu* projectContextMenu(const QUuid& id, QWidget* parent);
    void moveToNewGroup(const QUuid& projectId);

    // The confirmations. Each dialog shows while its value is set; any of its buttons or closing it clears it.
    void askToRemoveProject(const Project& project);
    void askToDeleteGroup(const ProjectGroup& group);
    void confirmRemoveProject(const Project& project);
    void removeEverywhere(const Project& project);
    void removeLocally(const Project& project);
    void confirmDeleteGroup(const ProjectGroup& group);
    void findFolder(const Project& project);
    void removeBrokenProject(const Project& project);
    std::optional<Project> projectToRemove() const { return m_projectToRemove; }
    std::optional<Project> forkedProjectToRemove() const { return m_forkedProjectToRemove; }
    std::optional<ProjectGroup> groupToDelete() const { return m_groupToDelete; }
    std::optional<Project> brokenProject() const { return m_brokenProject; }
    // The dialog on screen, if any.
    Alert* dialog() const { return m_dialog; }

    // Dragging a project onto rows (reordering as it passes) and group headers (filing it on the drop). A drag
    // carries the project's id as plain text; the targets know the project only from the drag begun here.
    void beginDrag(const QUuid& projectId);
    void projectDropEntered(const QUuid& targetProjectId);
    void performProjectDrop();
    void groupDropEntered(const QUuid& groupId);
    void groupDropExited(const QUuid& groupId);
    bool performGroupDrop(const QUuid& groupId);
    // However a drag ends (dropped anywhere or cancelled), nothing is left of it.
    void dragEnded();
    std::optional<QUuid> draggedProjectId() const { return m_draggedProjectId; }
    std::optional<QUuid> dropTargetGroupId() const { return m_dropTargetGroupId; }
    QWidget* listWidget() const { return m_list; }

    // Where "now" comes from and how often rows are redrawn for it (once a minute unless replaced).
    void setClock(ProjectSidebarItem::Clock clock, std::chrono::milliseconds tick);

Q_SIGNALS:
    // A dialog's member was set (the remove question or the missing folder).
    void projectToRemoveChanged();
    void brokenProjectChanged();
    void dialogShown();
    // The removal of a GitHub copy has ended: deleted (and the project removed), or not (and the person told).
    void forkRemovalFinished(bool deleted);
    // A folder chosen for a missing project has been taken or turned down.
    void relocationFinished(bool relocated);
    // A switch to another Edition has ended, done or not.
    void editionSwitchFinished(bool switched);

protected:
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildProjectsSection();
    QWidget* buildHeader();
    void rebuildList();
    void showNewGroupEntry();
    QWidget* projectRow(const Project& project, bool indented);
    QWidget* groupSection(const ProjectGroup& group, QVBoxLayout* into);
    void showProjectMenu(const QUuid& id, const QPoint& globalPos);
    void showGroupMenu(const QUuid& id, const QPoint& globalPos);
    void navigationChanged();
    void tick();
    void scheduleTick();
    QList<ProjectGroup> sortedGroups() const;
    void leaveProjectIfShown(const QUuid& id);
    void present(Alert* alert, std::function<void(const QString&)> onButton, std::function<void()> onHidden);
    void relocate(const Project& project, const QString& folder);
    void startDrag(const QUuid& projectId);
    void updateDragLook();
    // The row or group header under a point of the list: ("project" or "group", id).
    std::optional<std::pair<QString, QUuid>> dropTargetAt(const QPoint& listPos) const;
    bool handleDrag(QEvent* event);

    AppContext m_context;
    int m_width;
    SidebarItem* m_dashboard = nullptr;
    QList<SidebarItem*> m_bottomItems;
    QWidget* m_addButton = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_list = nullptr;
    QWidget* m_newGroupBox = nullptr;
    QVBoxLayout* m_listLayout = nullptr;
    QHash<QUuid, QPointer<ProjectSidebarItem>> m_items;
    QHash<QUuid, QPointer<SidebarEditionList>> m_editionLists;
    QStringList m_entries;
    ProjectSidebarItem::Clock m_clock;
    class QTimer* m_tick = nullptr;
    std::chrono::milliseconds m_longestTick = std::chrono::minutes(1);

    std::optional<Project> m_projectToRemove;
    std::optional<Project> m_brokenProject;
    std::optional<Project> m_forkedProjectToRemove;
    std::optional<ProjectGroup> m_groupToDelete;
    QPointer<Alert> m_dialog;
    std::optional<QUuid> m_draggedProjectId;
    std::optional<QUuid> m_dropTargetGroupId;
    std::optional<std::pair<QString, QUuid>> m_dragOver;
    QPoint m_pressPos;
    std::optional<QUuid> m_pressedProjectId;
    std::optional<QUuid> m_renamingProjectId;
    QString m_renamingProjectName;
    bool m_isCreatingGroup = false;
    QString m_newGroupName;
    std::optional<QUuid> m_editingGroupId;
    QString m_editingGroupName;
};
