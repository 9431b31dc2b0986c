// The notice that a file in a project folder could not be written: one file, then two.
#include "Gallery.h"

#include "app/FolderFileNotice.h"
#include "design/Alert.h"
#include "projects/ProjectStore.h"

namespace {
VK_GALLERY_PAGE("app-folder-file-not-saved", [](const GalleryContext&) -> QWidget* {
    return FolderFileNotice::createAlert(ProjectStore::metadataNotSavedText(QStringLiteral("My Site")));
});
VK_GALLERY_PAGE("app-folder-file-not-saved-two", [](const GalleryContext&) -> QWidget* {
    return FolderFileNotice::createAlert(ProjectStore::metadataNotSavedText(QStringLiteral("My Site")) + QStringLiteral("\n\n")
                                         + ProjectStore::tossedIdeaNotSavedText(QStringLiteral("Dark header")));
});
}
