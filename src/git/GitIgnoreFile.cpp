#include "git/GitIgnoreFile.h"

#include "git/FileSystemError.h"
#include "git/FolderFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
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
    contents.text = QString::fromUtf8(contents.bytes);
    return contents;
}

namespace {
bool isLineBreak(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar(0x0B) || c == QChar(0x0C) || c == QChar(0x85) || c == QChar(0x2028)
        || c == QChar(0x2029);
}
} // namespace

bool hasLineBreak(const QString& text)
{
    return std::any_of(text.begin(), text.end(), isLineBreak);
}

QStringList trimmedLines(const QString& text)
{
    QStringList lines;
    QString current;
    auto flush = [&] {
        qsizetype start = 0, end = current.size();
        while (start < end && (current[start] == u' ' || current[start] == u'\t'))
            ++start;
        while (end > start && (current[end - 1] == u' ' || current[end - 1] == u'\t'))
            --end;
        lines << current.mid(start, end - start);
        current.clear();
    };
    for (const QChar c : text) {
        if (isLineBreak(c))
            flush();
        else
            current += c;
    }
    flush();
    return lines;
}

void append(const QString& folder, const QString& addition)
{
    const Contents contents = read(folder);
    if (contents.state == State::Unreadable)
        throw FileSystemError(path(folder), QStringLiteral("The file “.gitignore” couldn’t be read, so it was left unchanged."));
    QByteArray bytes = contents.bytes;
    if (!bytes.isEmpty() && !bytes.endsWith('\n'))
        bytes += '\n';
    bytes += addition.toUtf8();
    writeAtomically(path(folder), bytes);
}

void writeAtomically(const QString& filePath, const QByteArray& bytes)
{
    if (!FolderFile::isMissingOrRegular(filePath))
        throw FileSystemError(filePath, QStringLiteral("The file “%1” isn’t a regular file, so it was left unchanged.")
                                            .arg(QFileInfo(filePath).fileName()));
    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly))
        throw FileSystemError(filePath, file.errorString());
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw FileSystemError(filePath, reason);
    }
    if (!file.commit())
        throw FileSystemError(filePath, file.errorString());
}

} // namespace GitService::IgnoreFile
