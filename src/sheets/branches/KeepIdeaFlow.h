#pragma once
#include "git/GitWorkAside.h"
#include "monitoring/FolderWatcher.h"
#include "projects/ProjectStore.h"
#include "sheets/branches/SwitchSteps.h"

#include <QPointer>
#include <QString>
#include <QUuid>
#include <optional>
#include <qcoro/qcorotask.h>

// Folding the checked-out idea into the main branch without losing unsaved work: the work is put aside (stash,
// or a pause snapshot when git can't stash), the idea is merged and removed, and this keep's own stash entry
// is brought back. A keep that fails before merging brings the work back on the idea at once; one that stops
// on a conflict leaves the work aside until the merge is aborted, which returns to the idea.
namespace KeepIdea {

// One keep. The shared objects may go away while it runs; it runs to its end all the same.
struct Job {
    QUuid projectId;
    QString folder;
    QPointer<FolderWatcher> watcher;
    QPointer<ProjectStore> store;
};

// What a keep that stopped on a conflict needs for going back.
struct Conflict {
    QString ideaBranch;           // checked out when the keep began
    std::optional<QString> stash; // the entry holding the unsaved work
};

enum class Outcome { Kept, Failed, Conflict };

struct Result {
    Outcome outcome = Outcome::Failed;
    std::optional<QString> errorMessage;
    std::optional<QString> partialSuccessMessage;
    Conflict conflict;
    GitService::WorkAside aside;
    bool workPaused = false; // the work waits in `aside.stash` (the paused-work banner shows)
};

QCoro::Task<Result> run(Job job);

struct AbortOutcome {
    bool aborted = false;  // no merge is in progress any more
    bool workBack = false; // the work (if any was put aside) is back in place
    // The merge is undone but the switch back to the idea failed: where the folder is and how to get back.
    std::optional<QString> notBackOnIdea;
};

// Ends the merge of a conflicted keep, returns to its idea and brings its work back. When the switch to the idea
// fails, the folder is left on the main branch as it was, with the work still aside. Never fails.
QCoro::Task<AbortOutcome> abortAndGoBack(Job job, Conflict conflict);

// Records a merge whose conflicts are all resolved. A keep (an idea merged into the main branch) ends as one
// without conflicts does: its commit is "Keep idea: <name>" and the idea's branch goes; any other merge is
// recorded with `message`. Throws GitError when the merge can't be recorded.
QCoro::Task<void> finishMerge(QString message, QString folder);

// "idea/new-home-page" -> "New Home Page"; empty for a branch that is not an idea. Underscores stay.
QString ideaName(const QString& branch);

extern const QString pauseSnapshotMessage;
extern const QString conflictSentence;
extern const QString workAsideDuringConflictSentence;
using SwitchSteps::workPausedSentence;
extern const QString failurePrefix;
extern const QString partialSuccessSentence;
extern const QString keptWorkPausedSentence;
extern const QString abortFailedSentence;
// The merge is undone but the folder stayed on main; %1 is the idea's name.
extern const QString notBackOnIdeaSentence;
// The same, when the way back could not return every file to how it was.
extern const QString notBackAtAllSentence;

} // namespace KeepIdea
