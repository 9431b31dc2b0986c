/*
 * Drives the real git program, and a shell where that is shorter, in a temporary folder, so that
 * tests work on true repositories. Most history helpers go through git(), which calls run() and
 * marks the test failed on a bad exit; run() itself only reports, and retries while another git
 * holds the index lock. A failed helper still returns, so its caller goes on with whatever came
 * back. Two helpers plant scripts under .git that kill a chosen git midway. The destructor waits
 * for background git work before the folder is removed.
 */
#include "support/GitFixture.h"

#include "git/GitRunner.h"
#include "git/GitSafety.h"
#include <QDeadlineTimer>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

namespace {

void fail(const QString& what, const TestEnv::ProcessResult& result)
{
    // Both outputs go in with a single arg() call, so a "%4" inside git's error text is not taken
    // for a placeholder.
    const QString text = QStringLiteral("%1 failed (exit %2): %3%4")
                             .arg(what)
                             .arg(result.exitCode)
                             .arg(QString::fromUtf8(result.err), QString::fromUtf8(result.out));
    QTest::qFail(qPrintable(text), __FILE__, __LINE__);
}

QString withoutFinalNewline(const QByteArray& out)
{
    QString text = QString::fromUtf8(out);
    // Takes off one newline at most: "a\n\n" becomes "a\n", so blank lines that belong to the
    // output stay.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text;
}

}  // namespace

// The comma operator runs isolateProcess() before the temporary path is looked up, so the folder
// and every git run come after the isolation.
GitFixture::GitFixture(bool initialise)
    : m_dir((TestEnv::isolateProcess(), QDir::tempPath() + QStringLiteral("/vk-repo-XXXXXX")))
{
    // Symbolic links in the temporary path are resolved here, so that m_path can be compared with
    // the real paths git prints.
    m_path = QDir(m_dir.path()).canonicalPath();
    if (!m_dir.isValid())
        QTest::qFail("cannot create a temporary repository folder", __FILE__, __LINE__);
    else if (initialise)
        git({QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("main")});
}

// Empties this folder, .git included, and then copies the other one over it. The "/." after the
// source path makes cp copy the folder's content, hidden entries too, instead of placing the
// folder itself inside this one.
void GitFixture::copyFrom(const GitFixture& other)
{
    const QDir folder(m_path);
    for (const QFileInfo& entry :
         folder.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        // A link to a folder is removed as a link; going through it would delete files outside the
        // fixture.
        const bool removed =
            entry.isDir() && !entry.isSymLink() ? QDir(entry.filePath()).removeRecursively() : QFile::remove(entry.filePath());
        if (!removed)
            QTest::qFail(qPrintable(QStringLiteral("cannot empty %1").arg(m_path)), __FILE__, __LINE__);
    }
    // cp keeps the modification times, so git's index still matches the files.
    const TestEnv::ProcessResult result = TestEnv::runProcess(
        QStringLiteral("cp"), {QStringLiteral("-a"), QStringLiteral("--"), other.path() + QStringLiteral("/."), m_path});
    if (!result.ok())
        fail(QStringLiteral("copying %1").arg(other.path()), result);
}

QString GitFixture::filePath(const QString& relative) const
{
    return m_path + QLatin1Char('/') + relative;
}

TestEnv::ProcessResult GitFixture::run(const QStringList& gitArgs, const QByteArray& input) const
{
    QProcessEnvironment env;
    // Git fails at once when it would ask for a login, instead of waiting for a terminal.
    env.insert(QStringLiteral("GIT_TERMINAL_PROMPT"), QStringLiteral("0"));
    // The retry below looks for git's English error text, which a translated message would not
    // contain.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    // No housekeeping process after each of the fixture's commits (after any settings a test gives git itself).
    const int given = qEnvironmentVariableIntValue("GIT_CONFIG_COUNT");
    // Git reads numbered key and value pairs from 0 up to GIT_CONFIG_COUNT - 1, so these two go
    // after the ones already set. With a count of 2 they become numbers 2 and 3 and the new count
    // is 4; an unset count reads as 0.
    const QList<QPair<QString, QString>> quiet = {{QStringLiteral("maintenance.auto"), QStringLiteral("false")},
                                                  {QStringLiteral("gc.auto"), QStringLiteral("0")}};
    for (qsizetype i = 0; i < quiet.size(); ++i) {
        env.insert(QStringLiteral("GIT_CONFIG_KEY_%1").arg(given + i), quiet[i].first);
        env.insert(QStringLiteral("GIT_CONFIG_VALUE_%1").arg(given + i), quiet[i].second);
    }
    env.insert(QStringLiteral("GIT_CONFIG_COUNT"), QString::number(given + quiet.size()));
    // The code under test refreshes the index in the background: a run that finds the index locked by a git
    // still working is tried again, as a person would; a lock that no running git holds is reported.
    const QString lock = QDir(GitService::gitDirectory(m_path)).filePath(QStringLiteral("index.lock"));
    // Ten seconds bound the retries as a whole; once they are over, the last failure is returned
    // as it is.
    QDeadlineTimer deadline(10000);
    for (;;) {
        TestEnv::ProcessResult result = TestEnv::runProcess(QStringLiteral("git"), gitArgs, m_path, input, env);
        if (result.ok() || !result.err.contains("index.lock': File exists") || deadline.hasExpired())
            return result;
        // Returns the error when the lock is there but nobody works in the folder. When the lock
        // has gone in the meantime, the next try can succeed.
        if (QFile::exists(lock) && !GitService::gitWorksIn(m_path, GitService::gitDirectory(m_path)))
            return result;
        // Handles events while it waits, so the background work in this process that holds the
        // lock can finish.
        QTest::qWait(20);
    }
}

QString GitFixture::git(const QStringList& gitArgs) const
{
    const TestEnv::ProcessResult result = run(gitArgs);
    if (!result.ok())
        fail(QStringLiteral("git ") + gitArgs.join(QLatin1Char(' ')), result);
    return withoutFinalNewline(result.out);
}

// The bash options end the script at the first failing command, unset variable or failing part of
// a pipe. The script goes straight to runProcess(), so run()'s retry on a locked index and its
// housekeeping settings do not apply here.
QString GitFixture::sh(const QString& script) const
{
    QProcessEnvironment env;
    env.insert(QStringLiteral("GIT_TERMINAL_PROMPT"), QStringLiteral("0"));
    const TestEnv::ProcessResult result = TestEnv::runProcess(QStringLiteral("bash"),
        {QStringLiteral("-euo"), QStringLiteral("pipefail"), QStringLiteral("-c"), script}, m_path, {}, env);
    if (!result.ok())
        fail(QStringLiteral("script \"%1\"").arg(script), result);
    return withoutFinalNewline(result.out);
}

void GitFixture::write(const QString& relative, const QByteArray& content)
{
    const QString target = filePath(relative);
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        QTest::qFail(qPrintable(QStringLiteral("cannot write %1").arg(target)), __FILE__, __LINE__);
}

QMap<QString, QByteArray> GitFixture::files() const
{
    QMap<QString, QByteArray> found;
    const QDir root(m_path);
    QDirIterator it(m_path, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = root.relativeFilePath(it.next());
        // Tested with the slash, so that .gitignore and .gitattributes stay in the result.
        if (path == QLatin1String(".git") || path.startsWith(QLatin1String(".git/")))
            continue;
        // A link to a folder is listed like a file, without the slash, and the iterator does not
        // descend into it.
        if (it.fileInfo().isDir() && !it.fileInfo().isSymLink())
            found.insert(path + u'/', {});
        else
            found.insert(path, read(path));
    }
    return found;
}

namespace {

// Shell lines that kill the git that started this script and the git commands above it, once its command line
// matches the pattern in the file $trigger (which then goes); otherwise they fall through.
QByteArray killGitChain(const QString& trigger)
{
    // Git may start a filter or hook through a shell. When the parent's name does not begin with
    // "git", pid therefore moves on to that parent's own parent, field 4 of its stat file. The
    // command line separates its arguments with NUL bytes; as spaces they let one pattern span
    // several arguments. KILL_NOW is a placeholder that both callers replace before they write the
    // script.
    return "trigger='" + trigger.toUtf8() + "'\n"
           "pid=$PPID\n"
           "case \"$(cat /proc/$pid/comm)\" in git*) ;; *) pid=$(awk '{print $4}' /proc/$pid/stat) ;; esac\n"
           "if [ -f \"$trigger\" ] && tr '\\0' ' ' < /proc/$pid/cmdline | grep -Eq -f \"$trigger\"; then\n"
           "  KILL_NOW\n"
           "fi\n";
}

QByteArray killLoop()
{
    // The trigger goes first, so that git commands run afterwards are left alone. Each parent is
    // read before the kill, since the process's /proc entry can vanish with it. The climb stops at
    // the first process not named git, which spares the test program: a checkout started by a
    // rebase takes the rebase down with it, but nothing above.
    return "rm -f \"$trigger\"\n"
           "  while [ \"$pid\" -gt 1 ]; do\n"
           "    case \"$(cat /proc/$pid/comm)\" in git*) ;; *) break ;; esac\n"
           "    parent=$(awk '{print $4}' /proc/$pid/stat)\n"
           "    kill -9 \"$pid\"\n"
           "    pid=$parent\n"
           "  done\n"
           "  exit 1";
}

} // namespace

// Git starts the smudge filter anew for each file it checks out, so the count is kept in a file
// between the starts. With n = 2 the first file makes the count 1 and passes through; the second
// makes it 2 and the kill follows before git gets any content for it. Everything this needs lies
// under .git, outside what commit() stages and files() lists.
void GitFixture::killGitAtWrite(const QByteArray& pattern, int n)
{
    const QString trigger = filePath(QStringLiteral(".git/kill-at-write"));
    const QString count = filePath(QStringLiteral(".git/kill-at-write.count"));
    write(QStringLiteral(".git/kill-at-write"), pattern + '\n');
    // A filter that passes each file's bytes through and counts the files of the matching git.
    QByteArray script = "#!/bin/sh\n" + killGitChain(trigger);
    script.replace("KILL_NOW", "n=$(cat '" + count.toUtf8() + "' 2>/dev/null || echo 0); n=$((n + 1)); echo $n > '"
                                   + count.toUtf8() + "'\n  if [ \"$n\" -ge " + QByteArray::number(n) + " ]; then\n  "
                                   + killLoop() + "\n  fi");
    // The filter's output becomes the file's content, so when nothing is killed, cat hands the
    // bytes on unchanged.
    script += "exec cat\n";
    write(QStringLiteral(".git/kill-at-write.sh"), script);
    QFile::setPermissions(filePath(QStringLiteral(".git/kill-at-write.sh")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // A filter of the person's own settings, named for this folder: git never runs one the folder's settings name.
    const QString filter = QStringLiteral("killatwrite-") + QFileInfo(m_path).fileName();
    // Applies the filter to every path. Only its smudge side is configured, so staging files does
    // not run the script.
    append(QStringLiteral(".git/info/attributes"), "* filter=" + filter.toUtf8() + '\n');
    git({QStringLiteral("config"), QStringLiteral("--global"), QStringLiteral("filter.") + filter + QStringLiteral(".smudge"),
         filePath(QStringLiteral(".git/kill-at-write.sh"))});
}

// Git calls this hook with the state of the ref transaction as its first argument. At "prepared"
// the refs are locked but not yet changed, so a kill there leaves the old values in place. The
// first ref transaction of a matching git sets it off, whichever ref it is about.
void GitFixture::killGitBeforeRefUpdate(const QByteArray& pattern)
{
    const QString trigger = filePath(QStringLiteral(".git/kill-before-ref"));
    write(QStringLiteral(".git/kill-before-ref"), pattern + '\n');
    QByteArray script = "#!/bin/sh\n[ \"$1\" = prepared ] || exit 0\n" + killGitChain(trigger);
    script.replace("KILL_NOW", killLoop());
    // A failing exit at "prepared" would make git abort the transaction, so other git commands
    // need this success.
    script += "exit 0\n";
    write(QStringLiteral(".git/hooks/reference-transaction"), script);
    QFile::setPermissions(filePath(QStringLiteral(".git/hooks/reference-transaction")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void GitFixture::append(const QString& relative, const QByteArray& content)
{
    const QString target = filePath(relative);
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(content) != content.size())
        QTest::qFail(qPrintable(QStringLiteral("cannot append to %1").arg(target)), __FILE__, __LINE__);
}

// A file that cannot be opened gives the same empty result as an empty file, and the test is not
// marked failed.
QByteArray GitFixture::read(const QString& relative) const
{
    QFile file(filePath(relative));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void GitFixture::remove(const QString& relative)
{
    const QString target = filePath(relative);
    const bool removed = QFileInfo(target).isDir() ? QDir(target).removeRecursively() : QFile::remove(target);
    if (!removed)
        QTest::qFail(qPrintable(QStringLiteral("cannot remove %1").arg(target)), __FILE__, __LINE__);
}

// With nothing to stage git refuses to commit, which marks the test failed; commitEmpty() is for
// that case.
QString GitFixture::commit(const QString& message)
{
    git({QStringLiteral("add"), QStringLiteral("-A")});
    git({QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), message});
    return head();
}

QString GitFixture::commitFile(const QString& relative, const QByteArray& content, const QString& message)
{
    write(relative, content);
    // The "--" lets names with a leading dash through. The commit below takes the whole index, so
    // anything staged earlier goes in with this file.
    git({QStringLiteral("add"), QStringLiteral("--"), relative});
    git({QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-m"), message});
    return head();
}

QString GitFixture::commitEmpty(const QString& message)
{
    git({QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("--allow-empty"), QStringLiteral("-m"),
        message});
    return head();
}

QString GitFixture::head() const
{
    // Fails the test on a branch without commits, where HEAD names no commit yet.
    return git({QStringLiteral("rev-parse"), QStringLiteral("HEAD")});
}

QString GitFixture::currentBranch() const
{
    // Empty when HEAD is detached; a branch without commits still gives its name.
    return git({QStringLiteral("branch"), QStringLiteral("--show-current")});
}

void GitFixture::createBranch(const QString& name, const QString& from)
{
    QStringList args{QStringLiteral("branch"), QStringLiteral("--"), name};
    if (!from.isEmpty())
        args.append(from);
    git(args);
}

void GitFixture::switchTo(const QString& name)
{
    git({QStringLiteral("switch"), QStringLiteral("-q"), name});
}

void GitFixture::switchToNew(const QString& name)
{
    git({QStringLiteral("switch"), QStringLiteral("-q"), QStringLiteral("-c"), name});
}

QString GitFixture::merge(const QString& branch, const QString& message)
{
    // Without --no-ff git would only move the branch forward when it can, and no merge commit
    // would exist. A conflict marks the test failed; makeConflict() is the way to get one.
    git({QStringLiteral("merge"), QStringLiteral("-q"), QStringLiteral("--no-ff"), QStringLiteral("-m"),
        message.isEmpty() ? QStringLiteral("Merge %1").arg(branch) : message, branch});
    return head();
}

void GitFixture::tag(const QString& name, const QString& message, const QString& target)
{
    QStringList args{QStringLiteral("tag")};
    if (!message.isEmpty())
        args << QStringLiteral("-a") << QStringLiteral("-m") << message;
    args << name;
    if (!target.isEmpty())
        args << target;
    git(args);
}

void GitFixture::addRemote(const QString& name, const QString& url)
{
    git({QStringLiteral("remote"), QStringLiteral("add"), name, url});
}

void GitFixture::cloneFrom(const QString& url)
{
    QStringList args;
    if (TestEnv::isRunning() && url.startsWith(QStringLiteral("https://")))
        args = TestEnv::gitCredentialArgs();
    // The login arguments stand before "clone", where git takes its general options. Cloning into
    // "." works only while the folder is empty.
    git(args + QStringList{QStringLiteral("clone"), QStringLiteral("-q"), QStringLiteral("--"), url,
                   QStringLiteral(".")});
}

// Works once per repository, because the branch "theirs" must not exist yet. It ends on the branch
// it began on, with the merge still open.
void GitFixture::makeConflict(const QString& relative)
{
    // Asked through run(), since a repository without commits is an expected answer here and no
    // failure.
    if (run({QStringLiteral("rev-parse"), QStringLiteral("-q"), QStringLiteral("--verify"), QStringLiteral("HEAD")})
            .exitCode != 0)
        commitFile(QStringLiteral("README.md"), "start\n", QStringLiteral("Start"));
    const QString base = currentBranch();
    commitFile(relative, "line one\nshared line\nline three\n", QStringLiteral("Add %1").arg(relative));
    switchToNew(QStringLiteral("theirs"));
    commitFile(relative, "line one\ntheir change\nline three\n", QStringLiteral("Their change"));
    switchTo(base);
    commitFile(relative, "line one\nour change\nline three\n", QStringLiteral("Our change"));
    // Git exits with 1 when a merge stops on conflicts and leaves MERGE_HEAD behind. Both are
    // checked, so that a merge that failed for another reason, or went through, is not mistaken
    // for a conflict.
    const TestEnv::ProcessResult result = run({QStringLiteral("merge"), QStringLiteral("theirs")});
    if (result.exitCode != 1 || !QFileInfo::exists(filePath(QStringLiteral(".git/MERGE_HEAD"))))
        fail(QStringLiteral("making a merge conflict"), result);
}

QStringList GitFixture::oddFileNames()
{
    return {
        QStringLiteral("with space.txt"),
        QStringLiteral("double\"quote.txt"),
        QStringLiteral("it's.txt"),
        QStringLiteral("-leading-dash.txt"),
        QStringLiteral("r\u00e9sum\u00e9.pem"),
        QStringLiteral("\u65e5\u672c\u8a9e \u2014 notes.md"),
        QStringLiteral("dollar$and;semi.txt"),
        QStringLiteral("sub dir/back\\slash.txt"),
    };
}

QStringList GitFixture::writeOddFiles()
{
    const QStringList names = oddFileNames();
    // The content holds the file's name, so no two files are the same blob to git.
    for (const QString& name : names)
        write(name, QStringLiteral("content of %1\n").arg(name).toUtf8());
    return names;
}

// Runs before m_dir is destroyed, so the folder is not removed under a git that is still writing
// to it.
GitFixture::~GitFixture()
{
    waitUntilGitIsDone();
}

void GitFixture::waitUntilGitIsDone() const
{
    // A run may still be on its way to starting (its launch is handed to another thread), so quiet means no run
    // in flight in this process and no git working in the folder, three looks in a row.
    QDeadlineTimer deadline(10000);
    // A single busy look starts the count again, so quiet means about 60 ms without git. Reaching
    // the deadline ends the wait silently.
    for (int quiet = 0; quiet < 3 && !deadline.hasExpired();) {
        QTest::qWait(20);
        const bool busy = GitService::runsInFlight() > 0
            || GitService::gitWorksIn(m_path, QDir(m_path).filePath(QStringLiteral(".git")));
        quiet = busy ? 0 : quiet + 1;
    }
}
