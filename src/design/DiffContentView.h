#pragma once
#include "design/DiffLineModel.h"
#include "git/GitRecords.h"

#include <QAbstractListModel>
#include <QFrame>
#include <QList>
#include <QStyledItemDelegate>

class QListView;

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
