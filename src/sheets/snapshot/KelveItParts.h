#pragma once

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

} // namespace KelveItParts
