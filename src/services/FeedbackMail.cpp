/*
 * Builds a mailto link whose body ends with details of the application and the computer, and opens
 * it through the desktop. The details are gathered afresh for each link, and a value that can't be
 * found is replaced by a placeholder.
 */
#include "services/FeedbackMail.h"

#include <QDesktopServices>
#include <QFile>
#include <QStringDecoder>
#include <QSysInfo>

namespace FeedbackMail {

// A subject "A&B" becomes "A%26B", and the body's line breaks become "%0A".
QByteArray encodeQueryValue(const QString& text)
{
    // The query characters of RFC 3986 stay, except "&" and "=", which would end a mailto header value early.
    return QUrl::toPercentEncoding(text, "!$'()*+,;:@/?");
}

QUrl mailLink(const QString& subject)
{
    const QString body = QStringLiteral("\n\n--- System Info (helps us fix bugs faster) ---\n") + systemInfo();
    const QByteArray link = QByteArrayLiteral("mailto:") + supportAddress + "?subject=" + encodeQueryValue(subject)
        + "&body=" + encodeQueryValue(body);
    // The link is already encoded, so it is parsed strictly; if that fails the URL is invalid and
    // open() does nothing.
    return QUrl::fromEncoded(link, QUrl::StrictMode);
}

void open(const QString& subject)
{
    const QUrl link = mailLink(subject);
    if (link.isValid())
        QDesktopServices::openUrl(link);
}

QString systemInfo(const std::optional<QString>& version, const std::optional<QString>& build, const QString& os,
                   const QString& machine)
{
    // All four values go into one arg() call, so a "%1" inside a value is not replaced in turn.
    return QStringLiteral("App: VimboKelve %1 (%2)\nOS: %3\nMachine: %4")
        .arg(version.value_or(QStringLiteral("?")), build.value_or(QStringLiteral("?")), os, machine);
}

QString systemInfo()
{
    return systemInfo(QStringLiteral(VK_VERSION), QStringLiteral(VK_BUILD_NUMBER), QSysInfo::prettyProductName(),
                      hardwareModel());
}

QString hardwareModel(const QString& dmiProductNameFile)
{
    QFile file(dmiProductNameFile);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("Unknown");
    // At most 4096 bytes are read, and the text ends at the first zero byte.
    QByteArray bytes = file.read(4096);
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    QStringDecoder decoder(QStringDecoder::Utf8); // invalid sequences become U+FFFD
    const QString model = QString(decoder(bytes)).trimmed();
    return model.isEmpty() ? QStringLiteral("Unknown") : model;
}

} // namespace FeedbackMail
