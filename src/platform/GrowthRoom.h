#pragma once
#include <QHash>
#include <QList>
#include <QSet>
#include <QtGlobal>
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

// Lists that grow a page at a time take their room ahead, between pages: when a quarter of their size is all that
// is left they are given three quarters more, so that a page never copies a whole list (or rehashes a whole table)
// to grow.
namespace GrowthRoom {

// The room a list of `size` is given.
inline qsizetype wanted(qsizetype size)
{
    return size + size * 3 / 4 + 512;
}

// Short lists grow as they go: copying them costs little.
inline bool hasRoom(qsizetype size, qsizetype capacity)
{
    return size < 1024 || capacity - size >= size / 4;
}

// A table is rehashed into its larger room at once: true when it was.
template <typename K, typename V>
bool take(QHash<K, V>& hash)
{
    if (hasRoom(hash.size(), hash.capacity()))
        return false;
    hash.reserve(wanted(hash.size()));
    return true;
}

template <typename T>
bool take(QSet<T>& set)
{
    if (hasRoom(set.size(), set.capacity()))
        return false;
    set.reserve(wanted(set.size()));
    return true;
}

// Gives lists their room one at a time, over several calls: the larger storage is written to a slice a call, so
// that no call touches much fresh memory (costly on its first touch), and the elements then move over to it.
class Lists {
public:
    // True while `list` is short of room and a step was taken for it.
    template <typename List>
    bool take(List& list)
    {
        if (m_list != &list && hasRoom(qsizetype(list.size()), qsizetype(list.capacity())))
            return false;
        if (m_list != &list) {
            // Another list left unfinished is let go of: this one is short of room now.
            auto larger = std::make_shared<List>();
            larger->reserve(wanted(qsizetype(list.size())));
            m_larger = larger;
            m_list = &list;
            return true;
        }
        List& larger = *static_cast<List*>(m_larger.get());
        if (qsizetype(larger.size()) < qsizetype(larger.capacity())) {
            const qsizetype slice = std::max<qsizetype>(1, sliceBytes / qsizetype(sizeof(typename List::value_type)));
            larger.resize(std::min(qsizetype(larger.capacity()), qsizetype(larger.size()) + slice));
            return true;
        }
        larger.clear();
        if (!hasRoom(qsizetype(list.size()), qsizetype(larger.capacity()))) {
            // It grew past the room meanwhile: room is found for it again.
            forget();
            return true;
        }
        if constexpr (requires { list.isDetached(); }) {
            if (!list.isDetached()) {
                // Shared (a read under way holds it): copied, so that the other holder keeps its elements.
                for (const auto& element : std::as_const(list))
                    larger.push_back(element);
                list.swap(larger);
                forget();
                return true;
            }
        }
        for (auto& element : list)
            larger.push_back(std::move(element));
        list.swap(larger);
        forget();
        return true;
    }

    void forget()
    {
        m_list = nullptr;
        m_larger.reset();
    }

private:
    static constexpr qsizetype sliceBytes = 512 * 1024;
    const void* m_list = nullptr;    // the list being given room
    std::shared_ptr<void> m_larger;  // its larger storage, a list of the same type
};

} // namespace GrowthRoom
