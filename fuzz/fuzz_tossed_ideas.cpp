// The tossed-ideas record of a project folder, which may come with a received folder.
#include "FuzzSupport.h"
#include "projects/TossedIdeaStore.h"

VK_FUZZ_INITIALIZE

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Records read back from their own file form are the same records.
    if (const std::optional<QList<TossedIdea>> ideas = TossedIdeaStore::parse(Fuzz::bytes(data, size))) {
        const std::optional<QList<TossedIdea>> again = TossedIdeaStore::parse(TossedIdeaStore::encode(*ideas));
        Fuzz::require(again.has_value() && again->size() == ideas->size());
        Fuzz::require(TossedIdeaStore::encode(*again) == TossedIdeaStore::encode(*ideas));
    }
    return 0;
}
