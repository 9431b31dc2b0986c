// Server file listings, ignore files and the names written into them.
#include "FuzzSupport.h"
#include "git/GitIgnoreFile.h"
#include "git/GitSlug.h"
#include "git/GitTidy.h"
#include "platform/PathBytes.h"
#include "services/FTPListing.h"

VK_FUZZ_INITIALIZE

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = Fuzz::bytes(data, size);
    const QString text = PathBytes::decode(bytes);
    FTPService::parseListing(QString::fromUtf8(bytes));
    GitService::IgnoreFile::trimmedLines(text);
    GitService::slug(text, 50);
    GitService::ignorePattern(text);
    // The exact line for a file name reads back as one whole line of its own.
    if (const auto line = GitService::ignoreLineForFile(text)) {
        const QStringList lines = GitService::IgnoreFile::trimmedLines(*line);
        Fuzz::require(lines.size() == 1 && lines.first() == *line);
    }
    return 0;
}
