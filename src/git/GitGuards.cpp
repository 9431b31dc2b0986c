/*
 * Looks at a repository before a flow changes it and again after a git run went wrong. The checks
 * made beforehand throw GitError and build on one another: prepareFolder and refuseInTheWay both
 * pass through refuseDuringMerge, which asks unfinishedOperation. The questions asked afterwards
 * answer with a bool or an empty text instead, comparing hashes to find out what HEAD really
 * holds. No state is kept between calls: answers are read anew from the git folder or from a git
 * run.
 */
#include "git/GitGuards.h"

#include "git/GitError.h"
#include "git/GitRunner.h"
#include "git/GitSafety.h"
#include "git/GitStatus.h"
#include "git/GitWorkAside.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace GitService {

// Needs no git run: git keeps a file or folder of a known name in its own folder while such an
// operation is under way, and the first one found decides.
std::optional<QString> unfinishedOperation(const QString& folder)
{
    const QDir gitDir(gitDirectory(folder));
    // The order matters where two marks exist together. A revert of several commits has both
    // REVERT_HEAD and "sequencer", and "sequencer" is reported as a cherry-pick, so REVERT_HEAD
    // has to be tried before it.
    const std::pair<const char*, const char*> marks[] = {
        {"rebase-merge", "rebase"}, {"rebase-apply", "rebase"},    {"CHERRY_PICK_HEAD", "cherry-pick"},
        {"REVERT_HEAD", "revert"},  {"sequencer", "cherry-pick"}, {"BISECT_LOG", "bisect"},
    };
    for (const auto& [mark, command] : marks) {
        if (QFileInfo::exists(gitDir.filePath(QString::fromLatin1(mark))))
            return QString::fromLatin1(command);
    }
    return std::nullopt;
}

void refuseDuringMerge(const QString& folder)
{
    if (isMergeInProgress(folder))
        throw GitError::mergeUnfinished();
    if (const std::optional<QString> command = unfinishedOperation(folder))
        throw GitError::operationUnfinished(*command);
}

std::optional<TreeRecord> parseTreeRecord(const QString& record)
{
    const qsizetype tab = record.indexOf(u'\t');
    if (tab < 0)
        return std::nullopt;
    // "100644 blob <hash>\tsrc/a.txt" gives three words before the tab, and the third becomes the
    // blob. A link (120000), a submodule (160000) or an executable file (100755) gets an empty
    // blob. The path is everything after the first tab, so a tab in a file name survives.
    const QStringList head = record.left(tab).split(u' ');
    const bool plainFile = head.size() == 3 && head[0].startsWith(QLatin1String("1006"));
    return TreeRecord{record.mid(tab + 1), plainFile ? head[2] : QString()};
}

// Works in three passes: it lists what git doesn't track, walks the tree of each revision to
// collect the paths that meet such a file, and hashes the collected files in one git run. A path
// passes when nothing stands there on disk or when an ignored file already has the revision's
// bytes.
QCoro::Task<void> refuseInTheWay(QStringList revisions, QString folder)
{
    refuseDuringMerge(folder);
    // Files git doesn't track: those the ignore rules leave out, and the others. Wholly untracked folders come as
    // one entry ending in "/".
    QSet<QString> ignoredPaths;
    QSet<QString> otherPaths;
    // The set's address tells the two rounds apart: with "--ignored" git lists the ignored entries
    // alone, without it the others alone.
    for (QSet<QString>* set : {&ignoredPaths, &otherPaths}) {
        QStringList arguments{QStringLiteral("ls-files"), QStringLiteral("-z"), QStringLiteral("--others"),
                              QStringLiteral("--exclude-standard"), QStringLiteral("--directory")};
        if (set == &ignoredPaths)
            arguments << QStringLiteral("--ignored");
        // With "-z" git ends each path with a zero byte and doesn't quote it, so names with line
        // breaks or accents arrive whole.
        for (const QString& path :
             (co_await runGit(readOnlyQueryArguments(arguments), folder)).split(QChar(0), Qt::SkipEmptyParts))
            set->insert(path);
    }
    if (ignoredPaths.isEmpty() && otherPaths.isEmpty())
        co_return;
    auto untracked = [&](const QString& path) { return ignoredPaths.contains(path) || otherPaths.contains(path); };
    // The untracked entry at `path` or at one of its folders; a file standing where the path needs a folder counts.
    auto untrackedAt = [&](const QString& path) -> std::optional<QString> {
        if (untracked(path))
            return path;
        // For "a/b/c" this tries "a/", "a", "a/b/" and "a/b". A hit with the slash is an untracked
        // folder, which may or may not hold the file, so the full path is returned for a look at
        // the disk. A hit without it is a file standing in a folder's place, so that file is
        // returned.
        for (qsizetype slash = path.indexOf(u'/'); slash >= 0; slash = path.indexOf(u'/', slash + 1)) {
            if (untracked(path.left(slash + 1)))
                return path;
            if (untracked(path.left(slash)))
                return path.left(slash);
        }
        return std::nullopt;
    };
    const QDir root(folder);
    QStringList paths;
    QHash<QString, QString> blobs; // path -> the revision's blob, "" for anything that isn't a plain file
    for (const QString& revision : revisions) {
        // "-r" lists the files inside folders instead of the folders, and "--end-of-options" keeps
        // a revision that starts with "-" from being read as an option.
        const QString listing = co_await runGit(readOnlyQueryArguments({QStringLiteral("ls-tree"), QStringLiteral("-r"),
                                                                        QStringLiteral("-z"),
                                                                        QStringLiteral("--end-of-options"), revision}),
                                                folder);
        for (const QString& text : listing.split(QChar(0), Qt::SkipEmptyParts)) {
            const std::optional<TreeRecord> record = parseTreeRecord(text);
            if (!record)
                continue;
            const QString& path = record->path;
            const std::optional<QString> inTheWay = untrackedAt(path);
            if (!inTheWay)
                continue;
            if (*inTheWay != path)
                throw GitError::fileInTheWay(*inTheWay); // a file where the revision has a folder
            const QFileInfo onDisk(root.filePath(path));
            // git refuses to write over a file that isn't ignored, whatever its bytes, and putting it aside first
            // would leave it where "Pick back up" can't bring it back.
            if (!ignoredPaths.contains(path)) {
                // The path itself isn't listed when its entire folder is ignored: "build/out.txt"
                // is then covered by the entry "build/", and has to be compared by its bytes like
                // any ignored file.
                bool insideIgnored = false;
                for (qsizetype slash = path.indexOf(u'/'); slash >= 0 && !insideIgnored;
                     slash = path.indexOf(u'/', slash + 1))
                    insideIgnored = ignoredPaths.contains(path.left(slash + 1));
                // exists() follows a link and is false for one whose target is gone, so
                // isSymLink() is asked as well; otherwise a broken link would pass for an empty
                // place.
                if (!insideIgnored && (onDisk.exists() || onDisk.isSymLink()))
                    throw GitError::fileInTheWay(path);
            }
            if (!onDisk.exists() && !onDisk.isSymLink())
                continue;
            // Bytes can be compared only where the record has a blob and the disk has a real file.
            // Any other pair gets an empty blob, which is refused after the trees are read.
            const bool plain = !record->blob.isEmpty() && onDisk.isFile() && !onDisk.isSymLink();
            const QString blob = plain ? record->blob : QString();
            // A path that several revisions hold with the same blob is collected once, so it is
            // hashed once.
            if (!blobs.contains(path))
                paths << path;
            else if (blobs.value(path) != blob)
                throw GitError::fileInTheWay(path); // the revisions differ: one of them replaces it
            blobs.insert(path, blob);
        }
    }
    if (paths.isEmpty())
        co_return;
    QStringList plainFiles;
    for (const QString& path : paths) {
        if (blobs.value(path).isEmpty())
            throw GitError::fileInTheWay(path);
        plainFiles << path;
    }
    // Without "-w" hash-object stores nothing. It converts line endings and applies filters as
    // "git add" would, so the hash is comparable with the tree's blob. It prints one hash a line
    // in the order of its arguments, so hashes[i] belongs to plainFiles[i].
    const QStringList hashes =
        (co_await runGit(readOnlyQueryArguments(QStringList{QStringLiteral("hash-object"), QStringLiteral("--")}
                                                + plainFiles),
                         folder))
            .split(u'\n', Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < plainFiles.size(); ++i) {
        // A missing hash counts as a difference, so a short answer refuses rather than lets a file
        // be replaced.
        if (i >= hashes.size() || hashes[i] != blobs.value(plainFiles[i]))
            throw GitError::fileInTheWay(plainFiles[i]);
    }
}

bool gitRunsIn(const QString& folder)
{
    return gitWorksIn(folder, gitDirectory(folder));
}

void prepareFolder(const QString& folder)
{
    removeStaleIndexLock(folder);
    refuseDuringMerge(folder);
}

void releaseLockOfStoppedGit(const QString& folder)
{
    // The lock of a git still at work has to stay: without it two processes could write the index
    // at once.
    if (!gitRunsIn(folder))
        QFile::remove(QDir(gitDirectory(folder)).filePath(QStringLiteral("index.lock")));
}

// Hands a failure back as a value because co_await isn't allowed inside a catch block: the caller
// can first ask git what really happened and rethrow afterwards.
QCoro::Task<StepOutcome> checkoutStep(QCoro::Task<> step, QString folder)
{
    try {
        co_await std::move(step);
    } catch (const GitError& error) {
        // After an ordinary failure a lock found here may belong to another process, so it is
        // removed only when the step's git was killed.
        if (error.kind() == GitError::Kind::Killed)
            releaseLockOfStoppedGit(folder);
        co_return StepOutcome{std::current_exception()};
    } catch (const std::exception&) {
        co_return StepOutcome{std::current_exception()};
    }
    co_return StepOutcome{};
}

namespace {

// The full hash of what `revision` names, or an empty text when it names nothing.
QCoro::Task<QString> verifiedHash(QString revision, QString folder)
{
    // The GitError for an unknown name becomes the empty text, and so does one from a git that
    // couldn't run. Callers therefore must not read two empty results as equal hashes.
    try {
        co_return (co_await runGit({QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("-q"),
                                    QStringLiteral("--end-of-options"), revision},
                                   folder))
            .trimmed();
    } catch (const GitError&) {
        co_return QString();
    }
}

} // namespace

QCoro::Task<QString> commitHash(QString revision, QString folder)
{
    // "^{commit}" follows an annotated tag to its commit and fails for a tree or a blob, so the
    // result is a commit's hash or empty.
    co_return co_await verifiedHash(revision + QStringLiteral("^{commit}"), folder);
}

QCoro::Task<bool> isAncestor(QString ancestor, QString descendant, QString folder)
{
    // git answers through its exit code, and a "no" arrives as a GitError just as an unknown name
    // does. False therefore means "not shown to be an ancestor".
    try {
        co_await runGit({QStringLiteral("merge-base"), QStringLiteral("--is-ancestor"), QStringLiteral("--end-of-options"),
                         ancestor, descendant},
                        folder);
        co_return true;
    } catch (const GitError&) {
        co_return false;
    }
}

QCoro::Task<bool> isRestoredTo(QString previousHead, QString hash, QString folder)
{
    const QString head = co_await commitHash(QStringLiteral("HEAD"), folder);
    // An empty hash means the lookup failed, and an unmoved HEAD means no snapshot was made.
    if (head.isEmpty() || previousHead.isEmpty() || head == previousHead)
        co_return false;
    if (co_await commitHash(QStringLiteral("HEAD~1"), folder) != previousHead)
        co_return false;
    // A tree's hash covers the names, modes and contents below it, so equal hashes mean equal
    // files. The commits' own hashes can't be used, since they also cover parent, time and
    // message.
    const QString tree = co_await verifiedHash(QStringLiteral("HEAD^{tree}"), folder);
    co_return !tree.isEmpty() && tree == co_await verifiedHash(hash + QStringLiteral("^{tree}"), folder);
}

QCoro::Task<bool> isMergedOnto(QString previousTip, QString mergedTip, QString folder)
{
    const QString head = co_await commitHash(QStringLiteral("HEAD"), folder);
    if (head.isEmpty() || previousTip.isEmpty() || mergedTip.isEmpty() || head == previousTip)
        co_return false;
    // Both are needed: the first shows that HEAD grew from the previous tip instead of moving
    // elsewhere, the second that the merged work is in it.
    co_return co_await isAncestor(previousTip, head, folder) && co_await isAncestor(mergedTip, head, folder);
}

QCoro::Task<void> forgetRecordedMerge(QString folder)
{
    const QString mergeHead = co_await commitHash(QStringLiteral("MERGE_HEAD"), folder);
    // A merge still waiting for its commit has a MERGE_HEAD that HEAD doesn't contain, and is left
    // alone.
    if (mergeHead.isEmpty() || !co_await isAncestor(mergeHead, QStringLiteral("HEAD"), folder))
        co_return;
    try {
        // Unlike "--abort", "--quit" leaves the index and the files as they are.
        co_await runGit({QStringLiteral("merge"), QStringLiteral("--quit")}, folder);
    } catch (const GitError&) {
    }
}

} // namespace GitService
