#pragma once
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <optional>

// One item of a remote folder.
struct RemoteEntry {
    QString name;
    bool isDirectory = false;
    const QString& id() const { return name; }
    bool operator==(const RemoteEntry&) const = default;
};

// One local file to publish.
struct DeployFile {
    QString relativePath; // "/"-separated, below the publish folder
    QString localPath;    // absolute path of the file
    bool operator==(const DeployFile&) const = default;
};

namespace FTPService {

// The entries of an "ls -l" listing (an sftp transcript or curl's FTP listing): directories first, then by
// lower-cased name. With `prefix`, only names printed behind it count, without it. Names that can't be used
// (isUsableRemoteName), that sftp printed escaped, or that a line break cut (the line after an entry is no
// entry) are left out.
QList<RemoteEntry> parseListing(const QString& text, const QString& prefix = {});

// Whether an sftp transcript says that the listed folder does not exist ("Can't ls: "/www/" not found").
bool sftpFolderMissing(const QString& transcript);

// The folder sftp names in its "Remote working directory: /home/ann" line of a `pwd` transcript; none when no
// such line holds a path that can be sent back to the server (isSendablePath).
std::optional<QString> sftpWorkingDirectory(const QString& transcript);

// The count of an upload script's progress line "<marker> <count>" (white space around it ignored); none for
// any other line, or a count that is not a whole number above zero.
std::optional<int> sentFileCount(QByteArrayView line, QByteArrayView marker);

// Whether a name from a server listing may be shown and joined to a path: not empty, not "." or "..", and
// without "/", NUL or any other control character (a line break could pass for another listing line).
bool isUsableRemoteName(const QString& name);

// Whether a local or remote path can be handed to the upload tools: no line break or other control character.
bool isSendablePath(const QString& path);

// The folder to publish: `projectFolder`, or `subPath` below it, canonical. None when the sub-path is absolute,
// climbs out with "..", or resolves (through links) to a place outside the project folder, or either does not
// exist.
std::optional<QString> publishFolder(const QString& projectFolder, const QString& subPath);

// The files of the publish folder to upload, without version-control and dependency folders, hidden items,
// environment and git settings files, and without following symbolic links. Throws FTPError::scanFailed.
QList<DeployFile> scanFiles(const QString& folder);

} // namespace FTPService
