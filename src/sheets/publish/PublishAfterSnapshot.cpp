#include "sheets/publish/PublishAfterSnapshot.h"

#include "projects/AppSettings.h"
#include "projects/ProjectStore.h"
#include "projects/RunningWork.h"
#include "services/FTPService.h"
#include "sheets/publish/PublishFlow.h"

#include <QDateTime>

namespace PublishAfterSnapshot {

std::optional<QString> publishFolder(const QString& projectFolder, const QString& subPath)
{
    return FTPService::publishFolder(projectFolder, subPath);
}

std::optional<Publish> publishFor(const Project& project, const AppSettings& settings)
{
    if (!settings.isFTPConfigured() || !settings.autoPublishEnabled() || !project.isPublished()
        || !project.publishedHere)
        return std::nullopt;
    const FTPConfig config{settings.ftpHost().trimmed(), settings.ftpPort().trimmed(), settings.ftpUsername().trimmed(),
                           settings.ftpPassword().trimmed(), settings.ftpProtocol()};
    // The remote folder was chosen on that server; on another one nothing goes up until the person publishes.
    if (*project.publishedHere != ::Publish::serverOf(config))
        return std::nullopt;
    const std::optional<QString> folder = publishFolder(project.path, project.publishOutputPath.value_or(QString()));
    if (!folder)
        return std::nullopt;
    Publish publish;
    publish.folder = *folder;
    publish.remotePath = project.publishRemotePath.value_or(QString());
    publish.config = config;
    publish.projectId = project.id;
    publish.projectFolder = project.path;
    publish.outputPath = project.publishOutputPath.value_or(QString());
    publish.projectName = project.name;
    return publish;
}

QCoro::Task<> autoPublish(Publish publish, QPointer<ProjectStore> store)
{
    const RunningWork::Entry running(RunningWork::Kind::Publish, publish.projectName);
    QList<DeployFile> files;
    try {
        // The files held back from the sheet's question stay back here: there is nobody to ask.
        ::Publish::Gathered gathered = co_await ::Publish::gather(
            {publish.projectName, publish.projectFolder, publish.projectFolder, publish.outputPath});
        files = std::move(gathered.files);
    } catch (...) {
        co_return;
    }
    if (files.isEmpty())
        co_return;
    try {
        if (publish.config.ftpProtocol == FTPProtocol::sftp)
            co_await FTPService::uploadViaSFTP(files, publish.remotePath, publish.config);
        else
            co_await FTPService::uploadViaFTP(files, publish.remotePath, publish.config);
    } catch (...) {
        co_return;
    }
    if (store)
        store->updateLastPublishedAt(publish.projectId, QDateTime::currentDateTimeUtc());
}

} // namespace PublishAfterSnapshot
