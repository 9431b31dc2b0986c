#include "git/GitDiff.h"

#include "git/GitChecks.h"
#include "git/GitError.h"
#include "git/GitSafety.h"
#include "git/GitSetup.h"
#include "git/GitRunner.h"
#include "git/GitStatus.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <exception>
#include <memory>
#include <fcntl.h>
#include <qcoro/qcorofuture.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace GitService {

namespace {

const QString withheldLine = QStringLiteral("new file (contents not sent)");

// `arguments` start with the subcommand ("diff" or "show"); the repository's external diff programs and text
// conversions never run.
QStringList diffArguments(QStringList arguments)
{
    arguments.insert(1, QStringLiteral("--no-ext-diff"));
    arguments.insert(2, QStringLiteral("--no-textconv"));
    return readOnlyQueryArguments(QStringList{QStringLiteral("-c"), QStringLiteral("core.quotePath=false")}
                                  + arguments);
}

QStringList nulSeparated(const QString& output)
{
    return output.split(QChar(0), Qt::SkipEmptyParts);
}

QString blockHeader(const QString& path)
{
    return QStringLiteral("\n\ndiff --git a/") + path + QStringLiteral(" b/") + path;
}

// The file's text when it is a plain file (never through a symbolic link, never blocking on a FIFO or a device)
// holding valid UTF-8.
std::optional<QString> readUtf8(const QString& filePath)
{
    const int fd = ::open(QFile::encodeName(filePath).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    QFile file;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    QByteArray bytes;
    const qint64 size = file.size();
    if (size > 0) {
        if (uchar* mapped = file.map(0, size)) {
            bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), size);
        } else {
            bytes = file.readAll();
            if (file.error() != QFileDevice::NoError)
                return std::nullopt;
        }
    }
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// Where an untracked entry really is, or nothing when it leads out of the folder (also through a symbolic link).
std::optional<QString> insideFolder(const QString& entry, const QString& folder)
{
    if (entry.split(u'/').contains(QStringLiteral("..")))
        return std::nullopt;
    const QString cleanFolder = QDir::cleanPath(folder);
    const QString cleanPath = QDir::cleanPath(cleanFolder + u'/' + entry);
    if (!cleanPath.startsWith(cleanFolder + u'/'))
        return std::nullopt;
    const QString canonicalFolder = QFileInfo(cleanFolder).canonicalFilePath();
    const QString canonicalPath = QFileInfo(cleanPath).canonicalFilePath();
    if (!canonicalPath.isEmpty() && !canonicalPath.startsWith(canonicalFolder + u'/'))
        return std::nullopt;
    return cleanPath;
}

// The texts of untracked entries (nothing for one that isn't UTF-8 text in a plain file inside the folder), read
// on a worker thread.
QCoro::Task<QList<std::optional<QString>>> readUntracked(QStringList paths, QString folder)
{
    co_return co_await QtConcurrent::run([paths, folder] {
        QList<std::optional<QString>> texts;
        for (const QString& path : paths) {
            const std::optional<QString> filePath = insideFolder(path, folder);
            texts << (filePath ? readUtf8(*filePath) : std::nullopt);
        }
        return texts;
    });
}

// Awaits the tasks in order; when one fails, still waits for the rest, then throws the first failure.
QCoro::Task<QStringList> awaitAll(std::vector<QCoro::Task<QString>> tasks)
{
    QStringList results;
    std::exception_ptr failure;
    for (auto& task : tasks) {
        try {
            results << co_await task;
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
            results << QString();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
    co_return results;
}

} // namespace

namespace {

DiffLineType lineType(QStringView line)
{
    if (line.startsWith(u"+++") || line.startsWith(u"---") || line.startsWith(u"diff ") || line.startsWith(u"@@"))
        return DiffLineType::Header;
    if (line.startsWith(u'+'))
        return DiffLineType::Added;
    if (line.startsWith(u'-'))
        return DiffLineType::Removed;
    return DiffLineType::Context;
}

bool isBlank(QStringView line)
{
    return std::all_of(line.begin(), line.end(), [](QChar c) { return c.isSpace(); });
}

// Classifies the lines of a text as they come, as if the whole text had been trimmed and split at '\n'.
class DiffParser {
public:
    void addLine(QStringView line)
    {
        if (m_lines.isEmpty()) {
            while (!line.isEmpty() && line.front().isSpace())
                line = line.mid(1);
            if (line.isEmpty())
                return;
        }
        m_lines.append(DiffLine{int(m_lines.size()), line.toString(), lineType(line)});
    }

    QList<DiffLine> finish()
    {
        while (!m_lines.isEmpty() && isBlank(m_lines.last().text))
            m_lines.removeLast();
        if (!m_lines.isEmpty()) {
            QString& last = m_lines.last().text;
            qsizetype end = last.size();
            while (end > 0 && last.at(end - 1).isSpace())
                --end;
            last.truncate(end);
        }
        return std::move(m_lines);
    }

private:
    QList<DiffLine> m_lines;
};

// git's output, cut into lines and decoded on the reader thread while git still writes.
class DiffStream {
public:
    void add(QByteArrayView bytes)
    {
        if (std::exchange(m_separatorDue, false)) {
            m_parser.addLine(QString::fromUtf8(m_partial));
            m_partial.clear();
        }
        // Whole lines are decoded at once; a line break never falls inside a character.
        const qsizetype end = bytes.lastIndexOf('\n');
        if (end < 0) {
            m_partial.append(bytes);
            return;
        }
        QString text;
        if (m_partial.isEmpty()) {
            text = QString::fromUtf8(bytes.first(end));
        } else {
            m_partial.append(bytes.first(end));
            text = QString::fromUtf8(m_partial);
        }
        m_partial = bytes.sliced(end + 1).toByteArray();
        for (QStringView line : QStringView(text).split(u'\n'))
            m_parser.addLine(line);
    }

    // The next run's output, if any, continues after a line break.
    void separateNextOutput() { m_separatorDue = true; }

    QList<DiffLine> finish()
    {
        m_parser.addLine(QString::fromUtf8(m_partial));
        m_partial.clear();
        return m_parser.finish();
    }

private:
    DiffParser m_parser;
    QByteArray m_partial;
    bool m_separatorDue = false;
};

QCoro::Task<> streamGit(QStringList arguments, QString folder, std::shared_ptr<DiffStream> stream)
{
    QStringList full = co_await withoutRepositoryFilters(diffArguments(arguments), folder);
    co_await runGitStreamed(std::move(full), std::move(folder),
                            [stream](QByteArrayView bytes) { stream->add(bytes); });
}

} // namespace

QList<DiffLine> parseDiff(const QString& text)
{
    DiffParser parser;
    for (QStringView line : QStringView(text).split(u'\n'))
        parser.addLine(line);
    return parser.finish();
}

QCoro::Task<QList<DiffLine>> workingDiff(QString folder)
{
    auto stream = std::make_shared<DiffStream>();
    co_await streamGit({QStringLiteral("diff")}, folder, stream);
    stream->separateNextOutput();
    co_await streamGit({QStringLiteral("diff"), QStringLiteral("--cached")}, folder, stream);
    co_return stream->finish();
}

QCoro::Task<QList<DiffLine>> commitDiff(QString hash, QString folder)
{
    if (!isValidCommitHash(hash))
        throw GitError::invalidInput(QStringLiteral("Invalid commit hash"));
    auto stream = std::make_shared<DiffStream>();
    bool failed = false;
    try {
        co_await streamGit({QStringLiteral("diff"), hash + QStringLiteral("~1"), hash}, folder, stream);
    } catch (const GitError&) {
        failed = true;
    }
    if (failed) {
        stream = std::make_shared<DiffStream>();
        co_await streamGit({QStringLiteral("show"), hash, QStringLiteral("--format=")}, folder, stream);
    }
    co_return stream->finish();
}

QCoro::Task<QString> showCommit(QString hash, QString folder)
{
    if (!isValidCommitHash(hash))
        throw GitError::invalidInput(QStringLiteral("Invalid commit reference"));
    co_return co_await runGit(
        diffArguments({QStringLiteral("show"), QStringLiteral("--format="), QStringLiteral("--no-color"), hash}),
        folder);
}

bool isGuardrailProtected(const QString& path)
{
    static const QList<QRegularExpression> patterns = [] {
        QList<QRegularExpression> compiled;
        QStringList globs = guardrailPatterns();
        globs << QStringLiteral(".env");
        for (const QString& glob : globs)
            compiled << QRegularExpression(QRegularExpression::wildcardToRegularExpression(
                                               glob),
                                           QRegularExpression::CaseInsensitiveOption);
        return compiled;
    }();
    const QString name = path.section(u'/', -1);
    return std::any_of(patterns.begin(), patterns.end(),
                       [&](const QRegularExpression& pattern) { return pattern.match(name).hasMatch(); });
}

namespace {
// True when `path` is one of `paths` or lies inside one of them that names a folder ("secrets/").
bool isWithin(const QString& path, const QSet<QString>& paths)
{
    if (paths.contains(path))
        return true;
    for (const QString& other : paths) {
        if (other.endsWith(u'/') && path.startsWith(other))
            return true;
    }
    return false;
}
} // namespace

QCoro::Task<QString> changesForDescription(QString folder, QSet<QString> withheldPaths)
{
    // First the names of everything that changed, so that private files can be kept out of the diffs.
    const QStringList filtersOff = co_await withoutRepositoryFilters({}, folder);
    std::vector<QCoro::Task<QString>> listingRuns;
    listingRuns.push_back(runGit(filtersOff + diffArguments({QStringLiteral("diff"), QStringLiteral("--name-only"), QStringLiteral("-z"),
                               QStringLiteral("--no-renames")}),
                folder, 60.0));
    listingRuns.push_back(runGit(filtersOff + diffArguments({QStringLiteral("diff"), QStringLiteral("--cached"),
                                                QStringLiteral("--name-only"), QStringLiteral("-z"),
                                                QStringLiteral("--no-renames")}),
                                 folder, 60.0));
    listingRuns.push_back(runGit(readOnlyQueryArguments({QStringLiteral("ls-files"), QStringLiteral("--others"),
                                                         QStringLiteral("--exclude-standard"), QStringLiteral("-z")}),
                                 folder, 60.0));
    const QStringList listings = co_await awaitAll(std::move(listingRuns));

    QStringList tracked;
    QSet<QString> seen;
    for (const QString& path : nulSeparated(listings[0]) + nulSeparated(listings[1])) {
        if (!seen.contains(path)) {
            seen.insert(path);
            tracked << path;
        }
    }
    const QStringList untracked = nulSeparated(listings[2]).mid(0, 20);

    struct Entry {
        QString path;
        QString filePath;
    };
    QList<Entry> taken;
    for (const QString& path : untracked) {
        if (const auto filePath = insideFolder(path, folder))
            taken.append({path, *filePath});
    }

    QStringList candidates = tracked;
    for (const Entry& entry : taken)
        candidates << entry.path;
    QSet<QString> withheld;
    for (const QString& path : filesContainingPrivateKeys(candidates, folder))
        withheld.insert(path);
    for (const QString& path : candidates) {
        if (isGuardrailProtected(path) || isWithin(path, withheldPaths)
            || privateKeyExtensions().contains(QFileInfo(path).suffix().toLower()))
            withheld.insert(path);
    }

    QStringList exclusions;
    QStringList withheldTracked;
    for (const QString& path : tracked) {
        if (withheld.contains(path)) {
            withheldTracked << path;
            exclusions << QStringLiteral(":(top,exclude,literal)") + path;
        }
    }
    QStringList pathspec;
    if (!exclusions.isEmpty())
        pathspec << QStringLiteral("--") << exclusions;

    std::vector<QCoro::Task<QString>> diffRuns;
    diffRuns.push_back(runGit(
        filtersOff + diffArguments(QStringList{QStringLiteral("diff"), QStringLiteral("--submodule=diff")} + pathspec),
        folder, 60.0));
    diffRuns.push_back(runGit(filtersOff + diffArguments(QStringList{QStringLiteral("diff"), QStringLiteral("--cached"),
                                                        QStringLiteral("--submodule=diff")}
                                            + pathspec),
                              folder, 60.0));
    const QStringList diffs = co_await awaitAll(std::move(diffRuns));

    QString text = diffs[0];
    if (!diffs[1].isEmpty())
        text += u'\n' + diffs[1];
    for (const QString& path : withheldTracked)
        text += blockHeader(path) + u'\n' + withheldLine;

    QStringList shown;
    for (const Entry& entry : taken) {
        if (!withheld.contains(entry.path))
            shown << entry.path;
    }
    const QList<std::optional<QString>> contents = co_await readUntracked(shown, folder);
    qsizetype next = 0;
    for (const Entry& entry : taken) {
        text += blockHeader(entry.path);
        if (withheld.contains(entry.path)) {
            text += u'\n' + withheldLine;
            continue;
        }
        const std::optional<QString>& content = contents[next++];
        if (!content) {
            text += QStringLiteral("\nnew file (binary)");
            continue;
        }
        text += QStringLiteral("\nnew file mode 100644\n--- /dev/null\n+++ b/") + entry.path + u'\n';
        const QList<QStringView> lines = QStringView(*content).split(u'\n');
        const qsizetype count = std::min<qsizetype>(lines.size(), 200);
        for (qsizetype i = 0; i < count; ++i) {
            if (i > 0)
                text += u'\n';
            text += u'+';
            text += lines[i];
        }
    }
    co_return text.trimmed();
}

QCoro::Task<QList<DiffLine>> workingChanges(QString folder)
{
    // The three listings run side by side, without the repository's own filters; reading the new files, joining
    // and parsing go to a worker thread.
    const QStringList filtersOff = co_await withoutRepositoryFilters({}, folder);
    auto unstagedRun = runGitBytes(filtersOff + diffArguments({QStringLiteral("diff")}), folder);
    auto stagedRun = runGitBytes(filtersOff + diffArguments({QStringLiteral("diff"), QStringLiteral("--cached")}), folder);
    auto untrackedRun = runGitBytes(
        readOnlyQueryArguments({QStringLiteral("ls-files"), QStringLiteral("--others"),
                                QStringLiteral("--exclude-standard"), QStringLiteral("-z")}),
        folder);
    const QByteArray unstaged = co_await unstagedRun;
    const QByteArray staged = co_await stagedRun;
    const QByteArray untracked = co_await untrackedRun;
    co_return co_await QtConcurrent::run(
        [unstaged, staged, untracked, folder] { return workingChangesOf(unstaged, staged, untracked, folder); });
}

QList<DiffLine> workingChangesOf(const QByteArray& unstaged, const QByteArray& staged, const QByteArray& untracked,
                                 const QString& folder)
{
    QStringList parts;
    for (const QByteArray& part : {unstaged, staged}) {
        if (!part.isEmpty())
            parts << QString::fromUtf8(part);
    }
    for (const QString& path : nulSeparated(QString::fromUtf8(untracked))) {
        QString block = QStringLiteral("diff --git a/") + path + QStringLiteral(" b/") + path
            + QStringLiteral("\nnew file\n");
        const std::optional<QString> filePath = insideFolder(path, folder);
        const std::optional<QString> content = filePath ? readUtf8(*filePath) : std::nullopt;
        if (!content) {
            block += QStringLiteral("Binary file b/") + path;
        } else {
            block += QStringLiteral("--- /dev/null\n+++ b/") + path;
            QStringView text(*content);
            if (text.endsWith(u'\n'))
                text.chop(1);
            if (!text.isEmpty()) {
                const QList<QStringView> lines = text.split(u'\n');
                block += QStringLiteral("\n@@ -0,0 +1,%1 @@").arg(lines.size());
                for (QStringView line : lines) {
                    block += QStringLiteral("\n+");
                    block += line;
                }
            }
        }
        parts << block;
    }
    return parseDiff(parts.join(u'\n'));
}

namespace {

// The file blocks of a patch, each starting with "diff --git " (text before the first block stays as it is).
QStringList patchBlocks(const QString& patch)
{
    static const QString fileStart = QStringLiteral("diff --git ");
    QStringList blocks;
    qsizetype start = 0;
    while (start < patch.size()) {
        qsizetype next = patch.indexOf(u'\n' + fileStart, start);
        next = next < 0 ? patch.size() : next + 1;
        blocks << patch.mid(start, next - start);
        start = next;
    }
    return blocks;
}

// The path of a file block that the private-file rules flag, or nothing.
std::optional<QString> privatePathOf(const QString& block)
{
    if (!block.startsWith(QLatin1String("diff --git ")))
        return std::nullopt;
    const QString header = block.section(u'\n', 0, 0);
    // "diff --git a/<old> b/<new>": the new name is what the rules look at.
    const qsizetype newName = header.lastIndexOf(QStringLiteral(" b/"));
    const QString path = newName < 0 ? QString() : header.mid(newName + 3);
    const QString suffix = QFileInfo(path).suffix().toLower();
    const bool keyFile = privateKeyExtensions().contains(suffix)
        && std::any_of(privateKeyMarkers().begin(), privateKeyMarkers().end(),
                       [&](const QString& marker) { return block.contains(marker); });
    if (keyFile || isGuardrailProtected(path))
        return path;
    return std::nullopt;
}

} // namespace

QString withholdPrivateFiles(const QString& patch)
{
    QStringList blocks = patchBlocks(patch);
    for (QString& block : blocks) {
        if (privatePathOf(block)) {
            const QString header = block.section(u'\n', 0, 0);
            block = header + u'\n' + withheldLine.mid(withheldLine.indexOf(u'(')) + u'\n';
        }
    }
    return blocks.join(QString());
}

QStringList privateFilesInPatch(const QString& patch)
{
    QStringList paths;
    for (const QString& block : patchBlocks(patch)) {
        if (const std::optional<QString> path = privatePathOf(block); path && !path->isEmpty())
            paths << *path;
    }
    return paths;
}

QCoro::Task<QString> commitChangesForAI(QString hash, QString folder)
{
    co_return withholdPrivateFiles(co_await showCommit(std::move(hash), std::move(folder)));
}

} // namespace GitService
