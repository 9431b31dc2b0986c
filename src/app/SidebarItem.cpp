/*
 * Draws a navigation entry of the sidebar and holds the hover and highlight helpers that other
 * entries can share. Pointer and activation changes set a flag at once and send a MotionValue
 * towards 0 or 1; paintEvent then blends background and colours from those two values. The flags
 * give the state reached, the values how far the drawing has come.
 */
#include "app/SidebarItem.h"

#include "design/FocusRing.h"
#include "design/Icons.h"
#include "design/Motion.h"
#include "design/RoundedBox.h"
#include "design/Typography.h"
#include "design/PlainText.h"
#include "design/MotionValue.h"

#include <QPainter>
#include <QPainterPath>

namespace {
// With the left inset of 10, the symbol sits at 10 + (20 - 14) / 2 = 13 and the label starts at 10
// + 20 + 10 = 40.
constexpr int symbolFrame = 20;
constexpr int symbolSize = 14;
constexpr int spacing = 10;
constexpr QMargins insets{10, 7, 10, 7};

QColor mix(const QColor& a, const QColor& b, qreal t)
{
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}

} // namespace

void animateSidebarValue(MotionValue* value, qreal target)
{
    if (Motion::reduceMotion())
        value->jumpTo(target);
    else
        value->animateTo(target, Motion::hover);
}

void paintSidebarEntryBackground(QPainter& painter, const QWidget* widget, qreal hover, qreal active)
{
    QPainterPath shape = roundedBox(QRectF(widget->rect()), 8);
    painter.setPen(Qt::NoPen);
    // The hover fill fades out as the active one fades in, so the two don't add up. With hover 1
    // and active 0.25, the hover fill keeps 0.75 of its own alpha and the active fill gets 0.25 of
    // its own.
    if (hover > 0 && active < 1) {
        QColor fill = Palette::rowHover.in(widget);
        fill.setAlphaF(fill.alphaF() * hover * (1 - active));
        painter.fillPath(shape, fill);
    }
    if (active > 0) {
        QColor fill = Palette::infoSubtle.in(widget);
        fill.setAlphaF(fill.alphaF() * active);
        painter.fillPath(shape, fill);
    }
}

SidebarItem::SidebarItem(const QString& icon, const QString& label, QWidget* parent)
    : QAbstractButton(parent), m_icon(icon), m_label(label)
{
    setText(label);
    setFocusPolicy(Qt::TabFocus);
    m_focusRing = new FocusRing(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
    // Each step of either value asks for a repaint, which is what makes the fades visible.
    m_hover = new MotionValue(0, [this] { update(); }, this);
    m_activeness = new MotionValue(0, [this] { update(); }, this);
}

void SidebarItem::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    animateSidebarValue(m_activeness, active ? 1 : 0);
    // The label's font changes with the flag and not with the animated value, so a repaint is
    // requested here as well.
    update();
}

void SidebarItem::setHovering(bool hovering)
{
    if (m_hovering == hovering)
        return;
    m_hovering = hovering;
    animateSidebarValue(m_hover, hovering ? 1 : 0);
}

void SidebarItem::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    setHovering(true);
}

void SidebarItem::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    setHovering(false);
}

// Answers for the settled state only; during a fade paintEvent draws a colour in between.
AdaptiveColor SidebarItem::foreground() const
{
    if (m_active)
        return Palette::info;
    return m_hovering ? Palette::textPrimary : Palette::textSecondary;
}

QSize SidebarItem::sizeHint() const
{
    // Measured in the bold font even while inactive, so becoming active doesn't change the size
    // hint. The width is 10 + 20 + 10 + 10 = 50 plus the label.
    const QFontMetrics metrics(Typography::labelBold.font());
    const int height = qMax(symbolFrame, metrics.height()) + insets.top() + insets.bottom();
    return {insets.left() + symbolFrame + spacing + metrics.horizontalAdvance(m_label) + insets.right(), height};
}

void SidebarItem::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintSidebarEntryBackground(p, this, m_hover->value(), m_activeness->value());

    // The colour moves from the resting one to the hovered one and then to the active one.
    const QColor rest = Palette::textSecondary.in(this);
    const QColor hovered = mix(rest, Palette::textPrimary.in(this), m_hover->value());
    // The active colour is mixed in last, so at full activeness the hover has no influence on the
    // result.
    const QColor colour = mix(hovered, Palette::info.in(this), m_activeness->value());

    const QRect content = rect().marginsRemoved(insets);
    const QRectF iconRect(content.left() + (symbolFrame - symbolSize) / 2.0,
                          content.center().y() + 0.5 - symbolSize / 2.0, symbolSize, symbolSize);
    Icons::paint(p, iconRect, m_icon, colour);

    const QFont font = (m_active ? Typography::labelBold : Typography::label).font();
    p.setFont(font);
    p.setPen(colour);
    const QRect textRect(content.left() + symbolFrame + spacing, content.top(),
                         content.width() - symbolFrame - spacing, content.height());
    // The name is elided with the same font it is drawn in, as bold and regular text differ in
    // width.
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
               QFontMetrics(font).elidedText(withoutDirectionControls(m_label), Qt::ElideRight, textRect.width()));
    m_focusRing->paint(p, rect(), 7);
}
