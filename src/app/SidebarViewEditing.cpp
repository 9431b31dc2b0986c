/*
 * Edits names through state held in the view rather than in the fields. Starting a rename looks
 * the item up in the store, keeps its id and current name, and rebuilds the list. Typing only
 * updates the kept text, and commit or cancel clears the id and rebuilds again. The new-group
 * entry follows the same path with a flag instead of an id, and redraws its own box rather than
 * the list.
 */
#include "app/SidebarView.h"

#include "app/SidebarRows.h"
#include "projects/ProjectStore.h"

#include <QVBoxLayout>

// Inline renaming of projects and groups, and the entry row that makes a new group.

void SidebarView::startProjectRename(const QUuid& id)
{
    const std::optional<Project> project = m_context.projectStore->project(id);
    if (!project)
        return;
    m_renamingProjectId = id;
    m_renamingProjectName = project->name;
    rebuildList();
}

void SidebarView::setRenamingProjectName(const QString& name)
{
    m_renamingProjectName = name;
}

void SidebarView::commitProjectRename()
{
    if (!m_renamingProjectId)
        return;
    // The id and text are taken out and the state is cleared before the store is called, so a
    // second commit finds no id and returns. A name that trims to nothing leaves the old one in
    // place, and the rebuild still ends the editing.
    const QUuid id = *m_renamingProjectId;
    const QString name = trimSpacesAndTabs(m_renamingProjectName);
    m_renamingProjectId.reset();
    m_renamingProjectName.clear();
    if (!name.isEmpty())
        m_context.projectStore->renameProject(id, name);
    rebuildList();
}

void SidebarView::cancelProjectRename()
{
    m_renamingProjectId.reset();
    rebuildList();
}

void SidebarView::startNewGroup()
{
    m_newGroupName.clear();
    if (m_isCreatingGroup) {
        // Already open: only the text is cleared; the focus stays where it is.
        if (auto* field = m_newGroupBox->findChild<InlineRenameField*>())
            field->field()->clear();
        return;
    }
    m_isCreatingGroup = true;
    showNewGroupEntry();
}

// Rebuilds the box from m_isCreatingGroup and m_newGroupName, so the caller sets both first.
void SidebarView::showNewGroupEntry()
{
    for (QWidget* old : m_newGroupBox->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        old->hide();
        // Deleted later because the old field may be the sender of the signal being handled, as
        // when commitNewGroup comes here. Hiding it first takes it off the screen at once.
        old->deleteLater();
    }
    m_newGroupBox->setVisible(m_isCreatingGroup);
    if (!m_isCreatingGroup)
        return;
    auto* field = new InlineRenameField(QStringLiteral("square.stack.fill"), QStringLiteral("Group name"),
                                        m_newGroupName, m_newGroupBox);
    connect(field, &InlineRenameField::textEdited, this, &SidebarView::setNewGroupName);
    connect(field, &InlineRenameField::committed, this, &SidebarView::commitNewGroup);
    connect(field, &InlineRenameField::cancelled, this, &SidebarView::cancelNewGroup);
    m_newGroupBox->layout()->addWidget(field);
    field->show();
    field->field()->setFocus(Qt::OtherFocusReason);
}

void SidebarView::setNewGroupName(const QString& name)
{
    m_newGroupName = name;
}

void SidebarView::commitNewGroup()
{
    const QString name = trimSpacesAndTabs(m_newGroupName);
    m_isCreatingGroup = false;
    // With the text cleared, a repeated commit has an empty name and creates no second group.
    m_newGroupName.clear();
    showNewGroupEntry();
    if (!name.isEmpty())
        m_context.projectStore->createGroup(name);
}

void SidebarView::cancelNewGroup()
{
    m_isCreatingGroup = false;
    showNewGroupEntry();
}

void SidebarView::startGroupRename(const QUuid& id)
{
    const std::optional<ProjectGroup> group = m_context.projectStore->group(id);
    if (!group)
        return;
    m_editingGroupId = id;
    m_editingGroupName = group->name;
    rebuildList();
}

void SidebarView::setEditingGroupName(const QString& name)
{
    m_editingGroupName = name;
}

void SidebarView::commitGroupRename()
{
    if (!m_editingGroupId)
        return;
    const QUuid id = *m_editingGroupId;
    const QString name = trimSpacesAndTabs(m_editingGroupName);
    m_editingGroupId.reset();
    m_editingGroupName.clear();
    if (!name.isEmpty())
        m_context.projectStore->renameGroup(id, name);
    rebuildList();
}

void SidebarView::cancelGroupRename()
{
    m_editingGroupId.reset();
    rebuildList();
}

// The project is in the group before the rename starts, so cancelling the rename leaves the
// project in a group called "New Group".
void SidebarView::moveToNewGroup(const QUuid& projectId)
{
    const ProjectGroup group = m_context.projectStore->createGroup(QStringLiteral("New Group"));
    m_context.projectStore->setGroup(projectId, group.id);
    startGroupRename(group.id);
}
