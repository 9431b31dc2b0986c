#pragma once
// Shared by the go-back and keep-idea tests: a project repository, the person's unsaved work and where it ended.
#include "design/AppContext.h"
#include "design/HintState.h"
#include "monitoring/FolderWatcher.h"
#include "monitoring/WatcherPause.h"
#include "projects/AppSettings.h"
#include "projects/FolderMetadataFile.h"
#include "projects/ProjectStore.h"
#include "support/AsyncOutcome.h"
#include "support/GitFixture.h"
#include "support/Waits.h"

#include <QFile>
#include <QMap>
#include <QtTest>
#include <memory>
#include <optional>

namespace WorkTest {

// Unsaved work: each path with the bytes the person left in it, or nothing for a file the work deletes.
using Work = QMap<QString, std::optional<QByteArray>>;

// A repository that is a project: the metadata file is ignored, so recording a kelve commits nothing.
class ProjectRepo : public GitFixture {
public:
    ProjectRepo()
    {
        qunsetenv("GIT_COMMITTER_DATE");
        write(QStringLiteral(".gitignore"), (FolderMetadataFile::ignoreEntries().join(u'\n') + u'\n').toUtf8());
    }

    void writeWork(const Work& work)
    {
        for (auto it = work.begin(); it != work.end(); ++it) {
            if (it.value())
                write(it.key(), *it.value());
            else
                remove(it.key());
        }
    }

    // The first path of `work` whose file differs from the work, or nothing when all of it is in the folder.
    std::optional<QString> missingFromFolder(const Work& work) const
    {
        for (auto it = work.begin(); it != work.end(); ++it) {
            QFile file(filePath(it.key()));
            const bool exists = file.exists();
            if (exists != it.value().has_value())
                return it.key();
            if (exists && (!file.open(QIODevice::ReadOnly) || file.readAll() != *it.value()))
                return it.key();
        }
        return std::nullopt;
    }

    // The same for the stash entry `stash`: tracked files in its tree, untracked ones in its third parent.
    std::optional<QString> missingFromStash(const QString& stash, const Work& work) const
    {
        for (auto it = work.begin(); it != work.end(); ++it) {
            const auto tracked = run({QStringLiteral("show"), stash + u':' + it.key()});
            const auto untracked = run({QStringLiteral("show"), stash + QStringLiteral("^3:") + it.key()});
            const bool held = it.value()
                ? (tracked.ok() && tracked.out == *it.value()) || (untracked.ok() && untracked.out == *it.value())
                : !tracked.ok() && !untracked.ok();
            if (!held)
                return it.key();
        }
        return std::nullopt;
    }

    QStringList stashHashes() const
    {
        const QString listing = git({QStringLiteral("stash"), QStringLiteral("list"), QStringLiteral("--format=%H")});
        return listing.split(u'\n', Qt::SkipEmptyParts);
    }
    QString stashSubject(const QString& stash) const
    {
        return git({QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%s"), stash});
    }
    QString subject(const QString& revision = QStringLiteral("HEAD")) const
    {
        return git({QStringLiteral("log"), QStringLiteral("-1"), QStringLiteral("--format=%s"), revision});
    }
    QString tree(const QString& revision) const
    {
        return git({QStringLiteral("rev-parse"), revision + QStringLiteral("^{tree}")});
    }
    bool mergeInProgress() const
    {
        return run({QStringLiteral("rev-parse"), QStringLiteral("-q"), QStringLiteral("--verify"),
                    QStringLiteral("MERGE_HEAD")})
            .ok();
    }

    // A hook that runs `script` (sh) and fails.
    void failingHook(const QString& hook, const QByteArray& script = {})
    {
        write(QStringLiteral(".git/hooks/") + hook, "#!/bin/sh\n" + script + "\nexit 1\n");
        QFile::setPermissions(filePath(QStringLiteral(".git/hooks/") + hook),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // The first git whose command line matches `pattern` (an extended regular expression), and the git commands
    // that started it, are killed (SIGKILL) when it asks the file-system monitor, as a crash would stop them.
    void killGitAt(const QByteArray& pattern)
    {
        const QString trigger = filePath(QStringLiteral(".git/kill-at"));
        write(QStringLiteral(".git/kill-at"), pattern + '\n');
        write(QStringLiteral(".git/kill-git.sh"),
              "#!/bin/sh\n"
              "trigger='" + trigger.toUtf8() + "'\n"
              "[ -f \"$trigger\" ] || exit 1\n"
              "pid=$PPID\n"
              "case \"$(readlink /proc/$pid/cwd)/\" in '" + path().toUtf8() + "'/*) ;; *) exit 1 ;; esac\n"
              "tr '\\0' ' ' < /proc/$pid/cmdline | grep -Eq -f \"$trigger\" || exit 1\n"
              "rm -f \"$trigger\"\n"
              "git config --global --unset core.fsmonitor\n"
              "while [ \"$pid\" -gt 1 ]; do\n"
              "  case \"$(cat /proc/$pid/comm)\" in git*) ;; *) break ;; esac\n"
              "  parent=$(awk '{print $4}' /proc/$pid/stat)\n"
              "  kill -9 \"$pid\"\n"
              "  pid=$parent\n"
              "done\n"
              "exit 1\n");
        QFile::setPermissions(filePath(QStringLiteral(".git/kill-git.sh")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The person's own monitor (git asks none the folder names), which acts in this folder alone.
        git({QStringLiteral("config"), QStringLiteral("--global"), QStringLiteral("core.fsmonitor"),
             filePath(QStringLiteral(".git/kill-git.sh"))});
    }
    // A hook that kills the git that runs it once its work is done (post-commit, post-merge, post-checkout).
    void killingHook(const QString& hook)
    {
        write(QStringLiteral(".git/hooks/") + hook, "#!/bin/sh\nkill -9 $PPID\n");
        QFile::setPermissions(filePath(QStringLiteral(".git/hooks/") + hook),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // An index lock a killed git left behind a minute ago.
    void staleIndexLock() { indexLockDated(-60); }
    // An index lock another program holds: dated a minute ahead, so that it counts as just written however long
    // the test takes to reach the flow.
    void heldIndexLock() { indexLockDated(60); }
    // An index lock last written `seconds` from now.
    void indexLockDated(qint64 seconds)
    {
        write(QStringLiteral(".git/index.lock"), {});
        QFile lock(filePath(QStringLiteral(".git/index.lock")));
        QVERIFY(lock.open(QIODevice::ReadWrite));
        QVERIFY(lock.setFileTime(QDateTime::currentDateTimeUtc().addSecs(seconds), QFileDevice::FileModificationTime));
    }
    // A lock left behind, not one a running git still holds.
    bool indexLocked() const
    {
        waitUntilGitIsDone();
        return QFile::exists(filePath(QStringLiteral(".git/index.lock")));
    }
    // `path` stops being tracked and is ignored from now on, in a new commit; the person's own copy is left.
    void stopTrackingAndIgnore(const QString& path)
    {
        git({QStringLiteral("rm"), QStringLiteral("-q"), QStringLiteral("--cached"), QStringLiteral("--"), path});
        append(QStringLiteral(".gitignore"), path.toUtf8() + '\n');
        git({QStringLiteral("add"), QStringLiteral(".gitignore")});
        git({QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("Always ignore ") + path});
    }

    // Makes every new stash entry fail: a folder stands where git keeps the stash reference.
    void blockStash()
    {
        write(QStringLiteral(".git/refs/stash/blocked"), (head() + u'\n').toUtf8());
    }
};

// The work most tests leave: an edited, a new, a deleted file and a new file with an awkward name.
inline Work typicalWork()
{
    return {{QStringLiteral("notes.txt"), QByteArray("my unsaved notes\n")},
            {QStringLiteral("draft.md"), QByteArray("a draft nobody saved\n")},
            {QStringLiteral("old.txt"), std::nullopt},
            {QStringLiteral("-odd name ü.txt"), QByteArray("\x00\x01 binary-ish\n", 14)}};
}

// The objects a flow reports to: a watcher on the repository that polls only when told, and a store with it.
struct Shared {
    std::unique_ptr<FolderWatcher> watcher = std::make_unique<FolderWatcher>();
    std::unique_ptr<ProjectStore> store = std::make_unique<ProjectStore>();
    Project project;

    explicit Shared(const GitFixture& repo)
    {
        using namespace std::chrono_literals;
        watcher->setIntervals(1h, 1h); // what it shows changes only when a test refreshes it
        project = store->addProject(QStringLiteral("Project"), repo.path());
        watcher->startWatching(repo.path());
        QTRY_VERIFY_WITH_TIMEOUT(!watcher->isLoading() && !watcher->isRefreshing() && !watcher->isLoadingLists(), TestSupport::gitWaitMs);
        refresh();
    }
    ~Shared()
    {
        // The work the flows start in the background (a reload, the paused-work banner, the metadata commit) and
        // the watcher's own end before it goes: a coroutine still waiting at the end of the process is a leak.
        settle();
        (void)TestSupport::waitUntilGitIsIdle();
        if (watcher)
            runTask(watcher->pauseAndWait());
    }
    Shared(const Shared&) = delete;
    Shared& operator=(const Shared&) = delete;

    void refresh() { runTask(watcher->refreshStatus()); }
    // What a sheet is built with.
    AppContext context(AppSettings* settings, HintState* hints) const
    {
        AppContext c;
        c.settings = settings;
        c.projectStore = store.get();
        c.folderWatcher = watcher.get();
        c.hints = hints;
        return c;
    }
    std::optional<QDateTime> lastKelvedAt() const { return store->project(project.id)->lastKelvedAt; }
    // Lets the background work the flows start (the reload, the metadata commit) finish.
    void settle() const
    {
        QTRY_COMPARE_WITH_TIMEOUT(FolderMetadataFile::commitsInFlight(), 0, TestSupport::gitWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(reloadsInFlight(), 0, TestSupport::gitWaitMs);
    }
};

// A sheet's part by object name; the test stops when it is missing.
template <class T>
T* child(QWidget* sheet, const char* name)
{
    auto* found = sheet->findChild<T*>(QString::fromLatin1(name));
    if (!found)
        qFatal("no child %s", name);
    return found;
}

} // namespace WorkTest
