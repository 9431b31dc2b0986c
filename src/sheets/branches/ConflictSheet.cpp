/*
 * Lets the user settle a merge conflict file by file and then conclude the merge or give it up.
 * The file list, the recorded choices, the busy flags and the error text are the whole state, and
 * refresh derives the widgets from them, so code that changes a field must end in a refresh.
 * Loading, resolving, finishing and aborting each run as a coroutine that takes the sheet as a
 * QPointer and checks it after waiting, since the sheet may close meanwhile. A choice is carried
 * out in git as soon as it is clicked; Done only concludes the merge.
 */
#include "sheets/branches/ConflictSheet.h"

#include "design/ChipButton.h"
#include "design/StyledButton.h"
#include "design/FocusRing.h"
#include "design/Icons.h"
#include "design/SheetParts.h"
#include "git/GitIdeas.h"
#include "git/GitSafety.h"
#include "git/GitWorkAside.h"
#include "monitoring/FolderWatcher.h"
#include "monitoring/WatcherPause.h"
#include "projects/AppSettings.h"
#include "projects/Term.h"
#include "services/UserFacingMessage.h"
#include "sheets/branches/KeepIdeaFlow.h"
#include "design/SymbolView.h"
#include "design/TintedBox.h"
#include "design/ProgressSpinner.h"
#include "design/TokenLabel.h"
#include "design/ErrorLine.h"

#include <QAbstractButton>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QFocusEvent>
#include <QScrollArea>
#include <QVBoxLayout>
#include <exception>
#include <functional>

namespace {
// Shared because the button gets its symbol at construction and refresh passes it again to
// setButtonBusy.
const QString kDoneSymbol = QStringLiteral("checkmark");
constexpr qreal kDisabledOpacity = 0.5;

// One choice of a file row: a symbol and a caption on a rounded fill, the accent's while chosen.
ChipButton* choiceButton(const QString& symbol, const QString& label)
{
    auto* choice = new ChipButton(symbol, 11, label, Typography::caption);
    // The choices can be reached with the Tab key, but a click doesn't move the focus to them.
    choice->setFocusPolicy(Qt::TabFocus);
    choice->setShape(8, 0, 7);
    choice->setPlacement(11, 4, QMargins(10, 6, 9, 6));
    choice->setDimming(kDisabledOpacity, 1);
    choice->setLook({.fill = Palette::surfaceHover, .symbol = Palette::textSecondary, .text = Palette::textSecondary});
    // The ring matches the chosen fill: a line inside it sets it apart.
    choice->setChosenLook(
        {.fill = Palette::accent, .symbol = Palette::onAccent, .text = Palette::onAccent, .ringLine = Palette::onAccent});
    return choice;
}

} // namespace

// One conflicted file: its name, whether it is settled, and the three choices.
class ConflictFileRow : public TintedBox {
public:
    // The row shows just the file name, while the full path is kept as a property, so two rows
    // with the same name can still be told apart.
    ConflictFileRow(const QString& path, std::function<void(ConflictStrategy)> onSelect, bool choicesEnabled)
        : TintedBox(Palette::surface, Palette::border, 12)
    {
        setObjectName(QStringLiteral("conflictRow"));
        setProperty("path", path);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(14, 14, 14, 14);
        column->setSpacing(10);

        auto* top = new QHBoxLayout;
        top->setSpacing(8);
        m_symbol = new SymbolView(QStringLiteral("exclamationmark.circle.fill"), 14, Palette::warning);
        top->addWidget(m_symbol);
        // One line, shortened in the middle when it doesn't fit.
        auto* name = new TokenLabel(QFileInfo(path).fileName(), Palette::textPrimary, Typography::bodySemibold);
        name->setMaximumLines(1);
        name->setElideMode(Qt::ElideMiddle);
        name->setObjectName(QStringLiteral("fileName"));
        top->addWidget(name, 1);
        m_badge = new TintedBox(Palette::successSubtle, std::nullopt, 8);
        m_badge->setObjectName(QStringLiteral("resolvedBadge"));
        auto* badgeLayout = new QHBoxLayout(m_badge);
        badgeLayout->setContentsMargins(8, 3, 8, 3);
        auto* badgeText = wrappingText(QStringLiteral("Resolved"), Palette::success, Typography::caption);
        badgeText->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        badgeLayout->addWidget(badgeText);
        m_badge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        top->addWidget(m_badge);
        column->addLayout(top);

        auto* choices = new QHBoxLayout;
        choices->setSpacing(8);
        const struct {
            const char* label;
            const char* symbol;
            ConflictStrategy strategy;
        } kinds[] = {{"Keep mine", "person.fill", ConflictStrategy::KeepMine},
                     {"Keep theirs", "arrow.down.circle.fill", ConflictStrategy::KeepTheirs},
                     {"Keep both", "arrow.triangle.merge", ConflictStrategy::KeepBoth}};
        for (const auto& kind : kinds) {
            auto* choice = choiceButton(QString::fromLatin1(kind.symbol), QString::fromLatin1(kind.label));
            choice->setObjectName(toString(kind.strategy));
            // A click only reports the choice. The button isn't marked here; that happens through
            // setStrategy once git has carried the choice out. The callback is copied into each
            // lambda because the parameter ends with the constructor.
            connect(choice, &QAbstractButton::clicked, this, [onSelect, strategy = kind.strategy] { onSelect(strategy); });
            choices->addWidget(choice);
            m_choices.insert(kind.strategy, choice);
        }
        choices->addStretch(1);
        column->addLayout(choices);
        setChoicesEnabled(choicesEnabled);
        // Starts as unsettled, which also gives the symbol, badge and colours their first values.
        // A choice recorded earlier is put back by the refresh that follows rebuildRows.
        setStrategy(std::nullopt);
    }

    // No value means the file is still open; any strategy counts as settled, "Keep both" included.
    void setStrategy(std::optional<ConflictStrategy> strategy)
    {
        m_resolved = strategy.has_value();
        m_symbol->setSymbol(m_resolved ? QStringLiteral("checkmark.circle.fill")
                                       : QStringLiteral("exclamationmark.circle.fill"));
        m_symbol->setTint(m_resolved ? Palette::success : Palette::warning);
        m_badge->setVisible(m_resolved);
        setFill(m_resolved ? Palette::successSubtle.opacity(0.5) : Palette::surface);
        setStroke(m_resolved ? Palette::successBorder : Palette::border);
        // An empty optional compares unequal to every key, so an open file has no chosen button
        // and a settled one has exactly one. The cast holds because the constructor inserts
        // nothing but ChipButtons.
        for (auto it = m_choices.begin(); it != m_choices.end(); ++it)
            static_cast<ChipButton*>(it.value())->setChosen(strategy == it.key());
        update();
    }
    void setChoicesEnabled(bool enabled)
    {
        for (QAbstractButton* choice : m_choices)
            choice->setEnabled(enabled);
    }

private:
    SymbolView* m_symbol;
    TintedBox* m_badge;
    // Looks the buttons up by strategy. They are owned by the widget tree, not by this map.
    QMap<ConflictStrategy, QAbstractButton*> m_choices;
    bool m_resolved = false;
};

const QString ConflictSheet::finishMessage = QStringLiteral("Fixed mix-up: resolved conflicting changes");
const QString ConflictSheet::loadFailedSentence =
    QString::fromUtf16(u"Couldn’t load the list of files. Try closing and reopening this.");
const QString ConflictSheet::finishFailedPrefix = QString::fromUtf16(u"Couldn’t finish sorting this out: ");
const QString ConflictSheet::abortFailedSentence =
    QString::fromUtf16(u"Couldn’t go back. Try closing and reopening your project.");

// For "docs/notes.txt" the sentence names "notes.txt" only.
QString ConflictSheet::resolveFailedSentence(const QString& path)
{
    return QString::fromUtf16(u"Couldn’t resolve ") + QFileInfo(path).fileName() + QStringLiteral(". Try again.");
}

ConflictSheet::ConflictSheet(const AppContext& context, const Project& project, QWidget* parent)
    : SheetFrame({500, 560}, parent), m_context(context), m_project(project)
{
    setObjectName(QStringLiteral("conflictSheet"));
    auto* column = this->column();

    m_title = addHeader(QStringLiteral("arrow.triangle.merge"), Palette::warning,
                        QString::fromUtf16(u"Some files were changed by both you and someone else. This is totally "
                                           u"normal when working together — just pick which version to keep for "
                                           u"each file."));

    auto* note = noticeBox(
        Palette::infoSubtle, new SymbolView(QStringLiteral("info.circle.fill"), 14, Palette::info),
        wrappingText(QString::fromUtf16(u"\"Keep both\" leaves both versions in the file with markers so you can "
                                        u"edit it yourself later. Use it when you’re not sure which version to keep."),
                     Palette::textTertiary, Typography::caption));
    note->layout()->setContentsMargins(12, 12, 12, 12);
    column->addWidget(note);
    column->addSpacing(16);

    buildBody(column);

    // How many are settled
    m_counterRow = new QWidget;
    m_counterRow->setObjectName(QStringLiteral("counterRow"));
    auto* counterLayout = new QHBoxLayout(m_counterRow);
    counterLayout->setContentsMargins(0, 0, 0, 12);
    m_counter = wrappingText(QString(), Palette::textTertiary, Typography::caption);
    m_counter->setObjectName(QStringLiteral("counter"));
    counterLayout->addWidget(m_counter, 1);
    column->addWidget(m_counterRow);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    m_neverMind = new StyledButton(ButtonStyle::dangerOutline, QStringLiteral("Never mind"));
    m_neverMind->setObjectName(QStringLiteral("neverMindButton"));
    connect(m_neverMind, &QAbstractButton::clicked, this, &ConflictSheet::abortResolving);
    buttons->addWidget(m_neverMind);
    buttons->addStretch(1);
    m_done = new StyledButton(ButtonStyle::primary, QStringLiteral("Done"));
    m_done->setObjectName(QStringLiteral("doneButton"));
    m_done->setSymbol(kDoneSymbol);
    connect(m_done, &QAbstractButton::clicked, this, &ConflictSheet::finishResolving);
    buttons->addWidget(m_done);
    column->addLayout(buttons);
    setDefaultButton(m_done);

    // Settings may be absent, and then the title keeps the style chosen at construction.
    if (context.settings)
        connect(context.settings, &AppSettings::namingStyleChanged, this, &ConflictSheet::refreshTexts);
    refreshTexts();
    // refresh touches the loading block, list, counter and both buttons, so it can't run before
    // all of them have been created above.
    refresh();
    // The returned task is dropped on purpose: a QCoro task starts at once and runs to its end
    // without being awaited.
    loadConflictedFiles();
}

// The loading row, the files, the note when nothing is left to settle, and the failure.
void ConflictSheet::buildBody(QVBoxLayout* column)
{
    // Loading
    m_loadingBlock = new QWidget;
    m_loadingBlock->setObjectName(QStringLiteral("loadingBlock"));
    auto* loading = new QVBoxLayout(m_loadingBlock);
    loading->setContentsMargins(0, 32, 0, 32);
    loading->setSpacing(10);
    loading->addWidget(new ProgressSpinner(16, Palette::textTertiary), 0, Qt::AlignHCenter);
    loading->addWidget(wrappingText(QStringLiteral("Loading files..."), Palette::textTertiary, Typography::caption), 0,
                       Qt::AlignHCenter);
    column->addWidget(m_loadingBlock);

    // The files
    m_list = new QScrollArea;
    m_list->setObjectName(QStringLiteral("fileList"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setWidgetResizable(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_list->viewport()->setAutoFillBackground(false);
    scrollStop(m_list, QStringLiteral("Conflicted files"));
    m_rowsHost = new QWidget;
    m_rowsHost->setAutoFillBackground(false);
    auto* rows = new QVBoxLayout(m_rowsHost);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(10);
    // This trailing stretch keeps a short list at the top. rebuildRows relies on it being the last
    // item.
    rows->addStretch(1);
    m_list->setWidget(m_rowsHost);
    column->addWidget(m_list, 1);

    // Nothing to settle
    m_emptyBlock = new QWidget;
    m_emptyBlock->setObjectName(QStringLiteral("emptyBlock"));
    auto* empty = new QVBoxLayout(m_emptyBlock);
    empty->setContentsMargins(0, 32, 0, 32);
    empty->setSpacing(8);
    empty->addWidget(new SymbolView(QStringLiteral("checkmark.circle.fill"), 28, Palette::success), 0, Qt::AlignHCenter);
    empty->addWidget(
        wrappingText(QStringLiteral("No conflicting files found."), Palette::textTertiary, Typography::body), 0,
        Qt::AlignHCenter);
    column->addWidget(m_emptyBlock);

    // The failure
    auto* errorLine = new ErrorLine;
    errorLine->setObjectName(QStringLiteral("errorRow"));
    errorLine->setContentsMargins(0, 12, 0, 0);
    m_errorRow = errorLine;
    // The label belongs to the error row. It is kept separately so that refresh can change the
    // text without knowing the row's type.
    m_errorText = errorLine->label();
    column->addWidget(m_errorRow);

    column->addSpacing(16);
    column->addStretch(0);
}

void ConflictSheet::refreshTexts()
{
    const NamingStyle style = namingStyleOf(m_context.settings);
    m_title->setText(text(Term::fixMixUpTitle, style));
}

// The one rule for whether Done may act, used both to enable the button and to guard
// finishResolving. Each listed path needs its own recorded choice, so three files with two choices
// give false.
bool ConflictSheet::canFinish() const
{
    if (m_isLoading || m_isFinishing || m_isAborting)
        return false;
    // No conflicted files can still mean an open merge, for instance when all were settled
    // elsewhere but the merge was never concluded. Done is then allowed, to conclude it; without
    // an open merge there is nothing to finish.
    if (m_conflictFiles.isEmpty())
        return m_mergeUnfinished;
    for (const QString& path : m_conflictFiles) {
        if (!m_strategies.contains(path))
            return false;
    }
    return true;
}

// Brings every changing widget in line with the fields. It only reads the state, so calling it
// more often than needed does no harm.
void ConflictSheet::refresh()
{
    const bool listing = !m_isLoading && !m_conflictFiles.isEmpty();
    m_loadingBlock->setVisible(m_isLoading);
    m_list->setVisible(listing);
    m_emptyBlock->setVisible(!m_isLoading && m_conflictFiles.isEmpty());
    m_errorRow->setVisible(m_errorMessage.has_value());
    m_errorText->setText(m_errorMessage.value_or(QString()));
    m_counterRow->setVisible(listing);
    m_counter->setText(QStringLiteral("%1 of %2 files sorted out").arg(m_strategies.size()).arg(m_conflictFiles.size()));
    const bool busy = m_isFinishing || m_isAborting;
    // Row i stands for file i. Both bounds are checked because the file list is replaced before
    // the rows are rebuilt.
    for (qsizetype i = 0; i < m_rows.size() && i < m_conflictFiles.size(); ++i) {
        const auto strategy = m_strategies.constFind(m_conflictFiles[i]);
        m_rows[i]->setStrategy(strategy == m_strategies.cend() ? std::nullopt : std::optional(*strategy));
        m_rows[i]->setChoicesEnabled(!busy);
    }
    // Giving up needs no file list, so this button stays available while the files load and after
    // loading has failed.
    m_neverMind->setEnabled(!busy);
    m_done->setEnabled(canFinish());
    setButtonBusy(m_done, m_isFinishing, kDoneSymbol);
}

// The rows are deleted on the spot, so this must not be called from a row's own click. Making a
// choice goes through recordChoice instead, which updates the existing rows.
void ConflictSheet::rebuildRows()
{
    qDeleteAll(m_rows);
    m_rows.clear();
    auto* layout = static_cast<QVBoxLayout*>(m_rowsHost->layout());
    for (const QString& path : m_conflictFiles) {
        // The lambda copies the path, since the loop variable is gone by the time a button is
        // clicked.
        auto* row = new ConflictFileRow(
            path, [this, path](ConflictStrategy strategy) { resolveFile(path, strategy); },
            !m_isFinishing && !m_isAborting);
        // Inserted just before the trailing stretch: with two rows present the layout counts three
        // items, so the new row goes in at index 2, after both.
        layout->insertWidget(layout->count() - 1, row);
        m_rows << row;
    }
}

void ConflictSheet::setLoading(bool loading)
{
    m_isLoading = loading;
    refresh();
}

// The rows must exist before the refresh, because that is what marks the recorded choices on them.
// The loading flag is set directly so that a single refresh shows the whole change.
void ConflictSheet::showList(QStringList files, bool mergeUnfinished)
{
    m_conflictFiles = std::move(files);
    m_mergeUnfinished = mergeUnfinished;
    m_isLoading = false;
    rebuildRows();
    refresh();
}

// Choosing again for the same path replaces the earlier entry, so "2 of 3" stays "2 of 3".
void ConflictSheet::recordChoice(const QString& path, ConflictStrategy strategy)
{
    m_strategies.insert(path, strategy);
    refresh();
}

void ConflictSheet::setErrorMessage(std::optional<QString> message)
{
    m_errorMessage = std::move(message);
    refresh();
}

void ConflictSheet::setFinishing(bool finishing)
{
    m_isFinishing = finishing;
    refresh();
}

void ConflictSheet::setAborting(bool aborting)
{
    m_isAborting = aborting;
    refresh();
}

// Not a coroutine itself: the flags are set and shown before the task begins, so the loading row
// appears at once and an earlier error disappears.
QCoro::Task<> ConflictSheet::loadConflictedFiles()
{
    m_isLoading = true;
    m_errorMessage.reset();
    refresh();
    return loadTask(QPointer(this), m_project.path);
}

QCoro::Task<> ConflictSheet::loadTask(QPointer<ConflictSheet> sheet, QString folder)
{
    // Stays empty when listing fails, which is different from an empty list, the answer that
    // nothing is in conflict.
    std::optional<QStringList> files;
    try {
        files = co_await GitService::conflictedFiles(folder);
    } catch (const std::exception&) {
    }
    if (!sheet)
        co_return;
    if (files) {
        // The merge state is asked for even when the list is empty, since canFinish depends on it
        // in just that case.
        sheet->showList(*files, GitService::isMergeInProgress(folder));
    } else {
        // These fields are written without a refresh because setLoading below performs one for all
        // of them.
        sheet->m_errorMessage = loadFailedSentence;
        sheet->m_mergeUnfinished = false; // what git holds is unknown: only giving up is offered
        sheet->setLoading(false);
    }
}

// Refuses new choices once finishing or aborting has begun, so that a file isn't changed under the
// running merge step.
void ConflictSheet::resolveFile(const QString& path, ConflictStrategy strategy)
{
    if (m_isFinishing || m_isAborting)
        return;
    resolveTask(QPointer(this), path, strategy, m_project.path);
}

QCoro::Task<> ConflictSheet::resolveTask(QPointer<ConflictSheet> sheet, QString path, ConflictStrategy strategy,
                                         QString folder)
{
    bool resolved = false;
    try {
        co_await GitService::resolveConflict(path, strategy, folder);
        resolved = true;
    } catch (const std::exception&) {
    }
    if (!sheet)
        co_return;
    // The choice is recorded only after git has carried it out, so the counter and Done reflect
    // finished work. On failure the row keeps the state it had before, and the message names the
    // file.
    if (resolved) {
        sheet->m_errorMessage.reset();
        sheet->recordChoice(path, strategy);
    } else {
        sheet->setErrorMessage(resolveFailedSentence(path));
    }
}

// Common ending for a finished and an abandoned merge. It takes both pointers separately because
// the sheet may be closed by now while the watcher still has to learn that the conflict is over.
void ConflictSheet::closeSettled(QPointer<ConflictSheet> sheet, QPointer<FolderWatcher> watcher)
{
    if (watcher)
        watcher->recordConflictState(false); // the banner goes before the reload ends
    startReload(watcher);
    if (sheet)
        sheet->accept();
}

void ConflictSheet::finishResolving()
{
    // Checked again rather than relying on the button being disabled. The flag set next makes
    // canFinish false, so a second call stops here.
    if (!canFinish())
        return;
    m_isFinishing = true;
    m_errorMessage.reset();
    refresh();
    QStringList keptBoth; // edited since, perhaps: taken as they now stand
    // With one file kept as mine, one as theirs and one as both, only the last is collected; the
    // other two were settled completely when chosen.
    for (auto it = m_strategies.cbegin(); it != m_strategies.cend(); ++it) {
        if (it.value() == ConflictStrategy::KeepBoth)
            keptBoth << it.key();
    }
    finishTask(QPointer(this), QPointer(m_context.folderWatcher), m_project.path, keptBoth);
}

QCoro::Task<> ConflictSheet::finishTask(QPointer<ConflictSheet> sheet, QPointer<FolderWatcher> watcher, QString folder,
                                        QStringList keptBoth)
{
    // A local of the coroutine, so it lives until the task returns, after closeSettled has run or
    // the failure has been shown.
    WatcherPause pause(watcher);
    // Awaited before the first change to the repository, so that git's work doesn't begin until
    // the pause is in effect.
    co_await pause.begin();
    // A leftover index.lock makes git refuse to write its index, which would fail both steps
    // below.
    GitService::removeStaleIndexLock(folder);
    std::exception_ptr failure;
    try {
        // Must come before the merge is concluded: git won't commit while files are still marked
        // as conflicted.
        co_await GitService::markResolved(keptBoth, folder);
        co_await KeepIdea::finishMerge(finishMessage, folder); // a keep ends as a keep
    } catch (const std::exception&) {
        failure = std::current_exception();
    }
    // Success is reported even if the sheet has gone, because the watcher still needs it. A
    // failure has nowhere to appear without the sheet and is dropped.
    if (!failure) {
        closeSettled(sheet, watcher);
        co_return;
    }
    if (sheet) {
        // The choices are left as they were, so clearing the finishing flag enables Done again and
        // the user can retry without choosing anew.
        sheet->m_errorMessage = finishFailedPrefix + userFacingMessage(failure);
        sheet->setFinishing(false);
    }
}

// Needs neither choices nor a loaded list, so it doesn't ask canFinish. The two flags keep
// finishing and aborting from running at the same time.
void ConflictSheet::abortResolving()
{
    if (m_isFinishing || m_isAborting)
        return;
    m_isAborting = true;
    m_errorMessage.reset();
    refresh();
    abortTask(QPointer(this), QPointer(m_context.folderWatcher), m_project.path);
}

// Follows the same order as finishTask: pause the watcher, clear the lock, then change the
// repository.
QCoro::Task<> ConflictSheet::abortTask(QPointer<ConflictSheet> sheet, QPointer<FolderWatcher> watcher, QString folder)
{
    WatcherPause pause(watcher);
    co_await pause.begin();
    GitService::removeStaleIndexLock(folder);
    // A plain flag is enough here, since the sentence shown on failure is fixed and doesn't use
    // the exception.
    bool aborted = false;
    try {
        co_await GitService::abortMerge(folder);
        aborted = true;
    } catch (const std::exception&) {
    }
    if (aborted) {
        closeSettled(sheet, watcher);
        co_return;
    }
    if (sheet) {
        // The sheet stays open with its choices, and clearing the aborting flag gives the buttons
        // back for another try.
        sheet->m_errorMessage = abortFailedSentence;
        sheet->setAborting(false);
    }
}
