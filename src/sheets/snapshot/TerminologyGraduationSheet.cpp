/*
 * Offers the next naming level and records the answer in the settings. The static text functions
 * turn a level into wording, and refresh() applies them when the sheet is built and again when the
 * level or the count changes. Accepting goes through acceptNudge(); "Not yet" and reject() both go
 * through declineNudge(), so a dismissal is recorded too. The settings and events pointers may be
 * null, in which case the steps that need them are skipped.
 */
#include "sheets/snapshot/TerminologyGraduationSheet.h"

#include "design/StyledButton.h"
#include "design/SheetParts.h"
#include "projects/AppEvents.h"
#include "projects/AppSettings.h"
#include "design/SymbolView.h"
#include "design/TintedBox.h"
#include "design/TokenLabel.h"

#include <QTimer>
#include <QVBoxLayout>

namespace {

// The nudge on display at `level`: the first one (towards both) at the friendly level, the second otherwise.
bool isFirstNudge(NamingStyle level)
{
    return level == NamingStyle::vimbo;
}

} // namespace

const QString TerminologyGraduationSheet::subtitle = QStringLiteral("You're getting the hang of version control.");

QString TerminologyGraduationSheet::titleText(qint64 totalKelveCount)
{
    return QStringLiteral("You've kelved %1 times!").arg(totalKelveCount);
}

QString TerminologyGraduationSheet::explainerText(NamingStyle level)
{
    if (isFirstNudge(level))
        return QStringLiteral("Ready to start learning the real Git terms? We'll show them alongside the ones you "
                              "already know, like \"Kelve it (commit)\", so you pick them up naturally.");
    return QStringLiteral("You've been using both sets of terms for a while now. Ready to go full Git? You'll see "
                          "standard terminology like \"Commit\", \"Diff\", and \"Branch\", the same words used by "
                          "developers everywhere.");
}

// The friendly level gives "VimboKelve + Git", so showMeText() makes the button read "Show me
// VimboKelve + Git terms". For other levels it reads "Show me Git terms".
QString TerminologyGraduationSheet::nextLevelName(NamingStyle level)
{
    return isFirstNudge(level) ? QStringLiteral("VimboKelve + Git") : QStringLiteral("Git");
}

QString TerminologyGraduationSheet::showMeText(NamingStyle level)
{
    return QStringLiteral("Show me ") + nextLevelName(level) + QStringLiteral(" terms");
}

TerminologyGraduationSheet::TerminologyGraduationSheet(AppSettings* settings, AppEvents* events, QWidget* parent)
    : SheetFrame(QSize(sheetWidth, sheetHeight), parent), m_settings(settings), m_events(events)
{
    setObjectName(QStringLiteral("graduationNudge"));
    QVBoxLayout* stack = column();
    // This stretch and the one after the explainer share the spare height, which centres the badge
    // and texts above the buttons.
    stack->addStretch(1);

    auto* badge = new TintedBox(Palette::infoSubtle, std::nullopt, 20);
    badge->setFixedSize(80, 80);
    auto* badgeLayout = new QVBoxLayout(badge);
    badgeLayout->setContentsMargins(0, 0, 0, 0);
    badgeLayout->addWidget(new SymbolView(QStringLiteral("trophy.fill"), 36, Palette::info), 0, Qt::AlignCenter);
    stack->addWidget(badge, 0, Qt::AlignHCenter);
    stack->addSpacing(20);

    // Title, explainer and main button start empty; refresh() fills them at the end of the
    // constructor.
    m_title = wrappingText(QString(), Palette::textPrimary, Typography::title);
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    stack->addWidget(m_title);
    stack->addSpacing(6);
    auto* sub = wrappingText(subtitle, Palette::textSecondary, Typography::body);
    sub->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    stack->addWidget(sub);
    stack->addSpacing(20);
    m_explainer = wrappingText(QString(), Palette::textSecondary, Typography::label);
    m_explainer->setObjectName(QStringLiteral("explainer"));
    m_explainer->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_explainer->setExtraLineSpacing(3);
    stack->addWidget(m_explainer);
    stack->addStretch(1);

    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(10);
    m_showMe = new StyledButton(ButtonStyle::primary, QString());
    m_showMe->setObjectName(QStringLiteral("showMe"));
    m_showMe->setSymbol(QStringLiteral("arrow.up.circle.fill"));
    m_showMe->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_showMe, &QAbstractButton::clicked, this, &TerminologyGraduationSheet::acceptNudge);
    buttons->addWidget(m_showMe);
    auto* notYet = new StyledButton(ButtonStyle::secondary, QStringLiteral("Not yet"));
    notYet->setObjectName(QStringLiteral("notYet"));
    notYet->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(notYet, &QAbstractButton::clicked, this, &TerminologyGraduationSheet::declineNudge);
    buttons->addWidget(notYet);
    stack->addLayout(buttons);
    setDefaultButton(m_showMe);

    // A level changed elsewhere while the sheet is open switches it to the other nudge's texts.
    if (settings) {
        connect(settings, &AppSettings::namingStyleChanged, this, &TerminologyGraduationSheet::refresh);
        connect(settings, &AppSettings::totalKelveCountChanged, this, &TerminologyGraduationSheet::refresh);
    }
    // Must come after the labels and the button exist, since refresh() writes to them unchecked.
    refresh();
}

// Without settings it falls back to the friendly level and a count of 0.
void TerminologyGraduationSheet::refresh()
{
    const NamingStyle level = m_settings ? m_settings->namingStyle() : NamingStyle::vimbo;
    m_title->setText(titleText(m_settings ? m_settings->totalKelveCount() : 0));
    m_explainer->setText(explainerText(level));
    m_showMe->setText(showMeText(level));
}

// Uses m_settings without a null check, so callers test it first, as markSeen() and acceptNudge()
// do.
void TerminologyGraduationSheet::recordAnswer(bool firstNudge)
{
    if (firstNudge)
        m_settings->setHasSeenGraduationNudge(true);
    else
        m_settings->setHasSeenGitGraduationNudge(true);
}

void TerminologyGraduationSheet::markSeen()
{
    if (m_settings)
        recordAnswer(isFirstNudge(m_settings->namingStyle()));
}

void TerminologyGraduationSheet::acceptNudge()
{
    if (m_settings) {
        // Read before the level changes. From the friendly level `first` is true; asked again
        // after setNamingStyle() has moved on to both, isFirstNudge() would say false and the
        // second nudge would be marked as seen instead.
        const bool first = isFirstNudge(m_settings->namingStyle());
        // With no next style the level stays as it is, but the answer is still recorded.
        if (const std::optional<NamingStyle> next = m_settings->nextGraduationStyle())
            m_settings->setNamingStyle(*next);
        recordAnswer(first); // the nudge that was on display, whatever the level is now
    }
    QDialog::accept();
    // The timer is tied to `events` and the lambda doesn't capture the sheet, so the signal can go
    // out after the sheet is gone, and is dropped if `events` is destroyed during the 300 ms.
    if (AppEvents* events = m_events)
        QTimer::singleShot(settingsDelayMs, events, [events] { Q_EMIT events->navigateToSettings({}); });
}

void TerminologyGraduationSheet::declineNudge()
{
    markSeen();
    // Calls the base version by name: a plain reject() would reach the override below, which calls
    // back here without end.
    QDialog::reject();
}

// QDialog by default sends Escape here, so that key counts as "Not yet" rather than leaving the
// nudge unanswered.
void TerminologyGraduationSheet::reject()
{
    declineNudge();
}
