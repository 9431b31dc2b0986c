#pragma once
#include "monitoring/FolderWatcher.h"
#include "projects/ProjectStore.h"

#include <QPointer>
#include <QString>
#include <QUuid>
#include <optional>
#include <qcoro/qcorotask.h>

class AppSettings;

// Bringing a shared project and its cloud copy together again: getting the cloud's newer snapshots, and settling a
// copy whose history went another way than the cloud's, either way. Each runs to its end when the sheet that
// started it closes; the watcher is paused around the git work and polls again afterwards.
namespace BackupSync {

struct Job {
    QUuid projectId;
    QString folder;
    std::optional<QString> remoteURL; // nothing: the project isn't shared and nothing runs
    QString token;
    QString cloudTip; // the tip of the cloud's branch the person was shown; an overwrite leases on it
    QPointer<FolderWatcher> watcher;
    QPointer<ProjectStore> store;
};

struct Result {
    bool ran = false;       // false when there was no cloud copy to talk to
    bool succeeded = false;
    bool diverged = false;  // the cloud copy holds snapshots this copy lacks and the other way round
    bool refusedByServer = false; // the server turned the push down for a reason of its own
    std::optional<QString> errorMessage;  // the sentence the sheet shows
    std::optional<int> remoteBehind;      // a fresh count of the cloud's snapshots this copy lacks
    std::optional<QString> cloudTip;      // the cloud's tip the card now stands for (with a fresh count or a refusal)
};

// A fast-forward pull of the current branch. A refusal because the histories went apart gives `diverged`, the
// tip it fetched and no sentence.
QCoro::Task<Result> getLatest(Job job);
// Overwrites the cloud copy's branch with this one, but only while its tip is `cloudTip`, kept under a private
// ref first. When someone pushed since, or no tip is known, nothing is overwritten and the cloud copy is looked at
// again (a fresh count and tip).
QCoro::Task<Result> useMyVersion(Job job);
// Fetches the branch and resets the folder to it, after keeping the local snapshots and unsaved changes under a
// private ref; the watcher reloads everything afterwards.
QCoro::Task<Result> useCloudVersion(Job job);

// Whether a failure sentence says the cloud copy went another way (lower-cased test of the sentence).
bool isDivergedSentence(const QString& sentence);
// Whether a failure sentence says the server turned a push down for a reason other than newer changes.
bool isServerRefusalSentence(const QString& sentence);

// The token for `remoteURL`: the Bitbucket or GitHub token for an https address on exactly that configured host,
// none for any other address.
QString tokenFor(const std::optional<QString>& remoteURL, const AppSettings* settings);

extern const QString forcePushFailurePrefix;
extern const QString resetFailurePrefix;

} // namespace BackupSync
