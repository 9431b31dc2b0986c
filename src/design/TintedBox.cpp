/*
 * Paints a rounded rectangle behind whatever layout the widget holds. Fill and stroke are kept as
 * colour tokens and resolved against the widget at each paint, so the setters only store the token
 * and ask for a repaint.
 */
#include "design/TintedBox.h"

#include "design/StyledButton.h"
#include "design/Icons.h"
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScreen>
#include <QPainter>
#include <QShortcut>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <cmath>

void TintedBox::setFill(AdaptiveColor fill)
{
    m_fill = fill;
    update();
}

void TintedBox::setStroke(std::optional<AdaptiveColor> stroke)
{
    m_stroke = stroke;
    update();
}

void TintedBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side, so the stroke of width 1 lies wholly inside the widget: at a
    // width of 100 the box runs from 0.5 to 99.5 and the left stroke covers 0 to 1.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(m_stroke ? QPen(m_stroke->in(this), 1) : Qt::NoPen);
    p.setBrush(m_fill.in(this));
    // A widget 30 high has a box of 29, so a radius of 8 stays and one of 20 becomes 14.5.
    const qreal radius = std::min(m_radius, box.height() / 2); // a capsule at most
    p.drawRoundedRect(box, radius, radius);
}

TintedBox::TintedBox(AdaptiveColor fill, std::optional<AdaptiveColor> stroke, qreal radius, QWidget* parent)
    : QWidget(parent), m_fill(fill), m_stroke(stroke), m_radius(radius)
{
}
