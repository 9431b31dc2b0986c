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
            // What opens on its own once the window is active (the first-run tour beside the dashboard) opens now;
            // the person then comes back to the window and presses Tab there.
            for (int i = 0; i < 3; ++i)
                QCoreApplication::processEvents();
            QApplication::setActiveWindow(built->window());
            if (auto* target = built->findChild<QWidget*>(control)) {
                target->clearFocus(); // activating the window may have focused it already
                target->setFocus(Qt::TabFocusReason);
            }
        });
        return built;
    }
    return nullptr;
}

// Each picture: its name, the page it shows, the control holding the focus.
const bool registered = [] {
    const struct {
        const char* name;
        const char* page;
        const char* control;
    } pictures[] = {
        {"focus-dashboard-onboarding-close", "dashboard-first-run", "onboardingClose"},
        {"focus-project-header-folder", "project-screen-changes", "showInFileManager"},
        {"focus-sidebar-add", "app-sidebar-projects", "addMenuButton"},
        {"focus-kelveit-file-row", "sheet-kelveit-1-first", "fileRow"},
        {"focus-settings-toggle", "settings-reminders-on", "remindersToggle"},
        {"focus-conflict-choice", "sheet-conflicts", "keepTheirs"},
        {"focus-quit-alert", "app-quit-confirmation-one-project", "cancel"},
        {"focus-suggest-change-picker", "sheet-suggest-change-ready", "destinationPicker"},
    };
    for (const auto& picture : pictures) {
        const QString page = QString::fromLatin1(picture.page);
        const QString control = QString::fromLatin1(picture.control);
        Gallery::add({QString::fromLatin1(picture.name), false,
                      [page, control](const GalleryContext& c) { return withFocus(c, page, control); }});
    }
    return true;
}();

} // namespace
