#include "design/Icons.h"

#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>
#include <QPainter>
#include <QPixmapCache>

namespace Icons {
namespace {
constexpr Entry kTable[] = {
    {"archivebox.fill", "archive-insert"},
    {"arrow.clockwise", "view-refresh"},
    {"arrow.counterclockwise", "edit-undo"},
    {"arrow.down.circle", "go-down"},
    {"arrow.down.circle.fill", "go-down"},
    {"arrow.left.arrow.right", "exchange-positions"},
    {"arrow.right", "go-next"},
    {"arrow.triangle.2.circlepath", "view-refresh"},
    {"arrow.triangle.branch", "vcs-branch"},
    {"arrow.triangle.merge", "vcs-merge"},
    {"arrow.trianglehead.2.clockwise", "edit-redo"},
    {"arrow.trianglehead.2.counterclockwise", "edit-undo"},
    {"arrow.turn.up.left", "edit-undo"},
    {"arrow.up.circle.fill", "go-up"},
    {"arrow.up.right", "document-open"},
    {"arrow.up.right.circle.fill", "document-open"},
    {"arrow.up.right.square", "document-open"},
    {"arrow.uturn.backward", "edit-undo"},
    {"bell", "notifications"},
    {"bell.badge", "preferences-desktop-notification-bell"},
    {"book.closed.fill", "bookmarks"},
    {"book.fill", "help-contents"},
    {"books.vertical", "documentation"},
    {"books.vertical.fill", "documentation"},
    {"bubble.left.fill", "dialog-messages"},
    {"checkmark", "dialog-ok-apply"},
    {"checkmark.circle", "emblem-ok-symbolic"},
    {"checkmark.circle.fill", "emblem-ok-symbolic"},
    {"checkmark.icloud", "state-ok"},
    {"checkmark.seal.fill", "security-high"},
    {"checkmark.shield", "security-high"},
    {"checkmark.shield.fill", "security-high"},
    {"chevron.down", "go-down"},
    {"chevron.up", "go-up"},
    {"chevron.right", "go-next"},
    {"chevron.up.chevron.down", "select-rectangular"},
    {"circle.lefthalf.filled", "contrast"},
    {"clock", "clock"},
    {"clock.arrow.circlepath", "view-history"},
    {"cloud.fill", "weather-overcast"},
    {"crown.fill", "rating"},
    {"cube.transparent", "draw-cuboid"},
    {"doc.on.doc", "edit-copy"},
    {"doc.text", "text-x-generic"},
    {"ellipsis", "overflow-menu"},
    {"ellipsis.circle", "view-more-horizontal-symbolic"},
    {"envelope", "mail-message"},
    {"envelope.badge", "mail-unread-new"},
    {"envelope.fill", "mail-message"},
    {"equal.circle", "vcs-diff"},
    {"exclamationmark.circle", "dialog-warning"},
    {"exclamationmark.circle.fill", "dialog-warning"},
    {"exclamationmark.icloud", "state-warning"},
    {"exclamationmark.icloud.fill", "state-warning"},
    {"exclamationmark.octagon.fill", "dialog-error"},
    {"exclamationmark.triangle", "data-warning"},
    {"exclamationmark.triangle.fill", "data-warning"},
    {"eye", "view-visible"},
    {"eye.slash", "view-hidden"},
    {"flag", "flag"},
    {"flag.fill", "flag"},
    {"folder", "folder"},
    {"folder.badge.minus", "folder-close"},
    {"folder.badge.plus", "folder-new"},
    {"folder.fill", "folder"},
    {"gearshape", "configure"},
    {"gearshape.fill", "configure"},
    {"globe", "globe"},
    {"graduationcap.fill", "applications-education"},
    {"hammer.fill", "tools"},
    {"hand.wave.fill", "hand"},
    {"house.fill", "go-home"},
    {"icloud.and.arrow.down", "cloud-download"},
    {"icloud.and.arrow.up", "cloud-upload"},
    {"info.circle", "dialog-information"},
    {"info.circle.fill", "dialog-information"},
    {"ladybug", "tools-report-bug"},
    {"lightbulb", "games-hint"},
    {"lightbulb.fill", "games-hint"},
    {"link.badge.plus", "insert-link"},
    {"lock.fill", "object-locked"},
    {"macwindow", "window"},
    {"magnifyingglass", "edit-find"},
    {"nosign", "dialog-cancel"},
    {"paperplane", "document-send"},
    {"paperplane.fill", "document-send"},
    {"pause.circle.fill", "media-playback-pause"},
    {"pencil", "document-edit"},
    {"person.2", "system-users"},
    {"person.2.fill", "system-users"},
    {"person.badge.plus", "contact-new"},
    {"person.circle", "user"},
    {"person.crop.circle", "user-identity"},
    {"person.fill", "user"},
    {"pin", "window-pin"},
    {"pin.fill", "pin"},
    {"pin.slash", "window-unpin"},
    {"play.circle", "media-playback-start"},
    {"plus", "list-add"},
    {"power", "system-shutdown"},
    {"scissors", "edit-cut"},
    {"server.rack", "network-server"},
    {"shield.checkered", "security-high"},
    {"shield.trianglebadge.exclamationmark.fill", "security-low"},
    {"sparkles", "tools-wizard"},
    {"square.and.arrow.down", "document-save"},
    {"square.and.arrow.down.fill", "document-save"},
    {"square.on.square", "edit-copy"},
    {"square.stack.fill", "object-group"},
    {"tag", "tag"},
    {"terminal", "dialog-scripts"},
    {"text.bubble", "dialog-messages"},
    {"text.page", "text-x-generic"},
    {"textformat", "format-text-bold"},
    {"trash", "edit-delete"},
    {"tray", "mail-folder-inbox"},
    {"trophy.fill", "games-highscores"},
    {"wand.and.stars", "tools-wizard"},
    {"xmark", "edit-delete-remove"},
    {"xmark.circle", "dialog-close"},
    {"xmark.circle.fill", "dialog-close"},
};
}

std::span<const Entry> table() { return kTable; }

QString freedesktopName(const QString& symbol)
{
    static const QHash<QString, QString> names = [] {
        QHash<QString, QString> map;
        for (const Entry& e : kTable)
            map.insert(QString::fromLatin1(e.symbol), QString::fromLatin1(e.freedesktop));
        return map;
    }();
    return names.value(symbol);
}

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
        if (!paths.contains(icons) && QFileInfo::exists(icons))
            paths.append(icons);
    }
    QIcon::setThemeSearchPaths(paths);
    QIcon::setFallbackThemeName(QStringLiteral("breeze"));
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
        QIcon::setThemeName(QStringLiteral("breeze"));
}

QIcon icon(const QString& symbol)
{
    ensureTheme();
    const QString name = freedesktopName(symbol);
    return name.isEmpty() ? QIcon() : QIcon::fromTheme(name);
}

QPixmap pixmap(const QString& symbol, int size, const QColor& tint, qreal devicePixelRatio)
{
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
    QPixmap source = icon(symbol).pixmap(QSize(device, device));
    if (source.isNull())
        return {};
    QImage image = source.toImage().convertToFormat(QImage::Format_ARGB32);
    if (image.size() != QSize(device, device))
        image = image.scaled(device, device, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // White marks on a coloured glyph (the "!" of a warning triangle) become holes, as in a filled symbol,
    // instead of vanishing under the tint.
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int lightest = qMin(qRed(line[x]), qMin(qGreen(line[x]), qBlue(line[x])));
            if (lightest > 200)
                line[x] = qRgba(0, 0, 0, qAlpha(line[x]) * (255 - lightest) / 55);
        }
    }
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    {
        QPainter p(&image);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(image.rect(), tint);
    }
    QPixmap out = QPixmap::fromImage(image);
    out.setDevicePixelRatio(devicePixelRatio);
    QPixmapCache::insert(key, out);
    return out;
}

void paint(QPainter& painter, const QRectF& rect, const QString& symbol, const QColor& tint)
{
    const int size = qRound(qMin(rect.width(), rect.height()));
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QPixmap pm = pixmap(symbol, size, tint, dpr);
    if (pm.isNull())
        return;
    const QPointF topLeft(rect.center().x() - size / 2.0, rect.center().y() - size / 2.0);
    painter.drawPixmap(topLeft, pm);
}
}

SymbolView::SymbolView(const QString& symbol, int size, AdaptiveColor tint, QWidget* parent)
    : QWidget(parent), m_symbol(symbol), m_size(size), m_tint(tint)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SymbolView::setSymbol(const QString& symbol)
{
    if (symbol == m_symbol)
        return;
    m_symbol = symbol;
    update();
}

void SymbolView::setTint(AdaptiveColor tint)
{
    if (tint == m_tint)
        return;
    m_tint = tint;
    update();
}

void SymbolView::setOpacity(qreal opacity)
{
    m_opacity = opacity;
    update();
}

void SymbolView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setOpacity(m_opacity);
    Icons::paint(p, rect(), m_symbol, m_tint.in(this));
}
