#pragma once
// The generated history the benchmarks share: 100,000 commits with a merge in every five (the idea commit and its
// keep in one second), 1,000 tags, 3,000 files and a 24 MB change, in a bare source and a fresh clone of it. Built
// once with git fast-import and kept in the build folder.
#include "BenchSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>

namespace BenchHistory {

using Bench::git;

inline constexpr int kCommits = 100'000;
inline constexpr int kFiles = 3'000;
inline constexpr int kBigLines = 400'000; // about 24 MB of diff
inline const QByteArray kCacheVersion = "histories-3";

inline QByteArray historyStream()
{
    QByteArray stream;
    stream.reserve(qsizetype(kCommits) * 300 + qsizetype(kFiles) * 80 + qsizetype(kBigLines) * 64);
    const qint64 start = 1'500'000'000;
    int mark = 0;
    auto header = [&](const QByteArray& ref, qint64 time, const QByteArray& message) {
        ++mark;
        stream += "commit " + ref + "\nmark :" + QByteArray::number(mark) + "\n";
        stream += "author Bench Author <bench@example.test> " + QByteArray::number(time) + " +0000\n";
        stream += "committer Bench Author <bench@example.test> " + QByteArray::number(time) + " +0000\n";
        stream += "data " + QByteArray::number(message.size()) + "\n" + message + "\n";
    };
    auto edit = [&](int number) {
        for (int k = 0; k < 1 + number % 3; ++k) {
            const int file = int((qint64(number) * 7919 + k * 104729) % kFiles);
            const QByteArray content = "file " + QByteArray::number(file) + " revision " + QByteArray::number(number)
                + "\n";
            stream += "M 100644 inline d" + QByteArray::number(file / 100) + "/f" + QByteArray::number(file)
                + ".txt\ndata " + QByteArray::number(content.size()) + "\n" + content;
        }
        stream += "\n";
    };

    header("refs/heads/main", start, "Set up project");
    for (int file = 0; file < kFiles; ++file) {
        const QByteArray content = "file " + QByteArray::number(file) + "\n";
        stream += "M 100644 inline d" + QByteArray::number(file / 100) + "/f" + QByteArray::number(file)
            + ".txt\ndata " + QByteArray::number(content.size()) + "\n" + content;
    }
    stream += "\n";
    const int root = mark;

    // Three snapshots, then an idea and its keep in the same second: a merge in every five commits.
    int mainTip = root;
    int number = 1;
    qint64 time = start + 60;
    int tags = 0;
    int snapshots = 0;
    bool imported = false;
    while (mark < kCommits + 1) {
        if (!imported && number >= 1000) {
            imported = true;
            // The 24 MB change, a long way down the main line.
            header("refs/heads/main", time, "Import the data");
            stream += "from :" + QByteArray::number(mainTip) + "\nM 100644 inline big/data.txt\ndata <<END_OF_DATA\n";
            for (int line = 0; line < kBigLines; ++line)
                stream += "row " + QByteArray::number(line) + " \xc3\xa9l\xc3\xa9ment "
                    + QByteArray(40, char('a' + line % 26)) + "\n";
            stream += "END_OF_DATA\n\nreset refs/tags/data-import\nfrom :" + QByteArray::number(mark) + "\n\n";
            mainTip = mark;
            time += 60;
            ++number;
        }
        for (int i = 0; i < 3; ++i, ++number, time += 60) {
            header("refs/heads/main", time, "Snapshot " + QByteArray::number(number));
            stream += "from :" + QByteArray::number(mainTip) + "\n";
            edit(number);
            mainTip = mark;
            if (++snapshots % 60 == 0 && tags < 999)
                stream += "reset refs/tags/v" + QByteArray::number(++tags) + "\nfrom :" + QByteArray::number(mark)
                    + "\n\n";
        }
        const QByteArray idea = "refs/heads/idea/" + QByteArray::number(number % 5);
        header(idea, time, "Started exploring: " + QByteArray::number(number));
        stream += "from :" + QByteArray::number(mainTip) + "\n";
        edit(number++);
        const int ideaMark = mark;
        header("refs/heads/main", time, "Keep idea " + QByteArray::number(number));
        stream += "from :" + QByteArray::number(mainTip) + "\nmerge :" + QByteArray::number(ideaMark) + "\n\n";
        mainTip = mark;
        time += 60;
    }
    return stream;
}

// The source history (bare) and a fresh clone of it, built once and kept under the build folder.
inline QString prepareClone(const QString& cache)
{
    const QString source = cache + QStringLiteral("/source.git");
    const QString clone = cache + QStringLiteral("/clone");
    QFile stamp(cache + QStringLiteral("/ready"));
    if (stamp.open(QIODevice::ReadOnly) && stamp.readAll() == kCacheVersion) {
        std::printf("history from the cache in %s\n", qPrintable(cache));
        return clone;
    }
    stamp.close();
    QDir(cache).removeRecursively();
    QDir().mkpath(source);
    QElapsedTimer clock;
    clock.start();
    git(source, {QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("--bare"), QStringLiteral("-b"),
                           QStringLiteral("main")});
    git(source, {QStringLiteral("fast-import"), QStringLiteral("--quiet")}, historyStream());
    git(cache, {QStringLiteral("clone"), QStringLiteral("-q"), source, clone});
    // Every branch of the source as a local branch of the clone.
    const QStringList branches = git(source, {QStringLiteral("for-each-ref"),
                                                        QStringLiteral("--format=%(refname:short)"),
                                                        QStringLiteral("refs/heads/")})
                                     .split(u'\n');
    for (const QString& branch : branches) {
        if (branch != QLatin1String("main"))
            git(clone, {QStringLiteral("branch"), QStringLiteral("-q"), branch,
                                  QStringLiteral("origin/") + branch});
    }
    std::printf("built the history and its clone in %.1f s\n", clock.elapsed() / 1000.0);
    if (!stamp.open(QIODevice::WriteOnly))
        qFatal("cannot write the cache stamp");
    stamp.write(kCacheVersion);
    return clone;
}

inline void removeCommitGraph(const QString& repo)
{
    const QString info = repo + QStringLiteral("/.git/objects/info/");
    QFile::remove(info + QStringLiteral("commit-graph"));
    QDir(info + QStringLiteral("commit-graphs")).removeRecursively();
}

// The clone, from the cache folder all benchmarks of this build share.
inline QString sharedClone()
{
    return prepareClone(QStringLiteral(VK_BENCH_CACHE) + QStringLiteral("/histories"));
}

} // namespace BenchHistory
