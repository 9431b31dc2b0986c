/*
 * Shows or hides a card asking for feedback, driven by two values in AppSettings: the snapshot
 * count and the flag that the prompt was seen. The constructor builds the card, connects both
 * change signals to follow and calls it once; follow asks isDue and sets the visibility. Both
 * buttons go through dismiss, which only sets the flag and leaves the hiding to follow.
 */
#include "sheets/snapshot/FeedbackPrompt.h"

#include "design/StyledButton.h"
#include "design/PlainButton.h"
#include "design/SheetFrame.h"
#include "design/SheetParts.h"
#include "projects/AppSettings.h"
#include "services/FeedbackMail.h"
#include "design/SymbolView.h"
#include "design/TintedBox.h"
#include "design/TokenLabel.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

const QString FeedbackPrompt::mailSubject = QStringLiteral("VimboKelve Beta Feedback");

FeedbackPrompt::FeedbackPrompt(AppSettings* settings, QWidget* parent) : QWidget(parent), m_settings(settings)
{
    setObjectName(QStringLiteral("feedbackPrompt"));
    auto* outer = new QVBoxLayout(this);
    // The gap of 12 below the card belongs to this widget, so it disappears along with the card.
    outer->setContentsMargins(0, 0, 0, 12);
    outer->setSpacing(0);

    auto* card = new TintedBox(Palette::surface, std::nullopt, 8);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);

    auto* title = new QHBoxLayout;
    title->setSpacing(8);
    title->addWidget(new SymbolView(QStringLiteral("bubble.left.fill"), 14, Palette::info), 0, Qt::AlignVCenter);
    title->addWidget(wrappingText(QStringLiteral("How's VimboKelve working for you?"), Palette::textPrimary,
                                  Typography::bodySemibold),
                     1, Qt::AlignVCenter);
    column->addLayout(title);
    column->addWidget(wrappingText(
        QStringLiteral("We'd love to hear your thoughts — what's working, what's confusing, what's missing."),
        Palette::textTertiary, Typography::caption));

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    auto* send = new StyledButton(ButtonStyle::smallSecondary, QStringLiteral("Send Feedback"));
    send->setObjectName(QStringLiteral("sendFeedback"));
    send->setSymbol(QStringLiteral("envelope"));
    connect(send, &QAbstractButton::clicked, this, &FeedbackPrompt::sendFeedback);
    buttons->addWidget(send, 0, Qt::AlignVCenter);
    auto* later = new PlainButton(QStringLiteral("Maybe later"), Typography::caption, Palette::textTertiary);
    later->setObjectName(QStringLiteral("maybeLater"));
    connect(later, &QAbstractButton::clicked, this, &FeedbackPrompt::dismiss);
    buttons->addWidget(later, 0, Qt::AlignVCenter);
    buttons->addStretch(1);
    column->addLayout(buttons);
    outer->addWidget(card);

    if (settings) {
        connect(settings, &AppSettings::totalKelveCountChanged, this, &FeedbackPrompt::follow);
        connect(settings, &AppSettings::hasSeenFeedbackPromptChanged, this, &FeedbackPrompt::follow);
    }
    // The signals only report later changes, so the state at construction has to be applied by
    // hand.
    follow();
}

bool FeedbackPrompt::isDue(const AppSettings& settings)
{
    // An exact match, not a minimum: at 3 the card isn't due yet, and at 5 it is no longer due
    // even if it was left unanswered.
    return settings.totalKelveCount() == 4 && !settings.hasSeenFeedbackPrompt();
}

void FeedbackPrompt::follow()
{
    // Settings that are missing or already destroyed count as not due, which hides the card.
    const bool due = m_settings && isDue(*m_settings);
    if (!due)
        hide();
    else if (!isWindow()) // never shown as a window of its own before it has a place
        show();
}

void FeedbackPrompt::sendFeedback()
{
    // The answer is saved before the mail is opened, so it stands whatever becomes of the message.
    dismiss();
    FeedbackMail::open(mailSubject);
}

void FeedbackPrompt::dismiss()
{
    if (!m_settings)
        return;
    m_settings->setHasSeenFeedbackPrompt(true);
}
