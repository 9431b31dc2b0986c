/*
 * Draws the rows that DiffLineModel serves, reading text, line type and the note flag through the
 * model's roles. The size hint and the painting both branch on the note flag: a diff line gets a
 * fixed-height row with an optional fill, the note a taller row with a centred symbol and caption.
 * Fonts and heights come from static functions, so other code can measure rows without a delegate.
 */
#include "design/DiffLineDelegate.h"

#include "design/DiffLineModel.h"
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

constexpr int horizontalPadding = 10;
constexpr qreal verticalPadding = 1.5;
constexpr int notePadding = 10;
constexpr int noteSymbolSize = 12;
constexpr int noteSpacing = 6;

struct LineLook {
    AdaptiveColor text;
    // Empty for a line without a tint, which lets whatever lies behind the list show through.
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
    // Context lines end up here, as would a value outside the enum.
    return {Palette::textSecondary, std::nullopt};
}

} // namespace

QFont DiffLineDelegate::lineFont(DiffLineType type)
{
    return FontToken{11, type == DiffLineType::Header ? FontWeight::semibold : FontWeight::regular,
                     FontDesign::monospaced}
        .font();
}

int DiffLineDelegate::lineHeight()
{
    // Measured once, on the first call, and kept for the rest of the run. The padding adds int(2 *
    // 1.5) = 3, so a font height of 14 gives rows of 17. Header lines share this height although
    // their font is semibold.
    static const int height = QFontMetrics(lineFont(DiffLineType::Context)).height() + int(2 * verticalPadding);
    return height;
}

int DiffLineDelegate::noteHeight()
{
    // The taller of caption and symbol plus 10 above and below: a caption height of 15 gives 15 +
    // 20 = 35.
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
    // The view uses one painter for its rows, so font and pen are put back at the end.
    painter->save();
    if (index.data(DiffLineModel::IsNoteRole).toBool()) {
        painter->fillRect(rect, Palette::surface.in(widget));
        const QFont font = Typography::caption.font();
        const int textWidth = QFontMetrics(font).horizontalAdvance(text);
        // Centres symbol, gap and text as one group: in a row 400 wide with text of 182, (400 - 12
        // - 6 - 182) / 2 = 100, so the symbol starts at 100 and the text at 118.
        const int left = rect.left() + (rect.width() - noteSymbolSize - noteSpacing - textWidth) / 2;
        const QColor tint = Palette::textTertiary.in(widget);
        // QRect::center() rounds down to a whole pixel, and the 0.5 makes up for it in rows of odd
        // height: at 35 high from 0 the centre is 17, and the symbol spans 11.5 to 23.5, around
        // 17.5.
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
        // Direction controls are taken out before the text is measured and cut, so the width fits
        // the characters drawn.
        painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                          QFontMetrics(font).elidedText(withoutDirectionControls(text), Qt::ElideRight, textRect.width()));
    }
    painter->restore();
}

