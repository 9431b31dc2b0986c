#pragma once
#include "design/Palette.h"
#include "design/Typography.h"

#include <QAbstractButton>

// A chrome-less button: an optional symbol and a text in one colour, `spacing` apart, pointing-hand cursor.
// Dimmed while disabled. Takes no keyboard focus unless asked to; then a focus ring shows when Tab brought it.
class PlainButton : public QAbstractButton {
public:
    PlainButton(const QString& text, FontToken font, AdaptiveColor color, QWidget* parent = nullptr);

    void setSymbol(const QString& symbol, int size, int spacing, bool trailing = false);
    QString symbol() const { return m_symbol; }
    // Lets Tab reach the button; Space clicks it.
    void setKeyboardFocusable(bool focusable);
    bool showsFocusRing() const { return m_keyboardFocus && hasFocus(); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    AdaptiveColor m_color;
    QString m_symbol;
    int m_symbolSize = 0;
    int m_spacing = 0;
    bool m_trailing = false;
    bool m_keyboardFocus = false;
};
