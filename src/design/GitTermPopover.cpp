/*
 * Wraps a GitTermTip in a bordered panel with an arrow, either as a child widget or as a window
 * placed next to a word. The layout margins reserve room for the arrow and, in a window, the
 * shadow; painting then takes the tip's geometry as the panel, so margins and drawing must agree.
 */
#include "design/GitTermPopover.h"

#include "design/GitHintRow.h"
#include "design/GitTermTip.h"
#include "design/Shadows.h"
#include "projects/AppSettings.h"
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QVBoxLayout>

namespace {
constexpr qreal kCorner = 8;
constexpr int kShadowMargin = 10; // room for the card shadow around the panel window
}

void GitTermPopover::updateMargins()
{
    // With the arrow on top, a window gets margins of 17 above and 10 on the other sides; a child
    // gets 7 above and none elsewhere.
    const int m = isWindow() ? kShadowMargin : 0;
    layout()->setContentsMargins(m, m + (m_arrowOnTop ? arrowHeight : 0), m, m + (m_arrowOnTop ? 0 : arrowHeight));
}

void GitTermPopover::setArrowOnTop(bool onTop)
{
    m_arrowOnTop = onTop;
    updateMargins();
    update();
}

void GitTermPopover::showFor(const QRect& anchor)
{
    m_anchorX = anchor.center().x();
    // Comes before updateMargins(), since these flags make isWindow() true and so add the shadow
    // margin.
    setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    updateMargins();
    adjustSize();
    const QScreen* screen = QGuiApplication::screenAt(anchor.center());
    const QRect area = screen ? screen->availableGeometry() : QRect(anchor.center() - QPoint(5000, 5000), QSize(10000, 10000));
    const QSize size = sizeHint();
    // Compares the window's bottom edge, shadow included: an anchor bottom of 700 and a height of
    // 60 need 750.
    const bool below = anchor.bottom() + size.height() - kShadowMargin <= area.bottom();
    setArrowOnTop(below);
    adjustSize();
    int x = anchor.center().x() - width() / 2;
    // The shadow may hang over the screen edge so that the panel can touch it. The inner max keeps
    // the upper bound above the lower one, as clamp requires, when the window is wider than the
    // screen.
    x = std::clamp(x, area.left() - kShadowMargin, std::max(area.left(), area.right() - width() + kShadowMargin));
    // Overlaps the anchor by the shadow margin, which puts the arrow's tip right at the word's
    // edge.
    const int y = below ? anchor.bottom() + 1 - kShadowMargin : anchor.top() - height() + kShadowMargin;
    move(x, y);
    show();
}

void GitTermPopover::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF panel = QRectF(m_tip->geometry());
    // The arrow points at the middle of the word; as a child (gallery) it stays in the middle of the panel.
    QPointF tipPoint(panel.center().x(), m_arrowOnTop ? panel.top() - arrowHeight : panel.bottom() + arrowHeight);
    if (isWindow() && m_anchorX)
        tipPoint.setX(*m_anchorX - pos().x());
    // Keeps the arrow's base on the straight part of the edge, clear of the rounded corners: the
    // tip stays 8 + 7 = 15 from either side.
    tipPoint.setX(std::clamp(tipPoint.x(), panel.left() + kCorner + arrowHeight, panel.right() - kCorner - arrowHeight));
    const qreal edge = m_arrowOnTop ? panel.top() : panel.bottom();
    QPainterPath shape;
    shape.addRoundedRect(panel, kCorner, kCorner);
    QPainterPath arrow;
    arrow.moveTo(tipPoint.x() - arrowHeight, edge);
    arrow.lineTo(tipPoint);
    arrow.lineTo(tipPoint.x() + arrowHeight, edge);
    arrow.closeSubpath();
    shape = shape.united(arrow);
    if (isWindow())
        Shadows::paint(p, panel, kCorner, Shadows::card, lookOf(this));
    p.setPen(QPen(Palette::border.in(this), 1));
    p.setBrush(Palette::background.in(this));
    p.drawPath(shape.translated(0, 0));
}

GitTermPopover::GitTermPopover(const QString& git, const QString& hint, QWidget* parent)
    : QWidget(parent), m_tip(new GitTermTip(git, hint, this))
{
    auto* layout = new QVBoxLayout(this);
    // The widget follows the layout's size hint, so changed margins also change its size.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(m_tip);
    updateMargins();
}
