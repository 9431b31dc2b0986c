// The file list of a stash entry's untracked part (`git ls-tree -r -z`), whose files may be removed from the
// folder: every path it gives stays inside the folder.
#include "FuzzSupport.h"
#include "git/GitWorkAside.h"

VK_FUZZ_INITIALIZE

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString listing = Fuzz::text(data, size);
    for (const GitService::TreeFile& file : GitService::parseTreeFiles(listing)) {
        Fuzz::require(!file.path.isEmpty() && !file.path.contains(QChar(0)));
        Fuzz::require(!file.path.startsWith(u'/'));
        for (const QString& part : file.path.split(u'/'))
            Fuzz::require(!part.isEmpty() && part != QLatin1String(".") && part != QLatin1String(".."));
        Fuzz::require(!file.blob.isEmpty());
    }
    return 0;
}
