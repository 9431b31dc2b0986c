#pragma once
#include <QColor>
#include <QPalette>

class QWidget;

// The two appearances a colour resolves for.
enum class Look { light, dark };

// The appearance a widget is drawn in: that of its palette (the application palette built from the colour tokens,
// or a window's own). A null widget gives the application's; with no application, light.
Look lookOf(const QWidget* widget);
Look lookOf(const QPalette& palette);

// One colour component set: red, green, blue, alpha in 0…1.
struct Rgba {
    double r = 0, g = 0, b = 0, a = 1;
    constexpr bool operator==(const Rgba&) const = default;
};

// A colour with a value for each appearance, resolved every time it is drawn.
class AdaptiveColor {
public:
    constexpr AdaptiveColor(Rgba dark, Rgba light) : m_dark(dark), m_light(light) {}

    constexpr Rgba dark() const { return m_dark; }
    constexpr Rgba light() const { return m_light; }
    constexpr Rgba value(Look look) const { return look == Look::dark ? m_dark : m_light; }

    QColor resolve(Look look) const;
    QColor in(const QWidget* widget) const { return resolve(lookOf(widget)); }
    QColor in(const QPalette& palette) const { return resolve(lookOf(palette)); }

    // The same colour at `factor` of its own alpha, still following the appearance.
    constexpr AdaptiveColor opacity(double factor) const
    {
        return {{m_dark.r, m_dark.g, m_dark.b, m_dark.a * factor}, {m_light.r, m_light.g, m_light.b, m_light.a * factor}};
    }

    constexpr bool operator==(const AdaptiveColor&) const = default;

private:
    Rgba m_dark;
    Rgba m_light;
};
