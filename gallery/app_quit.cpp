// The question before quitting with unsaved files, for one project and for several; the question while a backup
// or a publish runs, and the wait after it; the notice on a desktop
// without a tray; the tray icon's menu.
#include "Gallery.h"

#include "app/AppShell.h"
#include "app/QuitConfirmation.h"
#include "app/TrayMenu.h"
#include "design/Alert.h"

#include <QLabel>
#include <QMenu>


namespace {
VK_GALLERY_PAGE("app-quit-confirmation-one-project",
                [](const GalleryContext&) -> QWidget* { return QuitConfirmation::createAlert(1); });
VK_GALLERY_PAGE("app-quit-confirmation-three-projects",
                [](const GalleryContext&) -> QWidget* { return QuitConfirmation::createAlert(3); });
VK_GALLERY_PAGE("app-quit-while-backup-runs", [](const GalleryContext&) -> QWidget* {
    return QuitConfirmation::createRunningAlert({{RunningWork::Kind::Backup, QStringLiteral("Portfolio")}});
});
VK_GALLERY_PAGE("app-quit-while-work-runs", [](const GalleryContext&) -> QWidget* {
    return QuitConfirmation::createRunningAlert(
        {{RunningWork::Kind::Backup, QStringLiteral("Portfolio")}, {RunningWork::Kind::Publish, QStringLiteral("Bakery site")}});
});
VK_GALLERY_PAGE("app-quit-waiting", [](const GalleryContext&) -> QWidget* { return QuitConfirmation::createWaitingAlert(); });
VK_GALLERY_PAGE("app-missing-tray-notice",
                [](const GalleryContext&) -> QWidget* { return AppShell::createMissingTrayNotice(nullptr); });

// The tray icon as the tray shows it (filled while a project has unsaved files) with its menu open below it.
QWidget* trayMenuPage(bool unsavedFiles)
{
    auto* page = new QWidget;
    page->setFixedSize(224, 150);
    auto* icon = new QLabel(page);
    icon->setObjectName(QStringLiteral("trayIcon"));
    icon->setPixmap(AppShell::icon(AppShell::trayIconName(unsavedFiles)).pixmap(22, 22));
    icon->setGeometry(4, 0, 22, 22);
    Gallery::showMenu(page, TrayMenu::create({}, page), icon);
    return page;
}
VK_GALLERY_PAGE("app-tray-menu", [](const GalleryContext&) { return trayMenuPage(false); });
VK_GALLERY_PAGE("app-tray-menu-unsaved-files", [](const GalleryContext&) { return trayMenuPage(true); });
}

// The answers to a check for updates.
#include "app/UpdatePrompt.h"

namespace {
Alert* updatePrompt(UpdateCheckResult::Status status)
{
    UpdateCheckResult result;
    result.status = status;
    result.info = {QStringLiteral("0.2.0"), QUrl(QStringLiteral("https://vimbokelve.example.org/download"))};
    return UpdatePrompt::show(nullptr, result, QStringLiteral(VK_VERSION)); // the build's, as About shows it
}
VK_GALLERY_PAGE("app-update-available",
                [](const GalleryContext&) -> QWidget* { return updatePrompt(UpdateCheckResult::Status::available); });
VK_GALLERY_PAGE("app-update-up-to-date",
                [](const GalleryContext&) -> QWidget* { return updatePrompt(UpdateCheckResult::Status::upToDate); });
VK_GALLERY_PAGE("app-update-failed",
                [](const GalleryContext&) -> QWidget* { return updatePrompt(UpdateCheckResult::Status::failed); });
}
