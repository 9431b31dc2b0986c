/*
 * Draws a two-state switch and animates it from a single number between 0 (off) and 1 (on).
 * Toggling runs through nextCheckState() to setChecked(), whose toggled signal reaches
 * stateChanged(); that updates the accessible description and sends the MotionValue to its new
 * end. paintEvent() then derives both the track colour and the knob's place from the current
 * value, so the two stay in step.
 */
#include "design/VimboToggle.h"

#include "design/FocusRing.h"
#include "design/Motion.h"
#include "design/MotionValue.h"
#include "design/Palette.h"
#include "design/Typography.h"

#include <QPainter>

namespace {
constexpr MotionToken toggleSpring{MotionToken::Kind::spring, 0.2};
constexpr int kSmallTrackWidth = 26;
constexpr int kSmallTrackHeight = 15;
constexpr int kCaptionGap = 8;
}

VimboToggle::VimboToggle(bool on, QWidget* parent) : QAbstractButton(parent), m_size(Size::regular)
{
    // Has to come before setChecked(), which QAbstractButton ignores while the button is not
    // checkable.
    setCheckable(true);
    setChecked(on);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
    setAccessibleName(QStringLiteral("Toggle"));
    m_focusRing = new FocusRing(this);
    setAccessibleDescription(on ? QStringLiteral("On") : QStringLiteral("Off"));
    m_knob = new MotionValue(on ? 1 : 0, [this] { update(); }, this);
    // Connected last: the setChecked() above must not reach stateChanged(), which uses m_knob.
    connect(this, &QAbstractButton::toggled, this, &VimboToggle::stateChanged);
}

VimboToggle::VimboToggle(const QString& caption, Size size, QWidget* parent) : VimboToggle(false, parent)
{
    m_size = size;
    setText(caption);
    if (size == Size::small) {
        setFont(Typography::caption.font());
        setFocusPolicy(Qt::TabFocus);
        setAccessibleName(caption);
    }
    // Measured again, since the delegated constructor fixed 48 × 30 before the size, caption and
    // font were set.
    setFixedSize(sizeHint());
}

QSize VimboToggle::sizeHint() const
{
    if (m_size == Size::regular)
        return {42 + 6, 24 + 6};
    const QFontMetrics fm(font());
    return {kSmallTrackWidth + kCaptionGap + fm.horizontalAdvance(text()) + 2, qMax(kSmallTrackHeight, fm.height()) + 2};
}

qreal VimboToggle::knobPosition() const
{
    return m_knob->value();
}

void VimboToggle::nextCheckState()
{
    setChecked(!isChecked());
}

void VimboToggle::stateChanged(bool on)
{
    setAccessibleDescription(on ? QStringLiteral("On") : QStringLiteral("Off"));
    // A hidden switch takes its state at once, so it does not appear halfway through a slide.
    if (Motion::reduceMotion() || !isVisible())
        m_knob->jumpTo(on ? 1 : 0);
    else
        m_knob->animateTo(on ? 1 : 0, toggleSpring);
}

void VimboToggle::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal t = m_knob->value();
    const QColor on = Palette::accent.in(this);
    const QColor off = Palette::borderStrong.in(this);
    QColor track;
    // Each channel is mixed linearly: t = 0 gives the off colour, t = 1 the on colour.
    track.setRgbF(off.redF() + (on.redF() - off.redF()) * t, off.greenF() + (on.greenF() - off.greenF()) * t,
                  off.blueF() + (on.blueF() - off.blueF()) * t);
    const bool small = m_size == Size::small;
    const QRectF capsule = small ? QRectF(0.5, (height() - kSmallTrackHeight) / 2.0, kSmallTrackWidth, kSmallTrackHeight)
                                 : QRectF(3, 3, 42, 24);
    p.setPen(Qt::NoPen);
    p.setBrush(track);
    p.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    if (!small)
        m_focusRing->paint(p, rect(), 15);
    // Two points stay free around the knob. Regular: size 20, x from 5 to 23. Small: size 11, x
    // from 2.5 to 13.5.
    const qreal knobSize = capsule.height() - 4;
    const QRectF knob(capsule.x() + 2 + t * (capsule.width() - 4 - knobSize), capsule.y() + 2, knobSize, knobSize);
    p.setPen(Qt::NoPen);
    // The shadow goes first, one point lower and slightly larger, so the white knob leaves just
    // its rim showing.
    p.setBrush(QColor(0, 0, 0, int(0.15 * 255)));
    p.drawEllipse(knob.translated(0, 1).adjusted(-0.5, -0.5, 0.5, 0.5));
    p.setBrush(Qt::white);
    p.drawEllipse(knob);
    if (small) {
        p.setPen(Palette::textSecondary.in(this));
        p.setFont(font());
        p.drawText(QRectF(kSmallTrackWidth + kCaptionGap, 0, width() - kSmallTrackWidth - kCaptionGap, height()),
                   Qt::AlignVCenter | Qt::AlignLeft, text());
        m_focusRing->paint(p, rect(), 4);
    }
}
