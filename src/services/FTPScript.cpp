#include "services/FTPScript.h"

namespace FTPService {

QString tclEscape(const QString& value)
{
    QString text = value;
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

SftpLogin sftpLoginScript(const FTPConfig& config)
{
    const QString port = FTPService::port(config.port, QStringLiteral("22"));
    const QString host = normalizedHost(config.host);
    if (!isSafeServerValue(host) || !isSafeServerValue(config.username) || host.contains(QLatin1Char('@')))
        throw FTPError::connectionFailed(QStringLiteral(
            "The server settings contain characters that can’t be used. Check the host and username."));
    SftpLogin login;
    login.port = tclEscape(port);
    login.username = tclEscape(config.username);
    login.host = tclEscape(host);
    const QString variable = QString::fromLatin1(passwordVariable);
    login.preamble = QStringList{
        QStringLiteral("set password $env(%1)").arg(variable),
        QStringLiteral("unset env(%1)").arg(variable),
        QStringLiteral("set timeout 15"),
        QStringLiteral("spawn sftp -o StrictHostKeyChecking=accept-new -P ") + login.port + QStringLiteral(" -- ")
            + login.username + QLatin1Char('@') + login.host,
        QStringLiteral("expect {"),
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
    }.join(QLatin1Char('\n'));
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
