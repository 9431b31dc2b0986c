/*
 * Shows the glossary as a scrolled list of hand-painted rows, each with a friendly term, an arrow,
 * the Git term, a rule and a description. Measuring and painting use the same column constants and
 * line-breaking functions, so a row is as tall as the text it draws. A row's hover and entry
 * values both report to one method, which repaints it and tells the canvas that casts its shadow.
 * The view releases the rows shortly after it comes on screen and holds them back again when
 * hidden.
 */
#include "screens/dashboard/GlossaryView.h"

#include "design/FocusRing.h"
#include "design/Icons.h"
#include "design/Motion.h"
#include "design/MotionValue.h"
#include "design/RoundedBox.h"
#include "design/Shadows.h"
#include "design/SheetFrame.h"
#include "design/SheetParts.h"
#include "design/SymbolView.h"
#include "design/TokenLabel.h"
#include "screens/dashboard/CardShadows.h"
#include "screens/dashboard/StaggeredEntry.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTextLayout>
#include <QVBoxLayout>

namespace {
constexpr int padX = 18;
constexpr int padY = 14;
constexpr int termWidth = 160;
constexpr int arrowWidth = 36;
// The rule is 1 wide with 8 free on either side, 17 in all; paintEvent draws it 8 into this space.
constexpr int ruleWidth = 8 + 1 + 8;

// Where the description starts: 18 + 160 + 36 + 160 + 17 = 391. paintEvent reaches the same x by
// adding the columns one at a time, so a new column has to go into both.
int descriptionLeft()
{
    return padX + termWidth + arrowWidth + termWidth + ruleWidth;
}

// A term in its column, whole: broken between words, or inside a word only where the word alone is wider.
QStringList termLines(const QString& term, const QFont& font)
{
    QTextLayout layout(term, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    // Each line needs its width before its start and length are read, since the width decides
    // where it breaks. An invalid line marks the end of the text.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(termWidth);
        // Trimming drops the space left at the end of a wrapped line.
        lines << term.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

// The two terms wrap separately in different fonts, so the taller block counts. Two lines of 17
// beside one of 15 give 34.
int termsHeight(const GlossaryEntry& entry)
{
    return std::max(int(termLines(entry.vimboTerm, Typography::bodySemibold.font()).size())
                        * QFontMetrics(Typography::bodySemibold.font()).height(),
                    int(termLines(entry.gitTerm, Typography::code.font()).size())
                        * QFontMetrics(Typography::code.font()).height());
}

// Draws `lines` one under the other, the block centred on `midY`.
void drawLines(QPainter& painter, int x, int midY, int width, const QStringList& lines)
{
    // Taken from the painter, so the caller must set the font before calling.
    const int lineHeight = painter.fontMetrics().height();
    // Half the block goes above midY: three lines of 16 around 50 start at 26 and end at 74.
    int y = midY - int(lines.size()) * lineHeight / 2;
    for (const QString& line : lines) {
        painter.drawText(QRect(x, y, width, lineHeight), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += lineHeight;
    }
}
} // namespace

// The hover value and the staggered entry share one callback, as either can change the shadow. The
// accessible name carries the row's full text, because painted text is invisible to a screen
// reader and the drawn description may be cut.
GlossaryItemRow::GlossaryItemRow(const GlossaryEntry& entry, int index, QWidget* parent)
    : QWidget(parent), m_entry(entry), m_hover(new MotionValue(0, [this] { entryChanged(); }, this)),
      m_staggered(new StaggeredEntry(index, [this] { entryChanged(); }, this))
{
    setObjectName(QStringLiteral("glossaryRow"));
    setAccessibleName(QStringLiteral("%1: %2. %3").arg(entry.vimboTerm, entry.gitTerm, entry.description));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Without this flag layouts wouldn't ask heightForWidth, and a narrow row would keep a height
    // that doesn't fit its wrapped description.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Moved by the same offset as the painted card, so the shadow stays under it during the entry.
QRectF GlossaryItemRow::shadowShape() const
{
    return QRectF(rect()).translated(0, m_staggered->offset());
}

QList<ShadowLayer> GlossaryItemRow::shadowLayers() const
{
    return cardShadow(m_hover->value(), m_staggered->opacity());
}

// Breaks the description into at most two lines for a row of the given width. A width of 709
// leaves 709 - 391 - 18 = 300 for the text; very narrow rows are treated as having 40, so the
// layout never gets a zero or negative width.
QStringList GlossaryItemRow::linesFor(int width) const
{
    const int available = std::max(40, width - descriptionLeft() - padX);
    const QFont font = Typography::label.font();
    const QFontMetrics metrics(font);
    QTextLayout layout(m_entry.description, font);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(available);
        // With one line already stored, this is the second. It takes the whole remaining text
        // instead of the layout's own line, so that the elision can see whether anything is left
        // over.
        if (lines.size() == 1) {
            // The second line takes the rest, cut with "…" when it does not fit.
            const QString rest = m_entry.description.mid(line.textStart());
            lines << metrics.elidedText(rest, Qt::ElideRight, available);
            break;
        }
        lines << m_entry.description.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

// Follows the row's current width, so the result can change after a resize.
QStringList GlossaryItemRow::descriptionLines() const
{
    return linesFor(width());
}

QStringList GlossaryItemRow::friendlyTermLines() const
{
    return termLines(m_entry.vimboTerm, Typography::bodySemibold.font());
}

QStringList GlossaryItemRow::gitTermLines() const
{
    return termLines(m_entry.gitTerm, Typography::code.font());
}

// The taller of terms and description, plus 14 above and below. Terms of 20 beside two description
// lines of 16 give 28 + 32 = 60.
int GlossaryItemRow::heightForWidth(int width) const
{
    const int termHeight = termsHeight(m_entry);
    const int descriptionHeight = int(linesFor(width).size()) * QFontMetrics(Typography::label.font()).height();
    return 2 * padY + std::max(termHeight, descriptionHeight);
}

QSize GlossaryItemRow::sizeHint() const
{
    // Prefers 300 for the description, which makes the row 709 wide, with the height that belongs
    // to that width.
    return {descriptionLeft() + 300 + padX, heightForWidth(descriptionLeft() + 300 + padX)};
}

QSize GlossaryItemRow::minimumSizeHint() const
{
    // The height follows the width given (heightForWidth); at its least the row holds its terms.
    return {descriptionLeft() + 80, 2 * padY + termsHeight(m_entry)};
}

// The canvas casts the shadow, so repainting the row alone would leave the shadow at its old place
// and strength.
void GlossaryItemRow::entryChanged()
{
    update();
    ShadowCanvas::shadowChanged(this);
}

// Hovering changes the shadow alone; paintEvent doesn't read the hover value.
void GlossaryItemRow::enterEvent(QEnterEvent*)
{
    m_hovering = true;
    m_hover->animateTo(1, Motion::hover);
}

void GlossaryItemRow::leaveEvent(QEvent*)
{
    m_hovering = false;
    m_hover->animateTo(0, Motion::hover);
}

void GlossaryItemRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The opacity and the shift apply to everything drawn after them, so the card and its contents
    // enter as one piece.
    painter.setOpacity(m_staggered->opacity());
    painter.translate(0, m_staggered->offset());
    QPainterPath card = roundedBox(QRectF(rect()), 12);
    painter.fillPath(card, Palette::background.in(this));

    const QRect inner = rect().adjusted(padX, padY, -padX, -padY);
    const int midY = inner.center().y();
    // Walks through the columns from left to right: 18 for the friendly term, 178 for the arrow,
    // 214 for the Git term, 374 for the rule and 391 for the description.
    int x = inner.left();
    const QFont termFont = Typography::bodySemibold.font();
    painter.setFont(termFont);
    painter.setPen(Palette::textPrimary.in(this));
    drawLines(painter, x, midY, termWidth, friendlyTermLines());
    x += termWidth;
    // Centres the 12-point arrow in its 36-point column, which leaves 12 on either side.
    Icons::paint(painter, QRectF(x + (arrowWidth - 12) / 2.0, midY - 6, 12, 12), QStringLiteral("arrow.right"),
                 Palette::border.in(this));
    x += arrowWidth;
    const QFont codeFont = Typography::code.font();
    painter.setFont(codeFont);
    painter.setPen(Palette::info.in(this));
    drawLines(painter, x, midY, termWidth, gitTermLines());
    x += termWidth;
    // Ends 4 short of the padded area at top and bottom; the lower bound of 0 keeps a very low row
    // from getting a negative height.
    painter.fillRect(QRectF(x + 8, inner.top() + 4, 1, std::max(0, inner.height() - 8)), Palette::border.in(this));
    x += ruleWidth;

    const QFont labelFont = Typography::label.font();
    const QFontMetrics labelMetrics(labelFont);
    const QStringList lines = descriptionLines();
    painter.setFont(labelFont);
    painter.setPen(Palette::textTertiary.in(this));
    // Centred on the same midY as the terms, so one description line sits level with a one-line
    // term.
    int y = midY - int(lines.size()) * labelMetrics.height() / 2;
    for (const QString& line : lines) {
        painter.drawText(QRect(x, y, inner.right() - x, labelMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += labelMetrics.height();
    }
}

GlossaryView::GlossaryView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("glossaryView"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->viewport()->setAutoFillBackground(false);
    scrollStop(scroll, QStringLiteral("Glossary"));
    outer->addWidget(scroll);

    // Has no parent until setWidget below passes it to the scroll area, which comes after the
    // layout is filled.
    auto* content = new ShadowCanvas();
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(28, 28, 28, 28);
    column->setSpacing(0);

    auto* header = new QHBoxLayout();
    header->setSpacing(10);
    header->addWidget(new SymbolView(QStringLiteral("book.fill"), 20, Palette::accent, content), 0, Qt::AlignVCenter);
    auto* title = new TokenLabel(QStringLiteral("Glossary"), Palette::textPrimary, Typography::title, content);
    title->setObjectName(QStringLiteral("glossaryTitle"));
    header->addWidget(title, 0, Qt::AlignVCenter);
    header->addStretch(1);
    column->addLayout(header);
    column->addSpacing(4);
    auto* intro = new TokenLabel(
        QStringLiteral("VimboKelve terms and their Git equivalents. Hover any button in the app to learn the Git term."),
        Palette::textTertiary, Typography::label, content);
    intro->setObjectName(QStringLiteral("glossaryIntroduction"));
    intro->setWordWrap(true);
    column->addWidget(intro);
    column->addSpacing(24);

    auto* list = new QVBoxLayout();
    list->setSpacing(6);
    const QList<GlossaryEntry>& entries = glossaryEntries();
    // The index sets the row's turn in the staggered entry, so rows come in from top to bottom.
    // They are created once here and never rebuilt by this code.
    for (int i = 0; i < entries.size(); ++i) {
        auto* row = new GlossaryItemRow(entries[i], i, content);
        list->addWidget(row);
        content->cast(row, 12, [row] { return row->shadowShape(); }, [row] { return row->shadowLayers(); });
        m_rows << row;
    }
    column->addLayout(list);
    column->addStretch(1);
    scroll->setWidget(content);

    m_entryTimer.setSingleShot(true);
    m_entryTimer.setInterval(100);
    connect(&m_entryTimer, &QTimer::timeout, this, [this] { setAppeared(true); });
}

// Releasing starts the rows' entry; taking the release back prepares them to enter again.
void GlossaryView::setAppeared(bool appeared)
{
    m_appeared = appeared;
    for (GlossaryItemRow* row : std::as_const(m_rows))
        row->staggeredEntry()->setReleased(appeared);
}

void GlossaryView::showEvent(QShowEvent*)
{
    m_entryTimer.start();
}

// Stops a release still pending from a short showing, then holds the rows back for the next one.
void GlossaryView::hideEvent(QHideEvent*)
{
    m_entryTimer.stop();
    setAppeared(false);
}

// Paints the background for the whole page, as the viewport and the canvas leave theirs unfilled.
void GlossaryView::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), Palette::background.in(this));
}
