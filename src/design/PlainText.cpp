#include "design/PlainText.h"

#include <QTextDocument>

QString plainToolTip(const QString& text)
{
    if (text.isEmpty())
        return text;
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

QString plainMenuText(const QString& text)
{
    QString escaped = text;
    escaped.replace(u'&', QStringLiteral("&&"));
    escaped.replace(u'\t', u' ');
    return escaped;
}
