#include "git/GitTidy.h"

#include "git/GitChecks.h"
#include "git/GitError.h"
#include "git/GitGuards.h"
#include "git/GitIgnoreFile.h"
#include "git/GitRunner.h"
#include "git/GitSafety.h"
#include "git/GitSnapshot.h"
#include "git/GitText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>
#include <algorithm>

namespace GitService {

namespace {

bool containsOrBegins(const QString& path, QLatin1String folder)
{
    return path.contains(u'/' + QString(folder)) || path.startsWith(folder);
}

QCoro::Task<void> ignoreFailure(QCoro::Task<QString> run)
{
    try {
        co_await std::move(run);
    } catch (const GitError&) {
    }
}

// Fills the index file `index` (named in `own`) with the last snapshot. It starts from a copy of the folder's
// index, so that git keeps the file details it already knows and reads no unchanged file again.
QCoro::Task<void> startIndexFromHead(QString index, Environment own, QString folder)
{
    try {
        if (QFile::copy(QDir(gitDirectory(folder)).filePath(QStringLiteral("index")), index)) {
            co_await runGit({QStringLiteral("read-tree"), QStringLiteral("-m"), QStringLiteral("HEAD")}, folder,
                            30.0, own);
            co_return;
        }
    } catch (const GitError&) {
        // An index with files in conflict: start from the snapshot alone.
    }
    QFile::remove(index);
    co_await runGit({QStringLiteral("read-tree"), QStringLiteral("HEAD")}, folder, 30.0, own);
}

} // namespace

QString ignorePattern(const QString& path)
{
    const QString lower = path.toLower();
    if (path.contains(QLatin1String("xcuserdata/")))
        return QStringLiteral("xcuserdata/");
    if (lower.endsWith(QLatin1String(".xcuserstate")))
        return QStringLiteral("*.xcuserstate");
    if (lower.endsWith(QLatin1String(".xccheckout")))
        return QStringLiteral("*.xccheckout");
    if (path.contains(QLatin1String("DerivedData/")))
        return QStringLiteral("DerivedData/");
    if (path.contains(QLatin1String(".swiftpm/")))
        return QStringLiteral(".swiftpm/");
    for (const char* name : {".DS_Store", "Thumbs.db", "Desktop.ini"}) {
        if (path.endsWith(QLatin1String(name)))
            return QString::fromLatin1(name);
    }
    for (const char* folder : {"node_modules/", "build/", "dist/", ".next/", "__pycache__/"}) {
        if (containsOrBegins(path, QLatin1String(folder)))
            return QString::fromLatin1(folder);
    }
    if (lower.endsWith(QLatin1String(".tsbuildinfo")))
        return QStringLiteral("*.tsbuildinfo");
    if (lower.endsWith(QLatin1String(".log")))
        return QStringLiteral("*.log");
    if (lower.endsWith(QLatin1String(".tmp")))
        return QStringLiteral("*.tmp");
    return path;
}

QString groupLabel(const QString& pattern)
{
    static const QHash<QString, QString> labels{
        {QStringLiteral("DerivedData/"), QStringLiteral("Xcode build & settings files")},
        {QStringLiteral("xcuserdata/"), QStringLiteral("Xcode build & settings files")},
        {QStringLiteral("*.xcuserstate"), QStringLiteral("Xcode build & settings files")},
        {QStringLiteral("*.xccheckout"), QStringLiteral("Xcode build & settings files")},
        {QStringLiteral(".swiftpm/"), QStringLiteral("Xcode build & settings files")},
        {QStringLiteral("build/"), QStringLiteral("Build files")},
        {QStringLiteral("dist/"), QStringLiteral("Build files")},
        {QStringLiteral(".next/"), QStringLiteral("Build files")},
        {QStringLiteral("*.tsbuildinfo"), QStringLiteral("Build files")},
        {QStringLiteral("node_modules/"), QStringLiteral("Downloaded code libraries")},
        {QStringLiteral("__pycache__/"), QStringLiteral("Python cache files")},
        {QStringLiteral(".DS_Store"), QStringLiteral("System files")},
        {QStringLiteral("Thumbs.db"), QStringLiteral("System files")},
        {QStringLiteral("Desktop.ini"), QStringLiteral("System files")},
        {QStringLiteral("*.log"), QStringLiteral("Log files")},
        {QStringLiteral("*.tmp"), QStringLiteral("Temporary files")},
    };
    return labels.value(pattern, QStringLiteral("Other auto-generated files"));
}

QList<IgnorableGroup> ignorableGroups(const QList<FileChange>& changes)
{
    QList<IgnorableGroup> groups;
    for (const FileChange& change : changes) {
        const QString pattern = ignorePattern(change.name);
        if (pattern == change.name)
            continue;
        const QString label = groupLabel(pattern);
        auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.label == label; });
        if (group == groups.end())
            group = groups.insert(groups.end(), IgnorableGroup{label, {}, 0, 0});
        if (!group->patterns.contains(pattern))
            group->patterns << pattern;
        ++group->count;
        if (change.changeType != FileChangeType::Untracked)
            ++group->trackedCount;
    }
    std::stable_sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) { return a.count > b.count; });
    return groups;
}

std::optional<QString> ignoreLineForFile(const QString& path)
{
    if (path.isEmpty() || path.contains(u'\n') || path.contains(u'\r'))
        return std::nullopt;
    QString line = QStringLiteral("/");
    for (const QChar c : path) {
        if (c == u'*' || c == u'?' || c == u'[' || c == u'\\')
            line += u'\\';
        line += c;
    }
    // Trailing spaces and tabs would be dropped by git or by our own trimming: write them as bracket expressions.
    // Other white space (no-break spaces and the like, vertical tab, form feed) stays as it is, as git keeps it.
    qsizetype end = line.size();
    while (end > 1 && (line[end - 1] == u' ' || line[end - 1] == u'\t'))
        --end;
    QString tail;
    for (qsizetype i = end; i < line.size(); ++i)
        tail += u'[' + line[i] + u']';
    // A leading "#" or "!" is harmless after the "/" anchor, which is never taken as a comment or negation.
    return line.left(end) + tail;
}

QCoro::Task<void> stopSavingIgnorable(QStringList patterns, QString folder)
{
    for (const QString& pattern : patterns) {
        try {
            appendToGitignore(pattern, folder);
        } catch (const AppError&) {
        }
    }
    const QStringList ignoreFile{QStringLiteral("add"), QStringLiteral("--"), QStringLiteral(".gitignore")};
    const auto untrack = [](const QString& pattern) {
        return QStringList{QStringLiteral("rm"),          QStringLiteral("-r"), QStringLiteral("--cached"),
                           QStringLiteral("--quiet"),     QStringLiteral("--ignore-unmatch"),
                           QStringLiteral("--"),          pattern};
    };
    for (const QString& pattern : patterns)
        co_await ignoreFailure(runGitRetrying(untrack(pattern), folder));

    // A snapshot now would finish a merge or a pick under way, with a tree that lacks its changes.
    const QDir gitDir(gitDirectory(folder));
    for (const char* state : {"MERGE_HEAD", "CHERRY_PICK_HEAD", "REVERT_HEAD"}) {
        if (QFileInfo::exists(gitDir.filePath(QString::fromLatin1(state))))
            co_return;
    }
    // The snapshot is built in an index of its own, started from the last snapshot: it holds the ignore file and
    // the files the patterns stop tracking, and nothing else the person has staged.
    const QTemporaryDir scratch(QDir::tempPath() + QStringLiteral("/vimbokelve-tidy-XXXXXX"));
    if (!scratch.isValid())
        co_return;
    const QString ownIndex = scratch.filePath(QStringLiteral("index"));
    const Environment own{{QStringLiteral("GIT_INDEX_FILE"), ownIndex}};
    QString stopped;
    try {
        co_await startIndexFromHead(ownIndex, own, folder);
        for (const QString& pattern : patterns)
            co_await runGit(untrack(pattern), folder, 30.0, own);
        stopped = co_await runGit({QStringLiteral("diff"), QStringLiteral("--cached"), QStringLiteral("--name-only")},
                                  folder, 30.0, own);
    } catch (const GitError&) {
        co_return;
    }
    if (stopped.trimmed().isEmpty())
        co_return;
    // The person's index gets the same ignore file, so that after the snapshot it does not stage the old one.
    bool ignoreFileStaged = true;
    try {
        co_await runGitRetrying(ignoreFile, folder);
    } catch (const GitError&) {
        ignoreFileStaged = false;
    }
    if (ignoreFileStaged)
        co_await ignoreFailure(runGit(ignoreFile, folder, 30.0, own));
    co_await retryingLockedIndex<QString>([&]() {
        return runGit({QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"),
                       QStringLiteral("Stopped saving files I don\u2019t need to keep")},
                      folder, 30.0, own);
    });
}

QCoro::Task<bool> addIgnoreEntryIfMissing(QString line, QString folder)
{
    const QString trimmed = trimSpacesAndTabs(line).toString();
    if (IgnoreFile::hasLineBreak(trimmed))
        throw GitError::invalidInput(QStringLiteral("Invalid ignore pattern"));
    if (trimmed.isEmpty())
        co_return false;
    const IgnoreFile::Contents contents = IgnoreFile::read(folder);
    if (contents.state == IgnoreFile::State::Readable && IgnoreFile::trimmedLines(contents.text).contains(trimmed))
        co_return false;
    IgnoreFile::append(folder, trimmed + u'\n');
    co_return true;
}

QCoro::Task<void> stopTracking(QString file, QString ignoreLine, bool isTracked, QString folder)
{
    QString line = ignoreLine;
    if (ignoreLine == file) {
        const auto exact = ignoreLineForFile(file);
        if (!exact)
            throw GitError::invalidInput(QStringLiteral("Invalid file name"));
        line = *exact;
    } else if (ignoreLine.contains(u'\n') || ignoreLine.contains(u'\r')) {
        throw GitError::invalidInput(QStringLiteral("Invalid ignore pattern"));
    }
    // A commit now would finish the merge with a tree that lacks its changes.
    refuseDuringMerge(folder);
    const bool ignoreChanged = co_await addIgnoreEntryIfMissing(line, folder);
    QString message;
    if (isTracked)
        message = QStringLiteral("Stop tracking ") + file + (ignoreChanged ? QStringLiteral(" and add to .gitignore") : QString());
    else if (ignoreChanged)
        message = QStringLiteral("Ignore ") + ignoreLine;
    else
        co_return;

    const QStringList untrack{QStringLiteral("rm"),      QStringLiteral("--cached"),       QStringLiteral("-r"),
                              QStringLiteral("--quiet"), QStringLiteral("--ignore-unmatch"), QStringLiteral("--"),
                              literalPathspec(file)};
    const QStringList addIgnoreFile{QStringLiteral("add"), QStringLiteral("--"), QStringLiteral(".gitignore")};
    // The person's index drops the file and takes the ignore file, so that neither shows as a change afterwards.
    if (isTracked)
        co_await ignoreFailure(runGit(untrack, folder));
    if (ignoreChanged)
        co_await ignoreFailure(runGit(addIgnoreFile, folder));
    // The snapshot is built in an index of its own, started from the last snapshot: the ignore file and the file
    // it stops tracking, and nothing else the person has staged.
    const QTemporaryDir scratch(QDir::tempPath() + QStringLiteral("/vimbokelve-tidy-XXXXXX"));
    if (!scratch.isValid())
        throw GitError::commandFailed(QStringLiteral("Couldn't make a temporary folder"));
    const Environment own{{QStringLiteral("GIT_INDEX_FILE"), scratch.filePath(QStringLiteral("index"))}};
    co_await startIndexFromHead(scratch.filePath(QStringLiteral("index")), own, folder);
    if (isTracked)
        co_await runGit(untrack, folder, 30.0, own);
    if (ignoreChanged)
        co_await runGit(addIgnoreFile, folder, 30.0, own);
    co_await retryingLockedIndex<QString>([&]() {
        return runGit({QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), message}, folder, 30.0, own);
    });
}

} // namespace GitService
