// The real main window on an X display (run it with bench/window-bench.sh, which starts Xvfb and openbox): a
// click on a project of the 100,000-commit history, timed until the first page of timeline rows is painted, with
// and without a commit-graph, against git printing the same page in the same run. Each run builds the
// application's objects and window afresh, so no cached project is shown.
#include "BenchHistory.h"
#include "BenchSupport.h"
#include "BenchWindow.h"
#include "git/GitTimeline.h"
#include "projects/ProjectStore.h"
#include "screens/project/TimelineModel.h"
#include "screens/project/TimelineView.h"

#include <QElapsedTimer>
#include <QTest>
#include <cstdio>
#include <memory>
#include <vector>

using namespace std::chrono_literals;

namespace {

constexpr int kRuns = 5;

// What happened after the click, in milliseconds from it.
struct Moments {
    double firstFrame = -1;  // anything of the window painted
    double pageRead = -1;    // the watcher holds the first page
    double rowsPainted = -1; // the timeline's rows painted (the paint is over)
};

class PaintWatch : public QObject {
public:
    QElapsedTimer clock;
    Moments moments;
    bool armed = false;

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (!armed || event->type() != QEvent::Paint)
            return false;
        const double now = clock.nsecsElapsed() / 1e6;
        if (moments.firstFrame < 0)
            moments.firstFrame = now;
        auto* list = object->parent() ? qobject_cast<TimelineListView*>(object->parent()) : nullptr;
        if (list && moments.rowsPainted < 0 && list->viewport() == object && hasRows(list)) {
            // The paint runs after this filter; the queued call after the paint and the flush.
            QMetaObject::invokeMethod(
                this, [this] { moments.rowsPainted = clock.nsecsElapsed() / 1e6; }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    static bool hasRows(TimelineListView* list)
    {
        auto* timeline = qobject_cast<TimelineView*>(list->parentWidget());
        for (QWidget* up = list->parentWidget(); !timeline && up; up = up->parentWidget())
            timeline = qobject_cast<TimelineView*>(up);
        return timeline && timeline->model()->rowCount() > 0 && list->indexAt(QPoint(10, 10)).isValid();
    }
};

Moments clickOnce(const QUuid& id, PaintWatch& watch)
{
    BenchWindow::Window window;
    // The window settles: the dashboard drawn, the menu-bar poller's first pass over.
    QTest::qWait(1500);
    ProjectSidebarItem* item = window.projectItem(id);
    FolderWatcher* watcher = window.watcher();
    QMetaObject::Connection read = QObject::connect(watcher, &FolderWatcher::commitLogReset, [&] {
        if (watch.moments.pageRead < 0 && !watcher->commitLog().isEmpty())
            watch.moments.pageRead = watch.clock.nsecsElapsed() / 1e6;
    });
    watch.moments = {};
    watch.armed = true;
    watch.clock.start();
    QTest::mouseClick(item, Qt::LeftButton);
    Bench::waitFor([&] { return watch.moments.rowsPainted >= 0; }, 60000, 1);
    watch.armed = false;
    QObject::disconnect(read);
    // Everything the opening started ends before the objects go.
    window.waitForWatcher();
    QTest::qWait(500);
    return watch.moments;
}

void measure(const char* what, const QString& clone, const QUuid& id, bool withGraph, PaintWatch& watch)
{
    const QStringList write{QStringLiteral("commit-graph"), QStringLiteral("write"), QStringLiteral("--reachable"),
                            QStringLiteral("--split"), QStringLiteral("--no-progress")};
    const auto prepare = [&] {
        if (withGraph)
            Bench::runBare(clone, write);
        else
            BenchHistory::removeCommitGraph(clone);
    };
    std::vector<double> frames, reads, painted, bare, ratios;
    for (int run = 0; run <= kRuns; ++run) {
        prepare();
        // git printing the same first page (same format and count, git's own order), just before the click.
        QStringList page = GitService::commitsArguments(FolderWatcher::pageSize, 0);
        page.removeOne(QStringLiteral("--date-order"));
        const double gitMs = Bench::runBare(clone, page);
        prepare();
        const Moments m = clickOnce(id, watch);
        if (run == 0)
            continue; // warm-up
        frames.push_back(m.firstFrame);
        reads.push_back(m.pageRead);
        painted.push_back(m.rowsPainted);
        bare.push_back(gitMs);
        ratios.push_back(m.rowsPainted / gitMs);
        std::printf("    run %d: first frame %6.1f ms, page read %6.1f ms, rows painted %6.1f ms; git %6.1f ms\n", run,
                    m.firstFrame, m.pageRead, m.rowsPainted, gitMs);
    }
    std::printf("  %-22s click -> rows painted %7.1f ms  git's page %7.1f ms  ratio %5.2f (median of ratios %5.2f)"
                "   targets: under 100 ms, under 3x\n"
                "  %-22s of which: first frame %.1f ms, page read by the watcher %.1f ms\n",
                what, Bench::median(painted), Bench::median(bare), Bench::median(painted) / Bench::median(bare),
                Bench::median(ratios), "", Bench::median(frames), Bench::median(reads));
}

} // namespace

int main(int argc, char** argv)
{
    return BenchWindow::run(argc, argv, [](QApplication& app) {
        const QString clone = BenchHistory::sharedClone();
        QUuid id;
        {
            ProjectStore store;
            id = store.addProject(QStringLiteral("History"), clone).id;
        }
        PaintWatch watch;
        app.installEventFilter(&watch);
        std::printf("click on a project of %d commits in the real window, median of %d\n", BenchHistory::kCommits,
                    kRuns);
        measure("with a commit-graph", clone, id, true, watch);
        measure("without a commit-graph", clone, id, false, watch);
        return 0;
    });
}
