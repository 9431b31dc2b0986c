/*
 * Turns a press and a move on a project row into a drag, and handles drags that pass over or drop
 * on the list. Both come in through eventFilter: row events remember the press and queue
 * startDrag, list events go to handleDrag, which finds the target and calls the matching enter,
 * exit or drop method. Passing over a project reorders the store at once, while a group takes the
 * project only on the drop. m_draggedProjectId ties the parts together: beginDrag sets it, and
 * without it the targets do nothing.
 */
#include "app/SidebarView.h"

#include "app/SidebarRows.h"
#include "projects/ProjectStore.h"

#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>

// Dragging a project onto other rows (reordering) and onto group headers (filing it).

bool SidebarView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list)
        return handleDrag(event) || QWidget::eventFilter(watched, event);
    // Presses and releases are only noted and passed on, so a plain click still works as usual.
    if (auto* item = qobject_cast<ProjectSidebarItem*>(watched)) {
        if (event->type() == QEvent::MouseButtonPress) {
            auto* press = static_cast<QMouseEvent*>(event);
            if (press->button() == Qt::LeftButton) {
                // Kept in global coordinates, so the distance stays right even if the row shifts
                // under the pointer.
                m_pressPos = press->globalPosition().toPoint();
                m_pressedProjectId = item->project().id;
            }
        } else if (event->type() == QEvent::MouseMove && m_pressedProjectId) {
            auto* move = static_cast<QMouseEvent*>(event);
            // Sums the horizontal and vertical way: with a start distance of 10, a move of 6
            // across and 4 down is enough.
            if ((move->buttons() & Qt::LeftButton) &&
                (move->globalPosition().toPoint() - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
                const QUuid id = *m_pressedProjectId;
                // Cleared at once, so that further moves do not queue a second drag. A button that
                // is no longer down also gives no click on release, so the project is not opened.
                m_pressedProjectId.reset();
                item->setDown(false);
                // The drag runs its own loop; it starts once the row's own event has returned.
                QTimer::singleShot(0, this, [this, id] { startDrag(id); });
                return true;
            }
        } else if (event->type() == QEvent::MouseButtonRelease) {
            m_pressedProjectId.reset();
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The id is noted before exec, because the enter and drop events arrive while exec is still
// running. dragEnded follows on each outcome, so a cancelled drag is cleared up too.
void SidebarView::startDrag(const QUuid& projectId)
{
    beginDrag(projectId);
    auto* drag = new QDrag(this);
    auto* payload = new QMimeData();
    payload->setText(uuidText(projectId));
    // The drag takes ownership of the payload.
    drag->setMimeData(payload);
    drag->exec(Qt::MoveAction);
    dragEnded();
}

void SidebarView::beginDrag(const QUuid& projectId)
{
    m_draggedProjectId = projectId;
    updateDragLook();
}

void SidebarView::dragEnded()
{
    m_draggedProjectId.reset();
    m_dropTargetGroupId.reset();
    m_dragOver.reset();
    updateDragLook();
}

// An empty optional equals no id, so the same pass sets the marks and clears them. Group headers
// are not kept in a map and are searched for in the list.
void SidebarView::updateDragLook()
{
    for (auto it = m_items.cbegin(); it != m_items.cend(); ++it) {
        if (!it.value().isNull())
            it.value()->setDimmed(m_draggedProjectId == it.key());
    }
    for (GroupHeader* header : m_list->findChildren<GroupHeader*>())
        header->setDropTarget(m_dropTargetGroupId == header->group().id);
}

// Once the rows have moved, the dragged row itself can lie under the pointer; that case changes
// nothing. The move goes straight to the store, and dragEnded does not restore the earlier order.
void SidebarView::projectDropEntered(const QUuid& targetProjectId)
{
    if (!m_draggedProjectId || *m_draggedProjectId == targetProjectId)
        return;
    m_context.projectStore->moveProject(*m_draggedProjectId, targetProjectId);
}

// The order was already stored while passing over the rows, so only the dimming is left to undo.
void SidebarView::performProjectDrop()
{
    m_draggedProjectId.reset();
    updateDragLook();
}

void SidebarView::groupDropEntered(const QUuid& groupId)
{
    if (!m_draggedProjectId)
        return;
    m_dropTargetGroupId = groupId;
    updateDragLook();
}

// Clears the mark only if it is still this group's: leaving A after B was marked leaves B marked.
void SidebarView::groupDropExited(const QUuid& groupId)
{
    if (m_dropTargetGroupId != groupId)
        return;
    m_dropTargetGroupId.reset();
    updateDragLook();
}

// Returns false when no drag was begun here, and the drop is then ignored.
bool SidebarView::performGroupDrop(const QUuid& groupId)
{
    if (!m_draggedProjectId)
        return false;
    const QUuid projectId = *m_draggedProjectId;
    // Cleared before the store changes, so that rows rebuilt by its signals do not come out
    // dimmed.
    m_draggedProjectId.reset();
    m_dropTargetGroupId.reset();
    m_context.projectStore->setGroup(projectId, groupId);
    updateDragLook();
    return true;
}

// Climbs from the innermost widget to the list until one carries an id, so a label inside a row
// leads to its row. A gap between rows gives no target.
std::optional<std::pair<QString, QUuid>> SidebarView::dropTargetAt(const QPoint& listPos) const
{
    for (QWidget* w = m_list->childAt(listPos); w != nullptr && w != m_list; w = w->parentWidget()) {
        if (w->property("projectId").isValid())
            return std::pair{QStringLiteral("project"), w->property("projectId").toUuid()};
        if (w->property("groupId").isValid())
            return std::pair{QStringLiteral("group"), w->property("groupId").toUuid()};
    }
    return std::nullopt;
}

// True means that the event is used up; other events go on to the list.
bool SidebarView::handleDrag(QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* move = static_cast<QDragMoveEvent*>(event);
        // Only the presence of text is checked. The project is known from m_draggedProjectId, not
        // from the payload.
        if (!move->mimeData()->hasText()) {
            move->ignore();
            return true;
        }
        const auto target = dropTargetAt(move->position().toPoint());
        // Acts only when the target changes. Ten moves over one row call projectDropEntered once,
        // not ten times.
        if (target != m_dragOver) {
            if (m_dragOver && m_dragOver->first == QStringLiteral("group"))
                groupDropExited(m_dragOver->second);
            m_dragOver = target;
            if (target && target->first == QStringLiteral("project"))
                projectDropEntered(target->second);
            else if (target)
                groupDropEntered(target->second);
        }
        // Accepted over gaps as well, so that a release there still arrives as a drop.
        move->setDropAction(Qt::MoveAction);
        move->accept();
        return true;
    }
    case QEvent::DragLeave:
        if (m_dragOver && m_dragOver->first == QStringLiteral("group"))
            groupDropExited(m_dragOver->second);
        m_dragOver.reset();
        return true;
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        // Looked up afresh at the point of release. Anything but a group just ends the drag and
        // counts as accepted.
        const auto target = dropTargetAt(drop->position().toPoint());
        m_dragOver.reset();
        bool accepted = true;
        if (target && target->first == QStringLiteral("group"))
            accepted = performGroupDrop(target->second);
        else
            performProjectDrop();
        if (accepted) {
            drop->setDropAction(Qt::MoveAction);
            drop->accept();
        } else {
            drop->ignore();
        }
        return true;
    }
    default:
        return false;
    }
}
