#pragma once
#include <QListView>

class TimelineView;

// The list of the timeline: tracks which snapshot row the pointer is over, and moves the current row from
// snapshot to snapshot with the keyboard (Up, Down, Page Up, Page Down, Home, End). Its rows stand where the
// timeline's row tops put them, so a row that grows moves the rows below without laying out the list again.
class TimelineListView : public QListView {
    Q_OBJECT
public:
    explicit TimelineListView(TimelineView* timeline, QWidget* parent = nullptr);

    QRect visualRect(const QModelIndex& index) const override;
    QModelIndex indexAt(const QPoint& point) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    void doItemsLayout() override;
    // The scroll range follows the timeline's row tops without painting the rows again.
    void followRowTops() { updateGeometries(); }
    // The rows changed from viewport line `top` down (a page added below the rows shown): the list follows the row
    // tops and only that part is painted again.
    void followRowsBelow(int top);

Q_SIGNALS:
    void pointerMoved(QPoint viewportPos);
    void pointerLeft();
    void widthChanged();
    // Tab was pressed on the list: the current row's buttons take the focus when it has any.
    void tabPressed(bool* handled);

protected:
    bool viewportEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    int horizontalOffset() const override { return 0; }
    int verticalOffset() const override;
    void setSelection(const QRect&, QItemSelectionModel::SelectionFlags) override {}
    QRegion visualRegionForSelection(const QItemSelection&) const override { return {}; }
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    TimelineView* m_timeline;
    bool m_rowsBelowOnly = false;
};
