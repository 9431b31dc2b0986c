#include "git/GitConflicts.h"

#include "git/GitChecks.h"
#include "git/GitError.h"
#include "git/GitRunner.h"
#include "git/GitStatus.h"

#include <algorithm>

QString toString(ConflictStrategy strategy)
{
    switch (strategy) {
    case ConflictStrategy::KeepMine:
        return QStringLiteral("keepMine");
    case ConflictStrategy::KeepTheirs:
        return QStringLiteral("keepTheirs");
    case ConflictStrategy::KeepBoth:
        return QStringLiteral("keepBoth");
    }
    return {};
}

std::optional<ConflictStrategy> conflictStrategyFromString(const QString& raw)
{
    for (ConflictStrategy strategy : allConflictStrategies()) {
        if (toString(strategy) == raw)
            return strategy;
    }
    return std::nullopt;
}

QList<ConflictStrategy> allConflictStrategies()
{
    return {ConflictStrategy::KeepMine, ConflictStrategy::KeepTheirs, ConflictStrategy::KeepBoth};
}

namespace GitService {

const QString conflictMarkersSentence = QString::fromUtf16(
    u"“%1” still holds both versions between conflict markers. Open it and keep the lines you want, or choose "
    u"“Keep mine” or “Keep theirs” for it.");

QCoro::Task<QStringList> conflictedFiles(QString folder)
{
    const QString output = co_await runGit(readOnlyQueryArguments({QStringLiteral("diff"), QStringLiteral("--name-only"),
                                                                    QStringLiteral("--diff-filter=U"), QStringLiteral("-z")}),
                                           folder);
    co_return parseConflictList(output);
}

QStringList parseConflictList(const QString& output)
{
    return output.split(QChar(u'\0'), Qt::SkipEmptyParts);
}

namespace {

const QString literal = QStringLiteral("--literal-pathspecs");

// One side of a conflicted path as git recorded it: "<mode> <blob> <stage>".
struct Stage {
    QByteArray mode;
    QByteArray blob;
    int stage = 0;
};

// The stages of `file` in `git ls-files -u` or `--resolve-undo` output ("<mode> <blob> <stage>\t<path>" records).
QList<Stage> parseStages(const QByteArray& listing, const QString& file)
{
    QList<Stage> stages;
    const QByteArray path = file.toUtf8();
    for (const QByteArray& record : listing.split('\0')) {
        const qsizetype tab = record.indexOf('\t');
        if (tab < 0 || record.mid(tab + 1) != path)
            continue;
        const QList<QByteArray> fields = record.left(tab).split(' ');
        if (fields.size() == 3 && fields[2].toInt() >= 1 && fields[2].toInt() <= 3)
            stages << Stage{fields[0], fields[1], fields[2].toInt()};
    }
    return stages;
}

bool hasStage(const QList<Stage>& stages, int stage)
{
    return std::any_of(stages.begin(), stages.end(), [stage](const Stage& s) { return s.stage == stage; });
}

// The sides git recorded for `file` when the merge stopped: from the index while it is unmerged, else from the
// record git keeps of the sides of a path it saw resolved. Empty when the path never was in conflict.
QCoro::Task<QList<Stage>> recordedSides(QString file, QString folder, bool& unmerged)
{
    const QByteArray listing = co_await runGitBytes(
        {literal, QStringLiteral("ls-files"), QStringLiteral("-u"), QStringLiteral("-z"), QStringLiteral("--"), file}, folder);
    QList<Stage> stages = parseStages(listing, file);
    unmerged = !stages.isEmpty();
    if (unmerged)
        co_return stages;
    const QByteArray undo = co_await runGitBytes({literal, QStringLiteral("ls-files"), QStringLiteral("--resolve-undo"),
                                                  QStringLiteral("-z"), QStringLiteral("--"), file},
                                                 folder);
    co_return parseStages(undo, file);
}

// Makes a resolved path unmerged again with its recorded sides.
QCoro::Task<> unresolve(QString file, QList<Stage> sides, QString folder)
{
    QByteArray info = "0 0000000000000000000000000000000000000000\t" + file.toUtf8() + '\0';
    for (const Stage& side : sides)
        info += side.mode + ' ' + side.blob + ' ' + QByteArray::number(side.stage) + '\t' + file.toUtf8() + '\0';
    co_await runGitWithInput({QStringLiteral("update-index"), QStringLiteral("-z"), QStringLiteral("--index-info")},
                             folder, info);
}

// Lines git writes around each conflicting region.
bool holdsConflictMarkers(const QByteArray& bytes)
{
    bool opened = false;
    for (const QByteArray& line : bytes.split('\n')) {
        if (line.startsWith("<<<<<<< ") || line == "<<<<<<<")
            opened = true;
        else if (opened && (line.startsWith(">>>>>>> ") || line == ">>>>>>>"))
            return true;
    }
    return false;
}

} // namespace

QCoro::Task<> resolveConflict(QString file, ConflictStrategy strategy, QString folder)
{
    // Every choice starts from the sides git recorded, never from what an earlier choice left in the file.
    bool unmerged = false;
    const QList<Stage> sides = co_await recordedSides(file, folder, unmerged);
    if (sides.isEmpty())
        throw GitError::invalidInput(QString::fromUtf16(u"“%1” isn’t in conflict any more.").arg(file));
    const bool mine = hasStage(sides, 2);
    const bool theirs = hasStage(sides, 3);
    QString side; // of git checkout
    if (strategy == ConflictStrategy::KeepBoth)
        side = mine && theirs ? QStringLiteral("-m") : mine ? QStringLiteral("--ours") : QStringLiteral("--theirs");
    else if (strategy == ConflictStrategy::KeepMine)
        side = QStringLiteral("--ours");
    else
        side = QStringLiteral("--theirs");
    if ((side == QStringLiteral("--ours") && !mine) || (side == QStringLiteral("--theirs") && !theirs))
        throw GitError::invalidInput(QString::fromUtf16(u"That side has no version of “%1” to keep.").arg(file));
    if (!unmerged)
        co_await unresolve(file, sides, folder);
    // Literal pathspecs: a file named "*.txt" must not select every text file.
    co_await runGitRetrying({literal, QStringLiteral("checkout"), side, QStringLiteral("--"), file}, folder);
    co_await runGitRetrying({literal, QStringLiteral("add"), QStringLiteral("--"), file}, folder);
}

QCoro::Task<> markResolved(QStringList files, QString folder)
{
    if (files.isEmpty())
        co_return;
    co_await runGitRetrying(QStringList{literal, QStringLiteral("add"), QStringLiteral("--")} + files, folder);
}

QCoro::Task<> quitMerge(QString folder)
{
    try {
        co_await runGit({QStringLiteral("merge"), QStringLiteral("--quit")}, folder);
    } catch (const std::exception&) {
    }
}

QCoro::Task<> finishMerge(QString message, QString folder)
{
    // Nothing with git's conflict markers is recorded: each file this merge changes that git resolved from
    // conflicting sides (its record of them can be older than this merge) is read as it is staged.
    const QByteArray changed = co_await runGitBytes(
        {QStringLiteral("diff"), QStringLiteral("--cached"), QStringLiteral("--name-only"), QStringLiteral("-z")}, folder);
    const QList<QByteArray> changedPaths = changed.split('\0');
    const QByteArray undo =
        co_await runGitBytes({QStringLiteral("ls-files"), QStringLiteral("--resolve-undo"), QStringLiteral("-z")}, folder);
    QStringList resolved;
    for (const QByteArray& record : undo.split('\0')) {
        const qsizetype tab = record.indexOf('\t');
        const QString path = QString::fromUtf8(record.mid(tab + 1));
        if (tab >= 0 && changedPaths.contains(record.mid(tab + 1)) && !resolved.contains(path))
            resolved << path;
    }
    for (const QString& path : resolved) {
        QByteArray staged;
        try {
            staged = co_await runGitBytes({QStringLiteral("cat-file"), QStringLiteral("blob"), QStringLiteral(":0:") + path},
                                          folder);
        } catch (const GitError&) {
            continue; // not staged as a file: removed
        }
        if (holdsConflictMarkers(staged))
            throw GitError::invalidInput(conflictMarkersSentence.arg(path));
    }
    co_await runGitRetrying({QStringLiteral("commit"), QStringLiteral("-m"), message}, folder);
}

} // namespace GitService
