#pragma once
#include "support/TestEnv.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A temporary git repository built from short calls, removed on destruction. Uses the isolated HOME and git
// configuration of TestEnv::isolateProcess() (called on first use). Helpers that must succeed mark the
// current test failed (QTest::qFail) with git's error text when they don't; `run` never does.
class GitFixture {
public:
    // An empty repository on branch "main" (`initialise` false: an empty folder without .git).
    explicit GitFixture(bool initialise = true);
    // Waits (10 s at most) until git is done with the folder, then removes it.
    ~GitFixture();
    // Waits (10 s at most) until no run of git is in flight in this process and no git process works in the
    // folder: background work of the code under test (a commit-graph write, an index refresh) holds the index
    // lock while it runs.
    void waitUntilGitIsDone() const;
    GitFixture(const GitFixture&) = delete;
    GitFixture& operator=(const GitFixture&) = delete;

    // Replaces this folder's content with a copy of `other`'s (history, branches, index, files, settings): a
    // template built once in initTestCase and copied for each data row that changes it.
    void copyFrom(const GitFixture& other);

    const QString& path() const { return m_path; }
    QString filePath(const QString& relative) const;

    // git with these arguments in the repository; the result as it came.
    TestEnv::ProcessResult run(const QStringList& gitArgs, const QByteArray& input = {}) const;
    // git that must succeed; its standard output without the final newline.
    QString git(const QStringList& gitArgs) const;
    // A bash script run in the repository folder (must succeed); its standard output.
    QString sh(const QString& script) const;

    // Files (parent folders made as needed).
    void write(const QString& relative, const QByteArray& content);
    void append(const QString& relative, const QByteArray& content);
    QByteArray read(const QString& relative) const;
    // Every file of the folder outside .git (path -> bytes), and every folder (path + "/" -> nothing).
    QMap<QString, QByteArray> files() const;
    void remove(const QString& relative);

    // History. `commit` stages everything (add -A) and returns the new commit's hash.
    QString commit(const QString& message);
    QString commitFile(const QString& relative, const QByteArray& content, const QString& message);
    QString commitEmpty(const QString& message);
    QString head() const;
    QString currentBranch() const;

    void createBranch(const QString& name, const QString& from = {});
    void switchTo(const QString& name);
    void switchToNew(const QString& name);
    // A merge commit of `branch` into the current branch (--no-ff); returns its hash.
    QString merge(const QString& branch, const QString& message = {});
    // An annotated tag when `message` is given, else a lightweight one.
    void tag(const QString& name, const QString& message = {}, const QString& target = {});
    void addRemote(const QString& name, const QString& url);
    // Clones `url` into this fixture's folder (made with `initialise` false, still empty); the HTTPS test
    // server's login is answered with TestEnv::gitCredentialArgs().
    void cloneFrom(const QString& url);

    // Leaves a real merge conflict on `relative`: a branch "theirs" and the current branch change the same
    // line, and the merge of "theirs" stops with the file in conflict.
    void makeConflict(const QString& relative = QStringLiteral("conflict.txt"));

    // The first git whose command line matches `pattern` (an extended regular expression) is killed (SIGKILL, with
    // the git commands that started it), as a crash would stop it, as it is about to write the `n`th file of a
    // checkout (1 for the first): the files before it are written, the index and HEAD are not.
    void killGitAtWrite(const QByteArray& pattern, int n);
    // The same once that git has written the files and the index, as it is about to move a branch.
    void killGitBeforeRefUpdate(const QByteArray& pattern);

    // File names that trip careless code: spaces, quotes, a leading dash, non-ASCII.
    static QStringList oddFileNames();
    // Writes one small file per odd name (not committed); returns the names.
    QStringList writeOddFiles();

private:
    QTemporaryDir m_dir;
    QString m_path;
};
