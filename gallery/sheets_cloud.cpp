// The clone sheet in its states.
#include "Gallery.h"

#include "design/AppContext.h"
#include "platform/Endpoints.h"
#include "projects/AppSettings.h"
#include "sheets/cloud/CloneSheet.h"

namespace {

CloneSheet* cloneSheet(const GalleryContext& c, const QString& address = {})
{
    AppContext context;
    context.settings = c.settings;
    auto* sheet = new CloneSheet(context);
    sheet->setWindowFlags(Qt::Widget);
    sheet->setRepoURL(address);
    return sheet;
}

const QString kOwnAddress = QStringLiteral("https://github.com/ann-baker/bakery-website");

} // namespace

VK_GALLERY_PAGE_PER_LEVEL("sheet-clone-empty", [](const GalleryContext& c) -> QWidget* { return cloneSheet(c); });
VK_GALLERY_PAGE("sheet-clone-ready", [](const GalleryContext& c) -> QWidget* {
    auto* sheet = cloneSheet(c, kOwnAddress);
    sheet->setDestinationPath(QStringLiteral("/home/ann/Projects/bakery-website"));
    return sheet;
});
VK_GALLERY_PAGE("sheet-clone-other-host", [](const GalleryContext& c) -> QWidget* {
    return cloneSheet(c, QStringLiteral("https://example.com/team/site"));
});
VK_GALLERY_PAGE_PER_LEVEL("sheet-clone-someone-elses", [](const GalleryContext& c) -> QWidget* {
    c.settings->setGithubUsername(QStringLiteral("ann-baker"));
    auto* sheet = cloneSheet(c, QStringLiteral("https://github.com/corner-cafe/menu-board"));
    c.settings->setGithubUsername(QString());
    sheet->setDestinationPath(QStringLiteral("/home/ann/Projects/menu-board"));
    return sheet;
});
VK_GALLERY_PAGE("sheet-clone-running", [](const GalleryContext& c) -> QWidget* {
    auto* sheet = cloneSheet(c, kOwnAddress);
    sheet->setDestinationPath(QStringLiteral("/home/ann/Projects/bakery-website"));
    sheet->showProgress(QStringLiteral("Downloading project..."));
    return sheet;
});
VK_GALLERY_PAGE("sheet-clone-done", [](const GalleryContext& c) -> QWidget* {
    auto* sheet = cloneSheet(c, kOwnAddress);
    sheet->setDestinationPath(QStringLiteral("/home/ann/Projects/bakery-website"));
    sheet->showComplete();
    return sheet;
});
VK_GALLERY_PAGE("sheet-clone-failed", [](const GalleryContext& c) -> QWidget* {
    auto* sheet = cloneSheet(c, kOwnAddress);
    sheet->setDestinationPath(QStringLiteral("/home/ann/Projects/bakery-website"));
    sheet->showFailure(QStringLiteral("That folder already exists."),
                       QStringLiteral("Choose a different location or delete the existing folder first."));
    return sheet;
});
