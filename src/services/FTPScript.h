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

// The ssh options that check the server's key against the application's own known-hosts file (Tcl words for a
// spawn line), after making sure its folder exists. Throws FTPError::connectionFailed when that file's path can't
// be handed to ssh.
QString hostKeyOptions();
// Tcl lines: `accepted` set to the fingerprint the person trusted (empty when none) and an empty `fingerprint`.
QString hostKeyVariables(const FTPConfig& config);
// Branches of an expect block, before the password branch, for the host-key questions of ssh and sftp: a changed
// key prints "HOSTKEY_CHANGED" and exits 5; a new key is confirmed when it is the accepted one, otherwise its
// fingerprint is printed as "HOSTKEY_UNKNOWN <fingerprint>" and the script exits 4.
QStringList hostKeyBranches();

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
