// Kelve it on 5,000 edited files: the engine's snapshot (as the kelve flow runs it, with the new hash read after)
// against `git add -A && git commit` run bare, and the longest the calling thread went without answering.
#include "BenchSupport.h"
#include "git/GitRunner.h"
#include "git/GitSnapshot.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdio>
#include <qcoro/qcorotask.h>

namespace {

constexpr int kFiles = 5000;

// Appends a line to every file: all of them changed.
void editAll(const QString& folder, int round)
{
    for (int i = 0; i < kFiles; ++i) {
        QFile file(QStringLiteral("%1/d%2/f%3.txt").arg(folder).arg(i / 100).arg(i));
        if (!file.open(QIODevice::Append))
            qFatal("cannot edit");
        file.write("round " + QByteArray::number(round) + '\n');
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    Bench::TemporaryHome home;
    Bench::git(home.path(), {QStringLiteral("config"), QStringLiteral("--global"), QStringLiteral("user.name"),
                             QStringLiteral("Bench")});
    Bench::git(home.path(), {QStringLiteral("config"), QStringLiteral("--global"), QStringLiteral("user.email"),
                             QStringLiteral("bench@example.test")});

    QTemporaryDir place;
    const QString folder = place.path();
    Bench::git(folder, {QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("main")});
    for (int d = 0; d < kFiles / 100; ++d)
        QDir(folder).mkpath(QStringLiteral("d%1").arg(d));
    editAll(folder, 0);
    Bench::git(folder, {QStringLiteral("add"), QStringLiteral("-A")});
    Bench::git(folder, {QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("start")});

    std::printf("kelve of %d edited files (median of 7; engine and bare runs alternate)\n", kFiles);
    int round = 1;
    double longestStall = 0;
    std::vector<double> engine, bare, bareQuiet;
    for (int i = 0; i < 8; ++i) {
        editAll(folder, round++);
        const double ours = Bench::millisWithStall(
            [&] {
                QCoro::waitFor(GitService::commitSnapshot(QStringLiteral("Kelve %1").arg(round), {}, folder));
                QCoro::waitFor(GitService::runGit({QStringLiteral("rev-parse"), QStringLiteral("HEAD")}, folder));
            },
            longestStall);
        editAll(folder, round++);
        const double theirs = Bench::runBare(folder, {QStringLiteral("add"), QStringLiteral("-A")})
            + Bench::runBare(folder, {QStringLiteral("commit"), QStringLiteral("-m"), QStringLiteral("bare")});
        editAll(folder, round++);
        const double theirsQuiet = Bench::runBare(folder, {QStringLiteral("add"), QStringLiteral("-A")})
            + Bench::runBare(folder, {QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"),
                                      QStringLiteral("bare")});
        if (i == 0)
            continue; // warming up
        engine.push_back(ours);
        bare.push_back(theirs);
        bareQuiet.push_back(theirsQuiet);
    }
    const double a = Bench::median(engine);
    std::printf("  engine snapshot + hash            %8.1f ms\n", a);
    std::printf("  git add -A && git commit          %8.1f ms   ratio %5.2f   target: 1.5x\n", Bench::median(bare),
                a / Bench::median(bare));
    std::printf("  git add -A && git commit -q       %8.1f ms   ratio %5.2f\n", Bench::median(bareQuiet),
                a / Bench::median(bareQuiet));
    std::printf("  longest the calling thread went without answering: %.1f ms\n", longestStall);
    return 0;
}
