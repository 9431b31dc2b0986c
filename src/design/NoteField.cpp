/*
 * Combines a plain-text editor, a placeholder label behind it and a painted rounded box into one
 * field. The editor is transparent, so the box and the placeholder show through it; its text
 * changes switch the placeholder, and an event filter on it records how focus arrived. Geometry is
 * set in place() and colours in applyColors(), which run again when the size, palette or parent
 * changes.
 */
#include "design/NoteField.h"

#include "design/TintedBox.h"
#include "design/TokenLabel.h"


#include <QEvent>
#include <QFocusEvent>
#include <QPainter>
#include <QPlainTextEdit>

namespace {
// The editor keeps clear of the outline and the corners; the rest of the padding is the document's margin, so
// the text scrolls under it.
constexpr int kEditorInset = 4;
constexpr qreal kCorner = 8;
}

NoteField::NoteField(const QString& placeholder, int height, int padding, QWidget* parent)
    : TintedBox(Palette::surface, Palette::border, kCorner, parent), m_editor(new QPlainTextEdit(this)),
      m_placeholder(new TokenLabel(placeholder, Palette::textTertiary.opacity(0.6), Typography::body, this))
{
    setFixedHeight(height);
    m_placeholder->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_placeholder->setWordWrap(true);
    m_placeholder->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_placeholder->setVisible(!placeholder.isEmpty());
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->setFont(Typography::body.font());
    m_editor->setTabChangesFocus(true);
    // Both the editor and its viewport must leave their background unfilled, or they would hide
    // the placeholder.
    m_editor->setAutoFillBackground(false);
    m_editor->viewport()->setAutoFillBackground(false);
    // A padding of 10 is split into 4 of inset and 6 of margin; a padding below 4 gives no margin,
    // and the text still starts 4 in.
    m_editor->document()->setDocumentMargin(std::max(0, padding - kEditorInset));
    m_editor->installEventFilter(this);
    // The placeholder was created after the editor and would otherwise lie on top of it.
    m_editor->raise();
    // With no placeholder text the label stays hidden, even when the note is empty.
    if (!placeholder.isEmpty()) {
        connect(m_editor, &QPlainTextEdit::textChanged, this,
                [this] { m_placeholder->setVisible(m_editor->document()->isEmpty()); });
    }
    applyColors();
}

QString NoteField::text() const
{
    return m_editor->toPlainText();
}

void NoteField::setText(const QString& text)
{
    m_editor->setPlainText(text);
    // setPlainText leaves the caret at the start.
    m_editor->moveCursor(QTextCursor::End);
}

void NoteField::setPlaceholderInset(int horizontal, int vertical)
{
    m_placeholderInset = QMargins(horizontal, vertical, horizontal, vertical);
    place();
}

void NoteField::setTextFont(const FontToken& font)
{
    m_editor->setFont(font.font());
}

bool NoteField::showsPlaceholder() const
{
    // Asks for the label's own hidden flag, so the answer also holds before the field is on
    // screen.
    return !m_placeholder->isHidden();
}

bool NoteField::showsFocusRing() const
{
    return m_keyboardFocus && m_editor->hasFocus();
}

void NoteField::paintEvent(QPaintEvent* event)
{
    TintedBox::paintEvent(event);
    if (!showsFocusRing())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Palette::focusRing.in(this), 2));
    // A 2-point pen drawn 1 point in covers the outer 2 points; the radius shrinks by the same 1,
    // to 7, to stay parallel to the corner.
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), kCorner - 1, kCorner - 1);
}

void NoteField::resizeEvent(QResizeEvent* event)
{
    TintedBox::resizeEvent(event);
    place();
}

void NoteField::place()
{
    m_editor->setGeometry(rect().adjusted(kEditorInset, kEditorInset, -kEditorInset, -kEditorInset));
    m_placeholder->setGeometry(rect().marginsRemoved(m_placeholderInset));
}

void NoteField::changeEvent(QEvent* event)
{
    TintedBox::changeEvent(event);
    // The token colours are resolved against this widget, so the one copied into the editor's
    // palette has to be resolved again.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange)
        applyColors();
}

bool NoteField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_editor && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Only Tab and Backtab count: a click, or focus returning with the window, shows no ring.
        // Losing focus clears the flag.
        m_keyboardFocus = event->type() == QEvent::FocusIn
                          && (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason);
        // The focus change is the editor's, while the ring is painted by this widget, so it needs
        // its own repaint.
        update();
    }
    return TintedBox::eventFilter(watched, event);
}

void NoteField::applyColors()
{
    QPalette pal = m_editor->palette();
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, Palette::textPrimary.in(this));
    m_editor->setPalette(pal);
}
