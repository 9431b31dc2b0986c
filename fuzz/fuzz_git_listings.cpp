// git's listings: the timeline, file counts, tags, branches, teammates' copies, ahead/behind and diffs.
#include "FuzzSupport.h"
#include "git/GitDiff.h"
#include "git/GitStatus.h"
#include "git/GitSync.h"
#include "git/GitTeammates.h"
#include "git/GitTimeline.h"

// Gives one decoded text to each git output parser in turn. Commit ids and tag names must come
// back non-empty and without a NUL; the other results are dropped, so those parsers only have to
// get through the text.
VK_FUZZ_INITIALIZE

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = Fuzz::text(data, size);
    for (const CommitEntry& entry : GitService::parseCommitLog(text))
        Fuzz::require(!entry.id.isEmpty() && !entry.id.contains(QChar(0)));
    GitService::parseFilesChangedCounts(text);
    for (const VersionTag& tag : GitService::parseVersionTags(text))
        Fuzz::require(!tag.name.isEmpty() && !tag.name.contains(QChar(0)));
    // A text without branches is as valid an input here as a real listing.
    GitService::parseBranchList(text);
    GitService::parseTeammateRows(text);
    GitService::parseAheadBehind(text);
    GitService::parseDiff(text);
    GitService::parseInternetDateTime(text);
    return 0;
}
