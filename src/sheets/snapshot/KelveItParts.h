#pragma once
#include "design/SheetParts.h"

#include <QBoxLayout>

// Small layout helpers shared by the two parts of the kelve-it sheet.
namespace KelveItParts {

// A layout on `owner` without margins, its items `spacing` apart.
template <typename Layout>
Layout* bare(QWidget* owner, int spacing = 0)
{
    auto* layout = new Layout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// Text that wraps onto as many lines as it needs, from the top.
inline TokenLabel* wrapped(const QString& text, const FontToken& font, AdaptiveColor color)
{
    auto* label = new TokenLabel(text, color, font);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

} // namespace KelveItParts
