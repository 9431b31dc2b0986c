#include "projects/FolderMetadataFile.h"

#include "git/FileSystemError.h"
#include "git/FolderFile.h"
#include "git/GitChecks.h"
#include "git/GitIgnoreFile.h"
#include "git/GitRunner.h"
#include "git/GitSafety.h"
#include "git/GitSnapshot.h"
#include "git/GitSync.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>
#include <qcoro/qcorotimer.h>

namespace {
int g_inFlight = 0;

// The background commits running in each folder.
QHash<QString, int>& runningIn()
{
    static QHash<QString, int> folders;
    return folders;
}

// The folders under a hold, and the entries their waiting commit adds.
struct Held {
    int holds = 0;
    bool commitWaiting = false;
    QStringList added;
};
QHash<QString, Held>& heldFolders()
{
    static QHash<QString, Held> folders;
    return folders;
}

QString holdKey(const QString& folder)
{
    return QDir::cleanPath(QDir(folder).absolutePath());
}

// The background tasks of each folder that may commit, counted from the moment they are started.
QHash<QString, int>& startedIn()
{
    static QHash<QString, int> folders;
    return folders;
}

void taskStarted(const QString& folder)
{
    ++g_inFlight;
    ++startedIn()[holdKey(folder)];
}

void taskEnded(const QString& folder)
{
    --g_inFlight;
    const QString key = holdKey(folder);
    if (--startedIn()[key] <= 0)
        startedIn().remove(key);
}

// How the ignore changes are committed: whether a snapshot exists (asked when not known), and whether the
// repository's own index is brought in step for the ignore file (a snapshot that stages everything next does it).
struct IgnoreCommit {
    std::optional<bool> knownHead;
    bool stepOwnIndex = true;
};
QCoro::Task<> commitIgnoreChangesAs(QStringList addedEntries, QStringList untrackPaths, QString folder,
                                    IgnoreCommit how);

// The commit of the ignore changes, counted as running in its folder from its start.
QCoro::Task<> commitInFolder(QStringList added, QString folder, IgnoreCommit how = {})
{
    const QString key = holdKey(folder);
    // One at a time in a folder, so that each sees what the one before it committed.
    while (runningIn().contains(key))
        co_await QCoro::sleepFor(std::chrono::milliseconds(20));
    ++runningIn()[key];
    co_await commitIgnoreChangesAs(added, FolderMetadataFile::ignoreEntries(), folder, how);
    if (--runningIn()[key] == 0)
        runningIn().remove(key);
}

// One git step on a private index, retried while the repository's index is locked.
QCoro::Task<QString> gitWithIndex(QStringList arguments, QString folder, QString indexFile)
{
    GitService::Environment environment;
    if (!indexFile.isEmpty())
        environment.insert(QStringLiteral("GIT_INDEX_FILE"), indexFile);
    co_return co_await GitService::retryingLockedIndex<QString>([arguments, folder, environment]() {
        return GitService::runGit(arguments, folder, 30.0, environment);
    });
}

// A commit now would finish a merge or a pick under way, with a tree that lacks its changes.
bool operationUnderWay(const QString& folder)
{
    const QDir gitDir(GitService::gitDirectory(folder));
    for (const char* state : {"MERGE_HEAD", "CHERRY_PICK_HEAD", "REVERT_HEAD"}) {
        if (QFileInfo::exists(gitDir.filePath(QString::fromLatin1(state))))
            return true;
    }
    return false;
}

// Appends the ignore entries the file lacks under the comment line (an unreadable ignore file is left alone);
// returns them.
QStringList appendMissingEntries(const QString& folder)
{
    using namespace GitService::IgnoreFile;
    const Contents contents = GitService::IgnoreFile::read(folder);
    QStringList missing;
    if (contents.state != State::Unreadable) {
        const QStringList lines = trimmedLines(contents.text);
        for (const QString& entry : FolderMetadataFile::ignoreEntries()) {
            if (!lines.contains(entry))
                missing << entry;
        }
    }
    if (!missing.isEmpty()) {
        // An empty or missing file starts with a line feed of its own, like a file that lacks its last one.
        QString addition = contents.bytes.isEmpty() ? QStringLiteral("\n") : QString();
        addition += QLatin1Char('\n') + FolderMetadataFile::ignoreComment + QLatin1Char('\n');
        for (const QString& entry : missing)
            addition += entry + QLatin1Char('\n');
        try {
            append(folder, addition);
        } catch (const FileSystemError&) {
        }
    }
    return missing;
}

QCoro::Task<bool> hasHead(QString folder)
{
    try {
        co_await GitService::runGit({QStringLiteral("rev-parse"), QStringLiteral("--verify"), QStringLiteral("--quiet"),
                                     QStringLiteral("HEAD")},
                                    folder);
        co_return true;
    } catch (const std::exception&) {
        co_return false;
    }
}

// The entries the last snapshot's ignore file lacks (all of them when it has none); nothing before the first
// snapshot. The ignore file's read tells that a snapshot exists: HEAD is asked about only when it fails.
QCoro::Task<std::optional<QStringList>> entriesMissingFromHead(QString folder)
{
    QString committed;
    bool read = true;
    try {
        committed = co_await GitService::runGit(
            {QStringLiteral("cat-file"), QStringLiteral("blob"), QStringLiteral("HEAD:.gitignore")}, folder);
    } catch (const std::exception&) {
        read = false;
    }
    if (!read && !co_await hasHead(folder))
        co_return std::nullopt;
    const QStringList lines = GitService::IgnoreFile::trimmedLines(committed);
    QStringList missing;
    for (const QString& entry : FolderMetadataFile::ignoreEntries()) {
        if (!lines.contains(entry))
            missing << entry;
    }
    co_return missing;
}

QCoro::Task<> commitIgnoreChangesAs(QStringList addedEntries, QStringList untrackPaths, QString folder,
                                    IgnoreCommit how)
{
    QStringList untracked;
    try {
        untracked = co_await GitService::trackedAmong(untrackPaths, folder);
        co_await GitService::untrack(untracked, folder);
    } catch (const std::exception&) {
    }
    if ((addedEntries.isEmpty() && untracked.isEmpty()) || operationUnderWay(folder))
        co_return;

    // The commit is built on a private index holding the last snapshot plus these changes only, so that
    // nothing else the user has pending (staged or not) goes into it. Made from its tree, as git's commit would,
    // without comparing the private index with every file of the folder.
    try {
        QTemporaryDir scratch;
        if (!scratch.isValid())
            co_return;
        const QString index = scratch.filePath(QStringLiteral("index"));
        const bool head = how.knownHead ? *how.knownHead : co_await hasHead(folder);
        QString parent;
        QString parentTree;
        if (head) {
            const QStringList tip = (co_await GitService::runGit({QStringLiteral("rev-parse"), QStringLiteral("HEAD"),
                                                                  QStringLiteral("HEAD^{tree}")},
                                                                 folder))
                                        .split(u'\n', Qt::SkipEmptyParts);
            if (tip.size() != 2 || !GitService::isValidCommitHash(tip[0]) || !GitService::isValidCommitHash(tip[1]))
                co_return;
            parent = tip[0];
            parentTree = tip[1];
            co_await gitWithIndex({QStringLiteral("read-tree"), parent}, folder, index);
        }
        if (QFileInfo::exists(QDir(folder).filePath(QStringLiteral(".gitignore")))) {
            co_await gitWithIndex({QStringLiteral("add"), QStringLiteral("--"), QStringLiteral(".gitignore")}, folder,
                                  index);
            // Keep the repository's own index in step for the ignore file as well: the same entry, by its object.
            const QString staged = !how.stepOwnIndex ? QString()
                : (co_await gitWithIndex({QStringLiteral("ls-files"), QStringLiteral("--stage"), QStringLiteral("--"),
                                          QStringLiteral(".gitignore")},
                                         folder, index))
                      .trimmed();
            const QStringList fields = staged.section(u'\t', 0, 0).split(u' ');
            if (fields.size() == 3 && GitService::isValidCommitHash(fields[1]))
                co_await gitWithIndex({QStringLiteral("update-index"), QStringLiteral("--add"), QStringLiteral("--cacheinfo"),
                                       QStringLiteral("%1,%2,.gitignore").arg(fields[0], fields[1])},
                                      folder, QString());
        }
        if (!untracked.isEmpty()) {
            QStringList remove = {QStringLiteral("rm"), QStringLiteral("-r"), QStringLiteral("--cached"),
                                  QStringLiteral("--quiet"), QStringLiteral("--ignore-unmatch"), QStringLiteral("--")};
            for (const QString& path : untracked)
                remove << GitService::literalPathspec(path);
            co_await gitWithIndex(remove, folder, index);
        }
        const QString tree = (co_await gitWithIndex({QStringLiteral("write-tree")}, folder, index)).trimmed();
        if (!GitService::isValidCommitHash(tree) || tree == parentTree)
            co_return; // nothing to commit
        QStringList commit{QStringLiteral("commit-tree"), tree, QStringLiteral("-m"), FolderMetadataFile::commitMessage};
        if (!parent.isEmpty())
            commit << QStringLiteral("-p") << parent;
        const QString made = (co_await GitService::runGit(commit, folder)).trimmed();
        if (!GitService::isValidCommitHash(made))
            co_return;
        // The branch moves only from the snapshot the commit was made on (or is made when there was none).
        co_await gitWithIndex({QStringLiteral("update-ref"), QStringLiteral("-m"),
                               QStringLiteral("commit: ") + FolderMetadataFile::commitMessage, QStringLiteral("HEAD"),
                               made, parent},
                              folder, QString());
    } catch (const std::exception&) {
    }
}
}

namespace FolderMetadataFile {
const QStringList& ignoreEntries()
{
    static const QStringList entries = {QStringLiteral(".vimbokelve.json"), QStringLiteral(".omc/"),
                                        QStringLiteral(".claude/")};
    return entries;
}

std::optional<Project::FolderMetadata> read(const QString& folder)
{
    using namespace GitService::FolderFile;
    const Contents file = GitService::FolderFile::read(QDir(folder).filePath(fileName));
    if (file.state != State::Read)
        return std::nullopt;
    return Project::FolderMetadata::fromJson(file.bytes);
}

bool write(const Project& project)
{
    bool written = true;
    try {
        GitService::FolderFile::write(QDir(project.path).filePath(fileName),
                                      Project::FolderMetadata::from(project).toJson());
    } catch (const FileSystemError&) {
        written = false;
    }
    ensureIgnored(project.path);
    return written;
}

QStringList ensureIgnored(const QString& folder)
{
    const QStringList missing = appendMissingEntries(folder);
    taskStarted(folder);
    [](QStringList added, QString folder) -> QCoro::Task<> {
        co_await GitService::IgnoreFile::excludeInRepository(privateFolder, folder);
        const auto held = heldFolders().find(holdKey(folder));
        if (held != heldFolders().end()) {
            held->commitWaiting = true;
            for (const QString& entry : added) {
                if (!held->added.contains(entry))
                    held->added << entry;
            }
        } else {
            co_await commitInFolder(added, folder);
        }
        taskEnded(folder);
    }(missing, folder);
    return missing;
}

QCoro::Task<> commitIgnoreEntriesNow(QString folder)
{
    co_await commitsEnded(folder);
    if (operationUnderWay(folder))
        co_return;
    appendMissingEntries(folder);
    co_await GitService::IgnoreFile::excludeInRepository(privateFolder, folder);
    // Before the first snapshot the ignore file goes into that snapshot, as the person sees it listed.
    const std::optional<QStringList> lacking = co_await entriesMissingFromHead(folder);
    if (!lacking)
        co_return;
    // The snapshot that follows stages the ignore file in the repository's own index.
    co_await commitInFolder(*lacking, folder, {true, false});
}

CommitHold::CommitHold(QString folder) : m_folder(std::move(folder))
{
    ++heldFolders()[holdKey(m_folder)].holds;
}

CommitHold::~CommitHold()
{
    const auto held = heldFolders().find(holdKey(m_folder));
    if (held == heldFolders().end() || --held->holds > 0)
        return;
    const Held ended = *held;
    heldFolders().erase(held);
    if (!ended.commitWaiting)
        return;
    taskStarted(m_folder);
    [](QStringList added, QString folder) -> QCoro::Task<> {
        co_await commitInFolder(added, folder);
        taskEnded(folder);
    }(ended.added, m_folder);
}

QCoro::Task<> commitIgnoreChanges(QStringList addedEntries, QStringList untrackPaths, QString folder)
{
    co_await commitIgnoreChangesAs(std::move(addedEntries), std::move(untrackPaths), std::move(folder), {});
}

int commitsInFlight()
{
    return g_inFlight;
}

QCoro::Task<> commitsEnded(QString folder)
{
    const QString key = holdKey(folder);
    while (runningIn().contains(key) || startedIn().contains(key))
        co_await QCoro::sleepFor(std::chrono::milliseconds(20));
}

namespace {
// Every push of a folder waits for the settings commit under way there: the cloud gets it with the rest.
const bool pushesWait = [] {
    GitService::setPushWaitsFor(commitsEnded);
    return true;
}();
} // namespace
}
