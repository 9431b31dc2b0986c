/*
 * Asks the chosen AI provider to explain one snapshot and shows the answer or a failure sentence.
 * The first showEvent calls explain, which checks for a key and hands the explainCommit coroutine
 * to runGuarded. That coroutine collects the change text, builds the prompts and calls the
 * provider; the outcome comes back through showExplanation or showFailure, which set m_state and
 * leave one of the three body widgets visible. m_started limits the sheet to one request, and
 * filling the sheet before it is first shown prevents the request altogether.
 */
#include "sheets/snapshot/ExplainSheet.h"

#include "design/ErrorLine.h"
#include "design/GuardedTask.h"
#include "design/ProgressSpinner.h"
#include "design/SymbolButton.h"
#include "design/TokenLabel.h"
#include "git/GitDiff.h"
#include "projects/AppSettings.h"
#include "services/AIService.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

const QString failedSentence = QStringLiteral("Couldn't explain this change right now. Try again later.");

// The parameters are taken by value because the coroutine suspends: references could outlive what
// they point to. It doesn't touch the sheet itself.
QCoro::Task<QString> explainCommit(QString hash, QString folder, QString message, QString authorName,
                                   QPointer<AppSettings> settings)
{
    // Files the private-file rules flag never reach the provider.
    const QString changes = co_await GitService::commitChangesForAI(std::move(hash), std::move(folder));
    // The settings may have gone while git was collecting the changes, so they are checked after
    // that wait. The exception ends up as an ordinary failure of the task.
    if (!settings)
        throw AIError::invalidConfiguration();
    const QString author = authorName.isEmpty() ? QStringLiteral("Someone") : authorName;
    const QString prompt = ExplainSheet::userPrompt(author, message, changes);
    // Key and provider are read together, after the wait, so a switch of provider made meanwhile
    // can't pair one provider with the key of another.
    const QString key = settings->apiKey();
    switch (settings->aiProvider()) {
    case AIProvider::claude:
        co_return co_await AIService::requestAnthropic(ExplainSheet::systemPrompt(), prompt, key, 256);
    case AIProvider::chatgpt:
        co_return co_await AIService::requestOpenAI(ExplainSheet::systemPrompt(), prompt, key, 256);
    // Gemini leaves the switch for the return at the end, which gives the function a result on
    // every path.
    case AIProvider::gemini:
        break;
    }
    co_return co_await AIService::requestGemini(ExplainSheet::systemPrompt(), prompt, key);
}

} // namespace

ExplainSheet::ExplainSheet(const AppContext& context, CommitEntry commit, QString folder, QWidget* parent)
    : SheetFrame({450, 0}, parent), m_context(context), m_commit(std::move(commit)), m_folder(std::move(folder))
{
    setObjectName(QStringLiteral("explain"));
    QVBoxLayout* column = this->column();
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);
    // 450 points wide, as tall as the text needs.
    column->setSizeConstraint(QLayout::SetFixedSize);

    // Lower case because the word stands inside the title: an empty author gives "What someone
    // changed". The prompt starts a sentence with the name and so uses "Someone".
    const QString who = m_commit.authorName.isEmpty() ? QStringLiteral("someone") : m_commit.authorName;
    m_title = new TokenLabel(QStringLiteral("What ") + who + QStringLiteral(" changed"), Palette::textPrimary,
                             Typography::headline);
    m_title->setObjectName(QStringLiteral("title"));
    auto* close = new SymbolButton(QStringLiteral("xmark.circle.fill"), 16, Palette::textSecondary);
    close->setObjectName(QStringLiteral("close"));
    close->setCursor(Qt::PointingHandCursor);
    close->setAccessibleName(QStringLiteral("Close"));
    connect(close, &QAbstractButton::clicked, this, &QDialog::reject);
    // The column's spacing stands below the header.
    addHeader(m_title, {.symbol = QStringLiteral("sparkles"), .trailing = {close}, .after = 0});

    m_loading = new QWidget;
    auto* loadingRow = new QHBoxLayout(m_loading);
    loadingRow->setContentsMargins(0, 0, 0, 0);
    loadingRow->setSpacing(8);
    loadingRow->addWidget(new ProgressSpinner(14, Palette::textSecondary));
    loadingRow->addWidget(new TokenLabel(QStringLiteral("Reading the changes..."), Palette::textSecondary,
                                         Typography::body));
    loadingRow->addStretch();
    column->addWidget(m_loading);
    m_error = new ErrorLine(ErrorLine::Look{.font = Typography::body});
    m_error->setObjectName(QStringLiteral("error"));
    // The width is the sheet's 450 less the two side margins of 20. A fixed width lets the wrapped
    // text settle its own height, which the sheet then follows.
    m_error->setFixedWidth(410);
    column->addWidget(m_error);
    m_explanation = new TokenLabel(QString(), Palette::textPrimary, Typography::body);
    m_explanation->setObjectName(QStringLiteral("explanation"));
    m_explanation->setWordWrap(true);
    m_explanation->setFixedWidth(410);
    m_explanation->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    column->addWidget(m_explanation);
    // Matches the initial State::loading. Hidden widgets take no room in the column, so the sheet
    // is only as tall as the part on show.
    m_error->hide();
    m_explanation->hide();
}

QString ExplainSheet::systemPrompt()
{
    return QStringLiteral(
        "You are a friendly assistant that explains code changes in plain English. The user is not a developer, so "
        "avoid technical jargon. Explain what changed and why it matters, as if talking to a friend. Keep it "
        "concise — 2-4 sentences max. Start with what the person did, not technical details.");
}

QString ExplainSheet::userPrompt(const QString& author, const QString& message, const QString& changes)
{
    // Only the change text is cut: of 10000 characters the first 4000 are sent, while a shorter
    // text goes whole. The author and message are inserted at full length.
    return author + QStringLiteral(" made this change: \"") + message
        + QStringLiteral("\"\n\nHere's what they changed:\n") + changes.left(4000)
        + QStringLiteral("\n\nExplain what ") + author + QStringLiteral(" did in plain English.");
}

QString ExplainSheet::shownText() const
{
    // The loading text repeats the label made in the constructor, which is not kept in a member,
    // so the two wordings must be changed together.
    switch (m_state) {
    case State::loading:
        return QStringLiteral("Reading the changes...");
    case State::failed:
        return m_error->text();
    case State::explained:
        break;
    }
    return m_explanation->text();
}

QString ExplainSheet::titleText() const
{
    return m_title->text();
}

// Usable before or after the sheet is shown, and also after a failure, since it hides the error
// line as well as the spinner row.
void ExplainSheet::showExplanation(const QString& text)
{
    m_started = true;
    m_state = State::explained;
    m_explanation->setText(text);
    m_loading->hide();
    m_error->hide();
    m_explanation->show();
}

// The counterpart of showExplanation: it replaces whatever was on show, including an earlier
// explanation, and likewise counts as started.
void ExplainSheet::showFailure(const QString& sentence)
{
    m_started = true;
    m_state = State::failed;
    m_error->setText(sentence);
    m_loading->hide();
    m_explanation->hide();
    m_error->show();
}

void ExplainSheet::showEvent(QShowEvent* event)
{
    SheetFrame::showEvent(event);
    // exchange returns the old value while setting the flag, so the first show gets false and
    // asks, and later shows of the same sheet get true and do nothing.
    if (!std::exchange(m_started, true))
        explain();
}

void ExplainSheet::explain()
{
    // Without settings or a key the sheet fails at once, before git is run or anything is sent.
    if (!m_context.settings || !m_context.settings->hasAPIKey()) {
        showFailure(QStringLiteral("Set up an AI assistant in Settings to use this feature."));
        return;
    }
    // The failure callback ignores the message it receives and shows the fixed sentence, so
    // details of a git or provider error don't appear in the sheet.
    runGuarded(
        this,
        explainCommit(m_commit.fullHash, m_folder, m_commit.message, m_commit.authorName,
                      QPointer<AppSettings>(m_context.settings)),
        [this](QString text) { showExplanation(text); }, [this](const QString&) { showFailure(failedSentence); });
}
