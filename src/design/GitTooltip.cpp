/*
 * Ties a control to its git term through an event filter that is also the control's child. Pointer
 * events publish to or clear the shared HintState, while tooltip events may show the term
 * directly, depending on the naming style. The m_wrote flag records that this mark has published,
 * and setTexts() and clear() leave the state alone without it.
 */
#include "design/GitTooltip.h"

#include "design/GitHintRow.h"
#include "design/HintState.h"
#include "design/Palette.h"
#include "design/PlainText.h"
#include "design/TermText.h"
#include "projects/AppSettings.h"
#include <QAbstractButton>
#include <QEvent>
#include <QHelpEvent>
#include <QToolTip>
#include <QPainter>

GitTooltip* GitTooltip::attach(QWidget* control, const QString& gitTerm, const QString& description,
                               HintState* hints, AppSettings* settings)
{
    return new GitTooltip(control, gitTerm, description, hints, settings);
}

void GitTooltip::setTexts(const QString& gitTerm, const QString& description)
{
    m_gitTerm = gitTerm;
    m_description = description;
    // Keeps the property in step with m_gitTerm, as the constructor first set it.
    parent()->setProperty("gitTerm", gitTerm);
    if (m_wrote && m_hints) {
        m_hints->setGitTerm(m_gitTerm);
        m_hints->setDescription(m_description);
    }
}

void GitTooltip::clear()
{
    // A mark that published nothing must not wipe another control's hint. The state can also be
    // gone already, in which case the QPointer is null.
    if (!m_wrote || !m_hints)
        return;
    m_wrote = false;
    m_hints->setGitTerm(std::nullopt);
    m_hints->setDescription(std::nullopt);
}

QString GitTooltip::hoverText(const QWidget* control)
{
    if (!control->toolTip().isEmpty())
        return control->toolTip();
    const auto* mark = control->findChild<GitTooltip*>(QString(), Qt::FindDirectChildrenOnly);
    // The term stands in as a tooltip only for buttons in the vimbo style, and not when a TermText
    // sits anywhere inside the button.
    if (!mark || !mark->m_settings || mark->m_settings->namingStyle() != NamingStyle::vimbo
        || !qobject_cast<const QAbstractButton*>(control) || control->findChild<TermText*>())
        return QString();
    return mark->m_gitTerm;
}

bool GitTooltip::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ToolTip && watched->isWidgetType()) {
        auto* control = static_cast<QWidget*>(watched);
        const QString text = control->toolTip().isEmpty() ? hoverText(control) : QString();
        if (!text.isEmpty()) {
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), plainToolTip(text), control);
            // Stops the event here, so the widget does not handle the same tooltip request again.
            return true;
        }
    }
    if ((event->type() == QEvent::Enter || event->type() == QEvent::Leave) && m_hints && m_settings &&
        m_settings->namingStyle() != NamingStyle::vimbo) {
        if (event->type() == QEvent::Enter) {
            m_hints->setGitTerm(m_gitTerm);
            m_hints->setDescription(m_description);
            m_wrote = true;
        } else {
            // Lets clear() through even when no Enter was published by this mark.
            m_wrote = true;
            clear();
        }
    }
    return QObject::eventFilter(watched, event);
}

GitTooltip::GitTooltip(QWidget* control, const QString& gitTerm, const QString& description, HintState* hints,
                       AppSettings* settings)
    : QObject(control), m_gitTerm(gitTerm), m_description(description), m_hints(hints), m_settings(settings)
{
    control->installEventFilter(this);
    control->setProperty("gitTerm", gitTerm);
}

// Goes with its control: one that goes away under the pointer leaves no hint behind.
GitTooltip::~GitTooltip() { clear(); }
