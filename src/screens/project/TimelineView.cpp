/*
 * Stacks the title row, search bar, refresh strip, state panel and commit list in one column, and
 * keeps them in step with the model and the folder watcher. Watcher signals reach the model as
 * edits of the log it follows or through pullInputs, which hands over the remaining inputs
 * together; the model's rebuilt signal then brings the row layout, current row and hover overlay
 * up to date. Searches go through filterModel, which sets how many rows are needed at once before
 * the filter itself. What is visible is decided in refreshState from the model's contents, so it
 * has to run after the model has changed.
 */
#include "screens/project/TimelineView.h"

#include "design/Icons.h"
#include "design/SheetParts.h"
#include "design/TokenLabel.h"
#include "design/Typography.h"
#include "monitoring/FolderWatcher.h"
#include "platform/MemoryTouch.h"
#include "projects/AppSettings.h"
#include "screens/project/TimelineBars.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QVBoxLayout>

TimelineView::TimelineView(AppContext& context, Project project, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
    , m_project(std::move(project))
    , m_model(new TimelineModel(this))
    , m_delegate(new TimelineDelegate(this))
{
    setObjectName(QStringLiteral("timeline"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    column->addWidget(buildTitleRow());

    m_searchBar = new TimelineSearchBar;
    // Hidden explicitly, so that showing the view does not show the bar along with it.
    m_searchBar->setVisible(false);
    column->addWidget(m_searchBar);
    connect(m_searchBar, &TimelineSearchBar::textEdited, this, &TimelineView::setSearchText);
    connect(m_searchBar, &TimelineSearchBar::filterChosen, this, &TimelineView::setActiveFilter);

    // The holder carries the side margins, so hiding it takes strip and margins away together.
    m_refreshHolder = new QWidget;
    auto* refresh = new QHBoxLayout(m_refreshHolder);
    refresh->setContentsMargins(28, 0, 28, 0);
    m_refreshBar = new TimelineRefreshBar;
    refresh->addWidget(m_refreshBar);
    m_refreshHolder->setVisible(false);
    column->addWidget(m_refreshHolder);

    m_state = new TimelineStatePanel(context.settings);
    column->addWidget(m_state);
    m_list = new TimelineListView(this);
    // "Load earlier saves" goes with the last page: the focus it had stays in the list (connected before the
    // list, which hides the row's widget first).
    const auto keepFocus = [this](int first, int last) {
        QWidget* focused = QApplication::focusWidget();
        if (!focused || !m_list->viewport()->isAncestorOf(focused))
            return;
        for (int row = first; row <= last; ++row) {
            // Null for rows that are painted by the delegate and have no widget of their own.
            QWidget* holder = m_list->indexWidget(m_model->index(row));
            if (holder && holder->isAncestorOf(focused)) {
                m_list->setFocus(Qt::OtherFocusReason);
                return;
            }
        }
    };
    connect(m_model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [keepFocus](const QModelIndex&, int first, int last) { keepFocus(first, last); });
    // An empty model gives a last row of -1, and the loop over the rows does not run.
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this,
            [this, keepFocus] { keepFocus(0, m_model->rowCount() - 1); });
    m_list->setModel(m_model);
    // A child of the viewport: it is clipped to the rows' area and placed in the viewport's
    // coordinates.
    m_overlay = new QWidget(m_list->viewport());
    m_overlay->setObjectName(QStringLiteral("timelineRowActions"));
    m_overlay->hide();
    m_list->setItemDelegate(m_delegate);
    column->addWidget(m_list, 1);
    // With the list shown, its stretch of 1 takes the spare height. With the list hidden, this
    // spacer can take it, so that the widgets above stay at the top.
    column->addStretch(0);

    {
        // The hover buttons' heights, measured on real buttons.
        StyledButton idea(ButtonStyle::ideaKeep, QStringLiteral("Keep"));
        idea.setSymbol(QStringLiteral("checkmark"));
        StyledButton action(ButtonStyle::smallSecondary, QStringLiteral("Peek"));
        action.setSymbol(QStringLiteral("eye"));
        m_delegate->setButtonHeights(idea.sizeHint().height(), action.sizeHint().height());
    }

    // After setModel, which gives the list the selection model connected to here. The watcher
    // comes last, because following it refreshes the state at once and that touches the widgets
    // made above.
    followModelAndList();
    followWatcher();
}

// Puts the list's current index back on the commit in m_currentId after the rows changed. When a
// search hides that commit the id is left alone, so a later rebuild can find its row again.
void TimelineView::keepCurrentRow()
{
    const int row = m_currentId.isEmpty() ? -1 : m_model->rowOf(m_currentId);
    if (row < 0 || m_list->currentIndex().row() == row)
        return;
    // Where it stands, without scrolling to it.
    const bool autoScroll = m_list->hasAutoScroll();
    m_list->setAutoScroll(false);
    // NoUpdate moves the current index without touching the selection. The currentChanged this
    // causes writes the same id back.
    m_list->selectionModel()->setCurrentIndex(m_model->index(row), QItemSelectionModel::NoUpdate);
    m_list->setAutoScroll(autoScroll);
}

QWidget* TimelineView::buildTitleRow()
{
    m_titleRow = new QWidget;
    m_titleRow->setObjectName(QStringLiteral("timelineTitleRow"));
    auto* title = new QHBoxLayout(m_titleRow);
    title->setContentsMargins(28, 16, 28, 8);
    auto* word = new TokenLabel(QStringLiteral("Timeline"), Palette::textTertiary, Typography::captionSemibold);
    word->setObjectName(QStringLiteral("timelineTitle"));
    title->addWidget(word);
    title->addStretch(1);
    m_toggleButton = new PlainButton(QStringLiteral("Search"), Typography::caption, Palette::textTertiary, m_titleRow);
    m_toggleButton->setObjectName(QStringLiteral("timelineSearchToggle"));
    m_toggleButton->setSymbol(QStringLiteral("magnifyingglass"), 11, 4);
    {
        // As wide as the wider of "Search" and "Close", so that nothing moves when it turns, and 1 point higher
        // and lower than its text.
        const QFontMetrics metrics(Typography::caption.font());
        const int words = std::max(metrics.horizontalAdvance(QStringLiteral("Search")),
                                   metrics.horizontalAdvance(QStringLiteral("Close")));
        // The hint fits the text now set, so the width grows by the difference to the wider word,
        // plus 1. With "Search" 40 wide and "Close" 34, words is 40 and the button gains 1; were
        // "Close" 46 wide, it would gain 7.
        m_toggleButton->setFixedSize(m_toggleButton->sizeHint()
                                     + QSize(words - metrics.horizontalAdvance(m_toggleButton->text()) + 1, 2));
    }
    title->addWidget(m_toggleButton);
    connect(m_toggleButton, &QAbstractButton::clicked, this, [this] { toggleSearch(); });
    return m_titleRow;
}

void TimelineView::followModelAndList()
{
    // The keyboard's current snapshot stays current while the rows change, and becomes current again when a
    // search that hid it is changed or cleared.
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        // An invalid index or a row of another kind leaves the id as it was; clearing it here
        // would lose the commit that keepCurrentRow looks for.
        if (current.isValid() && m_model->item(current.row()).kind == TimelineItem::Kind::commit)
            m_currentId = m_model->item(current.row()).row().id;
    });
    connect(m_model, &TimelineModel::rebuilt, this, [this] {
        m_hoverPrepared = false;
        // A search coming in force puts the full list's row layout aside before the search's rows
        // are laid out. When the search ends that layout is taken back, or worked out anew if it
        // can't be. Other changes pass on the first row that moved.
        switch (m_model->allRowsChange()) {
        case TimelineModel::AllRows::keptAside:
            putRowsAside();
            relayoutRows();
            break;
        case TimelineModel::AllRows::shownAgain:
            if (!takeRowsBack())
                relayoutRows();
            break;
        case TimelineModel::AllRows::none:
            relayoutRows(m_model->firstMovedRow());
            break;
        }
        keepCurrentRow();
        ensureLoadMoreButton();
        checkReadAheadSoon();
        // A hovered commit that has left the rows ends the hover. Otherwise the overlay is built
        // again, as its row may have moved or changed.
        if (!m_hoveredId.isEmpty() && hoveredRow() < 0)
            setHoveredRow(-1);
        else
            rebuildOverlay();
    });
    connect(m_list, &TimelineListView::pointerMoved, this, &TimelineView::pointerMoved);
    connect(m_list, &TimelineListView::pointerLeft, this, [this] {
        const QPoint local = m_list->viewport()->mapFromGlobal(QCursor::pos());
        if (focusInOverlay() || (m_keyboardRow && m_list->hasFocus()))
            return; // the keyboard keeps its row
        // A pointer over the shown overlay is still inside the viewport, so the row keeps its
        // hover and its buttons don't vanish under the pointer.
        if (m_overlay->isHidden() || !m_list->viewport()->rect().contains(local))
            setHoveredRow(-1);
    });
    connect(m_list, &TimelineListView::tabPressed, this, [this](bool* handled) {
        // With no buttons shown, handled is left untouched and Tab does what it would do
        // otherwise.
        if (!m_shownButtons.isEmpty()) {
            m_shownButtons.first()->setFocus(Qt::TabFocusReason);
            *handled = true;
        }
    });
    connect(m_list, &TimelineListView::widthChanged, this, [this] {
        // Heights follow the width: the list's own row rectangles are laid out again with them.
        relayoutRows();
        placeOverlay();
    });
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        placeOverlay();
        checkReadAheadSoon();
    });
    // Rows added below change the range without moving the value, so both signals are needed.
    connect(m_list->verticalScrollBar(), &QScrollBar::rangeChanged, this, &TimelineView::checkReadAheadSoon);
    // A frame on: the git run of a read ahead begun with a page landing or a scroll would share the processor with
    // that frame.
    m_readAheadCheck.setSingleShot(true);
    m_readAheadCheck.setInterval(16);
    connect(&m_readAheadCheck, &QTimer::timeout, this, &TimelineView::readAheadWhenNear);
    if (m_context.settings) {
        // Other labels, or the Explain button coming and going, wrap the active row's buttons differently.
        const auto relabel = [this] {
            measureActiveRow();
            rebuildOverlay();
            m_list->viewport()->update();
        };
        connect(m_context.settings, &AppSettings::namingStyleChanged, this, relabel);
        connect(m_context.settings, &AppSettings::apiKeyChanged, this, relabel);
    }
}

NamingStyle TimelineView::namingStyle() const
{
    return namingStyleOf(m_context.settings);
}

// Starting a running timer would begin its 16 ms again. With calls at 0, 10 and 20 ms the check
// runs at 16 and again at 36; restarted each time, it would first run at 36, and not at all during
// a long scroll.
void TimelineView::checkReadAheadSoon()
{
    // Not put off again while the list keeps moving.
    if (!m_readAheadCheck.isActive())
        m_readAheadCheck.start();
}

void TimelineView::followWatcher()
{
    FolderWatcher* watcher = m_context.folderWatcher;
    if (!watcher) {
        refreshState(false, false);
        return;
    }
    // The log is read from the watcher's own list and followed row by row; the rest is read again on each change.
    m_model->followLog(&watcher->commitLog());
    // The model reads the watcher's own list, so it must let go of it when the watcher goes.
    // Nothing is read from the watcher here, as its own part is already destroyed when this signal
    // comes.
    connect(watcher, &QObject::destroyed, this, [this] {
        m_model->followLog(nullptr);
        m_model->setInputs({});
    });
    connect(watcher, &FolderWatcher::commitLogReset, this, [this, watcher] {
        m_model->followLog(&watcher->commitLog());
        pullInputs();
    });
    // The first entries to arrive turn the empty panel into the list, hence the state is refreshed
    // after the insertion.
    connect(watcher, &FolderWatcher::commitsInserted, this, [this, watcher](int first, int count) {
        m_model->insertLogEntries(watcher->commitLog(), first, count);
        refreshState(watcher->isLoading(), watcher->isRefreshing());
    });
    connect(watcher, &FolderWatcher::commitsChanged, this, [this, watcher](int first, int last) {
        m_model->changeLogEntries(watcher->commitLog(), first, last);
    });
    // The signals in one such list must have the same signature, because a single member pointer
    // type is deduced for all of them.
    for (auto signal : {&FolderWatcher::tagsChanged, &FolderWatcher::branchListChanged,
                        &FolderWatcher::currentBranchChanged, &FolderWatcher::hasMoreCommitsChanged})
        connect(watcher, signal, this, &TimelineView::pullInputs);
    for (auto signal : {&FolderWatcher::isLoadingChanged, &FolderWatcher::isRefreshingChanged})
        connect(watcher, signal, this, [this, watcher] { refreshState(watcher->isLoading(), watcher->isRefreshing()); });
    for (auto signal : {&FolderWatcher::isLoadingChanged, &FolderWatcher::isPausedChanged,
                        &FolderWatcher::commitLogChanged})
        connect(watcher, signal, this, &TimelineView::checkReadAheadSoon);
    // The signals tell of changes only; what the watcher holds already is read here.
    pullInputs();
}

// Builds the inputs from scratch each time. The tossed ideas and the synced flag come from the
// view and not the watcher, so they have to be filled in here, or each pull would reset them.
void TimelineView::pullInputs()
{
    FolderWatcher* watcher = m_context.folderWatcher;
    if (!watcher)
        return;
    TimelineInputs inputs; // the log is read from the watcher's list
    inputs.tags = watcher->tags();
    inputs.branches = watcher->branchList();
    inputs.tossedIdeas = m_tossed;
    inputs.currentBranch = watcher->currentBranch();
    inputs.hasMoreCommits = watcher->hasMoreCommits();
    inputs.isSynced = m_project.isSynced;
    m_model->setInputs(std::move(inputs));
    refreshState(watcher->isLoading(), watcher->isRefreshing());
}

void TimelineView::showInputs(TimelineInputs inputs, bool isLoading, bool isRefreshing)
{
    // Copied before the inputs are moved into the model; a later pullInputs hands the ideas over
    // again.
    m_tossed = inputs.tossedIdeas;
    m_model->setInputs(std::move(inputs));
    refreshState(isLoading, isRefreshing);
}

// Loading goes before an empty log, and that before a search without matches; the list shows when
// none of them holds. With 200 commits and no match, the list gives way to the panel, but the
// title row stays, so that the search can still be closed.
void TimelineView::refreshState(bool isLoading, bool isRefreshing)
{
    const bool hasLog = !m_model->log().isEmpty();
    m_titleRow->setVisible(hasLog);
    m_toggleButton->setText(m_searchOpen ? QStringLiteral("Close") : QStringLiteral("Search"));
    m_toggleButton->setColor(m_searchOpen ? Palette::info : Palette::textTertiary);
    m_searchBar->setVisible(m_searchOpen);
    showRefreshStrip(isRefreshing);
    // No matches is never a passing state of a search done in turns: the first turn stops only
    // with enough matches or at the end of the log.
    const bool noMatch = hasLog && m_model->isFiltering() && m_model->matchCount() == 0;
    if (isLoading)
        m_state->setMode(TimelineStatePanel::Mode::loading);
    else if (!hasLog)
        m_state->setMode(TimelineStatePanel::Mode::empty);
    else if (noMatch)
        m_state->setMode(TimelineStatePanel::Mode::noMatch);
    const bool rows = !isLoading && hasLog && !noMatch;
    m_state->setVisible(!rows);
    m_list->setVisible(rows);
    // Kept for callers that change just the search and pass the same flags again.
    m_loading = isLoading;
    m_refreshing = isRefreshing;
}

void TimelineView::showRefreshStrip(bool shown)
{
    // Nothing to do when the strip already is as asked. isHidden is used since isVisible would
    // also be false while the view itself is not on screen.
    if (m_refreshHolder->isHidden() != shown)
        return;
    // Rows scrolled away from the top stay where they stand on the screen while the strip above them comes or
    // goes: the list scrolls by as much as it moved.
    QScrollBar* bar = m_list->verticalScrollBar();
    const bool follow = m_list->isVisible() && bar->value() > 0;
    const int top = m_list->mapTo(this, QPoint()).y();
    m_refreshHolder->setVisible(shown);
    if (!follow)
        return;
    // Without this the list would still report its old position, and the difference below would be
    // 0.
    layout()->activate();
    // With the list's top going from 40 to 70 and the bar at 300, the value becomes 330; when the
    // strip goes, it returns to 300.
    bar->setValue(bar->value() + m_list->mapTo(this, QPoint()).y() - top);
}

void TimelineView::setProject(const Project& project)
{
    // Stored first, because pullInputs reads the synced flag from it.
    m_project = project;
    if (m_context.folderWatcher) {
        pullInputs();
    } else {
        TimelineInputs inputs = m_model->inputs();
        inputs.isSynced = project.isSynced;
        m_model->setInputs(std::move(inputs));
    }
    m_list->viewport()->update();
}

void TimelineView::setTossedIdeas(QList<TossedIdea> ideas)
{
    // Kept here as well, so that the next pullInputs does not drop the ideas.
    m_tossed = std::move(ideas);
    TimelineInputs inputs = m_model->inputs();
    inputs.tossedIdeas = m_tossed;
    m_model->setInputs(std::move(inputs));
}

void TimelineView::setSearchOpen(bool open)
{
    const bool changed = open != m_searchOpen;
    m_searchOpen = open;
    if (!open) {
        m_searchBar->setText(QString());
        m_searchBar->setFilter(CommitTypeFilter::all);
        // Text and type are cleared in one call, as clearing them one after the other could
        // rebuild the rows twice. It comes before refreshState, which judges the matches by the
        // new rows.
        filterModel(CommitTypeFilter::all, QString());
    }
    refreshState(m_loading, m_refreshing);
    if (changed && open) {
        m_model->startWarmingSearch();
        // Lets one chain of warming turns run at a time: opening again while a turn is still
        // queued doesn't add a second.
        if (!std::exchange(m_warming, true))
            QTimer::singleShot(0, this, &TimelineView::warmSearch);
    }
    if (changed)
        Q_EMIT searchToggled(open);
}

// Warms for about 1 ms a turn and queues itself again, so that input and painting get their share
// between turns. Closing the search ends the chain at its next turn.
void TimelineView::warmSearch()
{
    if (m_searchOpen && m_model->warmSearchStep(1'000'000)) {
        QTimer::singleShot(0, this, &TimelineView::warmSearch);
        return;
    }
    if (m_searchOpen) {
        // What a keystroke's rows write: their tops and places, and the room the rows shown now are put aside in
        // (written once, so that the first keystroke finds it mapped).
        MemoryTouch::touch(m_tops);
        MemoryTouch::touch(m_positions.tops);
        m_restLines.prepareRoom(m_model->layout().size());
        // While a search is in force the rows put aside are the full list's, needed when it ends,
        // and must not be cleared.
        if (!m_model->isFiltering()) {
            for (auto [aside, shown] : {std::pair{&m_asideRows.tops, &m_tops},
                                        std::pair{&m_asideRows.positions.tops, &m_positions.tops}}) {
                aside->clear();
                aside->reserve(shown->capacity());
                MemoryTouch::touchRoom(*aside);
            }
        }
    }
    // Reached when the warming is done and when the search was closed meanwhile, so that the next
    // opening can start a new chain.
    m_warming = false;
}

void TimelineView::toggleSearch()
{
    setSearchOpen(!m_searchOpen);
}

void TimelineView::setSearchText(const QString& text)
{
    m_searchBar->setText(text);
    filterModel(m_model->filter(), text);
    refreshState(m_loading, m_refreshing);
}

void TimelineView::setActiveFilter(CommitTypeFilter filter)
{
    m_searchBar->setFilter(filter);
    filterModel(filter, m_model->searchText());
    refreshState(m_loading, m_refreshing);
}

void TimelineView::filterModel(CommitTypeFilter filter, const QString& searchText)
{
    // Enough rows to fill the list down to two viewport heights below the scroll position, counted
    // at the shortest height a row can have. Scrolled to 300 with a viewport of 600 and a shortest
    // row of 30, that is 1500 / 30 = 50, plus 1. The added row keeps the count above 0, which the
    // model takes as no limit. It must be set before setFilter, which rebuilds the rows with it.
    const qreal below = m_list->verticalScrollBar()->value() + 2 * m_list->viewport()->height();
    m_model->setRowsAtOnce(qsizetype(std::ceil(below / m_delegate->shortestRowHeight())) + 1);
    m_model->setFilter(filter, searchText);
}
