/*
 * Keeps one process-wide list of work under way, which an Entry joins when constructed and leaves
 * when destroyed.
 */
#include "projects/RunningWork.h"

RunningWork& RunningWork::shared()
{
    static RunningWork work;
    return work;
}

RunningWork::Entry::Entry(Kind kind, QString projectName)
{
    RunningWork& work = shared();
    m_id = ++work.m_next;
    work.m_items.append({m_id, Item{kind, std::move(projectName)}});
    Q_EMIT work.changed();
}

RunningWork::Entry::~Entry()
{
    RunningWork& work = shared();
    // Matches by id, because two entries may have the same kind and project name.
    work.m_items.removeIf([this](const std::pair<quint64, Item>& item) { return item.first == m_id; });
    Q_EMIT work.changed();
    // Tested after changed(), so work begun by a directly connected slot holds back idle().
    if (work.m_items.isEmpty())
        Q_EMIT work.idle();
}

QList<RunningWork::Item> RunningWork::items() const
{
    QList<Item> items;
    for (const auto& item : m_items)
        items << item.second;
    return items;
}
