/*
 * Switches between four pages of a stacked widget, which stand in the same order as the State
 * enum, so the current page index is itself the state and no separate field is kept.
 */
#include "design/DiffBody.h"

#include "design/StyledButton.h"
#include "design/DiffContentView.h"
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

void DiffBody::showLines(QList<DiffLine> lines, qsizetype total)
{
    // Read before the list is moved into the view, since a moved-from list says nothing about what
    // it held.
    const bool none = lines.isEmpty();
    m_diff->setLines(std::move(lines), total);
    setCurrentIndex(int(none ? State::empty : State::changes));
}

void DiffBody::showError(const QString& sentence)
{
    m_errorText->setText(sentence);
    setCurrentIndex(int(State::error));
}

QString DiffBody::errorText() const
{
    return m_errorText->text();
}

DiffBody::DiffBody(QWidget* loading, QWidget* error, QLabel* errorText, QWidget* changes, DiffContentView* diff,
                   QWidget* empty, QWidget* parent)
    : QStackedWidget(parent), m_errorText(errorText), m_diff(diff)
{
    setObjectName(QStringLiteral("body"));
    // This order must match State: both setCurrentIndex() and state() cast between the enum and
    // the page index.
    for (QWidget* page : {loading, error, changes, empty})
        addWidget(page);
    setCurrentIndex(int(State::loading));
}
