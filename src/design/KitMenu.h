#pragma once
#include <QMenu>

// The kit's pop-up list, for every menu the interface opens (a picker's choices, a context menu, a pull-down of a
// button): a rounded panel in the surface colour with a 1-point border, rows of the body font whose active one is
// filled in the accent, a column before the text for the check mark or the action's symbol, the shortcut and the
// submenu chevron at the trailing edge, separators as thin rules. Keys and clicks are the menu's own.
class KitMenu : public QMenu {
    Q_OBJECT
public:
    explicit KitMenu(QWidget* parent = nullptr);
    KitMenu(const QString& title, QWidget* parent = nullptr);

    // A submenu of the same look.
    KitMenu* addKitMenu(const QString& title);

protected:
    void paintEvent(QPaintEvent* event) override;
};
