#pragma once
#include "git/GitRecords.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

namespace GitService {

// One page of the snapshots of every local branch, newest first and never a parent above its child. A repository
// without commits gives an empty list.
QCoro::Task<QList<CommitEntry>> commits(QString folder, int limit, int skip = 0);
QStringList commitsArguments(int limit, int skip);
// The `limit` entries that follow `loaded` (the first entries of that listing, in its order). With a commit-graph
// git's walk goes on from where `loaded` ends instead of walking it again.
QCoro::Task<QList<CommitEntry>> commitsAfter(QString folder, QList<CommitEntry> loaded, int limit);
// The start points that continue the date-ordered walk of `tips` after `loaded`, in the order git made them ready.
QStringList continuationStarts(const QList<CommitEntry>& loaded, const QStringList& tips);
QList<CommitEntry> parseCommitLog(const QString& text);

// True when git can list the folder's history in date order without walking all of it first.
bool hasCommitGraph(const QString& folder);
// The entries with every parent moved below its children; otherwise in the order given.
QList<CommitEntry> childrenFirst(QList<CommitEntry> entries);

// Number of files each of the newest `limit` commits changed (in the timeline's order), by abbreviated hash.
// Merges have no entry.
QCoro::Task<QHash<QString, int>> filesChangedCounts(QString folder, int limit);
QStringList filesChangedCountsArguments(int limit);
QHash<QString, int> parseFilesChangedCounts(const QString& text);

// The leading number of a short-statistics line ("3 files changed, 10 insertions(+)" gives 3); 0 otherwise.
int fileCount(const QString& statLine);

} // namespace GitService
