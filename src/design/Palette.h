#pragma once
#include <QColor>
#include <QPalette>
#include <span>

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

namespace Palette {
constexpr AdaptiveColor adaptiveColor(Rgba dark, Rgba light) { return {dark, light}; }

inline constexpr AdaptiveColor background = adaptiveColor({0.118, 0.145, 0.188}, {0.949, 0.953, 0.961});
inline constexpr AdaptiveColor surface = adaptiveColor({0.145, 0.176, 0.227}, {0.91, 0.918, 0.929});
inline constexpr AdaptiveColor surfaceHover = adaptiveColor({0.176, 0.212, 0.267}, {0.871, 0.882, 0.898});
inline constexpr AdaptiveColor sidebarBackground = adaptiveColor({0.102, 0.125, 0.161}, {0.929, 0.933, 0.945});
inline constexpr AdaptiveColor rowHover = adaptiveColor({0.176, 0.212, 0.267}, {0.871, 0.882, 0.898});
inline constexpr AdaptiveColor textPrimary = adaptiveColor({0.925, 0.929, 0.937}, {0.165, 0.188, 0.251});
inline constexpr AdaptiveColor textSecondary = adaptiveColor({0.627, 0.647, 0.678}, {0.353, 0.392, 0.471});
inline constexpr AdaptiveColor textTertiary = adaptiveColor({0.471, 0.494, 0.541}, {0.38, 0.416, 0.494});
inline constexpr AdaptiveColor accent = adaptiveColor({0.816, 0.376, 0.345}, {0.753, 0.302, 0.278});
inline constexpr AdaptiveColor accentHover = adaptiveColor({0.851, 0.42, 0.388}, {0.682, 0.251, 0.231});
inline constexpr AdaptiveColor accentSubtle = adaptiveColor({0.906, 0.482, 0.447, 0.12}, {0.753, 0.302, 0.278, 0.08});
inline constexpr AdaptiveColor onAccent = adaptiveColor({1, 1, 1}, {1, 1, 1});
inline constexpr AdaptiveColor info = adaptiveColor({0.627, 0.694, 0.769}, {0.345, 0.4, 0.478});
inline constexpr AdaptiveColor infoSubtle = adaptiveColor({0.627, 0.694, 0.769, 0.14}, {0.345, 0.4, 0.478, 0.1});
inline constexpr AdaptiveColor infoSelected = adaptiveColor({0.627, 0.694, 0.769, 0.22}, {0.345, 0.4, 0.478, 0.18});
inline constexpr AdaptiveColor success = adaptiveColor({0.251, 0.502, 0.427}, {0.22, 0.451, 0.38});
inline constexpr AdaptiveColor successSubtle = adaptiveColor({0.475, 0.71, 0.624, 0.14}, {0.22, 0.451, 0.38, 0.1});
inline constexpr AdaptiveColor successBorder = adaptiveColor({0.475, 0.71, 0.624, 0.3}, {0.22, 0.451, 0.38, 0.25});
inline constexpr AdaptiveColor successText = adaptiveColor({0.565, 0.769, 0.682}, {0.176, 0.384, 0.318});
inline constexpr AdaptiveColor warning = adaptiveColor({0.984, 0.749, 0.141}, {0.961, 0.62, 0.043});
inline constexpr AdaptiveColor warningSubtle = adaptiveColor({0.984, 0.749, 0.141, 0.12}, {0.961, 0.62, 0.043, 0.08});
inline constexpr AdaptiveColor warningBorder = adaptiveColor({0.984, 0.749, 0.141, 0.25}, {0.961, 0.62, 0.043, 0.2});
inline constexpr AdaptiveColor warningText = adaptiveColor({0.988, 0.827, 0.302}, {0.573, 0.325, 0.035});
inline constexpr AdaptiveColor warningTextSecondary = adaptiveColor({0.992, 0.902, 0.541}, {0.714, 0.494, 0.035});
inline constexpr AdaptiveColor danger = adaptiveColor({0.973, 0.443, 0.443}, {0.937, 0.267, 0.267});
inline constexpr AdaptiveColor dangerSubtle = adaptiveColor({0.973, 0.443, 0.443, 0.12}, {0.937, 0.267, 0.267, 0.08});
inline constexpr AdaptiveColor dangerBorder = adaptiveColor({0.973, 0.443, 0.443, 0.25}, {0.937, 0.267, 0.267, 0.2});
inline constexpr AdaptiveColor idea = adaptiveColor({0.655, 0.545, 0.98}, {0.545, 0.361, 0.965});
inline constexpr AdaptiveColor ideaSubtle = adaptiveColor({0.655, 0.545, 0.98, 0.12}, {0.545, 0.361, 0.965, 0.08});
inline constexpr AdaptiveColor ideaBorder = adaptiveColor({0.655, 0.545, 0.98, 0.25}, {0.545, 0.361, 0.965, 0.2});
inline constexpr AdaptiveColor ideaHover = adaptiveColor({0.769, 0.71, 0.992}, {0.424, 0.255, 0.769});
inline constexpr AdaptiveColor ideaMuted = adaptiveColor({0.655, 0.545, 0.98, 0.35}, {0.545, 0.361, 0.965, 0.35});
inline constexpr AdaptiveColor ideaFaint = adaptiveColor({0.655, 0.545, 0.98, 0.1}, {0.545, 0.361, 0.965, 0.08});
inline constexpr AdaptiveColor version = adaptiveColor({0.627, 0.694, 0.769}, {0.345, 0.4, 0.478});
inline constexpr AdaptiveColor versionSubtle = adaptiveColor({0.627, 0.694, 0.769, 0.14}, {0.345, 0.4, 0.478, 0.1});
inline constexpr AdaptiveColor versionBorder = adaptiveColor({0.627, 0.694, 0.769, 0.3}, {0.345, 0.4, 0.478, 0.25});
inline constexpr AdaptiveColor edition = adaptiveColor({0.486, 0.537, 0.796}, {0.227, 0.278, 0.545});
inline constexpr AdaptiveColor editionSubtle = adaptiveColor({0.486, 0.537, 0.796, 0.14}, {0.227, 0.278, 0.545, 0.1});
inline constexpr AdaptiveColor editionBorder = adaptiveColor({0.486, 0.537, 0.796, 0.35}, {0.227, 0.278, 0.545, 0.25});
inline constexpr AdaptiveColor borderStrong = adaptiveColor({0.212, 0.247, 0.306}, {0.812, 0.824, 0.843});
inline constexpr AdaptiveColor border = adaptiveColor({0.188, 0.227, 0.282}, {0.812, 0.824, 0.843});
inline constexpr AdaptiveColor divider = adaptiveColor({0.145, 0.176, 0.227}, {0.851, 0.859, 0.875});
// The ring around a control that has keyboard focus.
inline constexpr AdaptiveColor focusRing = accent.opacity(0.7);

struct NamedColor {
    const char* name;
    const AdaptiveColor* color;
};

// Every token with its name, in declaration order.
std::span<const NamedColor> allTokens();
}
