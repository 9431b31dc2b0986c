#include "design/ErrorLine.h"

#include "design/SymbolView.h"
#include "design/TokenLabel.h"
#include "design/StyledButton.h"
#include "design/PlainText.h"
#include "projects/AppSettings.h"
#include "design/SheetFrame.h"
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <QVBoxLayout>
#include <cmath>
#include <utility>

void ErrorLine::setHint(const std::optional<QString>& hint)
{
    m_hint->setText(hint.value_or(QString()));
    m_hint->setVisible(hint.has_value());
    resized();
}

void ErrorLine::setMessage(const std::optional<QString>& message)
{
    setText(message.value_or(QString()));
    setVisible(message.has_value());
}

void ErrorLine::setText(const QString& text)
{
    m_text->setText(text);
    resized();
}

void ErrorLine::resized()
{
    // The sentence sits in a nested row, which its label's change doesn't reach: a sheet that measures its content
    // right away gets the new height.
    for (QLayout* nested : layout()->findChildren<QLayout*>())
        nested->invalidate();
    layout()->invalidate();
    updateGeometry();
}

QString ErrorLine::text() const
{
    return m_text->text();
}

ErrorLine::ErrorLine(const Look& look, QWidget* parent)
    : QWidget(parent),
      m_text(wrappingText(QString(), look.textColor, look.font)),
      m_hint(wrappingText(QString(), Palette::textTertiary, Typography::caption))
{
    m_text->setObjectName(QStringLiteral("errorText"));
    m_hint->setObjectName(QStringLiteral("errorHint"));
    m_hint->hide();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    QHBoxLayout* row = firstLineRow(new SymbolView(look.symbol, look.symbolSize, look.symbolColor), m_text, look.spacing);
    column->addLayout(row);
    auto* hintRow = new QHBoxLayout;
    hintRow->setContentsMargins(0, 0, 0, 0);
    hintRow->addWidget(m_hint);
    column->addLayout(hintRow);
    if (look.centred) {
        // As wide as the sentence, between two stretches; the hint centred beneath it.
        m_text->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        row->setStretchFactor(m_text, 0);
        row->insertStretch(0, 1);
        row->addStretch(1);
        m_hint->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    } else {
        hintRow->setContentsMargins(look.symbolSize + look.spacing, 0, 0, 0); // in line with the sentence
    }
}
