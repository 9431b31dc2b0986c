/*
 * Converts the settings' choice values to and from their stored texts. The toString switches are
 * the only place where the texts are written; reading goes from fromString through matchRaw, which
 * tries the values of allCases until one has the same text. A new case therefore needs both a
 * branch in toString and a place in allCases.
 */
#include "projects/SettingsChoices.h"

namespace {
// Finds the value by converting each case to text and comparing exactly. For
// CommitDescriptionMode, "auto" gives automatic, while "automatic" and "Auto" match nothing and
// give nullopt.
template <typename E> std::optional<E> matchRaw(const QString& raw)
{
    for (E value : allCases<E>()) {
        if (toString(value) == raw)
            return value;
    }
    return std::nullopt;
}
}

QString toString(AIProvider value)
{
    switch (value) {
    case AIProvider::claude: return QStringLiteral("claude");
    case AIProvider::chatgpt: return QStringLiteral("chatgpt");
    case AIProvider::gemini: return QStringLiteral("gemini");
    }
    // Reached only when the value is none of the named cases, for example after a cast from an
    // integer; the result is then a null string.
    return {};
}

QString toString(CommitDescriptionMode value)
{
    switch (value) {
    // The one text that differs from its case name. Changing it would make settings already stored
    // as "auto" unreadable.
    case CommitDescriptionMode::automatic: return QStringLiteral("auto");
    case CommitDescriptionMode::manual: return QStringLiteral("manual");
    }
    return {};
}

QString toString(AppearanceMode value)
{
    switch (value) {
    case AppearanceMode::system: return QStringLiteral("system");
    case AppearanceMode::light: return QStringLiteral("light");
    case AppearanceMode::dark: return QStringLiteral("dark");
    }
    return {};
}

QString toString(NamingStyle value)
{
    switch (value) {
    case NamingStyle::vimbo: return QStringLiteral("vimbo");
    case NamingStyle::both: return QStringLiteral("both");
    case NamingStyle::git: return QStringLiteral("git");
    }
    return {};
}

QString toString(FTPProtocol value)
{
    switch (value) {
    case FTPProtocol::ftp: return QStringLiteral("ftp");
    case FTPProtocol::sftp: return QStringLiteral("sftp");
    }
    return {};
}

// A case left out of this list would still be written as text but never read back, since matchRaw
// tries only these values.
template <> QList<AIProvider> allCases<AIProvider>()
{
    return {AIProvider::claude, AIProvider::chatgpt, AIProvider::gemini};
}
template <> QList<CommitDescriptionMode> allCases<CommitDescriptionMode>()
{
    return {CommitDescriptionMode::automatic, CommitDescriptionMode::manual};
}
template <> QList<AppearanceMode> allCases<AppearanceMode>()
{
    return {AppearanceMode::system, AppearanceMode::light, AppearanceMode::dark};
}
template <> QList<NamingStyle> allCases<NamingStyle>()
{
    return {NamingStyle::vimbo, NamingStyle::both, NamingStyle::git};
}
template <> QList<FTPProtocol> allCases<FTPProtocol>()
{
    return {FTPProtocol::ftp, FTPProtocol::sftp};
}

template <> std::optional<AIProvider> fromString<AIProvider>(const QString& raw)
{
    return matchRaw<AIProvider>(raw);
}
template <> std::optional<CommitDescriptionMode> fromString<CommitDescriptionMode>(const QString& raw)
{
    return matchRaw<CommitDescriptionMode>(raw);
}
template <> std::optional<AppearanceMode> fromString<AppearanceMode>(const QString& raw)
{
    return matchRaw<AppearanceMode>(raw);
}
template <> std::optional<NamingStyle> fromString<NamingStyle>(const QString& raw)
{
    return matchRaw<NamingStyle>(raw);
}
template <> std::optional<FTPProtocol> fromString<FTPProtocol>(const QString& raw)
{
    return matchRaw<FTPProtocol>(raw);
}

QUrl apiKeyURL(AIProvider provider)
{
    switch (provider) {
    case AIProvider::claude: return QUrl(QStringLiteral("https://console.anthropic.com/settings/keys"));
    case AIProvider::chatgpt: return QUrl(QStringLiteral("https://platform.openai.com/api-keys"));
    case AIProvider::gemini: return QUrl(QStringLiteral("https://aistudio.google.com/apikey"));
    }
    // An empty URL, for a value outside the named providers.
    return {};
}
