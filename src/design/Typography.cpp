/*
 * Turns the font tokens into QFont objects and lists them by name. FontToken::font() chooses
 * family and style hint from the design and maps the weight through qtWeight(), while allTokens()
 * exposes the table of names and values.
 */
#include "design/Typography.h"

QFont::Weight qtWeight(FontWeight weight)
{
    switch (weight) {
    case FontWeight::regular: return QFont::Normal;
    case FontWeight::medium: return QFont::Medium;
    case FontWeight::semibold: return QFont::DemiBold;
    case FontWeight::bold: return QFont::Bold;
    case FontWeight::heavy: return QFont::ExtraBold;
    }
    // Reached only by a value outside the listed weights, which is then drawn as normal.
    return QFont::Normal;
}

QFont FontToken::font() const
{
    QFont f(design == FontDesign::monospaced ? Typography::monospaceFamily : Typography::uiFamily);
    // The hint guides Qt to a similar kind of font when the family is not installed.
    f.setStyleHint(design == FontDesign::monospaced ? QFont::Monospace : QFont::SansSerif);
    // The size is in pixels, so it does not vary with the screen's points-per-inch setting.
    f.setPixelSize(size);
    f.setWeight(qtWeight(weight));
    return f;
}

QFont letterSpaced(QFont font, qreal spacing)
{
    // Absolute spacing adds the given amount after each letter, rather than scaling by a
    // percentage; the font came by value, so the caller's stays unchanged.
    font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    return font;
}

namespace Typography {
namespace {
// The name serves as both text and value: VK_FONT(body) becomes NamedFont{"body", body}.
#define VK_FONT(name) NamedFont{#name, name}
// Filled by hand: a token missing here is also missing from allTokens().
constexpr NamedFont kFonts[] = {
    VK_FONT(hero), VK_FONT(title), VK_FONT(headline), VK_FONT(subheadline), VK_FONT(bodyLarge), VK_FONT(body),
    VK_FONT(bodySemibold), VK_FONT(label), VK_FONT(labelSemibold), VK_FONT(labelBold), VK_FONT(caption),
    VK_FONT(captionSemibold), VK_FONT(smallMedium), VK_FONT(sectionLabel), VK_FONT(small), VK_FONT(code),
    VK_FONT(codeSmall), VK_FONT(badge),
};
#undef VK_FONT
}

// The span refers to a static array, so it stays valid for the whole run.
std::span<const NamedFont> allTokens() { return kFonts; }
}
