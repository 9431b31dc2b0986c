// Kelve it on 5,000 edited files, as the kelve flow runs it from the click (the application's ignore entries, the
// snapshot, the new hash read after), against `git add -A && git commit` run bare, and the longest the calling
// thread went without answering. A project's first kelve also commits the ignore entries its last snapshot lacks.
#include "BenchSupport.h"
#include "git/GitRunner.h"
#include "sheets/snapshot/KelveItFlow.h"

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

double bareKelve(const QString& folder)
{
    return Bench::runBare(folder, {QStringLiteral("add"), QStringLiteral("-A")})
        + Bench::runBare(folder, {QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("bare")});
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
    const QString start = Bench::git(folder, {QStringLiteral("rev-parse"), QStringLiteral("HEAD")});

    std::printf("kelve of %d edited files (median of 7; the flow and bare runs alternate)\n", kFiles);
    int round = 1;
    double longestStall = 0;
    std::vector<double> first, later, bare;
    for (int i = 0; i < 8; ++i) {
        // A project's first kelve: its last snapshot lacks the application's ignore entries.
        Bench::git(folder, {QStringLiteral("reset"), QStringLiteral("-q"), QStringLiteral("--hard"), start});
        Bench::git(folder, {QStringLiteral("clean"), QStringLiteral("-fdxq")});
        editAll(folder, round++);
        const double firstKelve = kelve(folder, QStringLiteral("First %1").arg(round), longestStall);
        if (Bench::git(folder, {QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%s"), QStringLiteral("HEAD~1")})
            != QStringLiteral("Updated project settings"))
            qFatal("the first kelve made no settings commit");
        editAll(folder, round++);
        const double laterKelve = kelve(folder, QStringLiteral("Kelve %1").arg(round), longestStall);
        editAll(folder, round++);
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
    return 0;
}
