/*
 * Builds the small widgets that several idea sheets share. ChipButton measures and paints itself,
 * so its size and its painting rest on the same fixed distances. The free functions assemble rows
 * from kit widgets: addSuccessTop and addDoneRow fill a column given to them and are meant as a
 * pair around a sheet's own content, while snapshotRow and pill return a box without a parent that
 * the caller must place in a layout.
 */
#include "sheets/branches/BranchSheetParts.h"

#include "design/FocusRing.h"
#include "design/PlainText.h"
#include "design/RoundedBox.h"
#include "design/SheetFrame.h"
#include "design/SymbolView.h"
#include "design/TintedBox.h"
#include "design/TokenLabel.h"

#include "design/Icons.h"
#include "git/GitRecords.h"
#include "projects/AppSettings.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace BranchSheet {

namespace {
constexpr qreal kCorner = 8;
}

// ---- ChipButton

ChipButton::ChipButton(const QString& symbol, AdaptiveColor tint, AdaptiveColor fill, QWidget* parent)
    : QAbstractButton(parent), m_symbol(symbol), m_tint(tint), m_fill(fill)
{
    setFont(Typography::caption.font());
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_focusRing = new FocusRing(this);
}

// Left padding 8, symbol 9, gap 4, text, right padding 8: a text 40 wide gives 69. paintEvent
// repeats these numbers, so change both together.
QSize ChipButton::sizeHint() const
{
    const QFontMetrics fm(font());
    return {8 + 9 + 4 + fm.horizontalAdvance(text()) + 8, fm.height() + 8};
}

void ChipButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Colours are resolved against the widget at each paint rather than stored at construction.
    p.setBrush(m_fill.in(this));
    paintRoundedBox(p, QRectF(rect()), kCorner);
    const QColor tint = m_tint.in(this);
    Icons::paint(p, QRectF(8, (height() - 9) / 2.0, 9, 9), m_symbol, tint);
    p.setPen(tint);
    p.setFont(font());
    // The text starts at 8 + 9 + 4 = 21 and its rectangle runs to the right edge. At the hinted
    // width the last 8 points stay empty as padding.
    p.drawText(QRectF(8 + 9 + 4, 0, width() - 21, height()), Qt::AlignVCenter | Qt::AlignLeft,
               withoutDirectionControls(text()));
    m_focusRing->paint(p, rect(), kCorner - 1);
}

// ---- layout helpers

// The snapshot a sheet acts on: clock or branch symbol, optional lead-in, message, "·" and date.
QWidget* snapshotRow(const QString& symbol, const QString& leadIn, const CommitEntry& entry)
{
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("snapshotRow"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    line->addWidget(new SymbolView(symbol, 11, Palette::textTertiary), 0, Qt::AlignVCenter);
    if (!leadIn.isEmpty())
        line->addWidget(new TokenLabel(leadIn, Palette::textTertiary, Typography::caption));
    // A message such as "Fix title", a blank line and details yields just "Fix title". It is
    // measured in the same font the label uses and cut at 260, or at 180 when a lead-in shares the
    // row; the tooltip keeps the uncut line.
    const QString firstLine = entry.message.section(u'\n', 0, 0);
    const QFontMetrics metrics(Typography::captionSemibold.font());
    auto* message = new TokenLabel(metrics.elidedText(firstLine, Qt::ElideRight, leadIn.isEmpty() ? 260 : 180),
                                   Palette::textSecondary, Typography::captionSemibold);
    message->setObjectName(QStringLiteral("snapshotMessage"));
    message->setToolTip(plainToolTip(firstLine));
    line->addWidget(message);
    line->addWidget(new TokenLabel(QStringLiteral("\u00b7"), Palette::textTertiary.opacity(0.5), Typography::caption));
    line->addWidget(new TokenLabel(dateLabel(entry.date), Palette::textTertiary, Typography::caption));
    line->addStretch(1);
    return row;
}

// The stretch here and the one in addDoneRow have equal weight, so whatever is added between the
// two calls floats in the middle with the button at the bottom.
void addSuccessTop(QVBoxLayout* column, const QString& symbol, AdaptiveColor tint, const QString& title)
{
    column->addStretch(1);
    column->addWidget(new SymbolView(symbol, 32, tint), 0, Qt::AlignHCenter);
    column->addWidget(new TokenLabel(title, Palette::textPrimary, Typography::title), 0, Qt::AlignHCenter);
}

StyledButton* addDoneRow(QVBoxLayout* column, SheetFrame* sheet)
{
    column->addStretch(1);
    auto* done = new StyledButton(ButtonStyle::primary, QStringLiteral("Done"));
    done->setObjectName(QStringLiteral("done"));
    QObject::connect(done, &QAbstractButton::clicked, sheet, &QDialog::accept);
    column->addWidget(done, 0, Qt::AlignHCenter);
    return done;
}

TintedBox* pill(AdaptiveColor fill, SymbolView* symbol, std::initializer_list<QWidget*> content)
{
    auto* box = new TintedBox(fill, std::nullopt, kCorner);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(14, 6, 14, 6);
    row->setSpacing(6);
    row->addWidget(symbol, 0, Qt::AlignVCenter);
    for (QWidget* w : content)
        row->addWidget(w);
    return box;
}

} // namespace BranchSheet
