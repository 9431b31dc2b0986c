/*
 * Gathers the files of a project folder and uploads them, in two coroutines with the caller's
 * decision in between. gather resolves the folder, scans it on a worker thread and sorts the files
 * into three lists; the caller settles what to send and hands that to run, which uploads it and
 * records the success. gather reports failure by throwing, while run turns a standard exception
 * into the message of its Result. serverOf brings a configuration into a form that can be
 * compared, so a later publish can tell whether it goes to the same server.
 */
#include "sheets/publish/PublishFlow.h"

#include "git/GitSafety.h"
#include "projects/AppSettings.h"
#include "projects/Project.h"
#include "projects/ProjectStore.h"
#include "projects/RunningWork.h"
#include "services/UserFacingMessage.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

namespace Publish {

FTPError nothingToPublish(const QString& projectName)
{
    return FTPError::scanFailed(QString::fromUtf16(u"No publishable files found in “") + projectName
                                + QString::fromUtf16(u"”. The folder may only contain hidden or system files."));
}

namespace {

struct Scan {
    QList<DeployFile> files;
    QStringList keyFiles; // relative to the project folder
};

// The walk and the key scan: file work that may be long, so it runs on a worker thread.
Scan scanFolder(const QString& root, const QString& folder, const QString& prefix)
{
    Scan scan;
    scan.files = FTPService::scanFiles(folder);
    QStringList paths;
    paths.reserve(scan.files.size());
    // The scan's paths are relative to the publish folder, the key check's to the project folder.
    // With the prefix "site/", the file "index.html" is checked as "site/index.html".
    for (const DeployFile& file : scan.files)
        paths << prefix + file.relativePath;
    scan.keyFiles = GitService::filesContainingPrivateKeys(paths, root);
    return scan;
}

} // namespace

QCoro::Task<Gathered> gather(Gather job)
{
    if (!QFileInfo(job.projectFolder).isDir())
        throw FTPError::scanFailed(QString::fromUtf16(u"Project folder not found at “") + job.displayPath
                                   + QString::fromUtf16(u"”."));
    // The root goes through the same resolution as the publish folder, so both paths have the same
    // form and one can be cut from the other below.
    const std::optional<QString> root = FTPService::publishFolder(job.projectFolder, QString());
    const std::optional<QString> folder = FTPService::publishFolder(job.projectFolder, job.outputPath);
    if (!root || !folder) {
        // A publish folder that isn't there reads like any unreadable folder; one that leads elsewhere is refused.
        const bool missing = isContainedRelativePath(job.outputPath)
            && !QFileInfo::exists(QDir(job.projectFolder).filePath(job.outputPath));
        throw FTPError::scanFailed(missing ? QStringLiteral("Could not read project folder.")
                                           : QStringLiteral("The folder to publish must be inside the project folder."));
    }
    // With the root "/p/shop" and the folder "/p/shop/dist/web", mid(8) skips the root and its
    // slash, which gives "dist/web/". When both are the same folder the prefix is empty.
    const QString prefix = *folder == *root ? QString() : folder->mid(root->size() + 1) + QLatin1Char('/');

    // The worker gets its own copies of the strings. An FTPError comes back as an empty optional,
    // and the code after the wait turns that into a single sentence.
    const std::optional<Scan> scanned = co_await QtConcurrent::run([root = *root, folder = *folder, prefix] {
        try {
            return std::optional<Scan>(scanFolder(root, folder, prefix));
        } catch (const FTPError&) {
            return std::optional<Scan>();
        }
    });
    if (!scanned)
        throw FTPError::scanFailed(QStringLiteral("Could not read project folder."));
    const Scan& scan = *scanned;
    if (scan.files.isEmpty())
        throw nothingToPublish(job.projectName);

    QStringList paths;
    for (const DeployFile& file : scan.files)
        paths << prefix + file.relativePath;
    const QStringList ignored = co_await GitService::ignoredPaths(paths, *root);
    // Both lists hold paths relative to the project folder, so they can be merged, and a file
    // named by both is held back once.
    QSet<QString> held(ignored.begin(), ignored.end());
    held.unite(QSet<QString>(scan.keyFiles.begin(), scan.keyFiles.end()));

    Gathered gathered;
    for (const DeployFile& file : scan.files) {
        // This test comes before the one for held-back files: a flagged file with an unsendable
        // name must not reach the question, where the person could choose to upload it.
        if (!FTPService::isSendablePath(file.relativePath) || !FTPService::isSendablePath(file.localPath))
            gathered.unsendable << file;
        else
            (held.contains(prefix + file.relativePath) ? gathered.heldBack : gathered.files) << file;
    }
    co_return gathered;
}

PublishServer serverOf(const FTPConfig& config)
{
    const bool sftp = config.ftpProtocol == FTPProtocol::sftp;
    PublishServer server;
    // Spelling must not make one server look like two: "MyHost" and "myhost" give the same record.
    // The port is worked out with the protocol's usual one as the default, 22 for SFTP and 21
    // otherwise.
    server.host = FTPService::normalizedHost(config.host).toLower();
    server.port = FTPService::port(config.port.trimmed(), QLatin1String(sftp ? "22" : "21"));
    server.protocol = toString(config.ftpProtocol);
    // The digest is enough to tell whether the user is the same, without the name itself standing
    // in the record.
    server.userDigest = QString::fromLatin1(
        QCryptographicHash::hash(config.username.trimmed().toUtf8(), QCryptographicHash::Sha256).toHex());
    return server;
}

QCoro::Task<Result> run(Job job)
{
    Result result;
    const std::optional<Project> project = job.store ? job.store->project(job.projectId) : std::nullopt;
    const RunningWork::Entry running(RunningWork::Kind::Publish, project ? project->name : QString());
    std::optional<QString> failure;
    try {
        if (job.config.ftpProtocol == FTPProtocol::sftp)
            co_await FTPService::uploadViaSFTP(job.files, job.remotePath, job.config, job.progress);
        else
            co_await FTPService::uploadViaFTP(job.files, job.remotePath, job.config, job.progress);
    } catch (const std::exception& error) {
        failure = userFacingMessage(error);
    }
    if (failure) {
        result.errorMessage = failure;
        co_return result;
    }
    // The store and the settings are checked after the upload, since either may have gone
    // meanwhile. The record is made from the job's own configuration, so settings changed during
    // the upload don't alter where it says the files went.
    if (job.store)
        job.store->recordPublishedHere(job.projectId, QDateTime::currentDateTimeUtc(),
                                       PublishTarget{serverOf(job.config), job.remotePath});
    if (job.settings)
        job.settings->setHasSeenPublishHint(true);
    result.published = true;
    co_return result;
}

} // namespace Publish
