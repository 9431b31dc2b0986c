#pragma once
#include "design/Palette.h"

#include <QAbstractButton>

class FocusRing;
class MotionValue;
class QMouseEvent;

// A fixed navigation entry of the sidebar: a symbol and a label, highlighted while its destination is shown.
class SidebarItem : public QAbstractButton {
    Q_OBJECT
public:
    SidebarItem(const QString& icon, const QString& label, QWidget* parent = nullptr);

    QString icon() const { return m_icon; }
    QString label() const { return m_label; }
    bool isActive() const { return m_active; }
    void setActive(bool active);
    bool isHovering() const { return m_hovering; }
    // The colour of symbol and label in the current state.
    AdaptiveColor foreground() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {60, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void setHovering(bool hovering);

    QString m_icon;
    QString m_label;
    bool m_active = false;
    bool m_hovering = false;
    bool m_pressed = false;
    MotionValue* m_hover;
    MotionValue* m_activeness;
    FocusRing* m_focusRing;
};

// Moves a sidebar entry's hover or highlight value with the hover motion, or at once under reduce motion.
void animateSidebarValue(MotionValue* value, qreal target);

// Draws the rounded background shared by the sidebar's entries: the active fill over the hover fill.
void paintSidebarEntryBackground(QPainter& painter, const QWidget* widget, qreal hover, qreal active);

// A sidebar entry looks the same pressed as not, so its left press and release paint nothing: a button's own
// handling repaints it at once for each, and the click's first frame waits for both. The release on the entry
// clicks it; `pressed` remembers the press in between.
void pressSidebarEntry(QAbstractButton* entry, QMouseEvent* event, bool& pressed);
void releaseSidebarEntry(QAbstractButton* entry, QMouseEvent* event, bool& pressed);
