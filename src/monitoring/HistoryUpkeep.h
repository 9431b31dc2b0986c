#pragma once
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <coroutine>
#include <memory>
#include <optional>
#include <vector>
#include <qcoro/qcorotask.h>

// Background upkeep of the open repository that keeps reads fast: git's commit-graph file (written
// incrementally), and an index whose racily clean entries are hashed once instead of at every status.
// Nothing starts while paused; what was asked meanwhile starts when the pause ends.
class HistoryUpkeep : public QObject {
    Q_OBJECT
public:
    explicit HistoryUpkeep(QObject* parent = nullptr);

    // A new folder (or none) drops whatever was asked for the old one.
    void setFolder(std::optional<QString> folder);
    void setPaused(bool paused);

    // Brings the commit-graph up to date with every branch and tag.
    void updateCommitGraph();
    // Refreshes the index when it was written since the last refresh. The index lock is taken only when no
    // one holds it, and only once the index is older than the file system's whole second.
    void refreshIndex();
    // Resumes once no index refresh is running (also when this object went away meanwhile).
    QCoro::Task<> untilIndexFree();
    // Nothing running, due or waiting to be retried.
    bool isIdle() const;
    // A refresh or a commit-graph write runs, or a refresh waits to be retried.
    bool isRunning() const;

    // Shorter delays for tests.
    void setRetryInterval(std::chrono::milliseconds interval);

Q_SIGNALS:
    void commitGraphUpdated();
    void indexRefreshed();

private:
    // One index refresh and whoever waits for its end.
    struct IndexRun {
        bool done = false;
        std::vector<std::coroutine_handle<>> waiters;
    };

    static QCoro::Task<> commitGraphTask(QPointer<HistoryUpkeep> upkeep, quint64 epoch, QString folder);
    static QCoro::Task<> indexTask(QPointer<HistoryUpkeep> upkeep, quint64 epoch, QString folder,
                                   std::shared_ptr<IndexRun> run);
    void startDue();
    QString indexPath() const;

    std::optional<QString> m_folder;
    quint64 m_epoch = 0;
    bool m_paused = false;
    bool m_graphDue = false;
    bool m_graphRunning = false;
    bool m_indexDue = false;
    std::optional<QDateTime> m_refreshedIndexTime; // the index's time after our last refresh
    std::shared_ptr<IndexRun> m_indexRun; // the latest refresh
    QTimer m_retry;
};
