#pragma once
#include <QFont>
#include <QList>
#include <QString>

// The characters of `text` that no installed font draws when `font` is asked for them (its fallback fonts
// included), each once, in the order they appear. Spaces, line breaks and the invisible marks that only shape
// their neighbours (variation selectors, joiners) are never counted.
QList<char32_t> missingGlyphs(const QString& text, const QFont& font);
