// The backup sheet's description, details, Bitbucket and visibility sections, each in its card as the sheet
// draws it, the make-public question, and the repository details sheet.
#include "Gallery.h"

#include "design/Alert.h"
#include "design/AppContext.h"
#include "design/SheetFrame.h"
#include "design/TextField.h"
#include "design/TintedBox.h"
#include "platform/Endpoints.h"
#include "projects/AppSettings.h"
#include "sheets/cloud/BackupBitbucketLink.h"
#include "sheets/cloud/BackupDetailsCard.h"
#include "sheets/cloud/BackupReadmeCard.h"
#include "sheets/cloud/BackupVisibilityCard.h"
#include "sheets/cloud/RepoDetailsSheet.h"

#include <QUuid>
#include <QVBoxLayout>

namespace {

Project galleryProject(std::optional<QString> remote = QStringLiteral("https://github.com/ann-baker/bakery-website.git"))
{
    return Gallery::bakeryWebsite(QStringLiteral("/nonexistent/bakery-website"), remote);
}

AppContext cardContext(const GalleryContext& c, bool withKey)
{
    c.settings->setAiProvider(AIProvider::claude);
    c.settings->setApiKey(withKey ? QStringLiteral("sk-ant-gallery") : QString());
    AppContext context;
    context.settings = c.settings;
    return context;
}

// The sheet's column (500 wide less its padding) holding one card: fill, 1-point stroke, radius 12, 14 inside.
template <typename Card>
QWidget* inCard(const GalleryContext& c, AdaptiveColor fill, AdaptiveColor stroke, const BackupState& state,
                bool withKey = true, std::optional<QString> remote = QStringLiteral("https://github.com/ann-baker/bakery-website.git"))
{
    auto* page = new QWidget;
    page->setFixedWidth(444 + 2 * 16);
    auto* model = new BackupStateModel(page);
    model->update([&](BackupState& s) { s = state; });
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(16, 16, 16, 16);
    auto* card = new TintedBox(fill, stroke, 12);
    auto* inside = new QVBoxLayout(card);
    inside->setContentsMargins(14, 14, 14, 14);
    inside->addWidget(new Card(cardContext(c, withKey), galleryProject(remote), model));
    layout->addWidget(card);
    layout->addStretch(1);
    return page;
}

QWidget* readme(const GalleryContext& c, const BackupState& state)
{
    return inCard<BackupReadmeCard>(c, Palette::infoSubtle.opacity(0.5), Palette::info.opacity(0.2), state);
}

QWidget* details(const GalleryContext& c, const BackupState& state, bool withKey = true)
{
    return inCard<BackupDetailsCard>(c, Palette::surface, Palette::border, state, withKey, std::nullopt);
}

QWidget* visibility(const GalleryContext& c, const BackupState& state)
{
    return inCard<BackupVisibilityCard>(c, Palette::surface, Palette::border, state);
}

const QString kReadme = QStringLiteral(
    "# Bakery Website\n\nThe website of a small neighbourhood bakery: opening hours, the daily bread list and a "
    "contact form.\n\n## Getting Started\n\nOpen index.html in your browser.");

BackupState generated(std::optional<QString> error = std::nullopt)
{
    BackupState s;
    s.readmeGenerated = true;
    s.readmeContent = kReadme;
    s.readmeError = error;
    return s;
}

} // namespace

VK_GALLERY_PAGE_PER_LEVEL("backup-card-readme-offer", [](const GalleryContext& c) -> QWidget* {
    return readme(c, BackupState());
});
VK_GALLERY_PAGE("backup-card-readme-generating", [](const GalleryContext& c) -> QWidget* {
    BackupState s;
    s.isGeneratingReadme = true;
    return readme(c, s);
});
VK_GALLERY_PAGE("backup-card-readme-failed", [](const GalleryContext& c) -> QWidget* {
    BackupState s;
    s.readmeError = QStringLiteral("The AI is getting too many requests. Wait a moment and try again.");
    return readme(c, s);
});
VK_GALLERY_PAGE("backup-card-readme-editing", [](const GalleryContext& c) -> QWidget* { return readme(c, generated()); });
VK_GALLERY_PAGE("backup-card-readme-regenerating", [](const GalleryContext& c) -> QWidget* {
    BackupState s = generated();
    s.isGeneratingReadme = true;
    return readme(c, s);
});
VK_GALLERY_PAGE("backup-card-readme-save-failed", [](const GalleryContext& c) -> QWidget* {
    return readme(c, generated(QString::fromUtf16(u"Couldn’t save the description. A README is already in the "
                                                  u"project folder, so it was left as it is.")));
});

VK_GALLERY_PAGE("backup-card-details-empty", [](const GalleryContext& c) -> QWidget* {
    return details(c, BackupState());
});
VK_GALLERY_PAGE("backup-card-details-filled", [](const GalleryContext& c) -> QWidget* {
    BackupState s;
    s.firstBackupDescription = QStringLiteral("The website of our neighbourhood bakery");
    s.firstBackupTopics = QStringLiteral("html, css, small-business");
    return details(c, s);
});
VK_GALLERY_PAGE("backup-card-details-suggesting", [](const GalleryContext& c) -> QWidget* {
    BackupState s;
    s.firstBackupTopics = QStringLiteral("html");
    s.isSuggestingTopics = true;
    return details(c, s);
});
VK_GALLERY_PAGE("backup-card-details-suggest-failed", [](const GalleryContext& c) -> QWidget* {
    BackupState s;
    s.topicsError = QString::fromUtf16(u"Can’t reach the AI right now. Check your internet connection and try again.");
    return details(c, s);
});
VK_GALLERY_PAGE("backup-card-details-no-ai", [](const GalleryContext& c) -> QWidget* {
    return details(c, BackupState(), false);
});

VK_GALLERY_PAGE("backup-card-bitbucket", [](const GalleryContext& c) -> QWidget* {
    return inCard<BackupBitbucketLink>(c, Palette::accentSubtle.opacity(0.4), Palette::accent.opacity(0.2),
                                       BackupState(), false, std::nullopt);
});

VK_GALLERY_PAGE("backup-card-visibility-private", [](const GalleryContext& c) -> QWidget* {
    return visibility(c, BackupState());
});
VK_GALLERY_PAGE("backup-card-visibility-public", [](const GalleryContext& c) -> QWidget* {
    BackupState s;
    s.isRepoPrivate = false;
    return visibility(c, s);
});
VK_GALLERY_PAGE("backup-card-visibility-changing", [](const GalleryContext& c) -> QWidget* {
    BackupState s;
    s.isTogglingVisibility = true;
    return visibility(c, s);
});
VK_GALLERY_PAGE("backup-card-visibility-failed", [](const GalleryContext& c) -> QWidget* {
    BackupState s;
    s.visibilityError = QString::fromUtf16(u"VimboKelve doesn’t have permission to do that on GitHub. Check that "
                                           u"your token has the ‘repo’ scope.");
    return visibility(c, s);
});
VK_GALLERY_PAGE("alert-make-public", [](const GalleryContext&) -> QWidget* {
    return BackupVisibilityCard::createMakePublicAlert({}, true, nullptr);
});
VK_GALLERY_PAGE("alert-make-public-flagged-files", [](const GalleryContext&) -> QWidget* {
    return BackupVisibilityCard::createMakePublicAlert(
        {QStringLiteral("deploy/server.pem"), QStringLiteral("config/service-account.json")}, true, nullptr);
});

// ---- The repository details sheet

namespace {

RepoDetailsSheet* detailsSheet(const GalleryContext& c, bool withKey = true,
                               std::optional<QString> remote = QStringLiteral("https://github.com/ann-baker/bakery-website.git"))
{
    auto* sheet = new RepoDetailsSheet(cardContext(c, withKey), galleryProject(remote));
    sheet->setWindowFlags(Qt::Widget);
    return sheet;
}

const RepoDetails kAbout{QStringLiteral("The website of our neighbourhood bakery"),
                         QStringLiteral("https://bakery.example"),
                         {QStringLiteral("html"), QStringLiteral("css"), QStringLiteral("small-business")}};

} // namespace

VK_GALLERY_PAGE("sheet-repo-details-loading", [](const GalleryContext& c) -> QWidget* {
    auto* sheet = detailsSheet(c);
    sheet->showLoading();
    return sheet;
});
VK_GALLERY_PAGE("sheet-repo-details-loaded", [](const GalleryContext& c) -> QWidget* {
    auto* sheet = detailsSheet(c);
    sheet->showDetails(kAbout);
    return sheet;
});
VK_GALLERY_PAGE("sheet-repo-details-load-failed", [](const GalleryContext& c) -> QWidget* {
    auto* sheet = detailsSheet(c);
    sheet->showLoadFailure(QString::fromUtf16(u"Can’t reach GitHub right now. Check your internet connection and try again."));
    return sheet;
});
VK_GALLERY_PAGE("sheet-repo-details-saved", [](const GalleryContext& c) -> QWidget* {
    auto* sheet = detailsSheet(c);
    sheet->showDetails(kAbout);
    sheet->showSaveResult(std::nullopt);
    return sheet;
});
VK_GALLERY_PAGE("sheet-repo-details-saving", [](const GalleryContext& c) -> QWidget* {
    c.settings->setGithubToken(QStringLiteral("ghp_gallery"));
    Endpoints::set(QStringLiteral("githubApiBase"), Gallery::silentServer());
    auto* sheet = detailsSheet(c);
    sheet->showDetails(kAbout);
    sheet->findChild<TextField*>(QStringLiteral("homepageField"))->setText(QStringLiteral("https://rosas-bakery.example"));
    sheet->saveDetails();
    Endpoints::set(QStringLiteral("githubApiBase"), QString());
    c.settings->setGithubToken(QString());
    return sheet;
});
VK_GALLERY_PAGE("sheet-repo-details-save-failed", [](const GalleryContext& c) -> QWidget* {
    auto* sheet = detailsSheet(c);
    sheet->showDetails(kAbout);
    sheet->showSaveResult(QString::fromUtf16(u"Couldn’t save your changes. Topics must start with a lowercase letter "
                                             u"or number."));
    return sheet;
});
VK_GALLERY_PAGE("sheet-repo-details-not-on-github", [](const GalleryContext& c) -> QWidget* {
    auto* sheet = detailsSheet(c, false, QStringLiteral("https://bitbucket.org/team/bakery-website.git"));
    sheet->showNoRepository();
    return sheet;
});
