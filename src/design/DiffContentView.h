#pragma once
#include "git/GitRecords.h"

#include <QAbstractListModel>
#include <QFrame>
#include <QList>
#include <QStyledItemDelegate>

class QListView;

// The parsed lines of a diff as rows: at most the first 5,000, then one note row saying how many there are.
class DiffLineModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int rowCap = 5000;
    enum Role { TypeRole = Qt::UserRole + 1, IsNoteRole };

    using QAbstractListModel::QAbstractListModel;
    ~DiffLineModel() override;

    // Shares the caller's list; nothing is copied. A long list let go is freed on a worker thread. `total`: how
    // many lines the diff has when `lines` are only its first ones.
    void setLines(QList<DiffLine> lines, qsizetype total = -1);
    const QList<DiffLine>& lines() const { return m_lines; }
    qsizetype total() const { return m_total; }
    bool hasNote() const { return m_total > rowCap; }
    // "Showing first 5,000 of 12,840 lines" in the locale's number format.
    static QString noteText(qsizetype total);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    int shownLines() const { return int(std::min<qsizetype>(m_lines.size(), rowCap)); }

    QList<DiffLine> m_lines;
    qsizetype m_total = 0;
};

// Paints one diff line on one row (monospaced, coloured by its type, cut at the end) or the note row.
class DiffLineDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    static QFont lineFont(DiffLineType type);
    static int lineHeight();
    static int noteHeight();
};

// A diff in a rounded, outlined box: a vertically scrolling list of its lines, drawn only as they scroll into view.
class DiffContentView : public QFrame {
    Q_OBJECT
public:
    explicit DiffContentView(QWidget* parent = nullptr);

    void setLines(QList<DiffLine> lines, qsizetype total = -1);
    DiffLineModel* model() const { return m_model; }
    QListView* list() const { return m_list; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    DiffLineModel* m_model;
    QListView* m_list;
    QWidget* m_outline;
};
