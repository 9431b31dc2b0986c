// The start of the real program with a project opening at start, seen from outside it (run it with
// bench/window-bench.sh), beside other history viewers started the same way on the same history: each run starts a
// fresh process and reads its window from the X server over another connection until the part that shows the rows
// has been still for a while. Reported per program: from exec to the first read of its window, to the first read
// from which the program's rows stay as they end but for their info lines, which may still take their file counts
// ("first rows"), and to the first read from which the rows stay as they end. The program is given the project as
// its link argument ("vimbokelve://open/History"); the anchors, interleaved run by run, are tig in an xterm, gitk, and
// `git log -n 200` run bare. The histories: the made-up one the benchmarks share (100,000 commits), then git's own
// (a clone with a working tree, its path in VK_BENCH_GIT_HISTORY, skipped when unset; the program writes into it, so
// give it a copy). A build of the program from before a change,
// named by VK_BENCH_PROGRAM_BEFORE, is measured beside it.
//
// Then the memory with all of the history loaded: the program's window in a fresh process of this benchmark, the
// project open and every earlier page asked for until none is left, beside gitk once it has read all of it; the
// resident memory of each process (VmRSS) and its peak (VmHWM). "trace" (asked for by name) starts the program once
// under strace into the file VK_BENCH_TRACE names.
//
// Where the program's rows are is learnt from the same window laid out in this process beforehand; tig's rows are
// the terminal above its two status lines, gitk's the left of its commit list. On a shared machine, pin this and
// the programs to cores (taskset) at raised priority (nice -n -10); the load is printed before and after.
#include "BenchHistory.h"
#include "BenchSupport.h"
#include "BenchWindow.h"
#include "design/Motion.h"
#include "screens/project/TimelineView.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <X11/Xatom.h>
#include <X11/extensions/XTest.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <set>
// X11's macros after every Qt header.
#include "BenchCapture.h"

namespace {

using BenchCapture::Capture;
using BenchCapture::changeAndRest;
using BenchCapture::Clock;
using BenchCapture::msBetween;

// Runs of each program: 5, or VK_BENCH_RUNS.
int runs()
{
    const int asked = qEnvironmentVariableIntValue("VK_BENCH_RUNS");
    return asked > 0 ? asked : 5;
}
const QString kLink = QStringLiteral("vimbokelve://open/History");

double worst(const std::vector<double>& times)
{
    return *std::max_element(times.begin(), times.end());
}

// A line of /proc/<pid>/status ("VmRSS", "VmHWM") in megabytes; 0 when the process is gone.
double statusMegabytes(qint64 pid, const char* field)
{
    QFile file(QStringLiteral("/proc/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).simplified().split(' ').first().toDouble() / 1024;
    return 0;
}

// The processes whose parent is `pid`.
std::vector<qint64> childrenOf(qint64 pid)
{
    std::vector<qint64> found;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 child = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(child));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        // "pid (comm) state ppid …": the name may hold spaces, so count from its closing bracket.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[1].toLongLong() == pid)
            found.push_back(child);
    }
    return found;
}

// The place of the program's rows in its main window, from the same window laid out in this process, and the
// pixel lines of their info lines (the date, then the file count once it is read), in the window's coordinates.
struct Layout {
    QSize window;
    QRect rows;
    std::set<int> infoLines;
};

// The link's project opened in `window`, its screen's entrance over. Seen once here, the notice of a missing system
// tray does not cover the program's window.
void openLinkedProject(BenchWindow::Window& window)
{
    if (QWidget* notice = window.shell.noticeMissingTray())
        notice->close();
    window.shell.handleLink(kLink);
    window.waitForWatcher(5);
    QTest::qWait(Motion::screen.durationMs() + 300);
}

Layout layOut()
{
    BenchWindow::Window window;
    openLinkedProject(window);
    QWidget* main = window.shell.mainWindow();
    auto* timeline = main->findChild<TimelineView*>();
    if (!timeline || !timeline->list()->isVisible())
        qFatal("the project shows no timeline");
    QWidget* viewport = timeline->list()->viewport();
    Layout layout{main->size(), QRect(viewport->mapTo(main, QPoint(0, 0)), viewport->size()), {}};
    TimelineModel* model = timeline->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QRect rect = timeline->list()->visualRect(model->index(row));
        const TimelineItem& item = model->item(row);
        if (!rect.intersects(viewport->rect()) || item.kind != TimelineItem::Kind::commit || item.row().isTossedStub)
            continue;
        const QRectF info =
            timeline->delegate()->rowGeometry(item, false, rect.width(), model->spineWidth()).infoLine;
        for (int y = int(std::floor(rect.top() + info.top())); y < int(std::ceil(rect.top() + info.bottom())); ++y)
            layout.infoLines.insert(layout.rows.top() + y);
    }
    return layout;
}

std::vector<unsigned long> clientList(Display* display)
{
    return BenchCapture::listProperty(display, DefaultRootWindow(display), "_NET_CLIENT_LIST", XA_WINDOW);
}

// The largest viewable top-level window not among `before`, and its size; 0 when there is none yet.
Window newWindow(Display* display, const std::set<unsigned long>& before, QSize& size)
{
    return BenchCapture::largestWindow(display, [&](Window client) { return before.count(client) == 0; }, size);
}

struct Timed {
    double window = -1;    // exec to the first read of the window
    double firstRows = -1; // exec to the first read from which the rows stay as they end but for `settling` lines
    double rows = -1;      // exec to the first read from which the rows stay as they end
};

// One program started from nothing and watched until its rows have been still for `quietMs`.
struct Start {
    QString program;
    QStringList arguments;
    std::function<QRect(QSize)> rows; // where the rows are in a window of that size
    int quietMs = 1500;
    std::set<int> settling{}; // pixel lines of the window that may still change once the rows are readable
};

// From exec to the first frame from which the lines `top` to `bottom` stay as in the last frame, `settling` aside;
// -1 when there is no frame.
double restOutside(const std::vector<BenchCapture::Frame>& frames, Clock::time_point started, int top, int bottom,
                   const std::set<int>& settling)
{
    if (frames.empty())
        return -1;
    const auto same = [&](const BenchCapture::Frame& frame) {
        for (int y = top; y <= bottom; ++y)
            if (settling.count(y) == 0 && frame.lines[size_t(y)] != frames.back().lines[size_t(y)])
                return false;
        return true;
    };
    size_t from = frames.size() - 1;
    while (from > 0 && same(frames[from - 1]))
        --from;
    return msBetween(started, frames[from].at);
}

Timed timeStart(Display* display, const QString& folder, const Start& start)
{
    // The pointer rests away from every window, so no row shows a hover.
    XTestFakeMotionEvent(display, DefaultScreen(display), DisplayWidth(display, DefaultScreen(display)) - 1,
                         DisplayHeight(display, DefaultScreen(display)) - 1, CurrentTime);
    XSync(display, False);
    const std::vector<unsigned long> listed = clientList(display);
    const std::set<unsigned long> before(listed.begin(), listed.end());
    QProcess process;
    process.setProgram(start.program);
    process.setArguments(start.arguments);
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    const Clock::time_point started = Clock::now();
    process.start();
    if (!process.waitForStarted(10000))
        qFatal("%s did not start: %s", qPrintable(start.program), qPrintable(process.errorString()));
    Window window = 0;
    QSize size;
    Bench::waitFor([&] { return (window = newWindow(display, before, size)) != 0; }, 30000, 1);
    if (!window)
        qFatal("the window of %s did not appear", qPrintable(start.program));
    const QRect rows = start.rows(size).intersected(QRect(QPoint(0, 0), size));
    Timed timed;
    {
        Capture capture(window, rows.left(), rows.right() + 1, rows.bottom() + 1);
        Bench::waitFor(
            [&] {
                const Clock::time_point now = Clock::now();
                return capture.reads() > 0 && msBetween(capture.lastChange(), now) > start.quietMs;
            },
            120000, 20);
        capture.stop();
        const std::vector<BenchCapture::Frame> frames = capture.frames();
        if (!frames.empty())
            timed.window = msBetween(started, frames.front().at);
        timed.rows = changeAndRest(frames, started, rows.top(), rows.bottom()).second;
        // The window was read before any frame differed: its first read already showed the rows as they stay.
        if (timed.rows < 0)
            timed.rows = timed.window;
        timed.firstRows = start.settling.empty()
            ? timed.rows
            : restOutside(frames, started, rows.top(), rows.bottom(), start.settling);
    }
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(5000);
    }
    // The next program's window may get the same id: it is told apart once the window manager let go of this one.
    Bench::waitFor(
        [&] {
            const std::vector<unsigned long> clients = clientList(display);
            return std::find(clients.begin(), clients.end(), window) == clients.end();
        },
        10000, 5);
    return timed;
}

struct Series {
    const char* name;
    Start start;
    std::vector<double> window{}, firstRows{}, rows{};
};

void measureStart(const QString& folder)
{
    BenchWindow::registerHistory(folder);
    const Layout layout = layOut();
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        qFatal("no X display");
    std::vector<Series> series = {
        {"the program",
         {QStringLiteral(VK_PROGRAM), {kLink}, [&](QSize size) {
              if (size != layout.window)
                  std::printf("    the program's window is %dx%d, the one laid out %dx%d: the rows may be elsewhere\n",
                              size.width(), size.height(), layout.window.width(), layout.window.height());
              return layout.rows;
          },
          1500, layout.infoLines}},
        // tig's last two lines are its view's title and the status, which count the commits as they come in.
        {"tig in an xterm",
         {QStringLiteral("xterm"),
          {QStringLiteral("-fn"), QStringLiteral("fixed"), QStringLiteral("-geometry"), QStringLiteral("160x50"),
           QStringLiteral("-e"), QStringLiteral("tig")},
          [](QSize size) { return QRect(0, 0, size.width(), size.height() - 3 * 13 - 4); }}},
        // gitk's commit list is the upper left, above the line that counts the rows as they come in.
        {"gitk",
         {QStringLiteral("gitk"), {}, [](QSize size) {
              return QRect(0, 0, size.width() * 3 / 10, size.height() * 22 / 100);
          }}},
    };
    // A build of the program from before a change, measured beside it in the same runs.
    const QString before = qEnvironmentVariable("VK_BENCH_PROGRAM_BEFORE");
    if (!before.isEmpty()) {
        Series earlier = series.front();
        earlier.name = "the program before";
        earlier.start.program = before;
        series.insert(series.begin(), earlier);
    }
    std::vector<double> logs;
    for (int run = 1; run <= runs(); ++run) {
        for (Series& s : series) {
            const Timed timed = timeStart(display, folder, s.start);
            s.window.push_back(timed.window);
            s.firstRows.push_back(timed.firstRows);
            s.rows.push_back(timed.rows);
            std::printf("    run %d, %-18s window %7.1f ms, first rows %7.1f ms, rows %7.1f ms\n", run, s.name,
                        timed.window, timed.firstRows, timed.rows);
        }
        logs.push_back(Bench::runBare(folder, {QStringLiteral("log"), QStringLiteral("-n"), QStringLiteral("200")}));
        std::printf("    run %d, %-18s %7.1f ms\n", run, "git log -n 200", logs.back());
    }
    XCloseDisplay(display);
    std::printf("  from exec, median of %d (worst):\n", runs());
    for (const Series& s : series)
        std::printf("  %-18s window %7.1f (%.1f) ms, first rows %7.1f (%.1f) ms, rows %7.1f (%.1f) ms\n", s.name,
                    Bench::median(s.window), worst(s.window), Bench::median(s.firstRows), worst(s.firstRows),
                    Bench::median(s.rows), worst(s.rows));
    std::printf("  %-18s %7.1f (%.1f) ms\n", "git log -n 200", Bench::median(logs), worst(logs));
}

// One start of the program under strace (every thread and child, wall-clock times), its trace written to `file`,
// to read where the time before the first git run goes.
void traceStart(const QString& folder, const QString& file)
{
    BenchWindow::registerHistory(folder);
    const Layout layout = layOut();
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        qFatal("no X display");
    const Timed timed = timeStart(display, folder,
                                  {QStringLiteral("strace"),
                                   {QStringLiteral("-f"), QStringLiteral("-tt"), QStringLiteral("-o"), file,
                                    QStringLiteral(VK_PROGRAM), kLink},
                                   [&](QSize) { return layout.rows; }});
    XCloseDisplay(display);
    std::printf("  under strace: window %.1f ms, rows %.1f ms; the trace is in %s\n", timed.window, timed.rows,
                qPrintable(file));
}

// In a process of its own: the program's window with the project open, every earlier page asked for until none is
// left, then this process's resident memory.
int memoryOfProgram(const QString& folder)
{
    BenchWindow::registerHistory(folder);
    BenchWindow::Window window;
    openLinkedProject(window);
    const qint64 self = QCoreApplication::applicationPid();
    std::printf("  the program, first page shown (%lld entries): resident %.1f MB\n",
                qlonglong(window.watcher()->commitLog().size()), statusMegabytes(self, "VmRSS"));
    FolderWatcher* watcher = window.watcher();
    const Clock::time_point from = Clock::now();
    QList<double> pages; // from the ask to the page in the log, in milliseconds
    while (watcher->hasMoreCommits()) {
        const qsizetype shown = watcher->commitLog().size();
        const Clock::time_point asked = Clock::now();
        watcher->loadMoreCommits();
        Bench::waitFor([&] { return watcher->commitLog().size() > shown || !watcher->hasMoreCommits(); }, 60000, 1);
        if (watcher->commitLog().size() == shown && watcher->hasMoreCommits())
            qFatal("a page did not come");
        pages.append(msBetween(asked, Clock::now()));
    }
    const double loadingMs = msBetween(from, Clock::now());
    // The pages near the top of the history beside those near its end, and the median of each tenth of them.
    const qsizetype ends = std::min<qsizetype>(40, pages.size() / 2);
    for (const auto& [name, at] : {std::pair{"first", qsizetype(0)}, std::pair{"last", pages.size() - ends}}) {
        QList<double> part = pages.mid(at, ends);
        std::sort(part.begin(), part.end());
        if (!part.isEmpty())
            std::printf("  the %s %lld pages asked for: median %.0f ms, worst %.0f ms\n", name, qlonglong(ends),
                        part[part.size() / 2], part.last());
    }
    std::printf("  each tenth of the pages, median:");
    for (qsizetype tenth = 0; tenth < 10 && pages.size() >= 10; ++tenth) {
        QList<double> part = pages.mid(tenth * pages.size() / 10, pages.size() / 10);
        std::sort(part.begin(), part.end());
        std::printf(" %.0f ms", part[part.size() / 2]);
    }
    std::printf("\n");
    QTest::qWait(1000);
    std::printf("  the program, all %lld entries loaded (in %.0f s): resident %.1f MB, peak %.1f MB\n",
                qlonglong(watcher->commitLog().size()), loadingMs / 1000, statusMegabytes(self, "VmRSS"),
                statusMegabytes(self, "VmHWM"));
    return 0;
}

// gitk started on the history until its git has ended and its memory has not changed for three seconds.
void memoryOfGitk(const QString& folder)
{
    QProcess gitk;
    gitk.setProgram(QStringLiteral("gitk"));
    gitk.setWorkingDirectory(folder);
    gitk.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    gitk.setStandardOutputFile(QProcess::nullDevice());
    const Clock::time_point from = Clock::now();
    gitk.start();
    if (!gitk.waitForStarted(10000))
        qFatal("gitk did not start");
    const qint64 pid = gitk.processId();
    double resident = 0;
    Clock::time_point steadySince = Clock::now();
    Bench::waitFor(
        [&] {
            const double now = statusMegabytes(pid, "VmRSS");
            if (now != resident || !childrenOf(pid).empty()) {
                resident = now;
                steadySince = Clock::now();
            }
            return msBetween(steadySince, Clock::now()) > 3000;
        },
        600000, 100);
    std::printf("  gitk, all read (in %.0f s): resident %.1f MB, peak %.1f MB\n",
                (msBetween(from, steadySince)) / 1000, statusMegabytes(pid, "VmRSS"), statusMegabytes(pid, "VmHWM"));
    gitk.terminate();
    if (!gitk.waitForFinished(10000)) {
        gitk.kill();
        gitk.waitForFinished(5000);
    }
}

void measureMemory(const QString& folder)
{
    QProcess program;
    program.setProgram(QCoreApplication::applicationFilePath());
    program.setArguments({QStringLiteral("--memory-of-program"), folder});
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start();
    if (!program.waitForFinished(1800000) || program.exitCode() != 0)
        qFatal("the program's memory was not measured");
    memoryOfGitk(folder);
}

} // namespace

int main(int argc, char** argv)
{
    return BenchWindow::runOnSessionBus(argc, argv, [](QApplication& app) {
        const QStringList chosen = app.arguments().mid(1);
        if (const qsizetype at = chosen.indexOf(QLatin1String("--memory-of-program")); at >= 0)
            return memoryOfProgram(chosen.value(at + 1));
        const auto wanted = [&](const char* name) { return chosen.isEmpty() || chosen.contains(QLatin1String(name)); };
        QList<QPair<const char*, QString>> histories{{"a made-up history", BenchHistory::sharedClone()}};
        if (const QString gitHistory = qEnvironmentVariable("VK_BENCH_GIT_HISTORY"); !gitHistory.isEmpty())
            histories.append({"git's own history", gitHistory});
        else
            std::printf("git's own history: skipped (set VK_BENCH_GIT_HISTORY to a copy of a clone of git with a "
                        "working tree)\n");
        for (const auto& [name, folder] : std::as_const(histories)) {
            std::printf("the program's start with a project opening, beside tig and gitk, on %s\n"
                        "  load at the start: %s\n",
                        name, Bench::loadAverage().constData());
            if (wanted("start"))
                measureStart(folder);
            const QString trace = qEnvironmentVariable("VK_BENCH_TRACE");
            if (chosen.contains(QLatin1String("trace"))) {
                if (trace.isEmpty())
                    std::printf("  trace: skipped (set VK_BENCH_TRACE to the file for the trace)\n");
                else
                    traceStart(folder, trace);
            }
            if (wanted("memory")) {
                std::printf("  load before the memory: %s\n", Bench::loadAverage().constData());
                measureMemory(folder);
            }
        }
        std::printf("  load at the end: %s\n", Bench::loadAverage().constData());
        return 0;
    });
}
