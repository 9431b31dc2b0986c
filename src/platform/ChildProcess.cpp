#include "platform/ChildProcess.h"
#include "platform/PathBytes.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <sched.h>
#include <string>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace ChildProcess {

// ---- background machinery -------------------------------------------------------------------------------

namespace {

using Work = std::function<void()>;

// Runs the first queued item with the lock released; the lock is held again on return.
void runFirst(std::unique_lock<std::mutex>& guard, std::deque<Work>& tasks)
{
    auto work = std::move(tasks.front());
    tasks.pop_front();
    guard.unlock();
    work();
    work = nullptr;
    guard.lock();
}

// Threads that may block for long (pipe readers, process waiters); idle ones are reused, more are made on
// demand, and a thread idle for a while ends.
class BlockingPool {
public:
    static BlockingPool& shared()
    {
        static auto* pool = new BlockingPool; // never destroyed: detached workers may outlive main()
        return *pool;
    }

    void run(std::function<void()> work)
    {
        std::unique_lock guard(m_lock);
        m_tasks.push_back(std::move(work));
        // Every waiting task needs an idle thread of its own: a woken thread counts as idle until it takes its
        // task, and a task left to wait behind one that blocks (a pipe reader waits for the launch) would wait
        // for good.
        if (m_idle >= qsizetype(m_tasks.size())) {
            m_ready.notify_one();
            return;
        }
        guard.unlock();
        std::thread([this] { workerLoop(); }).detach();
    }

private:
    void workerLoop()
    {
        std::unique_lock guard(m_lock);
        for (;;) {
            if (m_tasks.empty()) {
                ++m_idle;
                const bool woken = m_ready.wait_for(guard, std::chrono::seconds(20), [this] { return !m_tasks.empty(); });
                --m_idle;
                if (!woken)
                    return;
            }
            runFirst(guard, m_tasks);
        }
    }

    std::mutex m_lock;
    std::condition_variable m_ready;
    std::deque<Work> m_tasks;
    int m_idle = 0;
};

// One thread that runs work strictly one item after another.
class SerialQueue {
public:
    static SerialQueue& slowVolume()
    {
        static auto* queue = new SerialQueue;
        return *queue;
    }

    void submit(std::function<void()> work)
    {
        std::lock_guard guard(m_lock);
        m_tasks.push_back(std::move(work));
        m_ready.notify_one();
    }

private:
    SerialQueue()
    {
        std::thread([this] {
            std::unique_lock guard(m_lock);
            for (;;) {
                m_ready.wait(guard, [this] { return !m_tasks.empty(); });
                runFirst(guard, m_tasks);
            }
        }).detach();
    }

    std::mutex m_lock;
    std::condition_variable m_ready;
    std::deque<Work> m_tasks;
};

} // namespace

class TimerThread {
public:
    static TimerThread& shared()
    {
        static auto* timer = new TimerThread;
        return *timer;
    }

    void add(std::chrono::steady_clock::time_point when, std::shared_ptr<DelayedWork> item)
    {
        std::lock_guard guard(m_lock);
        const bool earliest = m_items.empty() || when < m_items.begin()->first;
        m_items.emplace(when, std::move(item));
        if (earliest)
            m_changed.notify_one();
    }

private:
    TimerThread()
    {
        std::thread([this] { loop(); }).detach();
    }

    void loop()
    {
        std::unique_lock guard(m_lock);
        for (;;) {
            if (m_items.empty()) {
                m_changed.wait(guard);
                continue;
            }
            const auto when = m_items.begin()->first;
            if (std::chrono::steady_clock::now() < when) {
                m_changed.wait_until(guard, when);
                continue;
            }
            auto item = std::move(m_items.begin()->second);
            m_items.erase(m_items.begin());
            guard.unlock();
            std::function<void()> work;
            {
                std::lock_guard itemGuard(item->m_lock);
                work = std::move(item->m_work);
                item->m_work = nullptr;
            }
            if (work)
                work();
            work = nullptr;
            item.reset();
            guard.lock();
        }
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::multimap<std::chrono::steady_clock::time_point, std::shared_ptr<DelayedWork>> m_items;
};

std::shared_ptr<DelayedWork> DelayedWork::schedule(Milliseconds delay, std::function<void()> work)
{
    auto item = std::make_shared<DelayedWork>();
    item->m_work = std::move(work);
    TimerThread::shared().add(std::chrono::steady_clock::now() + delay, item);
    return item;
}

void DelayedWork::cancel()
{
    std::function<void()> dropped;
    {
        std::lock_guard guard(m_lock);
        dropped = std::move(m_work);
        m_work = nullptr;
    }
}

void runBlocking(std::function<void()> work)
{
    BlockingPool::shared().run(std::move(work));
}

void postToGuiThread(std::function<void()> work)
{
    if (auto* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
    else if (!QCoreApplication::closingDown())
        work(); // a program without an application
    // Once the application has ended, what waited for the work has gone with it: the work is not run here, on a
    // background thread, over what the application left behind.
}

void runPostedWork()
{
    if (auto* app = QCoreApplication::instance())
        QCoreApplication::sendPostedEvents(app, QEvent::MetaCall);
}

// ---- the watcher that outlives the program ---------------------------------------------------------------

namespace {

struct LinuxDirent64 {
    ino64_t d_ino;
    off64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[1];
};

// Everything below runs in the forked watcher and uses system calls only (the program that forked it has other
// threads, whose locks may be held forever in the copy).

// Writes "/proc/<pid>/environ" into `path`.
void environPath(char (&path)[48], long pid)
{
    char digits[24];
    int count = 0;
    do {
        digits[count++] = char('0' + pid % 10);
        pid /= 10;
    } while (pid > 0 && count < 20);
    const char prefix[] = "/proc/";
    const char suffix[] = "/environ";
    size_t at = 0;
    for (size_t i = 0; i + 1 < sizeof prefix; ++i)
        path[at++] = prefix[i];
    while (count > 0)
        path[at++] = digits[--count];
    for (size_t i = 0; i < sizeof suffix; ++i)
        path[at++] = suffix[i];
}

// True when the process's environment holds exactly `entry` ("NAME=value").
bool environHolds(long pid, const char* entry, size_t length)
{
    char path[48];
    environPath(path, pid);
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buffer[8192];
    size_t position = 0;
    bool matching = true;
    bool found = false;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        for (ssize_t i = 0; i < n && !found; ++i) {
            const char c = buffer[i];
            if (c == '\0') {
                found = matching && position == length;
                position = 0;
                matching = true;
                continue;
            }
            if (matching && (position >= length || entry[position] != c))
                matching = false;
            ++position;
        }
        if (found)
            break;
    }
    ::close(fd);
    return found || (matching && position == length);
}

// Kills every process that carries `entry` in its environment, with its group when it leads one. Returns how
// many it found.
int killMarked(const char* entry, size_t length)
{
    const int proc = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (proc < 0)
        return 0;
    const long self = long(::getpid());
    int found = 0;
    alignas(8) char buffer[8192];
    for (;;) {
        const long n = ::syscall(SYS_getdents64, proc, buffer, sizeof buffer);
        if (n <= 0)
            break;
        for (long offset = 0; offset < n;) {
            const auto* entryData = reinterpret_cast<const LinuxDirent64*>(buffer + offset);
            offset += entryData->d_reclen;
            long pid = 0;
            const char* name = entryData->d_name;
            if (*name == '\0')
                continue;
            for (; *name >= '0' && *name <= '9'; ++name)
                pid = pid * 10 + (*name - '0');
            if (*name != '\0' || pid <= 1 || pid == self || !environHolds(pid, entry, length))
                continue;
            ++found;
            ::kill(pid_t(-pid), SIGKILL); // fails harmlessly when it leads no group
            ::kill(pid_t(pid), SIGKILL);
        }
    }
    ::close(proc);
    return found;
}

[[noreturn]] void watchOwner(int lifeline, const char* entry, size_t length)
{
    // Away from the terminal's job control, and deaf to its signals.
    ::setpgid(0, 0);
    sigset_t quiet;
    sigemptyset(&quiet);
    for (int sig : {SIGINT, SIGHUP, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGPIPE})
        sigaddset(&quiet, sig);
    ::sigprocmask(SIG_BLOCK, &quiet, nullptr);
    // Holds nothing of the program's but the lifeline.
    if (lifeline != 0) {
        ::dup2(lifeline, 0);
        ::close(lifeline);
    }
    ::syscall(SYS_close_range, 1U, ~0U, 0U);
    char byte;
    for (;;) {
        const ssize_t n = ::read(0, &byte, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
    }
    // The program has ended: so does everything it started. Repeated while a round still finds some (a process
    // may have started another meanwhile).
    for (int round = 0; round < 8 && killMarked(entry, length) > 0; ++round) {
        const timespec pause{0, 20 * 1000 * 1000};
        ::nanosleep(&pause, nullptr);
    }
    ::_exit(0);
}

// This program's mark, given to every child; the first call starts the watcher.
const std::string& ownerMark()
{
    static const std::string mark = [] {
        char random[8] = {};
        std::string value = std::to_string(::getpid()) + '-';
        if (::getrandom(random, sizeof random, 0) == ssize_t(sizeof random)) {
            for (unsigned char c : random) {
                value += "0123456789abcdef"[c >> 4];
                value += "0123456789abcdef"[c & 15];
            }
        } else {
            value += std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
        }
        const std::string entry = std::string(ownerVariable) + '=' + value;
        // The write end stays here (closed by every exec) until the program ends; the watcher sees its end.
        int lifeline[2];
        if (::pipe2(lifeline, O_CLOEXEC) == 0) {
            const pid_t watcher = ::fork();
            if (watcher == 0)
                watchOwner(lifeline[0], entry.c_str(), entry.size());
            ::close(lifeline[0]);
            if (watcher < 0)
                ::close(lifeline[1]);
        }
        return value;
    }();
    return mark;
}

// What the processes of one group have done so far: CPU time and bytes read and written, summed. Any change
// means the group is moving.
quint64 groupProgress(pid_t group)
{
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return 0;
    quint64 total = 0;
    char buffer[1024];
    const auto readFile = [&buffer](const std::string& path) -> ssize_t {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return -1;
        const ssize_t n = ::read(fd, buffer, sizeof buffer - 1);
        ::close(fd);
        if (n >= 0)
            buffer[n] = '\0';
        return n;
    };
    while (const dirent* entry = ::readdir(proc)) {
        if (entry->d_name[0] < '1' || entry->d_name[0] > '9')
            continue;
        const std::string base = std::string("/proc/") + entry->d_name;
        if (readFile(base + "/stat") <= 0)
            continue;
        // After the command name: state ppid pgrp session tty tpgid flags minflt cminflt majflt cmajflt utime stime
        const char* rest = std::strrchr(buffer, ')');
        if (!rest)
            continue;
        unsigned long long fields[13] = {};
        char state = 0;
        if (std::sscanf(rest + 1, " %c %llu %llu %llu %llu %llu %llu %llu %llu %llu %llu %llu %llu", &state, &fields[0],
                        &fields[1], &fields[2], &fields[3], &fields[4], &fields[5], &fields[6], &fields[7], &fields[8],
                        &fields[9], &fields[10], &fields[11])
                < 13
            || pid_t(fields[1]) != group)
            continue;
        // Time on a processor in nanoseconds, where the kernel keeps it: a transfer through a socket (send and recv
        // count in no read or write total) takes a little of it for every piece it moves, far less than a tick.
        if (readFile(base + "/schedstat") > 0)
            total += std::strtoull(buffer, nullptr, 10);
        else
            total += fields[10] + fields[11];
        if (readFile(base + "/io") > 0) {
            for (const char* key : {"rchar: ", "wchar: "}) {
                if (const char* at = std::strstr(buffer, key))
                    total += std::strtoull(at + std::strlen(key), nullptr, 10);
            }
        }
    }
    ::closedir(proc);
    return total;
}

} // namespace

// ---- one run --------------------------------------------------------------------------------------------

namespace {

QString systemDescription(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

struct Run {
    Request request;
    std::function<void(Outcome)> done;
    AtomicFlag flag;
    DataBox standardOutput;
    DataBox standardError;
    int outputRead = -1;
    int errorRead = -1;
    int cancelReaders = -1; // eventfd that wakes both readers

    std::mutex processLock; // guards pid, exited and reaped
    pid_t pid = 0;
    bool exited = false;
    bool reaped = false;
    std::atomic<bool> readersCutOff = false; // the readers were stopped after the child ended
    std::atomic<bool> deadlinePassed = false; // the stop signals came from the time limit, not from outside
    std::atomic<bool> stopRequested = false;  // a StopHandle asked
    std::atomic<bool> outputTooLarge = false;
    std::atomic<quint64> outputBytes = 0;     // progress seen on the pipes

    std::mutex groupLock;
    std::condition_variable groupDone;
    int readersLeft = 2;

    std::mutex deadlineLock; // guards deadline and finished
    std::shared_ptr<DelayedWork> deadline;
    bool finished = false;
    // The stall watch's own state, touched only by its checks (which run one after another).
    quint64 lastSample = 0;
    std::chrono::steady_clock::time_point lastProgress = std::chrono::steady_clock::now();

    ~Run()
    {
        for (int fd : {outputRead, errorRead, cancelReaders})
            if (fd >= 0)
                ::close(fd);
    }

    void stopReaders()
    {
        const uint64_t one = 1;
        [[maybe_unused]] auto written = ::write(cancelReaders, &one, sizeof one);
    }

    void setDeadline(std::shared_ptr<DelayedWork> work)
    {
        std::lock_guard guard(deadlineLock);
        if (finished)
            work->cancel();
        else
            deadline = std::move(work);
    }

    void cancelDeadline()
    {
        std::lock_guard guard(deadlineLock);
        finished = true;
        if (deadline)
            deadline->cancel();
    }

    // Only the winner of `flag` calls this.
    void resolve(Outcome outcome)
    {
        cancelDeadline();
        stopReaders();
        auto finish = std::move(done);
        done = nullptr;
        finish(std::move(outcome));
    }

    void signalChild(int sig)
    {
        std::lock_guard guard(processLock);
        // The group may outlive its leader, but once the leader is reaped its id may name another group.
        if (pid > 0 && !reaped)
            ::kill(-pid, sig);
    }

    // Why the run ends without success when it does, given what git's own end says.
    Outcome::Kind failureKind(Outcome::Kind ending) const
    {
        if (outputTooLarge)
            return Outcome::Kind::OutputTooLarge;
        if (stopRequested)
            return Outcome::Kind::Stopped;
        if (deadlinePassed)
            return Outcome::Kind::TimedOut;
        return ending;
    }

    // Called once the child runs; a stop asked before then takes effect now.
    void connectStopHandle(const std::shared_ptr<Run>& self);
};

namespace {

void stopRun(const std::shared_ptr<Run>& run, bool byTimeLimit);

} // namespace

void Run::connectStopHandle(const std::shared_ptr<Run>& self)
{
    if (!request.stopHandle)
        return;
    std::weak_ptr<Run> weak = self;
    bool alreadyAsked = false;
    {
        std::lock_guard guard(request.stopHandle->m_lock);
        alreadyAsked = request.stopHandle->m_requested;
        request.stopHandle->m_stop = [weak] {
            if (auto run = weak.lock())
                stopRun(run, false);
        };
    }
    if (alreadyAsked)
        stopRun(self, false);
}

void StopHandle::stop()
{
    std::function<void()> action;
    {
        std::lock_guard guard(m_lock);
        if (m_requested)
            return;
        m_requested = true;
        action = m_stop;
    }
    if (action)
        action();
}

bool StopHandle::stopRequested() const
{
    std::lock_guard guard(m_lock);
    return m_requested;
}

namespace {

// Takes what is already in the pipe when the readers are stopped, without waiting for more. Bounded: a
// process that keeps writing cannot hold the reader.
void drainAvailable(int fd, const std::function<bool(const char*, qsizetype)>& take)
{
    char chunk[65536];
    for (int round = 0; round < 16; ++round) {
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, 0) <= 0 || !(ready.revents & POLLIN))
            return;
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n <= 0 || !take(chunk, qsizetype(n)))
            return;
    }
}

void readPipe(const std::shared_ptr<Run>& run, int fd, DataBox& box,
              const std::function<void(const char*, qsizetype)>& consume = {})
{
    QByteArray bytes;
    // False once the output passed its bound: the run is then stopped and nothing more is taken.
    const auto take = [&](const char* data, qsizetype size) {
        run->outputBytes += quint64(size);
        if (consume) {
            consume(data, size);
            return true;
        }
        if (size > run->request.outputLimit - bytes.size()) {
            run->outputTooLarge = true;
            run->signalChild(SIGKILL);
            return false;
        }
        bytes.append(data, size);
        return true;
    };
    char chunk[65536];
    pollfd fds[2] = {{fd, POLLIN, 0}, {run->cancelReaders, POLLIN, 0}};
    for (;;) {
        const int ready = ::poll(fds, 2, -1);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (fds[1].revents) {
            drainAvailable(fd, take);
            break;
        }
        if (fds[0].revents) {
            const ssize_t n = ::read(fd, chunk, sizeof chunk);
            if (n > 0) {
                if (!take(chunk, qsizetype(n)))
                    break;
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN))
                break;
        }
    }
    box.setData(std::move(bytes));
    std::lock_guard guard(run->groupLock);
    if (--run->readersLeft == 0)
        run->groupDone.notify_all();
}

void awaitChild(const std::shared_ptr<Run>& run, pid_t pid)
{
    // Wait without reaping, so that no signal can reach a recycled process id.
    siginfo_t info{};
    while (::waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
    }
    {
        std::lock_guard guard(run->processLock);
        run->exited = true;
    }
    // The group's leader stays unreaped until its readers are done, so that the group can still be signalled
    // safely when something it started keeps the pipes open.
    if (run->request.readerWaitAfterExit)
        DelayedWork::schedule(*run->request.readerWaitAfterExit, [run] {
            run->readersCutOff = true;
            run->stopReaders();
        });
    {
        std::unique_lock guard(run->groupLock);
        run->groupDone.wait(guard, [&] { return run->readersLeft == 0; });
    }
    if (run->readersCutOff) {
        ::kill(-pid, SIGTERM);
        std::this_thread::sleep_for(run->request.killAfter.value_or(Milliseconds(1000)));
    }
    // Nothing the run started outlives it in its group.
    ::kill(-pid, SIGKILL);
    int status = 0;
    {
        std::lock_guard guard(run->processLock);
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        run->reaped = true;
    }
    if (!run->flag.trySet())
        return;

    Outcome outcome;
    if (WIFSIGNALED(status)) {
        outcome.kind = Outcome::Kind::Signalled;
        outcome.signal = WTERMSIG(status);
    } else {
        outcome.kind = Outcome::Kind::Exited;
        outcome.exitStatus = WEXITSTATUS(status);
    }
    // A child that ended on a stop signal of the time limit or of a StopHandle did not fail by itself.
    if (!(outcome.kind == Outcome::Kind::Exited && outcome.exitStatus == 0) || run->outputTooLarge)
        outcome.kind = run->failureKind(outcome.kind);
    outcome.standardOutput = run->standardOutput.data();
    outcome.standardError = run->standardError.data();
    run->resolve(std::move(outcome));
}

// SIGTERM to the group at once, SIGKILL after `killAfter` (a second when a StopHandle asked), and the run given
// up on `grace` later if the child has not ended by then.
void stopRun(const std::shared_ptr<Run>& run, bool byTimeLimit)
{
    (byTimeLimit ? run->deadlinePassed : run->stopRequested) = true;
    run->signalChild(SIGTERM);
    const std::optional<Milliseconds> killAfter = byTimeLimit ? run->request.killAfter
                                                              : run->request.killAfter.value_or(Milliseconds(1000));
    if (killAfter)
        DelayedWork::schedule(*killAfter, [run] { run->signalChild(SIGKILL); });
    DelayedWork::schedule(run->request.grace, [run] {
        if (!run->flag.trySet())
            return;
        Outcome outcome;
        outcome.kind = run->failureKind(Outcome::Kind::TimedOut);
        run->resolve(std::move(outcome));
    });
}

// The stall watch: checks a few times per limit whether the group moved, and stops the run once it has not
// for the whole limit.
void scheduleStallCheck(const std::shared_ptr<Run>& run)
{
    const Milliseconds interval = std::clamp(run->request.timeLimit / 4, Milliseconds(20), Milliseconds(1000));
    run->setDeadline(DelayedWork::schedule(interval, [run] {
        pid_t pid = 0;
        {
            std::lock_guard guard(run->processLock);
            if (!run->reaped)
                pid = run->pid;
        }
        const quint64 sample = run->outputBytes + (pid > 0 ? groupProgress(pid) : 0);
        const auto now = std::chrono::steady_clock::now();
        if (sample != run->lastSample) {
            run->lastSample = sample;
            run->lastProgress = now;
        }
        if (now - run->lastProgress >= run->request.timeLimit)
            stopRun(run, true);
        else
            scheduleStallCheck(run);
    }));
}

// argv and envp for the child, built on the calling thread.
struct LaunchData {
    std::string executable;
    std::string workingDirectory;
    std::vector<std::string> arguments;
    std::vector<std::string> environment;

    static std::vector<char*> pointers(std::vector<std::string>& texts)
    {
        std::vector<char*> list;
        list.reserve(texts.size() + 1);
        for (auto& text : texts)
            list.push_back(text.data());
        list.push_back(nullptr);
        return list;
    }
};

LaunchData prepare(const Request& request)
{
    LaunchData data;
    data.executable = request.executable.toStdString();
    data.workingDirectory = request.workingDirectory.toStdString();
    data.arguments.reserve(size_t(request.arguments.size()) + 1);
    data.arguments.push_back(data.executable);
    for (const auto& argument : request.arguments)
        data.arguments.push_back(PathBytes::encode(argument).toStdString());

    std::vector<std::string> replaced;
    for (const auto& name : request.environment.keys())
        replaced.push_back(name.toStdString());
    for (const auto& name : request.removeFromEnvironment)
        replaced.push_back(name.toStdString());
    for (char** entry = environ; entry && *entry; ++entry) {
        const char* equals = std::strchr(*entry, '=');
        const size_t nameLength = equals ? size_t(equals - *entry) : std::strlen(*entry);
        bool keep = true;
        for (const auto& name : replaced)
            if (name.size() == nameLength && std::memcmp(name.data(), *entry, nameLength) == 0)
                keep = false;
        if (keep)
            data.environment.emplace_back(*entry);
    }
    for (auto it = request.environment.cbegin(); it != request.environment.cend(); ++it)
        data.environment.push_back((it.key() + QLatin1Char('=') + it.value()).toStdString());
    return data;
}

// What the child does between its start and git's own code, set up on the launching thread: the child shares
// its memory until the exec and may only make system calls.
struct ChildSetup {
    std::vector<std::string> candidates; // the executable, or each place on PATH it may be
    std::vector<char*> argv;
    std::vector<char*> envp;
    int inputRead = -1;
    bool inputFromNull = false;
    int outputWrite = -1;
    int errorWrite = -1;
    const char* workingDirectory = nullptr;
    std::optional<rlimit> memoryBound;
    sigset_t noSignals;
    int error = 0; // written by the child when a step fails
};

std::vector<std::string> executableCandidates(const std::string& executable)
{
    if (executable.find('/') != std::string::npos)
        return {executable};
    const char* path = std::getenv("PATH");
    const std::string places = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::vector<std::string> candidates;
    size_t from = 0;
    while (from <= places.size()) {
        const size_t colon = std::min(places.find(':', from), places.size());
        const std::string place = colon > from ? places.substr(from, colon - from) : std::string(".");
        candidates.push_back(place + '/' + executable);
        from = colon + 1;
    }
    return candidates;
}

__attribute__((no_sanitize("address", "undefined"))) bool placeDescriptor(int fd, int target)
{
    if (fd == target)
        return ::fcntl(fd, F_SETFD, 0) == 0;
    return ::dup2(fd, target) == target;
}

// Runs in the child, on a stack of its own, until the exec. A failure leaves its error number for the parent.
__attribute__((no_sanitize("address", "undefined"))) int childMain(void* argument)
{
    auto* setup = static_cast<ChildSetup*>(argument);
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal) {
        if (signal != SIGKILL && signal != SIGSTOP)
            ::sigaction(signal, &plain, nullptr);
    }
    // A session of its own: its own process group, and no terminal that anything it starts could wait on.
    bool ready = ::setsid() >= 0;
    if (ready && setup->inputRead >= 0) {
        ready = placeDescriptor(setup->inputRead, STDIN_FILENO);
    } else if (ready && setup->inputFromNull) {
        const int nothing = ::open("/dev/null", O_RDONLY);
        ready = nothing >= 0 && placeDescriptor(nothing, STDIN_FILENO);
        if (nothing > STDIN_FILENO)
            ::close(nothing);
    }
    ready = ready && placeDescriptor(setup->outputWrite, STDOUT_FILENO)
        && placeDescriptor(setup->errorWrite, STDERR_FILENO);
    ready = ready && (!setup->workingDirectory || ::chdir(setup->workingDirectory) == 0);
    // Bounded before git runs a line of its own: whatever it starts inherits the bound.
    ready = ready && (!setup->memoryBound || ::setrlimit(RLIMIT_DATA, &*setup->memoryBound) == 0);
    if (ready) {
        ::sigprocmask(SIG_SETMASK, &setup->noSignals, nullptr);
        int refused = ENOENT;
        for (auto& candidate : setup->candidates) {
            ::execve(candidate.c_str(), setup->argv.data(), setup->envp.data());
            if (errno == EACCES)
                refused = EACCES;
            else if (errno != ENOENT && errno != ENOTDIR)
                refused = errno;
            if (refused != ENOENT && refused != EACCES)
                break;
        }
        errno = refused;
    }
    setup->error = errno ? errno : ECHILD;
    ::_exit(127);
}

// Returns the child's id, or the error number of a refused launch.
std::pair<pid_t, int> spawn(LaunchData& data, const Request& request, int outputWrite, int errorWrite, int inputRead)
{
    ChildSetup setup;
    setup.candidates = executableCandidates(data.executable);
    setup.argv = LaunchData::pointers(data.arguments);
    setup.envp = LaunchData::pointers(data.environment);
    setup.inputRead = inputRead;
    setup.inputFromNull = request.standardInputFromNull;
    setup.outputWrite = outputWrite;
    setup.errorWrite = errorWrite;
    if (!data.workingDirectory.empty())
        setup.workingDirectory = data.workingDirectory.c_str();
    if (request.memoryLimit)
        setup.memoryBound = rlimit{rlim_t(*request.memoryLimit), rlim_t(*request.memoryLimit)};
    sigemptyset(&setup.noSignals);

    constexpr size_t stackSize = 256 * 1024;
    std::unique_ptr<char[]> stack(new char[stackSize]);
    char* top = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(stack.get() + stackSize)) & ~uintptr_t(15));
    // No handler of the program may run in the child while it shares the program's memory.
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &previous);
    // The thread waits until the child has exec'd or given up, as a spawn does.
    const pid_t pid = ::clone(childMain, top, CLONE_VM | CLONE_VFORK | SIGCHLD, &setup);
    const int cloneError = errno;
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (pid < 0)
        return {0, cloneError};
    if (setup.error != 0) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return {0, setup.error};
    }
    return {pid, 0};
}

void failLaunch(std::function<void(Outcome)>& done, int error)
{
    Outcome outcome;
    outcome.kind = Outcome::Kind::LaunchFailed;
    outcome.launchError = systemDescription(error);
    done(std::move(outcome));
}

} // namespace

void startOwnerWatcher()
{
    ownerMark();
}

void start(Request request, std::function<void(Outcome)> done)
{
    int outputPipe[2];
    int errorPipe[2];
    if (::pipe2(outputPipe, O_CLOEXEC) != 0)
        return failLaunch(done, errno);
    if (::pipe2(errorPipe, O_CLOEXEC) != 0) {
        const int error = errno;
        ::close(outputPipe[0]);
        ::close(outputPipe[1]);
        return failLaunch(done, error);
    }
    const int cancelFd = ::eventfd(0, EFD_CLOEXEC);
    if (cancelFd < 0) {
        const int error = errno;
        for (int fd : {outputPipe[0], outputPipe[1], errorPipe[0], errorPipe[1]})
            ::close(fd);
        return failLaunch(done, error);
    }

    int inputPipe[2] = {-1, -1};
    if (request.standardInput && ::pipe2(inputPipe, O_CLOEXEC) != 0) {
        const int error = errno;
        for (int fd : {outputPipe[0], outputPipe[1], errorPipe[0], errorPipe[1], cancelFd})
            ::close(fd);
        return failLaunch(done, error);
    }

    auto run = std::make_shared<Run>();
    run->request = std::move(request);
    run->done = std::move(done);
    run->outputRead = outputPipe[0];
    run->errorRead = errorPipe[0];
    run->cancelReaders = cancelFd;

    run->request.environment.insert(QString::fromLatin1(ownerVariable), QString::fromStdString(ownerMark()));
    auto data = std::make_shared<LaunchData>(prepare(run->request));

    // The limit runs from here, before the launch.
    if (run->request.limitIsStall)
        scheduleStallCheck(run);
    else
        run->setDeadline(DelayedWork::schedule(run->request.timeLimit, [run] { stopRun(run, true); }));
    runBlocking([run] { readPipe(run, run->outputRead, run->standardOutput, run->request.consumeOutput); });
    runBlocking([run] { readPipe(run, run->errorRead, run->standardError); });

    auto launch = [run, data, outputWrite = outputPipe[1], errorWrite = errorPipe[1], inputRead = inputPipe[0],
                   inputWrite = inputPipe[1]] {
        const auto [pid, error] = spawn(*data, run->request, outputWrite, errorWrite, inputRead);
        // The child holds its own copies; closing ours lets the readers see the end (at once on failure).
        ::close(outputWrite);
        ::close(errorWrite);
        if (inputRead >= 0) {
            ::close(inputRead);
            if (error != 0) {
                ::close(inputWrite);
            } else {
                // Written off this thread: a child that does not read must not block the launch.
                runBlocking([run, inputWrite] {
                    // A child that exits without reading gives EPIPE here instead of a SIGPIPE for the application.
                    sigset_t pipeSignal;
                    sigemptyset(&pipeSignal);
                    sigaddset(&pipeSignal, SIGPIPE);
                    sigset_t previous;
                    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
                    const QByteArray& bytes = *run->request.standardInput;
                    qsizetype offset = 0;
                    while (offset < bytes.size()) {
                        const ssize_t n = ::write(inputWrite, bytes.constData() + offset, size_t(bytes.size() - offset));
                        if (n < 0 && errno == EINTR)
                            continue;
                        if (n <= 0)
                            break;
                        offset += n;
                    }
                    ::close(inputWrite);
                    const timespec noWait{0, 0};
                    while (sigtimedwait(&pipeSignal, nullptr, &noWait) > 0) {
                    }
                    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
                });
            }
        }
        if (error != 0) {
            run->cancelDeadline();
            if (run->flag.trySet()) {
                Outcome outcome;
                outcome.kind = Outcome::Kind::LaunchFailed;
                outcome.launchError = systemDescription(error);
                run->resolve(std::move(outcome));
            }
            return;
        }
        {
            std::lock_guard guard(run->processLock);
            run->pid = pid;
        }
        run->connectStopHandle(run);
        if (run->request.started)
            run->request.started(pid);
        runBlocking([run, pid = pid] { awaitChild(run, pid); });
    };
    // Launched off the calling thread: a spawn holds its thread while the child starts.
    if (run->request.serialLaunch)
        SerialQueue::slowVolume().submit(std::move(launch));
    else
        runBlocking(std::move(launch));
}

void RunAwaitable::await_suspend(std::coroutine_handle<> handle)
{
    start(std::move(m_request), [this, handle](Outcome outcome) {
        auto shared = std::make_shared<Outcome>(std::move(outcome));
        postToGuiThread([this, handle, shared] {
            m_outcome = std::move(*shared);
            handle.resume();
        });
    });
}

} // namespace ChildProcess
