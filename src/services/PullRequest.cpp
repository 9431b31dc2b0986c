/*
 * Turns an internet date-time text into a UTC QDateTime, checking its shape with a pattern before
 * Qt parses it.
 */
#include "services/PullRequest.h"

#include <QRegularExpression>

std::optional<QDateTime> parseInternetDate(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(^\d{4}-\d{2}-\d{2}[Tt]\d{2}:\d{2}:\d{2}(\.\d+)?([Zz]|[+-]\d{2}:\d{2})$)"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    QString normal = text.toUpper();
    // Qt reads at most milliseconds; further digits of the fraction are dropped.
    static const QRegularExpression fraction(QStringLiteral(R"(\.(\d{1,3})\d*)"));
    // ".1234567Z" becomes ".123Z"; a fraction of one to three digits stays as it is.
    normal.replace(fraction, QStringLiteral(".\\1"));
    const QDateTime date = QDateTime::fromString(normal, Qt::ISODateWithMs);
    // The pattern checks digits only, so a month 13 is caught here.
    if (!date.isValid())
        return std::nullopt;
    return date.toUTC();
}
