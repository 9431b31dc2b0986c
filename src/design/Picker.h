#pragma once
#include <QAbstractButton>
#include <QList>
#include <QMargins>
#include <QVariant>

class FocusRing;
class QMenu;

// The kit's pop-up picker: the closed look shows the current choice and a chevron in a rounded field filled like
// the text fields; pressing it (or Return, Space, Up or Down while it has the focus) opens its list, drawn in the
// same rounded look, whose current item carries the check mark and is the one the arrow keys start from. Return chooses, Escape leaves the choice as
// it was. Choosing the current item does nothing; another one emits `chosen`. The outline turns to the accent
// only for focus that came from the keyboard.
class Picker : public QAbstractButton {
    Q_OBJECT
public:
    struct Item {
        QString label;
        QVariant value;
    };
    // A `width` above 0 fixes the width; otherwise the picker fills the width its layout gives it. `insets` are
    // the room round the text and the chevron, as a text field beside it has round its text.
    explicit Picker(QList<Item> items = {}, int width = 0, QMargins insets = {10, 6, 10, 6}, QWidget* parent = nullptr);
    void setItems(QList<Item> items);
    const QList<Item>& items() const { return m_items; }
    // The value shown; `shownText` is its label when it is not one of the items.
    void setCurrent(const QVariant& value, const QString& shownText = {});
    QVariant current() const { return m_current; }
    // The menu as it opens now (rebuilt for the current value).
    QMenu* menu();
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void chosen(const QVariant& value);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent*) override;

private:
    void openMenu();
    int m_width;
    QMargins m_insets;
    QList<Item> m_items;
    QVariant m_current;
    QMenu* m_menu;
    FocusRing* m_focusRing;
};
