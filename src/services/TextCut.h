#pragma once
#include <QString>

namespace TextCut {
// The first `count` user-perceived characters (grapheme clusters) of the text, and whether anything was left off.
struct Result {
    QString text;
    bool cut = false;
};
Result graphemes(const QString& text, int count);
}
