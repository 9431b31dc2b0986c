/*
 * Paints the dashboard's action cards and project rows as buttons without child widgets. Pointer
 * events drive an animated hover value, and each change of it repaints the widget and asks the
 * canvas to repaint the shadow around it. shadowShape and shadowLayers describe the shadow for the
 * same state that paintEvent draws, so their offsets and opacity must stay in step. The size hints
 * and paintEvent likewise share paddings and font metrics, and must be changed together.
 */
#include "screens/dashboard/DashboardCards.h"

#include "design/Icons.h"
#include "design/Motion.h"
#include "design/MotionValue.h"
#include "design/PlainText.h"
#include "design/RoundedBox.h"
#include "design/Shadows.h"
#include "design/Typography.h"
#include "monitoring/MenuBarPoller.h"
#include "projects/AppSettings.h"
#include "projects/ProjectStore.h"
#include "projects/Term.h"
#include "screens/dashboard/CardShadows.h"
#include "screens/dashboard/StaggeredEntry.h"

#include <QKeyEvent>
#include <QPainter>

namespace {

int lineHeight(const FontToken& token)
{
    return QFontMetrics(token.font()).height();
}

// The hover of a card settles with a spring of response 0.2.
constexpr MotionToken cardHover{MotionToken::Kind::spring, 0.2};

} // namespace

bool isActivationKey(const QKeyEvent* event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

// ---- DashboardCard

DashboardCard::DashboardCard(const QString& iconName, AdaptiveColor iconBgColor, AdaptiveColor iconColor,
                             const QString& title, const QString& subtitle, QWidget* parent)
    : QAbstractButton(parent), m_iconName(iconName), m_iconBgColor(iconBgColor), m_iconColor(iconColor),
      m_subtitle(subtitle), m_hover(new MotionValue(0, [this] {
          // The card and its shadow are painted by different widgets, so a hover step has to
          // repaint both.
          update();
          ShadowCanvas::shadowChanged(this);
      }, this))
{
    setText(title);
    setAccessibleName(title);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // The width stretches with the layout, while the height stays at what sizeHint asks for.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void DashboardCard::setTitle(const QString& title)
{
    if (title == text())
        return;
    setText(title);
    // The accessible name is a copy of the title and does not follow the button's text once set,
    // so both change together.
    setAccessibleName(title);
    updateGeometry();
}

qreal DashboardCard::lift() const
{
    // Halfway through the hover the card stands 1 point up. Under reduce motion it stays in place
    // and only its outline and shadow change.
    return Motion::reduceMotion() ? 0 : 2 * m_hover->value();
}

QRectF DashboardCard::shadowShape() const
{
    return QRectF(rect()).translated(0, -lift());
}

QList<ShadowLayer> DashboardCard::shadowLayers() const
{
    return cardShadow(m_hover->value());
}

QSize DashboardCard::sizeHint() const
{
    // From the top: padding, icon tile, gap, title, gap, subtitle, padding. With lines of 20 and
    // 15 this is 28 + 52 + 16 + 20 + 4 + 15 + 28 = 163. paintEvent places its parts by the same
    // numbers.
    const int height = 28 + 52 + 16 + lineHeight(Typography::headline) + 4 + lineHeight(Typography::caption) + 28;
    // The 48 is the 24 on each side that paintEvent leaves free of text.
    const int width = 48 + std::max(QFontMetrics(Typography::headline.font()).horizontalAdvance(text()),
                                    QFontMetrics(Typography::caption.font()).horizontalAdvance(m_subtitle));
    return {width, height};
}

QSize DashboardCard::minimumSizeHint() const
{
    // At 100 wide the text has 52 left and is elided; the height must not shrink, as the parts are
    // stacked at fixed offsets.
    return {100, sizeHint().height()};
}

void DashboardCard::setHovering(bool hovering)
{
    if (hovering == m_hovering)
        return;
    m_hovering = hovering;
    if (Motion::reduceMotion())
        m_hover->jumpTo(hovering ? 1 : 0);
    else
        m_hover->animateTo(hovering ? 1 : 0, cardHover);
    // The outline switches on m_hovering and not on the animated value, so it needs a repaint of
    // its own.
    update();
}

void DashboardCard::enterEvent(QEnterEvent*)
{
    setHovering(true);
}

void DashboardCard::leaveEvent(QEvent*)
{
    setHovering(false);
}

void DashboardCard::keyPressEvent(QKeyEvent* event)
{
    if (isActivationKey(event))
        animateClick();
    else
        QAbstractButton::keyPressEvent(event);
}

void DashboardCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Everything below, the focus ring included, moves up with the lift; shadowShape applies the
    // same shift.
    painter.translate(0, -lift());
    // The half-point inset puts the middle of the 1-wide outline on pixel centres: its left edge
    // at 0.5 covers 0 to 1, inside the widget.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    paintRoundedBox(painter, card, 16, Palette::background.in(this));
    painter.setPen(QPen(m_hovering ? Palette::info.opacity(0.5).in(this) : Palette::border.in(this), 1));
    painter.setBrush(Qt::NoBrush);
    paintRoundedBox(painter, card, 16);

    // Centred across the card: at a width of 300 the tile starts at 124.
    const QRectF tile((width() - 52) / 2.0, 28, 52, 52);
    paintRoundedBox(painter, tile, 14, m_iconBgColor.in(this));
    Icons::paint(painter, QRectF(tile.center() - QPointF(11, 11), QSizeF(22, 22)), m_iconName, m_iconColor.in(this));

    const QRect textArea = rect().adjusted(24, 0, -24, 0);
    int y = 28 + 52 + 16;
    const QFont titleFont = Typography::headline.font();
    painter.setFont(titleFont);
    painter.setPen(Palette::textPrimary.in(this));
    const QFontMetrics titleMetrics(titleFont);
    // Direction controls are removed before measuring, so the text is elided by the width of what
    // is drawn.
    painter.drawText(QRect(textArea.left(), y, textArea.width(), titleMetrics.height()), Qt::AlignHCenter | Qt::AlignTop,
                     titleMetrics.elidedText(withoutDirectionControls(text()), Qt::ElideRight, textArea.width()));
    y += titleMetrics.height() + 4;
    const QFont subtitleFont = Typography::caption.font();
    const QFontMetrics subtitleMetrics(subtitleFont);
    painter.setFont(subtitleFont);
    painter.setPen(Palette::textTertiary.in(this));
    painter.drawText(QRect(textArea.left(), y, textArea.width(), subtitleMetrics.height()),
                     Qt::AlignHCenter | Qt::AlignTop,
                     subtitleMetrics.elidedText(withoutDirectionControls(m_subtitle), Qt::ElideRight,
                                                textArea.width()));
    m_focusRing->paint(painter, card, 16);
}

// ---- RecentProjectRow

namespace {
// sizeHint and paintEvent share these. The text of a row starts at 16 + 40 + 14 = 70.
constexpr int rowPadX = 16;
constexpr int rowPadY = 14;
constexpr int tileSize = 40;
constexpr int gap = 14;

QSize pillSize(const QString& text)
{
    // The font must be the one paintEvent sets for the pill. The text gets 10 on each side and 4
    // above and below: 50×14 becomes 70×22.
    const QFontMetrics metrics(Typography::captionSemibold.font());
    return {metrics.horizontalAdvance(text) + 20, metrics.height() + 8};
}
} // namespace

// The row keeps its own copy of the project, so a later change to its name or dates needs a new
// row. Group name, naming style and change count are looked up at each paint instead.
RecentProjectRow::RecentProjectRow(const AppContext& context, const Project& project, int index, QWidget* parent)
    : QAbstractButton(parent), m_context(context), m_project(project),
      m_hover(new MotionValue(0, [this] { entryChanged(); }, this)),
      m_entry(new StaggeredEntry(index, [this] { entryChanged(); }, this))
{
    setObjectName(QStringLiteral("recentProjectRow"));
    setAccessibleName(project.name);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Each service may be absent. A plain repaint is enough on these signals because the texts are
    // fetched while painting and the size hint does not depend on them.
    if (m_context.settings)
        connect(m_context.settings, &AppSettings::namingStyleChanged, this, qOverload<>(&QWidget::update));
    if (m_context.projectStore)
        connect(m_context.projectStore, &ProjectStore::groupsChanged, this, qOverload<>(&QWidget::update));
    if (m_context.menuBarPoller)
        connect(m_context.menuBarPoller, &MenuBarPoller::projectStatusesChanged, this, qOverload<>(&QWidget::update));
}

QString RecentProjectRow::groupChip() const
{
    if (!m_project.groupId || !m_context.projectStore)
        return {};
    const std::optional<ProjectGroup> group = m_context.projectStore->group(*m_project.groupId);
    // A group id that the store no longer knows gives no chip, the same as having no group.
    return group ? group->name : QString();
}

QString RecentProjectRow::detailLine() const
{
    // Both values go into one arg() call, which substitutes them at once. Chained calls would also
    // replace a "%2" that happens to occur in the path.
    return QStringLiteral("%1 · %2").arg(m_project.displayPath(), m_project.lastKelvedLabel());
}

QString RecentProjectRow::pillText() const
{
    // Comes first: a project without a snapshot is called new even when it has changed files.
    if (!m_project.lastKelvedAt)
        return QStringLiteral("New project");
    const NamingStyle style = namingStyleOf(m_context.settings);
    // The folder's unsaved files as the sidebar counts them: "All kelved" only when there are none.
    if (pillShowsChanges())
        return m_context.menuBarPoller->statusText(m_project.id, style);
    // The leading :: is needed, since the button's own text() would otherwise hide the free
    // function.
    return ::text(Term::allKelved, style);
}

bool RecentProjectRow::pillShowsChanges() const
{
    // An id the poller does not list counts as 0 changes. pillText relies on the null check here
    // before it uses the poller.
    return m_project.lastKelvedAt && m_context.menuBarPoller
        && m_context.menuBarPoller->projectStatuses().value(m_project.id, 0) > 0;
}

QStringList RecentProjectRow::marks() const
{
    QStringList list;
    if (m_project.isPublished())
        list << QStringLiteral("globe");
    if (m_project.isSynced)
        list << QStringLiteral("checkmark.icloud");
    return list;
}

QSize RecentProjectRow::sizeHint() const
{
    // With lines of 18 and 14 the text is 34 high, so the tile's 40 decides and the row is 2 × 14
    // + 40 = 68 high. Larger fonts make the text decide.
    const int textHeight = lineHeight(Typography::bodySemibold) + 2 + lineHeight(Typography::caption);
    return {400, 2 * rowPadY + std::max(tileSize, textHeight)};
}

QSize RecentProjectRow::minimumSizeHint() const
{
    return {200, sizeHint().height()};
}

QRectF RecentProjectRow::shadowShape() const
{
    // The same shift that paintEvent applies, so the shadow travels with the row as it enters.
    return QRectF(rect()).translated(0, m_entry->offset());
}

QList<ShadowLayer> RecentProjectRow::shadowLayers() const
{
    // The canvas paints the shadow outside the row's painter, so the entry's opacity has to be
    // worked into the layers.
    return cardShadow(m_hover->value(), m_entry->opacity());
}

void RecentProjectRow::entryChanged()
{
    update();
    ShadowCanvas::shadowChanged(this);
}

void RecentProjectRow::enterEvent(QEnterEvent*)
{
    m_hovering = true;
    // The hover shows in the shadow alone: the row's paintEvent reads neither m_hovering nor the
    // animated value.
    m_hover->animateTo(1, Motion::hover);
}

void RecentProjectRow::leaveEvent(QEvent*)
{
    m_hovering = false;
    m_hover->animateTo(0, Motion::hover);
}

void RecentProjectRow::keyPressEvent(QKeyEvent* event)
{
    if (isActivationKey(event))
        animateClick();
    else
        QAbstractButton::keyPressEvent(event);
}

void RecentProjectRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set before anything is drawn, so that all parts of the row fade and move in together.
    painter.setOpacity(m_entry->opacity());
    painter.translate(0, m_entry->offset());
    const QRectF row = rect();
    paintRoundedBox(painter, row, 12, Palette::background.in(this));

    const int midY = height() / 2;
    const QRectF tile(rowPadX, midY - tileSize / 2.0, tileSize, tileSize);
    paintRoundedBox(painter, tile, 10, Palette::surfaceHover.in(this));
    Icons::paint(painter, QRectF(tile.center() - QPointF(8, 8), QSizeF(16, 16)), QStringLiteral("folder.fill"),
                 Palette::textTertiary.in(this));

    // Trailing items, from the edge inwards: the pill, then the cloud and globe marks.
    int right = width() - rowPadX;
    const QString pill = pillText();
    const QSize pillBox = pillSize(pill);
    const QRectF pillRect(right - pillBox.width(), midY - pillBox.height() / 2.0, pillBox.width(), pillBox.height());
    // The two flags are never both true, as pillShowsChanges needs a snapshot date. The colours
    // below must follow the same three cases as pillText.
    const bool isNew = pillIsNew();
    const bool changed = pillShowsChanges();
    paintRoundedBox(painter, pillRect, 6,
                    (isNew ? Palette::infoSubtle : changed ? Palette::warningSubtle : Palette::successSubtle).in(this));
    painter.setFont(Typography::captionSemibold.font());
    painter.setPen((isNew ? Palette::info : changed ? Palette::warningText : Palette::successText).in(this));
    painter.drawText(pillRect, Qt::AlignCenter, pill);
    // `right` is the edge still free. In a row 600 wide with a 70-wide pill it goes from 584 to
    // 500, then to 474 and 448 after two marks, leaving 448 − 70 = 378 for the text.
    right = int(pillRect.left()) - gap;
    const QStringList shownMarks = marks();
    // Drawn from the right, so the list is walked backwards to keep its order from left to right.
    for (auto it = shownMarks.crbegin(); it != shownMarks.crend(); ++it) {
        Icons::paint(painter, QRectF(right - 12, midY - 6, 12, 12), *it, Palette::success.in(this));
        right -= 12 + gap;
    }

    const int textLeft = rowPadX + tileSize + gap;
    // A narrow row can leave less than nothing, hence the floor at 0.
    const int textWidth = std::max(0, right - textLeft);
    const QFont nameFont = Typography::bodySemibold.font();
    const QFont detailFont = Typography::caption.font();
    const QFontMetrics nameMetrics(nameFont);
    const QFontMetrics detailMetrics(detailFont);
    const int textHeight = nameMetrics.height() + 2 + detailMetrics.height();
    // The name and detail lines are centred as one block: in a row 68 high with 34 of text they
    // start at 17.
    int y = midY - textHeight / 2;

    const QString chip = withoutDirectionControls(groupChip());
    const QFont chipFont = Typography::smallMedium.font();
    const QFontMetrics chipMetrics(chipFont);
    const int chipWidth = chip.isEmpty() ? 0 : chipMetrics.horizontalAdvance(chip) + 12;
    // The chip is reserved in full and the name is elided to the rest: of 378, a 60-wide chip and
    // its gap of 6 leave 312.
    const int nameRoom = std::max(0, textWidth - (chip.isEmpty() ? 0 : chipWidth + 6));
    const QString name = nameMetrics.elidedText(withoutDirectionControls(m_project.name), Qt::ElideRight, nameRoom);
    painter.setFont(nameFont);
    painter.setPen(Palette::textPrimary.in(this));
    painter.drawText(QRect(textLeft, y, nameRoom, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, name);
    if (!chip.isEmpty()) {
        const int chipHeight = chipMetrics.height() + 2;
        // Measured from the elided name rather than from nameRoom, so the chip sits right behind a
        // short name.
        const QRectF chipRect(textLeft + nameMetrics.horizontalAdvance(name) + 6,
                              y + (nameMetrics.height() - chipHeight) / 2.0, chipWidth, chipHeight);
        paintRoundedBox(painter, chipRect, 4, Palette::surfaceHover.in(this));
        painter.setFont(chipFont);
        painter.setPen(Palette::textTertiary.in(this));
        painter.drawText(chipRect, Qt::AlignCenter, chip);
    }
    y += nameMetrics.height() + 2;
    painter.setFont(detailFont);
    painter.setPen(Palette::textTertiary.in(this));
    // The chip takes room on the name's line only, so this line may use the full text width.
    painter.drawText(QRect(textLeft, y, textWidth, detailMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     detailMetrics.elidedText(withoutDirectionControls(detailLine()), Qt::ElideRight, textWidth));
    // Painted last so that nothing covers the ring.
    m_focusRing->paint(painter, row, 12);
}
