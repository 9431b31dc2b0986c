/*
 * Measures and paints the timeline's rows: commits, date headers, the project's start and the
 * plain spacers. rowGeometry() sets out a row's rectangles relative to the row, and painting moves
 * them to where the row is. restHeight() repeats its sums for rows at rest, so the two have to
 * change together. The hovered commit grows by a description and buttons; the buttons are measured
 * here but not painted. Texts laid out while painting are kept in caches that const methods fill,
 * so a repaint reuses them.
 */
#include "screens/project/TimelineDelegate.h"

#include "design/FocusRing.h"
#include "design/Icons.h"
#include "design/PlainText.h"
#include "design/RoundedBox.h"
#include "design/Shadows.h"
#include "design/Typography.h"
#include "design/timeline/TimelineDot.h"
#include "design/timeline/TimelineGraph.h"
#include "projects/Term.h"
#include "screens/project/TimelineView.h"

#include <QFontMetricsF>
#include <QListView>
#include <QPainter>

namespace {

using Kind = CommitType::Kind;

// The line heights of the fonts that rows are stacked from. They are fractional; whole points come
// from rounding up a finished row, not its parts.
struct Metrics {
    qreal body, caption, captionSemibold, smallMedium;
    Metrics()
        : body(QFontMetricsF(Typography::bodySemibold.font()).height())
        , caption(QFontMetricsF(Typography::caption.font()).height())
        , captionSemibold(QFontMetricsF(Typography::captionSemibold.font()).height())
        , smallMedium(QFontMetricsF(Typography::smallMedium.font()).height())
    {
    }
};

const Metrics& metrics()
{
    // Built at the first call and kept. Fonts need the application object, which a variable at
    // namespace level would come before.
    static const Metrics m;
    return m;
}

// The kinds drawn as cards. They get wider padding, a larger gap below and a shadow.
bool isIdeaKind(Kind kind)
{
    return kind == Kind::IdeaStarted || kind == Kind::IdeaKept || kind == Kind::IdeaTossed;
}

// A text laid out once in `font`, painted as it is.
QStaticText shapedText(const QString& text, const QFont& font)
{
    QStaticText shaped(text);
    // The default format guesses, and could take a message that looks like HTML for rich text.
    shaped.setTextFormat(Qt::PlainText);
    // The layout holds for this font. Drawing with another font set on the painter lays the text
    // out again, so callers set the same one first.
    shaped.prepare(QTransform(), font);
    return shaped;
}

// Paints `text` at `x` in `line`, centred in it as drawText() centres it.
void paintShaped(QPainter& p, const QStaticText& text, qreal x, const QRectF& line)
{
    p.drawStaticText(QPointF(x, line.top() + (line.height() - QFontMetricsF(p.font()).height()) / 2), text);
}

// Margin, flag, gap, name, margin: a name 31 points wide gives 8 + 9 + 4 + 31 + 8 = 60.
// paintCommit() places the flag and the name by the same numbers, and the name is measured without
// direction controls because it is painted without them.
qreal chipWidth(const VersionTag& tag)
{
    const QFontMetricsF metrics(Typography::captionSemibold.font());
    return 8 + 9 + 4 + metrics.horizontalAdvance(withoutDirectionControls(tag.name)) + 8;
}

QString descriptionOf(const TimelineItem& item)
{
    // Other kinds, and ideas without a body, give an empty text, for which layOutActiveParts()
    // reserves no room.
    if (item.commitKind() != Kind::IdeaStarted || !item.commit().body)
        return {};
    return withoutDirectionControls(item.commit().body->trimmed());
}

// The content block's shadow and fill; `shown` is how far the active look has come.
void paintBlockBackground(QPainter& p, Kind kind, const QRectF& block, qreal shown, Look look, const QWidget* w)
{
    // The two shadows cross-fade: at `shown` 0.25 the resting one is painted at 0.75 and the hover
    // one at 0.25. At either end one of them is skipped.
    if (isIdeaKind(kind)) {
        if (shown < 1) {
            p.setOpacity(1 - shown);
            Shadows::paint(p, block, 12, Shadows::card, look);
        }
        if (shown > 0) {
            p.setOpacity(shown);
            Shadows::paint(p, block, 12, Shadows::cardHover, look);
        }
        // The fill below has to be painted at full opacity, whatever the shadows left set.
        p.setOpacity(1);
    }
    std::optional<AdaptiveColor> fill;
    switch (kind) {
    case Kind::IdeaStarted:
        fill = Palette::ideaSubtle;
        break;
    case Kind::IdeaKept:
        fill = Palette::successSubtle;
        break;
    case Kind::IdeaTossed:
        fill = Palette::ideaFaint;
        break;
    case Kind::Regular:
        // A regular block has no fill at rest and gains one with the hover, at half of `shown`:
        // 0.25 when the motion is halfway.
        if (shown > 0)
            fill = Palette::surface.opacity(0.5 * shown);
        break;
    case Kind::AutoSave:
        break;
    }
    if (fill)
        paintRoundedBox(p, block, 12, fill->in(w));
}

} // namespace

TimelineDelegate::TimelineDelegate(TimelineView* view)
    : QStyledItemDelegate(view)
    , m_view(view)
{
}

const TimelineDelegate::DateText& TimelineDelegate::dateText(const QDateTime& date) const
{
    // "Today", "Yesterday" and the weekday names hold until the day changes.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // The bound is the next local midnight, so within a day a single comparison of numbers is
    // enough. The first call after midnight moves it on.
    if (now >= m_datesUntil)
        m_datesUntil = QDateTime(QDate::currentDate().addDays(1), QTime(0, 0)).toMSecsSinceEpoch();
    // Kept by the day they hold for: an earlier day's are no longer found, and go as the new day's come.
    return m_dates.value({m_datesUntil, date.toMSecsSinceEpoch()}, [&] {
        const QString text = dateLabel(date);
        const QFont font = Typography::smallMedium.font();
        return DateText{QFontMetricsF(font).horizontalAdvance(text), shapedText(text, font)};
    });
}

// Kept by the label itself, so a label used again on another day finds the same layout and width.
const TimelineDelegate::HeaderText& TimelineDelegate::headerText(const QString& label) const
{
    return m_headers.value(label, [&] {
        const QFont font = Typography::captionSemibold.font();
        return HeaderText{QFontMetricsF(font).horizontalAdvance(label), shapedText(label, font)};
    });
}

// Kept by the number: 1 gives "1 file", 0 or 3 give "0 files" and "3 files", and 1200 is written
// without a thousands separator.
const QStaticText& TimelineDelegate::filesText(int count) const
{
    return m_files.value(count, [&] {
        const QString text = QString::asprintf("%lld", static_cast<long long>(count)) + QStringLiteral(" file")
            + (count == 1 ? QString() : QStringLiteral("s"));
        return shapedText(text, Typography::smallMedium.font());
    });
}

void TimelineDelegate::paintInfoLine(QPainter& p, const CommitEntry& commit, Kind kind, const QRectF& info,
                                     const QWidget* w) const
{
    const DateText& date = dateText(commit.date);
    p.setFont(Typography::smallMedium.font());
    // An auto-save shows its date alone, fainter, and no file count.
    if (kind == Kind::AutoSave) {
        p.setPen(Palette::textTertiary.opacity(0.6).in(w));
        paintShaped(p, date.shaped, info.left(), info);
        return;
    }
    p.setPen(Palette::textTertiary.in(w));
    paintShaped(p, date.shaped, info.left(), info);
    if (commit.filesChanged >= 1) {
        // Measured once, with the font set above. That font is the same at each call, so the first
        // result holds. With a date 60 wide and a separator 12 wide, the count starts 72 points
        // into the line.
        static const QString separator = QStringLiteral("  \u00B7  ");
        static const qreal separatorWidth = QFontMetricsF(p.font()).horizontalAdvance(separator);
        static const QStaticText separatorShaped = shapedText(separator, p.font());
        const qreal x = info.left() + date.width;
        p.setPen(Palette::textTertiary.opacity(0.5).in(w));
        paintShaped(p, separatorShaped, x, info);
        p.setPen(Palette::textTertiary.in(w));
        paintShaped(p, filesText(commit.filesChanged), x + separatorWidth, info);
    }
}

const TimelineDelegate::Elided& TimelineDelegate::elidedMessage(const TimelineItem& item, const QFont& font,
                                                                qreal width) const
{
    // Kept by the row's id, and only the width is compared: the id has to go on standing for the
    // same message.
    Elided& elided = m_messages[item.row().id];
    if (elided.width != width) {
        elided.width = width;
        elided.text = QFontMetricsF(font).elidedText(withoutDirectionControls(item.commit().message), Qt::ElideRight,
                                                     width);
        elided.shaped = shapedText(elided.text, font);
    }
    return elided;
}

const TimelineDelegate::Marked& TimelineDelegate::markedMessage(const TimelineItem& item, const QFont& font,
                                                                const QFont& bold, const TimelineQuery& query,
                                                                qreal width) const
{
    // Works in two steps. A new width elides the message again and drops the pieces; a new query
    // only cuts the elided text into new pieces. Typing in the search field therefore does not
    // repeat the eliding.
    Marked& marked = m_marked[item.row().id];
    if (marked.width != width) {
        marked.width = width;
        // In NFC an accented letter is the same text whether it was stored as one character or as
        // a letter and an accent, so both can match a query in that form.
        const QString message = TimelineQuery::nfc(withoutDirectionControls(item.commit().message));
        // Elided by the regular font. Pieces in bold can make the line wider than this, which
        // paintMessage() clips.
        marked.shown = QFontMetricsF(font).elidedText(message, Qt::ElideRight, width);
        marked.query.clear();
        marked.pieces.clear();
    }
    if (marked.pieces.isEmpty() || marked.query != query.text()) {
        // Marked ranges in the bold form of the font, each piece laid out once and placed after the one before.
        marked.query = query.text();
        marked.pieces.clear();
        qreal x = 0;
        qsizetype at = 0;
        // Appends the text between two positions as one piece and moves x past it by the width in
        // the piece's own font. An empty range, as before a match at the very start, adds nothing.
        auto cut = [&](qsizetype from, qsizetype to, bool isMarked) {
            if (to <= from)
                return;
            const QString piece = marked.shown.mid(from, to - from);
            const QFont& f = isMarked ? bold : font;
            marked.pieces.append({x, isMarked, shapedText(piece, f)});
            x += QFontMetricsF(f).horizontalAdvance(piece);
        };
        // Expects the matches in rising order and without overlap, since `at` only moves forward.
        // "fix login page" searched for "login" is cut at 4 and 9 into "fix ", "login" marked, and
        // " page". The search runs on the elided text, so a match in the part cut off is not
        // marked.
        for (const auto& [start, length] : query.occurrences(marked.shown)) {
            cut(at, start, false);
            cut(start, start + length, true);
            at = start + length;
        }
        cut(at, marked.shown.size(), false);
    }
    return marked;
}

// The kept widths go as well, so that buttonWidth() measures the buttons anew along with the new
// heights.
void TimelineDelegate::setButtonHeights(qreal ideaRow, qreal actionRow)
{
    m_ideaButtons = ideaRow;
    m_actionButtons = actionRow;
    m_buttonWidths.clear();
}

// Rectangles are relative to the row's top left corner. A row kind fills in just the ones it has
// and leaves the others empty, which painting relies on for the description.
TimelineRowGeometry TimelineDelegate::rowGeometry(const TimelineItem& item, bool hovered, qreal width,
                                                  qreal spineWidth) const
{
    const Metrics& m = metrics();
    TimelineRowGeometry g;
    switch (item.kind) {
    case TimelineItem::Kind::padding:
        g.height = 20;
        return g;
    case TimelineItem::Kind::dateHeader:
        // 16 points above the text and 6 below; paint() starts the text at the same 16.
        g.height = 16 + m.captionSemibold + 6;
        return g;
    case TimelineItem::Kind::loadMore:
        g.height = 12 + 10 + m.captionSemibold + 10 + 12;
        return g;
    case TimelineItem::Kind::projectStarted:
        g.height = 8 + 10 + m.body + 10;
        g.block = QRectF(sidePadding + spineWidth + 8, 8, width - 2 * sidePadding - spineWidth - 8, 10 + m.body + 10);
        return g;
    case TimelineItem::Kind::commit:
        break;
    }
    // A stub returns before the hover is looked at, so it stays one line high when hovered.
    if (item.row().isTossedStub) {
        g.height = 6 + m.caption + 6 + 6;
        g.headerLine = QRectF(sidePadding + spineWidth + 12, 6, width - 2 * sidePadding - spineWidth - 12, m.caption);
        return g;
    }
    const Kind kind = item.commitKind();
    const bool idea = isIdeaKind(kind);
    const bool autoSave = kind == Kind::AutoSave;
    // The same paddings and gaps stand in restHeight(); a change in one place alone would make
    // rows at rest differ from their painted layout.
    const qreal padH = idea ? 14 : 8;
    const qreal padV = autoSave ? 4 : idea ? 10 : 6;
    const qreal gap = autoSave ? 4 : idea ? 16 : 8;
    const qreal blockLeft = sidePadding + spineWidth + 8;
    // The floor keeps the content's width positive in a very narrow view: 40 less twice 14 leaves
    // 12 for an idea, and 24 for other kinds.
    const qreal blockWidth = std::max<qreal>(40, width - sidePadding - blockLeft);
    const qreal left = blockLeft + padH;
    const qreal contentWidth = blockWidth - 2 * padH;

    // y runs down the block. A regular row with a 20-point headline and a 14-point info line comes
    // to 6 + 20 + 3 + 14 + 6 = 49 for the block, and 57 with the gap.
    qreal y = padV;
    const qreal headerHeight = autoSave ? m.caption : m.body;
    g.headerLine = QRectF(left, y, contentWidth, headerHeight);
    y += headerHeight;
    // The chips stand in one line, 6 points apart, and do not wrap. Their order is that of the
    // tags, which paintCommit() pairs with them by index.
    if (!item.tags().isEmpty()) {
        y += 4;
        qreal x = left;
        const qreal chipHeight = m.captionSemibold + 6;
        for (const VersionTag& tag : item.tags()) {
            const qreal w = chipWidth(tag);
            g.chips.append(QRectF(x, y, w, chipHeight));
            x += w + 6;
        }
        y += chipHeight;
    }
    y += autoSave ? 2 : 3;
    g.infoLine = QRectF(left, y, contentWidth, m.smallMedium);
    y += m.smallMedium;
    // An auto-save has no active parts, so hovering it leaves its height alone.
    if (hovered && !autoSave)
        y = layOutActiveParts(g, item, left, contentWidth, y);
    y += padV;
    // The gap belongs to the row but not to the block, so the background ends above it.
    g.block = QRectF(blockLeft, 0, blockWidth, y);
    g.height = y + gap;
    return g;
}

// The active row's description and buttons, from `y` down; returns where they end.
qreal TimelineDelegate::layOutActiveParts(TimelineRowGeometry& g, const TimelineItem& item, qreal left,
                                          qreal contentWidth, qreal y) const
{
    const QString description = descriptionOf(item);
    if (!description.isEmpty()) {
        y += 6;
        // The active row is measured on every frame of its motion: its description is wrapped once.
        if (description != m_description.text || contentWidth != m_description.width) {
            const QFontMetricsF fm(Typography::caption.font());
            const qreal full =
                fm.boundingRect(QRectF(0, 0, contentWidth, 1e6), Qt::TextWordWrap, description).height();
            // At most three lines: with a line spacing of 15 a longer text stops at 45, and
            // paintCommit() clips what runs past.
            m_description = {description, contentWidth, std::min(full, 3 * fm.lineSpacing())};
        }
        const qreal h = m_description.height;
        g.description = QRectF(left, y, contentWidth, h);
        y += h;
    }
    y += 10;
    // Buttons flow left to right and wrap to a new line rather than being squeezed.
    qreal x = left;
    qreal lineHeight = 0;
    // Empty until the first button is placed, so the first one cannot start a new line above
    // itself.
    std::optional<bool> ideaLine;
    for (const TimelineRowAction& action : m_view->rowActions(item)) {
        const qreal h = action.ideaRow ? m_ideaButtons : m_actionButtons;
        // A button wider than the content is cut to it; otherwise it would stick out even on a
        // line of its own.
        const qreal w = std::min(buttonWidth(action), contentWidth);
        // A new line starts when the button belongs to the other group or does not fit. In 200
        // points, buttons of 90 and 80 end at 176; a third of 50 would end at 232 and so goes
        // below.
        if (ideaLine && (*ideaLine != action.ideaRow || x + w > left + contentWidth)) {
            y += lineHeight + 6;
            x = left;
            lineHeight = 0;
        }
        ideaLine = action.ideaRow;
        const QRectF rect(x, y, w, h);
        // One rectangle for each action, in the order rowActions() gives them.
        g.buttons.append(rect);
        QRectF& area = action.ideaRow ? g.ideaActions : g.actions;
        // The area takes the full content width of each line its group uses, not just the buttons,
        // and grows with united() when the group wraps.
        area = area.isEmpty() ? QRectF(left, y, contentWidth, h) : area.united(QRectF(left, y, contentWidth, h));
        x += w + 6;
        lineHeight = std::max(lineHeight, h);
    }
    // The loop adds a line's height when the next line begins, so the last line is added here;
    // without actions this is 0.
    y += lineHeight;
    return y;
}

// Draws the printable ASCII characters once in the marked face, so that the font is loaded and its
// glyphs are made before a search first paints them. The image is thrown away.
void TimelineDelegate::prepareMarks(const QWidget* w, bool autoSaves) const
{
    QString glyphs;
    for (char16_t c = 0x21; c < 0x7f; ++c)
        glyphs += QChar(c);
    // Glyphs are made for a scale, so the scratch image takes the widget's: at a ratio of 2 it is
    // 2 by 2 pixels.
    const qreal ratio = w->devicePixelRatioF();
    QImage scratch(QSize(1, 1) * ratio, QImage::Format_ARGB32_Premultiplied);
    scratch.setDevicePixelRatio(ratio);
    scratch.fill(Qt::transparent);
    QPainter p(&scratch);
    // The marked face as paintMessage() makes it.
    QFont bold = (autoSaves ? Typography::caption : Typography::bodySemibold).font();
    bold.setItalic(autoSaves);
    bold.setWeight(QFont::Bold);
    p.setFont(bold);
    p.drawText(QPointF(0, 0), glyphs);
}

qreal TimelineDelegate::buttonWidth(const TimelineRowAction& action) const
{
    // The separator keeps the parts apart: without it a symbol and a label could run together into
    // the key of another pair.
    const QString key = QString::number(int(action.style)) + u'\x1f' + action.symbol + u'\x1f' + action.label;
    const auto known = m_buttonWidths.constFind(key);
    if (known != m_buttonWidths.constEnd())
        return *known;
    // A real button gives the width its style would have on screen. Making one is costly beside a
    // lookup, and the hovered row is measured over and over, so each result is kept.
    StyledButton button(action.style, action.label);
    button.setSymbol(action.symbol);
    const qreal width = button.sizeHint().width();
    m_buttonWidths.insert(key, width);
    return width;
}

qreal TimelineDelegate::itemHeight(const TimelineItem& item, bool hovered, qreal width, qreal spineWidth) const
{
    return rowGeometry(item, hovered, width, spineWidth).height;
}

qreal TimelineDelegate::rowHeight(int row, qreal width) const
{
    TimelineModel* model = m_view->model();
    const TimelineItem& item = model->item(row);
    const bool hovered = item.kind == TimelineItem::Kind::commit && item.row().id == m_view->hoveredId();
    // Only the hovered row needs the full layout with its buttons. Rounding up matters because
    // sizeHint() turns the height into an int: 57.4 would otherwise lose part of the row.
    if (hovered)
        return std::ceil(itemHeight(item, true, width, model->spineWidth()));
    return restHeight(item);
}

qreal TimelineDelegate::restHeight(const TimelineItem& item) const
{
    // The lines rowGeometry() stacks for a row at rest; none of them follows the width.
    const Metrics& m = metrics();
    switch (item.kind) {
    case TimelineItem::Kind::padding:
    case TimelineItem::Kind::dateHeader:
    case TimelineItem::Kind::loadMore:
    case TimelineItem::Kind::projectStarted:
        // A width of 0 will do, as the heights of these kinds are plain sums of line heights.
        return std::ceil(rowGeometry(item, false, 0, 0).height);
    case TimelineItem::Kind::commit:
        break;
    }
    if (item.row().isTossedStub)
        return std::ceil(6 + m.caption + 6 + 6);
    const Kind kind = item.commitKind();
    const bool idea = isIdeaKind(kind);
    const bool autoSave = kind == Kind::AutoSave;
    const qreal padV = autoSave ? 4 : idea ? 10 : 6;
    const qreal gap = autoSave ? 4 : idea ? 16 : 8;
    // The same sum as in rowGeometry(), without the rectangles: 6 + 20 + 3 + 14 + 6 and a gap of 8
    // give 57 here too.
    qreal y = padV + (autoSave ? m.caption : m.body);
    if (!item.tags().isEmpty())
        y += 4 + m.captionSemibold + 6;
    y += (autoSave ? 2 : 3) + m.smallMedium + padV;
    return std::ceil(y + gap);
}

// Uses the test by which paintBlockBackground() decides to paint a shadow.
bool TimelineDelegate::castsShadow(const TimelineItem& item)
{
    return item.kind == TimelineItem::Kind::commit && isIdeaKind(item.commitKind());
}

qreal TimelineDelegate::shortestRowHeight() const
{
    // An auto-save's row, without tags, or a stub's, as restHeight() stacks them.
    const Metrics& m = metrics();
    return std::min(std::ceil(4 + m.caption + 2 + m.smallMedium + 4 + 4), std::ceil(6 + m.caption + 6 + 6));
}

QSize TimelineDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    // The width comes from the viewport, not from the option, and matters to the hovered row,
    // whose description and buttons wrap by it.
    const qreal width = m_view->list()->viewport()->width();
    return {int(width), int(rowHeight(index.row(), width))};
}

void TimelineDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                            const QModelIndex&) const
{
    // "Load earlier saves" fills its row, where the style puts it too, but without the row's text laid out at each
    // change of the rows (a hover's growth among them).
    editor->setGeometry(option.rect);
}

void TimelineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const TimelineModel* model = m_view->model();
    const TimelineItem& item = model->item(index.row());
    const QWidget* w = m_view;
    const Look look = lookOf(w);
    const QRectF rect = option.rect;
    const qreal spine = model->spineWidth();
    QPainter& p = *painter;
    // The cases below change font, pen and opacity freely. They leave the switch with break, so
    // that the restore() at the end is reached.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    // This row's share of the lane graph.
    const QRectF band(rect.left() + sidePadding, rect.top(), spine + 4, rect.height());
    // The row's top tells which slice of the whole graph to paint, so the slices of neighbouring
    // rows join into unbroken lanes.
    paintTimelineGraphBand(p, m_view->graph(), look, band, m_view->rowTop(index.row()));
    const QPointF origin(rect.left() + sidePadding, rect.top());

    switch (item.kind) {
    case TimelineItem::Kind::padding:
    case TimelineItem::Kind::loadMore: // a real button lies over it
        break;
    case TimelineItem::Kind::dateHeader: {
        const qreal left = origin.x() + spine + 8;
        const qreal right = rect.right() - sidePadding - 4;
        const QRectF line(left, rect.top() + 16, right - left, metrics().captionSemibold);
        p.setFont(Typography::captionSemibold.font());
        p.setPen(Palette::textTertiary.in(w));
        const QString label = item.label();
        qreal textWidth = 0;
        if (!label.isEmpty()) {
            const HeaderText& header = headerText(label);
            paintShaped(p, header.shaped, left, line);
            textWidth = header.width;
        }
        // The rule starts 8 points after the text: with the text at 50 and 40 wide, at 98. Without
        // a label it starts at the left edge itself.
        const qreal ruleLeft = left + textWidth + (label.isEmpty() ? 0 : 8);
        // The width is held at 0 or more, for a label that reaches past the right edge.
        p.fillRect(QRectF(ruleLeft, line.center().y() - 0.5, std::max<qreal>(0, right - ruleLeft), 1),
                   Palette::border.opacity(0.5).in(w));
        break;
    }
    case TimelineItem::Kind::projectStarted: {
        const TimelineRowGeometry g = rowGeometry(item, false, rect.width(), spine);
        // The half point on each side puts the 1-point outline inside the block instead of across
        // its edge.
        const QRectF card = g.block.translated(rect.left(), rect.top()).adjusted(0.5, 0.5, -0.5, -0.5);
        paintRoundedBox(p, card, 12, Palette::accentSubtle.in(w), QPen(Palette::accent.opacity(0.2).in(w), 1));
        paintProjectStartedDot(p, look, QPointF(origin.x(), rect.top() + 8));
        const QRectF inner = card.adjusted(14, 10, -14, -10);
        const NamingStyle style = m_view->namingStyle();
        p.setFont(Typography::bodySemibold.font());
        p.setPen(Palette::accent.in(w));
        p.drawText(inner, Qt::AlignLeft | Qt::AlignVCenter, text(Term::projectStarted, style));
        p.setFont(Typography::smallMedium.font());
        p.setPen(Palette::textTertiary.in(w));
        // The first save's day; the day the project was added while it has none.
        const QString started = item.label();
        p.drawText(inner, Qt::AlignRight | Qt::AlignVCenter,
                   started.isEmpty() ? shortDateLabel(m_view->projectCreatedAt()) : started);
        break;
    }
    case TimelineItem::Kind::commit:
        paintCommit(p, item, rect, item.row().id == m_view->hoveredId(), look, w);
        break;
    }
    p.restore();
}

void TimelineDelegate::paintCommit(QPainter& p, const TimelineItem& item, const QRectF& rect, bool hovered, Look look,
                                   const QWidget* w) const
{
    const qreal spine = m_view->model()->spineWidth();
    const TimelineRowGeometry g = rowGeometry(item, hovered, rect.width(), spine);
    const QPointF topLeft = rect.topLeft();
    const CommitEntry& commit = item.commit();
    const Kind kind = item.commitKind();
    const QPointF dotOrigin(rect.left() + sidePadding, rect.top());

    if (item.row().isTossedStub) {
        // The dot is painted before the opacity is halved, so just the scissors and the text are
        // dimmed.
        paintTimelineDot(p, {item.row().lane, kind, false, true}, 0, look, dotOrigin);
        p.setOpacity(0.5);
        const QRectF line = g.headerLine.translated(topLeft);
        Icons::paint(p, QRectF(line.left(), line.center().y() - 5, 10, 10), QStringLiteral("scissors"),
                     Palette::ideaMuted.in(w));
        QFont font = Typography::caption.font();
        font.setItalic(true);
        p.setFont(font);
        p.setPen(Palette::textTertiary.in(w));
        // The symbol's 10 points and a gap of 6. The text is elided to what is left.
        const QRectF textRect = line.adjusted(16, 0, 0, 0);
        p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(font).elidedText(withoutDirectionControls(commit.message), Qt::ElideRight,
                                                  textRect.width()));
        p.setOpacity(1);
        return;
    }

    const QRectF block = g.block.translated(topLeft);
    // How far the active look has come: the background, shadow and description follow `shown`, the dot `dot`.
    const qreal shown = m_view->hoverProgress(item.row().id);
    const qreal dot = m_view->hoverProgress(item.row().id, true);
    // The background goes first, since the ring, the message and the chips are painted over it.
    paintBlockBackground(p, kind, block, shown, look, w);
    paintTimelineDot(p, {item.row().lane, kind, item.isLatest, false}, dot, look, dotOrigin);
    // The keyboard's row shows where it is.
    if (hovered && m_view->isKeyboardRow() && m_view->list()->hasFocus())
        FocusRing::draw(p, block, 11, w);

    const bool autoSave = kind == Kind::AutoSave;
    // Dims the message, tags and info line of an auto-save together, and stays set until the end
    // of the method.
    p.setOpacity(autoSave ? 0.6 : 1);
    paintMessage(p, item, g.headerLine.translated(topLeft), w);

    // Bounded by both lists, as each rectangle needs its tag's name.
    for (qsizetype i = 0; i < g.chips.size() && i < item.tags().size(); ++i) {
        const QRectF chip = g.chips[i].translated(topLeft).adjusted(0.5, 0.5, -0.5, -0.5);
        paintRoundedBox(p, chip, 6, Palette::versionSubtle.in(w), QPen(Palette::versionBorder.in(w), 1));
        const QColor color = Palette::version.in(w);
        Icons::paint(p, QRectF(chip.left() + 8, chip.center().y() - 4.5, 9, 9), QStringLiteral("flag.fill"), color);
        p.setFont(Typography::captionSemibold.font());
        p.setPen(color);
        p.drawText(chip.adjusted(8 + 9 + 4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   withoutDirectionControls(item.tags()[i].name));
    }

    paintInfoLine(p, commit, kind, g.infoLine.translated(topLeft), w);
    if (!g.description.isEmpty()) {
        p.setFont(Typography::caption.font());
        p.setPen(Palette::textSecondary.in(w));
        // Keeps the clip and the fading to the description; restore() brings back the opacity set
        // above.
        p.save();
        const QRectF d = g.description.translated(topLeft);
        p.setClipRect(d);
        // Multiplied, not replaced, so that the description fades in with the hover on top of the
        // opacity already set.
        p.setOpacity(p.opacity() * shown);
        p.drawText(d, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, descriptionOf(item));
        p.restore();
    }
    p.setOpacity(1);
}

void TimelineDelegate::paintMessage(QPainter& p, const TimelineItem& item, const QRectF& line, const QWidget* w) const
{
    const Kind kind = item.commitKind();
    qreal left = line.left();
    QString badge;
    AdaptiveColor badgeColor = Palette::idea;
    if (kind == Kind::IdeaStarted) {
        badge = QStringLiteral("lightbulb.fill");
    } else if (kind == Kind::IdeaKept) {
        badge = QStringLiteral("checkmark.circle.fill");
        badgeColor = Palette::success;
    } else if (kind == Kind::IdeaTossed) {
        badge = QStringLiteral("scissors");
        badgeColor = Palette::ideaMuted;
    }
    // A badge moves the text 17 points right, its own 11 and a gap of 6. The message is then
    // elided to the narrower width.
    if (!badge.isEmpty()) {
        Icons::paint(p, QRectF(left, line.center().y() - 5.5, 11, 11), badge, badgeColor.in(w));
        left += 11 + 6;
    }
    const bool autoSave = kind == Kind::AutoSave;
    QFont font = (autoSave ? Typography::caption : Typography::bodySemibold).font();
    font.setItalic(autoSave);
    // prepareMarks() builds this same face, so a change here belongs there too.
    QFont bold = font;
    bold.setWeight(QFont::Bold);
    const QColor color = (autoSave ? Palette::textTertiary : Palette::textPrimary).in(w);
    const QRectF area(left, line.top(), line.right() - left, line.height());

    const TimelineQuery& query = m_view->model()->query();
    p.save();
    // Holds the message to its line, which marked pieces in bold can outgrow.
    p.setClipRect(area);
    // Without a search the message is one text in one font. With one it comes in pieces, which
    // have their own font, colour and place.
    if (query.isEmpty()) {
        // Laid out once, centred in the line as drawText() centres it.
        const Elided& elided = elidedMessage(item, font, area.width());
        p.setFont(font);
        p.setPen(color);
        const qreal top = area.top() + (area.height() - QFontMetricsF(font).height()) / 2;
        p.drawStaticText(QPointF(area.left(), top), elided.shaped);
        p.restore();
        return;
    }
    const Marked& marked = markedMessage(item, font, bold, query, area.width());
    for (const MarkedPiece& piece : marked.pieces) {
        const QFont& f = piece.marked ? bold : font;
        p.setFont(f);
        p.setPen(piece.marked ? Palette::accent.in(w) : color);
        // Worked out for each piece, since the bold face may differ in height from the regular
        // one.
        const qreal top = area.top() + (area.height() - QFontMetricsF(f).height()) / 2;
        p.drawStaticText(QPointF(area.left() + piece.x, top), piece.shaped);
    }
    p.restore();
}
