#pragma once
#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

// The settings' choice values. Raw values equal the case names and are what the settings store keeps; an
// unknown text (letter case included) gives no value and the caller picks the default (the first case).

enum class AIProvider { claude, chatgpt, gemini };
enum class CommitDescriptionMode { automatic, manual }; // raw values "auto", "manual"
enum class AppearanceMode { system, light, dark };
enum class NamingStyle { vimbo, both, git };
enum class FTPProtocol { ftp, sftp };

QString toString(AIProvider value);
QString toString(CommitDescriptionMode value);
QString toString(AppearanceMode value);
QString toString(NamingStyle value);
QString toString(FTPProtocol value);

template <typename E> std::optional<E> fromString(const QString& raw);
template <> std::optional<AIProvider> fromString<AIProvider>(const QString& raw);
template <> std::optional<CommitDescriptionMode> fromString<CommitDescriptionMode>(const QString& raw);
template <> std::optional<AppearanceMode> fromString<AppearanceMode>(const QString& raw);
template <> std::optional<NamingStyle> fromString<NamingStyle>(const QString& raw);
template <> std::optional<FTPProtocol> fromString<FTPProtocol>(const QString& raw);

// Every case, in declaration order.
template <typename E> QList<E> allCases();
template <> QList<AIProvider> allCases<AIProvider>();
template <> QList<CommitDescriptionMode> allCases<CommitDescriptionMode>();
template <> QList<AppearanceMode> allCases<AppearanceMode>();
template <> QList<NamingStyle> allCases<NamingStyle>();
template <> QList<FTPProtocol> allCases<FTPProtocol>();

// The provider's page where a user creates an API key.
QUrl apiKeyURL(AIProvider provider);
