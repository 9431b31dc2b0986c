// The project screen's timeline with 10,000 loaded entries, made up and (when VK_BENCH_GIT_HISTORY names a clone
// of it) git's own: handing the rows to the list (model reset and
// layout), a search keystroke (filter, lane layout, rows, repaint), painting one viewport, hovering a row; and
// the first page of a real repository: the engine's load beside what the timeline adds to show it.
// The first hover and the first search keystroke on a freshly shown timeline are measured apart, each in a
// process of its own (nothing warmed by what ran before). On an X display (bench/window-bench.sh) the timeline is
// a real window and paints through its own backing store; without one it runs offscreen.
#include "BenchSupport.h"
#include "design/AppContext.h"
#include "design/ApplicationLook.h"
#include "git/GitStatus.h"
#include "git/GitTimeline.h"
#include "screens/project/TimelineView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <qcoro/qcorotask.h>

namespace {

// `total` entries newest first: ideas of 12 snapshots every 200, some kept, auto-saves, bodies, and a tag every 500.
TimelineInputs makeInputs(int total)
{
    TimelineInputs in;
    QList<CommitEntry> oldest;
    const QDateTime start(QDate(2021, 1, 1), QTime(9, 0), Qt::UTC);
    QString mainTip;
    QString ideaTip;
    int ideaLeft = 0;
    int idea = 0;
    auto add = [&](const QString& message, QList<QString> parents) {
        CommitEntry e = Bench::madeUpEntry(int(oldest.size()), message, std::move(parents), start, 3600);
        e.filesChanged = int(oldest.size() % 7);
        if (oldest.size() % 5 == 0)
            e.body = QStringLiteral("Reworded the prices and fixed the footer on the contact page");
        oldest.append(e);
        return e.id;
    };
    mainTip = add(QStringLiteral("First snapshot"), {});
    while (oldest.size() < total) {
        const int n = int(oldest.size());
        if (ideaLeft == 0 && n % 200 == 0) {
            ideaTip = add(QStringLiteral("Started exploring: Idea %1").arg(idea), {mainTip});
            ideaLeft = 12;
            continue;
        }
        if (ideaLeft > 0 && n % 2 == 0) {
            if (--ideaLeft > 0) {
                ideaTip = add(QStringLiteral("Idea %1 step %2").arg(idea).arg(12 - ideaLeft), {ideaTip});
            } else {
                mainTip = add(QStringLiteral("Keep idea: Idea %1").arg(idea), {mainTip, ideaTip});
                ++idea;
            }
            continue;
        }
        if (n % 500 == 0)
            in.tags.append({QStringLiteral("v%1").arg(n), QStringLiteral("v%1").arg(n), Bench::madeUpHash(n), {}, {}});
        mainTip = add(n % 9 == 0 ? QStringLiteral("Auto-saved before switching") : QStringLiteral("Snapshot %1 of the shop").arg(n),
                      {mainTip});
    }
    in.branches = {{QStringLiteral("main"), mainTip}};
    for (auto it = oldest.crbegin(); it != oldest.crend(); ++it)
        in.commitLog.append(*it);
    in.currentBranch = QStringLiteral("main");
    in.hasMoreCommits = true;
    return in;
}

// The time the GUI thread spent working, so that a busy machine's waits for a core do not count.
struct CpuTimer {
    timespec begin{};
    void start() { clock_gettime(CLOCK_THREAD_CPUTIME_ID, &begin); }
};

double msSince(const CpuTimer& timer)
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec - timer.begin.tv_sec) * 1e3 + double(now.tv_nsec - timer.begin.tv_nsec) / 1e6;
}

bool onScreen()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// The viewport painted whole and for real: on the screen through the window's backing store; offscreen into an
// image, since the offscreen platform skips a repaint of a window nobody sees.
void paintViewport(TimelineView& view)
{
    QWidget* viewport = view.list()->viewport();
    if (onScreen()) {
        viewport->repaint();
        return;
    }
    static QImage frame;
    if (frame.size() != viewport->size())
        frame = QImage(viewport->size(), QImage::Format_ARGB32_Premultiplied);
    frame.fill(Qt::white);
    viewport->render(&frame);
}

// The next frame: on the screen what the window marked to be painted again, as the event loop paints it; offscreen
// the whole viewport.
void paintFrame(TimelineView& view)
{
    if (onScreen())
        QCoreApplication::sendPostedEvents(view.window(), QEvent::UpdateRequest);
    else
        paintViewport(view);
}

// The list laid out and its viewport painted, as the event loop would before the next frame.
void showFrame(TimelineView& view)
{
    view.list()->doItemsLayout();
    paintFrame(view);
}

constexpr int total = 10'000;

Project benchProject()
{
    Project project;
    project.path = QStringLiteral("/tmp");
    project.createdAt = QDateTime::currentDateTime();
    return project;
}

void showView(TimelineView& view)
{
    view.resize(1000, 800);
    view.show();
    // A window mapped while the window manager is still starting can stay unexposed: it is shown once more.
    for (int attempt = 0; onScreen() && !QTest::qWaitForWindowExposed(&view, 10000); ++attempt) {
        if (attempt == 2)
            qFatal("the timeline was not shown");
        view.hide();
        view.show();
    }
}

// The rows the timeline is measured on, and what is typed into its search.
struct History {
    QString name;
    TimelineInputs inputs;
    QString typed;
};

// The newest 10,000 entries of git's own history (a clone whose path VK_BENCH_GIT_HISTORY names), with its tags
// and branches, as the folder watcher hands them over.
TimelineInputs gitHistoryInputs(const QString& folder)
{
    TimelineInputs in;
    in.commitLog = QCoro::waitFor(GitService::commits(folder, total));
    in.tags = QCoro::waitFor(GitService::versionTags(folder));
    in.branches = QCoro::waitFor(GitService::branches(folder));
    in.currentBranch = QCoro::waitFor(GitService::currentBranch(folder));
    in.hasMoreCommits = true;
    if (in.commitLog.size() != total)
        qFatal("git's history in %s gave %lld entries", qPrintable(folder), qlonglong(in.commitLog.size()));
    return in;
}

// "made-up" or "git".
History historyNamed(const QString& which)
{
    if (which == QLatin1String("git"))
        return {QStringLiteral("git's own history"), gitHistoryInputs(qEnvironmentVariable("VK_BENCH_GIT_HISTORY")),
                QStringLiteral("merge br")};
    return {QStringLiteral("a made-up history"), makeInputs(total), QStringLiteral("shop 12")};
}

// A snapshot row in the middle of the viewport.
int middleRow(TimelineView& view)
{
    int row = view.list()->indexAt(QPoint(400, 300)).row();
    while (row < view.model()->rowCount() && view.model()->item(row).kind != TimelineItem::Kind::commit)
        ++row;
    return row;
}

// In a process of its own: the timeline of 10,000 entries shown, the event loop left to run as while a person
// looks at the rows, then the first hover ("hover") or the first search keystroke ("search"); prints its
// milliseconds of the GUI thread's time.
int firstTouch(const QString& what, const QString& which)
{
    const History history = historyNamed(which);
    AppContext context;
    TimelineView view(context, benchProject());
    showView(view);
    view.showInputs(history.inputs);
    showFrame(view);
    Bench::idle(400);
    CpuTimer timer;
    if (what == QLatin1String("hover")) {
        const int row = middleRow(view);
        timer.start();
        view.setHoveredRow(row);
        paintFrame(view);
    } else {
        view.setSearchOpen(true);
        showFrame(view);
        Bench::idle(100);
        timer.start();
        view.setSearchText(history.typed.left(1));
        showFrame(view);
    }
    std::printf("%.3f\n", msSince(timer));
    return 0;
}

// The first touch measured in `runs` fresh processes: median and worst.
void reportFirstTouch(const char* what, const QString& which, const char* label, int runs)
{
    QList<double> times;
    for (int i = 0; i < runs; ++i) {
        // A window the window manager did not expose in time is tried once more.
        bool ok = false;
        double ms = 0;
        for (int attempt = 0; attempt < 2 && !ok; ++attempt) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--first"), QString::fromLatin1(what), which});
            if (child.waitForFinished(120000) && child.exitCode() == 0)
                ms = QString::fromUtf8(child.readAllStandardOutput()).trimmed().toDouble(&ok);
        }
        if (!ok)
            qFatal("the first-touch run failed");
        times.append(ms);
    }
    std::sort(times.begin(), times.end());
    std::printf("%s: median %.2f ms, worst %.2f ms over %d fresh processes\n", label, times[times.size() / 2],
                times.back(), runs);
}

} // namespace

// The timeline measured on `history`'s rows in `view`: handing them over, searching, painting, hovering.
void measureRows(TimelineView& view, const History& history)
{
    const TimelineInputs& inputs = history.inputs;
    TimelineInputs none;
    const double resetMs = Bench::bestOf(5, [&] {
        view.showInputs(none);
        view.showInputs(inputs);
        showFrame(view);
    });
    std::printf("model reset with %d entries, laid out and painted: %.1f ms (%lld list rows)\n", total, resetMs,
                qlonglong(view.model()->rowCount()));
    // What follows is timed after the event loop has run as it does while a person looks at the rows.
    Bench::idle(400);

    // Typing letter by letter, then erasing it: the first letter starts the search, the next ones narrow
    // it, erasing widens it, and erasing the last letter clears it.
    view.setSearchOpen(true);
    const QString& typed = history.typed;
    struct Phase {
        const char* name;
        QList<double> times;
    };
    Phase starting{"starting", {}}, narrowing{"narrowing", {}}, widening{"widening", {}}, clearing{"clearing", {}};
    QList<double> keystrokes;
    const auto key = [&](const QString& text, Phase& phase) {
        CpuTimer timer;
        timer.start();
        view.setSearchText(text);
        showFrame(view);
        const double ms = msSince(timer);
        phase.times.append(ms);
        keystrokes.append(ms);
    };
    for (int round = 0; round < 3; ++round) {
        for (qsizetype i = 1; i <= typed.size(); ++i)
            key(typed.left(i), i == 1 ? starting : narrowing);
        for (qsizetype i = typed.size() - 1; i >= 0; --i)
            key(typed.left(i), i == 0 ? clearing : widening);
    }
    std::sort(keystrokes.begin(), keystrokes.end());
    std::printf("search keystroke, \"%s\" typed and erased (filter, layout, rows, repaint): median %.1f ms, worst %.1f ms "
                "over %lld keys\n",
                qPrintable(typed), keystrokes[keystrokes.size() / 2], keystrokes.back(), qlonglong(keystrokes.size()));
    for (Phase* phase : {&starting, &narrowing, &widening, &clearing}) {
        std::sort(phase->times.begin(), phase->times.end());
        std::printf("    %-9s median %.1f ms, worst %.1f ms\n", phase->name, phase->times[phase->times.size() / 2],
                    phase->times.back());
    }
    view.setSearchOpen(false);
    showFrame(view);

    QScrollBar* bar = view.list()->verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    showFrame(view);
    Bench::idle(400); // as a person looks at the rows before pointing at one
    QWidget* viewport = view.list()->viewport();
    QList<double> paints;
    for (int i = 0; i < 20; ++i) {
        CpuTimer timer;
        timer.start();
        paintViewport(view);
        paints.append(msSince(timer));
    }
    std::sort(paints.begin(), paints.end());
    std::printf("painting one viewport (%dx%d) in the middle of the history: median %.2f ms, worst %.2f ms\n",
                viewport->width(), viewport->height(), paints[paints.size() / 2], paints.back());

    // A row at the top of the screen (every row below it moves) or in the middle hovered, then left: each change of
    // the active row is a frame of its own.
    const int hoverRow = middleRow(view);
    int topRow = view.list()->indexAt(QPoint(400, 1)).row();
    while (view.model()->item(topRow).kind != TimelineItem::Kind::commit || view.model()->item(topRow).row().isTossedStub)
        ++topRow;
    QList<double> enters;
    QList<double> leaves;
    for (int i = 0; i < 20; ++i) {
        for (const int row : {i % 2 ? hoverRow : topRow, -1}) {
            CpuTimer timer;
            timer.start();
            // The timeline lays the list out itself before anything paints.
            view.setHoveredRow(row);
            paintFrame(view);
            (row < 0 ? leaves : enters).append(msSince(timer));
        }
    }
    for (QList<double>* times : {&enters, &leaves})
        std::sort(times->begin(), times->end());
    std::printf("hovering a row, top or middle (buttons, row heights, repaint): median %.2f ms, worst %.2f ms\n",
                enters[enters.size() / 2], enters.back());
    std::printf("leaving it (row heights, repaint): median %.2f ms, worst %.2f ms\n", leaves[leaves.size() / 2],
                leaves.back());
    // The pointer moving down the rows on screen and back up: each step leaves one snapshot row for the next.
    QList<int> shown;
    for (int row = view.list()->indexAt(QPoint(400, 1)).row(); row >= 0 && row < view.model()->rowCount(); ++row) {
        if (view.list()->visualRect(view.model()->index(row, 0)).bottom() >= viewport->height() - 60)
            break;
        if (view.model()->item(row).kind == TimelineItem::Kind::commit && !view.model()->item(row).row().isTossedStub)
            shown.append(row);
    }
    QList<double> moves;
    for (int round = 0; round < 2; ++round) {
        for (qsizetype i = 0; i < shown.size(); ++i) {
            CpuTimer timer;
            timer.start();
            view.setHoveredRow(shown[round == 0 ? i : shown.size() - 1 - i]);
            paintFrame(view);
            moves.append(msSince(timer));
        }
    }
    view.setHoveredRow(-1);
    paintFrame(view);
    std::sort(moves.begin(), moves.end());
    std::printf("pointer moving from row to row (each a hover): median %.2f ms, worst %.2f ms\n",
                moves[moves.size() / 2], moves.back());

}

int main(int argc, char** argv)
{
    const bool display = !qEnvironmentVariableIsEmpty("DISPLAY");
    qputenv("QT_QPA_PLATFORM", display ? "xcb" : "offscreen");
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QApplication app(argc, argv);
    applyApplicationLook(Look::light); // the style, fonts and palette the application paints with
    if (argc == 4 && QByteArray(argv[1]) == "--first")
        return firstTouch(QString::fromLatin1(argv[2]), QString::fromLatin1(argv[3]));
    std::printf("%s\n", display ? "in a window on the X display" : "offscreen (no X display)");
    AppContext context; // no watcher: the rows are handed over directly
    TimelineView view(context, benchProject());
    showView(view);
    QStringList histories{QStringLiteral("made-up")};
    if (!qEnvironmentVariableIsEmpty("VK_BENCH_GIT_HISTORY"))
        histories.append(QStringLiteral("git"));
    else
        std::printf("git's own history: skipped (set VK_BENCH_GIT_HISTORY to a clone of it)\n");
    for (const QString& which : histories) {
        const History history = historyNamed(which);
        std::printf("\n%s, %d entries\n", qPrintable(history.name), total);
        reportFirstTouch("hover", which, "first hover on a freshly shown timeline (buttons, row heights, repaint)", 9);
        reportFirstTouch("search", which, "first search keystroke after opening (filter, layout, rows, repaint)", 9);
        measureRows(view, history);
    }
    std::printf("\n");
    QScrollBar* bar = view.list()->verticalScrollBar();

    // "Load earlier saves" at 10,000 and 40,000 entries of a made-up history: the model, the rows and the frame for 50 more, as the
    // folder watcher announces them (rows inserted at the end), the list scrolled to the end. The timeline reads the
    // log from a list of its own here as it reads the watcher's, which grows by the page before it is told.
    QList<CommitEntry> log;
    for (const int loaded : {total, 4 * total}) {
        const TimelineInputs longer = makeInputs(loaded + 50);
        TimelineInputs shorter = longer;
        shorter.commitLog.clear();
        QList<double> pages;
        for (int i = 0; i < 5; ++i) {
            log = longer.commitLog.first(loaded);
            view.model()->followLog(&log);
            view.showInputs(shorter);
            showFrame(view);
            bar->setValue(bar->maximum());
            showFrame(view);
            log.append(longer.commitLog.sliced(loaded));
            CpuTimer timer;
            timer.start();
            view.model()->insertLogEntries(log, loaded, 50);
            showFrame(view);
            pages.append(msSince(timer));
        }
        std::sort(pages.begin(), pages.end());
        std::printf("appending a page of 50 to %d entries (model, rows, repaint): median %.1f ms, worst %.1f ms\n",
                    loaded, pages[pages.size() / 2], pages.back());
    }
    view.model()->followLog(nullptr);

    // The first page of a real repository of 10,000 snapshots.
    const TimelineInputs none;
    QTemporaryDir dir;
    Bench::git(dir.path(), {QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("main")});
    QByteArray stream;
    for (int i = 1; i <= total; ++i) {
        const QByteArray message = "Snapshot " + QByteArray::number(i);
        stream += "commit refs/heads/main\nmark :" + QByteArray::number(i) + "\ncommitter Sam <sam@example.com> "
            + QByteArray::number(1600000000 + i * 60) + " +0000\ndata " + QByteArray::number(message.size()) + "\n"
            + message + "\n";
        if (i > 1)
            stream += "from :" + QByteArray::number(i - 1) + "\n";
        stream += "M 644 inline file.txt\ndata " + QByteArray::number(QByteArray::number(i).size()) + "\n"
            + QByteArray::number(i) + "\n\n";
    }
    Bench::git(dir.path(), {QStringLiteral("fast-import"), QStringLiteral("--quiet")}, stream);
    QList<CommitEntry> page;
    const double engineMs = Bench::bestOf(5, [&] { page = QCoro::waitFor(GitService::commits(dir.path(), 50)); });
    TimelineInputs first;
    first.commitLog = page;
    first.currentBranch = QStringLiteral("main");
    first.hasMoreCommits = page.size() == 50;
    const double showMs = Bench::bestOf(5, [&] {
        view.showInputs(none);
        view.showInputs(first);
        showFrame(view);
    });
    std::printf("first page of 50 from a repository of %d: engine %.1f ms, timeline adds %.1f ms to show it\n", total,
                engineMs, showMs);
    return 0;
}
