#include "services/FTPSettings.h"

#include <QDir>
#include <QRegularExpression>
#include <optional>

namespace FTPService {

QString normalizedHost(const QString& host)
{
    QString text = host.trimmed();
    const QString lower = text.toLower();
    for (const char* prefix : {"sftp://", "ftp://", "ftps://", "https://", "http://"}) {
        const QString p = QString::fromLatin1(prefix);
        if (lower.startsWith(p)) {
            text = text.mid(p.size());
            break;
        }
    }
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return text;
}

QString port(const QString& portText, const QString& defaultPort)
{
    static const QRegularExpression number(QStringLiteral("^[+-]?[0-9]+$"));
    const QString text = portText.trimmed();
    if (!number.match(text).hasMatch())
        return defaultPort;
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok, 10);
    if (!ok || value < 1 || value > 65535)
        return defaultPort;
    return QString::number(value);
}

bool isSafeServerValue(const QString& value)
{
    if (value.isEmpty() || value.startsWith(QLatin1Char('-')))
        return false;
    for (const QChar c : value) {
        if (c.isSpace() || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return false;
    }
    return true;
}

QString knownHostsFile()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() || !QDir::isAbsolutePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/vimbokelve/known_hosts");
}

std::optional<FTPError> hostKeyError(int status, const QString& output)
{
    if (status == 5 && output.contains(QLatin1String("HOSTKEY_CHANGED")))
        return FTPError::hostKeyChanged();
    if (status != 4)
        return std::nullopt;
    static const QRegularExpression marker(QStringLiteral("^HOSTKEY_UNKNOWN (SHA256:[A-Za-z0-9+/=]+)\\s*$"),
                                           QRegularExpression::MultilineOption);
    QRegularExpressionMatchIterator it = marker.globalMatch(output);
    QString fingerprint;
    while (it.hasNext())
        fingerprint = it.next().captured(1);
    if (fingerprint.isEmpty())
        return std::nullopt;
    return FTPError::hostKeyUnknown(fingerprint);
}

FTPError curlError(int status, const QString& output)
{
    switch (status) {
    case 1:
        return FTPError::connectionFailed(
            QStringLiteral("Invalid URL or unsupported protocol. Make sure the host field contains only the hostname "
                           "(e.g. ftp.example.com), not a full URL."));
    case 6:
        return FTPError::connectionFailed(QStringLiteral("Could not resolve host. Check your FTP hostname."));
    case 7:
        return FTPError::connectionFailed(QStringLiteral("Could not connect to server. Check the host and port."));
    case 9:
        return FTPError::connectionFailed(QStringLiteral("Access denied by server."));
    case 28:
        return FTPError::timeout();
    case 67:
        return FTPError::authenticationFailed();
    case 60:
        return FTPError::connectionFailed(QString::fromUtf16(
            u"The server offers encryption, but its certificate couldn’t be verified, so VimboKelve didn’t send your "
            u"password. Check the host, or use SFTP."));
    default:
        break;
    }
    const QString trimmed = output.trimmed();
    if (!trimmed.isEmpty())
        return FTPError::connectionFailed(trimmed);
    return FTPError::connectionFailed(QStringLiteral("Connection failed (curl exit code %1).").arg(status));
}

FTPError sftpError(int status, const QString& output)
{
    if (const std::optional<FTPError> hostKey = hostKeyError(status, output))
        return *hostKey;
    const QString lower = output.toLower();
    if (lower.contains(QStringLiteral("auth_failed")) || lower.contains(QStringLiteral("permission denied"))
        || lower.contains(QStringLiteral("authentication failed")) || status == 2)
        return FTPError::authenticationFailed();
    if (lower.contains(QStringLiteral("timeout")))
        return FTPError::timeout();
    if (lower.contains(QStringLiteral("could not resolve")) || lower.contains(QStringLiteral("name or service not known")))
        return FTPError::connectionFailed(QStringLiteral("Could not resolve host. Check your SFTP hostname."));
    if (lower.contains(QStringLiteral("connection refused")))
        return FTPError::connectionFailed(QStringLiteral("Connection refused. Check the host and port."));
    if (lower.contains(QStringLiteral("connection_failed")))
        return FTPError::connectionFailed(QStringLiteral("Could not connect to server. Check the host and port."));
    const QString trimmed = output.trimmed();
    if (!trimmed.isEmpty())
        return FTPError::connectionFailed(QStringLiteral("SFTP error: ") + trimmed);
    return FTPError::connectionFailed(QStringLiteral("SFTP connection failed (exit code %1).").arg(status));
}

FTPError uploadScriptError(int status, const QString& output)
{
    if (status == 2)
        return FTPError::authenticationFailed();
    if (status == 3)
        return FTPError::uploadFailed(QStringLiteral(
            "File upload failed. Check that you have write permission to the selected server folder."));
    return sftpError(status, output);
}

FTPError deleteScriptError(int status, const QString& output)
{
    if (const std::optional<FTPError> hostKey = hostKeyError(status, output))
        return *hostKey;
    if (status == 2)
        return FTPError::authenticationFailed();
    return FTPError::deleteFailed(QStringLiteral("Could not delete folder. You may not have permission."));
}

} // namespace FTPService
