// The question before quitting with unsaved files, for one project and for several; the notice on a desktop
// without a tray.
#include "Gallery.h"

#include "app/AppShell.h"
#include "app/QuitConfirmation.h"
#include "design/Alert.h"


namespace {
VK_GALLERY_PAGE("app-quit-confirmation-one-project",
                [](const GalleryContext&) -> QWidget* { return QuitConfirmation::createAlert(1); });
VK_GALLERY_PAGE("app-quit-confirmation-three-projects",
                [](const GalleryContext&) -> QWidget* { return QuitConfirmation::createAlert(3); });
VK_GALLERY_PAGE("app-missing-tray-notice",
                [](const GalleryContext&) -> QWidget* { return AppShell::createMissingTrayNotice(nullptr); });
}

// The answers to a check for updates.
#include "app/UpdatePrompt.h"

namespace {
Alert* updatePrompt(UpdateCheckResult::Status status)
{
    UpdateCheckResult result;
    result.status = status;
    result.info = {QStringLiteral("1.4.0"), QUrl(QStringLiteral("https://vimbokelve.example.org/download"))};
    return UpdatePrompt::show(nullptr, result, QStringLiteral("1.3.2"));
}
VK_GALLERY_PAGE("app-update-available",
                [](const GalleryContext&) -> QWidget* { return updatePrompt(UpdateCheckResult::Status::available); });
VK_GALLERY_PAGE("app-update-up-to-date",
                [](const GalleryContext&) -> QWidget* { return updatePrompt(UpdateCheckResult::Status::upToDate); });
VK_GALLERY_PAGE("app-update-failed",
                [](const GalleryContext&) -> QWidget* { return updatePrompt(UpdateCheckResult::Status::failed); });
}
