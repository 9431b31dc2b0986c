#pragma once
#include <QByteArray>
#include <QString>

// Files the application reads and writes inside a project folder (the ignore file, the metadata file, the
// tossed-ideas record) came
// with the folder: only regular files are read or replaced, never what a symbolic link points to, a device or
// a pipe, and never more than `readLimit` bytes.
namespace GitService::FolderFile {

inline constexpr qint64 readLimit = 512 * 1024;

enum class State { Missing, Read, Refused };

struct Contents {
    State state = State::Missing;
    QByteArray bytes;
};

// Reads the file at `path` without following a symbolic link there and without blocking. Refused: a link, a
// directory, a device, a pipe, a socket, a file larger than `limit` or one that could not be read.
Contents read(const QString& path, qint64 limit = readLimit);

// True when nothing is at `path` or a regular file (not a symbolic link) is: only then may it be replaced.
bool isMissingOrRegular(const QString& path);

// Replaces the file at `path` with `bytes` as a whole, or throws FileSystemError and keeps the old file: when
// something other than a regular file is there, or any write, the flush or the final rename fails (a full disk).
void write(const QString& path, const QByteArray& bytes);

// Creates a new file at `path` holding `bytes`, only when nothing is there yet: throws FileSystemError when
// something is or a write fails, and then leaves no part of a file behind.
void create(const QString& path, const QByteArray& bytes);

} // namespace GitService::FolderFile
