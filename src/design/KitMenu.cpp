/*
 * Shows a pop-up menu that keeps QMenu's behaviour but paints its panel and rows itself. A proxy
 * style tells QMenu how large rows and margins are; QMenu lays out its actions with those sizes,
 * and paintEvent asks for each action's rectangle and draws into it. Layout and painting agree
 * only through the shared constants, so a column widened in one place and not the other clips
 * labels or leaves a gap.
 */
#include "design/KitMenu.h"

#include "design/Icons.h"
#include "design/Palette.h"
#include "design/RoundedBox.h"
#include "design/Typography.h"

#include <QPainter>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>

namespace {
// Rows of this height inside a rounded panel, the check mark or symbol in a column before the text.
constexpr int kRowHeight = 26;
constexpr int kSeparatorHeight = 9;
constexpr int kPanelInset = 5;
constexpr int kLeadColumn = 26;
constexpr int kSymbolSize = 13;
constexpr int kTextEnd = 14;
constexpr int kShortcutGap = 24;
constexpr int kChevron = 9;
constexpr qreal kPanelRadius = 8;
constexpr qreal kRowRadius = 5;

// The sizes of the open list (the menu lays its rows out with them); the list draws itself.
class ListMetrics : public QProxyStyle {
public:
    // Fusion answers whatever is not overridden here, so the layout does not follow the desktop's
    // style. The proxy owns this base style.
    ListMetrics() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        switch (metric) {
        // The panel width of 1 and the margins of 5 - 1 = 4 add up to kPanelInset between the
        // menu's edge and its rows.
        case PM_MenuPanelWidth: return 1;
        case PM_MenuHMargin:
        case PM_MenuVMargin: return kPanelInset - 1;
        case PM_MenuDesktopFrameWidth: return 0;
        case PM_SubMenuOverlap: return 0;
        default: return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }

    // Widens the measured contents to a full row: 100 points of text become 26 + 100 + 14 = 140,
    // and a shortcut adds a gap of 24. The measured height is dropped, so rows stay 26 high
    // whatever the font.
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override
    {
        if (type != CT_MenuItem)
            return QProxyStyle::sizeFromContents(type, option, size, widget);
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (item && item->menuItemType == QStyleOptionMenuItem::Separator)
            return {size.width(), kSeparatorHeight};
        // The width the menu measured holds the text and, after a tab, the shortcut.
        const int shortcut = item && item->text.contains(u'\t') ? kShortcutGap : 0;
        return {kLeadColumn + size.width() + shortcut + kTextEnd, kRowHeight};
    }
};

// QWidget::setStyle does not take ownership, so the style has to outlive the menus that use it.
QStyle* listMetrics()
{
    static auto* style = new ListMetrics; // shared by every open list, for the whole run
    return style;
}

// The action's symbol in `tint`, whatever colour its icon was made in.
void paintSymbol(QPainter& p, const QIcon& icon, const QRectF& rect, const QColor& tint, qreal ratio)
{
    QImage image = icon.pixmap(QSize(kSymbolSize, kSymbolSize), ratio).toImage().convertToFormat(
        QImage::Format_ARGB32_Premultiplied);
    QPainter ink(&image);
    // SourceIn takes the colour from the fill and the alpha from the image, so only the icon's
    // shape is kept.
    ink.setCompositionMode(QPainter::CompositionMode_SourceIn);
    ink.fillRect(image.rect(), tint);
    // The painter must let go of the image before its ratio is changed and it is drawn.
    ink.end();
    image.setDevicePixelRatio(ratio);
    p.drawImage(rect, image);
}
} // namespace

KitMenu::KitMenu(QWidget* parent) : KitMenu(QString(), parent) {}

KitMenu::KitMenu(const QString& title, QWidget* parent) : QMenu(title, parent)
{
    setStyle(listMetrics());
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    // Without a translucent window the corners outside the rounded panel would be filled.
    setAttribute(Qt::WA_TranslucentBackground);
    setFont(Typography::body.font());
}

KitMenu* KitMenu::addKitMenu(const QString& title)
{
    // The parent owns the submenu; addMenu alone would not take ownership of it.
    auto* menu = new KitMenu(title, this);
    addMenu(menu);
    return menu;
}

void KitMenu::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Palette::border.in(this), 1));
    p.setBrush(Palette::surface.in(this));
    // The half-point inset centres the 1-point pen inside the widget, so the border is not cut at
    // the edge.
    paintRoundedBox(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kPanelRadius);
    p.setFont(font());
    const QFontMetrics metrics(font());
    for (QAction* action : actions()) {
        if (!action->isVisible())
            continue;
        const QRect row = actionGeometry(action);
        if (action->isSeparator()) {
            p.fillRect(QRectF(row.left() + 8, row.center().y(), row.width() - 16, 1), Palette::border.in(this));
            continue;
        }
        // QMenu can make a disabled action the active one; such a row gets neither the accent fill
        // nor the accent's ink.
        const bool active = action == activeAction() && action->isEnabled();
        if (active) {
            p.setPen(Qt::NoPen);
            p.setBrush(Palette::accent.in(this));
            paintRoundedBox(p, QRectF(row), kRowRadius);
        }
        const QColor ink = !action->isEnabled() ? Palette::textTertiary.in(this)
                           : active             ? Palette::onAccent.in(this)
                                                : Palette::textPrimary.in(this);
        const QRectF lead(row.left() + (kLeadColumn - kSymbolSize) / 2.0, row.center().y() - kSymbolSize / 2.0 + 0.5,
                          kSymbolSize, kSymbolSize);
        // A checked action shows the check mark in place of its own symbol. On the active row the
        // mark uses the row's ink, since accent on accent would not be seen.
        if (action->isChecked())
            Icons::paint(p, lead, QStringLiteral("checkmark"), active ? ink : Palette::accent.in(this));
        else if (!action->icon().isNull())
            paintSymbol(p, action->icon(), lead, ink, devicePixelRatioF());
        // The label as given: the menu text doubles each "&" so that none becomes a shortcut.
        QString label = action->text();
        label.replace(QStringLiteral("&&"), QStringLiteral("&"));
        const QString shortcut = action->shortcut().toString(QKeySequence::NativeText);
        QRect text = row.adjusted(kLeadColumn, 0, -kTextEnd, 0);
        // A row that opens a submenu shows the chevron, and a shortcut of its own is not drawn.
        if (action->menu()) {
            Icons::paint(p, QRectF(row.right() - kTextEnd + 2 - kChevron / 2.0, row.center().y() - kChevron / 2.0 + 0.5,
                                   kChevron, kChevron),
                         QStringLiteral("chevron.right"), active ? ink : Palette::textTertiary.in(this));
        } else if (!shortcut.isEmpty()) {
            p.setPen(active ? ink : Palette::textTertiary.in(this));
            p.drawText(text, Qt::AlignRight | Qt::AlignVCenter, shortcut);
            // The label gives way to the shortcut: in 200 points, a shortcut of 40 leaves 200 - 40
            // - 24 = 136, and a longer label is elided there.
            text.setRight(text.right() - metrics.horizontalAdvance(shortcut) - kShortcutGap);
        }
        p.setPen(ink);
        p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, metrics.elidedText(label, Qt::ElideRight, text.width()));
    }
}
