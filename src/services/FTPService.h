#pragma once
#include "services/CommandRunner.h"
#include "services/FTPError.h"
#include "services/FTPListing.h"
#include "services/FTPScript.h"
#include "services/FTPSettings.h"

#include <QList>
#include <QString>
#include <functional>
#include <qcoro/qcorotask.h>

// Publishing a folder to a web server: curl for FTP, expect driving sftp (and ssh for removals) for SFTP.
// Passwords never reach a command line or a file: curl reads them from its standard input, expect from its
// environment.
namespace FTPService {

using Progress = std::function<void(int done, int total)>;

enum class FtpEncryption { whenOffered, required };

// curl with `args`, the user name and password given on its standard input, over TLS whenever the server offers
// it (`required`: only over TLS). Failures go through `errorMapper`, curlError when none is given.
QCoro::Task<QString> runCurl(QStringList args, double timeoutSeconds, FTPConfig config, ErrorMapper errorMapper = {},
                             FtpEncryption encryption = FtpEncryption::whenOffered);
// Whether the FTP server offers TLS (its certificate checked); false when it refuses to start TLS. Throws the
// connection's other failures.
QCoro::Task<bool> offersEncryption(FTPConfig config);
// expect with `script` (written to a 0600 file without secrets) and the password in its environment;
// `onOutput`, when set, receives the output as it arrives.
QCoro::Task<QString> runExpect(QString script, double timeoutSeconds, FTPConfig config,
                               QString prefix = QStringLiteral("vimbokelve_sftp"),
                               ErrorMapper errorMapper = sftpError,
                               std::function<void(QByteArrayView)> onOutput = {});

// Throws FTPError::folderNotFound when the server has no such folder.
QCoro::Task<QList<RemoteEntry>> listRemoteFolder(QString path, FTPConfig config);
// Whether the FTP folder `path` is missing (its parent, listed, does not hold it); for a refused listing.
QCoro::Task<bool> ftpFolderMissing(QString path, FTPConfig config);
QCoro::Task<void> createRemoteFolder(QString path, FTPConfig config);
QCoro::Task<void> deleteRemoteFolder(QString path, FTPConfig config);
// The folder a session starts in; "/" over FTP and whenever the session fails.
QCoro::Task<QString> remoteWorkingDirectory(FTPConfig config);
QCoro::Task<void> testConnection(FTPConfig config);

// Both uploads report (files sent, total) on the GUI thread: (0, total) first, then after each file, and a
// file that fails names itself in FTPError::uploadFailed ("Failed to upload <path>: …").
QCoro::Task<void> uploadViaSFTP(QList<DeployFile> files, QString remotePath, FTPConfig config, Progress progress = {});
QCoro::Task<void> uploadViaFTP(QList<DeployFile> files, QString remotePath, FTPConfig config, Progress progress = {});

// Helpers shared by the operations (and their tests).
QString baseFolder(const QString& remotePath);
// Every folder above the files' remote paths, parents before children.
QStringList remoteFoldersFor(const QList<DeployFile>& files, const QString& base);
// The FTP address of `path` on the server: "ftp://host:port" and the path percent-encoded.
QString ftpAddress(const FTPConfig& config, const QString& path);
// The curl configuration that carries the credentials (read by curl from its standard input).
QByteArray curlCredentials(const FTPConfig& config);
// The remote removal path after its checks, or throws FTPError::deleteFailed.
QString checkedRemovalPath(const QString& path);

} // namespace FTPService
