// The seven button styles at rest, hovered, pressed and disabled.
#include "Gallery.h"

#include "design/StyledButton.h"
#include "design/Palette.h"
#include "design/Typography.h"

#include <QApplication>
#include <QEnterEvent>
#include <QGridLayout>
#include <QLabel>

namespace {
// Draws a grid with one row per button style and one column per state, using real buttons that are
// put into each state by code. Row 0 and column 0 hold the labels, so state s sits in column s + 1
// and the styles start at row 1.
VK_GALLERY_PAGE("design-buttons", [](const GalleryContext& c) -> QWidget* {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    grid->setHorizontalSpacing(20);
    grid->setVerticalSpacing(16);
    // The loop below recognises the states by their position: 1 is hovered, 2 pressed, 3 disabled
    // and 4 with a symbol. Reordering this list means changing those tests too.
    const QStringList states = {QStringLiteral("At rest"), QStringLiteral("Hovered"), QStringLiteral("Pressed"),
                                QStringLiteral("Disabled"), QStringLiteral("With symbol")};
    Q_UNUSED(c);
    for (int s = 0; s < states.size(); ++s)
        grid->addWidget(Gallery::label(states[s], Palette::textTertiary, Typography::sectionLabel), 0, s + 1);
    const struct {
        ButtonStyle style;
        const char* name;
        const char* text;
        const char* symbol;
    } rows[] = {
        {ButtonStyle::primary, "Primary", "Kelve It", "checkmark"},
        {ButtonStyle::secondary, "Secondary", "Cancel", "xmark"},
        {ButtonStyle::smallSecondary, "Small secondary", "Show in File Manager", "folder"},
        {ButtonStyle::dangerOutline, "Danger outline", "Remove", "trash"},
        {ButtonStyle::ideaPrimary, "Idea primary", "Try an Idea", "lightbulb.fill"},
        {ButtonStyle::ideaKeep, "Keep idea", "Keep This Idea", "checkmark.circle.fill"},
        {ButtonStyle::ideaToss, "Toss idea", "Toss This Idea", "trash"},
    };
    int row = 1;
    for (const auto& r : rows) {
        grid->addWidget(Gallery::label(QString::fromLatin1(r.name), Palette::textSecondary, Typography::label), row, 0);
        for (int s = 0; s < states.size(); ++s) {
            auto* button = new StyledButton(r.style, QString::fromLatin1(r.text));
            if (s == 4)
                button->setSymbol(QString::fromLatin1(r.symbol));
            grid->addWidget(button, row, s + 1, Qt::AlignLeft | Qt::AlignVCenter);
            if (s == 3)
                button->setEnabled(false);
            // A pressed button has the pointer over it, so it gets the enter event as well as the
            // down state.
            if (s == 1 || s == 2) {
                QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
                QApplication::sendEvent(button, &enter);
            }
            // setDown() changes only the look; Qt emits neither pressed() nor clicked() for it.
            if (s == 2)
                button->setDown(true);
        }
        ++row;
    }
    return page;
});
}
