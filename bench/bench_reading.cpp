// The queries a user waits for (first timeline page, a page 5,000 entries back, the file counts, the status)
// on a generated history of 100,000 commits and a tree of 50,000 files: the engine against the same git
// command started directly with its output to /dev/null, and the parsing alone (also at growing sizes).
#include "BenchSupport.h"
#include "git/GitRunner.h"
#include "git/GitStatus.h"
#include "git/GitTimeline.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using Bench::git;
using Bench::runBare;

namespace {

constexpr int kRepeats = 31;

double millis(const std::function<void()>& work, double* best = nullptr)
{
    std::vector<double> times;
    for (int i = 0; i < kRepeats; ++i) {
        QElapsedTimer clock;
        clock.start();
        work();
        times.push_back(clock.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    if (best)
        *best = times.front();
    return times[times.size() / 2];
}

double median(std::vector<double> times, double* best)
{
    std::sort(times.begin(), times.end());
    *best = times.front();
    return times[times.size() / 2];
}

// Engine and bare runs alternate, so that a change in the machine's load hits both alike.
void report(const char* what, const std::function<void()>& engine, const QString& folder,
            const QStringList& arguments, const std::function<void()>& parse, qsizetype outputBytes)
{
    runBare(folder, arguments); // warm the caches
    engine();
    std::vector<double> engineTimes;
    std::vector<double> bareTimes;
    for (int i = 0; i < kRepeats; ++i) {
        QElapsedTimer clock;
        clock.start();
        runBare(folder, arguments);
        bareTimes.push_back(clock.nsecsElapsed() / 1e6);
        clock.restart();
        engine();
        engineTimes.push_back(clock.nsecsElapsed() / 1e6);
    }
    double engineBest = 0;
    double bareBest = 0;
    const double ours = median(engineTimes, &engineBest);
    const double bare = median(bareTimes, &bareBest);
    const double parsing = millis(parse);
    std::printf("%-30s engine %8.2f ms (best %7.2f)  bare git %8.2f ms (best %7.2f)  ratio %4.2f (best %4.2f)"
                "  parse %7.3f ms  output %8lld B\n",
                what, ours, engineBest, bare, bareBest, ours / bare, engineBest / bareBest, parsing,
                static_cast<long long>(outputBytes));
}

QString output(const QString& folder, const QStringList& arguments)
{
    return QCoro::waitFor(GitService::runGit(arguments, folder, 600.0));
}

QByteArray historyStream(int commits)
{
    QByteArray stream;
    stream.reserve(commits * 220);
    const qint64 start = 1'500'000'000;
    const int sideStart = commits - 200;
    int mark = 0;
    auto commit = [&](const char* branch, int number, qint64 time, int fromMark) {
        ++mark;
        const QByteArray message = number % 10 == 0
            ? "Snapshot " + QByteArray::number(number) + "\n\nA body line for snapshot " + QByteArray::number(number)
            : "Snapshot " + QByteArray::number(number);
        const QByteArray content = "content " + QByteArray::number(number) + "\n";
        stream += "commit refs/heads/" + QByteArray(branch) + "\nmark :" + QByteArray::number(mark) + "\n";
        stream += "author Bench Author <bench@example.test> " + QByteArray::number(time) + " +0000\n";
        stream += "committer Bench Author <bench@example.test> " + QByteArray::number(time) + " +0000\n";
        stream += "data " + QByteArray::number(message.size()) + "\n" + message + "\n";
        if (fromMark > 0)
            stream += "from :" + QByteArray::number(fromMark) + "\n";
        stream += "M 100644 inline dir" + QByteArray::number(number % 7) + "/file" + QByteArray::number(number % 100)
            + ".txt\ndata " + QByteArray::number(content.size()) + "\n" + content + "\n";
    };
    int forkMark = 0;
    for (int i = 1; i <= sideStart; ++i) {
        commit("main", i, start + i * 60, 0);
        if (i == sideStart - 1000)
            forkMark = mark;
    }
    for (int i = 1; i <= 200; ++i)
        commit("idea/side", sideStart + i, start + (sideStart - 1000 + i * 5) * 60, i == 1 ? forkMark : 0);
    return stream;
}

QByteArray treeStream(int files)
{
    QByteArray stream;
    stream += "commit refs/heads/main\nmark :1\n";
    stream += "author Bench Author <bench@example.test> 1500000000 +0000\n";
    stream += "committer Bench Author <bench@example.test> 1500000000 +0000\ndata 9\nAll files\n";
    for (int i = 0; i < files; ++i) {
        const QByteArray content = "file " + QByteArray::number(i) + "\n";
        stream += "M 100644 inline d" + QByteArray::number(i / 500) + "/f" + QByteArray::number(i) + ".txt\ndata "
            + QByteArray::number(content.size()) + "\n" + content + "\n";
    }
    stream += "commit refs/heads/main\nmark :2\n";
    stream += "author Bench Author <bench@example.test> 1500000100 +0000\n";
    stream += "committer Bench Author <bench@example.test> 1500000100 +0000\ndata 12\nSome edited\nfrom :1\n";
    for (int i = 0; i < files; i += 50) {
        const QByteArray content = "edited " + QByteArray::number(i) + "\n";
        stream += "M 100644 inline d" + QByteArray::number(i / 500) + "/f" + QByteArray::number(i) + ".txt\ndata "
            + QByteArray::number(content.size()) + "\n" + content + "\n";
    }
    return stream;
}

QString makeRepository(const QString& folder, const QByteArray& stream)
{
    QDir().mkpath(folder);
    git(folder, {QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("main")});
    QElapsedTimer clock;
    clock.start();
    git(folder, {QStringLiteral("fast-import"), QStringLiteral("--quiet")}, stream);
    git(folder, {QStringLiteral("reset"), QStringLiteral("-q"), QStringLiteral("--hard"), QStringLiteral("main")});
    std::printf("  generated %s in %.1f s\n", qPrintable(QDir(folder).dirName()), clock.nsecsElapsed() / 1e9);
    return folder;
}

void benchQueries(const char* name, const QString& repo)
{
    std::printf("\n%s\n", name);
    using namespace GitService;
    {
        const QStringList arguments = commitsArguments(50, 0);
        const QString text = output(repo, arguments);
        report("timeline first page (50)", [&] { QCoro::waitFor(commits(repo, 50, 0)); }, repo, arguments,
               [&] { parseCommitLog(text); }, text.toUtf8().size());
    }
    {
        const QStringList arguments = commitsArguments(50, 5000);
        const QString text = output(repo, arguments);
        report("timeline page at skip 5,000", [&] { QCoro::waitFor(commits(repo, 50, 5000)); }, repo, arguments,
               [&] { parseCommitLog(text); }, text.toUtf8().size());
    }
    {
        const QStringList arguments = filesChangedCountsArguments(20);
        const QString text = output(repo, arguments);
        report("file counts (newest 20)", [&] { QCoro::waitFor(filesChangedCounts(repo, 20)); }, repo, arguments,
               [&] { parseFilesChangedCounts(text); }, text.toUtf8().size());
    }
    {
        const QStringList arguments = readOnlyQueryArguments(
            {QStringLiteral("status"), QStringLiteral("--porcelain"), QStringLiteral("-z")});
        const QString text = output(repo, arguments);
        report("status", [&] { QCoro::waitFor(GitService::status(repo)); }, repo, arguments,
               [&] { parsePorcelainStatus(text); }, text.toUtf8().size());
    }
}

void benchParseScaling()
{
    std::printf("\nparse cost by output size (median of %d)\n", kRepeats);
    for (int entries : {12'500, 25'000, 50'000, 100'000}) {
        QString text;
        for (int i = 0; i < entries; ++i)
            text += (i % 3 == 0 ? QStringLiteral("?? ") : QStringLiteral(" M ")) + QStringLiteral("folder")
                + QString::number(i / 500) + QStringLiteral("/file ") + QString::number(i) + QStringLiteral(".txt")
                + QChar(0);
        const double ms = millis([&] { GitService::parsePorcelainStatus(text); });
        std::printf("  status %7d entries  %9lld B  %8.2f ms  %6.1f ns/B\n", entries,
                    static_cast<long long>(text.size()), ms, ms * 1e6 / text.size());
    }
    for (int records : {1'250, 2'500, 5'000, 10'000}) {
        QString text;
        const QChar unit(0);
        for (int i = 0; i < records; ++i)
            text += QStringLiteral("abc%1").arg(i, 4, 16, QChar(u'0')) + unit + QStringLiteral("Snapshot ")
                + QString::number(i) + unit + QStringLiteral("2024-03-04T15:05:00+01:00") + unit
                + QStringLiteral("abc%1deadbeefdeadbeefdeadbeefdeadbeef").arg(i, 4, 16, QChar(u'0')) + unit
                + QStringLiteral("1111111 2222222") + unit + QStringLiteral("Bench Author") + unit
                + QStringLiteral("A body line\n") + unit;
        const double ms = millis([&] { GitService::parseCommitLog(text); });
        std::printf("  log    %7d records  %9lld B  %8.2f ms  %6.1f ns/B\n", records,
                    static_cast<long long>(text.size()), ms, ms * 1e6 / text.size());
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    qputenv("GIT_CONFIG_NOSYSTEM", "1");
    qputenv("LC_ALL", "C.UTF-8"); // the runner gives git the same

    std::printf("generating repositories\n");
    const QString history = makeRepository(home.path() + QStringLiteral("/history-100000-commits"),
                                           historyStream(100'000));
    const QString tree = makeRepository(home.path() + QStringLiteral("/tree-50000-files"), treeStream(50'000));

    // Leave the large tree with work to report: 500 edits, 500 new files, 100 deletions.
    for (int i = 1; i < 50'000; i += 100) {
        QFile file(tree + QStringLiteral("/d%1/f%2.txt").arg(i / 500).arg(i));
        if (!file.open(QIODevice::Append))
            qFatal("cannot edit");
        file.write("more\n");
    }
    for (int i = 0; i < 500; ++i) {
        QFile file(tree + QStringLiteral("/new/n%1.txt").arg(i));
        QDir().mkpath(tree + QStringLiteral("/new"));
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot add");
        file.write("new\n");
    }
    for (int i = 2; i < 50'000; i += 500)
        QFile::remove(tree + QStringLiteral("/d%1/f%2.txt").arg(i / 500).arg(i));
    git(tree, {QStringLiteral("status"), QStringLiteral("--porcelain")}); // refresh the index once

    benchQueries("repository with 100,000 commits", history);
    benchQueries("repository with 50,000 files", tree);
    benchParseScaling();
    return 0;
}
