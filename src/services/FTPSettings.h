#pragma once
#include "projects/SettingsChoices.h"
#include "services/FTPError.h"

#include <QString>

// The server settings one publishing operation works with.
struct FTPConfig {
    QString host;
    QString port;
    QString username;
    QString password;
    FTPProtocol ftpProtocol = FTPProtocol::ftp;
};

namespace FTPService {

// "  SFTP://Example.com//" -> "Example.com": one scheme prefix and trailing "/" removed, letter case kept.
QString normalizedHost(const QString& host);
// The port text as a plain number from 1 to 65535, else `defaultPort`.
QString port(const QString& portText, const QString& defaultPort);

// True when a host, user name or port can be handed to ssh, sftp or curl without being read as an option or
// splitting into several words: not empty, no leading "-", no white space or control character.
bool isSafeServerValue(const QString& value);

// Turn a tool's non-zero exit status and output into an FTPError.
FTPError curlError(int status, const QString& output);
FTPError sftpError(int status, const QString& output);
FTPError uploadScriptError(int status, const QString& output);
FTPError deleteScriptError(int status, const QString& output);

} // namespace FTPService
