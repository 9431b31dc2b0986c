/*
 * Sends code changes to one of three AI providers and returns the reply as plain text.
 * generateCommitDescription and explainChanges differ only in their system prompt; both go through
 * ask, which wraps and shortens the diff, and request, which picks the provider. Each provider
 * function builds its own URL, headers and JSON body, then hands them to post together with the
 * parser for its reply. post sends the request, lets validate turn bad statuses into an AIError,
 * and parses what is left. Failures found here are thrown as AIError, whose errorDescription gives
 * the sentence to show.
 */
#include "services/AIService.h"

#include "platform/Endpoints.h"
#include "projects/SettingsChoices.h"
#include "services/TextCut.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// Only RequestFailed and NetworkError use m_text; the other kinds have a fixed sentence, so any
// detail put in their text would not appear here.
QString AIError::errorDescription() const
{
    switch (m_kind) {
    case Kind::RequestFailed: return m_text;
    case Kind::NetworkError: return QStringLiteral("Network error: ") + m_text;
    case Kind::InvalidAPIKey: return QStringLiteral("Invalid API key. Check your key in Settings.");
    case Kind::RateLimited: return QStringLiteral("Rate limited. Please wait a moment and try again.");
    case Kind::ModelDeprecated:
        return QStringLiteral("The AI model used by VimboKelve has been updated by the provider. Please check for a "
                              "VimboKelve update, or try switching to a different AI provider in Settings.");
    case Kind::InvalidResponse: return QStringLiteral("Unexpected response from AI provider.");
    case Kind::InvalidConfiguration: return QStringLiteral("AI provider is not configured correctly.");
    case Kind::ServerError: return QStringLiteral("AI provider is temporarily unavailable.");
    }
    return {};
}

namespace AIService {

// The reply is only trimmed, not checked, so length, tone and the rule on generated files depend
// on this wording alone.
const QString commitDescriptionPrompt = QStringLiteral(
    "You write short commit messages for a beginner-friendly project tool. Given code changes, describe the "
    "feature, fix, or update from the USER's perspective \u2014 what did they add, change, or fix? Focus on the "
    "visible result, not internal code details. Start with an action verb like \"Added\", \"Updated\", \"Fixed\", "
    "or \"Removed\". Keep it to 1-2 sentences. Be specific about WHAT was affected (e.g. \"the login page\", "
    "\"dark mode support\", \"the search bar\") rather than describing code internals like variable names, "
    "function calls, or file structures. Never start with \"This commit\" or \"Changes:\". Never mention internal "
    "code structure, debug logs, or implementation details. Write as if explaining to a non-developer what is "
    "different about their project now. If the changes are only auto-generated or build files (for example "
    "minified bundles, lock files, build caches, or generated type declarations like *.tsbuildinfo or "
    "next-env.d.ts), do NOT invent a feature or fix \u2014 these are produced automatically by their tools, so "
    "simply say the project's auto-generated build files were updated.");

const QString explanationPrompt = QStringLiteral(
    "You are a helpful assistant for a beginner-friendly Git tool called VimboKelve. Given the following code "
    "changes, write a 2-3 sentence plain English summary explaining what was changed and why it might matter. "
    "Write as if explaining to someone who doesn't know programming. Don't use technical jargon.");

namespace {

QByteArray compact(const QJsonObject& object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); }

// The parameters are values because the coroutine is suspended while the request runs, and
// references to a caller's temporaries could dangle by then. `parse` is a plain function pointer
// and carries no state that could expire.
QCoro::Task<QString> post(QUrl url, QList<QPair<QByteArray, QByteArray>> headers, QByteArray body,
                          QString (*parse)(const QByteArray&))
{
    Http::Request request;
    request.method = "POST";
    request.url = std::move(url);
    request.headers = std::move(headers);
    request.body = std::move(body);
    const Http::Response response = co_await Http::send(std::move(request));
    // Must come before parsing: an error body has another shape and would otherwise be reported as
    // an unexpected response instead of, say, a rate limit.
    validate(response);
    co_return parse(response.body);
}

// The string at the end of a path of members and first elements; throws invalidResponse on any other shape.
QString textAt(const QJsonValue& root, std::initializer_list<const char*> path)
{
    QJsonValue value = root;
    for (const char* step : path) {
        // The step "0" is a marker for "first element", not a general index; any other step is
        // taken as a member name. The element must be an object, so an empty array or an array of
        // strings is refused.
        if (step[0] == '0' && step[1] == '\0') {
            if (!value.isArray() || value.toArray().isEmpty() || !value.toArray().at(0).isObject())
                throw AIError::invalidResponse();
            value = value.toArray().at(0);
        } else {
            if (!value.isObject())
                throw AIError::invalidResponse();
            // A missing member gives an undefined value instead of an error here; the next step,
            // or the string test after the loop, then rejects it.
            value = value.toObject().value(QLatin1String(step));
        }
    }
    if (!value.isString())
        throw AIError::invalidResponse();
    return value.toString().trimmed();
}

// Shared path of both public calls. Only the diff is shortened, never the system prompt, and 256
// is the reply limit in tokens handed to request.
QCoro::Task<QString> ask(QString system, QString diff, AIProvider provider, QString apiKey)
{
    co_return co_await request(provider, std::move(system), changesPrompt(diff), std::move(apiKey), 256);
}

} // namespace

// The limit in maxTokens reaches Claude and ChatGPT only; the Gemini request takes no such
// argument.
QCoro::Task<QString> request(AIProvider provider, QString system, QString prompt, QString apiKey, int maxTokens)
{
    switch (provider) {
    case AIProvider::claude: co_return co_await requestAnthropic(system, prompt, apiKey, maxTokens);
    case AIProvider::chatgpt: co_return co_await requestOpenAI(system, prompt, apiKey, maxTokens);
    case AIProvider::gemini: co_return co_await requestGemini(system, prompt, apiKey);
    }
    // Reached only when `provider` holds a value outside the three cases, for example one cast
    // from an unknown number.
    throw AIError::invalidConfiguration();
}

// The system prompt is a top-level member here, apart from the messages, unlike in the OpenAI
// request, where it is the first message.
QCoro::Task<QString> requestAnthropic(QString system, QString prompt, QString apiKey, int maxTokens)
{
    // makeUrl returns an empty optional when it cannot build the URL, which is reported as a
    // configuration error before anything is sent.
    const auto url = Http::makeUrl(Endpoints::anthropicApiBase(), QStringLiteral("/v1/messages"));
    if (!url)
        throw AIError::invalidConfiguration();
    const QJsonObject body{
        {QStringLiteral("model"), QLatin1String(anthropicModel)},
        {QStringLiteral("max_tokens"), maxTokens},
        {QStringLiteral("system"), system},
        {QStringLiteral("messages"),
         QJsonArray{QJsonObject{{QStringLiteral("role"), QStringLiteral("user")}, {QStringLiteral("content"), prompt}}}},
    };
    co_return co_await post(*url,
                            {{"x-api-key", apiKey.toUtf8()},
                             {"anthropic-version", "2023-06-01"},
                             {"Content-Type", "application/json"}},
                            compact(body), &parseAnthropicResponse);
}

// Both prompts travel in one messages array, told apart by their role; the system entry comes
// first.
QCoro::Task<QString> requestOpenAI(QString system, QString prompt, QString apiKey, int maxTokens)
{
    const auto url = Http::makeUrl(Endpoints::openaiApiBase(), QStringLiteral("/v1/chat/completions"));
    if (!url)
        throw AIError::invalidConfiguration();
    const QJsonObject body{
        {QStringLiteral("model"), QLatin1String(openAIModel)},
        {QStringLiteral("max_tokens"), maxTokens},
        {QStringLiteral("messages"),
         QJsonArray{
             QJsonObject{{QStringLiteral("role"), QStringLiteral("system")}, {QStringLiteral("content"), system}},
             QJsonObject{{QStringLiteral("role"), QStringLiteral("user")}, {QStringLiteral("content"), prompt}},
         }},
    };
    co_return co_await post(*url,
                            {{"Authorization", "Bearer " + apiKey.toUtf8()}, {"Content-Type", "application/json"}},
                            compact(body), &parseOpenAIResponse);
}

// The model name is part of the URL path here, while the other two providers get it in the body.
QCoro::Task<QString> requestGemini(QString system, QString prompt, QString apiKey)
{
    const auto url = Http::makeUrl(Endpoints::geminiApiBase(),
                                   QStringLiteral("/v1beta/models/") + QLatin1String(geminiModel)
                                       + QStringLiteral(":generateContent"));
    if (!url)
        throw AIError::invalidConfiguration();
    // Gemini wraps every text the same way: "Hi" becomes {"parts":[{"text":"Hi"}]}. The system
    // prompt uses that object directly, the user prompt as the single entry of `contents`.
    const auto parts = [](const QString& text) {
        return QJsonObject{{QStringLiteral("parts"), QJsonArray{QJsonObject{{QStringLiteral("text"), text}}}}};
    };
    const QJsonObject body{
        {QStringLiteral("systemInstruction"), parts(system)},
        {QStringLiteral("contents"), QJsonArray{parts(prompt)}},
    };
    // The key goes in a header, not in the query string, which keeps it out of the URL.
    co_return co_await post(*url, {{"Content-Type", "application/json"}, {"x-goog-api-key", apiKey.toUtf8()}},
                            compact(body), &parseGeminiResponse);
}

// Returns silently for 200 to 299 and throws for everything else. The tests for 429, 404 and 401
// must stay ahead of the general 4xx branch, which would otherwise turn them into a plain
// RequestFailed.
void validate(const Http::Response& response)
{
    const int status = response.status;
    if (status >= 200 && status <= 299)
        return;
    if (status == 429)
        throw AIError::rateLimited();
    if (status == 404)
        throw AIError::modelDeprecated();
    if (status == 401)
        throw AIError::invalidAPIKey();
    if (status >= 400 && status <= 499) {
        const std::optional<QString> message = errorMessage(response.body);
        // Some retired models are reported with another 4xx status, so the provider's message is
        // searched too: a 400 saying "Model X has been Decommissioned" becomes ModelDeprecated,
        // thanks to the lower-casing. Without a message the search runs on an empty string and
        // finds nothing.
        const QString lower = message.value_or(QString()).toLower();
        if (lower.contains(QLatin1String("deprecated")) || lower.contains(QLatin1String("decommissioned"))
            || lower.contains(QLatin1String("no longer available")))
            throw AIError::modelDeprecated();
        throw AIError::requestFailed(message ? *message
                                             : QStringLiteral("Request error (HTTP %1)").arg(status));
    }
    if (status >= 500 && status <= 599)
        throw AIError::serverError();
    // What remains lies outside 200 to 299 and 400 to 599, such as a redirect that was not
    // followed: 302 gives "Network error: HTTP 302".
    throw AIError::networkError(QStringLiteral("HTTP %1").arg(status));
}

// Reads error.message from the body, and gives nothing when the body is not a JSON object or the
// message is not a string.
std::optional<QString> errorMessage(const QByteArray& body)
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    // The chain needs no checks in between, because Qt returns an undefined value or an empty
    // object for anything absent. A body of {"error":"bad"} therefore ends in nothing rather than
    // a crash.
    const QJsonValue message = doc.object().value(QLatin1String("error")).toObject().value(QLatin1String("message"));
    if (!doc.isObject() || !message.isString())
        return std::nullopt;
    // The message is shown to the user, so a long one is limited to 200 graphemes, with "..."
    // added only if something was cut.
    const TextCut::Result cut = TextCut::graphemes(message.toString(), 200);
    return cut.cut ? cut.text + QStringLiteral("...") : cut.text;
}

// For {"content":[{"text":" Added a page. "}]} the path leads through the first content element to
// "Added a page.", trimmed. Later elements are ignored.
QString parseAnthropicResponse(const QByteArray& body)
{
    return textAt(Http::parseJson(body), {"content", "0", "text"});
}

QString parseOpenAIResponse(const QByteArray& body)
{
    return textAt(Http::parseJson(body), {"choices", "0", "message", "content"});
}

// Two arrays lie on this path, so "0" occurs twice: the first candidate, then the first part of
// its content.
QString parseGeminiResponse(const QByteArray& body)
{
    return textAt(Http::parseJson(body), {"candidates", "0", "content", "parts", "0", "text"});
}

// The limit of 12000 applies to the diff alone; the heading comes on top of it.
QString changesPrompt(const QString& diff)
{
    return QStringLiteral("Here are the changes:\n\n") + cutForPrompt(diff, 12000);
}

// The marker tells the model that the diff is incomplete. It is added after the cut, so a
// shortened result is longer than `count`, while a text within the limit comes back unchanged.
QString cutForPrompt(const QString& text, int count)
{
    const TextCut::Result cut = TextCut::graphemes(text, count);
    return cut.cut ? cut.text + QStringLiteral("\n\n[...diff truncated for length]") : cut.text;
}

QCoro::Task<QString> generateCommitDescription(QString diff, AIProvider provider, QString apiKey)
{
    co_return co_await ask(commitDescriptionPrompt, std::move(diff), provider, std::move(apiKey));
}

QCoro::Task<QString> explainChanges(QString diff, AIProvider provider, QString apiKey)
{
    co_return co_await ask(explanationPrompt, std::move(diff), provider, std::move(apiKey));
}

} // namespace AIService
