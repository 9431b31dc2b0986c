#pragma once
#include <QAbstractButton>

class FocusRing;
class MotionValue;

// The on/off switch: a capsule, accent when on and the strong border colour when off, with a white knob that
// slides across. `regular` is 42 × 24 with 3 points around it for the focus ring (an accent ring inside would
// vanish on the accent track): the switch of a settings row, named "Toggle" for screen readers, which tell the
// switches apart by the label of their row. `small` is 26 × 15 with its caption 8 points after it, which names it.
class VimboToggle : public QAbstractButton {
    Q_OBJECT
public:
    enum class Size { regular, small };
    explicit VimboToggle(bool on, QWidget* parent = nullptr);
    VimboToggle(const QString& caption, Size size, QWidget* parent = nullptr);
    // Where the knob is drawn now: 0 at the leading end, 1 at the trailing end.
    qreal knobPosition() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void nextCheckState() override;

private:
    void stateChanged(bool on);
    Size m_size;
    MotionValue* m_knob;
    FocusRing* m_focusRing;
};
