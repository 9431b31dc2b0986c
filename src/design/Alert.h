#pragma once
#include "design/Palette.h"
#include "design/SheetFrame.h"
#include "design/SymbolView.h"

#include <QList>
#include <QPointer>

class NoteField;
class QHBoxLayout;
class TokenLabel;

// A question or a notice drawn like a sheet: a symbol beside the bold title, the body below it, and the buttons
// at the trailing edge: those with the reject role first, then the others in the order they were added. The destructive action is drawn in the danger style, the
// default one in the primary style unless it cancels: "Cancel" is always the plain button. Without a symbol of its
// own, an alert shows the warning symbol before a destructive answer and the information symbol otherwise. Return clicks the default button; Escape clicks the escape button: the first
// one added with the reject role, or the only button. Every text is plain text. Deleted when closed.
// Text of any length may come from outside: the title shows at most four lines and the body at most twelve; a
// longer body (and a title that was cut, in full, before it) is shown in a scrolling box of selectable text, its
// very long lines broken into lines of a thousand characters.
class Alert : public SheetFrame {
    Q_OBJECT
public:
    enum class Role { accept, reject, destructive };

    explicit Alert(QWidget* parent = nullptr);

    // The symbol before the title; none when empty.
    void setSymbol(const QString& symbol, AdaptiveColor tint);
    void setText(const QString& title);
    QString text() const;
    // The program's own body (`outside` false) is always shown whole in its label, never in the scrolling box.
    void setInformativeText(const QString& body, bool outside = true);
    QString informativeText() const;
    // True while the body is shown in the scrolling box.
    bool showsLongText() const;

    StyledButton* addButton(const QString& text, Role role);
    QList<QAbstractButton*> buttons() const;
    void setDefaultButton(QAbstractButton* button);
    // The button that closed the alert; none while it is open or when it closed another way.
    QAbstractButton* clickedButton() const { return m_clicked; }

Q_SIGNALS:
    void buttonClicked(QAbstractButton* button);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void restyle();
    void placeTexts();

    SymbolView* m_symbol;
    TokenLabel* m_title;
    TokenLabel* m_body;
    NoteField* m_longText;
    QString m_fullTitle;
    QString m_fullBody;
    bool m_bodyOutside = true;
    QString m_shownLongText; // what the box shows, before its long lines were broken
    QHBoxLayout* m_buttonRow;
    QList<QAbstractButton*> m_buttons;
    QList<Role> m_roles;
    QPointer<QAbstractButton> m_clicked;
};
