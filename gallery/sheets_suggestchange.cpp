// The suggest-a-change sheet: its form in each state, "Sent!" and the Bitbucket hand-off.
#include "Gallery.h"

#include "design/AppContext.h"
#include "design/Picker.h"
#include "projects/AppSettings.h"
#include "sheets/review/SuggestChangeSheet.h"

#include <QCoreApplication>
#include <QMenu>
#include <QTimer>
#include <QUuid>

namespace {

// Settings of their own with an AI key, so that the AI button shows without touching the run's settings.
AppSettings* settingsWithAIKey()
{
    static AppSettings* settings = [] {
        auto* made = new AppSettings(qApp);
        made->setApiKey(QStringLiteral("gallery-key"));
        made->confirmApiKeyForProvider();
        return made;
    }();
    return settings;
}

// A sheet of a project without a cloud copy, so nothing is loaded: the page sets the state to show. A page that
// gives a `remote` shows a face that loads nothing.
SuggestChangeSheet* suggestSheet(const GalleryContext& c, bool aiKey = false,
                                 const std::optional<QString>& remote = std::nullopt)
{
    AppContext context;
    context.settings = aiKey ? settingsWithAIKey() : c.settings;
    const Project project = Gallery::bakeryWebsite(QStringLiteral("/home/ann/Projects/bakery-website"), remote);
    auto* sheet = new SuggestChangeSheet(context, project, QStringLiteral("idea/new-menu-page"), nullptr);
    sheet->setWindowFlags(Qt::Widget);
    return sheet;
}

void fillForm(SuggestChangeSheet* sheet)
{
    sheet->setBranches({QStringLiteral("main"), QStringLiteral("dev"), QStringLiteral("idea/new-menu-page")});
    sheet->setDestination(QStringLiteral("dev"));
    sheet->setTitleText(QStringLiteral("Add a page for the new seasonal menu"));
    sheet->setDescriptionText(QStringLiteral("Adds the autumn menu with prices and photos, and links it from the "
                                             "home page."));
}

} // namespace

VK_GALLERY_PAGE("sheet-suggest-change-empty", [](const GalleryContext& c) -> QWidget* { return suggestSheet(c); });
VK_GALLERY_PAGE("sheet-suggest-change-ready", [](const GalleryContext& c) -> QWidget* {
    auto* sheet = suggestSheet(c, true);
    fillForm(sheet);
    sheet->setNeedsBackup(true);
    return sheet;
});
// "Propose into:" open: the team's branches, the chosen one checked.
VK_GALLERY_PAGE("sheet-suggest-change-picker-open", [](const GalleryContext& c) -> QWidget* {
    auto* sheet = suggestSheet(c, true);
    fillForm(sheet);
    auto* picker = sheet->findChild<Picker*>(QStringLiteral("destinationPicker"));
    QMenu* menu = picker->menu();
    // As wide as the picker once it is laid out, as when it opens.
    QTimer::singleShot(0, menu, [menu, picker] { menu->setMinimumWidth(picker->width()); });
    Gallery::showMenu(sheet, menu, picker);
    return sheet;
});
VK_GALLERY_PAGE("sheet-suggest-change-drafting", [](const GalleryContext& c) -> QWidget* {
    auto* sheet = suggestSheet(c, true);
    fillForm(sheet);
    sheet->setDrafting(true);
    return sheet;
});
VK_GALLERY_PAGE("sheet-suggest-change-sending", [](const GalleryContext& c) -> QWidget* {
    auto* sheet = suggestSheet(c, true);
    fillForm(sheet);
    sheet->setCreating(true);
    return sheet;
});
VK_GALLERY_PAGE("sheet-suggest-change-bitbucket-failed", [](const GalleryContext& c) -> QWidget* {
    auto* sheet = suggestSheet(c);
    fillForm(sheet);
    sheet->setApiBlocked(true);
    sheet->setNeedsBackup(true);
    sheet->setErrorMessage(QStringLiteral("There's nothing new to suggest yet — your work matches the destination."));
    return sheet;
});
// "Sent!" for a suggestion whose page is not known: no "Open on the web".
VK_GALLERY_PAGE("sheet-suggest-change-sent", [](const GalleryContext& c) -> QWidget* {
    auto* sheet = suggestSheet(c);
    PullRequest created;
    created.number = 12;
    created.htmlURL = QStringLiteral("https://github.com/ann-baker/bakery-website/pull/12");
    sheet->showCreated(created);
    return sheet;
});
// "Sent!" for a project on GitHub: the new suggestion's page opens from "Open on the web".
VK_GALLERY_PAGE("sheet-suggest-change-sent-open-on-web", [](const GalleryContext& c) -> QWidget* {
    auto* sheet = suggestSheet(c, false, QStringLiteral("https://github.com/ann-baker/bakery-website.git"));
    PullRequest created;
    created.number = 12;
    created.htmlURL = QStringLiteral("https://github.com/ann-baker/bakery-website/pull/12");
    sheet->showCreated(created);
    return sheet;
});
VK_GALLERY_PAGE("sheet-suggest-change-handed-off", [](const GalleryContext& c) -> QWidget* {
    auto* sheet = suggestSheet(c);
    sheet->showHandedOff();
    return sheet;
});
