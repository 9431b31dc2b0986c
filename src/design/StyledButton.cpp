/*
 * Draws a push button whose colours, shadow and scale come from a lookup by style and state, and
 * animates between those looks. Pointer and press events only set the targets of two motion
 * values, 0 or 1; their steps request repaints, and paintEvent() blends the rest, hovered and
 * pressed looks by them. The shadow belongs to a separate effect, present only for styles whose
 * enabled rest look has one, and paintEvent() hands it a fresh layer. Changes that affect the size
 * hint must also reach the layout.
 */
#include "design/StyledButton.h"

#include "design/FocusRing.h"
#include "design/Icons.h"
#include "design/Motion.h"
#include "design/MotionValue.h"
#include "design/MultiLayerShadowEffect.h"

#include <QEnterEvent>
#include <QFocusEvent>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr qreal kCorner = 8;
constexpr qreal kPressedScale = 0.97;
constexpr int kSymbolSpacing = 6;

bool isPrimary(ButtonStyle style) { return style == ButtonStyle::primary || style == ButtonStyle::ideaPrimary; }

QColor mix(const QColor& a, const QColor& b, qreal t)
{
    // The ends return the input colour itself, so a finished animation paints the exact token, and
    // a t outside 0 to 1 is clamped.
    if (t <= 0)
        return a;
    if (t >= 1)
        return b;
    auto lerp = [t](float x, float y) { return x + (y - x) * float(t); };
    return QColor::fromRgbF(lerp(a.redF(), b.redF()), lerp(a.greenF(), b.greenF()), lerp(a.blueF(), b.blueF()),
                            lerp(a.alphaF(), b.alphaF()));
}

// A look resolved for one appearance, so that two looks can be blended.
struct Resolved {
    QColor label, fill, stroke, shadow;
    qreal shadowRadius = 0, shadowY = 0, scale = 1;
};

Resolved resolve(const ButtonLook& look, Look appearance)
{
    // A missing stroke or shadow becomes a fully transparent colour, so blend() needs no special
    // case; paintEvent() tests the alpha to leave it out.
    Resolved r;
    r.label = look.label.resolve(appearance);
    r.fill = look.fill.resolve(appearance);
    r.stroke = look.stroke ? look.stroke->resolve(appearance) : QColor(Qt::transparent);
    if (look.shadow) {
        r.shadow = look.shadow->color.resolve(appearance);
        r.shadowRadius = look.shadow->radius;
        r.shadowY = look.shadow->y;
    } else {
        r.shadow = Qt::transparent;
    }
    r.scale = look.scale;
    return r;
}

Resolved blend(const Resolved& a, const Resolved& b, qreal t)
{
    // Only the colours are clamped, by mix(). Radius, offset and scale follow t beyond 0 and 1 if
    // a motion overshoots.
    Resolved r;
    r.label = mix(a.label, b.label, t);
    r.fill = mix(a.fill, b.fill, t);
    r.stroke = mix(a.stroke, b.stroke, t);
    r.shadow = mix(a.shadow, b.shadow, t);
    r.shadowRadius = a.shadowRadius + (b.shadowRadius - a.shadowRadius) * t;
    r.shadowY = a.shadowY + (b.shadowY - a.shadowY) * t;
    r.scale = a.scale + (b.scale - a.scale) * t;
    return r;
}
}

FontToken buttonFont(ButtonStyle style)
{
    return style == ButtonStyle::smallSecondary ? Typography::captionSemibold : Typography::labelSemibold;
}

QMargins buttonPadding(ButtonStyle style)
{
    return style == ButtonStyle::smallSecondary ? QMargins(12, 5, 12, 5) : QMargins(16, 8, 16, 8);
}

bool hasDisabledLook(ButtonStyle style) { return isPrimary(style); }

// Depends on nothing but its arguments, so paintEvent() can ask for states the button is not in.
// Where pressed and hovered fills differ, pressed wins; the strokes look at hovered alone, so a
// button pressed under the pointer keeps its hover border.
ButtonLook buttonLook(ButtonStyle style, ButtonState s)
{
    using namespace Palette;
    const bool pressed = s.pressed;
    const bool hovered = s.hovered;
    // Reduced motion drops the shrink. A disabled primary style does not shrink either, while the
    // other styles ignore the enabled flag altogether.
    const qreal scale = (pressed && !s.reduceMotion && (!isPrimary(style) || s.enabled)) ? kPressedScale : 1.0;
    switch (style) {
    case ButtonStyle::primary:
    case ButtonStyle::ideaPrimary: {
        const bool ideaStyle = style == ButtonStyle::ideaPrimary;
        const AdaptiveColor base = ideaStyle ? idea : accent;
        const AdaptiveColor active = ideaStyle ? ideaHover : accentHover;
        // Returning here makes hover and press irrelevant to the colours while disabled. The
        // shadow keeps the resting radius and offset and only loses its opacity, so the look still
        // counts as having one.
        if (!s.enabled)
            return {onAccent.opacity(0.6), base.opacity(0.4), std::nullopt, ShadowLayer{base.opacity(0), 4, 2}, scale};
        const ShadowLayer shadow = pressed ? ShadowLayer{base.opacity(0.15), 2, 1}
                                 : hovered ? ShadowLayer{base.opacity(0.35), 6, 2}
                                           : ShadowLayer{base.opacity(0.3), 4, 2};
        return {onAccent, (pressed || hovered) ? active : base, std::nullopt, shadow, scale};
    }
    case ButtonStyle::secondary:
    case ButtonStyle::smallSecondary: {
        const bool small = style == ButtonStyle::smallSecondary;
        const AdaptiveColor fill = pressed ? (small ? surface : surfaceHover)
                                 : hovered ? (small ? surface.opacity(0.6) : surface)
                                           : background;
        return {(pressed || hovered) ? textPrimary : textSecondary, fill, hovered ? accent.opacity(0.3) : border,
                std::nullopt, scale};
    }
    case ButtonStyle::dangerOutline:
        return {danger, pressed ? dangerSubtle.opacity(0.8) : hovered ? dangerSubtle.opacity(0.6) : dangerSubtle,
                hovered ? danger.opacity(0.5) : dangerBorder, std::nullopt, scale};
    case ButtonStyle::ideaKeep:
        // The shadow shows on hover only. At rest it is the same layer at zero opacity rather than
        // none, so the constructor still creates the effect and only the alpha has to animate.
        return {onAccent, pressed ? success.opacity(0.85) : hovered ? success.opacity(0.9) : success, std::nullopt,
                ShadowLayer{hovered ? success.opacity(0.3) : success.opacity(0), 6, 2}, scale};
    case ButtonStyle::ideaToss:
        return {hovered ? danger : danger.opacity(0.9),
                pressed ? dangerSubtle.opacity(0.8) : hovered ? dangerSubtle.opacity(0.6) : dangerSubtle,
                hovered ? danger.opacity(0.4) : dangerBorder, std::nullopt, scale};
    }
    // Reached only by a value outside the enumeration.
    return {textPrimary, background, std::nullopt, std::nullopt, 1};
}

StyledButton::StyledButton(ButtonStyle style, const QString& text, QWidget* parent)
    : QAbstractButton(parent), m_style(style)
{
    setText(text);
    setFont(buttonFont(style).font());
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Without this attribute Qt does not repaint on entry and exit by itself; setHovering() starts
    // the motion that requests the repaints.
    setAttribute(Qt::WA_Hover, false);
    m_focusRing = new FocusRing(this);
    m_hover = new MotionValue(0, [this] { update(); }, this);
    m_press = new MotionValue(0, [this] { update(); }, this);
    connect(this, &QAbstractButton::pressed, this, &StyledButton::pressChanged);
    connect(this, &QAbstractButton::released, this, &StyledButton::pressChanged);
    // A default ButtonState is enabled and at rest. Only that look decides whether the effect
    // exists, so a style with a shadow in another state alone would get none; setButtonStyle()
    // makes the same test.
    if (buttonLook(style, {}).shadow) {
        m_shadow = new MultiLayerShadowEffect(this, kCorner);
    }
}

void StyledButton::setButtonStyle(ButtonStyle style)
{
    if (style == m_style)
        return;
    m_style = style;
    setFont(buttonFont(style).font());
    const bool shadow = buttonLook(style, {}).shadow.has_value();
    if (shadow && !m_shadow) {
        m_shadow = new MultiLayerShadowEffect(this, kCorner);
    } else if (!shadow && m_shadow) {
        setGraphicsEffect(nullptr); // deletes the effect
        // Needed along with the deletion: paintEvent() tests this pointer and would otherwise use
        // a dead effect.
        m_shadow = nullptr;
    }
    // Font and padding feed sizeHint(), so the layout has to ask again.
    updateGeometry();
    update();
}

void StyledButton::setSymbol(const QString& symbol)
{
    if (symbol == m_symbol)
        return;
    m_symbol = symbol;
    updateGeometry();
    update();
}

// The values must follow the order of the fields in ButtonState; all four are bools, so a swap
// would still compile.
ButtonState StyledButton::state() const { return {isEnabled(), m_hovering, isDown(), Motion::reduceMotion()}; }

void StyledButton::setTermText(Term term, NamingStyle style)
{
    const QString whole = ::text(term, style);
    // The tail starts at the space before the bracket: "Save (commit)" splits at 4 into "Save" and
    // " (commit)". At other levels, or without a bracket, the tail is empty and nothing is dimmed.
    const qsizetype split = style == NamingStyle::both ? whole.indexOf(QStringLiteral(" (")) : -1;
    QString tail = split < 0 ? QString() : whole.mid(split);
    if (whole == text() && tail == m_dimmedTail)
        return; // nothing to paint again
    m_dimmedTail = std::move(tail);
    setText(whole);
    // setText() does nothing when the text is the same, so a change of the tail alone needs this
    // repaint.
    update();
}

QSize StyledButton::sizeHint() const
{
    const QFontMetrics fm(font());
    const QMargins pad = buttonPadding(m_style);
    int width = text().isEmpty() ? 0 : fm.horizontalAdvance(text());
    // The symbol is a square of the font's pixel size, and the gap counts only beside a text. With
    // a 13-pixel font, a text 40 wide and 16 of padding on each side: 40 + 13 + 6 + 32 = 91. The
    // font must be sized in pixels, as pixelSize() is -1 for one sized in points.
    if (!m_symbol.isEmpty())
        width += font().pixelSize() + (text().isEmpty() ? 0 : kSymbolSpacing);
    return {width + pad.left() + pad.right(), fm.height() + pad.top() + pad.bottom()};
}

void StyledButton::pressChanged()
{
    // Reads isDown() instead of taking an argument, so the two signals and paintEvent() can share
    // it.
    m_press->animateTo(isDown() ? 1 : 0, Motion::press);
}

void StyledButton::setHovering(bool hovering)
{
    // Repeated calls with the same value must not start the motion again.
    if (hovering == m_hovering)
        return;
    m_hovering = hovering;
    if (hovering)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    m_hover->animateTo(hovering ? 1 : 0, Motion::hover);
}

void StyledButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    // An entry ignored here is made up for in changeEvent(), which checks the pointer when the
    // button is enabled again.
    if (hasDisabledLook(m_style) && !isEnabled())
        return;
    setHovering(true);
}

void StyledButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    if (hasDisabledLook(m_style) && !isEnabled())
        return;
    setHovering(false);
}

void StyledButton::changeEvent(QEvent* event)
{
    QAbstractButton::changeEvent(event);
    // The other styles look the same when disabled, so their hover is left as it is.
    if (event->type() != QEvent::EnabledChange || !hasDisabledLook(m_style))
        return;
    // Disabled under the pointer: no hover look and no pointing hand left behind; enabled again: as on entry.
    if (!isEnabled())
        setHovering(false);
    else if (underMouse())
        setHovering(true);
    update();
}

bool StyledButton::showsFocusRing() const
{
    return m_focusRing->isShown();
}

void StyledButton::paintEvent(QPaintEvent*)
{
    // setDown() changes the pressed flag without a signal.
    if (m_press->target() != (isDown() ? 1 : 0))
        pressChanged();
    const Look appearance = lookOf(this);
    const ButtonState target = state();
    // Blend rest → hovered by the hover motion, then → pressed by the press motion.
    ButtonState rest = target, hovered = target, pressed = target;
    rest.hovered = false;
    rest.pressed = false;
    hovered.hovered = true;
    hovered.pressed = false;
    pressed.pressed = true;
    const Resolved base = blend(resolve(buttonLook(m_style, rest), appearance),
                                resolve(buttonLook(m_style, hovered), appearance), m_hover->value());
    // The second blend starts from the result of the first, so a press during a hover fade does
    // not jump. With press at 0.5 the scale is 1 - 0.03 * 0.5 = 0.985.
    const Resolved look = blend(base, resolve(buttonLook(m_style, pressed), appearance), m_press->value());

    if (m_shadow) {
        // The colour is already resolved for the current appearance, so both entries of the pair
        // get the same value.
        const ShadowLayer layer{{Rgba{look.shadow.redF(), look.shadow.greenF(), look.shadow.blueF(), look.shadow.alphaF()},
                                 Rgba{look.shadow.redF(), look.shadow.greenF(), look.shadow.blueF(), look.shadow.alphaF()}},
                                look.shadowRadius, look.shadowY};
        if (look.shadow.alpha() == 0)
            m_shadow->setLayers({});
        else
            m_shadow->setLayers(std::span<const ShadowLayer>(&layer, 1));
        // The shadow is not drawn by the painter below, so it has to be told the scale to shrink
        // with the box.
        m_shadow->setShapeScale(look.scale);
    }

    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    if (!qFuzzyCompare(look.scale, 1.0)) {
        // Moves the centre to the origin, scales and moves back, so the button shrinks in place.
        // Ring, symbol and text follow, while the widget's geometry and clickable area stay the
        // same.
        p.translate(box.center());
        p.scale(look.scale, look.scale);
        p.translate(-box.center());
    }
    p.setPen(Qt::NoPen);
    p.setBrush(look.fill);
    p.drawRoundedRect(box, kCorner, kCorner);
    if (look.stroke.alpha() > 0) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(look.stroke, 1));
        // A line is centred on its path: half a point of inset keeps all of it inside the box, and
        // the radius shrinks by the same half to stay parallel to the fill's corner.
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), kCorner - 0.5, kCorner - 0.5);
    }
    m_focusRing->paint(p, box, kCorner - 1);
    if (isPrimary(m_style) && m_focusRing->isShown()) {
        // The ring melts into an accent fill: a line in the label's colour runs just inside it.
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(look.label, 1.5));
        // At 3 points in, the 1.5-point line covers 2.25 to 3.75 from the edge, with a corner
        // radius of 8 - 3 = 5.
        p.drawRoundedRect(box.adjusted(3, 3, -3, -3), kCorner - 3, kCorner - 3);
    }

    const QFontMetrics fm(font());
    const int symbolSize = m_symbol.isEmpty() ? 0 : font().pixelSize();
    const int textWidth = text().isEmpty() ? 0 : fm.horizontalAdvance(text());
    const int gap = (symbolSize && textWidth) ? kSymbolSpacing : 0;
    const qreal contentWidth = symbolSize + gap + textWidth;
    // Symbol, gap and text are centred as one block. In a box 100 wide, 13 + 6 + 41 = 60 starts at
    // 50 - 30 = 20, and the text at 20 + 19 = 39.
    qreal x = box.center().x() - contentWidth / 2;
    if (symbolSize) {
        Icons::paint(p, QRectF(x, box.center().y() - symbolSize / 2.0, symbolSize, symbolSize), m_symbol, look.label);
        x += symbolSize + gap;
    }
    if (textWidth) {
        p.setPen(look.label);
        p.setFont(font());
        const qreal baseline = box.center().y() + (fm.ascent() - fm.descent()) / 2.0;
        const QString dimmed = dimmedText();
        // dimmedText() is empty or exactly the end of text(), so cutting off its length leaves the
        // part drawn at full strength.
        const QString main = text().left(text().size() - dimmed.size());
        p.drawText(QPointF(x, baseline), main);
        if (!dimmed.isEmpty()) {
            // The painter's opacity is not restored, so anything drawn after this would be dimmed
            // too.
            p.setOpacity(p.opacity() * 0.55);
            p.drawText(QPointF(x + fm.horizontalAdvance(main), baseline), dimmed);
        }
    }
}
