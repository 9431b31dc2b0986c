#pragma once
#include <QObject>
#include <QRectF>

class QPainter;
class QWidget;

// The focus ring of the kit: 2 points in `Palette::focusRing`, shown while a widget holds focus that came from
// the keyboard (Tab, Backtab or a shortcut), never after a click. A self-painted control makes one for itself
// and calls `paint` at the end of its paint event.
class FocusRing : public QObject {
public:
    explicit FocusRing(QWidget* widget); // follows the widget's focus and repaints it
    // Also shows the ring for focus the code gave (a list moving its focus along after a keypress).
    void setShownForCodeFocus(bool shown) { m_codeFocus = shown; }
    bool isShown() const;
    // Draws the ring just inside `rect` with corners of `radius`, while it is shown.
    void paint(QPainter& painter, const QRectF& rect, qreal radius) const;
    // Draws the ring just inside `rect` whatever the focus: for a control that shows it for a part of itself.
    static void draw(QPainter& painter, const QRectF& rect, qreal radius, const QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_widget;
    bool m_keyboard = false;
    bool m_codeFocus = false;
};

class QAbstractScrollArea;

// Makes `area` a Tab stop only while Tab has no other way to scroll it: its content can scroll and holds no
// control that takes Tab (focus moving through the controls scrolls the area to them). While it is a stop the
// arrow and page keys scroll it, it is named `name` and it shows the focus ring round its edge (corners of
// `radius`).
void scrollStop(QAbstractScrollArea* area, const QString& name, qreal radius = 8);
