// Replies of the code hosts and the AI providers.
#include "FuzzSupport.h"
#include "services/AIService.h"
#include "services/BitbucketService.h"
#include "services/GitHubService.h"
#include "services/PullRequest.h"

// Hands the same bytes to every reply parser, whichever service they would come from, and compares
// no result: what counts is that each parser gets through them.
VK_FUZZ_INITIALIZE

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray body = Fuzz::bytes(data, size);
    Fuzz::tolerate([&] { GitHubService::parseUser(body); });
    Fuzz::tolerate([&] { GitHubService::parseCloneURL(body); });
    Fuzz::tolerate([&] { GitHubService::parsePullRequest(body); });
    Fuzz::tolerate([&] { BitbucketService::parsePullRequest(body); });
    Fuzz::tolerate([&] { AIService::parseAnthropicResponse(body); });
    Fuzz::tolerate([&] { AIService::parseOpenAIResponse(body); });
    Fuzz::tolerate([&] { AIService::parseGeminiResponse(body); });
    Fuzz::tolerate([&] { AIService::errorMessage(body); });
    // Called outside Fuzz::tolerate, unlike the parsers above: text that is no date gets no
    // allowance here.
    parseInternetDate(QString::fromUtf8(body));
    return 0;
}
