/*
 * Prepares text for display by dropping characters that reorder it and escaping what tooltips and
 * menus would interpret.
 */
#include "design/PlainText.h"

#include <QTextDocument>
#include <algorithm>

QString plainToolTip(const QString& text)
{
    if (text.isEmpty())
        return text;
    return Qt::convertFromPlainText(withoutDirectionControls(text), Qt::WhiteSpaceNormal);
}

namespace {
bool isDirectionControl(char16_t c)
{
    // Each of these lies below U+10000, so testing single UTF-16 units is enough and surrogate
    // pairs pass through whole.
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E || c == 0x200F
        || c == 0x061C;
}
} // namespace

bool hasDirectionControls(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return isDirectionControl(c.unicode()); });
}

QString withoutDirectionControls(const QString& text)
{
    if (!hasDirectionControls(text))
        return text;
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        if (!isDirectionControl(c.unicode()))
            shown.append(c);
    }
    return shown;
}

QString plainMenuText(const QString& text)
{
    QString escaped = withoutDirectionControls(text);
    // "R&D" becomes "R&&D", which the menu draws as "R&D".
    escaped.replace(u'&', QStringLiteral("&&"));
    escaped.replace(u'\t', u' ');
    return escaped;
}
