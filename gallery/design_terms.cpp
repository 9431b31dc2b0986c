// The term display at each naming level with its popover, the hint bar and the status pills.
#include "Gallery.h"

#include "design/GitTermPopover.h"
#include "design/HintBar.h"
#include "design/HintState.h"
#include "design/Palette.h"
#include "design/StatusPill.h"
#include "design/TermText.h"
#include "design/Typography.h"
#include "projects/AppSettings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
// Shows the small text elements that explain git words: terms in several fonts, popovers, hint
// bars and status pills. The terms page reads its wording through the gallery's settings, so the
// same code gives different text at each naming level. The hint bars each get a state object of
// their own, and the pills take fixed text.
VK_GALLERY_PAGE_PER_LEVEL("design-terms", [](const GalleryContext& c) -> QWidget* {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setSpacing(10);
    const Term terms[] = {Term::kelveIt, Term::tryAnIdea, Term::goBackToThis, Term::allKelved, Term::edition,
                          Term::youHaveUnsavedChanges, Term::backItUp};
    // Paired with `terms` by index, so both arrays need the same length; the loop is bounded by
    // `terms` alone.
    const FontToken fonts[] = {Typography::title, Typography::headline, Typography::body, Typography::bodySemibold,
                               Typography::label, Typography::caption, Typography::caption};
    for (size_t i = 0; i < std::size(terms); ++i) {
        auto* text = new TermText(terms[i], c.settings);
        text->setFont(fonts[i].font());
        // The first four terms use the primary colour; from Term::edition on they use the
        // secondary one.
        text->setTextColor(i < 4 ? Palette::textPrimary : Palette::textSecondary);
        column->addWidget(text);
    }
    // The popovers are added at the vimbo level only. They are placed directly in the column, so
    // no hovering or waiting is needed to see them.
    if (c.naming == NamingStyle::vimbo) {
        column->addSpacing(12);
        column->addWidget(Gallery::label(QStringLiteral("Popover after 0.45 s on the word"), Palette::textTertiary,
                                Typography::caption));
        for (Term t : {Term::kelveIt, Term::allClear}) {
            auto* row = new QHBoxLayout;
            row->addWidget(new GitTermPopover(gitText(t).toLower(), hint(t)));
            // The stretch takes up the rest of the row, so the popover keeps its natural width.
            row->addStretch();
            column->addLayout(row);
        }
    }
    return page;
});

VK_GALLERY_PAGE("design-hint-bar", [](const GalleryContext&) -> QWidget* {
    auto* page = new QWidget;
    page->setFixedWidth(640);
    auto* column = new QVBoxLayout(page);
    column->setSpacing(16);
    // Three cases are compared: a state with nothing set, one with a term and a description, and
    // one with a term but an empty description. The page owns them, so they live as long as the
    // bars that show them.
    auto* empty = new HintState(page);
    auto* full = new HintState(page);
    full->setGitTerm(QStringLiteral("git diff"));
    full->setDescription(QStringLiteral("Show differences between working tree and last commit"));
    auto* bare = new HintState(page);
    bare->setGitTerm(QStringLiteral("git status"));
    bare->setDescription(QString());
    for (HintState* s : {empty, full, bare})
        column->addWidget(new HintBar(s));
    return page;
});

VK_GALLERY_PAGE("design-status-pills", [](const GalleryContext&) -> QWidget* {
    auto* page = new QWidget;
    auto* row = new QHBoxLayout(page);
    row->setSpacing(12);
    // The text and the variant are independent arguments; the number 3 is part of the text and is
    // not counted from anything.
    row->addWidget(new StatusPill(QStringLiteral("3 unsaved changes"), StatusPillVariant::changes));
    row->addWidget(new StatusPill(QStringLiteral("All kelved"), StatusPillVariant::clean));
    row->addWidget(new StatusPill(QStringLiteral("Live"), StatusPillVariant::live));
    row->addWidget(new StatusPill(QStringLiteral("Experimenting"), StatusPillVariant::experimenting));
    return page;
});
}
