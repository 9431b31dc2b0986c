#pragma once
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

// Tells whether anything changed below watched work trees: every folder of a tree is watched through one inotify
// descriptor; of git's own folder only the folder itself (HEAD, the index), the branches and the local exclude
// rules. A tree that cannot be watched whole (git's folder elsewhere, more folders than `folderLimit`, the
// system's limit) always counts as changed. Lives on one thread; events are read when asked.
class TreeChanges : public QObject {
    Q_OBJECT
public:
    static constexpr int folderLimit = 20000;

    explicit TreeChanges(QObject* parent = nullptr);
    ~TreeChanges() override;

    // True when `root` is watched and nothing changed below it since the last `markSeen`.
    bool isUnchanged(const QString& root);
    // From now on only later events count as changes; starts watching `root` (again, for new folders) when
    // needed. Returns whether it is watched whole.
    bool markSeen(const QString& root);
    // Counts `root` as changed until the next markSeen.
    void markChanged(const QString& root);
    // Stops watching every root not in `roots`.
    void keepOnly(const QSet<QString>& roots);

private:
    struct Root {
        QSet<int> watches;
        bool changed = true;
        bool whole = false;
        bool givenUp = false;     // never watched whole: not walked again
        bool folderAdded = false; // the tree is walked again at the next markSeen
    };

    void drain();
    bool walk(const QString& root, Root& state);
    void dropWatches(const QString& root, Root& state);
    // False when the system refuses a watch; a folder gone meanwhile is no failure.
    bool addWatch(const QString& root, Root& state, const QString& path);

    int m_fd = -1;
    QHash<QString, Root> m_roots;
    QHash<int, QSet<QString>> m_rootsOfWatch;
};
