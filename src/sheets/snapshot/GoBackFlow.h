#pragma once
#include "git/GitWorkAside.h"
#include "monitoring/FolderWatcher.h"
#include "projects/ProjectStore.h"

#include <QPointer>
#include <QString>
#include <QUuid>
#include <optional>
#include <qcoro/qcorotask.h>

// Returning every file of a project folder to one snapshot without losing unsaved work: the work is put aside
// (stash, or a pause snapshot when git can't stash), the version is restored as a new snapshot, and the work
// waits as paused work. A failed restore returns the folder to HEAD and brings the work back.
namespace GoBack {

// One go-back. The shared objects may go away while it runs; it runs to its end all the same.
struct Job {
    QUuid projectId;
    QString folder;
    QString fullHash;
    QPointer<FolderWatcher> watcher;
    QPointer<ProjectStore> store;
};

struct Result {
    bool restored = false;
    std::optional<QString> errorMessage; // the sentence the sheet shows when it wasn't
    GitService::WorkAside aside;         // where the unsaved work was put first
    bool workPaused = false;             // the work waits in `aside.stash` (the paused-work banner shows)
};

QCoro::Task<Result> run(Job job);

extern const QString pauseSnapshotMessage;
// The sentences of a failed go-back: the restore failed with the work back in place; the restore failed and
// the work waits as paused work; the prefix of a failure before anything was restored.
extern const QString restoreFailedSentence;
extern const QString restoreFailedWorkPausedSentence;
extern const QString failurePrefix;

} // namespace GoBack
