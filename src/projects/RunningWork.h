#pragma once
#include <QList>
#include <QObject>
#include <QString>

// Work that quitting would cut short: backups and publishes under way. Quitting asks while any runs.
class RunningWork : public QObject {
    Q_OBJECT
public:
    enum class Kind { Backup, Publish };
    struct Item {
        Kind kind = Kind::Backup;
        QString projectName;
        bool operator==(const Item&) const = default;
    };

    // Counts as running from its making to its end: held by the coroutine that does the work.
    class Entry {
    public:
        Entry(Kind kind, QString projectName);
        ~Entry();
        Entry(const Entry&) = delete;
        Entry& operator=(const Entry&) = delete;

    private:
        quint64 m_id;
    };

    static RunningWork& shared();
    // In the order they began.
    QList<Item> items() const;
    bool isIdle() const { return m_items.isEmpty(); }

Q_SIGNALS:
    void changed();
    void idle(); // the last running work ended

private:
    QList<std::pair<quint64, Item>> m_items;
    quint64 m_next = 0;
};
