// git's error text: the title and suggestion it becomes, and the sentence of every kind of GitError carrying it.
#include "FuzzSupport.h"
#include "git/GitError.h"

VK_FUZZ_INITIALIZE

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = Fuzz::text(data, size);
    const GitError::FriendlyMessage message = GitError::friendlyMessage(text);
    Fuzz::require(!message.title.trimmed().isEmpty());
    Fuzz::require(!message.suggestion || !message.suggestion->isEmpty());
    const GitError failed = GitError::commandFailed(text);
    Fuzz::require(failed.errorDescription() == message.title);
    Fuzz::require(failed.recoverySuggestion() == message.suggestion);
    Fuzz::require(GitError::fileInTheWay(text).errorDescription().contains(text));
    return 0;
}
