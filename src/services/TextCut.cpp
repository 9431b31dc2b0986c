/*
 * Cuts a text after a number of user-perceived characters, walking grapheme boundaries so that no
 * cluster is split.
 */
#include "services/TextCut.h"

#include <QTextBoundaryFinder>

namespace TextCut {
Result graphemes(const QString& text, int count)
{
    if (text.size() <= count)
        return {text, false}; // every grapheme holds at least one UTF-16 unit
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int seen = 0;
    while (seen < count && finder.toNextBoundary() != -1)
        ++seen;
    const qsizetype end = finder.position();
    // Either the text ran out early or the last allowed grapheme ends it exactly; nothing is left
    // off.
    if (seen < count || end >= text.size())
        return {text, false};
    return {text.left(end), true};
}
}
