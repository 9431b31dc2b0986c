#pragma once
#include <QString>
#include <exception>
#include <optional>

// Base of every domain failure (GitError, AIError, GitHubError, BitbucketError, FTPError): a user sentence and
// an optional suggestion.
class AppError : public std::exception {
public:
    virtual QString errorDescription() const = 0;
    virtual std::optional<QString> recoverySuggestion() const { return std::nullopt; }
    const char* what() const noexcept override;

private:
    mutable QByteArray m_what;
};
