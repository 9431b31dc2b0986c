/*
 * Pauses a folder watcher around git work, and runs reloads and the stash check as coroutines that
 * tolerate the watcher going away.
 */
#include "monitoring/WatcherPause.h"

#include "git/GitError.h"
#include "git/GitSetup.h"
#include "monitoring/FolderWatcher.h"

QCoro::Task<> WatcherPause::begin()
{
    if (!m_watcher)
        co_return;
    // Set before the wait, so end() resumes the watcher even if the wait is left early.
    m_paused = true;
    co_await m_watcher->pauseAndWait();
}

QCoro::Task<> WatcherPause::beginOwnSwitch()
{
    co_await begin();
    if (m_watcher)
        m_watcher->recordOwnBranchSwitch();
}

void WatcherPause::end()
{
    // Clearing the flag here lets the destructor follow an explicit end() without resuming twice.
    if (!std::exchange(m_paused, false) || !m_watcher)
        return;
    m_watcher->resume();
}

namespace {

int g_reloadsInFlight = 0;

QCoro::Task<> reloadTask(QPointer<FolderWatcher> watcher)
{
    ++g_reloadsInFlight;
    if (watcher)
        co_await watcher->refreshAll();
    --g_reloadsInFlight;
}

} // namespace

int reloadsInFlight()
{
    return g_reloadsInFlight;
}

void startReload(QPointer<FolderWatcher> watcher)
{
    reloadTask(std::move(watcher));
}

QCoro::Task<> updatePausedWork(QPointer<FolderWatcher> watcher, QString folder)
{
    bool stashed = false;
    try {
        stashed = co_await GitService::hasAutoStash(folder);
    } catch (const GitError&) {
        co_return; // can't tell: the banner stays as it is
    }
    // The watcher may have moved to another folder while git ran.
    if (watcher && watcher->watchedURL() == folder)
        watcher->recordStashedWork(stashed);
}
