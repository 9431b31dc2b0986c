#pragma once
#include "design/Palette.h"
#include "design/Shadows.h"
#include "design/Typography.h"
#include "projects/Term.h"

#include <QAbstractButton>
#include <QMargins>
#include <optional>

class MotionValue;
class MultiLayerShadowEffect;

enum class ButtonStyle { primary, secondary, smallSecondary, dangerOutline, ideaPrimary, ideaKeep, ideaToss };

struct ButtonState {
    bool enabled = true;
    bool hovered = false;
    bool pressed = false;
    bool reduceMotion = false;
};

// What a style draws in one state.
struct ButtonLook {
    AdaptiveColor label;
    AdaptiveColor fill;
    std::optional<AdaptiveColor> stroke;
    std::optional<ShadowLayer> shadow;
    qreal scale = 1;
};

ButtonLook buttonLook(ButtonStyle style, ButtonState state);
FontToken buttonFont(ButtonStyle style);
QMargins buttonPadding(ButtonStyle style);
// Whether the style has a disabled look and ignores the pointer while disabled.
bool hasDisabledLook(ButtonStyle style);

// A push button painted in one of the seven styles: rounded 8-point corners, hover and press feedback with the
// motion tokens, the pointing-hand cursor under the pointer. The label is a text, a symbol or both.
class FocusRing;

class StyledButton : public QAbstractButton {
    Q_OBJECT
public:
    StyledButton(ButtonStyle style, const QString& text, QWidget* parent = nullptr);

    ButtonStyle buttonStyle() const { return m_style; }
    // Draws the button in another style from now on (font, padding and shadow follow).
    void setButtonStyle(ButtonStyle style);
    // A symbol drawn before the text, at the label's size and colour.
    void setSymbol(const QString& symbol);
    QString symbol() const { return m_symbol; }
    // A term's text at `style`; at the middle level its git part (from " (") is drawn dimmed, as in TermText.
    void setTermText(Term term, NamingStyle style);
    // The end of the text drawn dimmed; none once another text is set.
    QString dimmedText() const { return text().endsWith(m_dimmedTail) ? m_dimmedTail : QString(); }
    bool isHovering() const { return m_hovering; }
    // Whether the focus ring shows: the button has focus that came from the keyboard.
    bool showsFocusRing() const;
    // The state the button is drawn in once running animations end.
    ButtonState state() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void changeEvent(QEvent*) override;

private:
    void setHovering(bool hovering);
    void pressChanged();

    ButtonStyle m_style;
    QString m_symbol;
    QString m_dimmedTail;
    bool m_hovering = false;
    FocusRing* m_focusRing;
    MotionValue* m_hover;
    MotionValue* m_press;
    MultiLayerShadowEffect* m_shadow = nullptr;
};
