#pragma once
#include "monitoring/FolderWatcher.h"
#include "projects/ProjectStore.h"

#include <QPointer>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

// Throwing away the checked-out idea: unsaved work is put aside as paused work, the folder goes back to the main
// branch, the idea is remembered for the timeline and its branch removed. Only an idea branch is ever tossed.
namespace TossIdea {

// One toss. The watcher may go away while it runs; it runs to its end all the same.
struct Job {
    QString folder;
    QPointer<FolderWatcher> watcher;
    QPointer<ProjectStore> store; // told when the idea's record could not be written
};

enum class Outcome { Tossed, Failed, Refused };

struct Result {
    Outcome outcome = Outcome::Failed;
    QString branch;
    std::optional<QString> errorMessage;
    std::optional<QString> partialSuccessMessage;
    std::optional<QString> stash; // the entry holding the unsaved work, when there was any
    bool workPaused = false;      // the work waits in `stash` (the paused-work banner shows)
};

QCoro::Task<Result> run(Job job);

// The stash message under which a toss puts the idea's unsaved work aside.
QString stashMessage(const QString& branch);
// "You have 1 unsaved file", "You have 3 unsaved files".
QString unsavedFilesLine(qsizetype count);

extern const QString failurePrefix;
extern const QString notAnIdeaSentence;
extern const QString partialSuccessSentence;
extern const QString unsavedWorkNote;

} // namespace TossIdea
