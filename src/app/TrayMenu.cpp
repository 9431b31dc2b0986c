/*
 * Builds the tray menu from a set of callbacks, moving each into the entry that runs it.
 */
#include "app/TrayMenu.h"

#include <QMenu>

namespace TrayMenu {

QMenu* create(Actions actions, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("trayMenu"));
    auto add = [menu](const QString& objectName, const QString& text, std::function<void()> trigger) {
        QAction* action = menu->addAction(text);
        action->setObjectName(objectName);
        QObject::connect(action, &QAction::triggered, menu, [trigger = std::move(trigger)] {
            // An empty callback leaves its entry visible but without effect, since calling an
            // empty std::function would throw.
            if (trigger)
                trigger();
        });
    };
    add(QStringLiteral("trayOpen"), QStringLiteral("Open VimboKelve"), std::move(actions.open));
    add(QStringLiteral("traySettings"), QStringLiteral("Settings"), std::move(actions.settings));
    // Tested before the move, as a moved-from function no longer tells whether it was set.
    if (actions.checkForUpdates)
        add(QStringLiteral("trayCheckForUpdates"), QString::fromUtf8("Check for Updates\u2026"),
            std::move(actions.checkForUpdates));
    menu->addSeparator();
    add(QStringLiteral("trayQuit"), QStringLiteral("Quit VimboKelve"), std::move(actions.quit));
    return menu;
}

} // namespace TrayMenu
