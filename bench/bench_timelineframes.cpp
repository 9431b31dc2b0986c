// The timeline of the real program seen from outside it (run it with bench/window-bench.sh under
// dbus-run-session): the program is started as a process of its own with a project opening at start, driven
// through the X server (XTest) as a person would drive it, and its window is followed from the X server over other
// connections: the server reports each drawing into the window (Damage), and only the part of the window a figure
// needs is read then (shared memory). Every time runs from the XTest request to the report of a read that shows
// the change, so it includes the X server's delivery both ways.
//
// "hover": the first hover on a freshly shown timeline. A fresh process per run; once its rows have been still for
// 1.5 s the pointer moves over a row in the middle of the list: the first read in which the row's place changed,
// and the read from which it stays.
//
// "loaded" (asked by name, or VK_BENCH_LOADED=1; some minutes): one process loaded, as a person loads it, to about
// 40,000 entries (VK_BENCH_LOADED_ENTRIES): scrolled to the end of the list with the wheel over its scroll bar and
// "Load earlier saves" clicked, page after page. For the last 40 pages: the click to the frame in which the page
// shows, then for a second a wheel notch every 10 ms over the scroll bar, each notch to the next drawing into the
// window (the worst is the longest the window went without a frame while asked for one). Then, with them loaded,
// the search opened (Ctrl+F) and a word typed into it letter by letter and erased, three rounds: each key press to
// the first read in which the list changed, and to the read from which it stays; then five times a search found
// nowhere pasted (Ctrl+V, from the clipboard the trivial client holds), which reads every loaded entry, and erased.
//
// The anchors, in the same runs, which the program does not change: the X server's round trip, and a trivial Qt
// client (this program started with --anchor) measured the same way: the first hover of a fresh one, a click on
// it, its line edit's echo for the same keystrokes and pastes, a wheel notch over its list's scroll bar.
//
// Histories: git's own (a copy of a clone with a working tree, its path in VK_BENCH_GIT_HISTORY; the program writes
// into it), else the made-up one the benchmarks share. Where the rows, the scroll bar and the button are is learnt
// from the same window laid out in this process beforehand. On a shared machine pin this and the programs to cores
// (taskset) at raised priority (nice -n -10); the load is printed as it goes.
#include "BenchHistory.h"
#include "BenchSupport.h"
#include "BenchWindow.h"
#include "design/Motion.h"
#include "screens/project/TimelineView.h"

#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QProcess>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <X11/Xatom.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <algorithm>
#include <cstdio>
#include <map>
#include <tuple>
// X11's macros after every Qt header.
#include "BenchDamage.h"

namespace {

using BenchCapture::Clock;
using BenchCapture::msBetween;
using BenchDamage::Watch;

const QString kLink = QStringLiteral("vimbokelve://open/History");
const QString kTyped = QStringLiteral("merge br");
const QString kPasted = QStringLiteral("note the ants"); // in no message or body of git's history

int runs()
{
    const int asked = qEnvironmentVariableIntValue("VK_BENCH_RUNS");
    return asked > 0 ? asked : 9;
}

// Median and worst of a series, "-" when empty.
QByteArray summary(std::vector<double> times)
{
    if (times.empty())
        return "-";
    std::sort(times.begin(), times.end());
    return QByteArray::number(times[times.size() / 2], 'f', 1) + " (" + QByteArray::number(times.back(), 'f', 1)
        + ")";
}

void sleepMs(double ms)
{
    std::this_thread::sleep_for(std::chrono::microseconds(qint64(ms * 1000)));
}

// ---- the trivial client

// A patch that is dark while the pointer is over it, and changes its shade at each press of a button.
class HoverPatch : public QWidget {
public:
    HoverPatch()
    {
        setAttribute(Qt::WA_Hover);
        setFixedHeight(60);
    }

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave)
            update();
        return QWidget::event(event);
    }
    void mousePressEvent(QMouseEvent*) override
    {
        ++m_presses;
        update();
    }
    void paintEvent(QPaintEvent*) override
    {
        const QColor hovered = m_presses % 2 ? Qt::darkGreen : Qt::darkBlue;
        QPainter(this).fillRect(rect(), underMouse() ? hovered : Qt::lightGray);
    }

private:
    int m_presses = 0;
};

// A window with a line edit whose text a label echoes, a hover patch and a list of 10,000 rows; prints where they
// are (window coordinates) once shown, then runs until ended.
int anchorClient(QApplication& app)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* field = new QLineEdit;
    auto* echo = new QLabel;
    echo->setMinimumHeight(40);
    QObject::connect(field, &QLineEdit::textChanged, echo, &QLabel::setText);
    auto* patch = new HoverPatch;
    auto* list = new QListWidget;
    list->setFocusPolicy(Qt::NoFocus);
    for (int i = 0; i < 10000; ++i)
        list->addItem(QStringLiteral("Row %1").arg(i));
    for (QWidget* widget : {static_cast<QWidget*>(field), static_cast<QWidget*>(echo), static_cast<QWidget*>(patch),
                            static_cast<QWidget*>(list)})
        layout->addWidget(widget);
    window.setGeometry(1360, 60, 520, 640);
    window.show();
    field->setFocus();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    QTest::qWait(200);
    const auto place = [&](QWidget* widget) {
        const QRect r(widget->mapTo(&window, QPoint(0, 0)), widget->size());
        return QStringLiteral("%1 %2 %3 %4 ").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    };
    QWidget* bar = list->verticalScrollBar();
    std::printf("%s\n", qPrintable(place(echo) + place(patch) + place(bar)));
    std::fflush(stdout);
    QGuiApplication::clipboard()->setText(kPasted); // what the program's and its own pastes take
    return app.exec();
}

// ---- finding, activating and driving windows

// Asks the window manager to make `window` the active one, and waits until it is.
void activate(Display* display, Window window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2; // from a pager: the window manager does as asked
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display);
    Bench::waitFor(
        [&] {
            const auto active = BenchCapture::listProperty(display, DefaultRootWindow(display), "_NET_ACTIVE_WINDOW",
                                                           XA_WINDOW);
            return !active.empty() && active[0] == window;
        },
        5000, 5);
}

void pointAt(Display* display, Window window, QPoint at)
{
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), at.x(), at.y(), &x, &y, &child);
    XTestFakeMotionEvent(display, DefaultScreen(display), x, y, CurrentTime);
    XFlush(display);
}

// The pointer away from every window, where the trivial client will not be either.
void pointAway(Display* display)
{
    XTestFakeMotionEvent(display, DefaultScreen(display), DisplayWidth(display, DefaultScreen(display)) - 1,
                         DisplayHeight(display, DefaultScreen(display)) - 1, CurrentTime);
    XSync(display, False);
}

void wheel(Display* display, bool down, int notches = 1)
{
    for (int i = 0; i < notches; ++i) {
        XTestFakeButtonEvent(display, down ? 5 : 4, True, CurrentTime);
        XTestFakeButtonEvent(display, down ? 5 : 4, False, CurrentTime);
    }
    XFlush(display);
}

void key(Display* display, KeySym symbol)
{
    const KeyCode code = XKeysymToKeycode(display, symbol);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XFlush(display);
}

// `symbol` pressed with `modifier` held.
void chord(Display* display, KeySym modifier, KeySym symbol)
{
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, modifier), True, CurrentTime);
    key(display, symbol);
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, modifier), False, CurrentTime);
    XFlush(display);
}

KeySym symbolOf(QChar c)
{
    return c == u' ' ? XK_space : XStringToKeysym(QByteArray(1, char(c.toLatin1())).constData());
}

// Waits until `watch`'s area has not changed for `quietMs` and at least `leastMs` have passed since `from`.
void untilStill(Watch& watch, Clock::time_point from, int quietMs, int leastMs = 0, int mostMs = 20000)
{
    Bench::waitFor(
        [&] {
            const Clock::time_point now = Clock::now();
            return msBetween(from, now) > leastMs && msBetween(std::max(from, watch.lastChange()), now) > quietMs;
        },
        mostMs, 5);
}

// From `at` to the first read of the area that changed, and to the read from which it stays; -1 when none.
std::pair<double, double> changeAndRest(Watch& watch, Clock::time_point at)
{
    const std::vector<BenchCapture::Frame> frames = watch.frames();
    double first = -1, rest = -1;
    for (const BenchCapture::Frame& frame : frames)
        if (frame.at > at) {
            first = msBetween(at, frame.at);
            break;
        }
    if (first >= 0)
        rest = msBetween(at, frames.back().at);
    return {first, rest};
}

// The median of 9 X server round trips, in milliseconds.
double roundTrip(Display* display)
{
    std::vector<double> times;
    for (int i = 0; i < 9; ++i) {
        const Clock::time_point from = Clock::now();
        XSync(display, False);
        times.push_back(msBetween(from, Clock::now()));
    }
    return Bench::median(times);
}

// ---- the program's window, laid out here

struct Layout {
    QSize window;
    QRect rows;        // the list's viewport
    QRect searchRows;  // the list's viewport with the search open
    QRect scrollBar;   // the list's scroll bar
    QRect loadMore;    // "Load earlier saves" with the list at its end
    QRect hoverRow;    // a snapshot row in the middle of the list
};

QRect placeIn(QWidget* main, QWidget* widget, QRect rect)
{
    return QRect(widget->mapTo(main, rect.topLeft()), rect.size());
}

Layout layOut()
{
    BenchWindow::Window window;
    // Seen once here, the notice of a missing system tray does not cover the program's window.
    if (QWidget* notice = window.shell.noticeMissingTray())
        notice->close();
    window.shell.handleLink(kLink);
    window.waitForWatcher(5);
    QTest::qWait(Motion::screen.durationMs() + 300);
    QWidget* main = window.shell.mainWindow();
    auto* timeline = main->findChild<TimelineView*>();
    if (!timeline || !timeline->list()->isVisible())
        qFatal("the project shows no timeline");
    TimelineListView* list = timeline->list();
    QWidget* viewport = list->viewport();
    Layout layout;
    layout.window = main->size();
    layout.rows = placeIn(main, viewport, viewport->rect());
    layout.scrollBar = placeIn(main, list->verticalScrollBar(), list->verticalScrollBar()->rect());
    int row = timeline->rowAt(list->verticalScrollBar()->value() + viewport->height() / 2.0);
    while (row >= 0 && row < timeline->model()->rowCount()
           && timeline->model()->item(row).kind != TimelineItem::Kind::commit)
        ++row;
    layout.hoverRow = placeIn(main, viewport, list->visualRect(timeline->model()->index(row)));
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    QTest::qWait(300);
    auto* button = main->findChild<QWidget*>(QStringLiteral("loadEarlierSaves"));
    if (!button || !button->isVisible())
        qFatal("no \"Load earlier saves\" at the end of the list: the history has a single page");
    layout.loadMore = placeIn(main, button, button->rect());
    timeline->setSearchOpen(true);
    QTest::qWait(Motion::screen.durationMs() + 300);
    layout.searchRows = placeIn(main, viewport, viewport->rect());
    return layout;
}

// ---- the processes

class Process {
public:
    // `output`: its standard output is read, else dropped.
    Process(Display* display, const QString& program, const QStringList& arguments, bool output = false)
        : m_display(display)
    {
        m_process.setProgram(program);
        m_process.setArguments(arguments);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        if (!output)
            m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.start();
        if (!m_process.waitForStarted(10000))
            qFatal("%s did not start", qPrintable(program));
        Bench::waitFor(
            [&] { return (m_window = BenchCapture::windowOfProcess(display, m_process.processId(), m_size)) != 0; },
            60000, 5);
        if (!m_window)
            qFatal("the window of %s did not appear", qPrintable(program));
    }
    ~Process()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
        // The next window may get the same id: it is told apart once the window manager let go of this one.
        Bench::waitFor(
            [&] {
                const auto clients = BenchCapture::listProperty(m_display, DefaultRootWindow(m_display),
                                                                "_NET_CLIENT_LIST", XA_WINDOW);
                return std::find(clients.begin(), clients.end(), m_window) == clients.end();
            },
            10000, 5);
    }
    Window window() const { return m_window; }
    QSize size() const { return m_size; }
    QProcess& process() { return m_process; }
    void point(QPoint at) { pointAt(m_display, m_window, at); }

private:
    Display* m_display;
    QProcess m_process;
    Window m_window = 0;
    QSize m_size;
};

// The program started with the project opening, its rows still for 1.5 s.
std::unique_ptr<Process> startProgram(Display* display, const Layout& layout)
{
    // VK_BENCH_PROGRAM names another build of the program (one from before a change) for the same benchmark to drive.
    const QString path = qEnvironmentVariable("VK_BENCH_PROGRAM", QStringLiteral(VK_PROGRAM));
    auto program = std::make_unique<Process>(display, path, QStringList{kLink});
    if (program->size() != layout.window)
        std::printf("    the program's window is %dx%d, the one laid out %dx%d: the places may differ\n",
                    program->size().width(), program->size().height(), layout.window.width(),
                    layout.window.height());
    Watch watch(program->window(), layout.rows);
    untilStill(watch, Clock::now(), 1500, 0, 120000);
    return program;
}

// The trivial client and where its parts are.
struct Anchor {
    std::unique_ptr<Process> process;
    QRect echo, patch, scrollBar;
};

Anchor startAnchor(Display* display)
{
    Anchor anchor;
    anchor.process = std::make_unique<Process>(display, QCoreApplication::applicationFilePath(),
                                               QStringList{QStringLiteral("--anchor")}, true);
    QProcess& process = anchor.process->process();
    Bench::waitFor([&] { return process.canReadLine(); }, 20000, 5);
    QList<int> v;
    for (const QByteArray& field : process.readLine().simplified().split(' '))
        v.append(field.toInt());
    if (v.size() != 12)
        qFatal("the trivial client did not say where its parts are");
    anchor.echo = QRect(v[0], v[1], v[2], v[3]);
    anchor.patch = QRect(v[4], v[5], v[6], v[7]);
    anchor.scrollBar = QRect(v[8], v[9], v[10], v[11]);
    Watch watch(anchor.process->window(), anchor.echo);
    untilStill(watch, Clock::now(), 500, 0, 20000);
    return anchor;
}

// A click where the pointer rests, to the first read in which `area` of `process`'s window changed; -1 when none
// did within `mostMs`.
double clickToChange(Display* display, Process& process, QRect area, int mostMs)
{
    Watch watch(process.window(), area);
    const Clock::time_point at = Clock::now();
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XFlush(display);
    Bench::waitFor([&] { return watch.frames().size() > 1; }, mostMs, 1);
    watch.stop();
    return changeAndRest(watch, at).first;
}

// ---- the first hover

std::pair<double, double> hoverOnce(Process& process, QRect row, int quietMs)
{
    Watch watch(process.window(), row);
    const Clock::time_point at = Clock::now();
    process.point(row.center());
    untilStill(watch, at, quietMs, quietMs);
    watch.stop();
    return changeAndRest(watch, at);
}

void measureFirstHover(Display* display, const Layout& layout)
{
    std::printf("  the first hover on a freshly shown timeline, %d fresh processes of each, alternating\n", runs());
    std::vector<double> first, rest, anchorFirst, anchorRest;
    for (int run = 1; run <= runs(); ++run) {
        pointAway(display);
        double programFirst = -1, programRest = -1, trivialFirst = -1, trivialRest = -1;
        {
            const auto program = startProgram(display, layout);
            std::tie(programFirst, programRest) = hoverOnce(*program, layout.hoverRow, 1000);
        }
        pointAway(display);
        {
            Anchor anchor = startAnchor(display);
            std::tie(trivialFirst, trivialRest) = hoverOnce(*anchor.process, anchor.patch, 500);
        }
        if (programFirst >= 0) {
            first.push_back(programFirst);
            rest.push_back(programRest);
        }
        if (trivialFirst >= 0) {
            anchorFirst.push_back(trivialFirst);
            anchorRest.push_back(trivialRest);
        }
        std::printf("    run %d: program first %6.1f ms, stays %6.1f ms; "
                    "trivial client first %6.1f ms, stays %6.1f ms; load %s\n",
                    run, programFirst, programRest, trivialFirst, trivialRest, Bench::loadAverage().constData());
    }
    std::printf("  first hover, median (worst): the program: first read showing it %s ms, stays %s ms (%zu of %d "
                "runs showed it)\n",
                summary(first).constData(), summary(rest).constData(), first.size(), runs());
    std::printf("                               trivial Qt client: %s ms, stays %s ms\n",
                summary(anchorFirst).constData(), summary(anchorRest).constData());
}

// ---- with 40,000 loaded

struct Loader {
    Display* display;
    Process& program;
    const Layout& layout;
    std::vector<quint64> buttonAtRest; // "Load earlier saves" as it shows at the end of the list
    int entries = 50;

    QRect below() const
    {
        // Below the button: the list's last padding, which the page's rows cover when it comes.
        return QRect(layout.rows.left(), layout.loadMore.bottom() + 3, layout.rows.width(),
                     layout.rows.bottom() - layout.loadMore.bottom() - 3);
    }

    // The wheel over the scroll bar until the button shows at the end of the list.
    void scrollToEnd()
    {
        program.point(layout.scrollBar.center());
        Watch button(program.window(), layout.loadMore);
        for (int attempt = 0; attempt < 40; ++attempt) {
            wheel(display, true, 90);
            untilStill(button, Clock::now(), 120, 120);
            if (buttonAtRest.empty()) {
                untilStill(button, Clock::now(), 600, 600);
                buttonAtRest = button.current();
                return;
            }
            if (button.current() == buttonAtRest)
                return;
        }
        qFatal("the list did not reach its end");
    }

    // Clicks the button; the milliseconds from the click to the first read in which the page's rows cover the
    // padding below it.
    double click()
    {
        program.point(layout.loadMore.center());
        sleepMs(80);
        const double ms = clickToChange(display, program, below(), 30000);
        if (ms < 0)
            qFatal("no page came at %d entries", entries);
        entries += 50;
        return ms;
    }
};

// A wheel notch every 10 ms for a second over `bar` of `process`'s window: each notch to the next drawing into the
// window. The worst of them is the longest the window went without a frame while a notch waited.
std::vector<double> stream(Display* display, Process& process, QRect bar, bool down)
{
    process.point(bar.center());
    Watch watch(process.window(), QRect());
    std::vector<Clock::time_point> sent;
    const Clock::time_point from = Clock::now();
    for (int i = 0; i < 100; ++i) {
        std::this_thread::sleep_until(from + std::chrono::milliseconds(10 * i));
        sent.push_back(Clock::now());
        wheel(display, down);
    }
    sleepMs(200);
    watch.stop();
    const std::vector<Clock::time_point> updates = watch.updates();
    std::vector<double> notches;
    for (const Clock::time_point notch : sent) {
        const auto next = std::upper_bound(updates.begin(), updates.end(), notch);
        notches.push_back(next == updates.end() ? 200 : msBetween(notch, *next));
    }
    return notches;
}

// A click on the trivial client's patch (its window active, the pointer resting on it) to the first read showing
// the patch's new shade.
double anchorClick(Display* display, Process& anchor, QRect patch)
{
    activate(display, anchor.window());
    anchor.point(patch.center());
    sleepMs(150);
    return clickToChange(display, anchor, patch, 5000);
}

// The keystrokes of typing kTyped and erasing it into the focused field of `process`, each timed on `area`.
struct Keystroke {
    const char* kind;
    double first, rest;
};

std::vector<Keystroke> typeAndErase(Display* display, Process& process, QRect area)
{
    std::vector<Keystroke> strokes;
    Watch watch(process.window(), area);
    untilStill(watch, Clock::now(), 400, 400);
    for (qsizetype i = 0; i < 2 * kTyped.size(); ++i) {
        const bool typing = i < kTyped.size();
        const Clock::time_point at = Clock::now();
        key(display, typing ? symbolOf(kTyped[i]) : XK_BackSpace);
        untilStill(watch, at, 400, 400, 20000);
        const auto [first, rest] = changeAndRest(watch, at);
        const char* kind = typing ? (i == 0 ? "first letter" : "next")
                                  : (i == 2 * kTyped.size() - 1 ? "erasing the last" : "erasing one");
        strokes.push_back({kind, first, rest});
    }
    return strokes;
}

// Five pastes of kPasted into the focused field of `process`, each timed on `area` and erased (all of it selected).
std::vector<Keystroke> pasteAndErase(Display* display, Process& process, QRect area)
{
    std::vector<Keystroke> pastes;
    Watch watch(process.window(), area);
    untilStill(watch, Clock::now(), 400, 400);
    for (int i = 0; i < 5; ++i) {
        const Clock::time_point at = Clock::now();
        chord(display, XK_Control_L, XK_v);
        untilStill(watch, at, 400, 400, 20000);
        const auto [first, rest] = changeAndRest(watch, at);
        pastes.push_back({"paste", first, rest});
        chord(display, XK_Control_L, XK_a);
        key(display, XK_BackSpace);
        untilStill(watch, Clock::now(), 400, 400, 20000);
    }
    return pastes;
}

// Each keystroke's first read, in milliseconds, in the order typed.
QByteArray inOrder(const std::vector<Keystroke>& strokes)
{
    QByteArray times;
    for (const Keystroke& stroke : strokes)
        times += QByteArray::number(stroke.first, 'f', 1) + ' ';
    return times;
}

void reportKeystrokes(const char* who, const std::vector<Keystroke>& strokes)
{
    std::map<QByteArray, std::vector<double>> firsts, rests;
    std::vector<double> all, allRest;
    int unchanged = 0;
    for (const Keystroke& s : strokes) {
        if (s.first < 0) {
            ++unchanged;
            continue;
        }
        firsts[s.kind].push_back(s.first);
        rests[s.kind].push_back(s.rest);
        all.push_back(s.first);
        allRest.push_back(s.rest);
    }
    std::printf("  %s: %zu keystrokes, first read showing it %s ms, stays %s ms; %d showed no change\n", who,
                strokes.size(), summary(all).constData(), summary(allRest).constData(), unchanged);
    for (const char* kind : {"first letter", "next", "erasing one", "erasing the last"})
        if (!firsts[kind].empty())
            std::printf("    %-16s first %s ms, stays %s ms\n", kind, summary(firsts[kind]).constData(),
                        summary(rests[kind]).constData());
}

void measureLoaded(Display* display, const Layout& layout)
{
    const int asked = qEnvironmentVariableIntValue("VK_BENCH_LOADED_ENTRIES");
    const int target = asked > 0 ? asked : 40000;
    constexpr int measuredPages = 40;
    pointAway(display);
    const auto program = startProgram(display, layout);
    Anchor anchor = startAnchor(display);
    activate(display, program->window());
    Loader loader{display, *program, layout, {}};
    const Clock::time_point from = Clock::now();
    std::printf("  loading to %d entries by the wheel and \"Load earlier saves\"; load %s\n", target,
                Bench::loadAverage().constData());
    while (loader.entries + 50 * measuredPages < target) {
        loader.scrollToEnd();
        loader.click();
        if (loader.entries % 5000 == 0)
            std::printf("    %d entries after %.0f s, load %s\n", loader.entries, msBetween(from, Clock::now()) / 1000,
                        Bench::loadAverage().constData());
    }
    std::vector<double> clicks, anchorClicks, notches, anchorNotches;
    for (int page = 0; page < measuredPages; ++page) {
        activate(display, program->window());
        loader.scrollToEnd();
        sleepMs(1000); // the page read ahead is in before the click
        clicks.push_back(loader.click());
        const std::vector<double> mine = stream(display, *program, layout.scrollBar, false);
        notches.insert(notches.end(), mine.begin(), mine.end());
        anchorClicks.push_back(anchorClick(display, *anchor.process, anchor.patch));
        const std::vector<double> trivial = stream(display, *anchor.process, anchor.scrollBar, page % 2 == 0);
        anchorNotches.insert(anchorNotches.end(), trivial.begin(), trivial.end());
        std::printf("    page to %d: click to its frame %6.1f ms, notches after it %s ms; "
                    "trivial client: click %.1f ms, notches %s ms\n",
                    loader.entries, clicks.back(), summary(mine).constData(), anchorClicks.back(),
                    summary(trivial).constData());
    }
    const auto over = [](const std::vector<double>& times) {
        return std::count_if(times.begin(), times.end(), [](double t) { return t > 16; });
    };
    std::printf("  %d pages landing up to %d entries, median (worst), load %s:\n", measuredPages, loader.entries,
                Bench::loadAverage().constData());
    std::printf("  the program:       click to the page's frame %s ms, %zd over 16 ms; a wheel notch in the second "
                "after, to the next frame %s ms, %zd of %zu over 16 ms\n",
                summary(clicks).constData(), over(clicks), summary(notches).constData(), over(notches),
                notches.size());
    std::printf("  trivial Qt client: click to its frame %s ms, %zd over 16 ms; a wheel notch over its list's scroll "
                "bar %s ms, %zd of %zu over 16 ms\n",
                summary(anchorClicks).constData(), over(anchorClicks), summary(anchorNotches).constData(),
                over(anchorNotches), anchorNotches.size());

    // The search, the pointer away from the list.
    pointAway(display);
    activate(display, program->window());
    {
        Watch watch(program->window(), layout.searchRows);
        chord(display, XK_Control_L, XK_f);
        untilStill(watch, Clock::now(), 1000, 1000);
    }
    std::vector<Keystroke> strokes, anchorStrokes;
    for (int round = 1; round <= 3; ++round) {
        activate(display, program->window());
        const std::vector<Keystroke> mine = typeAndErase(display, *program, layout.searchRows);
        strokes.insert(strokes.end(), mine.begin(), mine.end());
        activate(display, anchor.process->window());
        const std::vector<Keystroke> trivial = typeAndErase(display, *anchor.process, anchor.echo);
        anchorStrokes.insert(anchorStrokes.end(), trivial.begin(), trivial.end());
        std::printf("    round %d done, load %s; the program's keystrokes in order: %s\n", round,
                    Bench::loadAverage().constData(), inOrder(mine).constData());
    }
    std::printf("  typing \"%s\" and erasing it with %d entries loaded, three rounds, median (worst):\n",
                qPrintable(kTyped), loader.entries);
    reportKeystrokes("the program's list", strokes);
    reportKeystrokes("the trivial Qt client's echo", anchorStrokes);

    activate(display, program->window());
    const std::vector<Keystroke> pastes = pasteAndErase(display, *program, layout.searchRows);
    std::printf("    pastes done, load %s; the program's pastes in order: %s\n", Bench::loadAverage().constData(),
                inOrder(pastes).constData());
    activate(display, anchor.process->window());
    const std::vector<Keystroke> anchorPastes = pasteAndErase(display, *anchor.process, anchor.echo);
    std::printf("  pasting \"%s\", found nowhere, and erasing it, five times, median (worst):\n", qPrintable(kPasted));
    reportKeystrokes("the program's list", pastes);
    reportKeystrokes("the trivial Qt client's echo", anchorPastes);
}

int lenient(Display*, XErrorEvent*)
{
    // A window that went while it was read: the read is dropped.
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    return BenchWindow::runOnSessionBus(argc, argv, [](QApplication& app) {
        const QStringList chosen = app.arguments().mid(1);
        if (chosen.contains(QLatin1String("--anchor")))
            return anchorClient(app);
        XSetErrorHandler(lenient);
        const QString gitHistory = qEnvironmentVariable("VK_BENCH_GIT_HISTORY");
        const QString folder = gitHistory.isEmpty() ? BenchHistory::sharedClone() : gitHistory;
        std::printf("the timeline seen from outside the program, on %s; load at the start %s\n",
                    gitHistory.isEmpty() ? "the made-up history (set VK_BENCH_GIT_HISTORY for git's own)"
                                         : "git's own history",
                    Bench::loadAverage().constData());
        BenchWindow::registerHistory(folder);
        const Layout layout = layOut();
        Display* display = XOpenDisplay(nullptr);
        if (!display)
            qFatal("no X display");
        std::printf("  the X server's round trip: %.3f ms (median of 9)\n", roundTrip(display));
        if (chosen.isEmpty() || chosen.contains(QLatin1String("hover")))
            measureFirstHover(display, layout);
        if (chosen.contains(QLatin1String("loaded")) || (chosen.isEmpty() && qgetenv("VK_BENCH_LOADED") == "1"))
            measureLoaded(display, layout);
        else
            std::printf("  with 40,000 loaded: skipped (ask for \"loaded\", or set VK_BENCH_LOADED=1)\n");
        std::printf("  the X server's round trip at the end: %.3f ms; load at the end %s\n", roundTrip(display),
                    Bench::loadAverage().constData());
        XCloseDisplay(display);
        return 0;
    });
}
