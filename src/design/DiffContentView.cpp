#include "design/DiffContentView.h"

#include "design/Icons.h"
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

constexpr qreal cornerRadius = 8;
constexpr int horizontalPadding = 10;
constexpr qreal verticalPadding = 1.5;
constexpr int notePadding = 10;
constexpr int noteSymbolSize = 12;
constexpr int noteSpacing = 6;

struct LineLook {
    AdaptiveColor text;
    std::optional<AdaptiveColor> fill;
};

LineLook lookOf(DiffLineType type)
{
    switch (type) {
    case DiffLineType::Added:
        return {Palette::success, Palette::successSubtle};
    case DiffLineType::Removed:
        return {Palette::danger, Palette::dangerSubtle};
    case DiffLineType::Header:
        return {Palette::textTertiary, Palette::surfaceHover};
    case DiffLineType::Context:
        break;
    }
    return {Palette::textSecondary, std::nullopt};
}

QPainterPath roundedBox(const QRectF& rect)
{
    QPainterPath path;
    path.addRoundedRect(rect, cornerRadius, cornerRadius);
    return path;
}

// Drawn over the list: the parent's background outside the rounded box (the list is clipped to it) and the outline.
class Outline : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath outside;
        outside.addRect(rect());
        painter.fillPath(outside.subtracted(roundedBox(box)), Palette::background.in(this));
        painter.setPen(QPen(Palette::border.in(this), 1));
        painter.drawPath(roundedBox(box));
    }
};

// Freeing hundreds of thousands of lines takes the window's thread tens of milliseconds; a long list goes to a
// worker thread instead.
void letGo(QList<DiffLine>&& lines)
{
    if (lines.size() < 20'000)
        return;
    QThreadPool::globalInstance()->start([doomed = std::move(lines)] {});
}

} // namespace

DiffLineModel::~DiffLineModel()
{
    letGo(std::move(m_lines));
}

void DiffLineModel::setLines(QList<DiffLine> lines, qsizetype total)
{
    beginResetModel();
    m_total = std::max(total, lines.size());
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

QFont DiffLineDelegate::lineFont(DiffLineType type)
{
    return FontToken{11, type == DiffLineType::Header ? FontWeight::semibold : FontWeight::regular,
                     FontDesign::monospaced}
        .font();
}

int DiffLineDelegate::lineHeight()
{
    static const int height = QFontMetrics(lineFont(DiffLineType::Context)).height() + int(2 * verticalPadding);
    return height;
}

int DiffLineDelegate::noteHeight()
{
    return std::max(QFontMetrics(Typography::caption.font()).height(), noteSymbolSize) + 2 * notePadding;
}

QSize DiffLineDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    return {option.rect.width(), index.data(DiffLineModel::IsNoteRole).toBool() ? noteHeight() : lineHeight()};
}

void DiffLineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QWidget* widget = option.widget;
    const QRect rect = option.rect;
    const QString text = index.data(Qt::DisplayRole).toString();
    painter->save();
    if (index.data(DiffLineModel::IsNoteRole).toBool()) {
        painter->fillRect(rect, Palette::surface.in(widget));
        const QFont font = Typography::caption.font();
        const int textWidth = QFontMetrics(font).horizontalAdvance(text);
        const int left = rect.left() + (rect.width() - noteSymbolSize - noteSpacing - textWidth) / 2;
        const QColor tint = Palette::textTertiary.in(widget);
        Icons::paint(*painter,
                     QRectF(left, rect.center().y() - noteSymbolSize / 2.0 + 0.5, noteSymbolSize, noteSymbolSize),
                     QStringLiteral("ellipsis.circle"), tint);
        painter->setFont(font);
        painter->setPen(tint);
        painter->drawText(QRect(left + noteSymbolSize + noteSpacing, rect.top(), textWidth + 1, rect.height()),
                          Qt::AlignVCenter | Qt::AlignLeft, text);
    } else {
        const auto type = DiffLineType(index.data(DiffLineModel::TypeRole).toInt());
        const LineLook look = lookOf(type);
        if (look.fill)
            painter->fillRect(rect, look.fill->in(widget));
        const QFont font = lineFont(type);
        const QRect textRect = rect.adjusted(horizontalPadding, 0, -horizontalPadding, 0);
        painter->setFont(font);
        painter->setPen(look.text.in(widget));
        painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                          QFontMetrics(font).elidedText(withoutDirectionControls(text), Qt::ElideRight, textRect.width()));
    }
    painter->restore();
}

DiffContentView::DiffContentView(QWidget* parent)
    : QFrame(parent), m_model(new DiffLineModel(this)), m_list(new QListView(this)), m_outline(new Outline(this))
{
    setObjectName(QStringLiteral("diffContent"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(m_list);
    m_list->setObjectName(QStringLiteral("diffLines"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new DiffLineDelegate(m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->verticalScrollBar()->setSingleStep(DiffLineDelegate::lineHeight() * 3);
    m_list->setWordWrap(false);
    m_list->setTextElideMode(Qt::ElideRight);
    m_list->setLayoutMode(QListView::Batched);
    m_list->setBatchSize(200);
    m_list->setAutoFillBackground(false);
    m_list->viewport()->setAutoFillBackground(false);
    m_outline->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_outline->raise();
}

void DiffContentView::setLines(QList<DiffLine> lines, qsizetype total)
{
    m_model->setLines(std::move(lines), total);
}

void DiffContentView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(roundedBox(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5)), Palette::surface.in(this));
}

void DiffContentView::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    m_outline->setGeometry(rect());
    m_outline->raise();
}
