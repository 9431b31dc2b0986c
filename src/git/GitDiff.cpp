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
#include <limits>
#include <memory>
#include <fcntl.h>
#include <qcoro/qcorofuture.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace GitService {

namespace {

const QString withheldLine = QStringLiteral("new file (contents not sent)");
// What of one new file goes into the text for a description.
constexpr qsizetype descriptionLines = 200;
constexpr qsizetype descriptionBytes = 256 * 1024;
// The most read of one new file for the diff view, and how far into it a NUL byte makes it binary, as for git.
constexpr qsizetype newFileBytes = 8 * 1024 * 1024;
constexpr qsizetype binaryProbe = 8000;
// The lines of the changes kept for the diff view: as far as the new files' blocks reach, the note line after a
// file cut short included. Past them the lines are only counted.
constexpr qsizetype keptLines = newFileLineLimit + 1;
// Follows the shown lines of a new file that goes on.
const QString newFileCutNote = QString::fromUtf16(u"\\ The rest of this file isn’t shown.");

// `arguments` start with the subcommand ("diff" or "show"); the repository's external diff programs and text
// conversions never run, nor anything inside a submodule's working files.
QStringList diffArguments(QStringList arguments)
{
    arguments.insert(1, QStringLiteral("--no-ext-diff"));
    arguments.insert(2, QStringLiteral("--no-textconv"));
    arguments.insert(3, QString::fromLatin1(submodulesLeftUnread));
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

// The start of a plain file (never through a symbolic link, never blocking on a FIFO or a device): its first
// `maxLines` pieces between line feeds, and no more than `maxBytes` bytes. Nothing when it can't be opened so.
struct FileStart {
    QByteArray bytes;
    bool whole = false; // nothing of the file was left out
};

std::optional<FileStart> readStart(const QString& filePath, qsizetype maxLines, qsizetype maxBytes)
{
    const int fd = ::open(QFile::encodeName(filePath).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    constexpr qsizetype chunk = 64 * 1024;
    FileStart start;
    qsizetype lineFeeds = 0;
    bool atEnd = false;
    while (lineFeeds < maxLines && start.bytes.size() < maxBytes) {
        const qsizetype at = start.bytes.size();
        start.bytes.resize(at + std::min(chunk, maxBytes - at));
        const ssize_t n = ::read(fd, start.bytes.data() + at, size_t(start.bytes.size() - at));
        if (n < 0 && errno == EINTR) {
            start.bytes.resize(at);
            continue;
        }
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        start.bytes.resize(at + n);
        if (n == 0) {
            atEnd = true;
            break;
        }
        lineFeeds += std::count(start.bytes.cbegin() + at, start.bytes.cend(), '\n');
    }
    if (!atEnd) {
        // Reached a limit: one more byte tells whether anything is left.
        char next = 0;
        ssize_t n;
        do
            n = ::read(fd, &next, 1);
        while (n < 0 && errno == EINTR);
        atEnd = n == 0;
    }
    ::close(fd);
    start.whole = atEnd;
    if (lineFeeds >= maxLines) {
        // Cut at the line feed that ends the last piece wanted.
        qsizetype position = -1;
        for (qsizetype i = 0; i < maxLines; ++i)
            position = start.bytes.indexOf('\n', position + 1);
        if (position + 1 < start.bytes.size() || !atEnd)
            start.whole = false;
        start.bytes.truncate(position);
    }
    return start;
}

// `bytes` as text when they are valid UTF-8; a character cut off at the end of a file's start is dropped.
std::optional<QString> utf8Text(const FileStart& start)
{
    QByteArrayView bytes = start.bytes;
    if (!start.whole) {
        qsizetype lead = bytes.size() - 1;
        while (lead >= 0 && lead > bytes.size() - 4 && (uchar(bytes[lead]) & 0xC0) == 0x80)
            --lead;
        if (lead >= 0) {
            const uchar c = uchar(bytes[lead]);
            const qsizetype length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
            if (length > bytes.size() - lead)
                bytes.truncate(lead);
        }
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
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

// The first `descriptionLines` pieces of untracked entries (nothing for one that isn't UTF-8 text in a plain file
// inside the folder), read on a worker thread.
QCoro::Task<QList<std::optional<QString>>> readUntracked(QStringList paths, QString folder)
{
    co_return co_await QtConcurrent::run([paths, folder] {
        QList<std::optional<QString>> texts;
        for (const QString& path : paths) {
            const std::optional<QString> filePath = insideFolder(path, folder);
            const std::optional<FileStart> start =
                filePath ? readStart(*filePath, descriptionLines, descriptionBytes) : std::nullopt;
            texts << (start ? utf8Text(*start) : std::nullopt);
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

// True for a line of blanks alone, read from its bytes: only a line with a byte past ASCII is decoded.
bool isBlankBytes(QByteArrayView line)
{
    for (const char c : line) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return isBlank(QString::fromUtf8(line));
        if (c != ' ' && (c < '\t' || c > '\r'))
            return false;
    }
    return true;
}

// Lines past those kept: how many up to the last one that isn't blank, and the blank ones after it.
struct LineTally {
    qsizetype lines = 0;
    qsizetype blankTail = 0;

    void count(bool blank)
    {
        if (blank) {
            ++blankTail;
        } else {
            lines += blankTail + 1;
            blankTail = 0;
        }
    }
    void append(const LineTally& later)
    {
        if (later.lines > 0) {
            lines += blankTail + later.lines;
            blankTail = later.blankTail;
        } else {
            blankTail += later.blankTail;
        }
    }
    bool isEmpty() const { return lines == 0 && blankTail == 0; }
};

// Classifies the lines of a text as they come, as if the whole text had been trimmed and split at '\n'. Past
// `keep` lines the lines are only counted.
class DiffParser {
public:
    explicit DiffParser(qsizetype keep = std::numeric_limits<qsizetype>::max()) : m_keep(keep) {}

    void addLine(QStringView line)
    {
        if (full())
            countLine(isBlank(line));
        else
            add(DiffLine{0, line.toString(), lineType(line)});
    }

    // A line classified already.
    void add(DiffLine line)
    {
        if (full()) {
            countLine(isBlank(line.text));
            return;
        }
        if (m_lines.isEmpty()) {
            qsizetype start = 0;
            while (start < line.text.size() && line.text.at(start).isSpace())
                ++start;
            if (start == line.text.size())
                return;
            if (start > 0) {
                line.text.remove(0, start);
                line.type = lineType(line.text);
            }
        }
        line.id = int(m_lines.size());
        m_lines.append(std::move(line));
    }

    bool full() const { return m_lines.size() >= m_keep || !m_past.isEmpty(); }
    // Lines past the kept ones, only counted.
    void countLine(bool blank)
    {
        if (!m_lines.isEmpty() || !blank)
            m_past.count(blank);
    }
    void countLines(const LineTally& tally) { m_past.append(tally); }

    void reserve(qsizetype count) { m_lines.reserve(std::min(count, m_keep)); }
    qsizetype size() const { return m_lines.size() + m_past.lines + m_past.blankTail; }

    QList<DiffLine> finish() { return finishCounted().lines; }
    // The lines kept, and how many lines there are in all.
    ChangedLines finishCounted()
    {
        if (m_past.lines > 0) {
            const qsizetype total = m_lines.size() + m_past.lines;
            return {std::move(m_lines), total};
        }
        while (!m_lines.isEmpty() && isBlank(m_lines.last().text))
            m_lines.removeLast();
        if (!m_lines.isEmpty()) {
            QString& last = m_lines.last().text;
            qsizetype end = last.size();
            while (end > 0 && last.at(end - 1).isSpace())
                --end;
            last.truncate(end);
        }
        const qsizetype total = m_lines.size();
        return {std::move(m_lines), total};
    }

private:
    qsizetype m_keep;
    QList<DiffLine> m_lines;
    LineTally m_past;
};

// Every line of a text, classified, nothing trimmed: pieces to be joined before they are parsed. Past `keep`
// lines (blank ones before the first that isn't do not count) the lines are only counted.
class LineList {
public:
    explicit LineList(qsizetype keep = std::numeric_limits<qsizetype>::max()) : m_keep(keep) {}

    void addLine(QStringView line)
    {
        if (full()) {
            countLine(isBlank(line));
            return;
        }
        if (m_lines.size() == m_leadingBlanks && isBlank(line))
            ++m_leadingBlanks;
        m_lines.append(DiffLine{0, line.toString(), lineType(line)});
    }
    bool full() const { return m_lines.size() - m_leadingBlanks >= m_keep || !m_past.isEmpty(); }
    void countLine(bool blank) { m_past.count(blank); }

    QList<DiffLine> finish() { return std::move(m_lines); }
    const LineTally& past() const { return m_past; }

private:
    qsizetype m_keep;
    qsizetype m_leadingBlanks = 0;
    QList<DiffLine> m_lines;
    LineTally m_past;
};

// git's output, cut into lines and decoded on the reader thread while git still writes.
template <typename Lines>
class LineStream {
public:
    LineStream() = default;
    explicit LineStream(qsizetype keep) : m_lines(keep) {}

    void add(QByteArrayView bytes)
    {
        if (bytes.isEmpty())
            return;
        m_anyBytes = true;
        if (std::exchange(m_separatorDue, false)) {
            addLines(m_partial);
            m_partial.clear();
        }
        const qsizetype end = bytes.lastIndexOf('\n');
        if (end < 0) {
            m_partial.append(bytes);
            return;
        }
        QByteArray joined;
        QByteArrayView text = bytes.first(end);
        if (!m_partial.isEmpty()) {
            joined = std::move(m_partial);
            joined.append(text);
            text = joined;
        }
        m_partial = bytes.sliced(end + 1).toByteArray();
        addLines(text);
    }

    // The next run's output, if any, continues after a line break.
    void separateNextOutput() { m_separatorDue = true; }

    // True once any output came.
    bool anyOutput() const { return m_anyBytes; }

    auto finish()
    {
        addLines(m_partial);
        m_partial.clear();
        return m_lines.finish();
    }
    // The lines past those kept, counted.
    const LineTally& past() const { return m_lines.past(); }

private:
    // `text`: lines split at '\n', the last one without it. Whole lines are decoded at once (a line break never
    // falls inside a character) as far as the lines are kept; past that they are only counted, from their bytes.
    void addLines(QByteArrayView text)
    {
        qsizetype from = 0;
        while (!m_lines.full()) {
            // At most the lines still kept, decoded together.
            qsizetype end = from;
            for (int room = 256; room > 0; --room) {
                end = text.indexOf('\n', end);
                if (end < 0)
                    break;
                ++end;
            }
            const bool last = end < 0;
            const QByteArrayView piece = last ? text.sliced(from) : text.sliced(from, end - 1 - from);
            const QString decoded = QString::fromUtf8(piece);
            for (QStringView line : QStringView(decoded).split(u'\n'))
                m_lines.addLine(line);
            if (last)
                return;
            from = end;
        }
        while (true) {
            const qsizetype end = text.indexOf('\n', from);
            m_lines.countLine(isBlankBytes(end < 0 ? text.sliced(from) : text.sliced(from, end - from)));
            if (end < 0)
                return;
            from = end + 1;
        }
    }

    Lines m_lines;
    QByteArray m_partial;
    bool m_separatorDue = false;
    bool m_anyBytes = false;
};

using DiffStream = LineStream<DiffParser>;

template <typename Stream>
QCoro::Task<> streamGit(QStringList arguments, QString folder, std::shared_ptr<Stream> stream)
{
    co_await runGitStreamed(diffArguments(arguments), std::move(folder),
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
    std::vector<QCoro::Task<QString>> listingRuns;
    listingRuns.push_back(runGit(diffArguments({QStringLiteral("diff"), QStringLiteral("--name-only"), QStringLiteral("-z"),
                               QStringLiteral("--no-renames")}),
                folder, 60.0));
    listingRuns.push_back(runGit(diffArguments({QStringLiteral("diff"), QStringLiteral("--cached"),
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
    const QStringList flagged = co_await scanFilesForPrivateKeys(candidates, folder);
    for (const QString& path : flagged)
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
        diffArguments(QStringList{QStringLiteral("diff"), QStringLiteral("--submodule=diff")} + pathspec),
        folder, 60.0));
    diffRuns.push_back(runGit(diffArguments(QStringList{QStringLiteral("diff"), QStringLiteral("--cached"),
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
        const qsizetype count = std::min<qsizetype>(lines.size(), descriptionLines);
        for (qsizetype i = 0; i < count; ++i) {
            if (i > 0)
                text += u'\n';
            text += u'+';
            text += lines[i];
        }
    }
    co_return text.trimmed();
}

namespace {

// A NUL byte near its start makes a file binary, as git decides for tracked files.
bool looksBinary(const QByteArray& bytes)
{
    return QByteArrayView(bytes).first(std::min(bytes.size(), binaryProbe)).contains('\0');
}

// The new file at `path` as a diff block, of at most `maxLines` lines of its text.
void addNewFile(DiffParser& parser, const QString& path, const QString& folder, qsizetype maxLines)
{
    parser.addLine(QStringLiteral("diff --git a/") + path + QStringLiteral(" b/") + path);
    parser.addLine(u"new file");
    if (maxLines <= 0)
        return; // never shown: not read
    const std::optional<QString> filePath = insideFolder(path, folder);
    const std::optional<FileStart> start = filePath ? readStart(*filePath, maxLines, newFileBytes) : std::nullopt;
    const std::optional<QString> content = start && !looksBinary(start->bytes) ? utf8Text(*start) : std::nullopt;
    if (!content) {
        parser.addLine(QString(QStringLiteral("Binary file b/") + path));
        return;
    }
    parser.addLine(u"--- /dev/null");
    parser.addLine(QString(QStringLiteral("+++ b/") + path));
    QStringView text(*content);
    if (text.endsWith(u'\n'))
        text.chop(1);
    if (!text.isEmpty()) {
        const QList<QStringView> lines = text.split(u'\n');
        parser.addLine(QStringLiteral("@@ -0,0 +1,%1 @@").arg(lines.size()));
        QString line;
        for (QStringView piece : lines) {
            line.clear();
            line += u'+';
            line += piece;
            parser.addLine(line);
        }
    }
    if (!start->whole)
        parser.addLine(newFileCutNote);
}

} // namespace

QCoro::Task<ChangedLines> workingChanges(QString folder)
{
    // Both diffs are split and classified on their reader threads while git writes, beside the listing of new
    // files; joining them and reading the new files go to a worker thread. Past the lines the view shows, lines
    // are only counted.
    using Stream = LineStream<LineList>;
    auto unstaged = std::make_shared<Stream>(keptLines);
    auto staged = std::make_shared<Stream>(keptLines);
    const auto into = [](std::shared_ptr<Stream> stream) {
        return [stream](QByteArrayView bytes) { stream->add(bytes); };
    };
    auto unstagedRun = runGitStreamed(diffArguments({QStringLiteral("diff")}), folder, into(unstaged));
    auto stagedRun = runGitStreamed(diffArguments({QStringLiteral("diff"), QStringLiteral("--cached")}),
                                    folder, into(staged));
    auto untrackedRun = runGitBytes(
        readOnlyQueryArguments({QStringLiteral("ls-files"), QStringLiteral("--others"),
                                QStringLiteral("--exclude-standard"), QStringLiteral("-z")}),
        folder);
    co_await unstagedRun;
    co_await stagedRun;
    const QByteArray untracked = co_await untrackedRun;
    // The lines come back through `joined`: a result of the future would keep a second reference to them until the
    // future is deleted, on this thread.
    auto joined = std::make_shared<ChangedLines>();
    co_await QtConcurrent::run([unstaged, staged, untracked, folder, joined] {
        // As if the non-empty outputs and the new files' blocks were joined by line feeds, then parsed.
        DiffParser parser(keptLines);
        for (const std::shared_ptr<Stream>& stream : {unstaged, staged}) {
            if (!stream->anyOutput())
                continue;
            QList<DiffLine> part = stream->finish();
            parser.reserve(parser.size() + part.size());
            for (DiffLine& line : part)
                parser.add(std::move(line));
            part = {};
            parser.countLines(stream->past());
        }
        for (const QString& path : nulSeparated(QString::fromUtf8(untracked)))
            addNewFile(parser, path, folder, newFileLineLimit - parser.size() - 5);
        *joined = parser.finishCounted();
    });
    co_return std::move(*joined);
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
    if (holdsPrivateKeyText(block) || isGuardrailProtected(path))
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
