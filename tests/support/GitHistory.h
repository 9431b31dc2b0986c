#pragma once
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

class GitFixture;

// A history written in one `git fast-import` run instead of one `git commit` process a snapshot: snapshots with
// their messages, files, authors and dates, branches, merges and tags, described first and then written into a
// fresh repository with applyTo().
//
//     GitHistory history;
//     history.commit("First page", {{"a.txt", "1\n"}});
//     history.branch("idea/dark-mode");
//     history.commit("Started exploring: Dark Mode", {{"c.txt", "c\n"}});
//     history.switchTo("main");
//     history.merge("idea/dark-mode", "Keep idea: Dark Mode");
//     history.applyTo(repo);             // checks out main (the branch last switched to)
//
// Snapshots without a date get the current time, one second apart in the order they were described.
class GitHistory {
public:
    // Files a snapshot changes: the new content, or nothing for a file it removes.
    using Files = QMap<QString, std::optional<QByteArray>>;

    // The next snapshots' dates, ISO 8601 in local time ("2021-03-04T10:00:00"); an empty `committed` is the
    // author date. An empty `authored` goes back to the current time.
    void at(const QString& authored, const QString& committed = {});
    // The next snapshots' author (the committer stays the test identity); empty: the test identity.
    void by(const QString& name, const QString& email);

    // A snapshot on the current branch. `message` is the whole message ("Subject\n\nBody"). Returns its number
    // for hash().
    int commit(const QString& message, const Files& files = {});
    // `count` snapshots without changes, "pattern" with %1 from 1 to count.
    void commits(int count, const QString& pattern);
    // A merge of `branch` into the current branch; the files are merged line-blind (a file both sides changed
    // differently fails the test).
    int merge(const QString& branch, const QString& message);

    // A new branch at the current branch's tip (or at `from`, a branch name) that later snapshots go on.
    void branch(const QString& name, const QString& from = {});
    void switchTo(const QString& name);
    void deleteBranch(const QString& name);
    // A tag on the current branch's tip: annotated when `message` is given.
    void tag(const QString& name, const QString& message = {});

    // Writes the history into `repo` (a fresh repository) and checks out the current branch with its files.
    void applyTo(GitFixture& repo);
    // The hash of snapshot `number` (after applyTo).
    QString hash(int number) const;

private:
    struct Snapshot {
        QString branch;
        QString message;
        QString author;     // "Name <email>"
        QString authored;   // ISO or empty
        QString committed;  // ISO or empty
        QList<int> parents; // snapshot numbers
        QMap<QString, QByteArray> tree;
    };
    struct Tag {
        QString name;
        QString message;
        int target = 0;
    };

    int add(Snapshot snapshot);
    int tip(const QString& branch) const;
    int mergeBase(int a, int b) const;
    QByteArray stream() const;

    QList<Snapshot> m_snapshots; // number n is m_snapshots[n - 1]
    QMap<QString, int> m_branches{{QStringLiteral("main"), 0}};
    QList<Tag> m_tags;
    QString m_current = QStringLiteral("main");
    QString m_author;
    QString m_authored;
    QString m_committed;
    QStringList m_hashes;
};
