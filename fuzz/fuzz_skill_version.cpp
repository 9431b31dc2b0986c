// The version marker of an installed skill file.
#include "FuzzSupport.h"
#include "screens/settings/SkillFiles.h"

// A version found must be a non-empty piece of the text without spaces, tabs, hyphens, line breaks
// or '<'; a text that yields none passes unchecked.
VK_FUZZ_INITIALIZE

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = Fuzz::text(data, size);
    if (const std::optional<QString> version = SkillFiles::versionIn(text)) {
        Fuzz::require(!version->isEmpty() && text.contains(*version));
        for (const QChar c : *version)
            Fuzz::require(c != u' ' && c != u'\t' && c != u'-' && c != u'\n' && c != u'\r' && c != u'<');
    }
    return 0;
}
