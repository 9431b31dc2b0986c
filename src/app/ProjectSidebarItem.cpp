/*
 * Paints one project row from a cached ProjectRowLook. ProjectRowLook::of() derives the look from
 * its arguments alone, and currentLook() feeds it the row's state, the poller's count, the
 * settings and the clock. A changed project, active or broken state, clock, poller status or
 * connection setting leads to refresh(), which replaces the cache and starts the dot's animation;
 * paintEvent() draws what is cached. statusRect() serves both heightForWidth() and paintEvent(),
 * which keeps the reserved height and the drawn text in agreement.
 */
#include "app/ProjectSidebarItem.h"

#include "app/SidebarItem.h"
#include "design/FocusRing.h"
#include "design/Icons.h"
#include "design/Motion.h"
#include "design/RoundedBox.h"
#include "design/Typography.h"
#include "monitoring/MenuBarPoller.h"
#include "projects/AppSettings.h"
#include "design/PlainText.h"
#include "design/MotionValue.h"

#include <QPainter>
#include <QPainterPath>

namespace {
constexpr QMargins insets{8, 5, 8, 5};
constexpr int tileSize = 22;
constexpr int spacing = 8;
constexpr int dotSlot = 10;
constexpr int cloudSlot = 14;
// 10 + 2 + 14 = 26 points, reserved whether or not a dot or cloud is shown, so the text does not
// rewrap when one appears.
constexpr int statusColumn = dotSlot + 2 + cloudSlot;
// A never-kelved project or one kelved longer ago than this shows its dot in red.
constexpr qint64 staleSeconds = 7200;
} // namespace

ProjectRowLook ProjectRowLook::of(const Project& project, bool isActive, bool isBroken, int unkelvedCount,
                                  bool gitHubConnected, bool ftpConfigured, const QDateTime& now)
{
    ProjectRowLook look;
    // A missing folder overrides the active colours: a broken row looks the same in its tile
    // whether it is active or not.
    if (isBroken) {
        look.tileFill = Palette::warningSubtle;
        look.tileSymbol = QStringLiteral("exclamationmark.triangle.fill");
        look.tileSymbolColor = Palette::warning;
        look.nameColor = Palette::textTertiary;
    } else {
        look.tileFill = isActive ? Palette::infoSelected : Palette::surfaceHover;
        look.tileSymbol = QStringLiteral("folder.fill");
        look.tileSymbolColor = isActive ? Palette::info : Palette::textTertiary;
    }
    look.showsPin = project.isPinned;

    // The order is the priority: a missing folder hides a backup error, and either one hides the
    // last-kelved label.
    if (isBroken) {
        look.statusText = QStringLiteral("Folder not found");
        look.statusColor = Palette::warning;
    } else if (project.lastBackupError) {
        look.statusText = QStringLiteral("Sharing needs attention");
        look.statusColor = Palette::warning;
    } else {
        look.statusText = project.lastKelvedLabel(now);
    }

    look.showsUnkelvedDot = unkelvedCount >= 1 && !isBroken;
    // Without a kelve the age counts from the project's creation. One created an hour ago keeps
    // the warning colour; the danger colour needs more than 7200 seconds, and exactly 7200 is not
    // enough.
    const QDateTime reference = project.lastKelvedAt.value_or(project.createdAt);
    look.dotColor = reference < now.addSecs(-staleSeconds) ? Palette::danger : Palette::warning;

    const bool synced = gitHubConnected && project.isSynced;
    // The first match wins, and isBroken plays no part here, so a broken row can still show a
    // cloud. A synced project gets the check mark only if its last backup is no older than its
    // last kelve; with either date missing it gets the arrow. The globe is reached only by
    // projects that are not synced, and if nothing matches the symbol stays empty.
    if (project.lastBackupError) {
        look.cloudSymbol = QStringLiteral("exclamationmark.icloud");
        look.cloudColor = Palette::warning;
    } else if (synced && project.lastBackedUpAt && project.lastKelvedAt &&
               *project.lastBackedUpAt >= *project.lastKelvedAt) {
        look.cloudSymbol = QStringLiteral("checkmark.icloud");
        look.cloudColor = Palette::success;
    } else if (synced) {
        look.cloudSymbol = QStringLiteral("icloud.and.arrow.up");
        look.cloudColor = Palette::textTertiary;
    } else if (ftpConfigured && project.isPublished()) {
        look.cloudSymbol = QStringLiteral("globe");
        look.cloudColor = Palette::success;
    }
    return look;
}

// The order of the body matters: m_look is computed before m_dot, which takes its starting value
// from it, so a dot that is due at creation shows at once without animating. The signals are
// connected last, when everything refresh() uses exists.
ProjectSidebarItem::ProjectSidebarItem(const Project& project, bool isActive, bool isBroken, AppSettings* settings,
                                       MenuBarPoller* poller, QWidget* parent)
    : QAbstractButton(parent), m_project(project), m_active(isActive), m_broken(isBroken), m_settings(settings),
      m_poller(poller), m_clock([] { return QDateTime::currentDateTimeUtc(); })
{
    setObjectName(QStringLiteral("projectSidebarItem"));
    setText(project.name);
    setFocusPolicy(Qt::TabFocus);
    m_focusRing = new FocusRing(this);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Makes layouts ask heightForWidth(), as a narrower row may need more lines for its status.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_hover = new MotionValue(0, [this] { update(); }, this);
    m_activeness = new MotionValue(isActive ? 1 : 0, [this] { update(); }, this);
    m_look = currentLook();
    m_dot = new MotionValue(m_look.showsUnkelvedDot ? 1 : 0, [this] { update(); }, this);

    if (poller != nullptr)
        connect(poller, &MenuBarPoller::projectStatusesChanged, this, &ProjectSidebarItem::refresh);
    if (settings != nullptr) {
        for (auto signal : {&AppSettings::githubTokenChanged, &AppSettings::githubUsernameChanged,
                            &AppSettings::ftpHostChanged, &AppSettings::ftpUsernameChanged,
                            &AppSettings::ftpPasswordChanged})
            connect(settings, signal, this, &ProjectSidebarItem::refresh);
    }
}

void ProjectSidebarItem::setProject(const Project& project)
{
    if (m_project == project)
        return;
    m_project = project;
    setText(project.name);
    refresh();
}

// Two things change: the background glides with m_activeness, while the tile colours switch at
// once through refresh().
void ProjectSidebarItem::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    animateSidebarValue(m_activeness, active ? 1 : 0);
    refresh();
}

void ProjectSidebarItem::setBroken(bool broken)
{
    if (m_broken == broken)
        return;
    m_broken = broken;
    refresh();
}

void ProjectSidebarItem::setDimmed(bool dimmed)
{
    if (m_dimmed == dimmed)
        return;
    m_dimmed = dimmed;
    update();
}

void ProjectSidebarItem::setClock(Clock clock)
{
    m_clock = std::move(clock);
    refresh();
}

ProjectRowLook ProjectSidebarItem::currentLook() const
{
    // The poller and settings are held by QPointer, so either may be null or destroyed before the
    // row; it then counts as no changes and no connection.
    const int count = m_poller.isNull() ? 0 : m_poller->projectStatuses().value(m_project.id, 0);
    const bool github = !m_settings.isNull() && m_settings->isGitHubConnected();
    const bool ftp = !m_settings.isNull() && m_settings->isFTPConfigured();
    return ProjectRowLook::of(m_project, m_active, m_broken, count, github, ftp, m_clock());
}

void ProjectSidebarItem::refresh()
{
    const ProjectRowLook before = m_look;
    m_look = currentLook();
    // Only a real change starts the animation, so repeated polls with the same outcome leave a
    // running one alone.
    if (m_look.showsUnkelvedDot != before.showsUnkelvedDot)
        animateSidebarValue(m_dot, m_look.showsUnkelvedDot ? 1 : 0);
    // The status text wraps, so a new text can change the row's height; the other parts of the
    // look cannot.
    if (m_look.statusText != before.statusText)
        updateGeometry();
    update();
}

void ProjectSidebarItem::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    m_hovering = true;
    animateSidebarValue(m_hover, 1);
}

void ProjectSidebarItem::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    m_hovering = false;
    animateSidebarValue(m_hover, 0);
}

void ProjectSidebarItem::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    // A new width can wrap the status differently, so the layout has to ask for the height again.
    updateGeometry();
}

// The status line's box for a row `width` wide (its height fits the wrapped text).
QRect ProjectSidebarItem::statusRect(int width) const
{
    const int textLeft = insets.left() + tileSize + spacing;
    // For a row 232 wide the text starts at 8 + 22 + 8 = 38 and gets 232 - 38 - 8 - 26 - 8 = 152.
    // The minimum of 20 keeps the width positive in very narrow rows.
    const int textWidth = qMax(20, width - textLeft - spacing - statusColumn - insets.right());
    const QFontMetrics metrics(Typography::smallMedium.font());
    // The height of 10000 is just room for wrapping; the box returned is as high as the lines
    // need, and at least one line even for an empty text.
    const QRect bounds = metrics.boundingRect(QRect(0, 0, textWidth, 10000), Qt::TextWordWrap, m_look.statusText);
    return {textLeft, 0, textWidth, qMax(metrics.height(), bounds.height())};
}

int ProjectSidebarItem::heightForWidth(int width) const
{
    const int nameHeight = QFontMetrics(Typography::labelSemibold.font()).height();
    const int textHeight = nameHeight + statusRect(width).height();
    // The taller of tile and text decides, so a one-line status can't squeeze the 22-point tile.
    return qMax(tileSize, textHeight) + insets.top() + insets.bottom();
}

QSize ProjectSidebarItem::sizeHint() const
{
    const int width = 232;
    return {width, heightForWidth(width)};
}

void ProjectSidebarItem::paintEvent(QPaintEvent*)
{
    const ProjectRowLook& l = m_look;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_dimmed)
        p.setOpacity(0.4);
    paintSidebarEntryBackground(p, this, m_hover->value(), m_activeness->value());

    const QRect content = rect().marginsRemoved(insets);
    const int midY = content.top() + content.height() / 2;

    // Folder tile.
    const QRectF tile(content.left(), midY - tileSize / 2.0, tileSize, tileSize);
    QPainterPath tileShape = roundedBox(tile, 8);
    p.fillPath(tileShape, l.tileFill.in(this));
    Icons::paint(p, QRectF(tile.center().x() - 5.5, tile.center().y() - 5.5, 11, 11), l.tileSymbol,
                 l.tileSymbolColor.in(this));

    // Name line and status line, centred together beside the tile.
    const QFont nameFont = Typography::labelSemibold.font();
    const QFontMetrics nameMetrics(nameFont);
    // Its top is 0 until the text block has been centred; moveTop() below puts it under the name.
    QRect status = statusRect(width());
    const int textHeight = nameMetrics.height() + status.height();
    const int textTop = midY - textHeight / 2;
    const int textLeft = status.left();
    const int textWidth = status.width();
    // A gap of 4 and a pin of 8 are taken off before eliding, so a long name shortens to make room
    // for the pin.
    const int pinWidth = l.showsPin ? 4 + 8 : 0;
    const QString name = nameMetrics.elidedText(withoutDirectionControls(m_project.name), Qt::ElideRight, textWidth - pinWidth);
    p.setFont(nameFont);
    p.setPen(l.nameColor.in(this));
    const QRect nameRect(textLeft, textTop, textWidth, nameMetrics.height());
    p.drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, name);
    if (l.showsPin) {
        // Measured on the elided name, so the pin follows the visible text and not the full name.
        const qreal x = textLeft + nameMetrics.horizontalAdvance(name) + 4;
        const QPointF centre(x + 4, nameRect.center().y() + 0.5);
        p.save();
        // Moving the origin to the pin's centre makes it turn in place.
        p.translate(centre);
        p.rotate(45);
        Icons::paint(p, QRectF(-4, -4, 8, 8), QStringLiteral("pin.fill"), Palette::textTertiary.in(this));
        p.restore();
    }
    status.moveTop(textTop + nameMetrics.height());
    p.setFont(Typography::smallMedium.font());
    p.setPen(l.statusColor.in(this));
    p.drawText(status, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, l.statusText);

    // Status column at the right edge: dot slot, 2 points, cloud slot.
    const int columnLeft = content.right() + 1 - statusColumn;
    const qreal dot = m_dot->value();
    // Tests the animated value and not showsUnkelvedDot, so a dot that is going away is drawn
    // until it has shrunk to nothing; halfway its radius is 1.5.
    if (dot > 0) {
        p.save();
        const QPointF centre(columnLeft + dotSlot / 2.0, midY);
        p.setOpacity(dot);
        p.setPen(Qt::NoPen);
        p.setBrush(l.dotColor.in(this));
        const qreal r = 3 * dot;
        p.drawEllipse(centre, r, r);
        p.restore();
    }
    if (!l.cloudSymbol.isEmpty()) {
        const QRectF cloud(columnLeft + dotSlot + 2 + (cloudSlot - 10) / 2.0, midY - 5, 10, 10);
        Icons::paint(p, cloud, l.cloudSymbol, l.cloudColor.in(this));
    }
    m_focusRing->paint(p, rect(), 7);
}
