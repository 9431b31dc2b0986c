// The backup sheet's newer-changes card, up-to-date row and diverged card with their questions, and the sheet
// that connects a Bitbucket repository, in their states.
#include "Gallery.h"

#include "design/Alert.h"
#include "design/AppContext.h"
#include "design/SheetFrame.h"
#include "design/TintedBox.h"
#include "platform/Endpoints.h"
#include "projects/AppSettings.h"
#include "sheets/cloud/BackupSync.h"
#include "sheets/cloud/ConnectBitbucketRepoSheet.h"

#include <QApplication>
#include <QUuid>
#include <QVBoxLayout>

namespace {

constexpr int kCardWidth = 444; // the backup sheet's 500 points less its padding

Project sharedProject(const QString& remote = QStringLiteral("https://github.com/ann-baker/bakery-website.git"))
{
    return Gallery::bakeryWebsite(QStringLiteral("/home/ann/Projects/bakery-website"), remote);
}

// The state record the section is drawn from; lives to the end of the run.
BackupStateModel* modelWith(const std::function<void(BackupState&)>& change)
{
    auto* model = new BackupStateModel(qApp);
    model->update(change);
    return model;
}

// The section in the card the sheet draws around it.
QWidget* card(QWidget* content, AdaptiveColor fill, AdaptiveColor stroke)
{
    auto* box = new TintedBox(fill, stroke, 12);
    box->setFixedWidth(kCardWidth);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->addWidget(content);
    return box;
}

QWidget* newerChanges(const GalleryContext& c, int count, bool pulling, const QString& remote)
{
    BackupStateModel* model = modelWith([&](BackupState& s) {
        s.remoteBehind = count;
        s.isPulling = pulling;
    });
    return card(new BackupNewerChanges(Gallery::settingsContext(c), sharedProject(remote), model), Palette::infoSubtle.opacity(0.5),
                Palette::info.opacity(0.2));
}

QWidget* diverged(const GalleryContext& c, const std::function<void(BackupState&)>& change,
                  const QString& remote = QStringLiteral("https://github.com/ann-baker/bakery-website.git"))
{
    BackupStateModel* model = modelWith([&](BackupState& s) {
        s.isDiverged = true;
        change(s);
    });
    return card(new BackupDiverged(Gallery::settingsContext(c), sharedProject(remote), model), Palette::warningSubtle,
                Palette::warningBorder);
}

ConnectBitbucketRepoSheet* connectSheet(const GalleryContext& c, const QString& typed = {},
                                        const QString& workspace = QStringLiteral("corner-bakery"))
{
    Endpoints::set(QStringLiteral("bitbucketWebHost"), QString());
    c.settings->setBitbucketWorkspace(workspace);
    auto* sheet = new ConnectBitbucketRepoSheet(Gallery::settingsContext(c), sharedProject(QString()), {});
    c.settings->setBitbucketWorkspace(QString());
    sheet->setWindowFlags(Qt::Widget);
    sheet->setUrlInput(typed);
    return sheet;
}

const QString kRepo = QStringLiteral("https://bitbucket.org/corner-bakery/bakery-website");

} // namespace

VK_GALLERY_PAGE_PER_LEVEL("card-backup-newer-changes", [](const GalleryContext& c) -> QWidget* {
    return newerChanges(c, 3, false, QStringLiteral("https://github.com/ann-baker/bakery-website.git"));
});
VK_GALLERY_PAGE("card-backup-newer-changes-one-other-host", [](const GalleryContext& c) -> QWidget* {
    return newerChanges(c, 1, false, QStringLiteral("https://git.example.com/ann/bakery-website.git"));
});
VK_GALLERY_PAGE("card-backup-newer-changes-pulling", [](const GalleryContext& c) -> QWidget* {
    return newerChanges(c, 2, true, QStringLiteral("https://bitbucket.org/corner-bakery/bakery-website.git"));
});
VK_GALLERY_PAGE("row-backup-up-to-date", [](const GalleryContext& c) -> QWidget* {
    auto* row = new BackupUpToDate(Gallery::settingsContext(c), sharedProject(), modelWith([](BackupState& s) { s.pullComplete = true; }));
    row->setFixedWidth(kCardWidth);
    return row;
});
VK_GALLERY_PAGE("card-backup-diverged", [](const GalleryContext& c) -> QWidget* {
    return diverged(c, [](BackupState&) {});
});
VK_GALLERY_PAGE("card-backup-diverged-other-host", [](const GalleryContext& c) -> QWidget* {
    return diverged(c, [](BackupState&) {}, QStringLiteral("https://git.example.com/ann/bakery-website.git"));
});
VK_GALLERY_PAGE("card-backup-diverged-resolving", [](const GalleryContext& c) -> QWidget* {
    return diverged(c, [](BackupState& s) { s.isRecovering = true; });
});
VK_GALLERY_PAGE("card-backup-diverged-overwrite-refused", [](const GalleryContext& c) -> QWidget* {
    return diverged(c, [](BackupState& s) { s.forcePushRefused = true; });
});
VK_GALLERY_PAGE("alert-backup-overwrite-cloud", [](const GalleryContext&) -> QWidget* {
    return backupQuestion(true, QStringLiteral("https://github.com/ann-baker/bakery-website.git"));
});
VK_GALLERY_PAGE("alert-backup-overwrite-cloud-other-host", [](const GalleryContext&) -> QWidget* {
    return backupQuestion(true, QStringLiteral("https://git.example.com/ann/bakery-website.git"));
});
VK_GALLERY_PAGE("alert-backup-delete-local-work", [](const GalleryContext&) -> QWidget* {
    return backupQuestion(false, QStringLiteral("https://bitbucket.org/corner-bakery/bakery-website.git"));
});

VK_GALLERY_PAGE("sheet-connect-bitbucket-empty", [](const GalleryContext& c) -> QWidget* { return connectSheet(c); });
VK_GALLERY_PAGE("sheet-connect-bitbucket-no-workspace", [](const GalleryContext& c) -> QWidget* {
    return connectSheet(c, {}, QString());
});
VK_GALLERY_PAGE("sheet-connect-bitbucket-ready", [](const GalleryContext& c) -> QWidget* {
    return connectSheet(c, QStringLiteral("git@bitbucket.org:corner-bakery/bakery-website.git"));
});
VK_GALLERY_PAGE("sheet-connect-bitbucket-not-an-address", [](const GalleryContext& c) -> QWidget* {
    return connectSheet(c, QStringLiteral("https://github.com/ann-baker/bakery-website"));
});
VK_GALLERY_PAGE("sheet-connect-bitbucket-connecting", [](const GalleryContext& c) -> QWidget* {
    auto* sheet = connectSheet(c, kRepo);
    sheet->showStatus(ConnectBitbucket::uploadingStatus);
    return sheet;
});
VK_GALLERY_PAGE("sheet-connect-bitbucket-has-content", [](const GalleryContext& c) -> QWidget* {
    auto* sheet = connectSheet(c, kRepo);
    sheet->showFailure(ConnectBitbucket::failureFor(QStringLiteral("The cloud copy has newer changes than yours.")).message,
                       true);
    return sheet;
});
VK_GALLERY_PAGE("sheet-connect-bitbucket-sign-in-failed", [](const GalleryContext& c) -> QWidget* {
    auto* sheet = connectSheet(c, kRepo);
    sheet->showFailure(ConnectBitbucket::failureFor(QStringLiteral("Couldn’t verify your identity with your cloud account.")).message,
                       false);
    return sheet;
});
VK_GALLERY_PAGE_PER_LEVEL("sheet-connect-bitbucket-done", [](const GalleryContext& c) -> QWidget* {
    auto* sheet = connectSheet(c, kRepo);
    sheet->showComplete();
    return sheet;
});
