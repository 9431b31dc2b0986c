#include "screens/project/TimelineListView.h"

#include "screens/project/TimelineView.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

TimelineListView::TimelineListView(TimelineView* timeline, QWidget* parent)
    : QListView(parent)
    , m_timeline(timeline)
{
    setObjectName(QStringLiteral("timelineList"));
    setAccessibleName(QStringLiteral("Timeline"));
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::StrongFocus);
    setUniformItemSizes(false);
    setSpacing(0);
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    // The viewport fills its own background, the window's: rows that only move (below a row that grows) are then
    // moved on the screen rather than painted again.
    viewport()->setBackgroundRole(QPalette::Window);
    viewport()->setAutoFillBackground(true);
    setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(20);
}

QModelIndex TimelineListView::moveCursor(CursorAction action, Qt::KeyboardModifiers)
{
    using Move = TimelineView::KeyMove;
    std::optional<Move> move;
    switch (action) {
    case MoveUp:
    case MovePrevious:
        move = Move::up;
        break;
    case MoveDown:
    case MoveNext:
        move = Move::down;
        break;
    case MovePageUp:
        move = Move::pageUp;
        break;
    case MovePageDown:
        move = Move::pageDown;
        break;
    case MoveHome:
        move = Move::home;
        break;
    case MoveEnd:
        move = Move::end;
        break;
    case MoveLeft:
    case MoveRight:
        break;
    }
    const QModelIndex target = move ? m_timeline->keyboardTarget(*move) : QModelIndex();
    return target.isValid() ? target : currentIndex();
}

void TimelineListView::keyPressEvent(QKeyEvent* event)
{
    std::optional<CursorAction> action;
    switch (event->key()) {
    case Qt::Key_Up:
        action = MoveUp;
        break;
    case Qt::Key_Down:
        action = MoveDown;
        break;
    case Qt::Key_PageUp:
        action = MovePageUp;
        break;
    case Qt::Key_PageDown:
        action = MovePageDown;
        break;
    case Qt::Key_Home:
        action = MoveHome;
        break;
    case Qt::Key_End:
        action = MoveEnd;
        break;
    default:
        break;
    }
    if (!action || (event->modifiers() & ~Qt::KeypadModifier)) {
        QListView::keyPressEvent(event);
        return;
    }
    event->accept();
    const QModelIndex target = moveCursor(*action, event->modifiers());
    if (!target.isValid())
        return;
    selectionModel()->setCurrentIndex(target, QItemSelectionModel::NoUpdate);
    m_timeline->m_keyboardRow = true;
    m_timeline->setHoveredRow(target.row());
    scrollTo(target);
}

bool TimelineListView::focusNextPrevChild(bool next)
{
    if (next && hasFocus()) {
        bool handled = false;
        Q_EMIT tabPressed(&handled);
        if (handled)
            return true;
    }
    return QListView::focusNextPrevChild(next);
}

void TimelineListView::focusInEvent(QFocusEvent* event)
{
    QListView::focusInEvent(event);
    // Tabbing in starts on the row already active, else on the newest snapshot.
    const bool byKeyboard = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason
        || event->reason() == Qt::ShortcutFocusReason;
    if (byKeyboard && m_timeline->hoveredRow() < 0) {
        m_timeline->m_keyboardRow = true;
        const QModelIndex first = m_timeline->keyboardTarget(TimelineView::KeyMove::home);
        if (first.isValid()) {
            selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
            m_timeline->setHoveredRow(first.row());
        }
    }
    viewport()->update();
}

void TimelineListView::focusOutEvent(QFocusEvent* event)
{
    QListView::focusOutEvent(event);
    viewport()->update();
}

bool TimelineListView::viewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseMove:
        Q_EMIT pointerMoved(static_cast<QMouseEvent*>(event)->position().toPoint());
        break;
    case QEvent::Leave:
        Q_EMIT pointerLeft();
        break;
    default:
        break;
    }
    return QListView::viewportEvent(event);
}

void TimelineListView::resizeEvent(QResizeEvent* event)
{
    QListView::resizeEvent(event);
    if (event->size().width() != event->oldSize().width())
        Q_EMIT widthChanged();
}

QRect TimelineListView::visualRect(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != model() || !m_timeline->hasRowTops())
        return {};
    const qreal top = m_timeline->rowTop(index.row());
    const qreal bottom = m_timeline->rowTop(index.row() + 1);
    return QRect(0, qRound(top) - verticalOffset(), viewport()->width(), qRound(bottom) - qRound(top));
}

QModelIndex TimelineListView::indexAt(const QPoint& point) const
{
    if (!m_timeline->hasRowTops() || point.x() < 0 || point.x() >= viewport()->width())
        return {};
    const int row = m_timeline->rowAt(point.y() + verticalOffset());
    return row >= 0 ? model()->index(row, 0, rootIndex()) : QModelIndex();
}

void TimelineListView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    const QRect rect = visualRect(index);
    if (rect.isEmpty())
        return;
    const QRect area = viewport()->rect();
    if (hint == EnsureVisible && area.contains(rect)) {
        viewport()->update(rect);
        return;
    }
    const bool above = hint == EnsureVisible && rect.top() < area.top();
    const bool below = hint == EnsureVisible && rect.bottom() > area.bottom();
    int value = verticalScrollBar()->value();
    if (hint == PositionAtTop || above)
        value += rect.top();
    else if (hint == PositionAtBottom || below)
        value += std::min(rect.top(), rect.bottom() - area.height() + 1);
    else if (hint == PositionAtCenter)
        value += rect.top() - (area.height() - rect.height()) / 2;
    verticalScrollBar()->setValue(value);
}

void TimelineListView::doItemsLayout()
{
    // The timeline keeps the row tops; only the scroll range and the row widgets follow.
    if (m_rowsBelowOnly)
        return; // the timeline places the rows and paints what changed
    QAbstractItemView::doItemsLayout();
}

void TimelineListView::followRowsBelow(int top)
{
    // The layout the inserted rows asked for is done now, without painting every row again.
    m_rowsBelowOnly = true;
    executeDelayedItemsLayout();
    m_rowsBelowOnly = false;
    updateGeometries();
    top = std::max(0, top);
    if (top < viewport()->height())
        viewport()->update(QRect(0, top, viewport()->width(), viewport()->height() - top));
}

void TimelineListView::rowsInserted(const QModelIndex& parent, int start, int end)
{
    // The new rows have no tops yet: the timeline places them and paints what moved once it has laid them out,
    // right after, rather than the whole list being painted again here.
    m_rowsBelowOnly = true;
    QListView::rowsInserted(parent, start, end);
    m_rowsBelowOnly = false;
}

void TimelineListView::updateGeometries()
{
    const int height = viewport()->height();
    // Between a change of the rows and their new tops nothing is placed: the scroll range stays, and so do the
    // place shown and the row widgets (a row widget without a place would be hidden and lose the focus).
    if (!m_timeline->hasRowTops())
        return;
    const int content = qRound(m_timeline->rowTop(model()->rowCount()));
    verticalScrollBar()->setRange(0, std::max(0, content - height));
    verticalScrollBar()->setPageStep(height);
    horizontalScrollBar()->setRange(0, 0);
    QAbstractItemView::updateGeometries();
}

void TimelineListView::scrollContentsBy(int dx, int dy)
{
    scrollDirtyRegion(dx, dy);
    viewport()->scroll(dx, dy);
}

int TimelineListView::verticalOffset() const
{
    return verticalScrollBar()->value();
}

void TimelineListView::paintEvent(QPaintEvent* event)
{
    if (!model() || !m_timeline->hasRowTops())
        return;
    QPainter painter(viewport());
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QRect area = event->rect();
    // The parts painted may lie far apart (a row and a button that left the top): rows that reach none are skipped.
    const QMargins reach = TimelineView::rowReach().toMargins() + QMargins(1, 1, 1, 1);
    const int count = model()->rowCount(rootIndex());
    const int first = m_timeline->rowAt(area.top() - reach.bottom() + verticalOffset());
    for (int row = std::max(0, first); first >= 0 && row < count; ++row) {
        const QModelIndex index = model()->index(row, 0, rootIndex());
        option.rect = visualRect(index);
        if (option.rect.top() - reach.top() > area.bottom())
            break;
        // A row that paints nothing beyond its rectangle is painted only where the region meets it.
        const QRect painted = m_timeline->rowReach(row).isNull() ? option.rect : option.rect.marginsAdded(reach);
        if (option.rect.isEmpty() || !event->region().intersects(painted))
            continue;
        itemDelegateForIndex(index)->paint(&painter, option, index);
    }
    m_timeline->rowsPainted();
}
