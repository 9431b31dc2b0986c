#pragma once
#include <QChar>
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <optional>

// Small text helpers shared by the parsers of git's output.
namespace GitService {

// Separators of the records and fields that the log, tag and Edition queries ask git for.
inline constexpr QChar unitSeparator{char16_t(0x1F)};
inline constexpr QChar recordSeparator{char16_t(0x1E)};

// The text without spaces and tabs at either end (line breaks stay).
QStringView trimSpacesAndTabs(QStringView text);

// The application's own metadata file and folder, which never count as changes.
bool isMetadataPath(QStringView path);

// An ISO 8601 date-time, with or without fractional seconds; nothing when the text is not one.
std::optional<QDateTime> readIsoDateTime(const QString& text);

} // namespace GitService
