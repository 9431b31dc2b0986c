// The code hosts' list and error answers.
#include "FuzzSupport.h"
#include "services/BitbucketService.h"
#include "services/GitHubService.h"
#include "services/HttpClient.h"

#include <QJsonArray>
#include <QJsonObject>

VK_FUZZ_INITIALIZE

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray body = Fuzz::bytes(data, size);
    GitHubService::errorMessage(body);
    GitHubService::errorDetails(body);
    BitbucketService::errorMessage(body);
    // A list answer: every element of the list (GitHub) or of its "values" (Bitbucket).
    Fuzz::tolerate([&] {
        const QJsonValue answer = Http::parseJson(body);
        const QJsonArray list = answer.isArray() ? answer.toArray() : answer.toObject().value(QLatin1String("values")).toArray();
        for (const QJsonValue& element : list)
            GitHubService::parsePullRequestSummary(element.toObject());
        Http::wholeNumber(answer.toObject().value(QLatin1String("size")));
    });
    return 0;
}
