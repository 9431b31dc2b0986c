#pragma once
// Launching one child process and collecting its outcome off the GUI thread.
#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <chrono>
#include <coroutine>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

// The bytes one pipe reader collected; shared between the reader and whoever reads the outcome.
class DataBox final {
public:
    QByteArray data() const
    {
        std::lock_guard guard(lock);
        return _data;
    }
    void setData(QByteArray bytes)
    {
        std::lock_guard guard(lock);
        _data = std::move(bytes);
    }

private:
    mutable std::mutex lock;
    QByteArray _data;
};

// One-shot flag: only the first caller of trySet() gets true.
class AtomicFlag final {
public:
    bool trySet()
    {
        std::lock_guard guard(lock);
        if (_value)
            return false;
        _value = true;
        return true;
    }

private:
    std::mutex lock;
    bool _value = false;
};

namespace ChildProcess {

using Milliseconds = std::chrono::milliseconds;

// Stops a run from outside: its whole process group gets SIGTERM, then SIGKILL a second later. May be asked
// before the run starts (it then stops as soon as it runs) and from any thread.
class StopHandle {
public:
    void stop();
    bool stopRequested() const;

private:
    friend struct Run;
    mutable std::mutex m_lock;
    bool m_requested = false;
    std::function<void()> m_stop;
};

struct Request {
    QString executable;
    QStringList arguments;         // passed as they are, no shell
    QString workingDirectory;      // empty: the application's own
    QMap<QString, QString> environment; // merged over the application's environment
    QStringList removeFromEnvironment;  // names dropped from the merged environment
    bool standardInputFromNull = true;
    std::optional<QByteArray> standardInput; // when set, written to the child's standard input, which then closes
    // Every child starts a session and process group of its own (no terminal to prompt on); stop signals go to
    // the whole group, and what is left of the group when the child ends is killed. Children still running when
    // the program ends, however it ends (even by SIGKILL), are killed by a small watcher process.
    bool serialLaunch = false;     // launch on the one slow-volume worker instead of any pool thread

    Milliseconds timeLimit{30000};
    // When true, the time limit counts only time in which no process of the child's group makes progress (CPU
    // time, bytes read or written, output): a run that keeps moving is never stopped by it.
    bool limitIsStall = false;
    // When set, the data size (heap and private writable memory) of the child and everything it starts, set as
    // soon as it runs.
    std::optional<quint64> memoryLimit;
    // Collected standard output or standard error beyond this many bytes stops the run with OutputTooLarge
    // (not applied to output given to consumeOutput).
    qsizetype outputLimit = qsizetype(256) << 20;
    // After the time limit: SIGTERM at once; the run fails with TimedOut when the child then ends without
    // success, or `grace` later when it has not ended by then.
    Milliseconds grace{3000};
    // When set, SIGKILL follows SIGTERM after this delay.
    std::optional<Milliseconds> killAfter;
    // When set, the readers are stopped this long after the child ended (a grandchild may hold the pipes);
    // unset, they are stopped only when the run is resolved by its time limit.
    std::optional<Milliseconds> readerWaitAfterExit;
    // When set, standard output goes to this function on its reader thread as it arrives, chunk by chunk and in
    // order, instead of into Outcome::standardOutput. The last call returns before an Exited or Signalled
    // outcome is delivered.
    std::function<void(const char* bytes, qsizetype size)> consumeOutput;
    // When set, stop() on it stops the run.
    std::shared_ptr<StopHandle> stopHandle;
    // When set, told the child's process id on the launching thread as soon as it runs.
    std::function<void(qint64 pid)> started;
};

struct Outcome {
    // Stopped: ended (or given up on) after a StopHandle asked for it.
    enum class Kind { Exited, Signalled, TimedOut, LaunchFailed, OutputTooLarge, Stopped };
    Kind kind = Kind::Exited;
    int exitStatus = 0;
    int signal = 0;
    QByteArray standardOutput;
    QByteArray standardError;
    QString launchError; // the system's description when the launch was refused
};

// Starts the child; `done` is called exactly once, from a background thread.
void start(Request request, std::function<void(Outcome)> done);

// Starts the small process that ends this program's children when the program ends; the first start() does it
// otherwise. It is a fork of this process: at the program's start, with one thread and little memory written, it
// is cheap, and what the program writes afterwards is not copied for it.
void startOwnerWatcher();

// The environment variable that marks every process started here and all it starts; its value is this
// program's own.
inline constexpr const char* ownerVariable = "VK_CHILD_OWNER";

// Posts `work` to the GUI thread's event loop; runs it at once in a program without an application, and drops it
// once the application has ended.
void postToGuiThread(std::function<void()> work);
// On the GUI thread: runs now the work posted so far, so that what waits for a run that has ended goes on without
// waiting for the event loop's next turn.
void runPostedWork();

// `co_await ChildProcess::run(request)` starts the child and resumes the coroutine on the GUI thread with
// its outcome.
class RunAwaitable {
public:
    explicit RunAwaitable(Request request) : m_request(std::move(request)) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle);
    Outcome await_resume() { return std::move(m_outcome); }

private:
    Request m_request;
    Outcome m_outcome;
};

inline RunAwaitable run(Request request) { return RunAwaitable(std::move(request)); }

// A cancellable piece of work run once on the shared timer thread after a delay.
class DelayedWork {
public:
    static std::shared_ptr<DelayedWork> schedule(Milliseconds delay, std::function<void()> work);
    // Prevents a run that has not started yet.
    void cancel();

private:
    friend class TimerThread;
    std::mutex m_lock;
    std::function<void()> m_work;
};

// Runs `work` on a background thread that may block (pool of threads that grows on demand).
void runBlocking(std::function<void()> work);

} // namespace ChildProcess
