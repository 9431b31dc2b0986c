/*
 * Shows the uncommitted changes of a folder as a diff, with an optional AI summary above it.
 * loadChanges() fetches the lines and showLines() fills the body, then either starts a summary,
 * offers one, or leaves the area hidden. generateSummary() runs the request and ends in
 * showSummary() or back in the hidden state. Each of these steps goes through setSummaryState(),
 * which alone decides what the summary area displays and keeps it hidden while there is no API
 * key.
 */
#include "sheets/snapshot/WhatChangedSheet.h"

#include "design/StyledButton.h"
#include "design/DiffContentView.h"
#include "design/GuardedTask.h"
#include "design/TermText.h"
#include "git/GitDiff.h"
#include "projects/AppSettings.h"
#include "services/AIService.h"
#include "design/GitTooltip.h"
#include "design/SymbolView.h"
#include "design/TintedBox.h"
#include "design/ProgressSpinner.h"
#include "design/TokenLabel.h"
#include "design/DiffBody.h"
#include "design/DiffSheet.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// The summary wanted for the change text, or nothing when there is no change text. Nothing is sent once the
// sheet that asked is gone.
QCoro::Task<std::optional<QString>> summarize(QPointer<QObject> asker, QString folder, AIProvider provider,
                                              QString apiKey)
{
    // The parameters are taken by value so that the coroutine owns them while it is suspended;
    // references could dangle by the time it resumes.
    const QString changes = co_await GitService::changesForDescription(std::move(folder));
    // `asker` is tested after the wait because the sheet may have been destroyed during it. The
    // empty result makes generateSummary() hide the area.
    if (changes.isEmpty() || !asker)
        co_return std::nullopt;
    co_return co_await AIService::explainChanges(changes, provider, std::move(apiKey));
}

} // namespace

WhatChangedSheet::WhatChangedSheet(const AppContext& context, QString folder, QWidget* parent)
    : DiffSheet({600, 500}, parent), m_context(context), m_folder(std::move(folder))
{
    setObjectName(QStringLiteral("whatChanged"));
    QVBoxLayout* column = this->column();

    m_title = new TermText(Term::whatChanged, m_context.settings);
    m_title->setFont(Typography::title.font());
    m_title->setTextColor(Palette::textPrimary);
    GitTooltip::attach(m_title, QStringLiteral("git diff"),
                       QStringLiteral("Show differences between working tree and last commit"), m_context.hints,
                       m_context.settings);
    m_subtitle = new TermText(Term::changesSinceLastKelve, m_context.settings);
    m_subtitle->setFont(Typography::body.font());
    m_subtitle->setTextColor(Palette::textTertiary);
    addHeader(m_title, {.below = {m_subtitle}, .after = 16});

    // Creates m_summaryArea, which is added to the changes page just below, so it has to run
    // first.
    buildSummaryArea();

    // The summary area and the diff share one page, so the summary belongs to the state that has
    // changes to show. The diff's stretch of 1 gives it the height the summary leaves over.
    auto* changes = new QWidget;
    auto* changesColumn = new QVBoxLayout(changes);
    changesColumn->setContentsMargins(0, 0, 0, 0);
    changesColumn->setSpacing(0);
    changesColumn->addWidget(m_summaryArea);
    auto* diff = new DiffContentView;
    changesColumn->addWidget(diff, 1);

    QLabel* errorText = diffErrorText(Palette::danger);
    addBody(column, new DiffBody(
        loadingChangesState(16),
        centredState(QStringLiteral("exclamationmark.triangle"), 28, Palette::danger, 12, {errorText}), errorText,
        changes, diff,
        centredState(QStringLiteral("checkmark.circle"), 36, Palette::success, 12,
                     {new TokenLabel(QStringLiteral("No changes"), Palette::textTertiary, Typography::headline),
                      new TokenLabel(QStringLiteral("Everything matches your last kelve."),
                                     Palette::textTertiary.opacity(0.7), Typography::caption)}),
        this));

    // Hides the area until showLines() knows whether there is anything to summarize. It touches
    // the box and its pages, so it can't run before buildSummaryArea().
    setSummaryState(SummaryState::nothing);
    if (m_context.settings) {
        // A new key shows or hides the area; no summary is asked for because of it.
        connect(m_context.settings, &AppSettings::apiKeyChanged, this,
                [this] { setSummaryState(m_summaryState); });
    }
}

// The summary area: a button that asks for it, the working line, or the summary.
void WhatChangedSheet::buildSummaryArea()
{
    m_summaryArea = new QWidget;
    m_summaryArea->setObjectName(QStringLiteral("summaryArea"));
    auto* areaLayout = new QVBoxLayout(m_summaryArea);
    areaLayout->setContentsMargins(0, 0, 0, 12);
    // Outlined only when the summary shows.
    m_summaryBox = new TintedBox(Palette::infoSubtle, std::nullopt, 8);
    areaLayout->addWidget(m_summaryBox);
    auto* boxLayout = new QVBoxLayout(m_summaryBox);
    boxLayout->setContentsMargins(14, 10, 14, 10);

    // The three pages sit in one box, and setSummaryState() makes at most one of them visible at a
    // time.
    auto* offered = new QWidget;
    auto* offeredRow = new QHBoxLayout(offered);
    offeredRow->setContentsMargins(0, 0, 0, 0);
    offeredRow->setSpacing(8);
    offeredRow->addWidget(new SymbolView(QStringLiteral("lightbulb.fill"), 12, Palette::info));
    offeredRow->addWidget(new TokenLabel(QStringLiteral("Get a short summary of these changes in plain words."),
                                         Palette::info, Typography::small));
    offeredRow->addStretch();
    m_summarize = new StyledButton(ButtonStyle::smallSecondary, QStringLiteral("Summarize"));
    m_summarize->setObjectName(QStringLiteral("summarize"));
    connect(m_summarize, &QAbstractButton::clicked, this, &WhatChangedSheet::generateSummary);
    offeredRow->addWidget(m_summarize);

    auto* working = new QWidget;
    auto* workingRow = new QHBoxLayout(working);
    workingRow->setContentsMargins(0, 0, 0, 0);
    workingRow->setSpacing(8);
    workingRow->addWidget(new ProgressSpinner(10, Palette::textSecondary));
    workingRow->addWidget(new TokenLabel(QStringLiteral("Summarizing changes..."), Palette::info, Typography::small));
    workingRow->addStretch();

    auto* shown = new QWidget;
    auto* shownColumn = new QVBoxLayout(shown);
    shownColumn->setContentsMargins(0, 0, 0, 0);
    shownColumn->setSpacing(6);
    auto* shownTitle = new QHBoxLayout;
    shownTitle->setSpacing(6);
    shownTitle->addWidget(new SymbolView(QStringLiteral("lightbulb.fill"), 12, Palette::info));
    shownTitle->addWidget(new TokenLabel(QStringLiteral("AI Summary"), Palette::info, Typography::captionSemibold));
    shownTitle->addStretch();
    shownColumn->addLayout(shownTitle);
    m_summaryText = new TokenLabel(QString(), Palette::textSecondary, Typography::body);
    m_summaryText->setObjectName(QStringLiteral("summaryText"));
    m_summaryText->setWordWrap(true);
    shownColumn->addWidget(m_summaryText);

    // The order matters: setSummaryState() matches a page's index plus one against the state's
    // number, so offered, working and shown must be 1, 2 and 3. A state added between them needs
    // its page at the same place here.
    m_summaryPages = {offered, working, shown};
    for (QWidget* page : m_summaryPages)
        boxLayout->addWidget(page);
}

void WhatChangedSheet::loadChanges()
{
    runGuarded(
        this, GitService::workingChanges(m_folder),
        [this](GitService::ChangedLines changes) { showLines(std::move(changes.lines), changes.total); },
        [this](const QString& sentence) { showLoadError(sentence); });
}

void WhatChangedSheet::showLines(QList<DiffLine> lines, qsizetype total)
{
    // Taken before the list is moved into the body; afterwards `lines` can no longer be relied on
    // to tell whether there were any.
    const bool any = !lines.isEmpty();
    body()->showLines(std::move(lines), total);
    // Without lines, settings or a key the summary state is left untouched, so after a first load
    // the area stays hidden.
    if (!any || !m_context.settings || !m_context.settings->hasAPIKey())
        return;
    // Asked for by itself only when descriptions are written automatically; otherwise the user asks.
    if (m_context.settings->commitDescriptionMode() == CommitDescriptionMode::automatic)
        generateSummary();
    else
        setSummaryState(SummaryState::offered);
}

void WhatChangedSheet::showSummary(const QString& summary)
{
    // The text is set before the page is switched, so the summary page never appears with an older
    // text.
    m_summaryText->setText(summary);
    setSummaryState(SummaryState::shown);
}

void WhatChangedSheet::generateSummary()
{
    // Tested here as well as in showLines(), because the Summarize button calls this directly and
    // the key may have changed since the lines were loaded.
    if (!m_context.settings || !m_context.settings->hasAPIKey())
        return;
    // Switching to the working page also takes the Summarize button off display, so it can't be
    // clicked again during the request.
    setSummaryState(SummaryState::working);
    // Provider and key are read now and handed over, so changing the settings later doesn't affect
    // a request already running. `this` is passed twice: to runGuarded(), and to summarize() as
    // the pointer it tests before sending.
    runGuarded(
        this, summarize(this, m_folder, m_context.settings->aiProvider(), m_context.settings->apiKey()),
        [this](std::optional<QString> summary) {
            // No summary means there was no change text. A failed request ends in the same hidden
            // state, and its sentence isn't shown, so the diff stays usable without it.
            if (summary)
                showSummary(*summary);
            else
                setSummaryState(SummaryState::nothing);
        },
        [this](const QString&) { setSummaryState(SummaryState::nothing); });
}

// The state is stored even when a missing key hides the area, so the apiKeyChanged handler can
// apply it again. With `offered` stored, removing the key hides the area and adding one brings the
// offer back.
void WhatChangedSheet::setSummaryState(SummaryState state)
{
    m_summaryState = state;
    const bool visible = state != SummaryState::nothing && m_context.settings && m_context.settings->hasAPIKey();
    m_summaryArea->setVisible(visible);
    // For `working`, number 2, the page at index 1 is shown and the other two are hidden.
    for (qsizetype i = 0; i < m_summaryPages.size(); ++i)
        m_summaryPages[i]->setVisible(int(state) == i + 1);
    m_summaryBox->setStroke(state == SummaryState::shown ? std::optional(Palette::info.opacity(0.15)) : std::nullopt);
    // The working and offered lines are padded 10 points above and below, the summary 14.
    const int vertical = state == SummaryState::shown ? 14 : 10;
    // Replaces the margins given in buildSummaryArea() on each change of state, so the box returns
    // to 10 when a shown summary gives way to another state.
    m_summaryBox->layout()->setContentsMargins(14, vertical, 14, vertical);
}
