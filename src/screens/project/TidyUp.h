#pragma once
#include "git/GitTidy.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

class FolderWatcher;
class Alert;
class QWidget;

// Hiding the files tools made among the changed files: the counts, the question asked first and the work.
namespace TidyUp {

using Groups = QList<GitService::IgnorableGroup>;

int ignorableFileCount(const Groups& groups);
int trackedIgnorableCount(const Groups& groups);
// The question's text: the groups, a warning when some of the files are saved with the project, the offer.
QString message(const Groups& groups);
// The patterns of every group, group by group.
QStringList patterns(const Groups& groups);

// "Hide files you don't need to save?" with "Hide <n> files" and "Cancel"; the caller owns and opens it.
Alert* createAlert(const Groups& groups, QWidget* parent);
// Whether the alert was answered with its hide button.
bool isConfirmed(const Alert& alert);

// Pauses the watcher, stops saving the files the patterns match (one snapshot), then resumes the watcher and
// reloads it. A failure is dropped: what git left shows through the reloaded watcher.
QCoro::Task<> run(QPointer<FolderWatcher> watcher, QStringList patterns, QString folder);

} // namespace TidyUp
