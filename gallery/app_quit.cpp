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
