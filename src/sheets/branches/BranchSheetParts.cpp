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

// ---- Label

Label::Label(const QString& text, FontToken font, AdaptiveColor color, QWidget* parent)
    : TokenLabel(text, color, font, parent)
{
}

void Label::changeEvent(QEvent* event)
{
    TokenLabel::changeEvent(event);
    if (event->type() == QEvent::ParentChange)
        applyColor();
}

TermLabel::TermLabel(Term term, AppSettings* settings, FontToken font, AdaptiveColor color, QWidget* parent)
    : Label(::text(term, settings->namingStyle()), font, color, parent)
{
    connect(settings, &AppSettings::namingStyleChanged, this,
            [this, term, settings] { setText(::text(term, settings->namingStyle())); });
}

// ---- Box

Box::Box(AdaptiveColor fill, std::optional<AdaptiveColor> stroke, QWidget* parent)
    : QWidget(parent), m_fill(fill), m_stroke(stroke)
{
}

void Box::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(m_stroke ? QPen(m_stroke->in(this), 1) : QPen(Qt::NoPen));
    p.setBrush(m_fill.in(this));
    p.drawRoundedRect(box, kCorner, kCorner);
}

// ---- LineField

LineField::LineField(const QString& placeholder, QWidget* parent)
    : Box(Palette::surface, Palette::border, parent), m_edit(new QLineEdit(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 10, 14, 10);
    layout->addWidget(m_edit);
    m_edit->setFrame(false);
    m_edit->setPlaceholderText(placeholder);
    m_edit->setFont(Typography::body.font());
    m_edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    applyColors();
}

void LineField::changeEvent(QEvent* event)
{
    Box::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyColors();
}

void LineField::applyColors()
{
    QPalette pal = m_edit->palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, Palette::textPrimary.in(this));
    pal.setColor(QPalette::PlaceholderText, Palette::textTertiary.in(this));
    m_edit->setPalette(pal);
}

// ---- NoteField

NoteField::NoteField(const QString& placeholder, QWidget* parent)
    : Box(Palette::surface, Palette::border, parent),
      m_edit(new QPlainTextEdit(this)),
      m_placeholder(new Label(placeholder, Typography::body, Palette::textTertiary.opacity(0.6), this))
{
    setFixedHeight(60);
    m_placeholder->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_placeholder->setWordWrap(true);
    m_edit->setFrameShape(QFrame::NoFrame);
    m_edit->setFont(Typography::body.font());
    m_edit->viewport()->setAutoFillBackground(false);
    m_edit->setAutoFillBackground(false);
    m_edit->document()->setDocumentMargin(0);
    m_edit->setTabChangesFocus(true);
    m_edit->raise();
    connect(m_edit, &QPlainTextEdit::textChanged, this,
            [this] { m_placeholder->setVisible(m_edit->document()->isEmpty()); });
    applyColors();
}

bool NoteField::showsPlaceholder() const { return !m_placeholder->isHidden(); }

void NoteField::resizeEvent(QResizeEvent* event)
{
    Box::resizeEvent(event);
    m_edit->setGeometry(rect().adjusted(8, 8, -8, -8));
    m_placeholder->setGeometry(rect().adjusted(14, 10, -14, -10));
    m_placeholder->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void NoteField::changeEvent(QEvent* event)
{
    Box::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyColors();
}

void NoteField::applyColors()
{
    QPalette pal = m_edit->palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, Palette::textPrimary.in(this));
    m_edit->setPalette(pal);
}

// ---- ErrorLine

ErrorLine::ErrorLine(int symbolSize, QWidget* parent)
    : QWidget(parent), m_text(new Label(QString(), Typography::caption, Palette::danger, this))
{
    m_text->setWordWrap(true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(new SymbolView(QStringLiteral("exclamationmark.triangle.fill"), symbolSize, Palette::danger, this),
                   0, Qt::AlignTop);
    row->addWidget(m_text, 1);
    hide();
}

void ErrorLine::setMessage(const std::optional<QString>& message)
{
    m_text->setText(message.value_or(QString()));
    setVisible(message.has_value());
}

QString ErrorLine::message() const { return isHidden() ? QString() : m_text->text(); }

// ---- BusyButton

namespace {
// A symbol name without an icon: the button keeps the symbol's room and draws nothing there.
const QString kSpinnerSlot = QStringLiteral("progress");
}

BusyButton::BusyButton(ButtonStyle style, const QString& text, const QString& symbol, QWidget* parent)
    : StyledButton(style, text, parent), m_idleSymbol(symbol),
      m_spinner(new ProgressSpinner(14, buttonLook(style, {}).label, this))
{
    setSymbol(symbol);
    m_spinner->hide();
}

void BusyButton::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    setSymbol(busy ? kSpinnerSlot : m_idleSymbol);
    placeSpinner();
    m_spinner->setVisible(busy);
}

void BusyButton::resizeEvent(QResizeEvent* event)
{
    StyledButton::resizeEvent(event);
    placeSpinner();
}

void BusyButton::placeSpinner()
{
    // Where the button draws its symbol: centred with the text as one line.
    const QFontMetrics fm(font());
    const int symbolSize = font().pixelSize();
    const int textWidth = text().isEmpty() ? 0 : fm.horizontalAdvance(text());
    const int gap = textWidth ? 6 : 0;
    const qreal left = width() / 2.0 - (symbolSize + gap + textWidth) / 2.0;
    const QPointF centre(left + symbolSize / 2.0, height() / 2.0);
    m_spinner->move(qRound(centre.x() - 7), qRound(centre.y() - 7));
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

QHBoxLayout* symbolRow(SymbolView* symbol, QWidget* content, int spacing)
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    row->addWidget(symbol, 0, Qt::AlignVCenter);
    row->addWidget(content, 0, Qt::AlignVCenter);
    row->addStretch();
    return row;
}

QHBoxLayout* titleRow(SymbolView* symbol, QLabel* title, int spacing)
{
    title->setWordWrap(true);
    symbol->setFixedHeight(QFontMetrics(title->font()).height());
    return ::symbolRow(symbol, title, spacing, Qt::AlignTop);
}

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
        line->addWidget(new Label(leadIn, Typography::caption, Palette::textTertiary));
    const QString firstLine = entry.message.section(u'\n', 0, 0);
    const QFontMetrics metrics(Typography::captionSemibold.font());
    auto* message = new Label(metrics.elidedText(firstLine, Qt::ElideRight, leadIn.isEmpty() ? 260 : 180),
                              Typography::captionSemibold, Palette::textSecondary);
    message->setObjectName(QStringLiteral("snapshotMessage"));
    message->setToolTip(plainToolTip(firstLine));
    line->addWidget(message);
    line->addWidget(new Label(QStringLiteral("\u00b7"), Typography::caption, Palette::textTertiary.opacity(0.5)));
    line->addWidget(new Label(dateLabel(entry.date), Typography::caption, Palette::textTertiary));
    line->addStretch(1);
    return row;
}

QWidget* errorBlock(ErrorLine** line, int above, int below)
{
    auto* block = new QWidget;
    auto* outer = new QVBoxLayout(block);
    outer->setContentsMargins(0, above, 0, below);
    *line = new ErrorLine(12);
    (*line)->setObjectName(QStringLiteral("error"));
    outer->addWidget(*line);
    block->hide();
    return block;
}

BusyButton* addButtonRow(QVBoxLayout* column, SheetFrame* sheet, const QString& actionText, const QString& actionSymbol)
{
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch(1);
    auto* cancel = new StyledButton(ButtonStyle::secondary, QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("cancel"));
    QObject::connect(cancel, &QAbstractButton::clicked, sheet, &QDialog::reject);
    auto* action = new BusyButton(ButtonStyle::primary, actionText, actionSymbol);
    buttons->addWidget(cancel);
    buttons->addWidget(action);
    column->addLayout(buttons);
    sheet->setDefaultButton(action);
    return action;
}

void addSuccessTop(QVBoxLayout* column, const QString& symbol, AdaptiveColor tint, const QString& title)
{
    column->addStretch(1);
    column->addWidget(new SymbolView(symbol, 32, tint), 0, Qt::AlignHCenter);
    column->addWidget(new Label(title, Typography::title, Palette::textPrimary), 0, Qt::AlignHCenter);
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

Box* pill(AdaptiveColor fill, SymbolView* symbol, std::initializer_list<QWidget*> content)
{
    auto* box = new Box(fill, std::nullopt);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(14, 6, 14, 6);
    row->setSpacing(6);
    row->addWidget(symbol, 0, Qt::AlignVCenter);
    for (QWidget* w : content)
        row->addWidget(w);
    return box;
}

TermLabel* addHeader(QVBoxLayout* column, const QString& symbol, AdaptiveColor tint, Term title,
                     AppSettings* settings, QWidget* subtitle)
{
    auto* titleLabel = new TermLabel(title, settings, Typography::title, Palette::textPrimary);
    titleLabel->setObjectName(QStringLiteral("title"));
    column->addLayout(titleRow(new SymbolView(symbol, 16, tint), titleLabel, 8));
    if (subtitle) {
        column->addSpacing(6);
        column->addWidget(subtitle);
    }
    column->addSpacing(20);
    return titleLabel;
}

} // namespace BranchSheet
