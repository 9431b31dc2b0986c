#include "design/FocusRing.h"

#include "design/Palette.h"

#include <QFocusEvent>
#include <QPainter>
#include <QWidget>

FocusRing::FocusRing(QWidget* widget) : QObject(widget), m_widget(widget)
{
    widget->installEventFilter(this);
}

bool FocusRing::isShown() const
{
    return m_keyboard && m_widget->hasFocus();
}

void FocusRing::paint(QPainter& painter, const QRectF& rect, qreal radius) const
{
    if (isShown())
        draw(painter, rect, radius, m_widget);
}

void FocusRing::draw(QPainter& painter, const QRectF& rect, qreal radius, const QWidget* widget)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(1);
    painter.setPen(QPen(Palette::focusRing.in(widget), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(rect.adjusted(1, 1, -1, -1), radius, radius);
    painter.restore();
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_widget && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        m_keyboard = event->type() == QEvent::FocusIn
            && (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason
                || (m_codeFocus && reason == Qt::OtherFocusReason));
        m_widget->update();
    }
    return false;
}
