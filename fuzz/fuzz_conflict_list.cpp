// The list of conflicted files (`git diff --name-only -z`) and the stored choice of how to resolve one.
#include "FuzzSupport.h"
#include "git/GitConflicts.h"

VK_FUZZ_INITIALIZE

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString output = Fuzz::text(data, size);
    const QStringList files = GitService::parseConflictList(output);
    for (const QString& file : files)
        Fuzz::require(!file.isEmpty() && !file.contains(QChar(0)));
    // Nothing but the separators is lost.
    Fuzz::require(files.join(QString()) == QString(output).remove(QChar(0)));
    if (const std::optional<ConflictStrategy> strategy = conflictStrategyFromString(output))
        Fuzz::require(toString(*strategy) == output);
    return 0;
}
