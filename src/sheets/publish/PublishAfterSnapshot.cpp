/*
 * Works out from a project and the settings whether an upload follows a snapshot, and runs that
 * upload. publishFor and waitsForSheet ask the same two questions, asked and
 * publishedToThisServer, and want opposite answers to the second, so at most one of them applies
 * to a project at a time. publishFor copies what the upload needs into a Publish value, which
 * autoPublish takes over, so later changes to the project or the settings don't reach a running
 * upload. tellWaiting remembers which waiting projects it has already reported.
 */
#include "sheets/publish/PublishAfterSnapshot.h"

#include "projects/AppSettings.h"
#include "projects/ProjectStore.h"
#include "projects/RunningWork.h"
#include "services/FTPService.h"
#include "sheets/publish/PublishFlow.h"

#include <QDateTime>
#include <QSet>

namespace PublishAfterSnapshot {

std::optional<QString> publishFolder(const QString& projectFolder, const QString& subPath)
{
    return FTPService::publishFolder(projectFolder, subPath);
}

namespace {

FTPConfig configIn(const AppSettings& settings)
{
    return FTPConfig{settings.ftpHost().trimmed(), settings.ftpPort().trimmed(), settings.ftpUsername().trimmed(),
                     settings.ftpPassword().trimmed(), settings.ftpProtocol()};
}

// Whether automatic publishing is asked for and the project was published before, wherever that was.
bool asked(const Project& project, const AppSettings& settings)
{
    return settings.isFTPConfigured() && settings.autoPublishEnabled() && project.isPublished();
}

// Whether the sheet's last publish went to the server set now.
bool publishedToThisServer(const Project& project, const FTPConfig& config)
{
    return project.publishedHere && project.publishedHere->server == ::Publish::serverOf(config);
}

} // namespace

std::optional<Publish> publishFor(const Project& project, const AppSettings& settings)
{
    if (!asked(project, settings))
        return std::nullopt;
    const FTPConfig config = configIn(settings);
    // The folder was chosen on that server; on another one nothing goes up until the person publishes.
    if (!publishedToThisServer(project, config))
        return std::nullopt;
    // A project without a publish sub-folder passes an empty sub-path, which stands for the
    // project folder itself.
    const std::optional<QString> folder = publishFolder(project.path, project.publishOutputPath.value_or(QString()));
    if (!folder)
        return std::nullopt;
    Publish publish;
    publish.folder = *folder;
    // publishedHere has a value at this point, because publishedToThisServer answers false without
    // one.
    publish.remotePath = project.publishedHere->folder;
    publish.config = config;
    publish.projectId = project.id;
    publish.projectFolder = project.path;
    publish.outputPath = project.publishOutputPath.value_or(QString());
    publish.projectName = project.name;
    return publish;
}

bool waitsForSheet(const Project& project, const AppSettings& settings)
{
    return asked(project, settings) && !publishedToThisServer(project, configIn(settings));
}

bool tellWaiting(const Project& project, const AppSettings& settings)
{
    if (!waitsForSheet(project, settings))
        return false;
    static QSet<QString> told;
    const PublishServer server = ::Publish::serverOf(configIn(settings));
    // The line breaks keep neighbouring fields apart: host "a1" with port "2" and host "a" with
    // port "12" would otherwise give the same key. A changed server gives a new key, so the person
    // is told again.
    const QString key = project.id.toString() + QLatin1Char('\n') + server.host + QLatin1Char('\n') + server.port
        + QLatin1Char('\n') + server.protocol + QLatin1Char('\n') + server.userDigest;
    if (told.contains(key))
        return false;
    told.insert(key);
    return true;
}

QString waitingSentence()
{
    return QStringLiteral("Automatic publishing waits for a first publish to this server from the Publish sheet.");
}

QCoro::Task<> autoPublish(Publish publish, QPointer<ProjectStore> store)
{
    // The entry lives in the coroutine's frame, so it covers the gathering and the upload and ends
    // with whichever co_return is reached.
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
    // gather throws when the folder is empty, but it can also succeed with nothing to send, when
    // the files found were held back or have unsendable names.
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
    // The store may have gone during the upload, which empties the QPointer.
    if (store)
        store->updateLastPublishedAt(publish.projectId, QDateTime::currentDateTimeUtc());
}

} // namespace PublishAfterSnapshot
