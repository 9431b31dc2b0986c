#pragma once
#include <QChar>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringView>
#include <optional>

// Small text helpers shared by the parsers of git's output.
namespace GitService {

// The records of a query whose format ends every field with a NUL (`%x00`, `%00`), `fieldCount` fields a
// record. No message or name can hold a NUL, so no field can forge another. The line break git may put after
// a record is dropped from the next record's first field; an incomplete last record is dropped.
QList<QList<QStringView>> nulRecords(QStringView text, qsizetype fieldCount);

// A full ref name below `prefix` ("refs/heads/") without the prefix; nothing for a ref outside it.
std::optional<QString> refNameBelow(QStringView fullName, QStringView prefix);

// The text without spaces and tabs at either end (line breaks stay).
QStringView trimSpacesAndTabs(QStringView text);

// The application's own metadata file and folder, which never count as changes.
bool isMetadataPath(QStringView path);

// An ISO 8601 date-time, with or without fractional seconds; nothing when the text is not one.
std::optional<QDateTime> readIsoDateTime(const QString& text);

} // namespace GitService
