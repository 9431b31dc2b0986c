#pragma once
#include "git/GitRecords.h"

#include <QHash>
#include <QSet>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <qcoro/qcorotask.h>

namespace GitService {

// One page of the snapshots of every local branch, newest first and never a parent above its child. A repository
// without commits gives an empty list.
QCoro::Task<QList<CommitEntry>> commits(QString folder, int limit, int skip = 0);
QStringList commitsArguments(int limit, int skip);
// Where the date-ordered walk stands after a listing's first entries. Kept from page to page, it takes in only the
// entries added since; it starts again when the entries it took in are no longer how the listing begins.
class WalkState {
public:
    void catchUp(const QList<CommitEntry>& loaded);
    // The start points that continue the walk of `tips`, in the order git made them ready.
    QStringList starts(const QStringList& tips) const;

private:
    struct Waiting {
        qsizetype child; // the last listed child
        qsizetype order; // among that child's parents
    };
    QSet<QString> m_listed;
    QHash<QString, Waiting> m_waiting;
    qsizetype m_size = 0;
    QString m_first; // the full hashes of the first and last entries taken in
    QString m_last;
};

// The `limit` entries that follow `loaded` (the first entries of that listing, in its order). With a commit-graph
// git's walk goes on from where `loaded` ends instead of walking it again; `walk`, when given, is brought up to
// `loaded` for it (it must not be used elsewhere until the read is over).
QCoro::Task<QList<CommitEntry>> commitsAfter(QString folder, QList<CommitEntry> loaded, int limit,
                                             std::shared_ptr<WalkState> walk = {});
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
