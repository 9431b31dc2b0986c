/*
 * Maps the colour tokens onto Qt's palette roles and installs the result on the running
 * application together with the style, the icon theme and the font. It can run again at each
 * change of look: the style is put in place once, while the font and palette are set every time.
 * No state is kept here, as the current style itself tells whether that first step was done.
 */
#include "design/ApplicationLook.h"

#include "design/Icons.h"
#include "design/ScrollBarStyle.h"
#include "design/Typography.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

QPalette applicationPalette(Look look)
{
    auto c = [look](const AdaptiveColor& token) { return token.resolve(look); };
    QPalette p;
    p.setColor(QPalette::Window, c(Palette::background));
    p.setColor(QPalette::WindowText, c(Palette::textPrimary));
    p.setColor(QPalette::Base, c(Palette::surface));
    p.setColor(QPalette::AlternateBase, c(Palette::surfaceHover));
    p.setColor(QPalette::ToolTipBase, c(Palette::surface));
    p.setColor(QPalette::ToolTipText, c(Palette::textPrimary));
    p.setColor(QPalette::PlaceholderText, c(Palette::textTertiary));
    p.setColor(QPalette::Text, c(Palette::textPrimary));
    p.setColor(QPalette::Button, c(Palette::background));
    p.setColor(QPalette::ButtonText, c(Palette::textPrimary));
    p.setColor(QPalette::BrightText, c(Palette::danger));
    p.setColor(QPalette::Highlight, c(Palette::accent));
    p.setColor(QPalette::HighlightedText, c(Palette::onAccent));
    p.setColor(QPalette::Link, c(Palette::accent));
    p.setColor(QPalette::LinkVisited, c(Palette::accentHover));
    p.setColor(QPalette::Light, c(Palette::surface));
    p.setColor(QPalette::Midlight, c(Palette::surfaceHover));
    p.setColor(QPalette::Mid, c(Palette::border));
    p.setColor(QPalette::Dark, c(Palette::borderStrong));
    p.setColor(QPalette::Shadow, look == Look::dark ? QColor(0, 0, 0) : c(Palette::borderStrong));
    // These must follow the calls above: setColor without a group writes all groups, so an earlier
    // Disabled colour would be overwritten.
    for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, c(Palette::textTertiary));
    p.setColor(QPalette::Disabled, QPalette::Base, c(Palette::background));
    p.setColor(QPalette::Disabled, QPalette::Highlight, c(Palette::borderStrong));
    return p;
}

void applyApplicationLook(Look look)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    // Replacing the style makes Qt polish every widget again, so later calls skip it. If Fusion
    // cannot be created, the present style stays and the palette still applies.
    if (qobject_cast<ScrollBarStyle*>(QApplication::style()) == nullptr) {
        if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
            QApplication::setStyle(new ScrollBarStyle(fusion));
    }
    Icons::ensureTheme();
    QApplication::setFont(Typography::body.font());
    QApplication::setPalette(applicationPalette(look));
}
