// One counting pass of the menu-bar poller over 50 real repositories, against the sum of their bare
// `git status` times and against a strictly sequential pass; then a pass with nothing changed and the processor
// time of idling with them all unchanged, a pass every 5 seconds.
#include "BenchProjects.h"
#include "BenchSupport.h"
#include "monitoring/MenuBarPoller.h"
#include "platform/Sleep.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <cstdio>
#include <memory>
#include <sys/resource.h>
#include <vector>

namespace {

// Processor time of this process and of its ended children, in milliseconds.
double cpuMillis()
{
    return Bench::cpuMillis(RUSAGE_SELF) + Bench::cpuMillis(RUSAGE_CHILDREN);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    TestEnv::isolateProcess();
    constexpr int repoCount = 50;
    constexpr int filesPerRepo = 300;

    std::vector<std::unique_ptr<GitFixture>> repos;
    QList<Project> projects;
    for (int r = 0; r < repoCount; ++r) {
        auto repo = Bench::editedProject(filesPerRepo, r % 7);
        Project p;
        p.id = QUuid::createUuid();
        p.name = QStringLiteral("bench %1").arg(r);
        p.path = repo->path();
        p.createdAt = QDateTime::currentDateTimeUtc();
        projects.append(p);
        repos.push_back(std::move(repo));
    }

    QElapsedTimer timer;
    timer.start();
    for (const Project& p : projects) {
        QProcess git;
        git.setWorkingDirectory(p.path);
        git.start(QStringLiteral("/usr/bin/git"), {QStringLiteral("--no-optional-locks"), QStringLiteral("status"),
                                                    QStringLiteral("--porcelain=v1"), QStringLiteral("-z")});
        git.waitForFinished(-1);
    }
    const double bare = double(timer.nsecsElapsed()) / 1e6;

    // First passes of fresh pollers (each runs every status); a poller's later passes skip unchanged projects.
    QCoro::waitFor(MenuBarPoller().poll(projects, nullptr, nullptr)); // warm-up
    MenuBarPoller sequential;
    sequential.setParallelism(1);
    timer.restart();
    QCoro::waitFor(sequential.poll(projects, nullptr, nullptr));
    const double oneAtATime = double(timer.nsecsElapsed()) / 1e6;

    MenuBarPoller poller;
    timer.restart();
    QCoro::waitFor(poller.poll(projects, nullptr, nullptr));
    const double bounded = double(timer.nsecsElapsed()) / 1e6;
    timer.restart();
    QCoro::waitFor(poller.poll(projects, nullptr, nullptr));
    const double unchanged = double(timer.nsecsElapsed()) / 1e6;

    std::printf("repositories: %d (%d files each), cores: %d\n", repoCount, filesPerRepo, QThread::idealThreadCount());
    std::printf("sum of bare git status runs: %.1f ms\n", bare);
    std::printf("poller pass, one run at a time: %.1f ms (%.2f x bare)\n", oneAtATime, oneAtATime / bare);
    std::printf("poller pass, two at a time:     %.1f ms (%.2f x bare)\n", bounded, bounded / bare);
    std::printf("next pass, nothing changed:     %.2f ms\n", unchanged);

    // Idle: the passes after the first find nothing changed.
    constexpr int idlePasses = 4;
    const double cpuBefore = cpuMillis();
    timer.restart();
    for (int i = 0; i < idlePasses; ++i) {
        QCoro::waitFor(sleepPrecisely(std::chrono::milliseconds(5000)));
        QCoro::waitFor(poller.poll(projects, nullptr, nullptr));
    }
    const double idleCpu = cpuMillis() - cpuBefore;
    const double wall = double(timer.nsecsElapsed()) / 1e6;
    std::printf("idle, %d passes over %.1f s: %.1f ms of processor time, %.3f %% of one core "
                "(target: under 2 %%)\n",
                idlePasses, wall / 1e3, idleCpu, 100.0 * idleCpu / wall);
    return 0;
}
