#pragma once
#include <QString>
#include <QUrl>
#include <optional>

// A new message in the user's mail program, addressed to support, with system information below the user's words.
namespace FeedbackMail {

inline constexpr const char* supportAddress = "feedback@vimbokelve.org";

// Opens the mail link through the desktop; does nothing when the link cannot be formed.
void open(const QString& subject);
// The link that open() hands to the desktop, or an invalid URL.
QUrl mailLink(const QString& subject);

// "App: VimboKelve <version> (<build>)", "OS: <distribution>", "Machine: <model>".
QString systemInfo();
QString systemInfo(const std::optional<QString>& version, const std::optional<QString>& build, const QString& os,
                   const QString& machine);

// The machine's model from the DMI product name, up to its first zero byte; "Unknown" when unreadable or empty.
QString hardwareModel(const QString& dmiProductNameFile = QStringLiteral("/sys/class/dmi/id/product_name"));

// The text percent-encoded for one value of a mailto query.
QByteArray encodeQueryValue(const QString& text);

} // namespace FeedbackMail
