/*
 * Paints a rounded track over the whole widget and, on top of it, a fill whose width is the stored
 * share of the widget's width. Each new share schedules a repaint.
 */
#include "design/CountdownBar.h"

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

void CountdownBar::setDone(qreal done)
{
    m_done = done;
    update();
}

void CountdownBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Palette::surfaceHover.in(this));
    p.drawRoundedRect(rect(), 3, 3);
    // At zero the fill is skipped and the bare track stays.
    if (m_done > 0) {
        p.setBrush(Palette::accent.opacity(0.6).in(this));
        // A share of 0.25 on a 200-wide bar fills 50.
        p.drawRoundedRect(QRectF(0, 0, width() * m_done, height()), 3, 3);
    }
}

CountdownBar::CountdownBar(QWidget* parent) : QWidget(parent)
{
    setFixedHeight(6);
}
