/*
 * Turns symbol names into tinted pictures drawn from bundled SVG files. A fixed table maps each
 * name to a file, pixmap() renders and tints that file and keeps the result in the shared pixmap
 * cache, and icon() and paint() both build on pixmap(). A name outside the table ends in an empty
 * picture at every level and raises no error. ensureTheme() stands apart: it sets up Qt's icon
 * theme lookup and does not touch the table.
 */
#include "design/Icons.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QSvgRenderer>
#include <QHash>
#include <QStandardPaths>
#include <QPainter>
#include <QPixmapCache>

namespace Icons {
namespace {
// The second column is a path below the symbols resource folder without ".svg", which pixmap()
// adds. Several names may share one drawing, as "link" and "link.badge.plus" do. A name should
// appear once, because a later entry would replace an earlier one when file() builds its map. Both
// columns are read as Latin-1.
constexpr Entry kTable[] = {
    {"archivebox.fill", "fill/archive-fill"},
    {"arrow.clockwise", "bold/arrow-clockwise-bold"},
    {"arrow.counterclockwise", "bold/arrow-counter-clockwise-bold"},
    {"arrow.down.circle", "bold/arrow-circle-down-bold"},
    {"arrow.down.circle.fill", "fill/arrow-circle-down-fill"},
    {"arrow.left.arrow.right", "bold/arrows-left-right-bold"},
    {"arrow.right", "bold/arrow-right-bold"},
    {"arrow.right.circle.fill", "fill/arrow-circle-right-fill"},
    {"arrow.triangle.2.circlepath", "bold/arrows-clockwise-bold"},
    {"arrow.triangle.branch", "bold/git-branch-bold"},
    {"arrow.triangle.merge", "bold/git-merge-bold"},
    {"arrow.trianglehead.2.clockwise", "bold/arrows-clockwise-bold"},
    {"arrow.trianglehead.2.counterclockwise", "bold/arrows-counter-clockwise-bold"},
    {"arrow.turn.up.left", "bold/arrow-bend-up-left-bold"},
    {"arrow.up.circle.fill", "fill/arrow-circle-up-fill"},
    {"arrow.up.right", "bold/arrow-up-right-bold"},
    {"arrow.up.right.circle.fill", "fill/arrow-circle-up-right-fill"},
    {"arrow.up.right.square", "bold/arrow-square-up-right-bold"},
    {"arrow.uturn.backward", "bold/arrow-u-up-left-bold"},
    {"bell", "bold/bell-bold"},
    {"bell.badge", "bold/bell-ringing-bold"},
    {"book.closed.fill", "fill/book-fill"},
    {"book.fill", "fill/book-open-fill"},
    {"books.vertical", "bold/books-bold"},
    {"books.vertical.fill", "fill/books-fill"},
    {"bubble.left.fill", "fill/chat-fill"},
    {"checkmark", "bold/check-bold"},
    {"checkmark.circle", "bold/check-circle-bold"},
    {"checkmark.circle.fill", "fill/check-circle-fill"},
    {"checkmark.icloud", "bold/cloud-check-bold"},
    {"checkmark.seal.fill", "fill/seal-check-fill"},
    {"checkmark.shield", "bold/shield-check-bold"},
    {"checkmark.shield.fill", "fill/shield-check-fill"},
    {"chevron.down", "bold/caret-down-bold"},
    {"chevron.up", "bold/caret-up-bold"},
    {"chevron.right", "bold/caret-right-bold"},
    {"chevron.up.chevron.down", "bold/caret-up-down-bold"},
    {"circle.lefthalf.filled", "fill/circle-half-fill"},
    {"clock", "bold/clock-bold"},
    {"clock.arrow.circlepath", "bold/clock-counter-clockwise-bold"},
    {"cloud.fill", "fill/cloud-fill"},
    {"crown.fill", "fill/crown-fill"},
    {"cube.transparent", "bold/cube-transparent-bold"},
    {"doc.on.doc", "bold/copy-bold"},
    {"doc.text", "bold/file-text-bold"},
    {"ellipsis", "bold/dots-three-bold"},
    {"ellipsis.circle", "bold/dots-three-circle-bold"},
    {"envelope", "bold/envelope-simple-bold"},
    {"envelope.badge", "bold/envelope-simple-open-bold"},
    {"envelope.fill", "fill/envelope-simple-fill"},
    {"equal.circle", "bold/equals-bold"},
    {"exclamationmark.circle", "bold/warning-circle-bold"},
    {"exclamationmark.circle.fill", "fill/warning-circle-fill"},
    {"exclamationmark.icloud", "bold/cloud-warning-bold"},
    {"exclamationmark.icloud.fill", "fill/cloud-warning-fill"},
    {"exclamationmark.octagon.fill", "fill/warning-octagon-fill"},
    {"exclamationmark.triangle", "bold/warning-bold"},
    {"exclamationmark.triangle.fill", "fill/warning-fill"},
    {"eye", "bold/eye-bold"},
    {"eye.slash", "bold/eye-slash-bold"},
    {"flag", "bold/flag-bold"},
    {"flag.fill", "fill/flag-fill"},
    {"folder", "bold/folder-bold"},
    {"folder.badge.minus", "bold/folder-minus-bold"},
    {"folder.badge.plus", "bold/folder-plus-bold"},
    {"folder.fill", "fill/folder-fill"},
    {"gearshape", "bold/gear-six-bold"},
    {"gearshape.fill", "fill/gear-six-fill"},
    {"globe", "bold/globe-bold"},
    {"graduationcap", "bold/graduation-cap-bold"},
    {"graduationcap.fill", "fill/graduation-cap-fill"},
    {"hammer.fill", "fill/hammer-fill"},
    {"hand.wave.fill", "fill/hand-waving-fill"},
    {"house.fill", "fill/house-fill"},
    {"icloud.and.arrow.down", "bold/cloud-arrow-down-bold"},
    {"icloud.and.arrow.up", "bold/cloud-arrow-up-bold"},
    {"info.circle", "bold/info-bold"},
    {"info.circle.fill", "fill/info-fill"},
    {"ladybug", "bold/bug-bold"},
    {"lightbulb", "bold/lightbulb-bold"},
    {"lightbulb.fill", "fill/lightbulb-fill"},
    {"link", "bold/link-bold"},
    {"link.badge.plus", "bold/link-bold"},
    {"lock.fill", "fill/lock-fill"},
    {"macwindow", "bold/app-window-bold"},
    {"magnifyingglass", "bold/magnifying-glass-bold"},
    {"minus.circle.fill", "fill/minus-circle-fill"},
    {"nosign", "bold/prohibit-bold"},
    {"paperplane", "bold/paper-plane-tilt-bold"},
    {"paperplane.fill", "fill/paper-plane-tilt-fill"},
    {"pause.circle.fill", "fill/pause-circle-fill"},
    {"pencil", "bold/pencil-simple-bold"},
    {"pencil.circle.fill", "fill/pencil-circle-fill"},
    {"person.2", "bold/users-bold"},
    {"person.2.fill", "fill/users-fill"},
    {"person.badge.plus", "bold/user-plus-bold"},
    {"person.circle", "bold/user-circle-bold"},
    {"person.crop.circle", "bold/user-circle-bold"},
    {"person.fill", "fill/user-fill"},
    {"pin", "bold/push-pin-bold"},
    {"pin.fill", "fill/push-pin-fill"},
    {"pin.slash", "bold/push-pin-slash-bold"},
    {"play.circle", "bold/play-circle-bold"},
    {"plus", "bold/plus-bold"},
    {"plus.circle.fill", "fill/plus-circle-fill"},
    {"power", "bold/power-bold"},
    {"scissors", "bold/scissors-bold"},
    {"server.rack", "bold/hard-drives-bold"},
    {"shield.checkered", "bold/shield-checkered-bold"},
    {"shield.trianglebadge.exclamationmark.fill", "fill/shield-warning-fill"},
    {"sparkles", "bold/sparkle-bold"},
    {"square.and.arrow.down", "bold/download-simple-bold"},
    {"square.and.arrow.down.fill", "fill/download-simple-fill"},
    {"square.on.square", "bold/copy-simple-bold"},
    {"square.stack.fill", "fill/stack-fill"},
    {"tag", "bold/tag-bold"},
    {"terminal", "bold/terminal-window-bold"},
    {"text.bubble", "bold/chat-text-bold"},
    {"text.page", "bold/article-bold"},
    {"textformat", "bold/text-aa-bold"},
    {"trash", "bold/trash-bold"},
    {"tray", "bold/tray-bold"},
    {"trophy.fill", "fill/trophy-fill"},
    {"wand.and.stars", "bold/magic-wand-bold"},
    {"xmark", "bold/x-bold"},
    {"xmark.circle", "bold/x-circle-bold"},
    {"xmark.circle.fill", "fill/x-circle-fill"},
};
}

std::span<const Entry> table() { return kTable; }

// Looks the name up in a hash built from the table on the first call. An unknown name gives an
// empty string, which pixmap() takes as "no such symbol".
QString file(const QString& symbol)
{
    static const QHash<QString, QString> files = [] {
        QHash<QString, QString> map;
        for (const Entry& e : kTable)
            map.insert(QString::fromLatin1(e.symbol), QString::fromLatin1(e.file));
        return map;
    }();
    return files.value(symbol);
}

// Does its work on the first call only; a theme or folder that changes later is not looked at
// again.
void ensureTheme()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // Platforms without a desktop theme (offscreen) search no system folder: add the XDG icon folders.
    QStringList paths = QIcon::themeSearchPaths();
    QStringList dataDirs = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    for (const QString& dir : dataDirs) {
        const QString icons = dir + QStringLiteral("/icons");
        // Folders are added behind the existing ones, so the paths Qt already knew are searched
        // first, and only folders that exist and are not yet listed are added.
        if (!paths.contains(icons) && QFileInfo::exists(icons))
            paths.append(icons);
    }
    QIcon::setThemeSearchPaths(paths);
    QIcon::setFallbackThemeName(QStringLiteral("breeze"));
    // A theme chosen by the desktop is kept. Only an empty name or hicolor, the bare fallback
    // theme of the icon standard, is replaced.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
        QIcon::setThemeName(QStringLiteral("breeze"));
}

// Takes the window text colour at the time of the call, so an icon made before a palette change
// keeps its old colour until it is made again.
QIcon icon(const QString& symbol)
{
    const QColor tint = QGuiApplication::palette().color(QPalette::WindowText);
    QIcon result;
    // Gives the icon drawings of 16 and 32 pixels, both standing for 16 points, so it stays sharp
    // on a screen with a ratio of 2.
    for (const qreal ratio : {1.0, 2.0}) {
        const QPixmap drawn = pixmap(symbol, 16, tint, ratio);
        if (drawn.isNull())
            return {};
        result.addPixmap(drawn);
    }
    return result;
}

// Returns the symbol as a square of `size` points in the colour `tint`, or a null pixmap when the
// name is unknown, the size is not positive or the SVG cannot be loaded. Callers have to check for
// null.
QPixmap pixmap(const QString& symbol, int size, const QColor& tint, qreal devicePixelRatio)
{
    const QString name = file(symbol);
    if (name.isEmpty() || size <= 0)
        return {};
    // Size in real pixels: 16 points at a ratio of 1.5 give 24. At least 1, so rounding cannot
    // produce an empty image.
    const int device = qMax(1, qRound(size * devicePixelRatio));
    // Painting asks for the same few tinted symbols again and again.
    const QString key = QStringLiteral("vk-symbol:%1:%2:%3:%4")
                            .arg(symbol)
                            .arg(device)
                            .arg(tint.rgba(), 0, 16)
                            .arg(devicePixelRatio);
    QPixmap cached;
    if (QPixmapCache::find(key, &cached))
        return cached;
    QSvgRenderer renderer(QStringLiteral(":/vimbokelve/symbols/%1.svg").arg(name));
    if (!renderer.isValid())
        return {};
    QImage image(device, device, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is converted below.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        renderer.render(&p, QRectF(0, 0, device, device));
        // SourceIn keeps the coverage of what is already drawn and takes the colour from the fill,
        // so the SVG's own colours do not matter, only its shape. A translucent tint makes the
        // symbol translucent as well.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(image.rect(), tint);
    }
    QPixmap out = QPixmap::fromImage(image);
    // Set before the pixmap is cached, so a cached copy also draws at its size in points.
    out.setDevicePixelRatio(devicePixelRatio);
    QPixmapCache::insert(key, out);
    return out;
}

// Fits the symbol into the shorter side of `rect` and centres it: in a rectangle of 20 by 16 at
// the origin it is 16 wide and starts at x = 2. Nothing is drawn for an unknown name.
void paint(QPainter& painter, const QRectF& rect, const QString& symbol, const QColor& tint)
{
    const int size = qRound(qMin(rect.width(), rect.height()));
    // Renders at the ratio of the device being painted on, so one pixel of the pixmap meets one
    // pixel of the device as long as the painter is not scaled.
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QPixmap pm = pixmap(symbol, size, tint, dpr);
    if (pm.isNull())
        return;
    const QPointF topLeft(rect.center().x() - size / 2.0, rect.center().y() - size / 2.0);
    painter.drawPixmap(topLeft, pm);
}
}
