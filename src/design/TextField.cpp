#include "design/TextField.h"

#include "design/TintedBox.h"
#include "design/Typography.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>

TextField::TextField(const QString& placeholder, AdaptiveColor fill, QMargins insets, QWidget* parent)
    : TintedBox(fill, Palette::border, 8, parent), m_edit(new QLineEdit(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(insets);
    layout->addWidget(m_edit);
    m_edit->setFrame(false);
    m_edit->setPlaceholderText(placeholder);
    m_edit->setAccessibleName(placeholder);
    m_edit->setFont(Typography::body.font());
    m_edit->setTextMargins(0, 0, 0, 0);
    m_edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_edit->installEventFilter(this);
    setFocusProxy(m_edit);
    applyColors();
}

QString TextField::text() const
{
    return m_edit->text();
}

void TextField::setText(const QString& text)
{
    if (m_edit->text() != text)
        m_edit->setText(text);
}

bool TextField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        setStroke(event->type() == QEvent::FocusIn ? Palette::accent : Palette::border);
    return TintedBox::eventFilter(watched, event);
}

void TextField::changeEvent(QEvent* event)
{
    TintedBox::changeEvent(event);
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
