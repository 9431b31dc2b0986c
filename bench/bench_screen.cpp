// What a person sees after clicking a project in the real window (run it with bench/window-bench.sh): the window is
// read from the X server every few milliseconds on a thread of its own. Measured from the click: the first frame
// that differs from the one before it, and the first frame from which the timeline's rows stay as they finally are
// (drawn, in place, the screen's entrance over). The click is the sidebar item's own mouse events, sent in the
// process.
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
#include <atomic>
#include <chrono>
#include <cstdio>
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
        while (!m_stop) {
            XImage* image = XGetImage(display, m_window, 0, 0, unsigned(m_width), unsigned(m_height), AllPlanes, ZPixmap);
            const Clock::time_point at = Clock::now();
            if (!image)
                continue;
            Frame frame{at, std::vector<quint64>(size_t(m_height))};
            const int bytes = image->bits_per_pixel / 8;
            for (int y = 0; y < m_height; ++y) {
                const auto* line = reinterpret_cast<const unsigned char*>(image->data + qsizetype(y) * image->bytes_per_line);
                quint64 hash = 1469598103934665603ull;
                for (int x = m_left * bytes; x < m_width * bytes; ++x)
                    hash = (hash ^ line[x]) * 1099511628211ull;
                frame.lines[size_t(y)] = hash;
            }
            XDestroyImage(image);
            ++m_reads;
            std::lock_guard lock(m_mutex);
            if (m_frames.empty() || m_frames.back().lines != frame.lines)
                m_frames.push_back(std::move(frame));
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

struct Seen {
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
    auto* detail = main->findChild<QWidget*>(QStringLiteral("detailPane"));
    const int left = detail ? detail->mapTo(main, QPoint(0, 0)).x() : 0;
    QTest::mouseMove(item);
    QTest::qWait(200);

    Capture capture(main->winId(), 0, main->width(), main->height());
    Bench::waitFor([&] { return capture.reads() >= 5; }, 5000, 1);
    const Clock::time_point clicked = Clock::now();
    QTest::mouseClick(item, Qt::LeftButton);
    // Opened, the rows in the list, everything the opening started ended, and the screen at rest.
    Bench::waitFor([&] { return !listRect(main).isEmpty(); }, 60000, 5);
    window.waitForWatcher(5);
    Bench::waitFor([&] { return !window.watcher()->isLoadingLists(); }, 60000, 5);
    QTest::qWait(Motion::screen.durationMs() + 700);
    capture.stop();
    const QRect rows = listRect(main);
    const std::vector<Frame> frames = capture.frames();

    Seen seen;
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
    (void)left;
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
    std::vector<double> changes, drawn, pages;
    for (int run = 0; run <= kRuns; ++run) {
        QStringList page = GitService::commitsArguments(FolderWatcher::pageSize, 0);
        page.removeOne(QStringLiteral("--date-order"));
        const double gitMs = Bench::runBare(folder, page);
        const Seen seen = clickOnce(id);
        if (run == 0)
            continue; // warm-up
        changes.push_back(seen.firstChange);
        drawn.push_back(seen.rowsDrawn);
        pages.push_back(gitMs);
        std::printf("    run %d: first changed frame %6.1f ms, rows drawn %6.1f ms; git's page %6.1f ms\n", run,
                    seen.firstChange, seen.rowsDrawn, gitMs);
    }
    const double page = Bench::median(pages);
    const double target = std::max<double>(Motion::screen.durationMs(), page + 30);
    std::printf("  %-34s (%d commits) first changed frame %6.1f ms (target 16)  rows drawn %6.1f ms (target %.0f: "
                "the screen's entrance %d ms or git's page %.1f ms + 30)\n",
                what, commits, Bench::median(changes), Bench::median(drawn), target, Motion::screen.durationMs(), page);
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
