/*
 * Shows the sheet that keeps an idea and reports how it went. A click on the keep button runs
 * KeepIdea::run through keepTask; success closes the sheet, while a conflict is stored in
 * m_conflict, which reveals the abort button and is later handed to KeepIdea::abortAndGoBack. The
 * idea's name, the notice and the keep button's state are worked out together in
 * refreshFromWatcher from m_conflict, m_offIdea, m_isLoading and the watcher, so those members
 * have to be set before it runs. The tasks are static and hold the sheet by QPointer, because it
 * may be closed while they wait.
 */
#include "sheets/branches/KeepIdeaSheet.h"

#include "design/StyledButton.h"
#include "design/SheetParts.h"
#include "git/GitWorkAside.h"
#include "monitoring/FolderWatcher.h"
#include "projects/AppSettings.h"
#include "projects/Term.h"
#include "design/GitTooltip.h"
#include "design/SymbolView.h"
#include "design/TintedBox.h"
#include "design/TokenLabel.h"
#include "design/ErrorLine.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
// Also passed to setButtonBusy with each change of the loading state, so the button and its busy
// handling name the same symbol.
const QString kKeepSymbol = QStringLiteral("checkmark");
// At least this tall; taller while a failure or a note needs it.
constexpr int kHeight = 400;
} // namespace

// Lays the sheet out from top to bottom with the changing labels still empty. The blocks for a
// note and a failure start hidden and appear only once they have a message.
KeepIdeaSheet::KeepIdeaSheet(const AppContext& context, const Project& project, QWidget* parent)
    : SheetFrame({460, kHeight}, parent), m_context(context), m_project(project)
{
    setObjectName(QStringLiteral("keepIdeaSheet"));
    auto* column = this->column();

    m_title = addHeader(QStringLiteral("checkmark.circle.fill"), Palette::success,
                        QStringLiteral("This will fold your experiment into your main project."));

    // The idea
    auto* ideaBox = new TintedBox(Palette::successSubtle, Palette::successBorder, 12);
    ideaBox->setObjectName(QStringLiteral("ideaBox"));
    auto* ideaColumn = new QVBoxLayout(ideaBox);
    ideaColumn->setContentsMargins(16, 16, 16, 16);
    ideaColumn->setSpacing(8);
    m_ideaName = wrappingText(QString(), Palette::textPrimary, Typography::bodySemibold);
    m_ideaName->setObjectName(QStringLiteral("ideaName"));
    ideaColumn->addLayout(symbolRow(new SymbolView(QStringLiteral("lightbulb.fill"), 14, Palette::idea), m_ideaName));
    ideaColumn->addWidget(
        wrappingText(QStringLiteral("Your main project will include all the changes you made during this experiment."),
                     Palette::textTertiary, Typography::caption));
    column->addWidget(ideaBox);
    column->addSpacing(16);

    // Unsaved work
    m_notice = new QWidget;
    m_notice->setObjectName(QStringLiteral("unsavedNotice"));
    auto* noticeColumn = new QVBoxLayout(m_notice);
    noticeColumn->setContentsMargins(0, 0, 0, 16);
    m_noticeText = wrappingText(QString(), Palette::textTertiary, Typography::caption);
    noticeColumn->addWidget(noticeBox(Palette::infoSubtle,
                                      new SymbolView(QStringLiteral("info.circle.fill"), 14, Palette::info), m_noticeText));
    column->addWidget(m_notice);

    // The idea was kept, its branch not removed
    m_partialRow = new QWidget;
    m_partialRow->setObjectName(QStringLiteral("partialSuccess"));
    m_partialText = wrappingText(QString(), Palette::textTertiary, Typography::caption);
    auto* partialLayout = symbolRow(new SymbolView(QStringLiteral("checkmark.circle.fill"), 12, Palette::success),
                                    m_partialText);
    partialLayout->setContentsMargins(0, 0, 0, 12);
    m_partialRow->setLayout(partialLayout);
    m_partialRow->hide();
    column->addWidget(m_partialRow);

    // The failure
    m_errorBlock = new QWidget;
    m_errorBlock->setObjectName(QStringLiteral("errorBlock"));
    auto* errorColumn = new QVBoxLayout(m_errorBlock);
    errorColumn->setContentsMargins(0, 0, 0, 12);
    errorColumn->setSpacing(8);
    auto* errorLine = new ErrorLine;
    // The label belongs to the error line; the pointer is kept so that showFailure can change its
    // text.
    m_errorText = errorLine->label();
    m_errorText->setObjectName(QStringLiteral("errorText"));
    errorColumn->addWidget(errorLine);
    // Sits inside the error block, so it can be seen only while a failure message is shown,
    // whatever its own visibility says.
    m_abort = new StyledButton(ButtonStyle::dangerOutline, QStringLiteral("Abort merge and go back"));
    m_abort->setObjectName(QStringLiteral("abortButton"));
    connect(m_abort, &QAbstractButton::clicked, this, &KeepIdeaSheet::abortMergeAndGoBack);
    errorColumn->addWidget(m_abort, 0, Qt::AlignLeft);
    m_errorBlock->hide();
    column->addWidget(m_errorBlock);

    column->addStretch(1);

    m_keep = addButtonRow(ButtonStyle::ideaKeep, kKeepSymbol);
    m_keep->setObjectName(QStringLiteral("keepButton"));
    GitTooltip::attach(m_keep, QStringLiteral("git checkout main && git merge"),
                       QStringLiteral("Merge your experiment into the main project"), context.hints, context.settings);
    connect(m_keep, &QAbstractButton::clicked, this, &KeepIdeaSheet::performKeep);

    if (context.settings)
        connect(context.settings, &AppSettings::namingStyleChanged, this, &KeepIdeaSheet::refreshTexts);
    // Without a watcher the name stays empty until a conflict supplies one, and the notice about
    // unsaved work stays hidden.
    if (context.folderWatcher) {
        connect(context.folderWatcher, &FolderWatcher::currentStatusChanged, this, &KeepIdeaSheet::refreshFromWatcher);
        connect(context.folderWatcher, &FolderWatcher::currentBranchChanged, this, &KeepIdeaSheet::refreshFromWatcher);
    }
    // Has to come last: it fills the title, the notice and the button, and through
    // refreshFromWatcher touches the idea's label as well.
    refreshTexts();
}

// Built anew for each keep or abort. The QPointers turn null if the watcher or the store is
// destroyed while the work is still running.
KeepIdea::Job KeepIdeaSheet::job() const
{
    return {m_project.id, m_project.path, QPointer(m_context.folderWatcher), QPointer(m_context.projectStore)};
}

void KeepIdeaSheet::refreshTexts()
{
    const NamingStyle style = namingStyleOf(m_context.settings);
    m_title->setText(text(Term::keepThisIdea, style));
    m_keep->setTermText(Term::keep, style);
    m_noticeText->setText(workPutAsideNotice(style));
    // The new wording may wrap differently, and this call also fits the sheet's height again.
    refreshFromWatcher();
}

void KeepIdeaSheet::refreshFromWatcher()
{
    const FolderWatcher* watcher = m_context.folderWatcher;
    // A keep under way has the folder on main (a conflict, the way back): the idea keeps its name.
    const QString name = m_conflict ? KeepIdea::ideaName(m_conflict->ideaBranch)
                         : watcher  ? KeepIdea::ideaName(watcher->currentBranch())
                                    : QString();
    // An empty name does not wipe one already shown: with "New Home Page" on the label and the
    // watcher reporting main, the text stays as it is.
    if (!name.isEmpty() || m_ideaName->text().isEmpty())
        m_ideaName->setText(name);
    // The work is put aside once a keep has begun: a conflict's changes are not the person's to put aside.
    m_notice->setVisible(watcher && !watcher->currentStatus().changedFiles.isEmpty() && !m_conflict && !m_offIdea);
    // Passes the present value back in, because the keep button also depends on the conflict, on
    // m_offIdea and on the merge state, which may have changed.
    setLoading(m_isLoading);
    // Comes after the visibility changes, since a notice that appears or goes changes the height
    // needed.
    fitHeight(kHeight);
}

// The merge state is asked of the folder on each call, so a merge started outside this sheet turns
// the keep button off too.
void KeepIdeaSheet::setLoading(bool loading)
{
    m_isLoading = loading;
    // While a merge waits, only resolving or aborting it goes on.
    m_keep->setEnabled(!loading && !m_conflict && !m_offIdea && !GitService::isMergeInProgress(m_project.path));
    setButtonBusy(m_keep, loading, kKeepSymbol);
}

// A message with a conflict shows the text and the abort button, a message alone shows only the
// text, and two empty values hide the block. Both members are set before the refresh, which reads
// m_conflict.
void KeepIdeaSheet::showFailure(std::optional<QString> message, std::optional<KeepIdea::Conflict> conflict)
{
    m_errorMessage = std::move(message);
    m_conflict = std::move(conflict);
    m_errorText->setText(m_errorMessage.value_or(QString()));
    m_abort->setVisible(m_conflict.has_value());
    m_errorBlock->setVisible(m_errorMessage.has_value());
    refreshFromWatcher();
}

void KeepIdeaSheet::setPartialSuccess(std::optional<QString> message)
{
    m_partialSuccessMessage = std::move(message);
    m_partialText->setText(m_partialSuccessMessage.value_or(QString()));
    m_partialRow->setVisible(m_partialSuccessMessage.has_value());
    fitHeight(kHeight);
}

void KeepIdeaSheet::performKeep()
{
    if (m_isLoading)
        return;
    // Set before the old failure is cleared: showFailure ends by applying m_isLoading again, and
    // with the flag still false it could turn the keep button back on.
    setLoading(true);
    showFailure(std::nullopt, std::nullopt);
    // The returned task is dropped on purpose of running on its own: QCoro starts it at once and
    // it goes on after this method returns.
    keepTask(QPointer(this), job());
}

// Takes its arguments by value, as the coroutine may outlive the sheet. After the await, the sheet
// may be used only once the QPointer has been checked.
QCoro::Task<> KeepIdeaSheet::keepTask(QPointer<KeepIdeaSheet> sheet, KeepIdea::Job job)
{
    const KeepIdea::Result result = co_await KeepIdea::run(std::move(job));
    if (!sheet)
        co_return; // closed meanwhile: the work is done all the same
    if (result.outcome == KeepIdea::Outcome::Kept) {
        sheet->setPartialSuccess(result.partialSuccessMessage);
        sheet->accept();
        co_return;
    }
    // The conflict is stored before loading ends, so the keep button stays off while the merge is
    // open and only a plain failure lets the person try again.
    sheet->showFailure(result.errorMessage, result.outcome == KeepIdea::Outcome::Conflict
                                                ? std::optional<KeepIdea::Conflict>(result.conflict)
                                                : std::nullopt);
    sheet->setLoading(false);
}

void KeepIdeaSheet::abortMergeAndGoBack()
{
    // The exchange sets the flag and tests its old value in one step, so a second click during an
    // abort does nothing. Without a conflict the flag is not touched.
    if (!m_conflict || std::exchange(m_isAborting, true))
        return;
    // The conflict is copied into the task, which therefore doesn't depend on m_conflict or on the
    // sheet staying alive.
    abortTask(QPointer(this), job(), *m_conflict);
}

QCoro::Task<> KeepIdeaSheet::abortTask(QPointer<KeepIdeaSheet> sheet, KeepIdea::Job job, KeepIdea::Conflict conflict)
{
    const KeepIdea::AbortOutcome outcome = co_await KeepIdea::abortAndGoBack(std::move(job), conflict);
    if (!sheet)
        co_return;
    // Cleared first, so that after a failed abort, which hands the conflict back to showFailure,
    // the button works again.
    sheet->m_isAborting = false;
    // Tested before aborted, because both are set when the merge was undone but the switch failed.
    // The other way round, the sheet would close without telling where the folder is.
    if (outcome.notBackOnIdea) {
        // The merge is undone; where the folder is and the way back are told.
        sheet->m_offIdea = true;
        // Passing no conflict hides the abort button, as no merge is left to undo; m_offIdea, set
        // just before, keeps the keep button off and the notice hidden.
        sheet->showFailure(outcome.notBackOnIdea, std::nullopt);
        sheet->setLoading(false);
    } else if (outcome.aborted)
        sheet->accept();
    else
        sheet->showFailure(KeepIdea::abortFailedSentence, conflict); // the merge is still open: say so and stay
}
