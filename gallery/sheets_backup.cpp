// The backup sheet in its phases, and the public-name prompt. The cards whose contents are drawn elsewhere hold a
// caption here, so the sheet's frame, order and sizes show.
#include "Gallery.h"

#include "design/AppContext.h"
#include "design/AppObjects.h"
#include "design/SheetParts.h"
#include "platform/Endpoints.h"
#include "projects/AppSettings.h"
#include "projects/ProjectStore.h"
#include "sheets/cloud/BackupSheet.h"

#include <QCoreApplication>
#include <QUuid>

namespace {

// Shows the backup sheet's phases by writing the fields of its BackupState directly, so no upload
// has to run. The backupSheet helper makes a project record, a context with the shared account
// settings and the sheet, then applies the page's change function to the sheet's model. The remote
// it is given decides whether the project counts as shared already, and pages set just the fields
// their phase needs. The last page leaves the sheet out and gives PublicNamePrompt a state model
// of its own.
const QString kGitHubRemote = QStringLiteral("https://github.com/ann-baker/bakery-website.git");

// Settings with both accounts and an AI key, at the page's naming level.
AppSettings* accountSettings(const GalleryContext& c)
{
    // Filled once, on the first call, and shared by all sheets after that. As a child of qApp it
    // needs the application object to exist and is deleted along with it.
    static AppSettings* settings = [] {
        auto* s = new AppSettings(qApp);
        s->setGithubToken(QStringLiteral("gallery"));
        s->setGithubUsername(QStringLiteral("ann-baker"));
        s->setBitbucketToken(QStringLiteral("gallery"));
        s->setBitbucketWorkspace(QStringLiteral("bakery"));
        s->setApiKey(QStringLiteral("gallery"));
        s->confirmApiKeyForProvider();
        s->setHasConfirmedSnapshotIdentity(true);
        return s;
    }();
    // Outside the one-time setup, so it follows the page's level on each call. Sheets made earlier
    // hold the same object and see the change too.
    settings->setNamingStyle(c.naming);
    return settings;
}

// A sheet for "Bakery website" with `remote`, never checked against a server, in the state `change` sets.
BackupSheet* backupSheet(const GalleryContext& c, std::optional<QString> remote,
                         const std::function<void(BackupState&)>& change = {}, bool inStore = false)
{
    // Sends GitHub requests to a local port where normally nothing listens, so they fail instead
    // of reaching the real service. It comes before the objects and the sheet are made, so they
    // can't start with the real address.
    Endpoints::set(QStringLiteral("githubApiBase"), QStringLiteral("http://127.0.0.1:1"));
    // A new set for each sheet, owned by qApp so it outlives this function. Projects stored for
    // one page therefore don't turn up in another.
    auto* objects = new AppObjects(qApp);
    AppContext context = objects->context();
    // The context is a copy, so this swaps the settings for the sheet without touching the ones in
    // objects.
    context.settings = accountSettings(c);
    Project project;
    project.id = QUuid::createUuid();
    project.name = QStringLiteral("Bakery website");
    project.path = QStringLiteral("/home/ann/Projects/bakery-website");
    project.remoteURL = remote;
    // Models the moment after a first share: the stored record, under the same id, has an address
    // and counts as synced, while the project given to the sheet still has none.
    if (inStore) {
        Project stored = project;
        stored.remoteURL = kGitHubRemote;
        stored.isSynced = true;
        // Replaces the store's whole list, so this is the only project in it.
        context.projectStore->setProjects({stored});
    }
    auto* sheet = new BackupSheet(context, project, BackupSheet::allSections());
    sheet->setWindowFlags(Qt::Widget);
    // Without a change function the sheet stays as its constructor left it. The check is needed
    // because calling an empty std::function throws.
    if (change)
        sheet->model()->update(change);
    return sheet;
}

} // namespace

VK_GALLERY_PAGE_PER_LEVEL("sheet-backup-setup", [](const GalleryContext& c) -> QWidget* {
    return backupSheet(c, std::nullopt);
});
VK_GALLERY_PAGE_PER_LEVEL("sheet-backup-shared", [](const GalleryContext& c) -> QWidget* {
    return backupSheet(c, kGitHubRemote, [](BackupState& s) {
        s.readmeSkipped = true;
        // Set by hand in the settled phases, since no server answers here to load it.
        s.visibilityLoaded = true;
    });
});
VK_GALLERY_PAGE("sheet-backup-checking", [](const GalleryContext& c) -> QWidget* {
    return backupSheet(c, kGitHubRemote, [](BackupState& s) {
        s.readmeSkipped = true;
        // visibilityLoaded is left alone here, as the first answer is still being waited for.
        s.isCheckingRemote = true;
    });
});
VK_GALLERY_PAGE("sheet-backup-behind", [](const GalleryContext& c) -> QWidget* {
    return backupSheet(c, kGitHubRemote, [](BackupState& s) {
        s.readmeSkipped = true;
        s.remoteBehind = 2;
        s.visibilityLoaded = true;
    });
});
VK_GALLERY_PAGE("sheet-backup-up-to-date", [](const GalleryContext& c) -> QWidget* {
    return backupSheet(c, kGitHubRemote, [](BackupState& s) {
        s.readmeSkipped = true;
        s.remoteBehind = 0;
        // Goes with the zero above: nothing is missing any more, and the step of getting the
        // latest has finished.
        s.pullComplete = true;
        s.visibilityLoaded = true;
    });
});
VK_GALLERY_PAGE("sheet-backup-diverged", [](const GalleryContext& c) -> QWidget* {
    return backupSheet(c, kGitHubRemote, [](BackupState& s) {
        s.readmeSkipped = true;
        // Set without a number in remoteBehind, so this phase rests on the flag alone.
        s.isDiverged = true;
        s.visibilityLoaded = true;
    });
});
VK_GALLERY_PAGE("sheet-backup-readme-saved", [](const GalleryContext& c) -> QWidget* {
    return backupSheet(c, kGitHubRemote, [](BackupState& s) {
        // The other pages with an address set readmeSkipped; here the description went in, so this
        // flag takes its place.
        s.readmeSaved = true;
        s.visibilityLoaded = true;
    });
});
// The description was refused (a README appeared meanwhile), so its card is gone; the backup went ahead.
VK_GALLERY_PAGE("sheet-backup-readme-not-saved", [](const GalleryContext& c) -> QWidget* {
    return backupSheet(c, kGitHubRemote, [](BackupState& s) {
        s.readmeSkipped = true; // the card is gone, as with a README in the folder
        s.readmeSaveError = QStringLiteral(
            "Couldn’t save the description. A README is already in the project folder, so it was left as it is.");
        s.isComplete = true;
    });
});
VK_GALLERY_PAGE_PER_LEVEL("sheet-backup-running", [](const GalleryContext& c) -> QWidget* {
    // No address yet, so this is a first share caught halfway, with the flag and its progress text
    // set together.
    return backupSheet(c, std::nullopt, [](BackupState& s) {
        s.readmeSkipped = true;
        s.isBackingUp = true;
        s.statusMessage = QStringLiteral("Uploading project history...");
    });
});
VK_GALLERY_PAGE("sheet-backup-done", [](const GalleryContext& c) -> QWidget* {
    return backupSheet(c, kGitHubRemote, [](BackupState& s) {
        s.readmeSkipped = true;
        s.isComplete = true;
        // The text of the last step stays in the state beside isComplete, so the page shows a
        // finished backup with a leftover progress message behind it.
        s.statusMessage = QStringLiteral("Pushing changes...");
    });
});
VK_GALLERY_PAGE("sheet-backup-first-share-done", [](const GalleryContext& c) -> QWidget* {
    return backupSheet(
        c, std::nullopt,
        [](BackupState& s) {
            s.readmeSkipped = true;
            s.isComplete = true;
            // Stands beside isComplete because the upload itself went through; only the step after
            // it failed. The final true puts the shared record in the store.
            s.detailsError = QStringLiteral(
                "Couldn’t save the project details. GitHub is temporarily unavailable. Try again in a moment.");
        },
        true);
});
VK_GALLERY_PAGE("sheet-backup-failed", [](const GalleryContext& c) -> QWidget* {
    return backupSheet(c, kGitHubRemote, [](BackupState& s) {
        s.readmeSkipped = true;
        s.visibilityLoaded = true;
        s.errorMessage = QStringLiteral("Can’t reach the cloud right now.");
    });
});
VK_GALLERY_PAGE("sheet-backup-name-taken", [](const GalleryContext& c) -> QWidget* {
    return backupSheet(c, std::nullopt, [](BackupState& s) {
        s.readmeSkipped = true;
        s.errorMessage = QStringLiteral(
            "“bakery-website” already exists on GitHub and is public, so VimboKelve won’t upload into it.");
        // Goes with the error above: the taken name with -2 added, offered as a way on.
        s.suggestedRepositoryName = QStringLiteral("bakery-website-2");
    });
});
VK_GALLERY_PAGE("sheet-backup-no-account", [](const GalleryContext& c) -> QWidget* {
    return backupSheet(c, std::nullopt, [](BackupState& s) {
        s.readmeSkipped = true;
        // Only the message makes this phase. The shared settings still hold both accounts, so
        // nothing here depends on one being absent.
        s.errorMessage = QStringLiteral(
            "First-time sharing to Bitbucket needs a head start. Please create a new repo on bitbucket.org under "
            "your workspace, then come back and use “Get a copy” with that URL — VimboKelve will take it from "
            "there.");
    });
});
VK_GALLERY_PAGE("sheet-backup-other-host", [](const GalleryContext& c) -> QWidget* {
    // An address at neither GitHub nor Bitbucket, although the settings hold an account for both.
    return backupSheet(c, QStringLiteral("https://git.example.org/bakery/website.git"),
                       [](BackupState& s) { s.readmeSkipped = true; });
});
VK_GALLERY_PAGE("sheet-backup-unusable-address", [](const GalleryContext& c) -> QWidget* {
    // Same host and path as on the page before; only the scheme differs, http in place of https.
    return backupSheet(c, QStringLiteral("http://git.example.org/bakery/website.git"),
                       [](BackupState& s) { s.readmeSkipped = true; });
});
VK_GALLERY_PAGE("sheet-backup-public-name", [](const GalleryContext& c) -> QWidget* {
    AppContext context;
    context.settings = accountSettings(c);
    // There is no sheet here to own the model, so qApp does, and it stays alive after the builder
    // returns.
    auto* model = new BackupStateModel(qApp);
    model->update([](BackupState& s) {
        // The full name and the short choice below differ, so the page shows which of them the
        // prompt uses where.
        s.currentGitName = QStringLiteral("Ann Baker");
        s.identityChoice = QStringLiteral("ann");
    });
    auto* prompt = new PublicNamePrompt(context, model, {});
    prompt->setWindowFlags(Qt::Widget);
    return prompt;
});
