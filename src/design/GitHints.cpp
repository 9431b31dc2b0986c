/*
 * Carries the hint of the control under the pointer to a strip that fades it in and out. A
 * GitTooltip filters its control's events and, outside the vimbo naming style, writes the term and
 * description into a shared HintState on Enter and empties it on Leave. HintState signals real
 * changes only, and HintBar answers each signal by reading the state back, copying what it has to
 * draw and animating its presence towards 1 or 0. The term is written before the description, both
 * when a hint is set and when it is cleared.
 */
#include "design/GitHints.h"

#include "design/GitHintRow.h"
#include "design/Motion.h"
#include "design/Palette.h"
#include "design/PlainText.h"
#include "design/TermText.h"
#include "projects/AppSettings.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHelpEvent>
#include <QToolTip>
#include <QPainter>

namespace {
constexpr int kBarHeight = 28;
constexpr int kBarPadX = 16;
constexpr int kSymbolSize = 10;
constexpr qreal kShift = 2;
constexpr MotionToken kHintMotion{MotionToken::Kind::easeInOut, 0.15};
}

void HintState::setGitTerm(const std::optional<QString>& value)
{
    // An absent term and an empty one compare as different, so going from one to the other still
    // signals.
    if (value == m_gitTerm)
        return;
    // Stored before the signal, because HintBar reads the value back through gitTerm() while the
    // signal is being delivered.
    m_gitTerm = value;
    Q_EMIT gitTermChanged();
}

void HintState::setDescription(const std::optional<QString>& value)
{
    if (value == m_description)
        return;
    m_description = value;
    Q_EMIT descriptionChanged();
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

GitTooltip* GitTooltip::attach(QWidget* control, const QString& gitTerm, const QString& description,
                               HintState* hints, AppSettings* settings)
{
    return new GitTooltip(control, gitTerm, description, hints, settings);
}

void GitTooltip::setTexts(const QString& gitTerm, const QString& description)
{
    m_gitTerm = gitTerm;
    m_description = description;
    parent()->setProperty("gitTerm", gitTerm);
    // Only a mark whose hint is in the state republishes; otherwise relabelling a button elsewhere
    // would replace the hint of the hovered one.
    if (m_wrote && m_hints) {
        m_hints->setGitTerm(m_gitTerm);
        m_hints->setDescription(m_description);
    }
}

void GitTooltip::clear()
{
    if (!m_wrote || !m_hints)
        return;
    m_wrote = false;
    // The term goes first: HintBar then starts fading and ignores the description signal that
    // follows. The other way round, the note would vanish from the row before the fade began.
    m_hints->setGitTerm(std::nullopt);
    m_hints->setDescription(std::nullopt);
}

QString GitTooltip::hoverText(const QWidget* control)
{
    if (!control->toolTip().isEmpty())
        return control->toolTip();
    // The mark is a direct child of its control, so marks on nested controls are not picked up.
    const auto* mark = control->findChild<GitTooltip*>(QString(), Qt::FindDirectChildrenOnly);
    if (!mark || !mark->m_settings || mark->m_settings->namingStyle() != NamingStyle::vimbo
        || !qobject_cast<const QAbstractButton*>(control) || control->findChild<TermText*>())
        return QString();
    return mark->m_gitTerm;
}

bool GitTooltip::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ToolTip && watched->isWidgetType()) {
        auto* control = static_cast<QWidget*>(watched);
        // A control with a tooltip of its own gives empty text here, and the event goes on to the
        // widget's normal handling.
        const QString text = control->toolTip().isEmpty() ? hoverText(control) : QString();
        if (!text.isEmpty()) {
            QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), plainToolTip(text), control);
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
            // Set even if the matching Enter wrote nothing, for instance under another naming
            // style, so that clear() does not return early.
            m_wrote = true;
            clear();
        }
    }
    return QObject::eventFilter(watched, event);
}

HintBar::HintBar(HintState* hints, QWidget* parent)
    : QWidget(parent), m_hints(hints), m_presence(new MotionValue(0, [this] { update(); }, this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(kBarHeight);
    if (hints) {
        connect(hints, &HintState::gitTermChanged, this, &HintBar::hintsChanged);
        connect(hints, &HintState::descriptionChanged, this, &HintBar::hintsChanged);
    }
    // Picks up a hint that was already in the state before the signals were connected.
    hintsChanged();
}

qreal HintBar::presence() const { return m_presence->value(); }

QSize HintBar::sizeHint() const { return {400, kBarHeight}; }

void HintBar::hintsChanged()
{
    const std::optional<QString> term = m_hints ? m_hints->gitTerm() : std::nullopt;
    if (term) {
        m_shownTerm = *term;
        m_shownDescription = m_hints->description().value_or(QString());
        m_presence->animateTo(1, kHintMotion);
    } else {
        // The last hint stays drawn while it fades out.
        m_presence->animateTo(0, kHintMotion);
    }
    update();
}

void HintBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Palette::surface.in(this));
    p.fillRect(QRect(0, 0, width(), 1), Palette::divider.in(this));
    const qreal presence = m_presence->value();
    if (presence <= 0 || m_shownTerm.isEmpty())
        return;
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(presence);
    const qreal shift = Motion::reduceMotion() ? 0 : (1 - presence) * kShift;
    // The divider takes the top pixel, so the row is centred in the 27 below it: (28 + 1) / 2 =
    // 14.5. At presence 0.5 the shift adds 1, and the row rises into place as it appears.
    const qreal midY = (height() + 1) / 2.0 + shift;
    GitHintRow{m_shownTerm, m_shownDescription, kSymbolSize, Palette::textTertiary}.paint(p, this, kBarPadX, midY);
}
