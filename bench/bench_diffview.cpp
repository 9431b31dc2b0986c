// Opening a diff of 50,000 lines in the diff view: git's own run of the same diff, then the whole path the sheets
// take (git, parsing, the list model and the first paint of the view), medians of several runs.
#include "design/ApplicationLook.h"
#include "design/DiffContentView.h"
#include "git/GitDiff.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QListView>
#include <QProcess>
#include <QTemporaryDir>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRepeats = 9;
constexpr int kFileLines = 25'000; // every line replaced: 50,000 diff lines and the headers

bool git(const QString& folder, const QStringList& arguments)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral("git"), arguments);
    return process.waitForFinished(600000) && process.exitCode() == 0;
}

void writeLines(const QString& path, const char* word)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        std::abort();
    QByteArray text;
    for (int i = 0; i < kFileLines; ++i)
        text += QByteArray(word) + ' ' + QByteArray::number(i) + " of a line long enough to look like code;\n";
    file.write(text);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    applyApplicationLook(Look::light);
    QTemporaryDir dir;
    const QString folder = dir.path();
    if (!git(folder, {"init", "-q", "-b", "main"}) || !git(folder, {"config", "user.name", "Bench"})
        || !git(folder, {"config", "user.email", "bench@example.invalid"}))
        return 1;
    writeLines(folder + QStringLiteral("/big.txt"), "before");
    if (!git(folder, {"add", "."}) || !git(folder, {"commit", "-qm", "Start"}))
        return 1;
    writeLines(folder + QStringLiteral("/big.txt"), "after");

    std::vector<double> gitAlone;
    std::vector<double> whole;
    std::vector<double> viewOnly;
    qsizetype lineCount = 0;
    for (int run = 0; run < kRepeats; ++run) {
        QElapsedTimer timer;
        timer.start();
        if (!git(folder, {"diff"}) || !git(folder, {"diff", "--cached"})
            || !git(folder, {"ls-files", "--others", "--exclude-standard", "-z"}))
            return 1;
        gitAlone.push_back(timer.nsecsElapsed() / 1e6);

        timer.restart();
        QList<DiffLine> lines = QCoro::waitFor(GitService::workingChanges(folder));
        lineCount = lines.size();
        const qint64 read = timer.nsecsElapsed();
        DiffContentView view;
        view.resize(544, 380);
        view.setLines(std::move(lines));
        view.show();
        view.list()->viewport()->repaint();
        QImage first = view.grab().toImage();
        whole.push_back(timer.nsecsElapsed() / 1e6);
        viewOnly.push_back((timer.nsecsElapsed() - read) / 1e6);
        if (first.isNull())
            return 1;
    }
    // Parsing alone, on git's text of the same diff.
    QProcess diff;
    diff.setWorkingDirectory(folder);
    diff.start(QStringLiteral("git"), {QStringLiteral("diff")});
    diff.waitForFinished(600000);
    const QString text = QString::fromUtf8(diff.readAllStandardOutput());
    std::vector<double> parseOnly;
    for (int run = 0; run < kRepeats; ++run) {
        QElapsedTimer timer;
        timer.start();
        const QList<DiffLine> parsed = GitService::parseDiff(text);
        parseOnly.push_back(timer.nsecsElapsed() / 1e6);
        if (parsed.isEmpty())
            return 1;
    }
    const double gitMs = median(gitAlone);
    const double wholeMs = median(whole);
    std::printf("diff of %lld lines (first %d drawn)\n", static_cast<long long>(lineCount), DiffLineModel::rowCap);
    std::printf("  git alone (same three runs)        %8.1f ms\n", gitMs);
    std::printf("  open: git, parse, model, paint     %8.1f ms\n", wholeMs);
    std::printf("  beyond git's own time              %8.1f ms\n", wholeMs - gitMs);
    std::printf("    of which parsing                 %8.1f ms\n", median(parseOnly));
    std::printf("    of which model and first paint   %8.1f ms\n", median(viewOnly));
    return 0;
}
