// "What changed?" the way the sheet shows it: the working changes read (git, splitting, parsing), handed to the
// diff view, laid out and painted, and let go again; for an edit of 50,000 lines and a staged change of 24 MB.
// Each against git printing the same change in the same run, medians of several runs; and the longest the window's
// thread was busy with one event meanwhile, in processor time and in wall time (the wall time also counts the
// waits for a core on a loaded machine).
#include "BenchSupport.h"
#include "design/ApplicationLook.h"
#include "design/DiffContentView.h"
#include "design/DiffLineModel.h"
#include "git/GitDiff.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QListView>
#include <QTemporaryDir>
#include <QThread>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr int kRepeats = 7;

double threadCpuMillis()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Times every event the window's thread handles (the outermost ones: a nested loop counts once).
class TimedApplication : public QApplication {
public:
    using QApplication::QApplication;

    double longestCpu = 0;
    double longestWall = 0;
    bool timing = false;

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (!timing || m_depth > 0)
            return QApplication::notify(receiver, event);
        ++m_depth;
        const double cpu = threadCpuMillis();
        QElapsedTimer wall;
        wall.start();
        const bool done = QApplication::notify(receiver, event);
        longestWall = std::max(longestWall, wall.nsecsElapsed() / 1e6);
        longestCpu = std::max(longestCpu, threadCpuMillis() - cpu);
        --m_depth;
        return done;
    }

private:
    int m_depth = 0;
};

void writeLines(const QString& path, const char* word, int count, int width)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        std::abort();
    QByteArray text;
    text.reserve(qsizetype(count) * (width + 40));
    for (int i = 0; i < count; ++i)
        text += QByteArray(word) + ' ' + QByteArray::number(i) + " \xc3\xa9l\xc3\xa9ment " + QByteArray(width, char('a' + i % 26))
            + ";\n";
    file.write(text);
}

double cpuMillis(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

struct Times {
    std::vector<double> git, read, view, freeing, gitCpu, ownCpu, childCpu;
    double longestCpu = 0;
    double longestWall = 0;
};

void runCase(TimedApplication& app, const char* what, const QString& folder, const QStringList& bare)
{
    Times t;
    qsizetype lineCount = 0;
    for (int run = 0; run <= kRepeats; ++run) {
        double children = cpuMillis(RUSAGE_CHILDREN);
        const double gitMs = Bench::runBare(folder, bare);
        const double gitCpu = cpuMillis(RUSAGE_CHILDREN) - children;
        app.timing = true;
        children = cpuMillis(RUSAGE_CHILDREN);
        const double own = cpuMillis(RUSAGE_SELF);
        QElapsedTimer timer;
        timer.start();
        GitService::ChangedLines changes = QCoro::waitFor(GitService::workingChanges(folder));
        const double readMs = timer.nsecsElapsed() / 1e6;
        const double ownCpu = cpuMillis(RUSAGE_SELF) - own;
        const double childCpu = cpuMillis(RUSAGE_CHILDREN) - children;
        lineCount = changes.total;
        double viewMs = 0;
        double freeMs = 0;
        {
            DiffContentView view;
            view.resize(544, 380);
            timer.restart();
            view.setLines(std::move(changes.lines), changes.total);
            view.show();
            view.list()->viewport()->repaint();
            QImage first = view.grab().toImage();
            // The batched layout of the rows ends in later turns of the event loop.
            Bench::waitFor([] { return false; }, 300, 5);
            viewMs = timer.nsecsElapsed() / 1e6 - 300;
            if (first.isNull())
                std::abort();
            timer.restart();
        }
        freeMs = timer.nsecsElapsed() / 1e6;
        Bench::waitFor([] { return false; }, 100, 5); // freeing elsewhere ends within the run
        app.timing = false;
        if (run == 0)
            continue; // warm-up
        t.git.push_back(gitMs);
        t.read.push_back(readMs);
        t.view.push_back(viewMs);
        t.freeing.push_back(freeMs);
        t.gitCpu.push_back(gitCpu);
        t.ownCpu.push_back(ownCpu);
        t.childCpu.push_back(childCpu);
    }
    const double gitMs = Bench::median(t.git);
    const double readMs = Bench::median(t.read);
    std::printf("%s: %lld lines (the view shows %d)\n", what, static_cast<long long>(lineCount),
                DiffLineModel::rowCap);
    std::printf("  git %-28s %8.1f ms\n", qPrintable(bare.join(u' ')), gitMs);
    std::printf("  changes read (workingChanges)     %8.1f ms   ratio %5.2f   target: 1.3x\n", readMs, readMs / gitMs);
    std::printf("  processor time: git alone %.1f ms; reading: its git runs %.1f ms, this process %.1f ms\n",
                Bench::median(t.gitCpu), Bench::median(t.childCpu), Bench::median(t.ownCpu));
    std::printf("  handed to the view, painted       %8.1f ms\n", Bench::median(t.view));
    std::printf("  view closed, lines let go         %8.1f ms\n", Bench::median(t.freeing));
    std::printf("  longest event on the window's thread: %.1f ms of processor time, %.1f ms wall   target: 50 ms\n",
                app.longestCpu, app.longestWall);
    app.longestCpu = 0;
    app.longestWall = 0;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TimedApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    applyApplicationLook(Look::light);
    Bench::TemporaryHome home;
    QTemporaryDir dir;
    const QString folder = dir.path();
    Bench::git(folder, {"init", "-q", "-b", "main"});
    Bench::git(folder, {"config", "user.name", "Bench"});
    Bench::git(folder, {"config", "user.email", "bench@example.invalid"});
    writeLines(folder + QStringLiteral("/big.txt"), "before", 25'000, 20);
    Bench::git(folder, {"add", "."});
    Bench::git(folder, {"commit", "-qm", "Start"});

    // Every line of a file replaced, not staged.
    writeLines(folder + QStringLiteral("/big.txt"), "after", 25'000, 20);
    runCase(app, "edit of 50,000 lines", folder, {QStringLiteral("diff")});
    Bench::git(folder, {"checkout", "-q", "--", "big.txt"});

    // A new file of 24 MB, staged.
    writeLines(folder + QStringLiteral("/data.txt"), "row", 400'000, 40);
    Bench::git(folder, {"add", "data.txt"});
    // As the open project's upkeep leaves the index: refreshed a second later, so that no entry is racily clean and
    // git's unstaged diff need not read the 24 MB again.
    QThread::msleep(1100);
    Bench::git(folder, {"update-index", "-q", "--refresh"});
    runCase(app, "staged change of 24 MB", folder, {QStringLiteral("diff"), QStringLiteral("--cached")});
    return 0;
}
