#pragma once
#include "design/Palette.h"
#include "design/SheetFrame.h"
#include "design/TintedBox.h"
#include "design/Typography.h"

class QPlainTextEdit;
class TokenLabel;

// A multi-line note field: a plain-text editor `height` points high on a rounded surface (radius 8) outlined
// 1 point in `stroke`, its text `padding` points inside. While the note is exactly empty the placeholder shows
// behind the editor at the top leading corner. Any text is taken, line breaks included; Tab moves the focus on,
// and focus that came from the keyboard shows the focus ring.
class NoteField : public TintedBox {
    Q_OBJECT
public:
    NoteField(const QString& placeholder, int height, int padding, QWidget* parent = nullptr);

    QPlainTextEdit* editor() const { return m_editor; }
    QString text() const;
    // Replaces the text and puts the caret after it: a filled note is there to be replaced or extended.
    void setText(const QString& text);
    // Where the placeholder starts, from the top leading corner: 14 by 10 points unless set.
    void setPlaceholderInset(int horizontal, int vertical);
    void setTextFont(const FontToken& font);
    bool showsPlaceholder() const;
    bool showsFocusRing() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyColors();
    void place();

    QPlainTextEdit* m_editor;
    TokenLabel* m_placeholder;
    QMargins m_placeholderInset{14, 10, 14, 10};
    bool m_keyboardFocus = false;
};
