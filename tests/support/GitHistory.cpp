/*
 * Collects a history in memory and writes it to a repository with a single git fast-import. Each
 * commit or merge stores a snapshot of the whole tree, whose number, counted from 1, is also its
 * mark in the stream and the value a branch points to; 0 is a branch without commits. Dates,
 * author and current branch are settings that later snapshots pick up. stream() turns the
 * snapshots into changes against their first parent, and applyTo() imports them and reads back the
 * hashes, so hash() comes after it.
 */
#include "support/GitHistory.h"

#include "support/GitFixture.h"

#include <QDateTime>
#include <QFile>
#include <QSet>
#include <QtTest>

namespace {

// The committer and tagger throughout, and the author unless by() names another.
const QString tester = QStringLiteral("%1 <%2>").arg(QLatin1String(TestEnv::gitUserName), QLatin1String(TestEnv::gitUserEmail));

// "<seconds> <+hhmm>" for an ISO local time, or for `fallback` when it is empty.
QByteArray rawDate(const QString& iso, const QDateTime& fallback)
{
    const QDateTime when = iso.isEmpty() ? fallback : QDateTime::fromString(iso, Qt::ISODate);
    if (!when.isValid())
        QTest::qFail(qPrintable(QStringLiteral("not an ISO date: ") + iso), __FILE__, __LINE__);
    const int offset = when.offsetFromUtc() / 60;
    // The sign is written apart from the numbers, because -30 minutes divided by 60 is 0 and would
    // lose it. An offset of -210 gives "-0330".
    const QByteArray zone =
        QString::asprintf("%c%02d%02d", offset < 0 ? '-' : '+', std::abs(offset) / 60, std::abs(offset) % 60).toLatin1();
    return QByteArray::number(when.toSecsSinceEpoch()) + ' ' + zone;
}

// A path in C quotes, so that any file name passes.
QByteArray quoted(const QString& path)
{
    QByteArray bytes = path.toUtf8();
    // Backslashes go first; otherwise the ones added for quotes and newlines would be doubled.
    bytes.replace('\\', "\\\\").replace('"', "\\\"").replace('\n', "\\n");
    return '"' + bytes + '"';
}

void data(QByteArray& out, const QByteArray& bytes)
{
    // The size counts bytes, so the content may hold newlines or anything else.
    out += "data " + QByteArray::number(bytes.size()) + '\n' + bytes + '\n';
}

} // namespace

// Holds for all later snapshots until the next call; empty dates bring back the automatic ones of
// stream().
void GitHistory::at(const QString& authored, const QString& committed)
{
    m_authored = authored;
    m_committed = committed.isEmpty() ? authored : committed;
}

void GitHistory::by(const QString& name, const QString& email)
{
    m_author = name.isEmpty() ? QString() : QStringLiteral("%1 <%2>").arg(name, email);
}

int GitHistory::tip(const QString& branch) const
{
    if (!m_branches.contains(branch))
        QTest::qFail(qPrintable(QStringLiteral("no branch ") + branch), __FILE__, __LINE__);
    return m_branches.value(branch);
}

int GitHistory::add(Snapshot snapshot)
{
    snapshot.branch = m_current;
    snapshot.author = m_author.isEmpty() ? tester : m_author;
    snapshot.authored = m_authored;
    snapshot.committed = m_committed;
    m_snapshots.append(std::move(snapshot));
    // Taken after the append, so the snapshot with number n sits at index n - 1.
    const int number = int(m_snapshots.size());
    m_branches[m_current] = number;
    return number;
}

int GitHistory::commit(const QString& message, const Files& files)
{
    Snapshot snapshot;
    snapshot.message = message;
    if (const int parent = tip(m_current)) {
        snapshot.parents = {parent};
        // Starts from the parent's whole tree, so files not named stay as they were. An entry
        // without a value removes its path.
        snapshot.tree = m_snapshots[parent - 1].tree;
    }
    for (auto it = files.begin(); it != files.end(); ++it) {
        if (it.value())
            snapshot.tree.insert(it.key(), *it.value());
        else
            snapshot.tree.remove(it.key());
    }
    return add(std::move(snapshot));
}

void GitHistory::commits(int count, const QString& pattern)
{
    for (int i = 1; i <= count; ++i)
        commit(pattern.arg(i));
}

int GitHistory::mergeBase(int a, int b) const
{
    // A descendant always has a higher number than its ancestors, so the highest common ancestor is a best one.
    const auto ancestors = [&](int start) {
        QSet<int> seen;
        QList<int> todo{start};
        while (!todo.isEmpty()) {
            const int n = todo.takeLast();
            // Number 0 is no snapshot and is skipped; the check on seen keeps history shared by
            // several merges from being walked twice.
            if (n && !seen.contains(n)) {
                seen.insert(n);
                todo.append(m_snapshots[n - 1].parents);
            }
        }
        return seen;
    };
    const QSet<int> common = ancestors(a) & ancestors(b);
    return common.isEmpty() ? 0 : *std::max_element(common.begin(), common.end());
}

int GitHistory::merge(const QString& branch, const QString& message)
{
    const int ours = tip(m_current);
    const int theirs = tip(branch);
    const int base = mergeBase(ours, theirs);
    const auto treeOf = [&](int n) { return n ? m_snapshots[n - 1].tree : QMap<QString, QByteArray>{}; };
    const QMap<QString, QByteArray> oursTree = treeOf(ours);
    const QMap<QString, QByteArray> theirsTree = treeOf(theirs);
    const QMap<QString, QByteArray> baseTree = treeOf(base);
    QSet<QString> paths;
    for (const auto* tree : {&oursTree, &theirsTree, &baseTree})
        for (auto it = tree->begin(); it != tree->end(); ++it)
            paths.insert(it.key());
    Snapshot snapshot;
    snapshot.message = message;
    snapshot.parents = {ours, theirs};
    for (const QString& path : paths) {
        const std::optional<QByteArray> o = oursTree.contains(path) ? std::optional(oursTree[path]) : std::nullopt;
        const std::optional<QByteArray> t = theirsTree.contains(path) ? std::optional(theirsTree[path]) : std::nullopt;
        const std::optional<QByteArray> b = baseTree.contains(path) ? std::optional(baseTree[path]) : std::nullopt;
        // A three-way merge of whole files, where a missing file counts as a value of its own. If
        // ours equals the base, theirs wins: a file that only they deleted goes. If only ours
        // changed, or both made the same change, ours stays.
        std::optional<QByteArray> merged = o;
        if (o == b)
            merged = t;
        else if (t != b && t != o)
            QTest::qFail(qPrintable(QStringLiteral("both sides change ") + path), __FILE__, __LINE__);
        if (merged)
            snapshot.tree.insert(path, *merged);
    }
    return add(std::move(snapshot));
}

void GitHistory::branch(const QString& name, const QString& from)
{
    // Read before m_current changes, since an empty `from` means the branch that is current until
    // now.
    m_branches[name] = tip(from.isEmpty() ? m_current : from);
    m_current = name;
}

void GitHistory::switchTo(const QString& name)
{
    // Called only for its check, which fails the test when the branch does not exist.
    tip(name);
    m_current = name;
}

void GitHistory::deleteBranch(const QString& name)
{
    // The snapshots stay, so numbers remain valid and other branches can still build on them;
    // stream() drops the ref.
    m_branches.remove(name);
}

void GitHistory::tag(const QString& name, const QString& message)
{
    // The target is fixed now, so later commits on the branch do not move the tag.
    m_tags.append({name, message, tip(m_current)});
}

QByteArray GitHistory::stream() const
{
    // Undated snapshots end at the current second, one second apart.
    const QDateTime now = QDateTime::currentDateTime();
    QByteArray out;
    for (qsizetype i = 0; i < m_snapshots.size(); ++i) {
        const Snapshot& s = m_snapshots[i];
        // With three undated snapshots the offsets are -2, -1 and 0 seconds, which keeps dates in
        // the order of the numbers.
        const QDateTime fallback = now.addSecs(i + 1 - m_snapshots.size());
        out += "commit refs/heads/" + s.branch.toUtf8() + "\nmark :" + QByteArray::number(i + 1) + '\n';
        out += "author " + s.author.toUtf8() + ' ' + rawDate(s.authored, fallback) + '\n';
        out += "committer " + tester.toUtf8() + ' ' + rawDate(s.committed, fallback) + '\n';
        data(out, s.message.endsWith(u'\n') ? s.message.toUtf8() : s.message.toUtf8() + '\n');
        const QMap<QString, QByteArray> parentTree =
            s.parents.isEmpty() ? QMap<QString, QByteArray>{} : m_snapshots[s.parents.first() - 1].tree;
        // The first parent supplies the files the commit starts from; further parents only add
        // ancestry. So a merge, too, lists its changes against the first parent alone.
        for (qsizetype p = 0; p < s.parents.size(); ++p)
            out += (p == 0 ? "from :" : "merge :") + QByteArray::number(s.parents[p]) + '\n';
        if (s.parents.isEmpty())
            out += "deleteall\n";
        // Deletions come before additions: when file "a" becomes a folder with "a/b", a later "D
        // a" would take the new file away too.
        for (auto it = parentTree.begin(); it != parentTree.end(); ++it)
            if (!s.tree.contains(it.key()))
                out += "D " + quoted(it.key()) + '\n';
        for (auto it = s.tree.begin(); it != s.tree.end(); ++it) {
            // The contains() check keeps a new empty file, which would otherwise equal the default
            // value of a missing one.
            if (parentTree.value(it.key()) == it.value() && parentTree.contains(it.key()))
                continue;
            out += "M 100644 inline " + quoted(it.key()) + '\n';
            data(out, it.value());
        }
        out += '\n';
    }
    // The branches as they ended: a branch deleted meanwhile goes again.
    QSet<QString> written;
    for (const Snapshot& s : m_snapshots)
        written.insert(s.branch);
    for (const QString& branch : written)
        if (!m_branches.value(branch))
            out += "reset refs/heads/" + branch.toUtf8() + "\n\n";
    for (auto it = m_branches.begin(); it != m_branches.end(); ++it)
        if (it.value())
            out += "reset refs/heads/" + it.key().toUtf8() + "\nfrom :" + QByteArray::number(it.value()) + "\n\n";
    for (const Tag& tag : m_tags) {
        if (tag.message.isEmpty()) {
            // The stream's "tag" command makes annotated tags, so a lightweight one is written as
            // a plain ref.
            out += "reset refs/tags/" + tag.name.toUtf8() + "\nfrom :" + QByteArray::number(tag.target) + "\n\n";
            continue;
        }
        out += "tag " + tag.name.toUtf8() + "\nfrom :" + QByteArray::number(tag.target) + '\n';
        out += "tagger " + tester.toUtf8() + ' ' + rawDate({}, now) + '\n';
        data(out, tag.message.toUtf8() + '\n');
    }
    return out;
}

void GitHistory::applyTo(GitFixture& repo)
{
    const QString marks = repo.filePath(QStringLiteral(".git/imported-marks"));
    const TestEnv::ProcessResult result =
        repo.run({QStringLiteral("fast-import"), QStringLiteral("--quiet"), QStringLiteral("--export-marks=") + marks},
                 stream());
    if (!result.ok()) {
        QTest::qFail(qPrintable(QStringLiteral("git fast-import failed: ") + QString::fromUtf8(result.err)), __FILE__,
                     __LINE__);
        return;
    }
    QFile file(marks);
    m_hashes = QStringList(m_snapshots.size(), QString());
    if (file.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QList<QByteArray> parts = line.split(' ');
            // A line such as ":3 <hash>" fills index 2; the empty piece after the last newline has
            // one part and is passed over.
            if (parts.size() == 2 && parts[0].startsWith(':'))
                m_hashes[parts[0].mid(1).toInt() - 1] = QString::fromLatin1(parts[1]);
        }
    }
    file.remove();
    // fast-import writes objects and refs only, so the index and the files still have to be
    // brought to the current branch. A branch without commits has nothing to check out.
    if (tip(m_current))
        repo.git({QStringLiteral("checkout"), QStringLiteral("-q"), QStringLiteral("-f"), m_current});
}

QString GitHistory::hash(int number) const
{
    // Gives an empty string for 0 or a number outside the history.
    return m_hashes.value(number - 1);
}
