/*
 * Places the diff body and the button row in a subclass's column and starts the load on the first
 * show. addBody() has to run before the sheet is shown or reports an error, since both use the
 * stored body.
 */
#include "design/DiffSheet.h"

#include "design/DiffBody.h"
#include "design/StyledButton.h"
#include "design/PlainText.h"
#include "projects/AppSettings.h"
#include "design/SheetParts.h"
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
#include <QVBoxLayout>
#include <cmath>
#include <utility>

void DiffSheet::addBody(QVBoxLayout* column, DiffBody* body)
{
    m_body = body;
    column->addWidget(m_body, 1);
    column->addSpacing(16);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(doneButton(this));
    column->addLayout(buttons);
}

void DiffSheet::showLoadError(const QString& sentence)
{
    m_body->showError(QStringLiteral("Couldn’t load the changes. ") + sentence);
}

void DiffSheet::showEvent(QShowEvent* event)
{
    SheetFrame::showEvent(event);
    // The flag is set even when the body is already filled, so a later show doesn't load either.
    if (!std::exchange(m_started, true) && m_body->state() == DiffBody::State::loading)
        loadChanges();
}


