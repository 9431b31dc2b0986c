#pragma once
#include "git/GitRecords.h"

#include <QAbstractListModel>
#include <QList>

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
