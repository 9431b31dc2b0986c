#pragma once
#include "projects/SettingsChoices.h"
#include "services/FTPError.h"

#include <QString>
#include <optional>

// The server settings one publishing operation works with.
struct FTPConfig {
    FTPConfig() = default;
    FTPConfig(QString host, QString port, QString username, QString password, FTPProtocol protocol = FTPProtocol::ftp)
        : host(std::move(host)), port(std::move(port)), username(std::move(username)), password(std::move(password)),
          ftpProtocol(protocol)
    {
    }

    QString host;
    QString port;
    QString username;
    QString password;
    FTPProtocol ftpProtocol = FTPProtocol::ftp;
    // SFTP: the fingerprint ("SHA256:…") of a new server key the person has just checked and trusted. A server
    // that shows exactly this key is added to the application's known hosts; any other new key is not.
    QString acceptedHostKey;
};

namespace FTPService {

// "  SFTP://Example.com//" -> "Example.com": one scheme prefix and trailing "/" removed, letter case kept. An
// IPv6 address comes back in brackets ("::1" and "[::1]" -> "[::1]").
QString normalizedHost(const QString& host);
// Whether `text` is an IPv6 address without brackets or zone ("::1", "2001:db8::7").
bool isIPv6Literal(const QString& text);
// The port text as a plain number from 1 to 65535, else `defaultPort`.
QString port(const QString& portText, const QString& defaultPort);

// True when a host, user name or port can be handed to ssh, sftp or curl without being read as an option or
// splitting into several words: not empty, no leading "-", no white space or control character.
bool isSafeServerValue(const QString& value);

// The application's own known-hosts file for SFTP and ssh ("$XDG_CONFIG_HOME/vimbokelve/known_hosts").
QString knownHostsFile();

// What a script printed behind its host-key markers: exit 4 with a line "HOSTKEY_UNKNOWN <fingerprint>" for a key
// not yet trusted (the last such line counts), exit 5 with "HOSTKEY_CHANGED" for a key other than the trusted one;
// nothing otherwise.
std::optional<FTPError> hostKeyError(int status, const QString& output);

// Turn a tool's non-zero exit status and output into an FTPError.
FTPError curlError(int status, const QString& output);
FTPError sftpError(int status, const QString& output);
// The upload script's statuses: 3 refused, 6 stalled, 7 connection lost, 8 not renamed into place; else sftpError.
FTPError uploadScriptError(int status, const QString& output);
// How long an upload may take nothing before it is given up.
inline constexpr int uploadStallSeconds = 60;
// curl's failures while a file goes up, in plain words: a stall, a connection that broke off, a file the server
// broke off, refused or could not put in place; anything else as curlError.
FTPError curlUploadError(int status, const QString& output);
FTPError deleteScriptError(int status, const QString& output);

} // namespace FTPService
