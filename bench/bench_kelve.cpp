// Kelve it on every file edited, as the kelve flow runs it from the click to the new snapshot's hash the sheet shows
// with "Kelved!" (the application's ignore entries, the snapshot, the hash read after), against `git add -A && git
// commit` run bare, and the longest the calling thread went without answering. A project's first kelve also commits
// the ignore entries its last snapshot lacks. Histories: 5,000 made-up files, and git's own work tree and history
// (a clone of it in VK_BENCH_GIT_HISTORY, cloned here sharing its objects; skipped when unset).
#include "BenchSupport.h"
#include "git/GitRunner.h"
#include "sheets/snapshot/KelveItFlow.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <qcoro/qcorotask.h>

namespace {

constexpr int kFiles = 5000;

// Appends a line to each of `files`: all of them changed.
void editAll(const QString& folder, const QStringList& files, int round)
{
    for (const QString& name : files) {
        QFile file(QDir(folder).filePath(name));
        if (!file.open(QIODevice::Append))
            qFatal("cannot edit");
        file.write("round " + QByteArray::number(round) + '\n');
    }
}

double kelve(const QString& folder, const QString& note, double& longestStall)
{
    return Bench::millisWithStall(
        [&] {
            const KelveIt::CommitResult result = QCoro::waitFor(KelveIt::commit({{}, folder, note, {}, false, {}, {}, {}}));
            if (!result.committed || result.hash.isEmpty())
                qFatal("kelve failed: %s", qPrintable(result.errorMessage.value_or(QString())));
        },
        longestStall);
}

// Without git's automatic upkeep after the commit, as the program runs it.
double bareKelve(const QString& folder)
{
    const QStringList noUpkeep{QStringLiteral("-c"), QStringLiteral("gc.auto=0"), QStringLiteral("-c"),
                               QStringLiteral("maintenance.auto=false")};
    return Bench::runBare(folder, noUpkeep + QStringList{QStringLiteral("add"), QStringLiteral("-A")})
        + Bench::runBare(folder, noUpkeep + QStringList{QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"),
                                                        QStringLiteral("bare")});
}

// The medians of 7 rounds (after one to warm up) of a first kelve, a later one and the bare commands, on `folder`
// at its HEAD with `files` edited each time.
void measure(const char* what, const QString& folder, const QStringList& files)
{
    const QString start = Bench::git(folder, {QStringLiteral("rev-parse"), QStringLiteral("HEAD")});
    std::printf("kelve of %lld edited files, %s (median of 7; the flow and bare runs alternate)\n",
                static_cast<long long>(files.size()), what);
    int round = 1;
    double longestStall = 0;
    std::vector<double> first, later, bare;
    for (int i = 0; i < 8; ++i) {
        // A project's first kelve: its last snapshot lacks the application's ignore entries.
        Bench::git(folder, {QStringLiteral("reset"), QStringLiteral("-q"), QStringLiteral("--hard"), start});
        Bench::git(folder, {QStringLiteral("clean"), QStringLiteral("-fdxq")});
        editAll(folder, files, round++);
        const double firstKelve = kelve(folder, QStringLiteral("First %1").arg(round), longestStall);
        if (Bench::git(folder, {QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%s"), QStringLiteral("HEAD~1")})
            != QStringLiteral("Updated project settings"))
            qFatal("the first kelve made no settings commit");
        editAll(folder, files, round++);
        const double laterKelve = kelve(folder, QStringLiteral("Kelve %1").arg(round), longestStall);
        editAll(folder, files, round++);
        const double theirs = bareKelve(folder);
        if (i == 0)
            continue; // warming up
        first.push_back(firstKelve);
        later.push_back(laterKelve);
        bare.push_back(theirs);
    }
    const double anchor = Bench::median(bare);
    std::printf("  git add -A && git commit -q       %8.1f ms\n", anchor);
    std::printf("  kelve                             %8.1f ms   ratio %5.2f   target: 1.5x\n", Bench::median(later),
                Bench::median(later) / anchor);
    std::printf("  a project's first kelve           %8.1f ms   ratio %5.2f   target: 2x\n", Bench::median(first),
                Bench::median(first) / anchor);
    std::printf("  longest the calling thread went without answering: %.1f ms\n", longestStall);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const QString gitHistory = qEnvironmentVariable("VK_BENCH_GIT_HISTORY");
    Bench::TemporaryHome home;
    Bench::git(home.path(), {QStringLiteral("config"), QStringLiteral("--global"), QStringLiteral("user.name"),
                             QStringLiteral("Bench")});
    Bench::git(home.path(), {QStringLiteral("config"), QStringLiteral("--global"), QStringLiteral("user.email"),
                             QStringLiteral("bench@example.test")});

    QTemporaryDir place;
    const QString folder = place.path();
    Bench::git(folder, {QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("main")});
    QStringList files;
    for (int i = 0; i < kFiles; ++i) {
        QDir(folder).mkpath(QStringLiteral("d%1").arg(i / 100));
        files << QStringLiteral("d%1/f%2.txt").arg(i / 100).arg(i);
    }
    editAll(folder, files, 0);
    Bench::git(folder, {QStringLiteral("add"), QStringLiteral("-A")});
    Bench::git(folder, {QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("start")});
    measure("made up", folder, files);

    if (!gitHistory.isEmpty()) {
        // Its objects are read from the clone given; nothing is written there.
        QTemporaryDir copy;
        Bench::git(copy.path(), {QStringLiteral("clone"), QStringLiteral("-q"), QStringLiteral("--shared"), gitHistory,
                                 QStringLiteral("git")});
        const QString work = QDir(copy.path()).filePath(QStringLiteral("git"));
        QStringList tracked; // its files, not its links or the folder of its nested repository
        for (const QString& name : Bench::git(work, {QStringLiteral("ls-files")}).split(u'\n', Qt::SkipEmptyParts)) {
            const QFileInfo info(QDir(work).filePath(name));
            if (info.isFile() && !info.isSymLink())
                tracked << name;
        }
        measure("git's own work tree and history", work, tracked);
    }
    return 0;
}
