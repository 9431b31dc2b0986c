// Remote addresses: typed, pasted, stored by git or read from the metadata file.
#include "FuzzSupport.h"
#include "git/GitChecks.h"
#include "git/GitRemote.h"
#include "services/BitbucketService.h"
#include "services/GitHubService.h"

VK_FUZZ_INITIALIZE

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = Fuzz::text(data, size);
    if (const auto address = RemoteAddress::parse(text)) {
        Fuzz::require(!address->host.isEmpty() && address->host == address->host.toLower());
        Fuzz::require(!address->port || (*address->port >= 1 && *address->port <= 65535));
        address->ownerAndRepository();
    }
    RemoteHost::detect(text);
    // A normalised address is one the parser reads back, on the same host.
    if (const auto normalized = RemoteHost::normalizedRepositoryURL(text)) {
        const auto again = RemoteAddress::parse(*normalized);
        Fuzz::require(again.has_value() && again->host == RemoteHost::hostOf(text));
    }
    GitService::isSafeRemoteURL(text);
    GitService::addressForGit(text);
    GitHubService::ownerAndRepo(text);
    parseBitbucketRemote(text);
    return 0;
}
