#pragma once
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <memory>

// Tells whether anything changed below watched work trees: every folder of a tree is watched through one inotify
// descriptor; of git's own folder only the folder itself (HEAD, the index), the branches and the local exclude
// rules. Git's lock files there do not count: what a lock changes arrives under the file's own name when git
// renames the lock into place, and a lock given up changed nothing. A tree that cannot be watched whole (git's folder elsewhere, more folders than `folderLimit`, the
// system's limit) always counts as changed. Lives on one thread; events are read when asked. A tree is walked
// for its watches on a worker thread: until the walk is back the tree counts as changed, and once more after.
class TreeChanges : public QObject {
    Q_OBJECT
public:
    static constexpr int folderLimit = 20000;

    explicit TreeChanges(QObject* parent = nullptr);
    ~TreeChanges() override;

    // True when `root` is watched and nothing changed below it since the last `markSeen`.
    bool isUnchanged(const QString& root);
    // From now on only later events count as changes; starts watching `root` (again, for new folders) when
    // needed, without waiting for the walk. Returns whether it is watched whole now.
    bool markSeen(const QString& root);
    // Counts `root` as changed until the next markSeen.
    void markChanged(const QString& root);
    // Stops watching every root not in `roots`.
    void keepOnly(const QSet<QString>& roots);
    // The inotify descriptor, or -1.
    int fileDescriptor() const;
    // A walk started by markSeen is running.
    bool isWalking(const QString& root) const;

Q_SIGNALS:
    // The walk of `root` is back: its folders are watched (`whole`) or it is given up.
    void walked(const QString& root, bool whole);

private:
    struct Descriptor;
    struct Walk {
        bool whole = false;
        QList<int> watches;
        QList<int> gitWatches; // the watches of git's own folders, among `watches`
    };
    struct Root {
        QSet<int> watches;
        bool changed = true;
        bool whole = false;
        bool givenUp = false;     // never watched whole: not walked again
        bool folderAdded = false; // the tree is walked again at the next markSeen
        quint64 walking = 0;      // the number of the walk under way, 0 when none
    };

    void drain();
    void startWalk(const QString& root, Root& state);
    void takeWalk(const QString& root, quint64 number, const Walk& walk);
    static Walk walk(const std::shared_ptr<Descriptor>& fd, const QString& root);
    void dropWatches(const QString& root, Root& state);
    void dropUnused(const QList<int>& watches);

    std::shared_ptr<Descriptor> m_fd;
    QHash<QString, Root> m_roots;
    QHash<int, QSet<QString>> m_rootsOfWatch;
    QSet<int> m_gitWatches; // watches of folders inside git's folder
    quint64 m_walks = 0;
    int m_walksUnderWay = 0;
    QSet<int> m_foldersAddedUnderWalk; // watches made by a walk under way that saw a folder come
    QList<int> m_strayWatches;         // made by walks whose root went meanwhile, removed when no walk runs
};
