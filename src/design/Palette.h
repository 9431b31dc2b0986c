/*
 * Holds the kit's colour tokens as compile-time constants, each pairing the value for the dark
 * look with the one for the light look. Drawing code names a token and resolves it at paint time
 * with in(widget), as the picker and the scroll bar do, so no caller picks a look itself.
 * Components run from 0 to 1, and a fourth number, where given, is the alpha. Because the tokens
 * are inline variables, each has one address in the whole program, which lets a name table point
 * at them instead of copying.
 */
#pragma once
#include "design/AdaptiveColor.h"

#include <span>

namespace Palette {
// The dark colour comes first and the light one second. Both have the same type, so swapped
// arguments compile without a warning and show only on screen.
constexpr AdaptiveColor adaptiveColor(Rgba dark, Rgba light) { return {dark, light}; }

inline constexpr AdaptiveColor background = adaptiveColor({0.118, 0.145, 0.188}, {0.949, 0.953, 0.961});
inline constexpr AdaptiveColor surface = adaptiveColor({0.145, 0.176, 0.227}, {0.91, 0.918, 0.929});
inline constexpr AdaptiveColor surfaceHover = adaptiveColor({0.176, 0.212, 0.267}, {0.871, 0.882, 0.898});
// Darker than background in both looks: 0.102 against 0.118 red in dark, 0.929 against 0.949 in
// light.
inline constexpr AdaptiveColor sidebarBackground = adaptiveColor({0.102, 0.125, 0.161}, {0.929, 0.933, 0.945});
// Has the same numbers as surfaceHover but is a token of its own, so a change to one does not
// reach the other.
inline constexpr AdaptiveColor rowHover = adaptiveColor({0.176, 0.212, 0.267}, {0.871, 0.882, 0.898});
inline constexpr AdaptiveColor textPrimary = adaptiveColor({0.925, 0.929, 0.937}, {0.165, 0.188, 0.251});
inline constexpr AdaptiveColor textSecondary = adaptiveColor({0.627, 0.647, 0.678}, {0.353, 0.392, 0.471});
inline constexpr AdaptiveColor textTertiary = adaptiveColor({0.471, 0.494, 0.541}, {0.38, 0.416, 0.494});
inline constexpr AdaptiveColor accent = adaptiveColor({0.816, 0.376, 0.345}, {0.753, 0.302, 0.278});
// Hover moves away from accent in opposite directions: brighter in dark (red 0.816 to 0.851),
// darker in light (0.753 to 0.682). ideaHover follows the same pattern.
inline constexpr AdaptiveColor accentHover = adaptiveColor({0.851, 0.42, 0.388}, {0.682, 0.251, 0.231});
// The dark tint is built on a brighter red than accent itself, while the light one is accent at
// alpha 0.08. Changing accent therefore does not carry over to this token; both have to be edited.
inline constexpr AdaptiveColor accentSubtle = adaptiveColor({0.906, 0.482, 0.447, 0.12}, {0.753, 0.302, 0.278, 0.08});
inline constexpr AdaptiveColor onAccent = adaptiveColor({1, 1, 1}, {1, 1, 1});
inline constexpr AdaptiveColor info = adaptiveColor({0.627, 0.694, 0.769}, {0.345, 0.4, 0.478});
inline constexpr AdaptiveColor infoSubtle = adaptiveColor({0.627, 0.694, 0.769, 0.14}, {0.345, 0.4, 0.478, 0.1});
inline constexpr AdaptiveColor infoSelected = adaptiveColor({0.627, 0.694, 0.769, 0.22}, {0.345, 0.4, 0.478, 0.18});
inline constexpr AdaptiveColor success = adaptiveColor({0.251, 0.502, 0.427}, {0.22, 0.451, 0.38});
// As with the accent tint, the dark half starts from a brighter green than success; the light half
// reuses success. successBorder shares these bases at a higher alpha.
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
// Equal to borderStrong in the light look; the two differ only in dark.
inline constexpr AdaptiveColor border = adaptiveColor({0.188, 0.227, 0.282}, {0.812, 0.824, 0.843});
inline constexpr AdaptiveColor divider = adaptiveColor({0.145, 0.176, 0.227}, {0.851, 0.859, 0.875});
// The ring around a control that has keyboard focus.
inline constexpr AdaptiveColor focusRing = accent.opacity(0.7);

// Pairs a token's name with a pointer to the token. It owns neither, so both must have static
// lifetime, as string literals and the constants above do.
struct NamedColor {
    const char* name;
    const AdaptiveColor* color;
};

// Every token with its name, in declaration order.
std::span<const NamedColor> allTokens();
}
