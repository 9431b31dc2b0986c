#pragma once
#include "git/GitRecords.h"
#include "git/GitStatus.h"

#include <QList>
#include <QMap>
#include <QString>
#include <chrono>

// Snapshots of recently left projects, so that coming back to one shows its timeline at once. The application
// keeps one in its context and hands it to its watcher; a watcher built without one keeps its own.
class ProjectCache {
public:
    struct Entry {
        QList<CommitEntry> commitLog;
        QString currentBranch;
        QList<GitService::BranchTip> branchList;
        QList<VersionTag> tags;
        QList<Edition> editions;
        bool hasMoreCommits = false;
        RepoStatus currentStatus;
        std::chrono::steady_clock::time_point lastAccessed;
    };

    static constexpr int limit = 10;

    // The snapshot of `folder`, marked as used now; nothing when there is none.
    std::optional<Entry> take(const QString& folder);
    // Keeps `entry` for `folder`; above the limit the least recently used snapshot goes.
    void keep(const QString& folder, Entry entry);

    bool contains(const QString& folder) const { return m_entries.contains(folder); }
    int size() const { return int(m_entries.size()); }
    void clear() { m_entries.clear(); }

private:
    void evictOldestCachedProject();

    QMap<QString, Entry> m_entries;
};
