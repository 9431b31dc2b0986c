#include "screens/project/TimelineView.h"

#include "design/ChipButton.h"
#include "design/GitTooltip.h"
#include "design/Typography.h"
#include "monitoring/FolderWatcher.h"

#include <QHBoxLayout>
#include <QScrollBar>
#include <cmath>

void TimelineView::relayoutRows(qsizetype from)
{
    const QList<TimelineItem>& items = m_model->items();
    // Rows above `from` stand where they stood: their tops and places are kept.
    from = std::clamp<qsizetype>(from, 0, items.size());
    if (m_tops.size() < from)
        from = 0;
    m_tops.resize(from);
    // A page appended lets the list grow by itself: room for just the rows would copy it whole for each page.
    if (from == 0)
        m_tops.reserve(items.size() + 1);
    // Places by row of the layout, written afresh: the snapshots kept above `from` at their tops, rows not shown
    // not placed.
    QList<qreal>& tops = m_positions.tops;
    tops.resize(m_model->layout().size());
    std::fill(tops.begin(), tops.end(), qQNaN());
    for (qsizetype i = 0; i < from; ++i)
        if (items[i].kind == TimelineItem::Kind::commit)
            tops[items[i].index] = m_tops[i];
    qreal y = from > 0 ? m_tops[from - 1] + m_delegate->restHeight(items[from - 1]) : 0;
    bool closed = false;
    for (qsizetype i = from; i < items.size(); ++i) {
        const TimelineItem& item = items[i];
        m_tops.append(y);
        if (item.kind == TimelineItem::Kind::commit)
            tops[item.index] = y;
        else if (item.kind == TimelineItem::Kind::projectStarted) {
            m_positions.projectStarted = y + 8;
            closed = true;
        }
        y += m_delegate->restHeight(item);
    }
    if (!closed)
        m_positions.projectStarted.reset();
    m_tops.append(y);
    drawRestLines(from);
}

void TimelineView::drawRestLines(qsizetype from)
{
    TimelineGraphInput input;
    input.hasMoreCommits = m_model->inputs().hasMoreCommits;
    // Without the closing card the spine runs on to the end of the rows.
    input.canvasHeight = m_positions.projectStarted ? m_tops.last() : m_tops.last() - 20;
    // A page appended below adds its own lines: the rows above stand where they stood.
    const std::optional<LaneLayout::Appended>& appended = m_model->appendedRows();
    if (from > 0 && appended)
        m_restLines.extend(m_model->layout(), m_model->kinds(), m_positions, input, appended->firstNew,
                           appended->changed);
    else
        m_restLines.build(m_model->layout(), m_model->kinds(), m_positions, input);
    m_restGraph = m_restLines.geometry();
    // A page with a lane more moves the text of every row.
    const bool below = from > 0 && appended && m_model->spineWidth() == m_laidOutSpine;
    m_grownRow = -1;
    m_growth = 0;
    m_laidOutSpine = m_model->spineWidth();
    if (!below) {
        measureActiveRow();
        return;
    }
    // Only the rows from `from` on are painted again, and the last snapshot above them, whose lines run on into
    // them; the model names any other row above whose lines changed (dataChanged).
    measureActiveRow(false);
    const QList<TimelineItem>& items = m_model->items();
    qsizetype first = from - 1;
    while (first > 0 && items[first].kind != TimelineItem::Kind::commit)
        --first;
    const qreal top = rowTop(int(first)) - m_list->verticalScrollBar()->value() - rowReach().top();
    m_list->followRowsBelow(int(std::floor(top)));
}

void TimelineView::putRowsAside()
{
    // Their storage is written over by the rows that come now. The lines are drawn again either way, in the room
    // they have: room for a second set would be fresh memory to write at the first keystroke.
    std::swap(m_asideRows.tops, m_tops);
    std::swap(m_asideRows.positions, m_positions);
}

bool TimelineView::takeRowsBack()
{
    if (m_asideRows.tops.size() != m_model->rowCount() + 1
        || m_asideRows.positions.tops.size() != m_model->layout().size())
        return false;
    std::swap(m_asideRows.tops, m_tops);
    std::swap(m_asideRows.positions, m_positions);
    drawRestLines(0);
    return true;
}

void TimelineView::measureActiveRow(bool repaintAll)
{
    if (!hasRowTops()) {
        relayoutRows();
        return;
    }
    const int row = hoveredRow();
    const qreal width = m_list->viewport()->width();
    const qreal growth = row >= 0 ? m_delegate->rowHeight(row, width) - (m_tops[row + 1] - m_tops[row]) : 0;
    m_grownRow = growth != 0 ? row : -1;
    m_growth = m_grownRow >= 0 ? growth : 0;
    // Each row's lines bend within the row, so the lines below the active row move down with it as a whole.
    m_graph = m_grownRow >= 0 ? shiftedGraphGeometry(m_restGraph, m_tops[m_grownRow + 1], m_growth) : m_restGraph;
    // The list's own row rectangles and scroll range follow before anything paints, so no row draws over the next.
    if (repaintAll) {
        m_list->doItemsLayout();
        m_list->viewport()->update();
    } else {
        m_list->followRowTops();
    }
}

qreal TimelineView::rowTop(int row) const
{
    if (row < 0 || row >= m_tops.size())
        return 0;
    return m_tops[row] + (m_grownRow >= 0 && row > m_grownRow ? m_growth : 0);
}

int TimelineView::rowAt(qreal y) const
{
    if (m_tops.size() < 2 || y >= rowTop(int(m_tops.size()) - 1))
        return -1;
    if (y < 0)
        return 0;
    // Below the grown row the rows stand m_growth lower than at rest.
    if (m_grownRow >= 0 && y >= rowTop(m_grownRow + 1))
        y -= m_growth;
    else if (m_grownRow >= 0 && y >= m_tops[m_grownRow])
        return m_grownRow;
    return int(std::upper_bound(m_tops.cbegin(), m_tops.cend() - 1, y) - m_tops.cbegin()) - 1;
}

QModelIndex TimelineView::keyboardTarget(KeyMove move) const
{
    // A move down can reach rows still to come: they come now.
    if (m_model->isFinishing() && (move == KeyMove::down || move == KeyMove::pageDown || move == KeyMove::end))
        m_model->finish();
    const int count = m_model->rowCount();
    const auto isStop = [this](int row) {
        const TimelineItem& item = m_model->item(row);
        return item.kind == TimelineItem::Kind::commit && !item.row().isTossedStub;
    };
    const auto scan = [&](int start, int step) {
        for (int row = start; row >= 0 && row < count; row += step)
            if (isStop(row))
                return row;
        return -1;
    };
    int from = hoveredRow();
    if (from < 0 && m_list->currentIndex().isValid() && isStop(m_list->currentIndex().row()))
        from = m_list->currentIndex().row();
    int target = -1;
    switch (move) {
    case KeyMove::up:
        target = from < 0 ? scan(0, 1) : scan(from - 1, -1);
        break;
    case KeyMove::down:
        target = from < 0 ? scan(0, 1) : scan(from + 1, 1);
        break;
    case KeyMove::home:
        target = scan(0, 1);
        break;
    case KeyMove::end:
        target = scan(count - 1, -1);
        break;
    case KeyMove::pageUp:
    case KeyMove::pageDown: {
        if (from < 0 || !hasRowTops()) {
            target = scan(0, 1);
            break;
        }
        const bool up = move == KeyMove::pageUp;
        const qreal page = m_list->viewport()->height();
        const qreal y = rowTop(from) + (up ? -page : page);
        int row = rowAt(y);
        row = row < 0 ? count - 1 : std::clamp(row, 0, count - 1);
        target = up ? scan(row, -1) : scan(row, 1);
        if (target < 0)
            target = up ? scan(row, 1) : scan(row, -1);
        break;
    }
    }
    if (target < 0)
        target = from;
    return target >= 0 ? m_model->index(target) : QModelIndex();
}

void TimelineView::ensureLoadMoreButton()
{
    const QList<TimelineItem>& items = m_model->items();
    // It stands among the last items.
    for (qsizetype i = items.size() - 1; i >= 0; --i) {
        if (items[i].kind != TimelineItem::Kind::loadMore)
            continue;
        const QModelIndex index = m_model->index(int(i));
        if (m_list->indexWidget(index))
            return;
        auto* holder = new QWidget;
        auto* row = new QHBoxLayout(holder);
        row->setContentsMargins(int(TimelineDelegate::sidePadding + m_model->spineWidth()), 12,
                                int(TimelineDelegate::sidePadding), 12);
        row->addStretch(1);
        auto* button = new ChipButton(QStringLiteral("clock.arrow.circlepath"), 12, QStringLiteral("Load earlier saves"),
                                      Typography::captionSemibold, holder);
        button->setObjectName(QStringLiteral("loadEarlierSaves"));
        button->setLook({.fill = Palette::accentSubtle, .symbol = Palette::accent, .text = Palette::accent});
        button->setShape(12, 0, 11);
        // 16 points round the label, less the point the chip keeps after its text.
        button->setPlacement(0, 6, {16, 10, 15, 10});
        row->addWidget(button);
        row->addStretch(1);
        GitTooltip::attach(button, QStringLiteral("git log"), QStringLiteral("Load more history from your timeline"),
                           m_context.hints, m_context.settings);
        connect(button, &QAbstractButton::clicked, this, [this] {
            if (m_context.folderWatcher)
                m_context.folderWatcher->loadMoreCommits();
        });
        m_list->setIndexWidget(index, holder);
        return;
    }
}

void TimelineView::readAheadWhenNear()
{
    FolderWatcher* watcher = m_context.folderWatcher;
    if (!watcher || !watcher->hasMoreCommits() || !isVisible())
        return;
    const QList<TimelineItem>& items = m_model->items();
    for (qsizetype i = items.size() - 1; i >= 0; --i) {
        if (items[i].kind != TimelineItem::Kind::loadMore)
            continue;
        const QRect rect = m_list->visualRect(m_model->index(int(i)));
        if (rect.isValid() && rect.top() < 2 * m_list->viewport()->height())
            watcher->readAheadCommits();
        return;
    }
}
