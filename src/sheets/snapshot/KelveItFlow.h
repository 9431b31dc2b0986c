#pragma once
#include "git/GitRecords.h"
#include "monitoring/FolderWatcher.h"
#include "projects/AppSettings.h"
#include "projects/ProjectStore.h"

#include <QPointer>
#include <QSet>
#include <QString>
#include <QUuid>
#include <optional>
#include <qcoro/qcorotask.h>

// The work of the kelve-it sheet that must finish once started: the snapshot, a later edit of its note, and an
// ignore rule for one file. Each pauses the watcher while git runs and runs to its end when the sheet is closed.
namespace KelveIt {

// One snapshot of every change but the excluded files, counted in the settings and the store.
struct CommitJob {
    QUuid projectId;
    QString folder;
    QString note;
    QSet<QString> excluded;
    bool goodNote = false; // counts towards the run of good notes
    QPointer<FolderWatcher> watcher;
    QPointer<ProjectStore> store;
    QPointer<AppSettings> settings;
};

struct CommitResult {
    bool committed = false;
    QString hash; // the new snapshot, empty when it can't be read
    std::optional<QString> errorMessage;
    std::optional<QString> recoverySuggestion;
};

QCoro::Task<CommitResult> commit(CommitJob job);

// Rewrites the note of the snapshot `expectedHash`, only while it is still the newest one.
struct AmendJob {
    QString folder;
    QString note;
    QString expectedHash;
    QPointer<FolderWatcher> watcher;
};

struct AmendResult {
    bool amended = false;
    QString hash; // the rewritten snapshot
    std::optional<QString> errorMessage;
};

QCoro::Task<AmendResult> amend(AmendJob job);

// Stops saving `file` and adds `pattern` to the ignore file.
struct IgnoreJob {
    QString folder;
    FileChange file;
    QString pattern;
    QPointer<FolderWatcher> watcher;
};

struct IgnoreResult {
    bool ignored = false;
    std::optional<QString> errorMessage;
};

QCoro::Task<IgnoreResult> ignore(IgnoreJob job);

// The sentence of an edit refused because a newer snapshot came in; the prefix of every failed edit.
extern const QString headMovedSentence;
extern const QString amendFailurePrefix;

} // namespace KelveIt
