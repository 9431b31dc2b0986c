/*
 * Stores the term and description independently and signals each one only when its value differs,
 * so writing the same hint twice causes no repaint.
 */
#include "design/HintState.h"

#include "design/GitHintRow.h"
#include "design/Palette.h"
#include "design/PlainText.h"
#include "projects/AppSettings.h"
#include <QAbstractButton>
#include <QEvent>
#include <QHelpEvent>
#include <QToolTip>
#include <QPainter>

void HintState::setGitTerm(const std::optional<QString>& value)
{
    if (value == m_gitTerm)
        return;
    m_gitTerm = value;
    Q_EMIT gitTermChanged();
}

void HintState::setDescription(const std::optional<QString>& value)
{
    if (value == m_description)
        return;
    // Assigned before the signal so that listeners reading it back get the new value.
    m_description = value;
    Q_EMIT descriptionChanged();
}


