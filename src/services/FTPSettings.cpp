/*
 * Cleans and checks server settings before they are used, and turns a tool's exit status and
 * printed output into an FTPError. The error functions are layered: the two upload ones pick out
 * the statuses that have their own meaning during an upload and hand the rest to curlError or
 * sftpError, while sftpError and deleteScriptError ask hostKeyError first. Errors are returned,
 * not thrown, so the caller decides what to do with them. No state is kept between calls apart
 * from compiled regular expressions.
 */
#include "services/FTPSettings.h"

#include <QDir>
#include <QHostAddress>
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
    // Runs before the bracket test, so "[::1]/" is still recognised as bracketed. Text made only
    // of slashes ends up empty, which also ends the loop.
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    // An IPv6 address, bare or in brackets, goes everywhere in brackets (as addresses and ssh take it).
    const bool bracketed = text.startsWith(QLatin1Char('[')) && text.endsWith(QLatin1Char(']'));
    // The brackets are taken off first because isIPv6Literal accepts only the bare form. Anything
    // else comes back unchanged, including "[abc]" and a host with a port such as
    // "example.com:21".
    if (const QString inner = bracketed ? text.mid(1, text.size() - 2) : text; isIPv6Literal(inner))
        return QLatin1Char('[') + inner + QLatin1Char(']');
    return text;
}

bool isIPv6Literal(const QString& text)
{
    // QHostAddress would accept a zone such as "fe80::1%eth0", so a percent sign is ruled out
    // before parsing.
    if (!text.contains(QLatin1Char(':')) || text.contains(QLatin1Char('%')))
        return false;
    QHostAddress address;
    return address.setAddress(text) && address.protocol() == QAbstractSocket::IPv6Protocol;
}

QString port(const QString& portText, const QString& defaultPort)
{
    // The pattern lets a sign through, and the range check below then turns down "-5".
    static const QRegularExpression number(QStringLiteral("^[+-]?[0-9]+$"));
    const QString text = portText.trimmed();
    if (!number.match(text).hasMatch())
        return defaultPort;
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok, 10);
    // A number too large for 64 bits clears `ok` and so also gives the default. The default itself
    // is returned unchecked.
    if (!ok || value < 1 || value > 65535)
        return defaultPort;
    // Printing the parsed value drops the sign and leading zeros: "+0021" becomes "21".
    return QString::number(value);
}

bool isSafeServerValue(const QString& value)
{
    if (value.isEmpty() || value.startsWith(QLatin1Char('-')))
        return false;
    for (const QChar c : value) {
        // Format characters such as the zero-width space are refused too, since they are invisible
        // in a settings field.
        if (c.isSpace() || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return false;
    }
    return true;
}

QString knownHostsFile()
{
    // A relative XDG_CONFIG_HOME counts as unset, so the path doesn't depend on the working
    // directory. Only the path is built here; nothing is created on disk.
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() || !QDir::isAbsolutePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/vimbokelve/known_hosts");
}

std::optional<FTPError> hostKeyError(int status, const QString& output)
{
    // Status and marker must agree. Status 5 without the marker falls through to the next test and
    // yields nothing, leaving the caller to read the output in its own way.
    if (status == 5 && output.contains(QLatin1String("HOSTKEY_CHANGED")))
        return FTPError::hostKeyChanged();
    if (status != 4)
        return std::nullopt;
    // The marker has to fill a whole line. The trailing white space allowed here takes in the
    // carriage return that terminal output puts before each newline.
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
    // These statuses get a fixed sentence whatever curl printed. The others are explained from the
    // output, trying curl's reason line first, then the remaining lines, then the bare exit code.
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
    // curl's own line "curl: (N) reason" tells why; its warnings ("Warning: …") never do.
    static const QRegularExpression reasonLine(QStringLiteral("^curl: \\(\\d+\\) (.*\\S)\\s*$"),
                                               QRegularExpression::MultilineOption);
    // With "curl: (35) TLS connect error" the message becomes "TLS connect error".
    if (const QRegularExpressionMatch reason = reasonLine.match(output); reason.hasMatch())
        return FTPError::connectionFailed(reason.captured(1));
    QStringList lines;
    for (const QString& line : output.split(QLatin1Char('\n'))) {
        if (!line.trimmed().isEmpty() && !line.trimmed().startsWith(QLatin1String("Warning:")))
            lines << line.trimmed();
    }
    if (!lines.isEmpty())
        return FTPError::connectionFailed(lines.join(QLatin1Char('\n')));
    return FTPError::connectionFailed(QStringLiteral("Connection failed (curl exit code %1).").arg(status));
}

FTPError sftpError(int status, const QString& output)
{
    if (const std::optional<FTPError> hostKey = hostKeyError(status, output))
        return *hostKey;
    // The markers and messages are compared in lower case. The order of the tests decides when
    // several match: output with both "permission denied" and "timeout" is reported as a failed
    // sign-in.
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

namespace {

QString stalledSentence()
{
    return QStringLiteral("The upload stalled: the server took nothing for %1 seconds.").arg(uploadStallSeconds);
}

QString brokeOffSentence()
{
    return QStringLiteral("The upload broke off before the file was complete.");
}

QString notInPlaceSentence()
{
    return QStringLiteral(
        "The file was sent, but the server refused to put it in place. Check that nothing else has its name.");
}

} // namespace

FTPError uploadScriptError(int status, const QString& output)
{
    if (status == 2)
        return FTPError::authenticationFailed();
    // These statuses are settled before sftpError can scan the output; otherwise a refused upload
    // that printed "Permission denied" would be reported as a wrong password. Statuses 4 and 5 go
    // through the default branch, where the host-key markers are read.
    switch (status) {
    case 3:
        return FTPError::uploadFailed(QStringLiteral(
            "File upload failed. Check that you have write permission to the selected server folder."));
    case 6:
        return FTPError::uploadFailed(
            stalledSentence());
    case 7:
        return FTPError::uploadFailed(brokeOffSentence());
    case 8:
        return FTPError::uploadFailed(notInPlaceSentence());
    default:
        return sftpError(status, output);
    }
}

FTPError curlUploadError(int status, const QString& output)
{
    switch (status) {
    case 28:
        // curl exits with 28 both for a transfer below its speed limit and for other timeouts, and
        // only its text tells them apart. Without "too slow", curlError reports a plain timeout.
        if (output.contains(QLatin1String("too slow"), Qt::CaseInsensitive))
            return FTPError::connectionFailed(
                stalledSentence());
        break;
    // The server ending the transfer (426) or the connection breaking: seen from here, one and the same.
    case 18:
    case 55:
    case 56:
        return FTPError::connectionFailed(brokeOffSentence());
    // curl's status for a quoted FTP command the server refused, taken here to mean that the file
    // arrived but could not be put in place.
    case 21:
        return FTPError::connectionFailed(notInPlaceSentence());
    case 25: {
        // The server's reply code is read from curl's text: "upload: 553" gives "553". Without a
        // match the code is empty and the general permission sentence is used.
        static const QRegularExpression reply(QStringLiteral("upload: (\\d{3})"));
        const QString code = reply.match(output).captured(1);
        if (code == QLatin1String("452") || code == QLatin1String("552"))
            return FTPError::connectionFailed(QStringLiteral("The server has no room left for the file."));
        if (code == QLatin1String("553"))
            return FTPError::connectionFailed(QStringLiteral("The server refused the file’s name."));
        return FTPError::connectionFailed(QStringLiteral(
            "The server refused to store the file. Check that you have write permission to the selected server "
            "folder."));
    }
    default:
        break;
    }
    return curlError(status, output);
}

FTPError deleteScriptError(int status, const QString& output)
{
    if (const std::optional<FTPError> hostKey = hostKeyError(status, output))
        return *hostKey;
    if (status == 2)
        return FTPError::authenticationFailed();
    // Every other status gives this one sentence, whatever the script printed.
    return FTPError::deleteFailed(QStringLiteral("Could not delete folder. You may not have permission."));
}

} // namespace FTPService
