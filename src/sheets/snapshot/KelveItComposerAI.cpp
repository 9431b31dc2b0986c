/*
 * Asks the AI provider for a note describing the changed files and shows how the request stands. A
 * click goes through generateDescription to describe, which remembers the current note, marks the
 * request as running and hands a coroutine to runGuarded. The coroutine gathers the text of the
 * changes and sends it off; its ending stores a description or an error sentence and clears the
 * running mark. refreshAISection turns that state into the progress row, error line and button, so
 * buildAISection must have made the widgets first.
 */
#include "sheets/snapshot/KelveItComposer.h"

#include "design/ErrorLine.h"
#include "design/GuardedTask.h"
#include "design/PlainButton.h"
#include "design/ProgressSpinner.h"
#include "design/SheetParts.h"
#include "design/TokenLabel.h"
#include "git/GitDiff.h"
#include "git/GitTidy.h"
#include "monitoring/FolderWatcher.h"
#include "projects/AppSettings.h"
#include "services/AIService.h"
#include "sheets/snapshot/KelveItParts.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QVBoxLayout>

// The note written by the AI provider: the "Generate with AI" button, the progress row and the failure.

using KelveItParts::bare;

namespace {

// Picked by m_aiPhaseIndex modulo the list's size, so the list may grow or shrink but must not
// become empty.
const QStringList aiProgressCaptions{
    QStringLiteral("Reading your changes…"),    QStringLiteral("Figuring out what’s different…"),
    QStringLiteral("Writing a summary…"),       QStringLiteral("Picking the right words…"),
    QStringLiteral("Almost there…"),            QStringLiteral("Polishing the message…"),
};

// The AI provider's description of the changes in `folder` but the `withheld` files; empty when nothing is left
// to describe.
QCoro::Task<QString> describeChanges(QString folder, QSet<QString> withheld, AIProvider provider, QString apiKey)
{
    // The parameters are held by value because the coroutine outlives the call that starts it;
    // references could dangle after a co_await.
    const QString changes = co_await GitService::changesForDescription(folder, withheld);
    if (changes.isEmpty())
        co_return QString();
    const QString description = co_await AIService::generateCommitDescription(changes, provider, apiKey);
    // The empty return above means nothing was left to send and is no error; a blank answer from
    // the provider, spaces included, is one.
    if (description.trimmed().isEmpty())
        throw AIError::invalidResponse();
    co_return description;
}

} // namespace

void KelveItComposer::buildAISection(QVBoxLayout* column)
{
    // AI status: progress row or error line
    m_aiStatus = new QWidget;
    auto* statusLayout = new QVBoxLayout(m_aiStatus);
    // The gap of 8 below belongs to the holder, so it disappears together with the holder.
    statusLayout->setContentsMargins(0, 0, 0, 8);
    m_aiProgress = new QWidget;
    auto* progressRow = bare<QHBoxLayout>(m_aiProgress, 6);
    progressRow->addWidget(new ProgressSpinner(12, Palette::info));
    m_aiCaption = wrappingText(aiProgressCaptions.first(), Palette::info, Typography::small);
    progressRow->addWidget(m_aiCaption, 1);
    statusLayout->addWidget(m_aiProgress);
    m_aiErrorLine = new ErrorLine({.symbol = QStringLiteral("exclamationmark.circle"),
                                   .symbolSize = 10,
                                   .font = Typography::small,
                                   .spacing = 6,
                                   .textColor = Palette::danger.opacity(0.8)});
    statusLayout->addWidget(m_aiErrorLine);
    column->addWidget(m_aiStatus);

    // AI button
    m_aiButton = new PlainButton(QStringLiteral("Generate with AI"), Typography::small, Palette::info);
    m_aiButton->setObjectName(QStringLiteral("aiButton"));
    connect(m_aiButton, &QAbstractButton::clicked, this, &KelveItComposer::generateDescription);
    m_aiButtonHolder = new QWidget;
    auto* aiLayout = new QHBoxLayout(m_aiButtonHolder);
    aiLayout->setContentsMargins(0, 0, 0, 8);
    aiLayout->addWidget(m_aiButton);
    aiLayout->addStretch();
    column->addWidget(m_aiButtonHolder);
}

void KelveItComposer::generateDescription()
{
    // describe doesn't check for a running request itself; a second one would overwrite
    // m_preAIMessage while the first still compares against it.
    if (!m_isAIGenerating)
        describe({});
}

void KelveItComposer::describe(std::function<void()> then)
{
    const QList<FileChange> changed = m_context.folderWatcher->currentStatus().changedFiles;
    int toolMade = 0;
    for (const GitService::IgnorableGroup& group : GitService::ignorableGroups(changed))
        toolMade += group.count;
    // With 3 changes in groups of 2 and 1 the sum is 3, so the fixed text is used and no request
    // is sent; a fourth, ordinary change makes it 3 against 4 and the provider is asked. The empty
    // check matters because 0 would equal 0.
    if (!changed.isEmpty() && toolMade == changed.size()) {
        if (message().isEmpty() || message() == m_preAIMessage)
            setMessage(toolMadeDescription);
        if (then)
            then();
        return;
    }

    // Remembered so that the ending can tell whether the note was edited while the request ran.
    m_preAIMessage = message();
    m_aiPhaseIndex = 0;
    m_isAIGenerating = true;
    m_aiError.reset();
    m_aiPhaseTimer.start();
    refresh();

    // Flagged and skipped files stay out of the text (the engine also withholds key files and key-like names).
    QSet<QString> withheld = m_excludedFiles;
    for (const QString& path : m_flaggedFiles)
        withheld.insert(path);
    AppSettings* settings = m_context.settings;
    runGuarded(this, describeChanges(folder(), withheld, settings->aiProvider(), settings->apiKey()),
               [this, then](const QString& description) {
                   // What the user typed meanwhile stays.
                   if (!description.isEmpty() && message() == m_preAIMessage)
                       setMessage(description);
                   // Cleared on success and failure alike, or generateDescription would ignore
                   // later clicks; `then` runs last, when the state is settled.
                   m_isAIGenerating = false;
                   refresh();
                   if (then)
                       then();
               },
               [this, then](const QString& sentence) {
                   m_aiError = sentence;
                   m_isAIGenerating = false;
                   refresh();
                   if (then)
                       then();
               });
}

void KelveItComposer::refreshAISection()
{
    AppSettings* settings = m_context.settings;
    m_aiStatus->setVisible(m_isAIGenerating || m_aiError);
    m_aiProgress->setVisible(m_isAIGenerating);
    m_aiCaption->setText(aiProgressCaptions[m_aiPhaseIndex % aiProgressCaptions.size()]);
    m_aiErrorLine->setMessage(m_isAIGenerating ? std::nullopt : m_aiError);
    // An earlier error, a remembered note or a mode other than manual turns the wording into
    // "Re-generate".
    const bool firstRequest = settings->commitDescriptionMode() == CommitDescriptionMode::manual
                              && m_preAIMessage.isEmpty() && !m_aiError;
    m_aiButtonHolder->setVisible(settings->hasAPIKey() && !m_isAIGenerating);
    m_aiButton->setText(firstRequest ? QStringLiteral("Generate with AI") : QStringLiteral("Re-generate with AI"));
    m_aiButton->setSymbol(firstRequest ? QStringLiteral("sparkles") : QStringLiteral("arrow.trianglehead.2.clockwise"),
                          10, 5);
}
