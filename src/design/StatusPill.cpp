/*
 * Paints a rounded pill with a dot and a text, and pulses the dot for a few seconds after the
 * first show. The variant picks the colours at paint time. The first show event starts the
 * animation, whose ticks store an opacity and request a repaint; painting reads it back through
 * dotOpacity().
 */
#include "design/StatusPill.h"

#include "design/Motion.h"
#include "design/Typography.h"

#include <QPainter>
#include <QVariantAnimation>
#include <cmath>

namespace {
constexpr int kDot = 6;
constexpr int kSpacing = 6;
constexpr int kPadX = 12;
constexpr int kPadY = 5;
constexpr qreal kCorner = 8;
constexpr qreal kPulsedOpacity = 0.4;
constexpr int kPulseCount = 6;
constexpr int kPulseMs = 1000;
}

AdaptiveColor statusPillColor(StatusPillVariant variant)
{
    switch (variant) {
    case StatusPillVariant::changes: return Palette::warningText;
    case StatusPillVariant::clean:
    case StatusPillVariant::live: return Palette::successText;
    case StatusPillVariant::experimenting: return Palette::ideaHover;
    }
    // Reached only by a value outside the enumeration, since each enumerator returns above.
    return Palette::textSecondary;
}

AdaptiveColor statusPillBackground(StatusPillVariant variant)
{
    switch (variant) {
    case StatusPillVariant::changes: return Palette::warningSubtle;
    case StatusPillVariant::clean:
    case StatusPillVariant::live: return Palette::successSubtle;
    case StatusPillVariant::experimenting: return Palette::ideaSubtle;
    }
    return Palette::surface;
}

StatusPill::StatusPill(const QString& text, StatusPillVariant variant, QWidget* parent)
    : QWidget(parent), m_text(text), m_variant(variant)
{
    setFont(Typography::captionSemibold.font());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

qreal StatusPill::dotOpacity() const
{
    if (!m_pulsing || m_variant == StatusPillVariant::clean)
        return 1.0;
    // m_pulsing stays true after the last pass, so the dot then rests at 0.4 instead of returning
    // to full.
    return m_pulse && m_pulse->state() == QAbstractAnimation::Running ? m_animatedOpacity : kPulsedOpacity;
}

QSize StatusPill::sizeHint() const
{
    const QFontMetrics fm(font());
    // A text 40 wide gives 12 + 6 + 6 + 40 + 12 = 76. paintEvent() places the dot and the text
    // with the same constants, so the two must change together.
    return {kPadX + kDot + kSpacing + fm.horizontalAdvance(m_text) + kPadX, std::max(kDot, fm.height()) + 2 * kPadY};
}

void StatusPill::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Show events come again whenever the pill is hidden and shown; the flag limits the pulse to
    // the first one.
    if (m_shown)
        return;
    m_shown = true;
    if (m_variant == StatusPillVariant::clean || Motion::reduceMotion())
        return;
    m_pulsing = true;
    // Six passes of one second, easing in and out, alternating full → 0.4 and back; the model value is 0.4.
    m_pulse = new QVariantAnimation(this);
    // The value runs evenly from 0 to 6: its whole part is the pass, its fraction the progress
    // within that pass.
    m_pulse->setStartValue(0.0);
    m_pulse->setEndValue(double(kPulseCount));
    m_pulse->setDuration(kPulseCount * kPulseMs);
    connect(m_pulse, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const double v = value.toDouble();
        // At the very end v is 6; the clamp keeps pass at 5 with progress 1 instead of opening a
        // seventh pass.
        const int pass = std::min(kPulseCount - 1, int(v));
        const qreal eased = QEasingCurve(QEasingCurve::InOutQuad).valueForProgress(v - pass);
        // Even passes fade down, odd ones back up. At v = 2.5 the pass is 2, eased is 0.5 and the
        // opacity 1 - 0.6 * 0.5 = 0.7.
        const qreal t = pass % 2 == 0 ? eased : 1 - eased;
        m_animatedOpacity = 1 + (kPulsedOpacity - 1) * t;
        update();
    });
    // The last pass ends at full opacity, so one more repaint is needed to show the resting 0.4.
    connect(m_pulse, &QVariantAnimation::finished, this, qOverload<>(&QWidget::update));
    m_pulse->start();
}

void StatusPill::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor color = statusPillColor(m_variant).in(this);
    p.setPen(Qt::NoPen);
    p.setBrush(statusPillBackground(m_variant).in(this));
    p.drawRoundedRect(QRectF(rect()), kCorner, kCorner);
    const qreal midY = height() / 2.0;
    p.setOpacity(dotOpacity());
    p.setBrush(color);
    p.drawEllipse(QRectF(kPadX, midY - kDot / 2.0, kDot, kDot));
    p.setOpacity(1);
    const QFontMetrics fm(font());
    p.setPen(color);
    // The y given to drawText() is the baseline. With ascent 12 and descent 4 it lies 4 below the
    // middle, so the line reaches 8 up and 8 down.
    p.drawText(QPointF(kPadX + kDot + kSpacing, midY + (fm.ascent() - fm.descent()) / 2.0), m_text);
}
