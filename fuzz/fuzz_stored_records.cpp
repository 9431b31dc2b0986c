// The stored project list and the per-folder metadata file.
#include "FuzzSupport.h"
#include "projects/Project.h"

#include <QJsonDocument>

VK_FUZZ_INITIALIZE

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray json = Fuzz::bytes(data, size);
    Project::FolderMetadata::fromJson(json);
    const QJsonValue value = QJsonDocument::fromJson(json).object();
    // A record read back from its own JSON is the same record.
    if (const auto project = Project::fromJson(value))
        Fuzz::require(Project::fromJson(project->toJson()) == project);
    if (const auto group = ProjectGroup::fromJson(value))
        Fuzz::require(ProjectGroup::fromJson(group->toJson()) == group);
    ProjectDates::fromIso8601(QString::fromUtf8(json));
    return 0;
}
