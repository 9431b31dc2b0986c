// The publish sheet with its server folder picker, in its states, and its two questions.
#include "Gallery.h"

#include "design/Alert.h"
#include "design/AppContext.h"
#include "projects/AppSettings.h"
#include "services/FTPError.h"
#include "services/UserFacingMessage.h"
#include "sheets/publish/PublishSheet.h"
#include "sheets/publish/ServerFolderPicker.h"

#include <QTemporaryDir>
#include <QUuid>

namespace {

// One list for several pages. The flag is true for the folders and false for index.html, so the
// picker also gets an entry that is not a folder.
const QList<RemoteEntry> kFolders{{QStringLiteral("assets"), true},
                                  {QStringLiteral("blog"), true},
                                  {QStringLiteral("old site (2019)"), true},
                                  {QStringLiteral("index.html"), false}};

// Makes the sheet with the picker already filled, so no server is asked. Pages that need another
// listing call showState again and replace this one.
PublishSheet* publishSheet(const GalleryContext& c, bool publishedBefore, FTPProtocol protocol = FTPProtocol::sftp,
                           const QString& folder = QStringLiteral("/home/ann/Projects/bakery-website"))
{
    // The settings object comes from the gallery and outlives this call. Hint and protocol are
    // therefore set every time, before the sheet is made, so a page that chose FTP doesn't pass it
    // on to the next.
    c.settings->setHasSeenPublishHint(false);
    c.settings->setFtpProtocol(protocol);
    Project project = Gallery::bakeryWebsite(folder);
    // Otherwise the time stays as bakeryWebsite left it, which is how the first-publish pages are
    // told apart.
    if (publishedBefore)
        project.lastPublishedAt = QDateTime::currentDateTimeUtc();
    auto* sheet = new PublishSheet(Gallery::settingsContext(c), project);
    sheet->setWindowFlags(Qt::Widget);
    // The third argument is an optional message, the last one says whether the folder is still
    // being listed.
    sheet->picker()->showState(QStringLiteral("/home/ann/public_html"), kFolders, std::nullopt, false);
    return sheet;
}

// Lets an alert be drawn within a page instead of opening as a window.
QWidget* question(Alert* alert)
{
    alert->setWindowFlags(Qt::Widget);
    return alert;
}

} // namespace

// The return type is spelled out because the lambda would otherwise deduce PublishSheet*.
VK_GALLERY_PAGE_PER_LEVEL("sheet-publish-first", [](const GalleryContext& c) -> QWidget* {
    return publishSheet(c, false);
});
VK_GALLERY_PAGE("sheet-publish-again", [](const GalleryContext& c) -> QWidget* { return publishSheet(c, true); });
VK_GALLERY_PAGE("sheet-publish-listing", [](const GalleryContext& c) -> QWidget* {
    auto* sheet = publishSheet(c, true);
    // No entries with the flag set means the listing is still on its way; the next page passes the
    // same arguments with false, an answer that came back empty.
    sheet->picker()->showState(QStringLiteral("/home/ann/public_html/blog"), {}, std::nullopt, true);
    return sheet;
});
VK_GALLERY_PAGE("sheet-publish-empty-folder", [](const GalleryContext& c) -> QWidget* {
    auto* sheet = publishSheet(c, true);
    sheet->picker()->showState(QStringLiteral("/home/ann/public_html/blog"), {}, std::nullopt, false);
    return sheet;
});
VK_GALLERY_PAGE("sheet-publish-new-folder", [](const GalleryContext& c) -> QWidget* {
    // Passing FTP here sets the protocol before the sheet is built.
    auto* sheet = publishSheet(c, true, FTPProtocol::ftp);
    sheet->picker()->showState(QStringLiteral("/"), kFolders, std::nullopt, false);
    // The listing is set first, then the new-folder row is opened and named on top of it.
    sheet->picker()->showNewFolder();
    sheet->picker()->setNewFolderName(QStringLiteral("summer-menu"));
    return sheet;
});
VK_GALLERY_PAGE("sheet-publish-picker-error", [](const GalleryContext& c) -> QWidget* {
    auto* sheet = publishSheet(c, true);
    // The raw error passes through publishMessage, so the page shows the wording that function
    // makes of it and not the bare server text.
    sheet->picker()->showState(QStringLiteral("/home/ann/public_html/shop"), {},
                               publishMessage(FTPError::connectionFailed(
                                   QStringLiteral("SFTP error: Couldn't read directory: No such file or directory"))),
                               false);
    return sheet;
});
VK_GALLERY_PAGE("sheet-publish-folder-not-found", [](const GalleryContext& c) -> QWidget* {
    auto* sheet = publishSheet(c, true);
    // The missing path lies outside the /home/ann/public_html listing set up by publishSheet.
    sheet->picker()->showMissingFolder(QStringLiteral("/public_html/bakery"));
    return sheet;
});
VK_GALLERY_PAGE("sheet-publish-no-encryption", [](const GalleryContext& c) -> QWidget* {
    auto* sheet = publishSheet(c, true, FTPProtocol::ftp);
    sheet->picker()->showState(QStringLiteral("/"), kFolders, std::nullopt, false);
    // The warning is switched on by hand after the listing; no connection is tried.
    sheet->showNoEncryption(true);
    return sheet;
});
// The question comes from a static function, so neither a sheet nor any settings are needed.
VK_GALLERY_PAGE("sheet-publish-host-key", [](const GalleryContext&) -> QWidget* {
    return question(ServerFolderPicker::hostKeyQuestion(
        QStringLiteral("bakery-website.example"), QStringLiteral("SHA256:c9t0gK3tQ2bYyJ2m6c8b3sG1mV4x9PzqF5kRtA7uWnE"),
        nullptr));
});
// The files are being listed: the project's git, asked which of them it ignores, keeps the sheet waiting.
VK_GALLERY_PAGE("sheet-publish-scanning", [](const GalleryContext& c) -> QWidget* {
    // The pointer is dropped without a delete, since destroying the object would remove the folder
    // under the running sheet.
    auto* dir = new QTemporaryDir; // lives for the whole run
    const QString path = dir->path();
    Gallery::git(path, {QStringLiteral("init"), QStringLiteral("-q")});
    Gallery::writeFile(path, QStringLiteral("index.html"), "<h1>Bakery</h1>\n");
    Gallery::writeFile(path, QStringLiteral("style.css"), "body { font-family: Georgia, serif; }\n");
    // Comes after init, which has to finish, and before publish, whose git call is the one to be
    // held up.
    Gallery::makeWaiting(path);
    // The real folder replaces the default path, because this page makes the sheet read files from
    // disk.
    auto* sheet = publishSheet(c, true, FTPProtocol::sftp, path);
    // Started and not waited for: the page is the sheet in the middle of its work.
    sheet->publish();
    return sheet;
});
VK_GALLERY_PAGE("sheet-publish-uploading", [](const GalleryContext& c) -> QWidget* {
    auto* sheet = publishSheet(c, false);
    // Six of 24 files, a quarter of the way, with numbers given directly and nothing uploaded.
    sheet->showProgress(6, 24, QStringLiteral("assets/images/croissant-hero@2x.jpg"));
    return sheet;
});
VK_GALLERY_PAGE("sheet-publish-done", [](const GalleryContext& c) -> QWidget* {
    auto* sheet = publishSheet(c, true);
    sheet->showComplete();
    return sheet;
});
VK_GALLERY_PAGE("sheet-publish-done-left-out", [](const GalleryContext& c) -> QWidget* {
    auto* sheet = publishSheet(c, true);
    // The line break inside the file name is deliberate, as this is the sort of name the page
    // lists as left out. It is reported before showComplete, so the finished view already knows of
    // it.
    sheet->showUnsendable({DeployFile{QStringLiteral("menu\nold.html"), QStringLiteral("/tmp/menu\nold.html")}});
    sheet->showComplete();
    return sheet;
});
VK_GALLERY_PAGE("sheet-publish-failed", [](const GalleryContext& c) -> QWidget* {
    auto* sheet = publishSheet(c, true);
    // Built as an upload error and turned into a message the same way as the picker's error above.
    sheet->showError(publishMessage(FTPError::uploadFailed(
        QStringLiteral("Failed to upload assets/menu.pdf: File upload failed. Check that you have write permission to "
                       "the selected server folder."))));
    return sheet;
});
VK_GALLERY_PAGE("alert-publish-delete-folder", [](const GalleryContext&) -> QWidget* {
    // Uses a folder name from kFolders, with a space and brackets to show how the question quotes
    // it.
    return question(ServerFolderPicker::deleteConfirmation(QStringLiteral("old site (2019)"), nullptr));
});
VK_GALLERY_PAGE("alert-publish-held-back", [](const GalleryContext&) -> QWidget* {
    // Only the names are given; the second field of each entry stays empty, as no file is opened
    // for the question.
    return question(PublishSheet::heldBackQuestion(
        {DeployFile{QStringLiteral("deploy.pem"), {}}, DeployFile{QStringLiteral("debug.log"), {}},
         DeployFile{QStringLiteral("build/cache.bin"), {}}, DeployFile{QStringLiteral("notes/keys.txt"), {}}},
        nullptr));
});
