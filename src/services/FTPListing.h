#pragma once
#include <QList>
#include <QString>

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
// lower-cased name.
QList<RemoteEntry> parseListing(const QString& text);

// The files of the publish folder to upload, without version-control and dependency folders, hidden items,
// environment and git settings files, and without following symbolic links. Throws FTPError::scanFailed.
QList<DeployFile> scanFiles(const QString& folder);

} // namespace FTPService
