/*
 * Reads and extends a repository's ignore rules, in the folder's ".gitignore" and in git's own
 * "info/exclude". Both writers read the file, add to its bytes and write it all back, so rules
 * already there are not decoded and encoded again. A refused read has to stop them, since writing
 * after it would lose those rules: append throws then, while excludeInRepository gives up quietly.
 */
#include "git/GitIgnoreFile.h"

#include "git/FileSystemError.h"
#include "git/FolderFile.h"
#include "git/GitRunner.h"
#include "git/GitStatus.h"
#include "platform/PathBytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>

namespace GitService::IgnoreFile {

QString path(const QString& folder)
{
    return QDir(folder).filePath(QStringLiteral(".gitignore"));
}

Contents read(const QString& folder)
{
    Contents contents;
    const FolderFile::Contents file = FolderFile::read(path(folder));
    switch (file.state) {
    // A missing file isn't a failure: append starts from empty bytes and creates it.
    case FolderFile::State::Missing:
        return contents;
    case FolderFile::State::Refused:
        contents.state = State::Unreadable;
        return contents;
    case FolderFile::State::Read:
        break;
    }
    contents.state = State::Readable;
    contents.bytes = file.bytes;
    contents.text = PathBytes::decode(contents.bytes);
    return contents;
}

namespace {
// git ends an ignore line at a line feed and drops a carriage return before it; nothing else breaks a line.
bool isLineBreak(QChar c)
{
    return c == u'\n' || c == u'\r';
}
} // namespace

bool hasLineBreak(const QString& text)
{
    return std::any_of(text.begin(), text.end(), isLineBreak);
}

QStringList trimmedLines(const QString& text)
{
    // Lines end where git ends them: at a line feed, a carriage return before it belonging to the line break.
    QStringList lines;
    // "a\r\nb\n" gives "a", "b" and an empty last line, because the text ends in a line feed.
    for (QStringView line : QStringView(text).split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        qsizetype start = 0, end = line.size();
        // The bound on both loops makes a line of blanks end as an empty text instead of running
        // past its end.
        while (start < end && (line[start] == u' ' || line[start] == u'\t'))
            ++start;
        while (end > start && (line[end - 1] == u' ' || line[end - 1] == u'\t'))
            --end;
        lines << line.mid(start, end - start).toString();
    }
    return lines;
}

void append(const QString& folder, const QString& addition)
{
    const Contents contents = read(folder);
    if (contents.state == State::Unreadable)
        throw FileSystemError(path(folder), QStringLiteral("The file “.gitignore” couldn’t be read, so it was left unchanged."));
    QByteArray bytes = contents.bytes;
    // Without this the addition would join the last rule: "*.log" and "build/" would become
    // "*.logbuild/".
    if (!bytes.isEmpty() && !bytes.endsWith('\n'))
        bytes += '\n';
    // The addition goes in as given; no line feed is put after it.
    bytes += PathBytes::encode(addition);
    FolderFile::write(path(folder), bytes);
}

QCoro::Task<> excludeInRepository(QString entry, QString folder)
{
    QString relative;
    try {
        // git is asked for the place because a linked work tree shares the "info/exclude" of its
        // main repository.
        relative = (co_await runGit(readOnlyQueryArguments({QStringLiteral("rev-parse"), QStringLiteral("--git-path"),
                                                            QStringLiteral("info/exclude")}),
                                    folder));
        // Only git's own line feed goes; trimming would damage a path that ends in a blank.
        if (relative.endsWith(QLatin1Char('\n')))
            relative.chop(1);
    } catch (const std::exception&) {
        co_return;
    }
    if (relative.isEmpty())
        co_return;
    // git may answer with a relative or an absolute path; an absolute one passes through
    // unchanged.
    const QString file = QDir(folder).absoluteFilePath(relative);
    const FolderFile::Contents contents = FolderFile::read(file);
    if (contents.state == FolderFile::State::Refused)
        co_return;
    const QString text = PathBytes::decode(contents.bytes);
    for (const QString& line : trimmedLines(text)) {
        // For the entry "out" a line "out" or "/out" is enough, so a repeated call adds nothing.
        if (line == entry || line == QLatin1Char('/') + entry)
            co_return;
    }
    QByteArray bytes = contents.bytes;
    if (!bytes.isEmpty() && !bytes.endsWith('\n'))
        bytes += '\n';
    bytes += PathBytes::encode(entry) + '\n';
    try {
        // The "info" folder may be absent, since git works without it.
        QDir().mkpath(QFileInfo(file).path());
        FolderFile::write(file, bytes);
    } catch (const FileSystemError&) {
    }
}

} // namespace GitService::IgnoreFile
