// The memory the project screen's timeline keeps per loaded entry, and a search keystroke with 40,000 entries
// loaded, on git's own history (a clone whose path VK_BENCH_GIT_HISTORY names; a made-up history without it). The
// entries are handed to the timeline a page of 50 at a time, as the folder watcher adds them while the list is
// scrolled down, and the event loop runs between pages as it does in the program.
//
// Beside them, in the same run, the anchors: the text the entries hold (their strings' characters) and the heap
// the log itself takes, which the timeline does not change; and a plain case-insensitive scan of the loaded
// messages for the typed text, a fixed piece of work that tells how fast the machine is at the time.
#include "BenchSupport.h"
#include "design/AppContext.h"
#include "design/ApplicationLook.h"
#include "git/GitTimeline.h"
#include "screens/project/TimelineView.h"

#include <QApplication>
#include <QFile>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <malloc.h>
#include <qcoro/qcorotask.h>
#include <unistd.h>

namespace {

constexpr int pageSize = 50; // as the folder watcher reads them

// Bytes of the heap in use.
double heapBytes()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd);
}

// The resident memory of the process, in bytes.
double residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(::sysconf(_SC_PAGESIZE)) : 0;
}

// The characters of every string an entry holds, in bytes.
double textBytes(const CommitEntry& e)
{
    qsizetype chars = e.id.size() + e.fullHash.size() + e.message.size() + e.authorName.size();
    chars += e.body ? e.body->size() : 0;
    chars += e.branchName ? e.branchName->size() : 0;
    for (const QString& p : e.parentHashes)
        chars += p.size();
    for (const QString& p : e.parentFullHashes)
        chars += p.size();
    return double(chars) * 2;
}

// Milliseconds on `clock`: the GUI thread's processor time unless another clock is named.
struct CpuTimer {
    clockid_t clock = CLOCK_THREAD_CPUTIME_ID;
    timespec begin{};
    void start() { clock_gettime(clock, &begin); }
    double ms() const
    {
        timespec now{};
        clock_gettime(clock, &now);
        return double(now.tv_sec - begin.tv_sec) * 1e3 + double(now.tv_nsec - begin.tv_nsec) / 1e6;
    }
};

bool onScreen()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// The list laid out and its viewport painted, as the event loop would before the next frame.
void showFrame(TimelineView& view)
{
    view.list()->doItemsLayout();
    QWidget* viewport = view.list()->viewport();
    if (onScreen()) {
        QCoreApplication::sendPostedEvents(view.window(), QEvent::UpdateRequest);
        return;
    }
    static QImage frame;
    if (frame.size() != viewport->size())
        frame = QImage(viewport->size(), QImage::Format_ARGB32_Premultiplied);
    frame.fill(Qt::white);
    viewport->render(&frame);
}

// `total` made-up entries newest first, with a merge in every ten.
QList<CommitEntry> madeUpLog(int total)
{
    QList<CommitEntry> oldest;
    const QDateTime start(QDate(2015, 1, 1), QTime(9, 0), Qt::UTC);
    for (int n = 0; n < total; ++n) {
        QList<QString> parents;
        if (n > 0)
            parents.append(Bench::madeUpHash(n - 1));
        if (n > 10 && n % 10 == 0)
            parents.append(Bench::madeUpHash(n - 7));
        CommitEntry e = Bench::madeUpEntry(n, QStringLiteral("Merge branch 'topic %1' of the shop").arg(n),
                                           std::move(parents), start, 600);
        if (n % 3 == 0)
            e.body = QStringLiteral("Signed-off-by: Sam Example <sam@example.com>\n\nReworded the prices %1").arg(n);
        oldest.append(e);
    }
    std::reverse(oldest.begin(), oldest.end());
    return oldest;
}

// Typing `typed` letter by letter and erasing it, three times: the worst and the median keystroke (filter, lane
// layout, rows, repaint), in milliseconds on the clock (a long search shares its work with helper threads); and the
// worst of each kind of keystroke (the first letter, the next ones, erasing one, erasing the last), printed. After
// each keystroke the event loop runs until it has nothing left to do (two turns in a row under 0.1 ms), as between
// the keys a person types: the worst of those turns (with the repaint when the rows changed) is printed too.
std::pair<double, double> keystrokes(TimelineView& view, const QString& typed)
{
    view.setSearchOpen(true);
    showFrame(view);
    Bench::idle(200);
    QList<double> times;
    double worst[4] = {};
    double worstTurn = 0;
    int mostTurns = 0;
    bool rebuilt = false;
    const QMetaObject::Connection watching =
        QObject::connect(view.model(), &TimelineModel::rebuilt, [&] { rebuilt = true; });
    const auto key = [&](const QString& text, int kind) {
        CpuTimer timer{CLOCK_MONOTONIC}; // on the clock: a long search shares its work with helper threads
        timer.start();
        view.setSearchText(text);
        showFrame(view);
        times.append(timer.ms());
        worst[kind] = std::max(worst[kind], times.last());
        int turns = 0;
        for (int quiet = 0; quiet < 2 && turns < 200; ++turns) {
            rebuilt = false;
            timer.start();
            QCoreApplication::processEvents();
            if (rebuilt)
                showFrame(view);
            const double turn = timer.ms();
            worstTurn = std::max(worstTurn, turn);
            quiet = turn < 0.1 ? quiet + 1 : 0;
        }
        mostTurns = std::max(mostTurns, turns);
    };
    for (int round = 0; round < 3; ++round) {
        for (qsizetype i = 1; i <= typed.size(); ++i)
            key(typed.left(i), i == 1 ? 0 : 1);
        for (qsizetype i = typed.size() - 1; i >= 0; --i)
            key(typed.left(i), i == 0 ? 3 : 2);
    }
    QObject::disconnect(watching);
    view.setSearchOpen(false);
    showFrame(view);
    std::printf("        worst starting %.1f ms, narrowing %.1f ms, widening %.1f ms, clearing %.1f ms\n", worst[0],
                worst[1], worst[2], worst[3]);
    std::printf("        turns of the event loop after a keystroke: worst %.1f ms, at most %d turns\n", worstTurn,
                mostTurns);
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.back()};
}

// The anchor: each prefix of `typed` looked for in every loaded message and body with QString::contains ignoring
// case, as often as the keystrokes above; the worst pass in milliseconds.
double anchorScan(const QList<CommitEntry>& log, const QString& typed)
{
    double worst = 0;
    int found = 0;
    for (int round = 0; round < 3; ++round) {
        for (qsizetype i = 1; i <= typed.size(); ++i) {
            CpuTimer timer;
            timer.start();
            const QString needle = typed.left(i);
            for (const CommitEntry& e : log)
                found += e.message.contains(needle, Qt::CaseInsensitive)
                    || (e.body && e.body->contains(needle, Qt::CaseInsensitive));
            worst = std::max(worst, timer.ms());
        }
    }
    if (found < 0)
        std::printf("%d\n", found);
    return worst;
}

} // namespace

int main(int argc, char** argv)
{
    const bool display = !qEnvironmentVariableIsEmpty("DISPLAY");
    qputenv("QT_QPA_PLATFORM", display ? "xcb" : "offscreen");
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QApplication app(argc, argv);
    applyApplicationLook(Look::light);
    std::printf("%s\n", display ? "in a window on the X display" : "offscreen (no X display)");
    const QString folder = qEnvironmentVariable("VK_BENCH_GIT_HISTORY");
    const QString typed = QStringLiteral("merge br");

    malloc_trim(0);
    const double heapStart = heapBytes();
    QList<CommitEntry> all =
        folder.isEmpty() ? madeUpLog(82'000) : QCoro::waitFor(GitService::commits(folder, 1'000'000));
    const double logHeap = heapBytes() - heapStart;
    double text = 0;
    for (const CommitEntry& e : all)
        text += textBytes(e);
    const qsizetype total = all.size();
    std::printf("%s, %lld entries: their text %.0f bytes an entry; the log as read %.0f bytes an entry (anchor)\n",
                folder.isEmpty() ? "a made-up history" : "git's own history", qlonglong(total), text / double(total),
                logHeap / double(total));

    AppContext context; // no watcher: the pages are handed over as the watcher announces them
    Project project;
    project.path = QStringLiteral("/tmp");
    project.createdAt = QDateTime::currentDateTime();
    TimelineView view(context, project);
    view.resize(1000, 800);
    view.show();
    if (onScreen() && !QTest::qWaitForWindowExposed(&view, 10000))
        qFatal("the timeline was not shown");
    Bench::idle(200);
    malloc_trim(0);
    const double heapEmpty = heapBytes();

    // The watcher's own log grows page by page; the timeline reads it in place, as it reads the watcher's, and
    // follows it row by row, scrolled to its end.
    QList<CommitEntry> log = all.mid(0, pageSize);
    view.model()->followLog(&log);
    TimelineInputs first;
    first.currentBranch = QStringLiteral("master");
    first.branches = {{QStringLiteral("master"), log.first().id}};
    first.hasMoreCommits = true;
    view.showInputs(first);
    showFrame(view);
    QScrollBar* bar = view.list()->verticalScrollBar();
    struct Mark {
        qsizetype loaded;
        double heap;
        double resident;
    };
    QList<Mark> marks;
    const QList<qsizetype> checkpoints{10'000, 20'000, 40'000, total};
    double keyMedian = 0;
    double keyWorst = 0;
    double anchorWorst = 0;
    QList<double> pages;
    QList<std::pair<double, qsizetype>> worstPages; // the time of each page, with the entries loaded after it
    QList<std::pair<double, qsizetype>> turns;      // the turn of the event loop after each page, likewise
    while (log.size() < total) {
        const qsizetype from = log.size();
        const qsizetype count = std::min<qsizetype>(pageSize, total - from);
        log.append(all.mid(from, count));
        CpuTimer timer;
        timer.start();
        view.model()->insertLogEntries(log, int(from), int(count));
        bar->setValue(bar->maximum());
        showFrame(view);
        pages.append(timer.ms());
        worstPages.append({pages.last(), log.size()});
        timer.start();
        QCoreApplication::processEvents(); // what the timeline prepares between pages
        turns.append({timer.ms(), log.size()});
        if (!checkpoints.contains(log.size()))
            continue;
        Bench::idle(600); // as a person looks at the rows: what the first touch needs is made meanwhile
        marks.append({log.size(), heapBytes() - heapEmpty, residentBytes()});
        std::printf("%6lld entries loaded: heap %.1f MB besides the entries as read, resident %.1f MB\n",
                    qlonglong(log.size()), marks.last().heap / 1e6, marks.last().resident / 1e6);
        if (log.size() == 40'000) {
            // With the list scrolled to its end, where the pages came in, and then at its top.
            for (const bool top : {false, true}) {
                if (top) {
                    bar->setValue(0);
                    showFrame(view);
                }
                std::tie(keyMedian, keyWorst) = keystrokes(view, typed);
                anchorWorst = anchorScan(log, typed);
                std::printf("        search keystroke %s, \"%s\" typed and erased 3 times (filter, layout, rows, "
                            "repaint): median %.1f ms, worst %.1f ms; anchor (QString::contains over the messages "
                            "and bodies) worst %.1f ms\n",
                            top ? "at the top" : "scrolled to the end", qPrintable(typed), keyMedian, keyWorst,
                            anchorWorst);
            }
            bar->setValue(bar->maximum());
            showFrame(view);
        }
    }
    // With everything loaded, at the top, a search pasted whole that nothing matches: every entry is read in the
    // keystroke's turn (the rows shown at once wait for matches that never come).
    bar->setValue(0);
    view.setSearchOpen(true);
    showFrame(view);
    Bench::idle(200);
    QList<double> pasted;
    for (int i = 0; i < 5; ++i) {
        CpuTimer timer{CLOCK_MONOTONIC};
        timer.start();
        view.setSearchText(QStringLiteral("note the ants"));
        showFrame(view);
        pasted.append(timer.ms());
        view.setSearchText(QString());
        showFrame(view);
        Bench::idle(100);
    }
    view.setSearchOpen(false);
    std::sort(pasted.begin(), pasted.end());
    std::printf("a search found nowhere pasted at the top with %lld loaded: median %.1f ms, worst %.1f ms\n",
                qlonglong(log.size()), pasted[pasted.size() / 2], pasted.back());
    std::sort(pages.begin(), pages.end());
    const Mark& low = marks.first();
    const Mark& high = marks.last();
    const double perEntry = (high.heap - low.heap) / double(high.loaded - low.loaded);
    const double logPerEntry = logHeap / double(total);
    std::printf("per entry from %lld to %lld loaded: the watcher's list and the timeline %.0f bytes of heap, with the "
                "entries as read %.0f; resident %.0f bytes (the whole process); the text %.0f bytes\n",
                qlonglong(low.loaded), qlonglong(high.loaded), perEntry, perEntry + logPerEntry,
                (high.resident - low.resident) / double(high.loaded - low.loaded), text / double(total));
    std::printf("a page of %d appended (model, rows, repaint): median %.1f ms, worst %.1f ms\n", pageSize,
                pages[pages.size() / 2], pages.back());
    for (auto [name, times] : {std::pair{"pages", worstPages}, std::pair{"turns after a page", turns}}) {
        std::sort(times.begin(), times.end(), std::greater<>());
        std::printf("        the worst %s:", name);
        for (qsizetype i = 0; i < std::min<qsizetype>(5, times.size()); ++i)
            std::printf(" %.1f ms at %lld,", times[i].first, qlonglong(times[i].second));
        std::printf("\n");
    }
    return 0;
}
