#pragma once
#include "design/Palette.h"
#include "design/Typography.h"

#include <QAbstractButton>
#include <QMargins>

class FocusRing;

// A chip that is a button: a symbol and a text in one tint on a rounded rectangle of one fill, the pointing-hand
// cursor, and the focus ring just inside its edge while the focus came from the keyboard.
class ChipButton : public QAbstractButton {
    Q_OBJECT
public:
    struct Look {
        AdaptiveColor tint;
        AdaptiveColor fill;
        FontToken font;
        int symbolSize = 9;
        int spacing = 4;   // between the symbol and the text
        QMargins padding;  // round the symbol and the text
        qreal radius = 8;
    };

    ChipButton(const QString& symbol, const QString& text, const Look& look, QWidget* parent = nullptr);
    QString symbol() const { return m_symbol; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_symbol;
    Look m_look;
    FocusRing* m_focusRing;
};
