/*
 * Holds the diff's lines and serves them to a view as a flat list with a cap. The number of rows,
 * the note's position and its text all derive from the stored lines and the total, so setLines()
 * replaces both within one model reset.
 */
#include "design/DiffLineModel.h"

#include "design/Palette.h"
#include "design/Typography.h"
#include "design/PlainText.h"
#include <QListView>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QThreadPool>
#include <QVBoxLayout>

namespace {

// Freeing hundreds of thousands of lines takes the window's thread tens of milliseconds; a long list goes to a
// worker thread instead.
void letGo(QList<DiffLine>&& lines)
{
    if (lines.size() < 20'000)
        return;
    // The lambda does nothing: the list is released when the pool destroys it.
    QThreadPool::globalInstance()->start([doomed = std::move(lines)] {});
}

} // namespace

void DiffLineModel::setLines(QList<DiffLine> lines, qsizetype total)
{
    beginResetModel();
    // The default total of -1 loses to the list's own size, while 5,000 lines with a total of
    // 12,840 keep 12,840.
    m_total = std::max(total, lines.size());
    // The old lines land in the parameter and are let go after the reset, when the views have
    // dropped them.
    std::swap(m_lines, lines);
    endResetModel();
    letGo(std::move(lines));
}

QString DiffLineModel::noteText(qsizetype total)
{
    const QLocale locale;
    return QStringLiteral("Showing first ") + locale.toString(rowCap) + QStringLiteral(" of ")
        + locale.toString(qlonglong(total)) + QStringLiteral(" lines");
}

int DiffLineModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return shownLines() + (hasNote() ? 1 : 0);
}

QVariant DiffLineModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    // The note follows the last shown line: with 5,000 shown it is row 5000.
    const bool note = index.row() == shownLines();
    switch (role) {
    case Qt::DisplayRole:
        return note ? noteText(m_total) : m_lines.at(index.row()).text;
    case TypeRole:
        return note ? QVariant() : QVariant(int(m_lines.at(index.row()).type));
    case IsNoteRole:
        return note;
    default:
        return {};
    }
}

DiffLineModel::~DiffLineModel()
{
    letGo(std::move(m_lines));
}
