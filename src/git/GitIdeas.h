#pragma once
#include <QString>
#include <qcoro/qcorotask.h>

namespace GitService {

// Starts an idea: creates "idea/<slug>" ("idea/experiment" when the name has no letter or digit) at the current
// commit and switches to it; uncommitted changes come along.
QCoro::Task<> tryIdea(QString name, QString folder);

// The branch an idea of this name lives on: "idea/" and the name's slug ("experiment" when it has none).
QString ideaBranchName(const QString& name);

// "main" when a local branch of that name exists, otherwise "master".
QCoro::Task<QString> mainBranchName(QString folder);

// "Keep idea: <name>": the message of the merge that keeps the idea on `branch`.
QString keepIdeaMessage(QString branch);

// The idea branch ("idea/…") whose tip is `commit` (a full hash), or an empty text when there is none.
QCoro::Task<QString> ideaBranchAt(QString commit, QString folder);

// Merges `branch` into the current branch as a merge commit "Keep idea: <name>".
QCoro::Task<> mergeIdea(QString branch, QString folder);

// Switches to the main branch and merges the idea into it. A conflicting merge fails with git's report (which
// names each file after "CONFLICT") and leaves the merge in progress. The idea branch stays.
QCoro::Task<> keepIdea(QString branch, QString folder);

// Deletes a branch even when its snapshots were never merged.
QCoro::Task<> deleteBranch(QString branch, QString folder);

// Switches the folder to a branch. Never reads the name as a file path.
QCoro::Task<> switchBranch(QString branch, QString folder);

// Ends a merge that stopped on conflicts and puts the folder back as it was.
QCoro::Task<> abortMerge(QString folder);

} // namespace GitService
