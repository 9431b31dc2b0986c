#pragma once
#include "design/Palette.h"
#include "projects/SettingsChoices.h"
#include "projects/Term.h"

#include <QTimer>
#include <QWidget>

class MotionValue;

// The indeterminate progress indicator: an arc turning over a faint ring, in a colour token, `size` points across
// and centred in a square frame of `frame` points (as large as the indicator by default).
class ProgressSpinner : public QWidget {
    Q_OBJECT
public:
    ProgressSpinner(int size, AdaptiveColor color, QWidget* parent = nullptr);
    ProgressSpinner(int size, int frame, AdaptiveColor color, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {m_frame, m_frame}; }
    // Shows or hides the spinner with an opacity transition (at once under reduce motion).
    void fade(bool shown);
    bool isFadingIn() const { return m_fadeShown; }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;
    // The arc's colour now (the ring is drawn in it, faint).
    virtual QColor arcColor() const { return m_color.in(this); }

private:
    int m_size;
    int m_frame;
    AdaptiveColor m_color;
    int m_angle = 0;
    QTimer m_timer;
    MotionValue* m_opacity = nullptr;
    bool m_fadeShown = false;
};
