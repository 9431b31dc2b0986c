/*
 * Lists the palette's colour tokens with their names, for code that has to go through them all.
 */
#include "design/Palette.h"

namespace Palette {
namespace {
// Name and address come from the same word, so an entry cannot pair one token's name with
// another's colour.
#define VK_TOKEN(name) NamedColor{#name, &name}
// Kept by hand: a new token appears in allTokens() only once it is added here.
constexpr NamedColor kTokens[] = {
    VK_TOKEN(background), VK_TOKEN(surface), VK_TOKEN(surfaceHover), VK_TOKEN(sidebarBackground),
    VK_TOKEN(rowHover), VK_TOKEN(textPrimary), VK_TOKEN(textSecondary), VK_TOKEN(textTertiary),
    VK_TOKEN(accent), VK_TOKEN(accentHover), VK_TOKEN(accentSubtle), VK_TOKEN(onAccent),
    VK_TOKEN(info), VK_TOKEN(infoSubtle), VK_TOKEN(infoSelected), VK_TOKEN(success),
    VK_TOKEN(successSubtle), VK_TOKEN(successBorder), VK_TOKEN(successText), VK_TOKEN(warning),
    VK_TOKEN(warningSubtle), VK_TOKEN(warningBorder), VK_TOKEN(warningText), VK_TOKEN(warningTextSecondary),
    VK_TOKEN(danger), VK_TOKEN(dangerSubtle), VK_TOKEN(dangerBorder), VK_TOKEN(idea),
    VK_TOKEN(ideaSubtle), VK_TOKEN(ideaBorder), VK_TOKEN(ideaHover), VK_TOKEN(ideaMuted),
    VK_TOKEN(ideaFaint), VK_TOKEN(version), VK_TOKEN(versionSubtle), VK_TOKEN(versionBorder),
    VK_TOKEN(edition), VK_TOKEN(editionSubtle), VK_TOKEN(editionBorder), VK_TOKEN(borderStrong),
    VK_TOKEN(border), VK_TOKEN(divider),
};
#undef VK_TOKEN
}

// The span views the static table, so it stays valid for the whole run.
std::span<const NamedColor> allTokens() { return kTokens; }
}
