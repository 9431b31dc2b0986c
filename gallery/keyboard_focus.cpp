// The focus ring that Tab shows on controls that draw themselves: each page is another page of the gallery with
// one of its controls holding focus that came from the keyboard.
#include "Gallery.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace {

QWidget* withFocus(const GalleryContext& c, const QString& pageName, const QString& control)
{
    for (const GalleryPage& page : Gallery::pages()) {
        if (page.name != pageName)
            continue;
        QWidget* built = page.build(c);
        QTimer::singleShot(0, built, [built, control] {
            built->window()->activateWindow();
            QApplication::setActiveWindow(built->window()); // now: focus given before would come from activation
            if (auto* target = built->findChild<QWidget*>(control)) {
                target->clearFocus(); // activating the window may have focused it already
                target->setFocus(Qt::TabFocusReason);
            }
        });
        return built;
    }
    return nullptr;
}

} // namespace

VK_GALLERY_PAGE("focus-dashboard-onboarding-close", [](const GalleryContext& c) {
    return withFocus(c, QStringLiteral("dashboard-first-run"), QStringLiteral("onboardingClose"));
});
VK_GALLERY_PAGE("focus-project-header-folder", [](const GalleryContext& c) {
    return withFocus(c, QStringLiteral("project-screen-changes"), QStringLiteral("showInFileManager"));
});
VK_GALLERY_PAGE("focus-sidebar-add", [](const GalleryContext& c) {
    return withFocus(c, QStringLiteral("app-sidebar-projects"), QStringLiteral("addMenuButton"));
});
VK_GALLERY_PAGE("focus-kelveit-file-row", [](const GalleryContext& c) {
    return withFocus(c, QStringLiteral("sheet-kelveit-1-first"), QStringLiteral("fileRow"));
});
VK_GALLERY_PAGE("focus-settings-toggle", [](const GalleryContext& c) {
    return withFocus(c, QStringLiteral("settings-reminders-on"), QStringLiteral("remindersToggle"));
});
VK_GALLERY_PAGE("focus-conflict-choice", [](const GalleryContext& c) {
    return withFocus(c, QStringLiteral("sheet-conflicts"), QStringLiteral("keepTheirs"));
});
VK_GALLERY_PAGE("focus-quit-alert", [](const GalleryContext& c) {
    return withFocus(c, QStringLiteral("app-quit-confirmation-one-project"), QStringLiteral("cancel"));
});
