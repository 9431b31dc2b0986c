#pragma once
#include "git/GitWorkAside.h"
#include "monitoring/FolderWatcher.h"
#include "services/PullRequest.h"
#include "sheets/branches/SwitchSteps.h"

#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

// The three things a person does with a teammate's suggested change. Each runs to its end when the sheet that
// started it closes meanwhile; the shared objects may go away while it runs.

// Trying the change out in the folder: its branch is fetched first (a fork's work from the pull request itself),
// the unsaved work is put aside (stash, or a pause snapshot when git can't stash) and the folder switches to the
// branch. A switch that fails returns to the branch the folder was on and brings the work back.
namespace TryOutChange {

struct Job {
    QString folder;
    std::optional<QString> remoteURL; // nothing: the branch is switched to as the folder has it
    QString token;
    PullRequest change;
    QPointer<FolderWatcher> watcher;
};

struct Result {
    bool switched = false;
    QString branch;                         // the local branch the change is tried out on
    std::optional<QString> successMessage;
    std::optional<QString> errorMessage;
    GitService::WorkAside aside;
    bool workPaused = false; // the work waits in `aside.stash` (the paused-work banner shows)
};

QCoro::Task<Result> run(Job job);

// The local branch a change is tried out on: its own name, or "<owner>/<name>" for a fork's.
QString localBranch(const PullRequest& change);

extern const QString pauseSnapshotMessage;
extern const QString failurePrefix;
using SwitchSteps::workPausedSentence;
QString successSentence(const QString& branch);

} // namespace TryOutChange

// Accepting: merged on the host, then the branch it went into is brought in here, fast-forward only. Once the
// host merged, `onMerged` runs whatever happens next.
namespace AcceptChange {

struct Job {
    QString folder;
    QString remoteURL;
    QString token;
    PullRequest change;
    std::shared_ptr<PullRequestProviding> provider;
    QPointer<FolderWatcher> watcher;
    std::function<void()> onMerged;
};

struct Result {
    bool merged = false;
    bool broughtIn = false;
    std::optional<QString> errorMessage;
};

QCoro::Task<Result> run(Job job);

extern const QString failurePrefix;
extern const QString notBroughtInPrefix;
extern const QString hostNotRecognized;

} // namespace AcceptChange

// Declining: closed on the host; `onDeclined` runs once it is.
namespace DeclineChange {

struct Job {
    int number = 0;
    std::shared_ptr<PullRequestProviding> provider;
    std::function<void()> onDeclined;
};

struct Result {
    bool declined = false;
    std::optional<QString> errorMessage;
};

QCoro::Task<Result> run(Job job);

extern const QString failurePrefix;
extern const QString hostNotRecognized;

} // namespace DeclineChange
