// The program idling in its real window on an X display (run it with bench/window-bench.sh): processor time over
// 60 s with 50 unchanged projects registered (the menu-bar poller running), then again with the 100,000-commit
// history added and open. Prints where the time went: per thread of this process, and the git processes started
// (counted from git's trace), by command.
#include "BenchHistory.h"
#include "BenchProjects.h"
#include "BenchSupport.h"
#include "BenchWindow.h"
#include "projects/ProjectStore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <cstdio>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kProjects = 50;
constexpr int kFilesPerProject = 300;
constexpr int kWindowSeconds = 60;
constexpr int kSettleSeconds = 15;

// Processor time of each thread of this process by its name, in milliseconds.
QMap<QString, double> threadMillis()
{
    QMap<QString, double> byName;
    const double tick = 1000.0 / double(sysconf(_SC_CLK_TCK));
    for (const QString& tid : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(tid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const qsizetype open = line.indexOf('(');
        const qsizetype close = line.lastIndexOf(')');
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (open < 0 || close < 0 || fields.size() < 13)
            continue;
        // After the name: state is field 0, utime 11, stime 12.
        byName[QString::fromUtf8(line.mid(open + 1, close - open - 1))] +=
            (fields[11].toDouble() + fields[12].toDouble()) * tick;
    }
    return byName;
}

// The git commands in the trace file from `offset` on, counted by their first word after "git".
QMap<QString, int> gitRuns(const QString& trace, qint64 offset)
{
    QMap<QString, int> counts;
    QFile file(trace);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(offset))
        return counts;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const qsizetype at = line.indexOf("trace: built-in: git ");
        if (at < 0)
            continue;
        QList<QByteArray> words = line.mid(at + 21).split(' ');
        // Skip the options before the command ("-c name=value", "--no-optional-locks").
        qsizetype i = 0;
        while (i < words.size() && (words[i].startsWith('-') || (i > 0 && words[i - 1] == "-c")))
            ++i;
        counts[QString::fromUtf8(i < words.size() ? words[i] : "?").remove(u'\'')] += 1;
    }
    return counts;
}

void idleWindow(const char* what, const QString& trace)
{
    const qint64 offset = QFileInfo(trace).size();
    const double selfBefore = Bench::cpuMillis(RUSAGE_SELF);
    const double childrenBefore = Bench::cpuMillis(RUSAGE_CHILDREN);
    const QMap<QString, double> threadsBefore = threadMillis();
    QElapsedTimer clock;
    clock.start();
    Bench::idle(kWindowSeconds * 1000);
    const double wall = clock.nsecsElapsed() / 1e6;
    const double self = Bench::cpuMillis(RUSAGE_SELF) - selfBefore;
    const double children = Bench::cpuMillis(RUSAGE_CHILDREN) - childrenBefore;
    std::printf("  %-40s %.1f s: %.0f ms of processor time, %.2f %% of one core (this process %.0f ms, git %.0f ms)"
                "   target: under 2 %%\n",
                what, wall / 1e3, self + children, 100.0 * (self + children) / wall, self, children);
    const QMap<QString, double> threadsAfter = threadMillis();
    for (auto it = threadsAfter.cbegin(); it != threadsAfter.cend(); ++it) {
        const double spent = it.value() - threadsBefore.value(it.key());
        if (spent >= 1)
            std::printf("      thread %-20s %6.0f ms\n", qPrintable(it.key()), spent);
    }
    const QMap<QString, int> runs = gitRuns(trace, offset);
    for (auto it = runs.cbegin(); it != runs.cend(); ++it)
        std::printf("      git %-22s %4d runs\n", qPrintable(it.key()), it.value());
}

} // namespace

int main(int argc, char** argv)
{
    return BenchWindow::run(argc, argv, [](QApplication&) {
        const QString clone = BenchHistory::sharedClone();
        std::vector<std::unique_ptr<GitFixture>> repos;
        {
            ProjectStore store;
            for (int r = 0; r < kProjects; ++r) {
                auto repo = Bench::editedProject(kFilesPerProject, r % 7);
                store.addProject(QStringLiteral("Project %1").arg(r), repo->path());
                repos.push_back(std::move(repo));
            }
        }
        // Every git the program starts from here on writes a line to the trace.
        const QString trace = QDir(qEnvironmentVariable("HOME")).filePath(QStringLiteral("git-trace.log"));
        qputenv("GIT_TRACE", QFile::encodeName(trace));

        BenchWindow::Window window;
        std::printf("idle in the real window, %d projects of %d files registered\n", kProjects, kFilesPerProject);
        Bench::idle(kSettleSeconds * 1000);
        idleWindow("dashboard, nothing open", trace);

        const QUuid large = window.objects.context().projectStore->addProject(QStringLiteral("History"), clone).id;
        Bench::idle(100);
        QTest::mouseClick(window.projectItem(large), Qt::LeftButton);
        window.waitForWatcher(200);
        Bench::idle(kSettleSeconds * 1000);
        idleWindow("the 100,000-commit history open", trace);
        return 0;
    });
}
