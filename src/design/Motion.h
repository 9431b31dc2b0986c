#pragma once
#include <QEasingCurve>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>
#include <functional>
#include <optional>

// A named animation. Springs (critically damped, no overshoot) are played as an easing curve that settles in
// the same time as the spring of that response.
struct MotionToken {
    enum class Kind { spring, easeOut, easeInOut };
    Kind kind = Kind::spring;
    double seconds = 0; // a spring's response, else the duration

    int durationMs() const;
    QEasingCurve easing() const;
    constexpr bool operator==(const MotionToken&) const = default;
};

namespace Motion {
inline constexpr MotionToken press{MotionToken::Kind::spring, 0.1};
inline constexpr MotionToken hover{MotionToken::Kind::spring, 0.15};
inline constexpr MotionToken screen{MotionToken::Kind::spring, 0.25};
inline constexpr MotionToken entry{MotionToken::Kind::spring, 0.35};
inline constexpr MotionToken gentle{MotionToken::Kind::spring, 0.45};
inline constexpr MotionToken fadeOut{MotionToken::Kind::easeOut, 0.15};
inline constexpr MotionToken toggle{MotionToken::Kind::easeInOut, 0.2};

// Whether animations are off: VIMBOKELVE_REDUCE_MOTION ("1" on, "0" off) when set, else the desktop's
// enable-animations setting read through the desktop portal (off when animations are disabled).
bool reduceMotion();
// Replaces every other source (tests and the gallery); nothing restores the environment and the desktop's.
void setReduceMotionOverride(std::optional<bool> value);
// Emits changed(bool) when the switch flips (desktop setting changed or an override set).
QObject* reduceMotionNotifier();

// Delay before the staggered entry of the row at `index`: 0.05 s per row, at most 0.4 s.
double staggerDelay(int index);
}

// Opacity, vertical offset and blur of a view on its way in or out.
struct ViewTransition {
    double opacity = 1;
    double offsetY = 0;
    double blurRadius = 0;
    constexpr bool operator==(const ViewTransition&) const = default;
};

// Where inserted content starts and where removed content ends; the identity is the resting state between.
// Under reduce motion both are a plain fade.
struct TransitionPair {
    ViewTransition insertion;
    ViewTransition removal;
    constexpr bool operator==(const TransitionPair&) const = default;
};

namespace Transitions {
inline constexpr ViewTransition identity{1, 0, 0};
TransitionPair content(bool reduceMotion);
// The lighter one of the project screen's changes banner.
TransitionPair banner(bool reduceMotion);
// A list row's look before it has come on screen (and after, when `isVisible`).
ViewTransition staggeredEntry(bool isVisible, bool reduceMotion);
}
