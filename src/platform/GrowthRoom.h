#pragma once
#include <QHash>
#include <QList>
#include <QSet>
#include <QtGlobal>
#include <algorithm>
#include <array>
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

// A table kept in parts by key, each growing on its own: a part rehashes a sixteenth of the table.
template <typename K, typename V>
class Table {
public:
    V* find(const K& key)
    {
        QHash<K, V>& part = m_parts[partOf(key)];
        const auto found = part.find(key);
        return found == part.end() ? nullptr : &*found;
    }
    const V* find(const K& key) const
    {
        const QHash<K, V>& part = m_parts[partOf(key)];
        const auto found = part.constFind(key);
        return found == part.cend() ? nullptr : &*found;
    }
    V& insert(const K& key, V value) { return *m_parts[partOf(key)].insert(key, std::move(value)); }
    void clear()
    {
        for (QHash<K, V>& part : m_parts)
            part.clear();
    }
    qsizetype size() const
    {
        qsizetype size = 0;
        for (const QHash<K, V>& part : m_parts)
            size += part.size();
        return size;
    }
    bool isEmpty() const { return size() == 0; }
    template <typename F>
    void forEachValue(F f)
    {
        for (QHash<K, V>& part : m_parts)
            for (V& value : part)
                f(value);
    }
    // Room ahead for one part; true when one took it.
    bool takeRoom()
    {
        return std::any_of(m_parts.begin(), m_parts.end(), [](QHash<K, V>& part) { return GrowthRoom::take(part); });
    }

private:
    static size_t partOf(const K& key) { return qHash(key, size_t(0)) % 16; }
    std::array<QHash<K, V>, 16> m_parts;
};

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
                // Shared (a read under way holds it): copied into the room already written, where moving would first
                // detach it into fresh memory.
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
    static constexpr qsizetype sliceBytes = 256 * 1024;
    const void* m_list = nullptr;    // the list being given room
    std::shared_ptr<void> m_larger;  // its larger storage, a list of the same type
};

} // namespace GrowthRoom
