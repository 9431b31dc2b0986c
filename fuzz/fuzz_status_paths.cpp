// git's status and the file names in it: bytes that must come back exactly.
#include "FuzzSupport.h"
#include "git/GitStatus.h"
#include "platform/PathBytes.h"

VK_FUZZ_INITIALIZE

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = Fuzz::bytes(data, size);
    const QString text = PathBytes::decode(bytes);
    Fuzz::require(PathBytes::encode(text) == bytes);
    Fuzz::require(PathBytes::readable(text).size() == text.size());
    for (const FileChange& change : GitService::parsePorcelainStatus(text).changedFiles)
        Fuzz::require(!change.name.isEmpty());
    return 0;
}
