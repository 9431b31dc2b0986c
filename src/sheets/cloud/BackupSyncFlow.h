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
};

// A fast-forward pull of the current branch. A refusal because the histories went apart gives `diverged` and no
// sentence.
QCoro::Task<Result> getLatest(Job job);
// Overwrites the cloud copy's branch with this one, but only while it still is what was last fetched of it. When
// someone pushed since, nothing is overwritten and the count of newer snapshots is read again.
QCoro::Task<Result> useMyVersion(Job job);
// Fetches the branch and resets the folder to it; the watcher reloads everything afterwards.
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
