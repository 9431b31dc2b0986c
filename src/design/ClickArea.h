#pragma once
#include <QAbstractButton>

class FocusRing;

// A button with no look of its own but the focus ring: an area that takes the pointer and the keyboard over
// content its child widgets show, or that something beneath it paints (a chip a list draws on its rows). Tab
// reaches it; the ring, with corners of `ringRadius`, shows while the focus came from the keyboard.
class ClickArea : public QAbstractButton {
    Q_OBJECT
public:
    explicit ClickArea(qreal ringRadius = 4, QWidget* parent = nullptr);
    bool showsFocusRing() const;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    qreal m_ringRadius;
    FocusRing* m_focusRing;
};
