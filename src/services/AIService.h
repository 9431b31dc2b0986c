#pragma once
#include "platform/AppError.h"
#include "projects/SettingsChoices.h"
#include "services/HttpClient.h"

#include <QByteArray>
#include <QString>
#include <qcoro/qcorotask.h>

class AIError : public AppError {
public:
    enum class Kind {
        RequestFailed,
        NetworkError,
        InvalidAPIKey,
        RateLimited,
        ModelDeprecated,
        InvalidResponse,
        InvalidConfiguration,
        ServerError,
    };

    static AIError requestFailed(QString message) { return AIError(Kind::RequestFailed, std::move(message)); }
    static AIError networkError(QString detail) { return AIError(Kind::NetworkError, std::move(detail)); }
    static AIError invalidAPIKey() { return AIError(Kind::InvalidAPIKey, {}); }
    static AIError rateLimited() { return AIError(Kind::RateLimited, {}); }
    static AIError modelDeprecated() { return AIError(Kind::ModelDeprecated, {}); }
    static AIError invalidResponse() { return AIError(Kind::InvalidResponse, {}); }
    static AIError invalidConfiguration() { return AIError(Kind::InvalidConfiguration, {}); }
    static AIError serverError() { return AIError(Kind::ServerError, {}); }

    Kind kind() const { return m_kind; }
    // The payload of RequestFailed and NetworkError; empty otherwise.
    const QString& text() const { return m_text; }
    QString errorDescription() const override;

private:
    AIError(Kind kind, QString text) : m_kind(kind), m_text(std::move(text)) {}
    Kind m_kind;
    QString m_text;
};

// Sends a system prompt and a user text to one of three hosted language models and returns the reply text.
// Transfer failures are thrown as URLError, non-JSON bodies as JSONError, everything else as AIError.
namespace AIService {

inline constexpr const char* anthropicModel = "claude-haiku-4-5-20251001";
inline constexpr const char* openAIModel = "gpt-4.1-mini";
inline constexpr const char* geminiModel = "gemini-2.5-flash";

QCoro::Task<QString> requestAnthropic(QString system, QString prompt, QString apiKey, int maxTokens);
QCoro::Task<QString> requestOpenAI(QString system, QString prompt, QString apiKey, int maxTokens);
QCoro::Task<QString> requestGemini(QString system, QString prompt, QString apiKey);

// The request of the chosen provider (Gemini takes no token limit).
QCoro::Task<QString> request(AIProvider provider, QString system, QString prompt, QString apiKey, int maxTokens);

// The text, or its first `count` user-perceived characters followed by the cut marker when it is longer.
QString cutForPrompt(const QString& text, int count);

// Throws the AIError that a non-2xx status stands for.
void validate(const Http::Response& response);
// The provider's "error"."message", cut to 200 user-perceived characters plus "...", or nothing.
std::optional<QString> errorMessage(const QByteArray& body);

QString parseAnthropicResponse(const QByteArray& body);
QString parseOpenAIResponse(const QByteArray& body);
QString parseGeminiResponse(const QByteArray& body);

// Snapshot descriptions and plain-language explanations of a change text, from the chosen provider.
QCoro::Task<QString> generateCommitDescription(QString diff, AIProvider provider, QString apiKey);
QCoro::Task<QString> explainChanges(QString diff, AIProvider provider, QString apiKey);

// The user text sent for a change text: the header and the text, cut after 12000 user-perceived characters.
QString changesPrompt(const QString& diff);

extern const QString commitDescriptionPrompt;
extern const QString explanationPrompt;

} // namespace AIService
