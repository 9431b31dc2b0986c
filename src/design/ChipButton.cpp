/*
 * Draws a chip from two stored looks and a set of measurements, and leaves clicking and checking
 * to QAbstractButton. The setters store their values and ask for a repaint; setPlacement also
 * announces a new size, because its values enter sizeHint. sizeHint and paintEvent work out the
 * symbol's width by the same rule and must change together, or the text loses the room reserved
 * for it.
 */
#include "design/ChipButton.h"

#include "design/FocusRing.h"
#include "design/Icons.h"
#include "design/PlainText.h"
#include "design/RoundedBox.h"

#include <QKeyEvent>
#include <QPainter>
#include <algorithm>

ChipButton::ChipButton(const QString& symbol, int symbolSize, const QString& text, FontToken font, QWidget* parent)
    : QAbstractButton(parent), m_symbol(symbol), m_symbolSize(symbolSize)
{
    setText(text);
    setFont(font.font());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(text.isEmpty() ? symbol : text);
    m_focusRing = new FocusRing(this);
    // Checking drives the chosen state, but not the reverse: setChosen leaves isChecked() as it
    // was.
    connect(this, &QAbstractButton::toggled, this, &ChipButton::setChosen);
}

void ChipButton::setLook(const Look& look)
{
    m_look = look;
    update();
}

void ChipButton::setChosenLook(const Look& look)
{
    m_chosenLook = look;
    update();
}

void ChipButton::setChosen(bool chosen)
{
    m_chosen = chosen;
    update();
}

void ChipButton::setShape(qreal radius, qreal inset, qreal ringRadius)
{
    m_radius = radius;
    m_inset = inset;
    m_ringRadius = ringRadius;
    update();
}

void ChipButton::setPlacement(int symbolFrame, int spacing, QMargins margins, Qt::Alignment alignment)
{
    m_symbolFrame = symbolFrame;
    m_spacing = spacing;
    m_margins = margins;
    m_alignment = alignment;
    updateGeometry();
    update();
}

void ChipButton::setDimming(qreal disabled, qreal pressed)
{
    m_disabledOpacity = disabled;
    m_pressedOpacity = pressed;
    update();
}

bool ChipButton::showsFocusRing() const
{
    return m_focusRing->isShown();
}

void ChipButton::setRingForCodeFocus(bool shown)
{
    m_focusRing->setShownForCodeFocus(shown);
}

QSize ChipButton::sizeHint() const
{
    const int textWidth = text().isEmpty() ? 0 : fontMetrics().horizontalAdvance(text());
    const int symbolWidth = m_symbol.isEmpty() ? 0 : std::max(m_symbolFrame, m_symbolSize);
    const int between = (textWidth && symbolWidth) ? m_spacing : 0;
    // With margins of 10, a 12 pixel symbol in a frame of 16, spacing 8 and a 40 pixel text, the
    // width is 10 + 16 + 8 + 40 + 1 + 10 = 85. The extra pixel gives the text 41, so it is not
    // shortened at its preferred size.
    return {m_margins.left() + symbolWidth + between + textWidth + 1 + m_margins.right(),
            m_margins.top() + std::max(fontMetrics().height(), m_symbolSize) + m_margins.bottom()};
}

QSize ChipButton::minimumSizeHint() const
{
    // Only the Expanding policy lets the chip shrink below its text: a left margin of 10 and a
    // frame of 16 give a minimum of 50. With other policies the preferred size is also the
    // minimum.
    return sizePolicy().horizontalPolicy() == QSizePolicy::Expanding
        ? QSize(m_margins.left() + m_symbolFrame + 24, sizeHint().height())
        : sizeHint();
}

void ChipButton::keyPressEvent(QKeyEvent* event)
{
    // Enter on the number pad carries KeypadModifier, so it counts as plain. With Ctrl, Shift or
    // Alt held, the key goes to the base class.
    const bool plain = event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier;
    if (m_clicksOnReturn && plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        if (isEnabled())
            click();
        // An accepted key does not travel on to the parent, where a dialog would click its default
        // button.
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void ChipButton::paintEvent(QPaintEvent*)
{
    const Look& drawn = look();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Disabled takes precedence over pressed.
    p.setOpacity(!isEnabled() ? m_disabledOpacity : isDown() ? m_pressedOpacity : 1);
    if (drawn.fill) {
        const QRectF box = QRectF(rect()).adjusted(m_inset, m_inset, -m_inset, -m_inset);
        paintRoundedBox(p, box, m_radius, drawn.fill->in(this));
    }
    const QRect inner = rect().marginsRemoved(m_margins);
    const int symbolWidth = m_symbol.isEmpty() ? 0 : std::max(m_symbolFrame, m_symbolSize);
    int x = inner.left();
    if (symbolWidth) {
        // Centres the symbol in its frame: 12 pixels in a frame of 16 start 2 pixels in.
        const QRectF at(x + (symbolWidth - m_symbolSize) / 2.0, inner.top() + (inner.height() - m_symbolSize) / 2.0,
                        m_symbolSize, m_symbolSize);
        Icons::paint(p, at, m_symbol, drawn.symbol.in(this));
        x += symbolWidth + m_spacing;
    }
    if (!text().isEmpty()) {
        p.setPen(drawn.text.in(this));
        p.setFont(font());
        // QRect::right() is left + width - 1, hence the added 1.
        const QRect textRect(x, inner.top(), inner.right() - x + 1, inner.height());
        // Direction controls are dropped from the drawn text only; text() keeps them.
        p.drawText(textRect, (m_alignment & Qt::AlignHCenter ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter,
                   fontMetrics().elidedText(withoutDirectionControls(text()), Qt::ElideMiddle, textRect.width()));
    }
    m_focusRing->paint(p, rect(), m_ringRadius);
    if (drawn.ringLine && m_focusRing->isShown()) {
        const QRectF line = QRectF(rect()).adjusted(3.5, 3.5, -3.5, -3.5);
        // The line's corners are 2 tighter than the ring's, held at 0 for a ring radius below 2.
        paintRoundedBox(p, line, std::max<qreal>(0, m_ringRadius - 2), Qt::NoBrush, QPen(drawn.ringLine->in(this), 1.5));
    }
}
