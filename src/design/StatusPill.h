#pragma once
#include "design/Palette.h"

#include <QWidget>

class QVariantAnimation;

enum class StatusPillVariant { changes, clean, live, experimenting };

// Dot and text colour, and background, of a variant.
AdaptiveColor statusPillColor(StatusPillVariant variant);
AdaptiveColor statusPillBackground(StatusPillVariant variant);

// A small rounded label with a coloured dot. Unless it is clean or motion is reduced, the dot pulses six times
// when the pill first shows and then stays at 0.4 opacity.
class StatusPill : public QWidget {
    Q_OBJECT
public:
    StatusPill(const QString& text, StatusPillVariant variant, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    StatusPillVariant variant() const { return m_variant; }
    bool isPulsing() const { return m_pulsing; }
    qreal dotOpacity() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    QString m_text;
    StatusPillVariant m_variant;
    bool m_pulsing = false;
    bool m_shown = false;
    qreal m_animatedOpacity = 1;
    QVariantAnimation* m_pulse = nullptr;
};
