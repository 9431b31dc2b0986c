// What a person sees after clicking in the real window (run it with bench/window-bench.sh): the window is read from
// the X server every few milliseconds on a thread of its own. The clicks are real ones: the X server moves the
// pointer and presses and releases the button (XTest), so the measures include the server's delivery.
// - A click on a project, measured from the click: the first frame that differs from the one before it, and the
//   first frame from which the timeline's rows stay as they finally are (drawn, in place, the screen's entrance
//   over); beside them, in the same run, git printing the same first page. Histories: the made-up 100,000 commits,
//   and git's own history (a clone with a working tree, its path in VK_BENCH_GIT_HISTORY; skipped when unset).
// - "Load earlier saves" with 40,000 entries of git's own history loaded (VK_BENCH_PAGE_AT sets another number),
//   the list at its end: the first frame that changes, and the frame from which the list stays as it ends (the new
//   rows drawn); beside them git printing the same page (--skip) in the same run.
// Arguments name the parts to run ("git", "made-up", "page"); without any, all.
#include "BenchHistory.h"
#include "BenchSupport.h"
#include "BenchWindow.h"
#include "design/Motion.h"
#include "git/GitTimeline.h"
#include "projects/ProjectStore.h"
#include "screens/project/TimelineView.h"

#include <QAbstractButton>
#include <QScrollBar>
#include <QTest>
#include <X11/extensions/XTest.h>
#include <cstdio>
// X11's macros after every Qt header.
#include "BenchCapture.h"

namespace {

constexpr int kRuns = 5;
using BenchCapture::Capture;
using BenchCapture::changeAndRest;
using BenchCapture::Clock;
using BenchCapture::Frame;
using BenchCapture::msBetween;

double worst(const std::vector<double>& times)
{
    return *std::max_element(times.begin(), times.end());
}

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
    // The sidebar is left of the content: a change anywhere counts.
    seen.firstChange = changeAndRest(frames, clicked, 0, main->height() - 1).first;
    if (!rows.isEmpty())
        seen.rowsDrawn = changeAndRest(frames, clicked, rows.top(), rows.bottom()).second;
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
    std::printf("  %-34s (%d commits) first changed frame %6.1f ms (worst %.1f; target 16)  rows drawn %6.1f ms (worst "
                "%.1f; target %.0f: the screen's entrance %d ms or git's page %.1f ms + 30); the press reached the "
                "window after %.1f ms\n",
                what, commits, Bench::median(changes), worst(changes), Bench::median(drawn), worst(drawn), target,
                Motion::screen.durationMs(), page, Bench::median(arrivals));
}

// "Load earlier saves" clicked with about `loaded` entries of the history in `folder` loaded: the list is scrolled to
// its end and clicked 300 ms later.
void measurePages(const QString& folder, int loaded)
{
    QUuid id;
    {
        ProjectStore store;
        for (const Project& project : store.projects())
            store.removeProject(project.id);
        id = store.addProject(QStringLiteral("History"), folder).id;
    }
    BenchWindow::Window window;
    QWidget* main = window.shell.mainWindow();
    QTest::qWait(1500);
    QTest::mouseClick(window.projectItem(id), Qt::LeftButton);
    window.waitForWatcher(5);
    FolderWatcher* watcher = window.watcher();
    auto* timeline = main->findChild<TimelineView*>();
    if (!timeline)
        qFatal("no timeline");
    QElapsedTimer loading;
    loading.start();
    while (watcher->commitLog().size() < loaded && watcher->hasMoreCommits()) {
        const qsizetype before = watcher->commitLog().size();
        watcher->loadMoreCommits();
        Bench::waitFor([&] { return watcher->commitLog().size() > before || !watcher->hasMoreCommits(); }, 120000, 1);
    }
    std::printf("  loaded %lld entries page by page in %.1f s\n", qlonglong(watcher->commitLog().size()),
                loading.elapsed() / 1000.0);
    window.waitForWatcher(5);

    Display* display = XOpenDisplay(nullptr);
    if (!display)
        qFatal("no X display for the click");
    std::vector<double> shown, rested, inProcess, pages;
    for (int run = 0; run <= kRuns; ++run) {
        QTest::qWait(500);
        // git's page first, with nothing else running.
        const qsizetype entries = watcher->commitLog().size();
        const double gitMs = Bench::runBare(folder, GitService::commitsArguments(FolderWatcher::pageSize, int(entries)));
        QTest::qWait(100);
        // As a person meets it: the list is a page above the button (where the last page left it), is scrolled to
        // the end in one go, and the click comes a human beat (300 ms) later.
        QScrollBar* bar = timeline->list()->verticalScrollBar();
        const bool readBefore = watcher->hasPageReadAhead();
        QElapsedTimer beat;
        beat.start();
        bar->setValue(bar->maximum());
        QTest::qWait(1);
        auto* button = main->findChild<QAbstractButton*>(QStringLiteral("loadEarlierSaves"));
        if (!button || !button->isVisible())
            qFatal("no \"Load earlier saves\" on screen");
        const QPoint on = button->mapToGlobal(button->rect().center());
        // Away from the list afterwards, so that no row the page brings under the pointer is hovered.
        const QPoint away = main->mapToGlobal(QPoint(main->width() / 2, 4));
        XTestFakeMotionEvent(display, DefaultScreen(display), on.x(), on.y(), CurrentTime);
        XSync(display, False);
        Bench::waitFor([&] { return button->underMouse(); }, 5000, 5);

        const QRect list(timeline->list()->viewport()->mapTo(main, QPoint(0, 0)), timeline->list()->viewport()->size());
        Capture capture(main->winId(), 0, main->width(), main->height());
        Bench::waitFor([&] { return capture.reads() >= 5; }, 5000, 1);
        Clock::time_point inserted{};
        const QMetaObject::Connection rows = QObject::connect(
            timeline->model(), &QAbstractItemModel::rowsInserted, [&] {
                if (inserted == Clock::time_point{})
                    inserted = Clock::now();
            });
        // The rest of the beat (the capture above took part of it), noting when the page read ahead is there.
        qint64 readyMs = watcher->hasPageReadAhead() ? beat.elapsed() : -1;
        while (beat.elapsed() < 300) {
            QTest::qWait(1);
            if (readyMs < 0 && watcher->hasPageReadAhead())
                readyMs = beat.elapsed();
        }
        const bool readAhead = watcher->hasPageReadAhead();
        const qint64 beatMs = beat.elapsed();
        bool clickedThere = false;
        const QMetaObject::Connection click
            = QObject::connect(button, &QAbstractButton::clicked, [&] { clickedThere = true; });
        const Clock::time_point clicked = Clock::now();
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        XFlush(display);
        // Once the release is in (the button clicks on it), the pointer leaves the list.
        Bench::waitFor([&] { return clickedThere; }, 5000, 1);
        QObject::disconnect(click);
        XTestFakeMotionEvent(display, DefaultScreen(display), away.x(), away.y(), CurrentTime);
        XFlush(display);
        Bench::waitFor([&] { return watcher->commitLog().size() > entries; }, 60000, 1);
        QTest::qWait(700);
        capture.stop();
        QObject::disconnect(rows);
        if (watcher->commitLog().size() <= entries)
            qFatal("no page came");
        const auto [change, rest] = changeAndRest(capture.frames(), clicked, list.top(), list.bottom());
        if (run == 0)
            continue; // warm-up
        shown.push_back(change);
        rested.push_back(rest);
        inProcess.push_back(msBetween(clicked, inserted));
        pages.push_back(gitMs);
        std::printf("    run %d at %lld entries: rows in the list %6.1f ms, first changed frame %6.1f ms, list at rest "
                    "%6.1f ms; git's page %6.1f ms; clicked %lld ms after the scroll, the page read ahead before the scroll: %s, by the click: %s (after %lld ms)\n",
                    run, qlonglong(entries), inProcess.back(), change, rest, gitMs, qlonglong(beatMs),
                    readBefore ? "yes" : "no", readAhead ? "yes" : "no", qlonglong(readyMs));
    }
    XCloseDisplay(display);
    // The rows are on screen once the list is as it stays (a first change can be something else, such as the button
    // losing the pointer).
    std::printf("  \"Load earlier saves\" at %d entries: the rows on screen after %.1f ms (worst %.1f; target 60), the "
                "first change after %.1f ms; in the list (in process) after %.1f ms; git's page (--skip) %.1f ms\n",
                loaded, Bench::median(rested), worst(rested), Bench::median(shown), Bench::median(inProcess),
                Bench::median(pages));
}

} // namespace

int main(int argc, char** argv)
{
    return BenchWindow::run(argc, argv, [](QApplication& app) {
        const QStringList chosen = app.arguments().mid(1);
        const auto wanted = [&](const char* name) { return chosen.isEmpty() || chosen.contains(QLatin1String(name)); };
        std::printf("a click on a project in the real window, read from the screen; median of %d\n", kRuns);
        const QString gitHistory = qEnvironmentVariable("VK_BENCH_GIT_HISTORY");
        if (wanted("git")) {
            if (gitHistory.isEmpty())
                std::printf("  git's own history: skipped (set VK_BENCH_GIT_HISTORY to a clone with a working tree)\n");
            else
                measure("git's history", gitHistory);
        }
        if (wanted("made-up"))
            measure("made-up history", BenchHistory::sharedClone());
        if (wanted("page")) {
            if (gitHistory.isEmpty())
                std::printf("  a page of earlier saves: skipped (set VK_BENCH_GIT_HISTORY to a clone of git's history)\n");
            else
                measurePages(gitHistory, qEnvironmentVariableIntValue("VK_BENCH_PAGE_AT") > 0 ? qEnvironmentVariableIntValue("VK_BENCH_PAGE_AT") : 40000);
        }
        return 0;
    });
}
