// The sentence a failed backup leaves on the project, from git's error text.
#include "FuzzSupport.h"
#include "git/GitError.h"
#include "sheets/snapshot/AfterSnapshot.h"

VK_FUZZ_INITIALIZE

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace AfterSnapshot;
    const QString text = Fuzz::text(data, size);
    const QString sentence = backupFailureSentence(text);
    Fuzz::require(sentence == accessKeySentence || sentence == offlineSentence || sentence == newerChangesSentence
                  || sentence == notThroughSentence);
    Fuzz::require(backupFailureSentence(std::make_exception_ptr(GitError::commandFailed(text))) == sentence);
    // Only git's own failure text decides; any other error is the general sentence.
    Fuzz::require(backupFailureSentence(std::make_exception_ptr(GitError::invalidInput(text))) == notThroughSentence);
    return 0;
}
