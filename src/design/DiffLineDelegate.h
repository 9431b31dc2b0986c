#pragma once
#include "git/GitRecords.h"

#include <QStyledItemDelegate>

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
