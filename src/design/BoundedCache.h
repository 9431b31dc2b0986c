#pragma once
#include <QHash>
#include <QList>

// Values made once by key, at most `limit` of them: past it each new value drops the oldest one, so that no
// single lookup frees the whole cache at once (thousands of laid-out texts take a frame's time to free).
template <typename K, typename V>
class BoundedCache {
public:
    explicit BoundedCache(qsizetype limit)
        : m_limit(limit)
    {
    }

    // The value for `key`, default-made when it is new. The reference holds until the next lookup.
    V& operator[](const K& key)
    {
        auto found = m_values.find(key);
        return found != m_values.end() ? *found : insertNew(key, V{});
    }

    // The value for `key`, made by `make` the first time.
    template <typename Make>
    const V& value(const K& key, Make make)
    {
        auto found = m_values.find(key);
        return found != m_values.end() ? *found : insertNew(key, make());
    }

    bool contains(const K& key) const { return m_values.contains(key); }
    qsizetype size() const { return m_values.size(); }
    void clear()
    {
        m_values.clear();
        m_order.clear();
        m_oldest = 0;
    }

private:
    V& insertNew(const K& key, V&& value)
    {
        if (m_order.size() < m_limit) {
            m_order.append(key);
        } else {
            m_values.remove(m_order[m_oldest]);
            m_order[m_oldest] = key;
            m_oldest = (m_oldest + 1) % m_limit;
        }
        return *m_values.insert(key, std::move(value));
    }

    qsizetype m_limit;
    QHash<K, V> m_values;
    QList<K> m_order; // the keys in the order they came, oldest at m_oldest once full
    qsizetype m_oldest = 0;
};
