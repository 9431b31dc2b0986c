#pragma once
#include "monitoring/KelveReminderService.h"
#include "projects/Project.h"

#include <QPointer>
#include <QString>
#include <QUuid>
#include <exception>
#include <optional>
#include <qcoro/qcorotask.h>

class AppSettings;
class ProjectStore;

// What follows a snapshot once its sheet hands it on: a backup to the project's cloud copy and an upload to its
// web server (PublishAfterSnapshot), each only when the settings ask for it. Both hold their own values and the
// long-lived store and settings, so they run to their end after the sheet has closed; neither reports anything to
// the sheet.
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

// The sentence for a failed backup. Git's own text decides: a login refused (an authentication failure or an
// HTTP 401/403 status), the network, a rejected push; anything else, and every error that is not a git
// command failure, is `notThroughSentence`.
QString backupFailureSentence(std::exception_ptr error);
QString backupFailureSentence(const QString& gitText);

// Pushes, then records the outcome in the store (backed up and the error cleared, or the failure sentence) and
// posts the notice its switch allows, naming the host pushed to. A folder's backups run one at a time: one asked
// for while another runs ends at once and the running one pushes again afterwards, with the newer values.
QCoro::Task<> autoBackup(Backup backup, QPointer<ProjectStore> store, QPointer<AppSettings> settings);

// Starts the backup and the upload that the settings ask for after a snapshot of `project`, and returns at once.
void handOn(const Project& project, ProjectStore* store, AppSettings* settings);

} // namespace AfterSnapshot
