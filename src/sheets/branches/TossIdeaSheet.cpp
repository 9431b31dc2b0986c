/*
 * Shows what a toss will do and starts it on a click. The constructor builds the widgets, and two
 * refresh methods fill them: one for the wording, which follows the naming style, and one for the
 * idea's name, the unsaved count and the sheet's size, which follow the watcher. A click goes
 * through tossIdea, which locks the sheet and hands copies of its data to a static coroutine. That
 * coroutine outlives the sheet if need be, and on return either closes it or shows the error and
 * unlocks it.
 */
#include "sheets/branches/TossIdeaSheet.h"

#include "design/StyledButton.h"
#include "design/SheetParts.h"
#include "monitoring/FolderWatcher.h"
#include "projects/AppSettings.h"
#include "projects/Term.h"
#include "sheets/branches/KeepIdeaFlow.h"
#include "design/GitTooltip.h"
#include "design/SymbolView.h"
#include "design/TintedBox.h"
#include "design/TokenLabel.h"
#include "design/ErrorLine.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
// Given both when the button is made and whenever its busy state changes, so the two calls must
// agree on it.
const QString kTossSymbol = QStringLiteral("trash");
constexpr int kWidth = 460;
constexpr int kHeight = 400;
// 100 more than the plain height, to make room for the unsaved-work box.
constexpr int kHeightWithWarning = 500;

// A line of a symbol and a caption, hidden until it has something to say.
QWidget* sentenceRow(const char* name, const QString& symbol, AdaptiveColor tint, TokenLabel* text)
{
    auto* row = new QWidget;
    row->setObjectName(QString::fromLatin1(name));
    auto* layout = symbolRow(new SymbolView(symbol, 12, tint), text);
    // The space below belongs to the row itself, so a hidden row leaves no gap in the column.
    layout->setContentsMargins(0, 0, 0, 12);
    row->setLayout(layout);
    row->hide();
    return row;
}

// Two lines: a semibold caption over a muted one, 2 points apart.
QWidget* twoLines(TokenLabel* first, TokenLabel* second)
{
    auto* lines = new QWidget;
    auto* layout = new QVBoxLayout(lines);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(first);
    layout->addWidget(second);
    return lines;
}
} // namespace

TossIdeaSheet::TossIdeaSheet(const AppContext& context, const Project& project, QWidget* parent)
    : SheetFrame({kWidth, kHeight}, parent), m_context(context), m_project(project)
{
    setObjectName(QStringLiteral("tossIdeaSheet"));
    auto* column = this->column();

    // No title is given here; refreshTexts sets it in the current naming style.
    m_title = addHeader(QStringLiteral("trash"), Palette::danger,
                        QStringLiteral("This will discard your experiment and go back to your main project."));

    // The idea
    auto* ideaBox = new TintedBox(Palette::ideaSubtle, Palette::ideaBorder, 12);
    ideaBox->setObjectName(QStringLiteral("ideaBox"));
    auto* ideaLayout = new QVBoxLayout(ideaBox);
    ideaLayout->setContentsMargins(16, 16, 16, 16);
    m_ideaName = wrappingText(QString(), Palette::textPrimary, Typography::bodySemibold);
    m_ideaName->setObjectName(QStringLiteral("ideaName"));
    ideaLayout->addLayout(symbolRow(new SymbolView(QStringLiteral("lightbulb.fill"), 14, Palette::idea), m_ideaName));
    column->addWidget(ideaBox);
    column->addSpacing(16);

    // Unsaved work
    m_warning = new QWidget;
    m_warning->setObjectName(QStringLiteral("unsavedWarning"));
    auto* warningLayout = new QVBoxLayout(m_warning);
    // The gap below the box sits inside the wrapper, so hiding the wrapper takes the gap away too.
    warningLayout->setContentsMargins(0, 0, 0, 12);
    m_warningLine = wrappingText(QString(), Palette::textPrimary, Typography::captionSemibold);
    m_warningLine->setObjectName(QStringLiteral("unsavedCount"));
    auto* warningBox = new TintedBox(Palette::warningSubtle, Palette::warningBorder, 8);
    auto* warningRow = symbolRow(
        new SymbolView(QStringLiteral("exclamationmark.circle.fill"), 14, Palette::warning),
        twoLines(m_warningLine, wrappingText(TossIdea::unsavedWorkNote, Palette::textTertiary, Typography::caption)),
        10, Qt::AlignTop);
    warningRow->setContentsMargins(14, 14, 14, 14);
    warningBox->setLayout(warningRow);
    warningLayout->addWidget(warningBox);
    column->addWidget(m_warning);

    // What goes
    column->addWidget(noticeBox(
        Palette::dangerSubtle, new SymbolView(QStringLiteral("exclamationmark.triangle.fill"), 14, Palette::danger),
        twoLines(
            wrappingText(QStringLiteral("Changes will be lost"), Palette::textPrimary, Typography::captionSemibold),
            wrappingText(QStringLiteral("Any work you did during this experiment will be permanently discarded. "
                                        "Your main project will be unchanged."),
                         Palette::textTertiary, Typography::caption))));
    column->addSpacing(16);

    m_partialText = wrappingText(QString(), Palette::textTertiary, Typography::caption);
    m_partialRow = sentenceRow("partialSuccess", QStringLiteral("checkmark.circle.fill"), Palette::success, m_partialText);
    column->addWidget(m_partialRow);
    auto* errorLine = new ErrorLine;
    errorLine->setObjectName(QStringLiteral("errorRow"));
    errorLine->setContentsMargins(0, 0, 0, 12);
    errorLine->hide();
    // The error line is kept through two pointers: the row for showing and hiding, its label for
    // the text.
    m_errorRow = errorLine;
    m_errorText = errorLine->label();
    column->addWidget(m_errorRow);

    column->addStretch(1);

    // The button gets its caption from refreshTexts, as the word depends on the naming style.
    m_toss = addButtonRow(ButtonStyle::ideaToss, kTossSymbol);
    m_toss->setObjectName(QStringLiteral("tossButton"));
    GitTooltip::attach(m_toss, QStringLiteral("git checkout main && git branch -D"),
                       QStringLiteral("Discard the experiment branch"), context.hints, context.settings);
    connect(m_toss, &QAbstractButton::clicked, this, &TossIdeaSheet::tossIdea);

    // Settings and watcher may both be null: the sheet then keeps the fallback style, an empty
    // name and no warning.
    if (context.settings)
        connect(context.settings, &AppSettings::namingStyleChanged, this, &TossIdeaSheet::refreshTexts);
    // Both signals are needed: the status changes the unsaved count, the branch changes the idea's
    // name.
    if (context.folderWatcher) {
        connect(context.folderWatcher, &FolderWatcher::currentStatusChanged, this, &TossIdeaSheet::refreshFromWatcher);
        connect(context.folderWatcher, &FolderWatcher::currentBranchChanged, this, &TossIdeaSheet::refreshFromWatcher);
    }
    // Must come last, since it writes to the title, the button, the name and the warning, which
    // all have to exist by then.
    refreshTexts();
}

void TossIdeaSheet::refreshTexts()
{
    const NamingStyle style = m_context.settings ? m_context.settings->namingStyle() : NamingStyle::vimbo;
    m_title->setText(text(Term::tossThisIdea, style));
    m_toss->setTermText(Term::toss, style);
    // The constructor relies on this call for the first name, warning and size.
    refreshFromWatcher();
}

void TossIdeaSheet::refreshFromWatcher()
{
    const FolderWatcher* watcher = m_context.folderWatcher;
    m_ideaName->setText(watcher ? KeepIdea::ideaName(watcher->currentBranch()) : QString());
    // The count is that of the status the watcher last published; git is not asked. For 3 changed
    // files the warning shows "You have 3 unsaved files" and the sheet is 460 by 500, for none it
    // is hidden and the sheet is 460 by 400.
    const qsizetype unsaved = watcher ? watcher->currentStatus().changedFiles.size() : 0;
    m_warningLine->setText(TossIdea::unsavedFilesLine(unsaved));
    m_warning->setVisible(unsaved > 0);
    setFixedSize(kWidth, unsaved > 0 ? kHeightWithWarning : kHeight);
}

void TossIdeaSheet::setLoading(bool loading)
{
    // The flag is what tossIdea tests. Disabling the button alone would not do, because tossIdea
    // is public and can be called without a click.
    m_isLoading = loading;
    m_toss->setEnabled(!loading);
    setButtonBusy(m_toss, loading, kTossSymbol);
}

void TossIdeaSheet::setErrorMessage(std::optional<QString> message)
{
    m_errorMessage = std::move(message);
    // Read from the member, as `message` has been moved from. No message clears the text and hides
    // the row.
    m_errorText->setText(m_errorMessage.value_or(QString()));
    m_errorRow->setVisible(m_errorMessage.has_value());
}

void TossIdeaSheet::setPartialSuccess(std::optional<QString> message)
{
    m_partialSuccessMessage = std::move(message);
    m_partialText->setText(m_partialSuccessMessage.value_or(QString()));
    m_partialRow->setVisible(m_partialSuccessMessage.has_value());
}

void TossIdeaSheet::tossIdea()
{
    // A second call during a running toss does nothing, so two flows never run from the same
    // sheet.
    if (m_isLoading)
        return;
    setLoading(true);
    // The error of an earlier try goes away before the new one starts.
    setErrorMessage(std::nullopt);
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle. It gets the path by value and the objects as QPointers, so it needs nothing from the
    // sheet.
    tossTask(QPointer(this), {m_project.path, QPointer(m_context.folderWatcher), QPointer(m_context.projectStore)});
}

QCoro::Task<> TossIdeaSheet::tossTask(QPointer<TossIdeaSheet> sheet, TossIdea::Job job)
{
    // The sheet may be deleted during this wait, so it is not touched before the check that
    // follows.
    const TossIdea::Result result = co_await TossIdea::run(std::move(job));
    if (!sheet)
        co_return; // closed meanwhile: the work is done all the same
    if (result.outcome == TossIdea::Outcome::Tossed) {
        // Set before accept(), so that partialSuccessMessage() already answers when the closing is
        // announced. The loading state is left on, and a late click starts nothing.
        sheet->setPartialSuccess(result.partialSuccessMessage);
        sheet->accept();
        co_return;
    }
    // Failed and Refused both end here: the sentence is shown and the button works again for
    // another try.
    sheet->setErrorMessage(result.errorMessage);
    sheet->setLoading(false);
}
