// The code hosts' list and error answers.
#include "FuzzSupport.h"
#include "services/BitbucketService.h"
#include "services/GitHubService.h"

// Hands the same bytes to the GitHub and Bitbucket answer parsers in turn. The error readers run
// outside tolerate, so an exception from one of them ends the run, while the page, branch,
// repository and workspace parsers may reject the body by throwing.
VK_FUZZ_INITIALIZE

namespace {

// A page never holds more entries than elements.
template <class Page>
void readPage(Page (*parse)(const QByteArray&), const QByteArray& body)
{
    Fuzz::tolerate([&] {
        const Page page = parse(body);
        // A broken count aborts instead of throwing, so the catch in tolerate cannot hide it.
        Fuzz::require(page.entries.size() <= page.elements);
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray body = Fuzz::bytes(data, size);
    GitHubService::errorMessage(body);
    GitHubService::errorDetails(body);
    BitbucketService::errorMessage(body);
    readPage(&GitHubService::parseCollaboratorPage, body);
    readPage(&GitHubService::parsePullRequestPage, body);
    readPage(&GitHubService::parsePullRequestFilePage, body);
    Fuzz::tolerate([&] { GitHubService::parseBranchNames(body); });
    Fuzz::tolerate([&] { GitHubService::parseRepoDetails(body); });
    Fuzz::tolerate([&] { BitbucketService::parseWorkspace(body); });
    Fuzz::tolerate([&] { BitbucketService::parseBranchNames(body); });
    return 0;
}
