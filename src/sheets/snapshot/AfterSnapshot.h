#pragma once
#include "monitoring/KelveReminderService.h"
#include "projects/Project.h"
#include "services/FTPSettings.h"

#include <QPointer>
#include <QString>
#include <QUuid>
#include <exception>
#include <optional>
#include <qcoro/qcorotask.h>

class AppSettings;
class ProjectStore;

// What follows a snapshot once its sheet hands it on: a backup to the project's cloud copy and an upload to its
// web server, each only when the settings ask for it. Both hold their own values and the long-lived store and
// settings, so they run to their end after the sheet has closed; neither reports anything to the sheet.
namespace AfterSnapshot {

// One automatic backup: the current branch of `folder` pushed to `remoteURL` with the token of `host`.
struct Backup {
    QString folder;
    QString remoteURL;
    QString token;
    KelveReminderService::BackupHost host = KelveReminderService::BackupHost::GitHub;
    QUuid projectId;
    QString projectName;
};

// One automatic upload: the files of the publish folder `folder` (the project folder `projectFolder`, or its
// sub-folder `outputPath`) to `remotePath` on the configured server.
struct Publish {
    QString folder;
    QString remotePath;
    FTPConfig config;
    QUuid projectId;
    QString projectFolder;
    QString outputPath;
    QString projectName;
};

// The sentences a failed backup leaves as the project's last backup error.
extern const QString accessKeySentence;
extern const QString offlineSentence;
extern const QString newerChangesSentence;
extern const QString notThroughSentence;

// The backup to run after a snapshot of `project`, or none. The remote is the project's own, else that of the
// store's current record `current` (shared while the sheet was open). A token is chosen only for an https
// remote whose host is exactly the configured GitHub or Bitbucket host, and only while that account is
// connected; every other remote, or automatic backup off, gives none.
std::optional<Backup> backupFor(const Project& project, const std::optional<Project>& current,
                                const AppSettings& settings);

// The upload to run after a snapshot of `project`, or none: server settings complete, automatic publishing on,
// published before through the publish sheet on this machine (a record that came only with the folder file does
// not count), and the publish folder (the project folder or its publish sub-folder) inside the project folder
// once links are resolved. The server values are trimmed.
std::optional<Publish> publishFor(const Project& project, const AppSettings& settings);

// The folder to publish: `projectFolder`, or `subPath` below it. None when the sub-path is absolute, climbs out
// with "..", or resolves (through links) to a place outside the project folder, or either does not exist.
std::optional<QString> publishFolder(const QString& projectFolder, const QString& subPath);

// The sentence for a failed backup. Git's own text decides: a login refused (an authentication failure or an
// HTTP 401/403 status), the network, a rejected push; anything else, and every error that is not a git
// command failure, is `notThroughSentence`.
QString backupFailureSentence(std::exception_ptr error);
QString backupFailureSentence(const QString& gitText);

// Pushes, then records the outcome in the store (backed up and the error cleared, or the failure sentence) and
// posts the notice its switch allows, naming the host pushed to.
QCoro::Task<> autoBackup(Backup backup, QPointer<ProjectStore> store, QPointer<AppSettings> settings);
// Uploads what the publish sheet would upload without asking: the files the key scan flags, that the ignore
// rules leave out or whose names can't be sent stay back. Records the time on success; failures are dropped.
QCoro::Task<> autoPublish(Publish publish, QPointer<ProjectStore> store);

// Starts the backup and the upload that the settings ask for after a snapshot of `project`, and returns at once.
void handOn(const Project& project, ProjectStore* store, AppSettings* settings);

} // namespace AfterSnapshot
