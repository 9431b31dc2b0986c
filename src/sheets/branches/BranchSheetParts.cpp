#include "sheets/branches/BranchSheetParts.h"

#include "design/FocusRing.h"
#include "design/PlainText.h"
#include "design/SheetFrame.h"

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

// ---- Toggle

namespace {
constexpr int kTrackWidth = 26;
constexpr int kTrackHeight = 15;
constexpr int kToggleGap = 8;
}

Toggle::Toggle(const QString& caption, QWidget* parent) : QAbstractButton(parent)
{
    setText(caption);
    setCheckable(true);
    setFont(Typography::caption.font());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    m_focusRing = new FocusRing(this);
}

QSize Toggle::sizeHint() const
{
    const QFontMetrics fm(font());
    return {kTrackWidth + kToggleGap + fm.horizontalAdvance(text()) + 2, qMax(kTrackHeight, fm.height()) + 2};
}

void Toggle::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track(0.5, (height() - kTrackHeight) / 2.0, kTrackWidth, kTrackHeight);
    p.setPen(isChecked() ? Qt::NoPen : QPen(Palette::borderStrong.in(this), 1));
    p.setBrush(isChecked() ? Palette::accent.in(this) : Palette::surface.in(this));
    p.drawRoundedRect(track, kTrackHeight / 2.0, kTrackHeight / 2.0);
    const qreal knob = kTrackHeight - 4;
    const qreal x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(Qt::white));
    p.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
    p.setPen(Palette::textSecondary.in(this));
    p.setFont(font());
    p.drawText(QRectF(kTrackWidth + kToggleGap, 0, width() - kTrackWidth - kToggleGap, height()),
               Qt::AlignVCenter | Qt::AlignLeft, text());
    m_focusRing->paint(p, rect(), 4);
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
    p.setBrush(m_fill.in(this));
    p.drawRoundedRect(QRectF(rect()), kCorner, kCorner);
    const QColor tint = m_tint.in(this);
    Icons::paint(p, QRectF(8, (height() - 9) / 2.0, 9, 9), m_symbol, tint);
    p.setPen(tint);
    p.setFont(font());
    p.drawText(QRectF(8 + 9 + 4, 0, width() - 21, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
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
