#pragma once
#include "design/Shadows.h"

#include <QPointer>
#include <QWidget>
#include <functional>

// The resting card shadow blended towards the hovered one by `hover` (0…1), its alpha scaled by `opacity`.
QList<ShadowLayer> cardShadow(qreal hover, qreal opacity = 1);

// A content widget that paints the shadows of the cards and rows inside it, under them. The cards carry no
// graphics effect of their own: the main window's screen transition puts one on the whole screen, and Qt cannot
// draw effects nested in another.
class ShadowCanvas : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // `shape` (in `caster`'s coordinates) casts `layers`, with rounded corners of `radius`.
    void cast(QWidget* caster, qreal radius, std::function<QRectF()> shape, std::function<QList<ShadowLayer>()> layers);
    // The shadow of `caster` changed: repaints around it.
    static void shadowChanged(QWidget* caster);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    struct Caster {
        QPointer<QWidget> widget;
        qreal radius = 0;
        std::function<QRectF()> shape;
        std::function<QList<ShadowLayer>()> layers;
    };
    QList<Caster> m_casters;
};

// A veil in the window background laid over a widget with children: covering it by `amount` (0…1) fades the
// widget out against the background without a graphics effect.
class BackgroundVeil : public QWidget {
    Q_OBJECT
public:
    explicit BackgroundVeil(QWidget* covered);
    void setAmount(qreal amount);
    qreal amount() const { return m_amount; }

protected:
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    qreal m_amount = 0;
};
