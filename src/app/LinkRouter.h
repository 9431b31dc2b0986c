#pragma once
#include "projects/Project.h"

#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

// What a "vimbokelve:" link asks for. A link only navigates and pre-fills: the project is looked up among the
// registered projects by name, a message is cleaned and shortened, and nothing runs without the person.
struct LinkRequest {
    enum class Kind { navigateToProject, navigateToDashboard, navigateToSettings, navigateToGlossary };
    Kind kind = Kind::navigateToDashboard;
    QUuid projectId;                      // navigateToProject only
    std::optional<QString> action;        // "kelveIt" for a kelve link
    std::optional<QString> prefillMessage; // never empty when present

    bool operator==(const LinkRequest&) const = default;
};

namespace LinkRouter {

inline constexpr const char* scheme = "vimbokelve";
inline constexpr int maxMessageLength = 500;

// Whether the link is of the application's scheme (letter case ignored); any other link is left alone entirely.
bool isOwnLink(const QString& link);

// The request a link of the scheme makes, or nothing when it names no known host, no project or a project that
// is not registered. `projects` in list order: the first whose name matches, ignoring case, wins.
std::optional<LinkRequest> route(const QString& link, const QList<Project>& projects);

// The message as it may reach a snapshot description: control characters removed, at most 500 characters.
QString cleanMessage(const QString& message);

} // namespace LinkRouter

class AppEvents;

namespace LinkRouter {
// Posts the request's message on the bus.
void post(AppEvents& events, const LinkRequest& request);
} // namespace LinkRouter
