/*
 * Turns an arc by a timer that runs only while the widget is shown, and fades the whole widget
 * through an opacity value created on the first call to fade. Until then it paints fully opaque.
 */
#include "design/ProgressSpinner.h"

#include "design/MotionValue.h"
#include "design/StyledButton.h"
#include "design/Icons.h"
#include "design/Motion.h"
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

void ProgressSpinner::fade(bool shown)
{
    if (m_opacity == nullptr) {
        // Starts from the present visibility, so the first fade begins at what is on screen.
        m_opacity = new MotionValue(isVisible() ? 1 : 0, [this] {
            update();
            // Hides only if the latest request was to fade out; a fade-in begun at opacity 0 must
            // not hide the widget again.
            if (!m_fadeShown && m_opacity->value() <= 0)
                hide();
        }, this);
    }
    // Set before animateTo, because the callback above reads it.
    m_fadeShown = shown;
    if (shown)
        show();
    m_opacity->animateTo(shown ? 1 : 0, shown ? Motion::hover : Motion::fadeOut);
    if (!shown && m_opacity->value() <= 0)
        hide();
}

void ProgressSpinner::showEvent(QShowEvent*)
{
    m_timer.start();
}

void ProgressSpinner::hideEvent(QHideEvent*)
{
    m_timer.stop();
}

void ProgressSpinner::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_opacity != nullptr)
        p.setOpacity(m_opacity->value());
    const qreal pen = std::max(1.5, m_size / 7.0);
    // At size 14 in a frame of 20 the pen is 2 and the inset 3 + 2 = 5, which leaves a ring 10
    // across, 12 with its stroke.
    const qreal inset = (m_frame - m_size) / 2.0 + pen;
    const QRectF ring = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    const QColor arc = arcColor();
    QColor track = arc;
    track.setAlphaF(track.alphaF() * 0.25f);
    p.setPen(QPen(track, pen));
    p.drawEllipse(ring);
    p.setPen(QPen(arc, pen, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise; the minus sign makes the
    // growing angle turn clockwise.
    p.drawArc(ring, -m_angle * 16, 100 * 16);
}

ProgressSpinner::ProgressSpinner(int size, AdaptiveColor color, QWidget* parent)
    : ProgressSpinner(size, size, color, parent)
{
}

ProgressSpinner::ProgressSpinner(int size, int frame, AdaptiveColor color, QWidget* parent)
    : QWidget(parent), m_size(size), m_frame(std::max(size, frame)), m_color(color)
{
    setFixedSize(m_frame, m_frame);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_timer.setInterval(50);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // Twelve steps of 30 degrees at 50 ms each make one turn in 600 ms.
        m_angle = (m_angle + 30) % 360;
        update();
    });
}
