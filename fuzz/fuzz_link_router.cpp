// Links of the application's scheme, as another program may hand them over.
#include "FuzzSupport.h"
#include "app/LinkRouter.h"

// Routes the input as a link against three fixed projects and checks the request that comes out:
// the router must know the link as its own, a prefilled message must be non-empty and clean, and a
// navigation must name a listed project. Message cleaning also runs on the raw input, so it is
// exercised when nothing routes.
VK_FUZZ_INITIALIZE

namespace {
// The marks, embeddings, overrides and isolates of bidirectional text. Unicode files them under
// format characters, so the Other_Control test in isClean does not catch them.
bool isDirectionControl(char16_t u)
{
    return u == 0x061C || u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
}

// A message that may reach a snapshot description: short, without control or direction characters.
bool isClean(const QString& message)
{
    if (message.size() > LinkRouter::maxMessageLength)
        return false;
    for (const QChar c : message) {
        if (c.category() == QChar::Other_Control || isDirectionControl(c.unicode()))
            return false;
    }
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Built once, so the random ids stay the same from input to input.
    static const QList<Project> projects = [] {
        QList<Project> list;
        for (const char* name : {"Alpha", "My Site", "café"}) {
            Project p;
            p.id = QUuid::createUuid();
            p.name = QString::fromUtf8(name);
            p.path = QStringLiteral("/projects/") + p.name;
            list << p;
        }
        return list;
    }();
    const QString link = Fuzz::text(data, size);
    Fuzz::require(isClean(LinkRouter::cleanMessage(link)));
    if (const std::optional<LinkRequest> request = LinkRouter::route(link, projects)) {
        Fuzz::require(LinkRouter::isOwnLink(link));
        if (request->prefillMessage)
            Fuzz::require(!request->prefillMessage->isEmpty() && isClean(*request->prefillMessage));
        if (request->kind == LinkRequest::Kind::navigateToProject)
            Fuzz::require(std::any_of(projects.begin(), projects.end(),
                                      [&](const Project& p) { return p.id == request->projectId; }));
    }
    return 0;
}
