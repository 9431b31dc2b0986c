#pragma once
#include "design/Palette.h"
#include "design/Typography.h"

#include <QAbstractButton>
#include <QMargins>
#include <optional>

class FocusRing;

// A button drawn as an optional symbol and a text on an optional rounded fill, in token colours: a segment of a
// picker, one of a few choices, a small action of a list. It has a second look for while it is chosen; a
// checkable chip is chosen while it is checked. The symbol sits in a frame of its own width, `spacing` before
// the text; a text short of room is shortened in its middle. Tab reaches it, and focus that came from the
// keyboard shows the focus ring.
class ChipButton : public QAbstractButton {
    Q_OBJECT
public:
    struct Look {
        std::optional<AdaptiveColor> fill;
        AdaptiveColor symbol = Palette::info;
        AdaptiveColor text = Palette::info;
        // A line inside the focus ring, for a fill the ring would not stand out from.
        std::optional<AdaptiveColor> ringLine;
    };

    ChipButton(const QString& symbol, int symbolSize, const QString& text, FontToken font, QWidget* parent = nullptr);

    QString symbol() const { return m_symbol; }
    const Look& look() const { return m_chosen ? m_chosenLook : m_look; }
    void setLook(const Look& look);
    void setChosenLook(const Look& look);
    bool isChosen() const { return m_chosen; }
    void setChosen(bool chosen);
    // The fill's corner radius and how far inside the edges it lies, and the focus ring's corner radius.
    void setShape(qreal radius, qreal inset, qreal ringRadius);
    // The symbol's frame, the room between symbol and text, the margins, and where the text sits in the room
    // after the symbol (Qt::AlignLeft or Qt::AlignHCenter).
    void setPlacement(int symbolFrame, int spacing, QMargins margins, Qt::Alignment alignment = Qt::AlignLeft);
    // The opacity it is drawn at while disabled and while pressed.
    void setDimming(qreal disabled, qreal pressed);
    // Return and Enter click it too, rather than the window's default button.
    void setClicksOnReturn(bool clicks) { m_clicksOnReturn = clicks; }
    bool showsFocusRing() const;
    // Shows the ring for focus the code gave too (a list moving its focus along after a keypress).
    void setRingForCodeFocus(bool shown);

    QSize sizeHint() const override;
    // A chip that stretches may be narrower than its text; it then shortens the text.
    QSize minimumSizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent*) override;

private:
    QString m_symbol;
    int m_symbolSize;
    int m_symbolFrame = 0;
    int m_spacing = 8;
    QMargins m_margins;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    Look m_look;
    Look m_chosenLook;
    bool m_chosen = false;
    qreal m_radius = 0;
    qreal m_inset = 0;
    qreal m_ringRadius = 4;
    qreal m_disabledOpacity = 1;
    qreal m_pressedOpacity = 1;
    bool m_clicksOnReturn = false;
    FocusRing* m_focusRing;
};
