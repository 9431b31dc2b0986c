/*
 * Sets a label's text from the settings' naming style, once on construction and again on each
 * change signal; settings must not be null.
 */
#include "design/TermLabel.h"

#include "design/TokenLabel.h"
#include "design/StyledButton.h"
#include "design/PlainText.h"
#include "projects/AppSettings.h"
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <QVBoxLayout>
#include <cmath>
#include <utility>

TermLabel::TermLabel(Term term, AppSettings* settings, AdaptiveColor color, const FontToken& font, QWidget* parent)
    : TokenLabel(::text(term, settings->namingStyle()), color, font, parent)
{
    // With the label as context object, the connection ends when the label is destroyed.
    connect(settings, &AppSettings::namingStyleChanged, this,
            [this, term, settings] { setText(::text(term, settings->namingStyle())); });
}
