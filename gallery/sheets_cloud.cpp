// The clone and collaborators sheets in their states.
#include "Gallery.h"

#include "design/Alert.h"
#include "design/AppContext.h"
#include "platform/Endpoints.h"
#include "projects/AppSettings.h"
#include "sheets/cloud/CloneSheet.h"
#include "sheets/cloud/ShareProjectSheet.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QUuid>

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

// ---- The collaborators sheet

namespace {

// A sheet whose first load has ended (against a closed local port), ready to be given the state to show.
ShareProjectSheet* shareSheet(const GalleryContext& c, std::optional<QString> remote = QStringLiteral("https://github.com/ann-baker/bakery-website.git"))
{
    Endpoints::set(QStringLiteral("githubApiBase"), QStringLiteral("http://127.0.0.1:1"));
    auto* sheet = new ShareProjectSheet(Gallery::settingsContext(c), Gallery::bakeryWebsite({}, remote));
    sheet->setWindowFlags(Qt::Widget);
    QElapsedTimer waited;
    waited.start();
    while (sheet->isLoadingCollaborators() && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    sheet->showMessages(std::nullopt, std::nullopt);
    return sheet;
}

QList<GitHubCollaborator> team()
{
    return {{QStringLiteral("ann-baker"), std::nullopt, true},
            {QStringLiteral("sam-oven"), std::nullopt, false},
            {QStringLiteral("corner-cafe-design"), std::nullopt, false}};
}

} // namespace

VK_GALLERY_PAGE("sheet-share-loading", [](const GalleryContext& c) -> QWidget* {
    auto* sheet = shareSheet(c);
    sheet->setLoading(true);
    return sheet;
});
VK_GALLERY_PAGE("sheet-share-people", [](const GalleryContext& c) -> QWidget* {
    auto* sheet = shareSheet(c);
    sheet->showCollaborators(team());
    return sheet;
});
VK_GALLERY_PAGE("sheet-share-empty", [](const GalleryContext& c) -> QWidget* {
    auto* sheet = shareSheet(c);
    sheet->showCollaborators({});
    return sheet;
});
VK_GALLERY_PAGE("sheet-share-inviting", [](const GalleryContext& c) -> QWidget* {
    auto* sheet = shareSheet(c);
    sheet->showCollaborators(team());
    sheet->setInviting(true);
    return sheet;
});
VK_GALLERY_PAGE("sheet-share-messages", [](const GalleryContext& c) -> QWidget* {
    auto* sheet = shareSheet(c);
    sheet->showCollaborators(team());
    sheet->showMessages(QStringLiteral("Invite sent to @sam-oven."),
                        QString::fromUtf16(u"Couldn’t load collaborators: The server took too long to answer."));
    return sheet;
});
VK_GALLERY_PAGE("sheet-share-not-on-github", [](const GalleryContext& c) -> QWidget* {
    return shareSheet(c, QStringLiteral("https://bitbucket.org/team/bakery-website.git"));
});
VK_GALLERY_PAGE("sheet-share-failed", [](const GalleryContext& c) -> QWidget* {
    auto* sheet = shareSheet(c);
    sheet->showCollaborators(team());
    sheet->showMessages(std::nullopt, QString::fromUtf16(u"Couldn’t remove @sam-oven: GitHub is temporarily unavailable. Try again in a moment."));
    return sheet;
});
VK_GALLERY_PAGE("alert-share-remove-collaborator", [](const GalleryContext& c) -> QWidget* {
    auto* sheet = shareSheet(c);
    sheet->showCollaborators(team());
    sheet->confirmRemoval(QStringLiteral("sam-oven"));
    auto* alert = sheet->findChild<Alert*>(QStringLiteral("confirmRemoval"));
    // The question drawn as the page; the sheet behind it goes with it.
    alert->setParent(nullptr);
    alert->setWindowFlags(Qt::Widget);
    sheet->hide();
    sheet->setParent(alert, Qt::Window);
    return alert;
});
