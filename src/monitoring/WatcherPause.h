#pragma once
#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

class FolderWatcher;

// Keeps a folder watcher paused around one piece of git work: `co_await begin()` pauses it and waits until its
// own work has stopped; end() or the destructor clears the pause and restarts polling, on every path out.
// A watcher that has gone away meanwhile is left alone.
class WatcherPause {
public:
    explicit WatcherPause(QPointer<FolderWatcher> watcher) : m_watcher(std::move(watcher)) {}
    WatcherPause(const WatcherPause&) = delete;
    WatcherPause& operator=(const WatcherPause&) = delete;
    ~WatcherPause() { end(); }

    QCoro::Task<> begin();
    // begin(), for work that switches branches and tells the outcome itself: the watcher shows no notice of it.
    QCoro::Task<> beginOwnSwitch();
    void end();

private:
    QPointer<FolderWatcher> m_watcher;
    bool m_paused = false;
};

// Starts a full reload of the watcher without waiting for it.
void startReload(QPointer<FolderWatcher> watcher);
// How many reloads started that way are still running.
int reloadsInFlight();

// Shows the paused-work banner while the newest stash entry of `folder` is one the application made, and hides
// it otherwise; only while the watcher still watches `folder`.
QCoro::Task<> updatePausedWork(QPointer<FolderWatcher> watcher, QString folder);
