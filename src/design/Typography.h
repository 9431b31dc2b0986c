#pragma once
#include <QFont>
#include <span>

enum class FontWeight { regular, medium, semibold, bold, heavy };
enum class FontDesign { standard, rounded, monospaced };

// A font token: size in points (drawn as that many pixels), weight and design.
struct FontToken {
    int size = 13;
    FontWeight weight = FontWeight::regular;
    FontDesign design = FontDesign::standard;

    // Inter for the standard and rounded designs, DejaVu Sans Mono for the monospaced one.
    QFont font() const;
    constexpr bool operator==(const FontToken&) const = default;
};

QFont::Weight qtWeight(FontWeight weight);

namespace Typography {
inline constexpr FontToken hero{28, FontWeight::heavy, FontDesign::rounded};
inline constexpr FontToken title{22, FontWeight::bold, FontDesign::rounded};
inline constexpr FontToken headline{15, FontWeight::bold, FontDesign::rounded};
inline constexpr FontToken subheadline{14, FontWeight::bold, FontDesign::rounded};
inline constexpr FontToken bodyLarge{15, FontWeight::regular, FontDesign::standard};
inline constexpr FontToken body{14, FontWeight::regular, FontDesign::standard};
inline constexpr FontToken bodySemibold{14, FontWeight::semibold, FontDesign::standard};
inline constexpr FontToken label{13, FontWeight::medium, FontDesign::standard};
inline constexpr FontToken labelSemibold{13, FontWeight::semibold, FontDesign::standard};
inline constexpr FontToken labelBold{13, FontWeight::bold, FontDesign::standard};
inline constexpr FontToken caption{12, FontWeight::regular, FontDesign::standard};
inline constexpr FontToken captionSemibold{12, FontWeight::semibold, FontDesign::standard};
inline constexpr FontToken smallMedium{11, FontWeight::medium, FontDesign::standard};
inline constexpr FontToken sectionLabel{11, FontWeight::bold, FontDesign::standard};
inline constexpr FontToken small{11, FontWeight::regular, FontDesign::standard};
inline constexpr FontToken code{13, FontWeight::semibold, FontDesign::monospaced};
inline constexpr FontToken codeSmall{11, FontWeight::semibold, FontDesign::monospaced};
inline constexpr FontToken badge{10, FontWeight::heavy, FontDesign::standard};

struct NamedFont {
    const char* name;
    FontToken token;
};
// Every font token with its name, largest first as declared.
std::span<const NamedFont> allTokens();

inline const QString uiFamily = QStringLiteral("Inter");
inline const QString monospaceFamily = QStringLiteral("DejaVu Sans Mono");
}

// Tracking for spaced-out upper-case labels: `font` with `spacing` points between letters.
QFont letterSpaced(QFont font, qreal spacing);
