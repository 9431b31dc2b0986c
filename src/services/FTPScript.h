#pragma once
#include "services/FTPSettings.h"

#include <QString>
#include <QStringList>

namespace FTPService {

// The name of the environment variable through which a script receives the password; the script moves it into
// a Tcl variable and removes it from the environment before it starts sftp or ssh.
inline constexpr const char* passwordVariable = "VIMBOKELVE_SFTP_PASSWORD";

// Makes a value safe inside a double-quoted (or bare) Tcl word.
QString tclEscape(const QString& value);

struct SftpLogin {
    QString preamble; // the login lines; the password comes from the environment
    QString port;     // the following values are Tcl-escaped
    QString username;
    QString host;
};

// The login preamble for sftp. Throws FTPError::connectionFailed when the host, user name or port could be read
// as an option or split into several words.
SftpLogin sftpLoginScript(const FTPConfig& config);

// A path as one word for sftp's own command parser: white space, quotes, "#", "\" and glob characters are
// escaped, so that sftp receives the path exactly. Throws `refusal` for names sftp cannot receive on one
// command line (line breaks and other control characters).
QString sftpWord(const QString& path, const FTPError& refusal);

// The same word, ready to go into a Tcl send line.
QString sftpSendWord(const QString& path, const FTPError& refusal);

// The environment a script run needs.
QMap<QString, QString> scriptEnvironment(const FTPConfig& config);

} // namespace FTPService
