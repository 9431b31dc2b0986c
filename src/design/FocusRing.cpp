/*
 * Tracks through an event filter whether a widget's focus came from the keyboard and draws a ring
 * while it did. The second half applies this to scroll areas: an overlay child decides from the
 * scroll ranges and the content whether the area accepts focus, and paints the area's ring above
 * its content. Both filters only observe and let each event through.
 */
#include "design/FocusRing.h"

#include "design/Palette.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QPainter>
#include <QWidget>

FocusRing::FocusRing(QWidget* widget) : QObject(widget), m_widget(widget)
{
    widget->installEventFilter(this);
}

bool FocusRing::isShown() const
{
    // The flag can outlive the focus during a window switch, so actual focus is checked as well.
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
    // A control that painted itself dimmed still gets a solid ring.
    painter.setOpacity(1);
    painter.setPen(QPen(Palette::focusRing.in(widget), 2));
    painter.setBrush(Qt::NoBrush);
    // The pen is 2 wide and reaches 1 to either side of its path, so moving the path in by 1 keeps
    // the ring within the rectangle.
    painter.drawRoundedRect(rect.adjusted(1, 1, -1, -1), radius, radius);
    painter.restore();
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event)
{
    // Tab on the only control of a window leaves the focus where it is: the ring shows all the same.
    if (watched == m_widget && event->type() == QEvent::KeyPress && m_widget->hasFocus()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
            && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && !m_keyboard) {
            m_keyboard = true;
            m_widget->update();
        }
    }
    if (watched == m_widget && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Focus that leaves for another window or a popup and comes back keeps the look it had.
        const bool windowSwitch = reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
        // A click gives a mouse reason and clears the flag, Tab sets it, and losing focus within
        // the window clears it. After a switch to another window and back the flag is unchanged,
        // so a ring shown before returns.
        if (!windowSwitch)
            m_keyboard = event->type() == QEvent::FocusIn
                && (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason
                    || reason == Qt::ShortcutFocusReason || (m_codeFocus && reason == Qt::OtherFocusReason));
        // Needed for a window switch too, because the focus itself changed even though the flag
        // did not.
        m_widget->update();
    }
    return false;
}

namespace {

// Decides whether its scroll area takes Tab, and draws the area's focus ring over the content.
class ScrollStop : public QWidget {
public:
    // Overlay and ring are both children of the area and go away with it.
    ScrollStop(QAbstractScrollArea* area, qreal radius)
        : QWidget(area), m_area(area), m_ring(new FocusRing(area)), m_radius(radius)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        area->setFocusPolicy(Qt::NoFocus);
        area->installEventFilter(this);
        // Content that grows or shrinks changes the ranges without resizing the area, so the
        // decision is made again here.
        for (QScrollBar* bar : {area->verticalScrollBar(), area->horizontalScrollBar()})
            connect(bar, &QScrollBar::rangeChanged, this, &ScrollStop::refresh);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_area) {
            switch (event->type()) {
            case QEvent::Show:
            case QEvent::Resize:
                setGeometry(m_area->rect());
                raise();
                refresh();
                break;
            case QEvent::FocusIn:
            // The ring repaints the area, not this overlay, so the overlay asks for its own
            // repaint. That paint comes later, once the ring's filter has seen the event too.
            case QEvent::FocusOut: update(); break;
            default: break;
            }
        }
        return false;
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        m_ring->paint(painter, rect(), m_radius);
    }

private:
    void refresh()
    {
        const bool scrolls =
            m_area->verticalScrollBar()->maximum() > 0 || m_area->horizontalScrollBar()->maximum() > 0;
        bool holdsControls = false;
        if (auto* scroll = qobject_cast<QScrollArea*>(m_area); scroll && scroll->widget()) {
            for (QWidget* child : scroll->widget()->findChildren<QWidget*>()) {
                // The mask matches strong focus as well, which includes the Tab bit. isVisibleTo()
                // ignores whether the window is shown yet, so controls count before the first
                // show.
                if ((child->focusPolicy() & Qt::TabFocus) && child->isVisibleTo(scroll->widget()))
                    holdsControls = true;
            }
        }
        // With nothing to scroll, or with controls inside to tab through, the area itself is left
        // out of the Tab order.
        m_area->setFocusPolicy(scrolls && !holdsControls ? Qt::StrongFocus : Qt::NoFocus);
    }

    QAbstractScrollArea* m_area;
    FocusRing* m_ring;
    qreal m_radius;
};

} // namespace

void scrollStop(QAbstractScrollArea* area, const QString& name, qreal radius)
{
    area->setAccessibleName(name);
    new ScrollStop(area, radius);
}
