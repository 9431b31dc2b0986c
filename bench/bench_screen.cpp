// What a person sees after clicking a project in the real window (run it with bench/window-bench.sh): the window is
// read from the X server every few milliseconds on a thread of its own. Measured from the click: the first frame
// that differs from the one before it, and the first frame from which the timeline's rows stay as they finally are
// (drawn, in place, the screen's entrance over). The click is a real one: the X server moves the pointer onto the
// sidebar item and presses and releases the button (XTest), so the measure includes the server's delivery.
// Beside them, in the same run, git printing the same first page. Histories: the made-up 100,000 commits, and git's
// own history (a clone with a working tree, its path in VK_BENCH_GIT_HISTORY; skipped when unset).
#include "BenchHistory.h"
#include "BenchSupport.h"
#include "BenchWindow.h"
#include "design/Motion.h"
#include "git/GitTimeline.h"
#include "projects/ProjectStore.h"
#include "screens/project/TimelineView.h"

#include <QTest>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr int kRuns = 5;
using Clock = std::chrono::steady_clock;

double msBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// One read of the window: when it was back, and a hash of each pixel line right of `left`.
struct Frame {
    Clock::time_point at;
    std::vector<quint64> lines;
};

// Reads the window over its own connection to the X server until stopped; keeps a frame only when it differs
// from the one before.
class Capture {
public:
    Capture(unsigned long window, int left, int width, int height)
        : m_window(window), m_left(left), m_width(width), m_height(height)
    {
        m_thread = std::thread([this] { loop(); });
    }
    ~Capture() { stop(); }

    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    // Reads so far.
    int reads() const { return m_reads; }
    std::vector<Frame> frames()
    {
        std::lock_guard lock(m_mutex);
        return m_frames;
    }

private:
    void loop()
    {
        Display* display = XOpenDisplay(nullptr);
        if (!display)
            qFatal("no X display for the capture");
        // Through shared memory when the server offers it: a read then costs the copy alone, so frames come closer.
        XShmSegmentInfo shm{};
        XImage* shared = nullptr;
        if (XShmQueryExtension(display)) {
            const int screen = DefaultScreen(display);
            shared = XShmCreateImage(display, DefaultVisual(display, screen), unsigned(DefaultDepth(display, screen)),
                                     ZPixmap, nullptr, &shm, unsigned(m_width), unsigned(m_height));
            shm.shmid = shmget(IPC_PRIVATE, size_t(shared->bytes_per_line) * size_t(m_height), IPC_CREAT | 0600);
            shm.shmaddr = shared->data = static_cast<char*>(shmat(shm.shmid, nullptr, 0));
            shm.readOnly = False;
            XShmAttach(display, &shm);
            XSync(display, False);
            shmctl(shm.shmid, IPC_RMID, nullptr);
        }
        while (!m_stop) {
            XImage* image = shared;
            if (shared) {
                if (!XShmGetImage(display, m_window, shared, 0, 0, AllPlanes))
                    continue;
            } else {
                image = XGetImage(display, m_window, 0, 0, unsigned(m_width), unsigned(m_height), AllPlanes, ZPixmap);
            }
            const Clock::time_point at = Clock::now();
            if (!image)
                continue;
            Frame frame{at, std::vector<quint64>(size_t(m_height))};
            const int bytes = image->bits_per_pixel / 8;
            for (int y = 0; y < m_height; ++y) {
                // Eight bytes at a time, so a read of the whole window is hashed in a fraction of a frame.
                const char* line = image->data + qsizetype(y) * image->bytes_per_line;
                const int end = m_width * bytes;
                quint64 hash = 1469598103934665603ull;
                int x = m_left * bytes;
                for (; x + 8 <= end; x += 8) {
                    quint64 word;
                    std::memcpy(&word, line + x, 8);
                    hash = (hash ^ word) * 1099511628211ull;
                }
                for (; x < end; ++x)
                    hash = (hash ^ quint64(static_cast<unsigned char>(line[x]))) * 1099511628211ull;
                frame.lines[size_t(y)] = hash;
            }
            if (!shared)
                XDestroyImage(image);
            ++m_reads;
            std::lock_guard lock(m_mutex);
            if (m_frames.empty() || m_frames.back().lines != frame.lines)
                m_frames.push_back(std::move(frame));
        }
        if (shared) {
            XShmDetach(display, &shm);
            XDestroyImage(shared);
            shmdt(shm.shmaddr);
        }
        XCloseDisplay(display);
    }

    unsigned long m_window;
    int m_left, m_width, m_height;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_reads{0};
    std::mutex m_mutex;
    std::vector<Frame> m_frames;
    std::thread m_thread;
};

// When the button's press reached the item: what the X server and the scheduler took before the program could act.
struct PressArrival : QObject {
    QObject* item = nullptr;
    Clock::time_point at{};
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (object == item && event->type() == QEvent::MouseButtonPress && at == Clock::time_point{})
            at = Clock::now();
        return false;
    }
};

struct Seen {
    double pressArrived = -1; // the press delivered to the sidebar item
    double firstChange = -1; // the first frame that differs from the one before the click
    double rowsDrawn = -1;   // the first frame from which the rows stay as they end
};

// The timeline's list viewport in the window's coordinates, or an empty rectangle.
QRect listRect(QWidget* window)
{
    auto* timeline = window->findChild<TimelineView*>();
    if (!timeline || !timeline->list()->isVisible())
        return {};
    QWidget* viewport = timeline->list()->viewport();
    return QRect(viewport->mapTo(window, QPoint(0, 0)), viewport->size());
}

Seen clickOnce(const QUuid& id)
{
    BenchWindow::Window window;
    QWidget* main = window.shell.mainWindow();
    QTest::qWait(1500); // the dashboard drawn, the menu-bar poller's first pass over
    ProjectSidebarItem* item = window.projectItem(id);
    // The pointer rests on the item, as a person's does before the click.
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        qFatal("no X display for the click");
    const QPoint at = item->mapToGlobal(item->rect().center());
    XTestFakeMotionEvent(display, DefaultScreen(display), at.x(), at.y(), CurrentTime);
    XSync(display, False);
    Bench::waitFor([&] { return item->underMouse(); }, 5000, 5);
    if (!item->underMouse())
        qFatal("the pointer did not reach the sidebar item");
    QTest::qWait(200);

    Capture capture(main->winId(), 0, main->width(), main->height());
    Bench::waitFor([&] { return capture.reads() >= 5; }, 5000, 1);
    PressArrival arrival;
    arrival.item = item;
    qApp->installEventFilter(&arrival);
    const Clock::time_point clicked = Clock::now();
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XFlush(display);
    // Opened, the rows in the list, everything the opening started ended, and the screen at rest.
    Bench::waitFor([&] { return !listRect(main).isEmpty(); }, 60000, 5);
    window.waitForWatcher(5);
    Bench::waitFor([&] { return !window.watcher()->isLoadingLists(); }, 60000, 5);
    QTest::qWait(Motion::screen.durationMs() + 700);
    capture.stop();
    qApp->removeEventFilter(&arrival);
    XCloseDisplay(display);
    const QRect rows = listRect(main);
    const std::vector<Frame> frames = capture.frames();

    Seen seen;
    seen.pressArrived = msBetween(clicked, arrival.at);
    size_t before = 0; // the last frame read before the click
    while (before + 1 < frames.size() && frames[before + 1].at <= clicked)
        ++before;
    // The sidebar is left of the content: a change anywhere counts.
    for (size_t f = before + 1; f < frames.size(); ++f) {
        if (frames[f].lines != frames[before].lines) {
            seen.firstChange = msBetween(clicked, frames[f].at);
            break;
        }
    }
    // The rows: the lines of the list, compared with the last frame; the first frame after which none differs.
    const auto rowsOf = [&](const Frame& frame) {
        return std::vector<quint64>(frame.lines.begin() + rows.top(), frame.lines.begin() + rows.bottom() + 1);
    };
    if (!rows.isEmpty() && !frames.empty()) {
        const std::vector<quint64> last = rowsOf(frames.back());
        size_t from = frames.size() - 1;
        while (from > before + 1 && rowsOf(frames[from - 1]) == last)
            --from;
        seen.rowsDrawn = msBetween(clicked, frames[from].at);
    }
    return seen;
}

void measure(const char* what, const QString& folder)
{
    QUuid id;
    {
        ProjectStore store;
        for (const Project& project : store.projects())
            store.removeProject(project.id);
        id = store.addProject(QStringLiteral("History"), folder).id;
    }
    const int commits = Bench::git(folder, {QStringLiteral("rev-list"), QStringLiteral("--count"), QStringLiteral("HEAD")})
                            .toInt();
    std::vector<double> arrivals, changes, drawn, pages;
    for (int run = 0; run <= kRuns; ++run) {
        QStringList page = GitService::commitsArguments(FolderWatcher::pageSize, 0);
        page.removeOne(QStringLiteral("--date-order"));
        const double gitMs = Bench::runBare(folder, page);
        const Seen seen = clickOnce(id);
        if (run == 0)
            continue; // warm-up
        arrivals.push_back(seen.pressArrived);
        changes.push_back(seen.firstChange);
        drawn.push_back(seen.rowsDrawn);
        pages.push_back(gitMs);
        std::printf("    run %d: press delivered %5.1f ms, first changed frame %6.1f ms, rows drawn %6.1f ms; git's page "
                    "%6.1f ms\n",
                    run, seen.pressArrived, seen.firstChange, seen.rowsDrawn, gitMs);
    }
    const double page = Bench::median(pages);
    const double target = std::max<double>(Motion::screen.durationMs(), page + 30);
    std::printf("  %-34s (%d commits) first changed frame %6.1f ms (target 16)  rows drawn %6.1f ms (target %.0f: "
                "the screen's entrance %d ms or git's page %.1f ms + 30); the press reached the window after %.1f ms\n",
                what, commits, Bench::median(changes), Bench::median(drawn), target, Motion::screen.durationMs(), page,
                Bench::median(arrivals));
}

} // namespace

int main(int argc, char** argv)
{
    return BenchWindow::run(argc, argv, [](QApplication&) {
        std::printf("a click on a project in the real window, read from the screen; median of %d\n", kRuns);
        const QString gitHistory = qEnvironmentVariable("VK_BENCH_GIT_HISTORY");
        if (gitHistory.isEmpty()) {
            std::printf("  git's own history: skipped (set VK_BENCH_GIT_HISTORY to a clone with a working tree)\n");
        } else {
            measure("git's history", gitHistory);
        }
        measure("made-up history", BenchHistory::sharedClone());
        return 0;
    });
}
