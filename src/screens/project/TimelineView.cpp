#include "screens/project/TimelineView.h"

#include "design/Buttons.h"
#include "design/FocusRing.h"
#include "design/GitHints.h"
#include "design/Icons.h"
#include "design/Motion.h"
#include "design/RoundedBox.h"
#include "design/Shadows.h"
#include "design/SheetParts.h"
#include "design/Typography.h"
#include "design/timeline/TimelineGraph.h"
#include "design/timeline/TimelineDot.h"
#include "git/GitSnapshot.h"
#include "monitoring/FolderWatcher.h"
#include "monitoring/WatcherPause.h"
#include "projects/AppSettings.h"
#include "projects/Term.h"
#include "screens/project/TimelineBars.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

using Kind = CommitType::Kind;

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
    static const Metrics m;
    return m;
}

bool isIdeaKind(Kind kind)
{
    return kind == Kind::IdeaStarted || kind == Kind::IdeaKept || kind == Kind::IdeaTossed;
}

QString filesText(int count)
{
    return QString::asprintf("%lld", static_cast<long long>(count)) + QStringLiteral(" file")
        + (count == 1 ? QString() : QStringLiteral("s"));
}

qreal chipWidth(const VersionTag& tag)
{
    return 8 + 9 + 4 + QFontMetricsF(Typography::captionSemibold.font()).horizontalAdvance(tag.name) + 8;
}

QString descriptionOf(const TimelineItem& item)
{
    if (item.commit.commitType().kind != Kind::IdeaStarted || !item.commit.body)
        return {};
    return item.commit.body->trimmed();
}

// The "Load earlier saves" button.
class LoadEarlierButton : public QAbstractButton {
public:
    explicit LoadEarlierButton(QWidget* parent)
        : QAbstractButton(parent)
    {
        setText(QStringLiteral("Load earlier saves"));
        setObjectName(QStringLiteral("loadEarlierSaves"));
        setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override
    {
        const QFontMetrics fm(Typography::captionSemibold.font());
        return {16 + 12 + 6 + fm.horizontalAdvance(text()) + 16, 10 + fm.height() + 10};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(roundedBox(rect(), 12), Palette::accentSubtle.in(this));
        const QColor color = Palette::accent.in(this);
        Icons::paint(p, QRectF(16, (height() - 12) / 2.0, 12, 12), QStringLiteral("clock.arrow.circlepath"), color);
        p.setFont(Typography::captionSemibold.font());
        p.setPen(color);
        p.drawText(QRectF(16 + 12 + 6, 0, width() - 34, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
        m_focusRing->paint(p, rect(), 11);
    }

private:
    FocusRing* m_focusRing = new FocusRing(this);
};

// The search toggle of the title row: a magnifier and "Search" or "Close".
class SearchToggleButton : public QAbstractButton {
public:
    explicit SearchToggleButton(QWidget* parent)
        : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("timelineSearchToggle"));
        setText(QStringLiteral("Search"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
    }
    QSize sizeHint() const override
    {
        const QFontMetrics fm(Typography::caption.font());
        return {11 + 4 + std::max(fm.horizontalAdvance(QStringLiteral("Search")), fm.horizontalAdvance(QStringLiteral("Close"))) + 2,
                fm.height() + 2};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const bool open = text() == QLatin1String("Close");
        const QColor color = (open ? Palette::info : Palette::textTertiary).in(this);
        Icons::paint(p, QRectF(0, (height() - 11) / 2.0, 11, 11), QStringLiteral("magnifyingglass"), color);
        p.setFont(Typography::caption.font());
        p.setPen(color);
        p.drawText(QRectF(15, 0, width() - 15, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
        m_focusRing->paint(p, rect(), 4);
    }

private:
    FocusRing* m_focusRing = new FocusRing(this);
};

// A clickable area over a painted version-tag chip of the hovered row.
class ChipHotspot : public QAbstractButton {
public:
    using QAbstractButton::QAbstractButton;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        m_focusRing->paint(p, rect(), 4);
    }

private:
    FocusRing* m_focusRing = new FocusRing(this);
};

// The frameless popover a tag chip opens; tells its owner when it closes.
class TagPopoverFrame : public QFrame {
public:
    TagPopoverFrame(QWidget* parent, std::function<void()> closed)
        : QFrame(parent, Qt::Popup | Qt::FramelessWindowHint)
        , m_closed(std::move(closed))
    {
        setObjectName(QStringLiteral("tagPopover"));
        setAttribute(Qt::WA_DeleteOnClose);
    }
    ~TagPopoverFrame() override
    {
        if (m_closed)
            m_closed();
    }
    void dropCallback() { m_closed = nullptr; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Palette::background.in(this));
        p.setPen(Palette::border.in(this));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }

private:
    std::function<void()> m_closed;
};

QCoro::Task<> undoTask(QPointer<FolderWatcher> watcher, QPointer<TimelineView> view, QString folder, QString fullHash)
{
    bool succeeded = false;
    if (watcher) {
        WatcherPause pause(watcher);
        co_await pause.begin();
        try {
            co_await GitService::undoSnapshotIfHead(fullHash, folder);
            succeeded = true;
        } catch (...) {
            // The timeline stays as it was; the watcher carries on.
        }
        pause.end();
        if (watcher && succeeded)
            co_await watcher->refreshAll();
    }
    if (view)
        Q_EMIT view->undoFinished(succeeded);
}

} // namespace

// ---------------------------------------------------------------- delegate

TimelineDelegate::TimelineDelegate(TimelineView* view)
    : QStyledItemDelegate(view)
    , m_view(view)
{
}

void TimelineDelegate::setButtonHeights(qreal ideaRow, qreal actionRow)
{
    m_ideaButtons = ideaRow;
    m_actionButtons = actionRow;
    m_buttonWidths.clear();
}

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
    if (item.row.isTossedStub) {
        g.height = 6 + m.caption + 6 + 6;
        g.headerLine = QRectF(sidePadding + spineWidth + 12, 6, width - 2 * sidePadding - spineWidth - 12, m.caption);
        return g;
    }
    const Kind kind = item.commit.commitType().kind;
    const bool idea = isIdeaKind(kind);
    const bool autoSave = kind == Kind::AutoSave;
    const qreal padH = idea ? 14 : 8;
    const qreal padV = autoSave ? 4 : idea ? 10 : 6;
    const qreal gap = autoSave ? 4 : idea ? 16 : 8;
    const qreal blockLeft = sidePadding + spineWidth + 8;
    const qreal blockWidth = std::max<qreal>(40, width - sidePadding - blockLeft);
    const qreal left = blockLeft + padH;
    const qreal contentWidth = blockWidth - 2 * padH;

    qreal y = padV;
    const qreal headerHeight = autoSave ? m.caption : m.body;
    g.headerLine = QRectF(left, y, contentWidth, headerHeight);
    y += headerHeight;
    if (!item.tags.isEmpty()) {
        y += 4;
        qreal x = left;
        const qreal chipHeight = m.captionSemibold + 6;
        for (const VersionTag& tag : item.tags) {
            const qreal w = chipWidth(tag);
            g.chips.append(QRectF(x, y, w, chipHeight));
            x += w + 6;
        }
        y += chipHeight;
    }
    y += autoSave ? 2 : 3;
    g.infoLine = QRectF(left, y, contentWidth, m.smallMedium);
    y += m.smallMedium;
    if (hovered && !autoSave) {
        const QString description = descriptionOf(item);
        if (!description.isEmpty()) {
            y += 6;
            // The active row is measured on every frame of its motion: its description is wrapped once.
            if (description != m_description.text || contentWidth != m_description.width) {
                const QFontMetricsF fm(Typography::caption.font());
                const qreal full =
                    fm.boundingRect(QRectF(0, 0, contentWidth, 1e6), Qt::TextWordWrap, description).height();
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
        std::optional<bool> ideaLine;
        for (const TimelineRowAction& action : m_view->rowActions(item)) {
            const qreal h = action.ideaRow ? m_ideaButtons : m_actionButtons;
            const qreal w = std::min(buttonWidth(action), contentWidth);
            if (ideaLine && (*ideaLine != action.ideaRow || x + w > left + contentWidth)) {
                y += lineHeight + 6;
                x = left;
                lineHeight = 0;
            }
            ideaLine = action.ideaRow;
            const QRectF rect(x, y, w, h);
            g.buttons.append(rect);
            QRectF& area = action.ideaRow ? g.ideaActions : g.actions;
            area = area.isEmpty() ? QRectF(left, y, contentWidth, h) : area.united(QRectF(left, y, contentWidth, h));
            x += w + 6;
            lineHeight = std::max(lineHeight, h);
        }
        y += lineHeight;
    }
    y += padV;
    g.block = QRectF(blockLeft, 0, blockWidth, y);
    g.height = y + gap;
    return g;
}

qreal TimelineDelegate::buttonWidth(const TimelineRowAction& action) const
{
    const QString key = QString::number(int(action.style)) + u'\x1f' + action.symbol + u'\x1f' + action.label;
    const auto known = m_buttonWidths.constFind(key);
    if (known != m_buttonWidths.constEnd())
        return *known;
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
    const bool hovered = item.kind == TimelineItem::Kind::commit && item.row.id == m_view->hoveredId();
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
        return std::ceil(rowGeometry(item, false, 0, 0).height);
    case TimelineItem::Kind::commit:
        break;
    }
    if (item.row.isTossedStub)
        return std::ceil(6 + m.caption + 6 + 6);
    const Kind kind = item.commit.commitType().kind;
    const bool idea = isIdeaKind(kind);
    const bool autoSave = kind == Kind::AutoSave;
    const qreal padV = autoSave ? 4 : idea ? 10 : 6;
    const qreal gap = autoSave ? 4 : idea ? 16 : 8;
    qreal y = padV + (autoSave ? m.caption : m.body);
    if (!item.tags.isEmpty())
        y += 4 + m.captionSemibold + 6;
    y += (autoSave ? 2 : 3) + m.smallMedium + padV;
    return std::ceil(y + gap);
}

QSize TimelineDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    const qreal width = m_view->list()->viewport()->width();
    return {int(width), int(rowHeight(index.row(), width))};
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
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    // This row's share of the lane graph.
    const QRectF band(rect.left() + sidePadding, rect.top(), spine + 4, rect.height());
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
        const qreal textWidth = item.label.isEmpty() ? 0 : QFontMetricsF(p.font()).horizontalAdvance(item.label);
        p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, item.label);
        const qreal ruleLeft = left + textWidth + (item.label.isEmpty() ? 0 : 8);
        p.fillRect(QRectF(ruleLeft, line.center().y() - 0.5, std::max<qreal>(0, right - ruleLeft), 1),
                   Palette::border.opacity(0.5).in(w));
        break;
    }
    case TimelineItem::Kind::projectStarted: {
        const TimelineRowGeometry g = rowGeometry(item, false, rect.width(), spine);
        const QRectF card = g.block.translated(rect.left(), rect.top()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.fillPath(roundedBox(card, 12), Palette::accentSubtle.in(w));
        p.setPen(QPen(Palette::accent.opacity(0.2).in(w), 1));
        p.drawPath(roundedBox(card, 12));
        paintProjectStartedDot(p, look, QPointF(origin.x(), rect.top() + 8));
        const QRectF inner = card.adjusted(14, 10, -14, -10);
        const NamingStyle style = m_view->namingStyle();
        p.setFont(Typography::bodySemibold.font());
        p.setPen(Palette::accent.in(w));
        p.drawText(inner, Qt::AlignLeft | Qt::AlignVCenter, text(Term::projectStarted, style));
        p.setFont(Typography::smallMedium.font());
        p.setPen(Palette::textTertiary.in(w));
        p.drawText(inner, Qt::AlignRight | Qt::AlignVCenter, dateLabel(m_view->projectCreatedAt()));
        break;
    }
    case TimelineItem::Kind::commit:
        paintCommit(p, item, rect, item.row.id == m_view->hoveredId(), look, w);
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
    const CommitEntry& commit = item.commit;
    const Kind kind = commit.commitType().kind;
    const QPointF dotOrigin(rect.left() + sidePadding, rect.top());

    if (item.row.isTossedStub) {
        paintTimelineDot(p, {item.row.lane, kind, false, true}, 0, look, dotOrigin);
        p.setOpacity(0.5);
        const QRectF line = g.headerLine.translated(topLeft);
        Icons::paint(p, QRectF(line.left(), line.center().y() - 5, 10, 10), QStringLiteral("scissors"),
                     Palette::ideaMuted.in(w));
        QFont font = Typography::caption.font();
        font.setItalic(true);
        p.setFont(font);
        p.setPen(Palette::textTertiary.in(w));
        const QRectF textRect = line.adjusted(16, 0, 0, 0);
        p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(font).elidedText(commit.message, Qt::ElideRight, textRect.width()));
        p.setOpacity(1);
        return;
    }

    const QRectF block = g.block.translated(topLeft);
    // How far the active look has come: the background, shadow and description follow `shown`, the dot `dot`.
    const qreal shown = m_view->hoverProgress(item.row.id);
    const qreal dot = m_view->hoverProgress(item.row.id, true);
    if (isIdeaKind(kind)) {
        if (shown < 1) {
            p.setOpacity(1 - shown);
            Shadows::paint(p, block, 12, Shadows::card, look);
        }
        if (shown > 0) {
            p.setOpacity(shown);
            Shadows::paint(p, block, 12, Shadows::cardHover, look);
        }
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
        if (shown > 0)
            fill = Palette::surface.opacity(0.5 * shown);
        break;
    case Kind::AutoSave:
        break;
    }
    if (fill)
        p.fillPath(roundedBox(block, 12), fill->in(w));
    paintTimelineDot(p, {item.row.lane, kind, item.isLatest, false}, dot, look, dotOrigin);
    // The keyboard's row shows where it is.
    if (hovered && m_view->isKeyboardRow() && m_view->list()->hasFocus())
        FocusRing::draw(p, block, 11, w);

    const bool autoSave = kind == Kind::AutoSave;
    p.setOpacity(autoSave ? 0.6 : 1);
    paintMessage(p, item, g.headerLine.translated(topLeft), w);

    for (qsizetype i = 0; i < g.chips.size() && i < item.tags.size(); ++i) {
        const QRectF chip = g.chips[i].translated(topLeft).adjusted(0.5, 0.5, -0.5, -0.5);
        p.fillPath(roundedBox(chip, 6), Palette::versionSubtle.in(w));
        p.setPen(QPen(Palette::versionBorder.in(w), 1));
        p.drawPath(roundedBox(chip, 6));
        const QColor color = Palette::version.in(w);
        Icons::paint(p, QRectF(chip.left() + 8, chip.center().y() - 4.5, 9, 9), QStringLiteral("flag.fill"), color);
        p.setFont(Typography::captionSemibold.font());
        p.setPen(color);
        p.drawText(chip.adjusted(8 + 9 + 4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, item.tags[i].name);
    }

    const QRectF info = g.infoLine.translated(topLeft);
    p.setFont(Typography::smallMedium.font());
    const QFontMetricsF fm(p.font());
    const QString date = dateLabel(commit.date);
    if (autoSave) {
        p.setPen(Palette::textTertiary.opacity(0.6).in(w));
        p.drawText(info, Qt::AlignLeft | Qt::AlignVCenter, date);
    } else {
        p.setPen(Palette::textTertiary.in(w));
        p.drawText(info, Qt::AlignLeft | Qt::AlignVCenter, date);
        if (commit.filesChanged >= 1) {
            const QString separator = QStringLiteral("  \u00B7  ");
            qreal x = info.left() + fm.horizontalAdvance(date);
            p.setPen(Palette::textTertiary.opacity(0.5).in(w));
            p.drawText(QRectF(x, info.top(), info.width(), info.height()), Qt::AlignLeft | Qt::AlignVCenter, separator);
            x += fm.horizontalAdvance(separator);
            p.setPen(Palette::textTertiary.in(w));
            p.drawText(QRectF(x, info.top(), info.width(), info.height()), Qt::AlignLeft | Qt::AlignVCenter,
                       filesText(commit.filesChanged));
        }
    }
    if (!g.description.isEmpty()) {
        p.setFont(Typography::caption.font());
        p.setPen(Palette::textSecondary.in(w));
        p.save();
        const QRectF d = g.description.translated(topLeft);
        p.setClipRect(d);
        p.setOpacity(p.opacity() * shown);
        p.drawText(d, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, descriptionOf(item));
        p.restore();
    }
    p.setOpacity(1);
}

void TimelineDelegate::paintMessage(QPainter& p, const TimelineItem& item, const QRectF& line, const QWidget* w) const
{
    const CommitEntry& commit = item.commit;
    const Kind kind = commit.commitType().kind;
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
    if (!badge.isEmpty()) {
        Icons::paint(p, QRectF(left, line.center().y() - 5.5, 11, 11), badge, badgeColor.in(w));
        left += 11 + 6;
    }
    const bool autoSave = kind == Kind::AutoSave;
    QFont font = (autoSave ? Typography::caption : Typography::bodySemibold).font();
    font.setItalic(autoSave);
    QFont bold = font;
    bold.setWeight(QFont::Bold);
    const QColor color = (autoSave ? Palette::textTertiary : Palette::textPrimary).in(w);
    const QRectF area(left, line.top(), line.right() - left, line.height());

    const TimelineQuery& query = m_view->model()->query();
    const QString message = query.isEmpty() ? commit.message : TimelineQuery::nfc(commit.message);
    const QString shown = QFontMetricsF(font).elidedText(message, Qt::ElideRight, area.width());
    p.save();
    p.setClipRect(area);
    if (query.isEmpty()) {
        p.setFont(font);
        p.setPen(color);
        p.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, shown);
        p.restore();
        return;
    }
    // Marked ranges in the accent colour and the bold form of the font, the rest as usual.
    const auto marks = query.occurrences(shown);
    qreal x = area.left();
    qsizetype at = 0;
    auto run = [&](qsizetype from, qsizetype to, bool marked) {
        if (to <= from)
            return;
        const QString piece = shown.mid(from, to - from);
        const QFont& f = marked ? bold : font;
        p.setFont(f);
        p.setPen(marked ? Palette::accent.in(w) : color);
        p.drawText(QRectF(x, area.top(), area.right() - x + 200, area.height()), Qt::AlignLeft | Qt::AlignVCenter, piece);
        x += QFontMetricsF(f).horizontalAdvance(piece);
    };
    for (const auto& [start, length] : marks) {
        run(at, start, false);
        run(start, start + length, true);
        at = start + length;
    }
    run(at, shown.size(), false);
    p.restore();
}

// ---------------------------------------------------------------- list

TimelineListView::TimelineListView(TimelineView* timeline, QWidget* parent)
    : QListView(parent)
    , m_timeline(timeline)
{
    setObjectName(QStringLiteral("timelineList"));
    setAccessibleName(QStringLiteral("Timeline"));
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::StrongFocus);
    setUniformItemSizes(false);
    setSpacing(0);
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(20);
}

QModelIndex TimelineListView::moveCursor(CursorAction action, Qt::KeyboardModifiers)
{
    using Move = TimelineView::KeyMove;
    std::optional<Move> move;
    switch (action) {
    case MoveUp:
    case MovePrevious:
        move = Move::up;
        break;
    case MoveDown:
    case MoveNext:
        move = Move::down;
        break;
    case MovePageUp:
        move = Move::pageUp;
        break;
    case MovePageDown:
        move = Move::pageDown;
        break;
    case MoveHome:
        move = Move::home;
        break;
    case MoveEnd:
        move = Move::end;
        break;
    case MoveLeft:
    case MoveRight:
        break;
    }
    const QModelIndex target = move ? m_timeline->keyboardTarget(*move) : QModelIndex();
    return target.isValid() ? target : currentIndex();
}

void TimelineListView::keyPressEvent(QKeyEvent* event)
{
    std::optional<CursorAction> action;
    switch (event->key()) {
    case Qt::Key_Up:
        action = MoveUp;
        break;
    case Qt::Key_Down:
        action = MoveDown;
        break;
    case Qt::Key_PageUp:
        action = MovePageUp;
        break;
    case Qt::Key_PageDown:
        action = MovePageDown;
        break;
    case Qt::Key_Home:
        action = MoveHome;
        break;
    case Qt::Key_End:
        action = MoveEnd;
        break;
    default:
        break;
    }
    if (!action || (event->modifiers() & ~Qt::KeypadModifier)) {
        QListView::keyPressEvent(event);
        return;
    }
    event->accept();
    const QModelIndex target = moveCursor(*action, event->modifiers());
    if (!target.isValid())
        return;
    selectionModel()->setCurrentIndex(target, QItemSelectionModel::NoUpdate);
    m_timeline->m_keyboardRow = true;
    m_timeline->setHoveredRow(target.row());
    scrollTo(target);
}

bool TimelineListView::focusNextPrevChild(bool next)
{
    if (next && hasFocus()) {
        bool handled = false;
        Q_EMIT tabPressed(&handled);
        if (handled)
            return true;
    }
    return QListView::focusNextPrevChild(next);
}

void TimelineListView::focusInEvent(QFocusEvent* event)
{
    QListView::focusInEvent(event);
    // Tabbing in starts on the row already active, else on the newest snapshot.
    const bool byKeyboard = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason
        || event->reason() == Qt::ShortcutFocusReason;
    if (byKeyboard && m_timeline->hoveredRow() < 0) {
        m_timeline->m_keyboardRow = true;
        const QModelIndex first = m_timeline->keyboardTarget(TimelineView::KeyMove::home);
        if (first.isValid()) {
            selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
            m_timeline->setHoveredRow(first.row());
        }
    }
    viewport()->update();
}

void TimelineListView::focusOutEvent(QFocusEvent* event)
{
    QListView::focusOutEvent(event);
    viewport()->update();
}

bool TimelineListView::viewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseMove:
        Q_EMIT pointerMoved(static_cast<QMouseEvent*>(event)->position().toPoint());
        break;
    case QEvent::Leave:
        Q_EMIT pointerLeft();
        break;
    default:
        break;
    }
    return QListView::viewportEvent(event);
}

void TimelineListView::resizeEvent(QResizeEvent* event)
{
    QListView::resizeEvent(event);
    if (event->size().width() != event->oldSize().width())
        Q_EMIT widthChanged();
}

QRect TimelineListView::visualRect(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != model() || !m_timeline->hasRowTops())
        return {};
    const qreal top = m_timeline->rowTop(index.row());
    const qreal bottom = m_timeline->rowTop(index.row() + 1);
    return QRect(0, qRound(top) - verticalOffset(), viewport()->width(), qRound(bottom) - qRound(top));
}

QModelIndex TimelineListView::indexAt(const QPoint& point) const
{
    if (!m_timeline->hasRowTops() || point.x() < 0 || point.x() >= viewport()->width())
        return {};
    const int row = m_timeline->rowAt(point.y() + verticalOffset());
    return row >= 0 ? model()->index(row, 0, rootIndex()) : QModelIndex();
}

void TimelineListView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    const QRect rect = visualRect(index);
    if (rect.isEmpty())
        return;
    const QRect area = viewport()->rect();
    if (hint == EnsureVisible && area.contains(rect)) {
        viewport()->update(rect);
        return;
    }
    const bool above = hint == EnsureVisible && rect.top() < area.top();
    const bool below = hint == EnsureVisible && rect.bottom() > area.bottom();
    int value = verticalScrollBar()->value();
    if (hint == PositionAtTop || above)
        value += rect.top();
    else if (hint == PositionAtBottom || below)
        value += std::min(rect.top(), rect.bottom() - area.height() + 1);
    else if (hint == PositionAtCenter)
        value += rect.top() - (area.height() - rect.height()) / 2;
    verticalScrollBar()->setValue(value);
}

void TimelineListView::doItemsLayout()
{
    // The timeline keeps the row tops; only the scroll range and the row widgets follow.
    QAbstractItemView::doItemsLayout();
}

void TimelineListView::updateGeometries()
{
    const int height = viewport()->height();
    // Between a change of the rows and their new tops nothing is placed: the scroll range stays, and so do the
    // place shown and the row widgets (a row widget without a place would be hidden and lose the focus).
    if (!m_timeline->hasRowTops())
        return;
    const int content = qRound(m_timeline->rowTop(model()->rowCount()));
    verticalScrollBar()->setRange(0, std::max(0, content - height));
    verticalScrollBar()->setPageStep(height);
    horizontalScrollBar()->setRange(0, 0);
    QAbstractItemView::updateGeometries();
}

void TimelineListView::scrollContentsBy(int dx, int dy)
{
    scrollDirtyRegion(dx, dy);
    viewport()->scroll(dx, dy);
}

int TimelineListView::verticalOffset() const
{
    return verticalScrollBar()->value();
}

void TimelineListView::paintEvent(QPaintEvent* event)
{
    if (!model() || !m_timeline->hasRowTops())
        return;
    QPainter painter(viewport());
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QRect area = event->rect();
    const int count = model()->rowCount(rootIndex());
    const int first = m_timeline->rowAt(area.top() + verticalOffset());
    for (int row = std::max(0, first); first >= 0 && row < count; ++row) {
        const QModelIndex index = model()->index(row, 0, rootIndex());
        option.rect = visualRect(index);
        if (option.rect.top() > area.bottom())
            break;
        if (option.rect.isEmpty())
            continue;
        itemDelegateForIndex(index)->paint(&painter, option, index);
    }
}

// ---------------------------------------------------------------- view

TimelineView::TimelineView(AppContext& context, Project project, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
    , m_project(std::move(project))
    , m_model(new TimelineModel(this))
    , m_delegate(new TimelineDelegate(this))
{
    setObjectName(QStringLiteral("timeline"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_titleRow = new QWidget;
    m_titleRow->setObjectName(QStringLiteral("timelineTitleRow"));
    auto* title = new QHBoxLayout(m_titleRow);
    title->setContentsMargins(28, 16, 28, 8);
    auto* word = new TokenLabel(QStringLiteral("Timeline"), Palette::textTertiary, Typography::captionSemibold);
    word->setObjectName(QStringLiteral("timelineTitle"));
    title->addWidget(word);
    title->addStretch(1);
    m_toggleButton = new SearchToggleButton(m_titleRow);
    title->addWidget(m_toggleButton);
    column->addWidget(m_titleRow);
    connect(m_toggleButton, &QAbstractButton::clicked, this, [this] { toggleSearch(); });

    m_searchBar = new TimelineSearchBar;
    m_searchBar->setVisible(false);
    column->addWidget(m_searchBar);
    connect(m_searchBar, &TimelineSearchBar::textEdited, this, &TimelineView::setSearchText);
    connect(m_searchBar, &TimelineSearchBar::filterChosen, this, &TimelineView::setActiveFilter);

    m_refreshHolder = new QWidget;
    auto* refresh = new QHBoxLayout(m_refreshHolder);
    refresh->setContentsMargins(28, 0, 28, 0);
    m_refreshBar = new TimelineRefreshBar;
    refresh->addWidget(m_refreshBar);
    m_refreshHolder->setVisible(false);
    column->addWidget(m_refreshHolder);

    m_state = new TimelineStatePanel(context.settings);
    column->addWidget(m_state);
    m_list = new TimelineListView(this);
    // "Load earlier saves" goes with the last page: the focus it had stays in the list (connected before the
    // list, which hides the row's widget first).
    const auto keepFocus = [this](int first, int last) {
        QWidget* focused = QApplication::focusWidget();
        if (!focused || !m_list->viewport()->isAncestorOf(focused))
            return;
        for (int row = first; row <= last; ++row) {
            QWidget* holder = m_list->indexWidget(m_model->index(row));
            if (holder && holder->isAncestorOf(focused)) {
                m_list->setFocus(Qt::OtherFocusReason);
                return;
            }
        }
    };
    connect(m_model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [keepFocus](const QModelIndex&, int first, int last) { keepFocus(first, last); });
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this,
            [this, keepFocus] { keepFocus(0, m_model->rowCount() - 1); });
    m_list->setModel(m_model);
    m_overlay = new QWidget(m_list->viewport());
    m_overlay->setObjectName(QStringLiteral("timelineRowActions"));
    m_overlay->hide();
    m_list->setItemDelegate(m_delegate);
    column->addWidget(m_list, 1);
    column->addStretch(0);

    {
        // The hover buttons' heights, measured on real buttons.
        StyledButton idea(ButtonStyle::ideaKeep, QStringLiteral("Keep"));
        idea.setSymbol(QStringLiteral("checkmark"));
        StyledButton action(ButtonStyle::smallSecondary, QStringLiteral("Peek"));
        action.setSymbol(QStringLiteral("eye"));
        m_delegate->setButtonHeights(idea.sizeHint().height(), action.sizeHint().height());
    }

    // A reset of the rows keeps the keyboard's current snapshot current.
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        const QModelIndex current = m_list->currentIndex();
        m_currentBeforeReset = current.isValid() ? m_model->item(current.row()).row.id : QString();
    });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        const int row = m_currentBeforeReset.isEmpty() ? -1 : m_model->rowOf(m_currentBeforeReset);
        if (row < 0)
            return;
        // Where it stands, without scrolling to it.
        const bool autoScroll = m_list->hasAutoScroll();
        m_list->setAutoScroll(false);
        m_list->selectionModel()->setCurrentIndex(m_model->index(row), QItemSelectionModel::NoUpdate);
        m_list->setAutoScroll(autoScroll);
    });
    connect(m_model, &TimelineModel::rebuilt, this, [this] {
        relayoutRows(m_model->firstMovedRow());
        ensureLoadMoreButton();
        if (!m_hoveredId.isEmpty() && hoveredRow() < 0)
            setHoveredRow(-1);
        else
            rebuildOverlay();
    });
    connect(m_list, &TimelineListView::pointerMoved, this, &TimelineView::pointerMoved);
    connect(m_list, &TimelineListView::pointerLeft, this, [this] {
        const QPoint local = m_list->viewport()->mapFromGlobal(QCursor::pos());
        if (focusInOverlay() || (m_keyboardRow && m_list->hasFocus()))
            return; // the keyboard keeps its row
        if (m_overlay->isHidden() || !m_list->viewport()->rect().contains(local))
            setHoveredRow(-1);
    });
    connect(m_list, &TimelineListView::tabPressed, this, [this](bool* handled) {
        if (!m_shownButtons.isEmpty()) {
            m_shownButtons.first()->setFocus(Qt::TabFocusReason);
            *handled = true;
        }
    });
    connect(m_list, &TimelineListView::widthChanged, this, [this] {
        // Heights follow the width: the list's own row rectangles are laid out again with them.
        relayoutRows();
        placeOverlay();
    });
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { placeOverlay(); });
    if (context.settings)
        connect(context.settings, &AppSettings::namingStyleChanged, this, [this] {
            // Other labels wrap the active row's buttons differently.
            measureActiveRow();
            rebuildOverlay();
            m_list->viewport()->update();
        });
    followWatcher();
}

TimelineView::~TimelineView()
{
    if (auto* frame = static_cast<TagPopoverFrame*>(m_popover.data())) {
        frame->dropCallback();
        delete frame;
    }
}

NamingStyle TimelineView::namingStyle() const
{
    return m_context.settings ? m_context.settings->namingStyle() : NamingStyle::vimbo;
}

void TimelineView::followWatcher()
{
    FolderWatcher* watcher = m_context.folderWatcher;
    if (!watcher) {
        refreshState(false, false);
        return;
    }
    // The log is followed row by row; the rest is read again on each change.
    connect(watcher, &FolderWatcher::commitsInserted, this, [this, watcher](int first, int count) {
        m_model->insertLogEntries(watcher->commitLog(), first, count);
        refreshState(watcher->isLoading(), watcher->isRefreshing());
    });
    connect(watcher, &FolderWatcher::commitsChanged, this, [this, watcher](int first, int last) {
        m_model->changeLogEntries(watcher->commitLog(), first, last);
    });
    for (auto signal : {&FolderWatcher::commitLogReset, &FolderWatcher::tagsChanged, &FolderWatcher::branchListChanged,
                        &FolderWatcher::currentBranchChanged, &FolderWatcher::hasMoreCommitsChanged})
        connect(watcher, signal, this, &TimelineView::pullInputs);
    for (auto signal : {&FolderWatcher::isLoadingChanged, &FolderWatcher::isRefreshingChanged})
        connect(watcher, signal, this, [this, watcher] { refreshState(watcher->isLoading(), watcher->isRefreshing()); });
    pullInputs();
}

void TimelineView::pullInputs()
{
    FolderWatcher* watcher = m_context.folderWatcher;
    if (!watcher)
        return;
    TimelineInputs inputs;
    inputs.commitLog = watcher->commitLog();
    inputs.tags = watcher->tags();
    inputs.branches = watcher->branchList();
    inputs.tossedIdeas = m_tossed;
    inputs.currentBranch = watcher->currentBranch();
    inputs.hasMoreCommits = watcher->hasMoreCommits();
    inputs.isSynced = m_project.isSynced;
    m_model->setInputs(std::move(inputs));
    refreshState(watcher->isLoading(), watcher->isRefreshing());
}

void TimelineView::showInputs(TimelineInputs inputs, bool isLoading, bool isRefreshing)
{
    m_tossed = inputs.tossedIdeas;
    m_model->setInputs(std::move(inputs));
    refreshState(isLoading, isRefreshing);
}

void TimelineView::refreshState(bool isLoading, bool isRefreshing)
{
    const bool hasLog = !m_model->inputs().commitLog.isEmpty();
    m_titleRow->setVisible(hasLog);
    m_toggleButton->setText(m_searchOpen ? QStringLiteral("Close") : QStringLiteral("Search"));
    m_searchBar->setVisible(m_searchOpen);
    m_refreshHolder->setVisible(isRefreshing);
    const bool noMatch = hasLog && m_model->isFiltering() && m_model->filteredLog().isEmpty();
    if (isLoading)
        m_state->setMode(TimelineStatePanel::Mode::loading);
    else if (!hasLog)
        m_state->setMode(TimelineStatePanel::Mode::empty);
    else if (noMatch)
        m_state->setMode(TimelineStatePanel::Mode::noMatch);
    const bool rows = !isLoading && hasLog && !noMatch;
    m_state->setVisible(!rows);
    m_list->setVisible(rows);
    m_loading = isLoading;
    m_refreshing = isRefreshing;
}

void TimelineView::setProject(const Project& project)
{
    m_project = project;
    if (m_context.folderWatcher) {
        pullInputs();
    } else {
        TimelineInputs inputs = m_model->inputs();
        inputs.isSynced = project.isSynced;
        m_model->setInputs(std::move(inputs));
    }
    m_list->viewport()->update();
}

void TimelineView::setTossedIdeas(QList<TossedIdea> ideas)
{
    m_tossed = std::move(ideas);
    TimelineInputs inputs = m_model->inputs();
    inputs.tossedIdeas = m_tossed;
    m_model->setInputs(std::move(inputs));
}

void TimelineView::setSearchOpen(bool open)
{
    const bool changed = open != m_searchOpen;
    m_searchOpen = open;
    if (!open) {
        m_searchBar->setText(QString());
        m_searchBar->setFilter(CommitTypeFilter::all);
        m_model->setFilter(CommitTypeFilter::all, QString());
    }
    refreshState(m_loading, m_refreshing);
    if (changed)
        Q_EMIT searchToggled(open);
}

void TimelineView::toggleSearch()
{
    setSearchOpen(!m_searchOpen);
}

void TimelineView::setSearchText(const QString& text)
{
    m_searchBar->setText(text);
    m_model->setFilter(m_model->filter(), text);
    refreshState(m_loading, m_refreshing);
}

void TimelineView::setActiveFilter(CommitTypeFilter filter)
{
    m_searchBar->setFilter(filter);
    m_model->setFilter(filter, m_model->searchText());
    refreshState(m_loading, m_refreshing);
}

void TimelineView::relayoutRows(qsizetype from)
{
    const QList<TimelineItem>& items = m_model->items();
    // Rows above `from` stand where they stood: their tops and places are kept.
    from = std::clamp<qsizetype>(from, 0, items.size());
    if (m_tops.size() < from)
        from = 0;
    m_tops.resize(from);
    m_tops.reserve(items.size() + 1);
    // Places are written over the ones before (only rows laid out are read), so the table is not made afresh for
    // each change; it is emptied once it holds far more rows than are shown.
    if (from == 0 && m_positions.size() > 2 * m_model->layout().size() + 1000)
        m_positions.clear();
    m_positions.reserve(m_model->layout().size() + 1);
    qreal y = from > 0 ? m_tops[from - 1] + m_delegate->restHeight(items[from - 1]) : 0;
    bool closed = false;
    for (qsizetype i = from; i < items.size(); ++i) {
        const TimelineItem& item = items[i];
        m_tops.append(y);
        if (item.kind == TimelineItem::Kind::commit)
            m_positions.insert(item.row.id, y);
        else if (item.kind == TimelineItem::Kind::projectStarted) {
            m_positions.insert(projectStartedRowId, y + 8);
            closed = true;
        }
        y += m_delegate->restHeight(item);
    }
    if (!closed)
        m_positions.remove(projectStartedRowId);
    m_tops.append(y);
    TimelineGraphInput input;
    input.hasMoreCommits = m_model->inputs().hasMoreCommits;
    // Without the closing card the spine runs on to the end of the rows.
    input.canvasHeight = closed ? y : y - 20;
    m_restGraph = timelineGraphGeometry(m_model->layout(), m_model->inputs().commitLog, m_positions, input);
    m_grownRow = -1;
    m_growth = 0;
    measureActiveRow();
}

void TimelineView::measureActiveRow()
{
    if (!hasRowTops()) {
        relayoutRows();
        return;
    }
    const int row = hoveredRow();
    const qreal width = m_list->viewport()->width();
    const qreal growth = row >= 0 ? m_delegate->rowHeight(row, width) - (m_tops[row + 1] - m_tops[row]) : 0;
    m_grownRow = growth != 0 ? row : -1;
    m_growth = m_grownRow >= 0 ? growth : 0;
    // Each row's lines bend within the row, so the lines below the active row move down with it as a whole.
    m_graph = m_grownRow >= 0 ? shiftedGraphGeometry(m_restGraph, m_tops[m_grownRow + 1], m_growth) : m_restGraph;
    // The list's own row rectangles follow before anything paints, so no row draws over the next one.
    m_list->doItemsLayout();
    m_list->viewport()->update();
}

qreal TimelineView::rowTop(int row) const
{
    if (row < 0 || row >= m_tops.size())
        return 0;
    return m_tops[row] + (m_grownRow >= 0 && row > m_grownRow ? m_growth : 0);
}

int TimelineView::rowAt(qreal y) const
{
    if (m_tops.size() < 2 || y >= rowTop(int(m_tops.size()) - 1))
        return -1;
    if (y < 0)
        return 0;
    // Below the grown row the rows stand m_growth lower than at rest.
    if (m_grownRow >= 0 && y >= rowTop(m_grownRow + 1))
        y -= m_growth;
    else if (m_grownRow >= 0 && y >= m_tops[m_grownRow])
        return m_grownRow;
    return int(std::upper_bound(m_tops.cbegin(), m_tops.cend() - 1, y) - m_tops.cbegin()) - 1;
}

void TimelineView::pointerMoved(QPoint pos)
{
    if (focusInOverlay())
        return; // the keyboard is on the row's buttons
    m_keyboardRow = false;
    const QModelIndex index = m_list->indexAt(pos);
    int row = -1;
    if (index.isValid()) {
        const TimelineItem& item = m_model->item(index.row());
        if (item.kind == TimelineItem::Kind::commit && !item.row.isTossedStub)
            row = index.row();
    }
    setHoveredRow(row);
}

int TimelineView::hoveredRow() const
{
    if (m_hoveredId.isEmpty())
        return -1;
    if (m_hoveredRow >= 0 && m_hoveredRow < m_model->rowCount()) {
        const TimelineItem& item = m_model->item(m_hoveredRow);
        if (item.kind == TimelineItem::Kind::commit && item.row.id == m_hoveredId)
            return m_hoveredRow;
    }
    m_hoveredRow = m_model->rowOf(m_hoveredId);
    return m_hoveredRow;
}

void TimelineView::setHoveredRow(int row)
{
    const QString id = row >= 0 ? m_model->item(row).row.id : QString();
    if (id == m_hoveredId)
        return;
    const QString previousId = m_hoveredId;
    m_hoveredId = id;
    m_hoveredRow = row;
    animateHover(previousId, false);
    animateHover(id, true);
    measureActiveRow();
    rebuildOverlay();
}

qreal TimelineView::hoverProgress(const QString& id, bool dot) const
{
    const auto motion = m_motions.constFind(id);
    if (motion != m_motions.constEnd())
        return (dot ? motion->dot : motion->content)->value();
    return !id.isEmpty() && id == m_hoveredId ? 1 : 0;
}

void TimelineView::animateHover(const QString& id, bool active)
{
    // At most the two rows of this change move; any other jumps to rest.
    for (auto it = m_motions.begin(); it != m_motions.end();) {
        if (it.key() == id || it.key() == m_hoveredId) {
            ++it;
            continue;
        }
        delete it->dot;
        delete it->content;
        it = m_motions.erase(it);
    }
    if (id.isEmpty())
        return;
    const qreal target = active ? 1 : 0;
    if (Motion::reduceMotion()) {
        if (const auto found = m_motions.constFind(id); found != m_motions.constEnd()) {
            delete found->dot;
            delete found->content;
            m_motions.remove(id);
        }
        return;
    }
    RowMotion& motion = m_motions[id];
    if (!motion.dot) {
        const auto repaint = [this] { m_list->viewport()->update(); };
        motion.dot = new MotionValue(1 - target, repaint, this);
        motion.content = new MotionValue(1 - target, [this, id, repaint] {
            repaint();
            if (id == m_hoveredId)
                placeOverlay(); // the buttons rise into place
        }, this);
    }
    motion.dot->animateTo(target, Motion::screen);
    motion.content->animateTo(target, Motion::hover);
}

QWidget* TimelineView::actionOverlay() const
{
    return m_overlay->isHidden() ? nullptr : m_overlay;
}

QList<QAbstractButton*> TimelineView::hoverButtons() const
{
    QList<QAbstractButton*> buttons;
    if (!m_overlay->isHidden())
        for (StyledButton* button : m_shownButtons)
            buttons.append(button);
    for (qsizetype i = 0; i < m_shownChips && i < m_chipButtons.size(); ++i)
        buttons.append(m_chipButtons[i]);
    return buttons;
}

bool TimelineView::focusInOverlay() const
{
    const QWidget* focus = QApplication::focusWidget();
    return focus && (m_overlay->isAncestorOf(focus) || m_chipButtons.contains(focus));
}

QModelIndex TimelineView::keyboardTarget(KeyMove move) const
{
    const int count = m_model->rowCount();
    const auto isStop = [this](int row) {
        const TimelineItem& item = m_model->item(row);
        return item.kind == TimelineItem::Kind::commit && !item.row.isTossedStub;
    };
    const auto scan = [&](int start, int step) {
        for (int row = start; row >= 0 && row < count; row += step)
            if (isStop(row))
                return row;
        return -1;
    };
    int from = hoveredRow();
    if (from < 0 && m_list->currentIndex().isValid() && isStop(m_list->currentIndex().row()))
        from = m_list->currentIndex().row();
    int target = -1;
    switch (move) {
    case KeyMove::up:
        target = from < 0 ? scan(0, 1) : scan(from - 1, -1);
        break;
    case KeyMove::down:
        target = from < 0 ? scan(0, 1) : scan(from + 1, 1);
        break;
    case KeyMove::home:
        target = scan(0, 1);
        break;
    case KeyMove::end:
        target = scan(count - 1, -1);
        break;
    case KeyMove::pageUp:
    case KeyMove::pageDown: {
        if (from < 0 || !hasRowTops()) {
            target = scan(0, 1);
            break;
        }
        const bool up = move == KeyMove::pageUp;
        const qreal page = m_list->viewport()->height();
        const qreal y = rowTop(from) + (up ? -page : page);
        int row = rowAt(y);
        row = row < 0 ? count - 1 : std::clamp(row, 0, count - 1);
        target = up ? scan(row, -1) : scan(row, 1);
        if (target < 0)
            target = up ? scan(row, 1) : scan(row, -1);
        break;
    }
    }
    if (target < 0)
        target = from;
    return target >= 0 ? m_model->index(target) : QModelIndex();
}

QList<TimelineRowAction> TimelineView::rowActions(const TimelineItem& item) const
{
    const CommitEntry& commit = item.commit;
    const Kind kind = commit.commitType().kind;
    QList<TimelineRowAction> actions;
    if (item.kind != TimelineItem::Kind::commit || item.row.isTossedStub || kind == Kind::AutoSave)
        return actions;
    const NamingStyle style = namingStyle();
    const bool onIdeaBranch = m_model->inputs().currentBranch.startsWith(QLatin1String("idea/"));
    if (kind == Kind::IdeaStarted && onIdeaBranch) {
        actions.append({QStringLiteral("keep"), ButtonStyle::ideaKeep, QStringLiteral("checkmark"),
                        text(Term::keep, style), QStringLiteral("git checkout main && git merge"),
                        QStringLiteral("Merge experiment into your project"), true, Term::keep});
        actions.append({QStringLiteral("toss"), ButtonStyle::ideaToss, QStringLiteral("trash"), text(Term::toss, style),
                        QStringLiteral("git checkout main && git branch -D"),
                        QStringLiteral("Discard experiment and return to main"), true, Term::toss});
    }
    if (kind == Kind::IdeaStarted || kind == Kind::IdeaKept)
        actions.append({QStringLiteral("compare"), ButtonStyle::smallSecondary, QStringLiteral("arrow.left.arrow.right"),
                        QStringLiteral("Compare"), QStringLiteral("git diff <fork>..<tip>"),
                        QStringLiteral("See everything that changed during this experiment")});
    actions.append({QStringLiteral("peek"), ButtonStyle::smallSecondary, QStringLiteral("eye"), text(Term::peek, style),
                    QStringLiteral("git diff ") + commit.id + QStringLiteral("~1 ") + commit.id,
                    QStringLiteral("See what changed in this snapshot"), false, Term::peek});
    actions.append({QStringLiteral("goBack"), ButtonStyle::smallSecondary, QStringLiteral("arrow.counterclockwise"),
                    text(Term::goBackToThis, style), QStringLiteral("git checkout ") + commit.id + QStringLiteral(" -- ."),
                    QStringLiteral("Restore files to this version"), false, Term::goBackToThis});
    if (item.offersUndo)
        actions.append({QStringLiteral("undo"), ButtonStyle::smallSecondary, QStringLiteral("arrow.uturn.backward"),
                        text(Term::undoKelve, style), QStringLiteral("git reset --soft HEAD~1"),
                        QStringLiteral("Undo this save and put files back as unsaved changes"), false,
                        Term::undoKelve});
    if (item.tags.isEmpty())
        actions.append({QStringLiteral("markVersion"), ButtonStyle::smallSecondary, QStringLiteral("flag"),
                        text(Term::markVersion, style), QStringLiteral("git tag -a <name>"),
                        QStringLiteral("Mark this snapshot as a named version"), false, Term::markVersion});
    return actions;
}

void TimelineView::triggerAction(const QString& name)
{
    const int row = hoveredRow();
    if (row < 0)
        return;
    const CommitEntry commit = m_model->item(row).commit;
    if (name == QLatin1String("keep"))
        Q_EMIT sheetRequested(QStringLiteral("keepIdea"), std::nullopt);
    else if (name == QLatin1String("toss"))
        Q_EMIT sheetRequested(QStringLiteral("tossIdea"), std::nullopt);
    else if (name == QLatin1String("undo"))
        startUndo(commit);
    else // the other buttons open the sheet of their own name
        Q_EMIT sheetRequested(name, commit);
}

void TimelineView::rebuildOverlay()
{
    const int row = hoveredRow();
    const TimelineItem* item = row >= 0 ? &m_model->item(row) : nullptr;
    QWidget* viewport = m_list->viewport();

    // Chips answer the pointer on the active row; the hotspots are kept and handed to the next row.
    const int chips = item ? int(item->tags.size()) : 0;
    while (m_chipButtons.size() < chips) {
        auto* chip = new ChipHotspot(viewport);
        chip->setCursor(Qt::PointingHandCursor);
        chip->installEventFilter(this);
        const int index = int(m_chipButtons.size());
        connect(chip, &QAbstractButton::clicked, this, [this, index, chip] {
            const int r = hoveredRow();
            if (r >= 0 && index < m_model->item(r).tags.size())
                openTagPopover(m_model->item(r).tags[index], chip);
        });
        m_chipButtons.append(chip);
    }
    for (qsizetype i = 0; i < m_chipButtons.size(); ++i) {
        QAbstractButton* chip = m_chipButtons[i];
        if (i < chips) {
            const VersionTag& tag = item->tags[i];
            chip->setObjectName(QStringLiteral("tag:") + tag.id);
            chip->setText(tag.name);
            chip->setAccessibleName(QStringLiteral("Version ") + tag.name);
            chip->show();
        } else {
            chip->hide();
        }
    }
    m_shownChips = chips;

    // The action buttons are kept by name and re-labelled for the row they stand on.
    const QList<TimelineRowAction> actions = item ? rowActions(*item) : QList<TimelineRowAction>{};
    m_shownButtons.clear();
    for (const TimelineRowAction& action : actions) {
        StyledButton*& button = m_actionButtons[action.name];
        if (!button) {
            button = new StyledButton(action.style, action.label, m_overlay);
            button->setObjectName(action.name);
            button->setFocusPolicy(Qt::TabFocus);
            button->installEventFilter(this);
            connect(button, &QAbstractButton::clicked, this, [this, name = action.name] { triggerAction(name); });
        }
        if (action.term)
            button->setTermText(*action.term, namingStyle());
        else
            button->setText(action.label);
        button->setSymbol(action.symbol);
        button->setAccessibleName(action.label);
        // The button's hint follows the row it stands on; the hint object itself is made once.
        auto* hint = button->findChild<GitTooltip*>(QString(), Qt::FindDirectChildrenOnly);
        if (!hint)
            GitTooltip::attach(button, action.git, action.description, m_context.hints, m_context.settings);
        else if (hint->gitTerm() != action.git || hint->description() != action.description)
            hint->setTexts(action.git, action.description);
        button->show();
        m_shownButtons.append(button);
    }
    for (StyledButton* button : std::as_const(m_actionButtons))
        if (!m_shownButtons.contains(button))
            button->hide();
    // Tab runs from the list through the buttons in their order; the chips follow.
    QWidget* before = m_list;
    for (StyledButton* button : std::as_const(m_shownButtons)) {
        QWidget::setTabOrder(before, button);
        before = button;
    }
    m_overlay->setVisible(!m_shownButtons.isEmpty());
    placeOverlay();
}

bool TimelineView::eventFilter(QObject* watched, QEvent* event)
{
    // Escape leaves the row's buttons for the list.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape
        && watched->isWidgetType() && static_cast<QWidget*>(watched)->hasFocus()) {
        m_list->setFocus(Qt::OtherFocusReason);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TimelineView::placeOverlay()
{
    const int row = hoveredRow();
    if (row < 0)
        return;
    const TimelineItem& item = m_model->item(row);
    const qreal width = m_list->viewport()->width();
    const TimelineRowGeometry g = m_delegate->rowGeometry(item, true, width, m_model->spineWidth());
    const qreal top = rowTop(row) - m_list->verticalScrollBar()->value();
    for (qsizetype i = 0; i < m_shownChips && i < g.chips.size(); ++i)
        m_chipButtons[i]->setGeometry(g.chips[i].translated(0, top).toAlignedRect());
    if (!m_overlay->isHidden()) {
        QRectF area = g.actions;
        if (!g.ideaActions.isEmpty())
            area = area.united(g.ideaActions);
        // The buttons rise 4 points into place as the row becomes active.
        const qreal sink = Motion::reduceMotion() ? 0 : 4 * (1 - hoverProgress(m_hoveredId));
        m_overlay->setGeometry(area.translated(0, top + sink).toAlignedRect());
        for (qsizetype i = 0; i < m_shownButtons.size() && i < g.buttons.size(); ++i)
            m_shownButtons[i]->setGeometry(g.buttons[i].translated(-area.topLeft()).toAlignedRect());
    }
}

void TimelineView::openTagPopover(const VersionTag& tag, QAbstractButton* chip)
{
    closeTagPopover();
    m_activeTag = tag.id;
    const TagPopoverFactory& factory = m_tagPopoverFactory;
    if (!factory)
        return;
    QPointer<TimelineView> self(this);
    auto* frame = new TagPopoverFrame(this, [self] {
        if (self)
            self->m_activeTag.reset();
    });
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(1, 1, 1, 1);
    QPointer<TagPopoverFrame> guard(frame);
    layout->addWidget(factory(tag, m_project.path, [guard] {
        if (guard)
            guard->close();
    }));
    frame->adjustSize();
    // Above the chip, its arrow edge at the bottom.
    const QPoint anchor = chip->mapToGlobal(QPoint(chip->width() / 2, 0));
    frame->move(anchor.x() - frame->width() / 2, anchor.y() - frame->height() - 4);
    m_popover = frame;
    frame->show();
}

void TimelineView::closeTagPopover()
{
    if (auto* frame = static_cast<TagPopoverFrame*>(m_popover.data())) {
        frame->dropCallback();
        frame->close();
    }
    m_activeTag.reset();
}

void TimelineView::ensureLoadMoreButton()
{
    const QList<TimelineItem>& items = m_model->items();
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items[i].kind != TimelineItem::Kind::loadMore)
            continue;
        const QModelIndex index = m_model->index(int(i));
        if (m_list->indexWidget(index))
            return;
        auto* holder = new QWidget;
        auto* row = new QHBoxLayout(holder);
        row->setContentsMargins(int(TimelineDelegate::sidePadding + m_model->spineWidth()), 12,
                                int(TimelineDelegate::sidePadding), 12);
        row->addStretch(1);
        auto* button = new LoadEarlierButton(holder);
        row->addWidget(button);
        row->addStretch(1);
        GitTooltip::attach(button, QStringLiteral("git log"), QStringLiteral("Load more history from your timeline"),
                           m_context.hints, m_context.settings);
        connect(button, &QAbstractButton::clicked, this, [this] {
            if (m_context.folderWatcher)
                m_context.folderWatcher->loadMoreCommits();
        });
        m_list->setIndexWidget(index, holder);
        return;
    }
}

void TimelineView::startUndo(const CommitEntry& entry)
{
    if (m_undoRunning)
        return;
    m_undoRunning = true;
    connect(this, &TimelineView::undoFinished, this, [this] { m_undoRunning = false; }, Qt::SingleShotConnection);
    undoTask(m_context.folderWatcher, this, m_project.path, entry.fullHash);
}
