#include "screens/project/TimelineView.h"

#include "design/ClickArea.h"
#include "design/GitTooltip.h"
#include "design/Motion.h"
#include "design/MotionValue.h"
#include "design/Shadows.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QScrollBar>
#include <QSet>
#include <QTimer>
#include <QVariantAnimation>
#include <cmath>

void TimelineView::pointerMoved(QPoint pos)
{
    if (focusInOverlay())
        return; // the keyboard is on the row's buttons
    m_keyboardRow = false;
    const QModelIndex index = m_list->indexAt(pos);
    int row = -1;
    if (index.isValid()) {
        const TimelineItem& item = m_model->item(index.row());
        if (item.kind == TimelineItem::Kind::commit && !item.row().isTossedStub)
            row = index.row();
    }
    setHoveredRow(row);
}

int TimelineView::hoveredRow() const
{
    if (m_hoveredId.isEmpty())
        return -1;
    if (m_hoveredRow >= 0 && m_hoveredRow < m_model->rowCount()) {
        const TimelineItem& item = m_model->item(m_hoveredRow);
        if (item.kind == TimelineItem::Kind::commit && item.row().id == m_hoveredId)
            return m_hoveredRow;
    }
    m_hoveredRow = m_model->rowOf(m_hoveredId);
    return m_hoveredRow;
}

void TimelineView::setHoveredRow(int row)
{
    const QString id = row >= 0 ? m_model->item(row).row().id : QString();
    if (id == m_hoveredId)
        return;
    const QString previousId = m_hoveredId;
    const int previousRow = hoveredRow();
    const qreal shiftBefore = m_grownRow >= 0 ? m_growth : 0;
    m_hoveredId = id;
    m_hoveredRow = row;
    // The row left moves out of its active look as this one moves in; any other still moving jumps to rest.
    for (auto it = m_motions.begin(); it != m_motions.end();) {
        if (it.key() == id || it.key() == previousId) {
            ++it;
            continue;
        }
        const int other = rowOfMotion(it.key(), it->row);
        delete it->dot;
        delete it->content;
        it = m_motions.erase(it);
        if (other >= 0)
            updateRows(other, other);
    }
    animateHover(previousId, previousRow, false);
    animateHover(id, row, true);
    if (!hasRowTops()) {
        measureActiveRow();
    } else {
        // Only the two rows and those between them are painted again; the rows below them, when they move, are
        // moved on the screen.
        const int first = previousRow < 0 ? row : row < 0 ? previousRow : std::min(previousRow, row);
        const int last = std::max(previousRow, row);
        const int offset = m_list->verticalScrollBar()->value();
        const int belowBefore = last >= 0 ? qRound(rowTop(last + 1)) - offset : 0;
        measureActiveRow(false);
        if (first >= 0) {
            if (shiftBefore != (m_grownRow >= 0 ? m_growth : 0))
                moveRowsBelow(belowBefore, last, offset);
            updateRows(first, last);
        }
    }
    rebuildOverlay();
}

void TimelineView::moveRowsBelow(int before, int last, int offset)
{
    QWidget* viewport = m_list->viewport();
    if (m_list->verticalScrollBar()->value() != offset) {
        // The scroll range shrank under the place shown: every row moved.
        viewport->update();
        return;
    }
    const int after = qRound(rowTop(last + 1)) - offset;
    const int top = std::max(0, std::min(before, after));
    if (after == before || top >= viewport->height())
        return;
    const QRect below(0, top, viewport->width(), viewport->height() - top);
    // In the lower half of the viewport they are painted with the rows that changed rather than moved: a move has
    // the part of the window's image not yet on the X server copied there first, moved there and copied to the
    // window, and the rows' frame waits for the server to have read the first copy.
    if (below.height() <= viewport->height() / 2) {
        viewport->update(below);
        return;
    }
    // What the move bares is painted: the strip at the bottom when they rise; when they sink, the strip above
    // them is the grown row's, painted with it.
    viewport->scroll(0, after - before, below);
}

QMarginsF TimelineView::rowReach()
{
    // An idea's shadow reaches a little beyond its row.
    static const QMarginsF reach = Shadows::extent(Shadows::cardHover) + QMarginsF(3, 3, 3, 3);
    return reach;
}

QMarginsF TimelineView::rowReach(int row) const
{
    // The keyboard's focus ring is drawn within the block: only a shadow reaches beyond the row.
    if (row < 0 || row >= m_model->rowCount())
        return rowReach();
    return TimelineDelegate::castsShadow(m_model->item(row)) ? rowReach() : QMarginsF();
}

void TimelineView::updateRows(int first, int last)
{
    QWidget* viewport = m_list->viewport();
    const int offset = m_list->verticalScrollBar()->value();
    // The rows' own edges as the list places them (whole lines), and what the rows paint beyond them.
    const qreal top = qRound(rowTop(first)) - offset - rowReach(first).top();
    const qreal bottom = qRound(rowTop(last + 1)) - offset + rowReach(last).bottom();
    if (bottom > 0 && top < viewport->height())
        viewport->update(QRect(0, int(std::floor(top)), viewport->width(), int(std::ceil(bottom - std::floor(top)))));
}

qreal TimelineView::hoverProgress(const QString& id, bool dot) const
{
    const auto motion = m_motions.constFind(id);
    if (motion != m_motions.constEnd())
        return (dot ? motion->dot : motion->content)->value();
    return !id.isEmpty() && id == m_hoveredId ? 1 : 0;
}

int TimelineView::rowOfMotion(const QString& id, int& known) const
{
    if (id == m_hoveredId)
        known = hoveredRow();
    else if (known < 0 || known >= m_model->rowCount() || m_model->item(known).kind != TimelineItem::Kind::commit
             || m_model->item(known).row().id != id)
        known = m_model->rowOf(id);
    return known;
}

void TimelineView::animateHover(const QString& id, int row, bool active)
{
    if (id.isEmpty())
        return;
    const qreal target = active ? 1 : 0;
    if (Motion::reduceMotion()) {
        if (const auto found = m_motions.constFind(id); found != m_motions.constEnd()) {
            delete found->dot;
            delete found->content;
            m_motions.remove(id);
        }
        return;
    }
    RowMotion& motion = m_motions[id];
    if (!motion.dot) {
        // Each frame of the motion paints the moving row alone.
        const auto repaint = [this, id] {
            const auto found = m_motions.find(id);
            if (const int row = found == m_motions.end() ? -1 : rowOfMotion(id, found->row); row >= 0)
                updateRows(row, row);
        };
        motion.dot = new MotionValue(1 - target, repaint, this);
        motion.content = new MotionValue(1 - target, [this, id, repaint] {
            repaint();
            if (id == m_hoveredId)
                placeOverlay(); // the buttons rise into place
        }, this);
    }
    motion.row = row;
    // The first step is painted with the pointer's own event, not a tick of the animation timer later.
    motion.dot->animateToNow(target, Motion::screen);
    motion.content->animateToNow(target, Motion::hover);
}

QWidget* TimelineView::actionOverlay() const
{
    return m_overlay->isHidden() ? nullptr : m_overlay;
}

QList<QAbstractButton*> TimelineView::hoverButtons() const
{
    QList<QAbstractButton*> buttons;
    if (!m_overlay->isHidden())
        for (StyledButton* button : m_shownButtons)
            buttons.append(button);
    for (qsizetype i = 0; i < m_shownChips && i < m_chipButtons.size(); ++i)
        buttons.append(m_chipButtons[i]);
    return buttons;
}

bool TimelineView::focusInOverlay() const
{
    const QWidget* focus = QApplication::focusWidget();
    return focus && (m_overlay->isAncestorOf(focus) || m_chipButtons.contains(focus));
}

void TimelineView::rebuildOverlay()
{
    const int row = hoveredRow();
    const TimelineItem* item = row >= 0 ? &m_model->item(row) : nullptr;

    // Chips answer the pointer on the active row; the hotspots are kept and handed to the next row.
    const int chips = item ? int(item->tags().size()) : 0;
    ensureChipButtons(chips);
    for (qsizetype i = 0; i < m_chipButtons.size(); ++i) {
        QAbstractButton* chip = m_chipButtons[i];
        if (i < chips) {
            const VersionTag& tag = item->tags()[i];
            chip->setObjectName(QStringLiteral("tag:") + tag.id);
            chip->setText(tag.name);
            chip->setAccessibleName(QStringLiteral("Version ") + tag.name);
        } else {
            chip->hide();
        }
    }
    m_shownChips = chips;

    // The action buttons are kept by name and re-labelled for the row they stand on.
    const QList<TimelineRowAction> actions = item ? rowActions(*item) : QList<TimelineRowAction>{};
    m_shownButtons.clear();
    for (const TimelineRowAction& action : actions) {
        StyledButton* button = actionButton(action);
        button->show();
        m_shownButtons.append(button);
    }
    for (StyledButton* button : std::as_const(m_actionButtons))
        if (!m_shownButtons.contains(button))
            button->hide();
    // Tab runs from the list through the buttons in their order; the chips follow.
    QWidget* before = m_list;
    for (StyledButton* button : std::as_const(m_shownButtons)) {
        QWidget::setTabOrder(before, button);
        before = button;
    }
    // Placed before they show, so that nothing is painted again where they stood before.
    placeOverlay();
    for (int i = 0; i < chips; ++i)
        showOverRows(m_chipButtons[i]);
    if (m_shownButtons.isEmpty())
        m_overlay->hide();
    else
        showOverRows(m_overlay);
}

void TimelineView::showOverRows(QWidget* widget)
{
    if (!widget->isHidden())
        return;
    widget->show();
    // A widget shown has its place painted from the window down, a pass of its own after the list's; the list paints
    // it with the rows instead, in one pass.
    QCoreApplication::removePostedEvents(widget, QEvent::UpdateLater);
    for (QWidget* child : widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        QCoreApplication::removePostedEvents(child, QEvent::UpdateLater);
    m_list->viewport()->update(widget->geometry());
}

StyledButton* TimelineView::actionButton(const TimelineRowAction& action)
{
    StyledButton*& button = m_actionButtons[action.name];
    if (!button) {
        button = new StyledButton(action.style, action.label, m_overlay);
        button->setObjectName(action.name);
        button->setFocusPolicy(Qt::TabFocus);
        button->installEventFilter(this);
        connect(button, &QAbstractButton::clicked, this, [this, name = action.name] { triggerAction(name); });
    }
    if (action.term)
        button->setTermText(*action.term, namingStyle());
    else
        button->setText(action.label);
    button->setSymbol(action.symbol);
    button->setAccessibleName(action.label);
    // The button's hint follows the row it stands on; the hint object itself is made once.
    auto* hint = button->findChild<GitTooltip*>(QString(), Qt::FindDirectChildrenOnly);
    if (!hint)
        GitTooltip::attach(button, action.git, action.description, m_context.hints, m_context.settings);
    else if (hint->gitTerm() != action.git || hint->description() != action.description)
        hint->setTexts(action.git, action.description);
    return button;
}

void TimelineView::ensureChipButtons(qsizetype count)
{
    while (m_chipButtons.size() < count) {
        // It stands over a chip the delegate paints, and draws only its focus ring.
        auto* chip = new ClickArea(4, m_list->viewport());
        chip->hide();
        chip->installEventFilter(this);
        const int index = int(m_chipButtons.size());
        connect(chip, &QAbstractButton::clicked, this, [this, index, chip] {
            const int r = hoveredRow();
            if (r >= 0 && index < m_model->item(r).tags().size())
                openTagPopover(m_model->item(r).tags()[index], chip);
        });
        m_chipButtons.append(chip);
    }
}

void TimelineView::rowsPainted()
{
    if (m_preparing || m_model->isFiltering() || m_model->items().isEmpty()
        || (m_hoverPrepared && m_model->isSearchPrepared() && m_marksPrepared == 2))
        return;
    m_preparing = true;
    QTimer::singleShot(0, this, &TimelineView::prepareTouch);
}

void TimelineView::prepareTouch()
{
    // One part a turn, so that none holds up a frame or a keystroke for long.
    if (!m_model->takeGrowthRoom()) {
        // room for the next pages, a list a turn
    } else if (!m_hoverPrepared) {
        prepareHover();
        m_hoverPrepared = true;
    } else if (!m_model->prepareSearch()) {
        // more room to take in the next turn
    } else if (m_marksPrepared < 2) {
        m_delegate->prepareMarks(m_list->viewport(), m_marksPrepared == 1);
        ++m_marksPrepared;
    } else {
        m_preparing = false;
        return;
    }
    QTimer::singleShot(0, this, &TimelineView::prepareTouch);
}

void TimelineView::prepareHover()
{
    // The hover's motion asks whether motion is reduced, and the first animation of the process sets up the
    // animation timer: both are done once here.
    if (!Motion::reduceMotion()) {
        QVariantAnimation first;
        first.setStartValue(0.0);
        first.setEndValue(1.0);
        first.setEasingCurve(Motion::hover.easing());
        first.start();
        first.stop();
    }
    // Rows of one kind, with or without undo and tags, offer the same buttons: one row of each is measured.
    QSet<int> kinds;
    qsizetype chips = 0;
    const qreal width = m_list->viewport()->width();
    for (const TimelineItem& item : m_model->items()) {
        if (item.kind != TimelineItem::Kind::commit || item.row().isTossedStub)
            continue;
        chips = std::max(chips, item.tags().size());
        const int kind =
            int(item.commitKind()) * 4 + (item.offersUndo ? 2 : 0) + (item.tags().isEmpty() ? 1 : 0);
        if (kinds.contains(kind))
            continue;
        kinds.insert(kind);
        // Buttons already made keep the labels of the row they may stand on. A new one is drawn once aside, so
        // that its symbol and label are ready when it first shows.
        for (const TimelineRowAction& action : rowActions(item)) {
            if (m_actionButtons.contains(action.name))
                continue;
            StyledButton* button = actionButton(action);
            button->hide();
            const qreal ratio = m_list->viewport()->devicePixelRatioF();
            QImage scratch(button->sizeHint() * ratio, QImage::Format_ARGB32_Premultiplied);
            scratch.setDevicePixelRatio(ratio);
            scratch.fill(Qt::transparent);
            button->resize(button->sizeHint());
            button->render(&scratch);
        }
        m_delegate->rowGeometry(item, true, width, m_model->spineWidth());
    }
    ensureChipButtons(chips);
}

bool TimelineView::eventFilter(QObject* watched, QEvent* event)
{
    // Escape leaves the row's buttons for the list.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape
        && watched->isWidgetType() && static_cast<QWidget*>(watched)->hasFocus()) {
        m_list->setFocus(Qt::OtherFocusReason);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TimelineView::placeOverlay()
{
    const int row = hoveredRow();
    if (row < 0)
        return;
    const TimelineItem& item = m_model->item(row);
    const qreal width = m_list->viewport()->width();
    const TimelineRowGeometry g = m_delegate->rowGeometry(item, true, width, m_model->spineWidth());
    const qreal top = rowTop(row) - m_list->verticalScrollBar()->value();
    for (qsizetype i = 0; i < m_shownChips && i < g.chips.size(); ++i)
        m_chipButtons[i]->setGeometry(g.chips[i].translated(0, top).toAlignedRect());
    if (!m_shownButtons.isEmpty()) {
        QRectF area = g.actions;
        if (!g.ideaActions.isEmpty())
            area = area.united(g.ideaActions);
        // The buttons rise 4 points into place as the row becomes active.
        const qreal sink = Motion::reduceMotion() ? 0 : 4 * (1 - hoverProgress(m_hoveredId));
        m_overlay->setGeometry(area.translated(0, top + sink).toAlignedRect());
        for (qsizetype i = 0; i < m_shownButtons.size() && i < g.buttons.size(); ++i)
            m_shownButtons[i]->setGeometry(g.buttons[i].translated(-area.topLeft()).toAlignedRect());
    }
}
