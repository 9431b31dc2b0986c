/*
 * Builds the Tcl text that expect runs to log in with sftp or ssh, and the quoting that text
 * needs. sftpLoginScript checks the server values, then joins the password lines, the spawn line
 * and the host-key branches into a preamble to which callers append their own commands. Paths pass
 * through two layers, first sftp's own escaping and then Tcl's, because Tcl takes its layer off
 * first. The password is not part of the script text; scriptEnvironment supplies it under the
 * variable name that the script reads.
 */
#include "services/FTPScript.h"

#include "services/FTPListing.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace FTPService {

QString tclEscape(const QString& value)
{
    QString text = value;
    // Backslashes come first, otherwise those added by the later lines would be doubled: "a$b" has
    // to become "a\$b". Blanks are left alone, so a value that holds one needs double quotes
    // around it.
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    text.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    text.replace(QLatin1Char('$'), QStringLiteral("\\$"));
    text.replace(QLatin1Char('['), QStringLiteral("\\["));
    text.replace(QLatin1Char(']'), QStringLiteral("\\]"));
    text.replace(QLatin1Char('{'), QStringLiteral("\\{"));
    text.replace(QLatin1Char('}'), QStringLiteral("\\}"));
    text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    text.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    text.replace(QLatin1Char(';'), QStringLiteral("\\;"));
    return text;
}

QString hostKeyOptions()
{
    const QString file = knownHostsFile();
    const QString folder = QFileInfo(file).path();
    // Permissions are set only on a folder created here; one that exists keeps its own.
    if (!QFileInfo(folder).isDir()) {
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // ssh reads the value as a list of files with "%" tokens: quoted, with "%" doubled.
    if (file.contains(QLatin1Char('"')) || !isSendablePath(file))
        throw FTPError::connectionFailed(QStringLiteral("The settings folder can’t hold the list of known servers."));
    QString value = file;
    value.replace(QLatin1Char('%'), QStringLiteral("%%"));
    // Tcl removes the outer quotes and ssh sees the inner ones, so a path with a blank stays one
    // file. The sha256 setting makes ssh print the fingerprint form that hostKeyBranches looks
    // for.
    return QStringLiteral("-o StrictHostKeyChecking=ask -o \"UserKnownHostsFile=\\\"") + tclEscape(value)
        + QStringLiteral("\\\"\" -o GlobalKnownHostsFile=/dev/null -o UpdateHostKeys=no -o FingerprintHash=sha256");
}

QString hostKeyVariables(const FTPConfig& config)
{
    static const QRegularExpression fingerprint(QStringLiteral("^SHA256:[A-Za-z0-9+/=]+$"));
    // A malformed value becomes empty. The confirming branch demands a non-empty fingerprint, so
    // an empty one accepts no key.
    const QString accepted = fingerprint.match(config.acceptedHostKey).hasMatch() ? config.acceptedHostKey : QString();
    return QStringLiteral("set accepted \"") + tclEscape(accepted) + QStringLiteral("\"\nset fingerprint \"\"");
}

QStringList hostKeyBranches()
{
    // Order matters: expect tries patterns from the top and discards the text up to a match. Were
    // the question listed before the fingerprint, a chunk holding both would lose the fingerprint.
    // When ssh repeats its question the script stops instead of answering again.
    return {
        QStringLiteral("    -re {REMOTE HOST IDENTIFICATION HAS CHANGED|Host key verification failed} "
                       "{ puts \"\\nHOSTKEY_CHANGED\"; exit 5 }"),
        QStringLiteral("    -re {key fingerprint is (SHA256:[A-Za-z0-9+/=]+)} "
                       "{ set fingerprint $expect_out(1,string); exp_continue }"),
        QStringLiteral("    -re {continue connecting \\(yes/no} { if {$fingerprint ne \"\" && $fingerprint eq $accepted} "
                       "{ send -- \"$fingerprint\\r\"; exp_continue } else { puts \"\\nHOSTKEY_UNKNOWN $fingerprint\"; exit 4 } }"),
        QStringLiteral("    -re {Please type 'yes', 'no' or the fingerprint} "
                       "{ puts \"\\nHOSTKEY_UNKNOWN $fingerprint\"; exit 4 }"),
    };
}

SftpLogin sftpLoginScript(const FTPConfig& config)
{
    const QString port = FTPService::port(config.port, QStringLiteral("22"));
    const QString host = normalizedHost(config.host);
    // The target is written as username@host, so another "@" in the host would move the point
    // where the two are split.
    if (!isSafeServerValue(host) || !isSafeServerValue(config.username) || host.contains(QLatin1Char('@')))
        throw FTPError::connectionFailed(QStringLiteral(
            "The server settings contain characters that can’t be used. Check the host and username."));
    SftpLogin login;
    login.port = tclEscape(port);
    login.username = tclEscape(config.username);
    login.host = tclEscape(host);
    const QString variable = QString::fromLatin1(passwordVariable);
    // Ends inside an open expect block; the host-key branches and the password branch become its
    // body.
    QStringList lines{
        QStringLiteral("set password $env(%1)").arg(variable),
        QStringLiteral("unset env(%1)").arg(variable),
        hostKeyVariables(config),
        QStringLiteral("set timeout 15"),
        QStringLiteral("spawn sftp ") + hostKeyOptions() + QStringLiteral(" -P ") + login.port + QStringLiteral(" -- ")
            + login.username + QLatin1Char('@') + login.host,
        QStringLiteral("expect {"),
    };
    lines += hostKeyBranches();
    // The text ends without a line break, so callers add one before their own lines. The 15-second
    // timeout stays in force until they set another.
    login.preamble = (lines + QStringList{
        QStringLiteral("    -nocase -re \"password\" { send -- \"$password\\r\" }"),
        QStringLiteral("    timeout { puts \"TIMEOUT\"; exit 1 }"),
        QStringLiteral("    eof { puts \"CONNECTION_FAILED\"; exit 1 }"),
        QStringLiteral("}"),
        QStringLiteral("expect {"),
        QStringLiteral("    \"sftp>\" { }"),
        QStringLiteral("    -nocase -re \"permission denied\" { puts \"AUTH_FAILED\"; exit 2 }"),
        QStringLiteral("    -nocase -re \"authentication failed\" { puts \"AUTH_FAILED\"; exit 2 }"),
        QStringLiteral("    timeout { puts \"TIMEOUT\"; exit 1 }"),
        QStringLiteral("    eof { puts \"CONNECTION_FAILED\"; exit 1 }"),
        QStringLiteral("}"),
    }).join(QLatin1Char('\n'));
    return login;
}

QString sftpWord(const QString& path, const FTPError& refusal)
{
    QString word;
    word.reserve(path.size() * 2);
    for (const QChar c : path) {
        if (c.category() == QChar::Other_Control || c == QChar(0x2028) || c == QChar(0x2029))
            throw refusal;
        switch (c.unicode()) {
        case ' ':
        case '"':
        case '\'':
        case '#':
        case '\\':
        case '?':
        case '*':
        case '[':
            word += QLatin1Char('\\');
            break;
        default:
            break;
        }
        word += c;
    }
    // An empty word still has to be one argument.
    return word.isEmpty() ? QStringLiteral("\"\"") : word;
}

QString sftpSendWord(const QString& path, const FTPError& refusal)
{
    return tclEscape(sftpWord(path, refusal));
}

QMap<QString, QString> scriptEnvironment(const FTPConfig& config)
{
    return {{QString::fromLatin1(passwordVariable), config.password}};
}

} // namespace FTPService
