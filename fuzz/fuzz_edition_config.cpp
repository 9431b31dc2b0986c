// The Edition settings of a repository's configuration, as git lists them.
#include "FuzzSupport.h"
#include "git/GitEditions.h"

// Runs both Edition parsers over the same text, outside tolerate, so malformed input must not make
// them throw. What they return must have no empty names, no empty descriptions and no status
// outside allEditionStatuses().
VK_FUZZ_INITIALIZE

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString output = Fuzz::text(data, size);
    const QMap<QString, QString> descriptions = GitService::parseEditionDescriptions(output);
    for (auto it = descriptions.cbegin(); it != descriptions.cend(); ++it)
        Fuzz::require(!it.key().isEmpty() && !it.value().isEmpty());
    const QMap<QString, EditionStatus> statuses = GitService::parseEditionStatuses(output);
    for (auto it = statuses.cbegin(); it != statuses.cend(); ++it)
        Fuzz::require(!it.key().isEmpty() && allEditionStatuses().contains(it.value()));
    return 0;
}
