#include "monitoring/HistoryUpkeep.h"

#include "git/GitRunner.h"
#include "git/GitStatus.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <sys/stat.h>
#include <QPointer>

using namespace std::chrono_literals;

namespace {

// The time `path` was last written, or 0 when it is missing.
qint64 writtenAt(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

// Whether git's folder `gitFolder` holds a commit-graph written after every branch, tag and HEAD last moved:
// then it already covers what a write would add. Counts as not current when anything cannot be read.
bool commitGraphIsCurrent(const QString& gitFolder)
{
    const qint64 graph = std::max(writtenAt(gitFolder + QStringLiteral("/objects/info/commit-graphs/commit-graph-chain")),
                                  writtenAt(gitFolder + QStringLiteral("/objects/info/commit-graph")));
    if (graph == 0)
        return false;
    for (const QString& file : {QStringLiteral("/HEAD"), QStringLiteral("/packed-refs")}) {
        if (writtenAt(gitFolder + file) >= graph)
            return false;
    }
    // Loose refs: a folder's time moves when a ref is added or removed in it, a file's when it moves.
    QDirIterator refs(gitFolder + QStringLiteral("/refs"), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                      QDirIterator::Subdirectories);
    if (writtenAt(gitFolder + QStringLiteral("/refs")) >= graph)
        return false;
    while (refs.hasNext()) {
        if (writtenAt(refs.next()) >= graph)
            return false;
    }
    return true;
}

} // namespace

HistoryUpkeep::HistoryUpkeep(QObject* parent) : QObject(parent)
{
    m_retry.setSingleShot(true);
    m_retry.setInterval(1100ms);
    connect(&m_retry, &QTimer::timeout, this, &HistoryUpkeep::startDue);
}

void HistoryUpkeep::setRetryInterval(std::chrono::milliseconds interval)
{
    m_retry.setInterval(interval);
}

void HistoryUpkeep::setFolder(std::optional<QString> folder)
{
    ++m_epoch;
    m_folder = std::move(folder);
    m_graphDue = false;
    m_indexDue = false;
    m_graphRunning = false;
    m_refreshedIndexTime.reset();
    m_retry.stop();
}

void HistoryUpkeep::setPaused(bool paused)
{
    m_paused = paused;
    if (!paused)
        startDue();
}

void HistoryUpkeep::updateCommitGraph()
{
    m_graphDue = true;
    startDue();
}

void HistoryUpkeep::refreshIndex()
{
    m_indexDue = true;
    startDue();
}

QString HistoryUpkeep::indexPath() const
{
    return *m_folder + QStringLiteral("/.git/index");
}

QCoro::Task<> HistoryUpkeep::untilIndexFree()
{
    struct Wait {
        std::shared_ptr<IndexRun> run;
        bool await_ready() const noexcept { return !run || run->done; }
        void await_suspend(std::coroutine_handle<> handle) { run->waiters.push_back(handle); }
        void await_resume() const noexcept {}
    };
    co_await Wait{m_indexRun};
}

bool HistoryUpkeep::isIdle() const
{
    return !m_graphDue && !m_indexDue && !isRunning();
}

bool HistoryUpkeep::isRunning() const
{
    return m_graphRunning || m_retry.isActive() || (m_indexRun && !m_indexRun->done);
}

void HistoryUpkeep::startDue()
{
    if (!m_folder || m_paused)
        return;
    if (m_graphDue && !m_graphRunning) {
        m_graphDue = false;
        const QFileInfo git(*m_folder + QStringLiteral("/.git"));
        if (!git.isDir() || !commitGraphIsCurrent(git.filePath())) {
            m_graphRunning = true;
            commitGraphTask(QPointer(this), m_epoch, *m_folder);
        }
    }
    if (!m_indexDue || (m_indexRun && !m_indexRun->done))
        return;
    const QFileInfo index(indexPath());
    if (!index.exists() || QFileInfo::exists(indexPath() + QStringLiteral(".lock"))) {
        m_indexDue = false; // someone else writes it now; the next status asks again
        return;
    }
    const QDateTime written = index.lastModified();
    if (m_refreshedIndexTime && *m_refreshedIndexTime == written) {
        m_indexDue = false;
        return;
    }
    // Entries are racily clean while their files share the index's second: a refresh within that second
    // would leave them so.
    if (written.toSecsSinceEpoch() >= QDateTime::currentSecsSinceEpoch()) {
        m_retry.start();
        return;
    }
    m_indexDue = false;
    m_indexRun = std::make_shared<IndexRun>();
    indexTask(QPointer(this), m_epoch, *m_folder, m_indexRun);
}

QCoro::Task<> HistoryUpkeep::commitGraphTask(QPointer<HistoryUpkeep> upkeep, quint64 epoch, QString folder)
{
    try {
        co_await GitService::runGit({QStringLiteral("commit-graph"), QStringLiteral("write"),
                                     QStringLiteral("--reachable"), QStringLiteral("--split"),
                                     QStringLiteral("--no-progress")},
                                    folder, 600.0);
    } catch (const std::exception&) {
        // Reads stay correct without it, only slower.
    }
    if (!upkeep || upkeep->m_epoch != epoch)
        co_return;
    upkeep->m_graphRunning = false;
    Q_EMIT upkeep->commitGraphUpdated();
    upkeep->startDue();
}

QCoro::Task<> HistoryUpkeep::indexTask(QPointer<HistoryUpkeep> upkeep, quint64 epoch, QString folder,
                                       std::shared_ptr<IndexRun> run)
{
    try {
        co_await GitService::refreshIndex(folder);
    } catch (const std::exception&) {
        // Exits with 1 when files changed; the stat data of the others is saved all the same.
    }
    run->done = true;
    for (auto waiter : std::exchange(run->waiters, {}))
        waiter.resume();
    if (!upkeep || upkeep->m_epoch != epoch)
        co_return;
    upkeep->m_refreshedIndexTime = QFileInfo(upkeep->indexPath()).lastModified();
    Q_EMIT upkeep->indexRefreshed();
    upkeep->startDue();
}
