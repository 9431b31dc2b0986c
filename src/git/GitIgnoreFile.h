#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

// Reading and extending a project's ".gitignore" without ever losing bytes the user wrote.
namespace GitService::IgnoreFile {

enum class State { Missing, Readable, Unreadable };

struct Contents {
    State state = State::Missing;
    QByteArray bytes; // exactly as on disk
    QString text;     // the bytes as text, bytes that are not UTF-8 kept (PathBytes)
};

QString path(const QString& folder);
// Unreadable as well when the path holds a symbolic link or anything but a regular file, or a file over
// FolderFile::readLimit.
Contents read(const QString& folder);

// The lines of the text as git splits them (at line feeds), each with spaces and tabs trimmed from both ends.
QStringList trimmedLines(const QString& text);

// True when the text holds a character that ends a line (line feed, carriage return, vertical tab, form feed,
// next line, line or paragraph separator): such text can never be one ignore line.
bool hasLineBreak(const QString& text);

// Appends `addition` to the file's bytes, after a line feed when they don't end with one, and writes atomically.
// A missing file starts empty; a file that exists but cannot be read is left alone and FileSystemError is thrown.
void append(const QString& folder, const QString& addition);

// Makes the repository's own exclude file (inside the git folder, never committed) list `entry`, so that git
// leaves it out without any change to ".gitignore" or the history. A link or anything but a regular file at the
// exclude file's place is left alone; failures are dropped.
QCoro::Task<> excludeInRepository(QString entry, QString folder);

} // namespace GitService::IgnoreFile
