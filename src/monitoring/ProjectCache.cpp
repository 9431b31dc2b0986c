/*
 * Holds project snapshots by folder, stamps each with its last use, and drops the one with the
 * oldest stamp when there are too many.
 */
#include "monitoring/ProjectCache.h"

std::optional<ProjectCache::Entry> ProjectCache::take(const QString& folder)
{
    auto found = m_entries.find(folder);
    if (found == m_entries.end())
        return std::nullopt;
    found->lastAccessed = std::chrono::steady_clock::now();
    // Returns a copy; the entry itself stays in the map.
    return *found;
}

void ProjectCache::keep(const QString& folder, Entry entry)
{
    entry.lastAccessed = std::chrono::steady_clock::now();
    m_entries.insert(folder, std::move(entry));
    // An insert adds at most one entry, so one eviction restores the limit.
    if (m_entries.size() > limit)
        evictOldestCachedProject();
}

void ProjectCache::evictOldestCachedProject()
{
    auto oldest = m_entries.end();
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (oldest == m_entries.end() || it->lastAccessed < oldest->lastAccessed)
            oldest = it;
    }
    if (oldest != m_entries.end())
        m_entries.erase(oldest);
}
