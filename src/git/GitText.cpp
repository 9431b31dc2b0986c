/*
 * Cuts git's output into fields and names, and checks paths and dates. trimSpacesAndTabs and
 * nulRecords return views into the caller's text, which must outlive them; refNameBelow returns a
 * copy.
 */
#include "git/GitText.h"

namespace GitService {

QStringView trimSpacesAndTabs(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && (text[begin] == u' ' || text[begin] == u'\t'))
        ++begin;
    while (end > begin && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    return text.mid(begin, end - begin);
}

QList<QList<QStringView>> nulRecords(QStringView text, qsizetype fieldCount)
{
    QList<QList<QStringView>> records;
    QList<QStringView> fields;
    qsizetype position = 0;
    // A count of zero or less gives no records. With a count of 2, "a\0b\0\nc\0" gives one record,
    // a and b; c is dropped as incomplete.
    while (fieldCount > 0) {
        const qsizetype end = text.indexOf(QChar(0), position);
        if (end < 0)
            break;
        QStringView field = text.mid(position, end - position);
        position = end + 1;
        // Only a record's first field loses a line break; in a later field it is content.
        if (fields.isEmpty() && field.startsWith(u'\n'))
            field = field.mid(1);
        fields.append(field);
        if (fields.size() == fieldCount) {
            records.append(std::move(fields));
            fields = {};
        }
    }
    return records;
}

std::optional<QString> refNameBelow(QStringView fullName, QStringView prefix)
{
    if (!fullName.startsWith(prefix) || fullName.size() == prefix.size())
        return std::nullopt;
    return fullName.mid(prefix.size()).toString();
}

bool isMetadataPath(QStringView path)
{
    // Matches only at the top of the project: "src/.vimbokelve/x" is no metadata path.
    return path == u".vimbokelve.json" || path.startsWith(u".vimbokelve/");
}

std::optional<QDateTime> readIsoDateTime(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    QDateTime date = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!date.isValid())
        date = QDateTime::fromString(text, Qt::ISODate);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

} // namespace GitService
