// The private-key scan over every file of a folder of 10,000 new files (sources of 0.5–16 KB, a few larger files and a
// few keys under ordinary names), as the publish sheet and the AI's file list run it, against `git status` of the
// same folder, the run the kelve sheet's scan follows. Page cache warm; best of 5.
#include "BenchSupport.h"
#include "git/GitSafety.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdio>

namespace {

constexpr int kFiles = 10'000;

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    Bench::TemporaryHome home;
    QTemporaryDir place;
    const QString folder = place.path();
    Bench::git(folder, {QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("main")});
    QStringList paths;
    for (int i = 0; i < kFiles; ++i) {
        const QString path = QStringLiteral("d%1/f%2.%3").arg(i / 200).arg(i).arg(i % 3 ? QStringLiteral("js")
                                                                                        : QStringLiteral("txt"));
        QDir(folder).mkpath(path.section(u'/', 0, 0));
        QFile file(QDir(folder).filePath(path));
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write");
        const qsizetype size = i % 500 == 0 ? 200'000 : 512 + (i * 7919) % (16 * 1024);
        QByteArray bytes(size, 'x');
        for (qsizetype at = 80; at < size; at += 81)
            bytes[at] = '\n';
        if (i % 1000 == 1)
            bytes.replace(0, 36, "-----BEGIN OPENSSH PRIVATE KEY-----\n");
        file.write(bytes);
        paths << path;
    }

    qsizetype flagged = 0;
    const double scan = Bench::bestOf(5, [&] { flagged = GitService::filesContainingPrivateKeys(paths, folder).size(); });
    const double status = Bench::bestOf(5, [&] {
        Bench::runBare(folder, {QStringLiteral("status"), QStringLiteral("--porcelain"), QStringLiteral("-z"),
                                QStringLiteral("--untracked-files=all")});
    });
    std::printf("private-key scan of %d files: %.1f ms (%lld flagged)\n", kFiles, scan, static_cast<long long>(flagged));
    std::printf("git status of the same folder: %.1f ms\n", status);
    return 0;
}
