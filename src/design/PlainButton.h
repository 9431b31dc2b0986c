#pragma once
#include "design/Palette.h"
#include "design/Typography.h"

#include <QAbstractButton>

// A chrome-less button: an optional symbol and a text in one colour, `spacing` apart, pointing-hand cursor. Tab
// reaches it (a click leaves the focus where it is); focus that came from the keyboard shows the focus ring.
class FocusRing;

class PlainButton : public QAbstractButton {
public:
    PlainButton(const QString& text, FontToken font, AdaptiveColor color, QWidget* parent = nullptr);

    void setSymbol(const QString& symbol, int size, int spacing, bool trailing = false);
    void setColor(AdaptiveColor color);
    // Whether it takes keyboard focus. It does by default, drawing its ring at its edge so it lines up with the
    // texts around it; set to true, it also keeps room around the text for the ring.
    void setTakesFocus(bool takes);
    QString symbol() const { return m_symbol; }
    bool showsFocusRing() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    AdaptiveColor m_color;
    QString m_symbol;
    int m_symbolSize = 0;
    int m_spacing = 0;
    bool m_trailing = false;
    bool m_roomForRing = false;
    FocusRing* m_focusRing;
};
