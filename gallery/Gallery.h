#pragma once
#include "design/Palette.h"
#include "projects/SettingsChoices.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

class AppSettings;
class FolderWatcher;
class QMenu;
struct AppContext;
struct Project;
class QLabel;
struct FontToken;
class QWidget;

// What a gallery page is built for: one appearance and, for pages that ask for it, one naming level.
struct GalleryContext {
    Look look = Look::light;
    NamingStyle naming = NamingStyle::vimbo;
    AppSettings* settings = nullptr; // set to `naming`; lives for the whole run
};

// A page builds one widget; the gallery shows it on the window background and saves a picture per state:
// <name>-<look>.png, or <name>-<level>-<look>.png for pages shown at the three naming levels.
struct GalleryPage {
    QString name;
    bool perNamingLevel = false;
    std::function<QWidget*(const GalleryContext&)> build;
};

namespace Gallery {
QList<GalleryPage>& pages();
bool add(GalleryPage page);
// A plain label in a token colour and font, for captions on the pages.
QLabel* label(const QString& text, const AdaptiveColor& color, const FontToken& font);

// Runs git in `folder` as the gallery's fixed person, with no global or system configuration; main is the first
// branch.
void git(const QString& folder, const QStringList& args);
// Writes `text` to the file `name` in `folder`.
void writeFile(const QString& folder, const QString& name, const QByteArray& text);
// Starts `watcher` on `folder` and waits for its first page of history and a fresh status.
void watch(FolderWatcher* watcher, const QString& folder);
// Waits until `watcher` has read its folder and then reads the status once more.
void waitFor(FolderWatcher* watcher);
// A context of its own (kept to the end of the run) with the page's settings, whose folder watcher watches
// `folder` and has finished its first load.
AppContext& watching(const GalleryContext& c, const QString& folder);
// A context holding only the page's settings.
AppContext settingsContext(const GalleryContext& c);
// The project "Bakery website" (a new id) in `folder`; with `remote`, backed up there and in step with it.
Project bakeryWebsite(const QString& folder, const std::optional<QString>& remote = std::nullopt);
// Makes the git repository in `folder` keep every git command that starts in it waiting for about fifteen
// seconds (its configuration comes through a pipe), so that a sheet reading it shows its loading state.
void makeWaiting(const QString& folder);
// The address of a local server that takes every connection and never answers: a request to it is still on its
// way when the picture is taken.
QString silentServer();
// Closes the connections the silent server holds, so that what waits on them ends.
void closeSilentConnections();
// Runs the event loop until `done` holds (20 seconds at most).
void waitUntil(const std::function<bool()>& done);
// Shows `menu` open on `page` below `anchor`, a widget on the page, once the page is shown (a menu is a window of
// its own otherwise).
void showMenu(QWidget* page, QMenu* menu, QWidget* anchor);
}

#define VK_GALLERY_CONCAT2(a, b) a##b
#define VK_GALLERY_CONCAT(a, b) VK_GALLERY_CONCAT2(a, b)
// Registers a page from any .cpp in gallery/: VK_GALLERY_PAGE("buttons", [](const GalleryContext& c) { … });
#define VK_GALLERY_PAGE(name, ...) \
    static const bool VK_GALLERY_CONCAT(vk_gallery_page_, __LINE__) = Gallery::add({name, false, __VA_ARGS__})
// The same, drawn once per naming level.
#define VK_GALLERY_PAGE_PER_LEVEL(name, ...) \
    static const bool VK_GALLERY_CONCAT(vk_gallery_page_, __LINE__) = Gallery::add({name, true, __VA_ARGS__})
