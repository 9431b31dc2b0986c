/*
 * Wraps a frameless, transparent QLineEdit in a TintedBox, so the box draws the background and
 * outline and the line edit only the text. The constructor builds the row from the Look: optional
 * symbol, text, then whatever addTrailing() appends. An event filter on the line edit turns its
 * focus changes into setStroke() calls on the box. Colours are resolved into the line edit's
 * palette by applyColors(), which has to run again whenever this widget's palette changes.
 */
#include "design/TextField.h"

#include "design/SymbolView.h"
#include "design/TokenLabel.h"
#include "design/Typography.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>

TextField::TextField(const QString& placeholder, const Look& look, QWidget* parent)
    : TintedBox(look.fill, look.stroke, look.radius, parent), m_edit(new QLineEdit(this)), m_row(new QHBoxLayout(this)),
      m_stroke(look.stroke), m_focusStroke(look.focusStroke)
{
    m_row->setContentsMargins(look.insets);
    m_row->setSpacing(look.spacing);
    if (!look.symbol.isEmpty())
        m_row->addWidget(new SymbolView(look.symbol, look.symbolSize, look.symbolTint, this));
    m_edit->setFrame(false);
    // The accessible name is set in both placeholder modes, since with placeholderAtEdge the line
    // edit has no placeholder text of its own.
    m_edit->setAccessibleName(placeholder);
    m_edit->setFont(look.font.font());
    m_edit->setTextMargins(0, 0, 0, 0);
    m_edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    // Has to follow setFont(), as the height comes from the font's metrics: a font 16 high gives a
    // line edit of 18.
    if (look.tight)
        m_edit->setFixedHeight(m_edit->fontMetrics().height() + 2);
    if (look.placeholderAtEdge) {
        m_placeholder = new TokenLabel(placeholder, Palette::textTertiary, look.font, this);
        auto* stack = new QGridLayout;
        stack->setContentsMargins(0, 0, 0, 0);
        // Label and line edit share one grid cell and so overlap. The line edit is raised to
        // receive the clicks, and its transparent base lets the label show through.
        stack->addWidget(m_placeholder, 0, 0);
        stack->addWidget(m_edit, 0, 0);
        m_edit->raise();
        m_row->addLayout(stack, 1);
        connect(m_edit, &QLineEdit::textChanged, this,
                [this](const QString& text) { m_placeholder->setVisible(text.isEmpty()); });
    } else {
        m_edit->setPlaceholderText(placeholder);
        m_row->addWidget(m_edit, 1);
    }
    // Focus events go to the line edit, not to this widget, so they have to be watched from here.
    m_edit->installEventFilter(this);
    // Giving the field the focus puts it in the line edit.
    setFocusProxy(m_edit);
    applyColors();
}

TextField::TextField(const QString& placeholder, AdaptiveColor fill, QMargins insets, QWidget* parent)
    : TextField(placeholder, Look{.fill = fill, .insets = insets}, parent)
{
}

QString TextField::text() const
{
    return m_edit->text();
}

void TextField::setText(const QString& text)
{
    // An equal text is skipped because QLineEdit::setText() would also clear the selection and the
    // undo history.
    if (m_edit->text() != text)
        m_edit->setText(text);
}

void TextField::addTrailing(QWidget* part)
{
    // Parts stand in the order they are added; the text has the row's stretch and takes the width
    // they leave.
    m_row->addWidget(part);
}

bool TextField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        setStroke(event->type() == QEvent::FocusIn && m_focusStroke ? m_focusStroke : m_stroke);
    // The event is only observed: passing it on lets the line edit handle its focus as usual.
    return TintedBox::eventFilter(watched, event);
}

void TextField::changeEvent(QEvent* event)
{
    TintedBox::changeEvent(event);
    // applyColors() changes the line edit's palette, not this widget's, so it does not bring this
    // event back here.
    if (event->type() == QEvent::PaletteChange)
        applyColors();
}

void TextField::applyColors()
{
    QPalette pal = m_edit->palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, Palette::textPrimary.in(this));
    pal.setColor(QPalette::PlaceholderText, Palette::textTertiary.in(this));
    m_edit->setPalette(pal);
}
