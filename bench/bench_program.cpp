// A click on a project in the real program, seen from outside it (run it with bench/window-bench.sh): the program
// is started as a process of its own, the click goes through the X server (XTest) and the window's pixels are read
// from the server by this process. Each run is a fresh process: the first click after its start (cold), then the
// dashboard and the project once more (warm). Reported per click: the first frame that differs from the one before
// the click, and the first frame from which the timeline's rows stay as they end. Histories: the made-up 100,000
// commits, and git's own history (a clone with a working tree, its path in VK_BENCH_GIT_HISTORY; skipped when unset).
// Where to click and where the rows are is learnt from the same window laid out in this process beforehand. The
// program starts as it does for a person who has used it: the welcome tour was seen, so no window of the tour is in
// front and the click goes to the main window alone. The machine's load is printed before and after: on a shared
// machine, pin this and the program to cores (taskset) at raised priority (nice -n -10).
#include "BenchHistory.h"
#include "BenchSupport.h"
#include "BenchWindow.h"
#include "app/SidebarItem.h"
#include "design/Motion.h"
#include "projects/AppSettings.h"
#include "projects/ProjectStore.h"
#include "screens/project/TimelineView.h"

#include <QProcess>
#include <QTest>
#include <X11/extensions/XTest.h>
#include <cstdio>
// X11's macros after every Qt header.
#include "BenchCapture.h"

namespace {

using BenchCapture::Capture;
using BenchCapture::changeAndRest;
using BenchCapture::Clock;
using BenchCapture::msBetween;

constexpr int kRuns = 5;

double worst(const std::vector<double>& times)
{
    return *std::max_element(times.begin(), times.end());
}

// Places in the main window's coordinates.
struct Layout {
    QSize window;
    QPoint project;   // the centre of the project's sidebar row
    QPoint dashboard; // the centre of "Dashboard"
    QRect rows;       // the timeline's list once the project is open
};

Layout layOut(const QUuid& id)
{
    BenchWindow::Window window;
    // Seen once here, the notice of a missing system tray does not cover the program's window.
    if (QWidget* notice = window.shell.noticeMissingTray())
        notice->close();
    QWidget* main = window.shell.mainWindow();
    QTest::qWait(500);
    Layout layout;
    layout.window = main->size();
    ProjectSidebarItem* item = window.projectItem(id);
    layout.project = item->mapTo(main, item->rect().center());
    QWidget* dashboard = main->findChild<SidebarView*>()->item(QStringLiteral("Dashboard"));
    layout.dashboard = dashboard->mapTo(main, dashboard->rect().center());
    QTest::mouseClick(item, Qt::LeftButton);
    window.waitForWatcher(5);
    QTest::qWait(Motion::screen.durationMs() + 300);
    auto* timeline = main->findChild<TimelineView*>();
    if (!timeline || !timeline->list()->isVisible())
        qFatal("the project shows no timeline");
    QWidget* viewport = timeline->list()->viewport();
    layout.rows = QRect(viewport->mapTo(main, QPoint(0, 0)), viewport->size());
    return layout;
}

struct Seen {
    double firstChange = -1;
    double rowsDrawn = -1;
};

class Program {
public:
    Program(Display* display, const Layout& layout) : m_display(display), m_layout(layout)
    {
        m_process.setProgram(QStringLiteral(VK_PROGRAM));
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.start();
        if (!m_process.waitForStarted(10000))
            qFatal("the program did not start: %s", qPrintable(m_process.errorString()));
        Bench::waitFor(
            [&] { return (m_window = BenchCapture::windowOfProcess(display, m_process.processId(), m_size)) != 0; },
            30000, 10);
        if (!m_window)
            qFatal("the program's window did not appear");
        // The window is read whole; the places are those of the window laid out here, of the same size.
        if (m_size != layout.window)
            std::printf("    the program's window is %dx%d, the one laid out %dx%d: the places may differ\n",
                        m_size.width(), m_size.height(), layout.window.width(), layout.window.height());
        settle(1500);
    }
    ~Program()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // Clicks the place `at` of the window and reads the window until it has not changed for a second.
    Seen click(QPoint at)
    {
        point(at);
        Capture capture(m_window, 0, m_size.width(), m_size.height());
        Bench::waitFor([&] { return capture.reads() >= 5; }, 5000, 1);
        const Clock::time_point clicked = Clock::now();
        XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
        XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
        XFlush(m_display);
        const int least = Motion::screen.durationMs() + 300;
        Bench::waitFor(
            [&] {
                const Clock::time_point now = Clock::now();
                return msBetween(clicked, now) > least && msBetween(capture.lastChange(), now) > 1000;
            },
            60000, 20);
        capture.stop();
        const std::vector<BenchCapture::Frame> frames = capture.frames();
        const QRect& rows = m_layout.rows;
        Seen seen;
        seen.firstChange = changeAndRest(frames, clicked, 0, m_size.height() - 1).first;
        seen.rowsDrawn = changeAndRest(frames, clicked, rows.top(), std::min(rows.bottom(), m_size.height() - 1)).second;
        return seen;
    }

    // Clicks `at` and waits until the window has been still for `quietMs`.
    void clickAndSettle(QPoint at, int quietMs)
    {
        point(at);
        XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
        XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
        XFlush(m_display);
        settle(quietMs);
    }

private:
    // The pointer rests on `at` (window coordinates), as a person's does before a click.
    void point(QPoint at)
    {
        int x = 0, y = 0;
        Window child;
        XTranslateCoordinates(m_display, m_window, DefaultRootWindow(m_display), at.x(), at.y(), &x, &y, &child);
        XTestFakeMotionEvent(m_display, DefaultScreen(m_display), x, y, CurrentTime);
        XSync(m_display, False);
        settle(300);
    }
    void settle(int quietMs)
    {
        Capture capture(m_window, 0, m_size.width(), m_size.height());
        const Clock::time_point from = Clock::now();
        Bench::waitFor(
            [&] {
                const Clock::time_point now = Clock::now();
                return msBetween(from, now) > quietMs && msBetween(capture.lastChange(), now) > quietMs;
            },
            60000, 20);
    }

    Display* m_display;
    const Layout& m_layout;
    QProcess m_process;
    Window m_window = 0;
    QSize m_size{0, 0};
};

void measure(const char* what, const QString& folder)
{
    QUuid id;
    {
        ProjectStore store;
        for (const Project& project : store.projects())
            store.removeProject(project.id);
        id = store.addProject(QStringLiteral("History"), folder).id;
    }
    AppSettings().setHasSeenOnboarding(true);
    const Layout layout = layOut(id);
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        qFatal("no X display for the clicks");
    std::vector<double> coldChange, coldRows, warmChange, warmRows;
    for (int run = 1; run <= kRuns; ++run) {
        Program program(display, layout);
        const Seen cold = program.click(layout.project);
        program.clickAndSettle(layout.dashboard, 500);
        const Seen warm = program.click(layout.project);
        coldChange.push_back(cold.firstChange);
        coldRows.push_back(cold.rowsDrawn);
        warmChange.push_back(warm.firstChange);
        warmRows.push_back(warm.rowsDrawn);
        std::printf("    run %d: cold: first changed frame %6.1f ms, rows in place %6.1f ms; warm: %6.1f ms, %6.1f ms\n",
                    run, cold.firstChange, cold.rowsDrawn, warm.firstChange, warm.rowsDrawn);
    }
    XCloseDisplay(display);
    QStringList page = GitService::commitsArguments(FolderWatcher::pageSize, 0);
    page.removeOne(QStringLiteral("--date-order"));
    std::vector<double> pages;
    for (int run = 0; run < kRuns; ++run)
        pages.push_back(Bench::runBare(folder, page));
    std::printf("  %-16s cold: first changed frame %6.1f ms (worst %.1f; target 16), rows in place %6.1f ms (worst "
                "%.1f)\n  %-16s warm: first changed frame %6.1f ms (worst %.1f; target 16), rows in place %6.1f ms "
                "(worst %.1f); git's page %.1f ms\n",
                what, Bench::median(coldChange), worst(coldChange), Bench::median(coldRows), worst(coldRows), "",
                Bench::median(warmChange), worst(warmChange), Bench::median(warmRows), worst(warmRows),
                Bench::median(pages));
}

} // namespace

int main(int argc, char** argv)
{
    return BenchWindow::run(argc, argv, [](QApplication& app) {
        const QStringList chosen = app.arguments().mid(1);
        const auto wanted = [&](const char* name) { return chosen.isEmpty() || chosen.contains(QLatin1String(name)); };
        std::printf("a click on a project in the program, seen from another process; median of %d fresh processes\n"
                    "  load at the start: %s\n",
                    kRuns, Bench::loadAverage().constData());
        const QString gitHistory = qEnvironmentVariable("VK_BENCH_GIT_HISTORY");
        if (wanted("git")) {
            if (gitHistory.isEmpty())
                std::printf("  git's own history: skipped (set VK_BENCH_GIT_HISTORY to a clone with a working tree)\n");
            else
                measure("git's history", gitHistory);
        }
        if (wanted("made-up"))
            measure("made-up history", BenchHistory::sharedClone());
        std::printf("  load at the end: %s\n", Bench::loadAverage().constData());
        return 0;
    });
}
