/*
 * Presents one proposed change with its files, an AI summary and the proposer's notes, and lets
 * the reader try it out, accept it or decline it. The first show starts loadTask, which fetches
 * the files and then asks for a summary built from them. The three actions share m_action, so one
 * runs at a time; each passes a job to a coroutine that holds the sheet by QPointer and reports
 * back only if it still exists. Results land in members, and refresh turns them into texts,
 * visibility and enabled states.
 */
#include "sheets/review/SuggestedChangeDetailSheet.h"

#include "design/Alert.h"
#include "design/AvatarView.h"
#include "design/Divider.h"
#include "design/StyledButton.h"
#include "design/FocusRing.h"
#include "design/GuardedTask.h"
#include "design/Icons.h"
#include "design/SheetParts.h"
#include "git/GitRemote.h"
#include "projects/AppSettings.h"
#include "services/AIService.h"
#include "services/GitHubService.h"
#include "services/PullRequestProviders.h"
#include "sheets/review/SuggestedChangeFlow.h"
#include "design/SymbolView.h"
#include "design/TintedBox.h"
#include "design/ProgressSpinner.h"
#include "design/TokenLabel.h"
#include "design/ErrorLine.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

constexpr int kHeight = 600;

const QString tryOutText = QStringLiteral("Try it out");
const QString acceptText = QStringLiteral("Accept");
// Also names the destructive button in the confirmation alert, so the two read the same.
const QString declineText = QStringLiteral("Decline");
const QString filesFailedPrefix = QString::fromUtf16(u"Couldn’t load the changed files: ");

// A symbol at 12 points beside a caption in one colour family: the success line.
QWidget* messageLine(const QString& symbol, AdaptiveColor symbolColor, TokenLabel* text)
{
    // The caller makes the label and keeps its pointer, because refresh changes the text later.
    auto* line = new QWidget;
    auto* layout = new QVBoxLayout(line);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->addLayout(symbolRow(new SymbolView(symbol, 12, symbolColor), text, 8));
    return line;
}

// An indicator at 0.7 of its size beside a caption.
QWidget* loadingRow(const QString& text)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(new ProgressSpinner(11, Palette::textTertiary));
    layout->addWidget(new TokenLabel(text, Palette::textTertiary, Typography::caption));
    layout->addStretch(1);
    return row;
}

TokenLabel* sectionLabel(const QString& text)
{
    auto* label = new TokenLabel(text, Palette::textTertiary, Typography::sectionLabel);
    // font() returns a const reference, so the spacing is set on a copy that is then put back.
    QFont spaced = label->font();
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    label->setFont(spaced);
    return label;
}

struct StatusLook {
    QString symbol;
    AdaptiveColor color;
};

StatusLook statusLook(const QString& status)
{
    if (status == QLatin1String("added"))
        return {QStringLiteral("plus.circle.fill"), Palette::success};
    if (status == QLatin1String("removed"))
        return {QStringLiteral("minus.circle.fill"), Palette::danger};
    if (status == QLatin1String("renamed"))
        return {QStringLiteral("arrow.right.circle.fill"), Palette::info};
    // Any other status, such as "modified", ends up here, so a file is not left without a symbol.
    return {QStringLiteral("pencil.circle.fill"), Palette::accent};
}

QWidget* fileRow(const PRFile& file)
{
    auto* row = new TintedBox(Palette::surface, std::nullopt, 8);
    row->setObjectName(QStringLiteral("file:") + file.filename);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(10, 6, 10, 6);
    layout->setSpacing(8);
    const StatusLook look = statusLook(file.status);
    auto* symbol = new SymbolView(look.symbol, 11, look.color);
    symbol->setObjectName(QStringLiteral("statusSymbol"));
    // The symbols can differ in width; a fixed slot of 16 centres them and makes the names line
    // up. With the margin of 10 and the spacing of 8, a name starts at 10 + 16 + 8 = 34.
    auto* slot = new QWidget;
    slot->setFixedWidth(16);
    auto* slotLayout = new QHBoxLayout(slot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    slotLayout->addWidget(symbol, 0, Qt::AlignCenter);
    layout->addWidget(slot);
    auto* name = wrappingText(file.filename, Palette::textPrimary, Typography::label);
    name->setObjectName(QStringLiteral("filename"));
    name->setMaximumLines(1);
    // A long path loses its middle, so both the top folder and the file name stay readable.
    name->setElideMode(Qt::ElideMiddle);
    // Ignoring the width hint keeps a long path from widening the row beyond the sheet; the label
    // takes the space that is left and elides.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(name, 1);
    // A zero count is left out: 12 additions and no deletions show just "+12".
    if (file.additions > 0) {
        auto* added = new TokenLabel(u'+' + QString::number(file.additions), Palette::success, Typography::codeSmall);
        added->setObjectName(QStringLiteral("additions"));
        layout->addWidget(added);
    }
    if (file.deletions > 0) {
        auto* removed = new TokenLabel(u'-' + QString::number(file.deletions), Palette::danger, Typography::codeSmall);
        removed->setObjectName(QStringLiteral("deletions"));
        layout->addWidget(removed);
    }
    return row;
}

// The token a git run against `remoteURL` may carry: only that host's own account's.
QString gitToken(const std::optional<QString>& remoteURL, const AppSettings* settings)
{
    return remoteURL && settings ? ::tokenForRemote(*remoteURL, *settings) : QString();
}

// Files first, then the summary of them; neither failure is fatal to the sheet.
QCoro::Task<> loadTask(QPointer<SuggestedChangeDetailSheet> sheet, std::optional<OwnerAndRepo> repository,
                       PullRequest change, QString token, QPointer<AppSettings> settings)
{
    // Declared out here because the summary uses it too. If the fetch fails it stays empty, and
    // the request then carries the title, author and description without file names.
    QList<PRFile> files;
    if (repository) {
        // The error is kept as text and shown after the try block, so one check of the sheet
        // covers success and failure alike.
        std::optional<QString> failure;
        try {
            files = co_await GitHubService::fetchPullRequestFiles(repository->owner, repository->repo, change.number,
                                                                  token);
        } catch (const std::exception& error) {
            failure = userFacingMessage(error);
        }
        // The sheet may have been destroyed during the wait, so the pointer has to be tested
        // before its next use.
        if (!sheet)
            co_return;
        if (failure)
            sheet->showFilesError(*failure);
        else
            sheet->showFiles(files);
    } else {
        // Reached without a suspension, since a QCoro task starts running inside the call, so the
        // sheet still exists here. With no repository the section reads "No files listed."
        sheet->showFiles({});
    }
    // The settings are held by QPointer as well, as they could go away while the files load.
    // Without a key no summary is requested.
    if (!settings || !settings->hasAPIKey())
        co_return;
    // Nothing suspends between the last check of the sheet and this line. The card shows
    // "Summarizing..." from here until the answer or a failure.
    sheet->showSummary(true, std::nullopt);
    std::optional<QString> summary;
    try {
        summary = co_await AIService::explainChanges(SuggestedChangeDetailSheet::summaryRequest(change, files),
                                                     settings->aiProvider(), settings->apiKey());
    } catch (const std::exception&) {
        // the card keeps its heading only
    }
    // After a failure the summary is still nullopt, so this call removes the loading line and
    // leaves the text hidden.
    if (sheet)
        sheet->showSummary(false, summary);
}

} // namespace

// Builds from top to bottom in the order the column shows. The header and the notes read m_change
// once, while the files, the summary and the messages start as empty widgets for refresh to fill.
SuggestedChangeDetailSheet::SuggestedChangeDetailSheet(const AppContext& context, const Project& project,
                                                       const PullRequest& change, std::function<void()> onAction,
                                                       QWidget* parent)
    : SheetFrame({520, kHeight}, parent), m_context(context), m_project(project), m_change(change),
      m_onAction(std::move(onAction))
{
    setObjectName(QStringLiteral("suggestedChangeDetailSheet"));
    auto* column = this->column();

    buildHeader();

    // The scrolling part: summary, files, notes.
    auto* scroll = m_scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("detailScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    scrollStop(scroll, QStringLiteral("Suggested change"));
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* sections = new QVBoxLayout(content);
    sections->setContentsMargins(0, 0, 0, 0);
    sections->setSpacing(16);

    addSummaryCard(sections);
    addFiles(sections);
    addNotes(sections);

    sections->addStretch(1);
    scroll->setWidget(content);
    column->addWidget(scroll, 1);
    // A rule where the scrolling part ends while more of it lies below, so a card it cuts has an edge.
    auto* edge = new Divider(Palette::border);
    edge->setObjectName(QStringLiteral("scrollEdge"));
    // The divider keeps its height while hidden. Otherwise showing it would shrink the scroll
    // area, change the bar's range and set off showEdge again.
    QSizePolicy kept = edge->sizePolicy();
    kept.setRetainSizeWhenHidden(true);
    edge->setSizePolicy(kept);
    column->addWidget(edge);
    QScrollBar* bar = scroll->verticalScrollBar();
    // With a maximum of 120, the edge shows at 0 and hides at 120. Content that fits has a maximum
    // of 0, so the edge stays hidden.
    const auto showEdge = [bar, edge] { edge->setVisible(bar->value() < bar->maximum()); };
    connect(bar, &QScrollBar::valueChanged, edge, showEdge);
    // The range changes as files or a summary arrive or the layout settles, without the value
    // moving, so valueChanged alone would miss it.
    connect(bar, &QScrollBar::rangeChanged, edge, showEdge);
    showEdge();

    m_successText = wrappingText(QString(), Palette::successText, Typography::caption);
    m_successText->setObjectName(QStringLiteral("successMessage"));
    m_successLine = messageLine(QStringLiteral("checkmark.circle.fill"), Palette::success, m_successText);
    column->addWidget(m_successLine);
    auto* errorLine = new ErrorLine;
    errorLine->setContentsMargins(0, 8, 0, 0);
    // refresh sets the text on the label and the visibility on the line, so the sheet keeps both
    // pointers.
    m_errorText = errorLine->label();
    m_errorText->setObjectName(QStringLiteral("errorMessage"));
    m_errorLine = errorLine;
    column->addWidget(m_errorLine);
    column->addSpacing(16);

    m_tryOut = new StyledButton(ButtonStyle::secondary, tryOutText);
    m_tryOut->setObjectName(QStringLiteral("tryOutButton"));
    auto* close = new StyledButton(ButtonStyle::secondary, QStringLiteral("Close"));
    close->setObjectName(QStringLiteral("closeButton"));
    m_decline = new StyledButton(ButtonStyle::dangerOutline, declineText);
    m_decline->setObjectName(QStringLiteral("declineButton"));
    m_accept = new StyledButton(ButtonStyle::primary, acceptText);
    m_accept->setObjectName(QStringLiteral("acceptButton"));
    column->addLayout(buttonRow({m_tryOut}, {close, m_decline, m_accept}, 8));
    setDefaultButton(m_accept);
    connect(m_tryOut, &QAbstractButton::clicked, this, &SuggestedChangeDetailSheet::tryItOut);
    connect(m_accept, &QAbstractButton::clicked, this, &SuggestedChangeDetailSheet::acceptChange);
    connect(m_decline, &QAbstractButton::clicked, this, &SuggestedChangeDetailSheet::confirmDecline);
    connect(close, &QAbstractButton::clicked, this, &QDialog::reject);
    setTabOrder(m_tryOut, close);
    setTabOrder(close, m_decline);
    setTabOrder(m_decline, m_accept);
    if (m_context.settings)
        connect(m_context.settings, &AppSettings::apiKeyChanged, this, &SuggestedChangeDetailSheet::refresh);

    // Must stay last: it touches the summary, file, message and button widgets built above.
    refresh();
}

// The card of the summary: "What changed", then the summary or the line that it is being made.
void SuggestedChangeDetailSheet::addSummaryCard(QVBoxLayout* sections)
{
    m_summaryCard = new TintedBox(Palette::ideaSubtle, Palette::ideaBorder, 8);
    m_summaryCard->setObjectName(QStringLiteral("summaryCard"));
    auto* summary = new QVBoxLayout(m_summaryCard);
    summary->setContentsMargins(12, 12, 12, 12);
    summary->setSpacing(8);
    auto* summaryHeading = new QHBoxLayout;
    summaryHeading->setSpacing(6);
    summaryHeading->addWidget(new SymbolView(QStringLiteral("sparkles"), 12, Palette::idea));
    summaryHeading->addWidget(new TokenLabel(QStringLiteral("What changed"), Palette::ideaHover, Typography::captionSemibold));
    summaryHeading->addStretch(1);
    summary->addLayout(summaryHeading);
    // The loading row and the summary text share this place; refresh shows at most one of them,
    // and neither after a failed request.
    m_summaryLoading = loadingRow(QStringLiteral("Summarizing..."));
    m_summaryLoading->setObjectName(QStringLiteral("summarizing"));
    summary->addWidget(m_summaryLoading);
    m_summaryText = wrappingText(QString(), Palette::textPrimary, Typography::body);
    m_summaryText->setObjectName(QStringLiteral("summaryText"));
    summary->addWidget(m_summaryText);
    sections->addWidget(m_summaryCard);
}

// The files the change touches, the line while they load, or why they could not be read.
void SuggestedChangeDetailSheet::addFiles(QVBoxLayout* sections)
{
    auto* filesSection = new QVBoxLayout;
    filesSection->setSpacing(8);
    filesSection->addWidget(sectionLabel(QStringLiteral("FILES CHANGED")));
    m_filesLoading = loadingRow(QStringLiteral("Loading files..."));
    m_filesLoading->setObjectName(QStringLiteral("loadingFiles"));
    filesSection->addWidget(m_filesLoading);
    // The rows get a widget and a layout of their own, so rebuildFiles can empty it without
    // touching the loading, empty and error lines beside it.
    m_fileRows = new QWidget;
    m_fileRows->setObjectName(QStringLiteral("fileRows"));
    m_fileRowsLayout = new QVBoxLayout(m_fileRows);
    m_fileRowsLayout->setContentsMargins(0, 0, 0, 0);
    m_fileRowsLayout->setSpacing(4);
    filesSection->addWidget(m_fileRows);
    m_noFiles = new TokenLabel(QStringLiteral("No files listed."), Palette::textTertiary, Typography::caption);
    m_noFiles->setObjectName(QStringLiteral("noFiles"));
    filesSection->addWidget(m_noFiles);
    auto* filesErrorLine = new ErrorLine;
    m_filesErrorText = filesErrorLine->label();
    m_filesErrorText->setObjectName(QStringLiteral("filesError"));
    // The widget around the error line is what refresh shows and hides; the text goes to the label
    // inside.
    m_filesErrorLine = new QWidget;
    auto* filesError = new QVBoxLayout(m_filesErrorLine);
    filesError->setContentsMargins(0, 0, 0, 0);
    filesError->addWidget(filesErrorLine);
    filesSection->addWidget(m_filesErrorLine);
    sections->addLayout(filesSection);
}

// The proposer's notes, when there are any.
void SuggestedChangeDetailSheet::addNotes(QVBoxLayout* sections)
{
    // A body of spaces or line breaks counts as no notes. This is decided once, as the card has no
    // part in refresh.
    const bool hasNotes = m_change.body && !m_change.body->trimmed().isEmpty();
    if (hasNotes) {
        auto* notes = new TintedBox(Palette::surface, Palette::border, 8);
        notes->setObjectName(QStringLiteral("notesCard"));
        auto* notesLayout = new QVBoxLayout(notes);
        notesLayout->setContentsMargins(12, 12, 12, 12);
        notesLayout->setSpacing(8);
        notesLayout->addWidget(sectionLabel(QStringLiteral("THEIR NOTES")));
        auto* body = wrappingText(*m_change.body, Palette::textPrimary, Typography::body);
        body->setObjectName(QStringLiteral("notesText"));
        notesLayout->addWidget(body);
        sections->addWidget(notes);
    }
}

// Header: the kind of sheet, the change's title, who proposed it and when.
void SuggestedChangeDetailSheet::buildHeader()
{
    auto* heading = wrappingText(QStringLiteral("Suggested Change"), Palette::textPrimary, Typography::title);
    auto* title = wrappingText(m_change.title, Palette::textPrimary, Typography::headline);
    title->setObjectName(QStringLiteral("changeTitle"));
    auto* bylineRow = new QWidget;
    auto* byline = new QHBoxLayout(bylineRow);
    byline->setContentsMargins(0, 0, 0, 0);
    byline->setSpacing(8);
    auto* avatar = new AvatarView(m_change.authorAvatarURL, 20);
    avatar->setObjectName(QStringLiteral("authorPicture"));
    // Tested right after creation; the hidden picture takes no space, so the byline moves to the
    // left edge.
    if (avatar->hasPlaceholderSymbol())
        avatar->hide(); // no usable address: no picture at all
    byline->addWidget(avatar);
    auto* author = new TokenLabel(
        u'@' + m_change.authorLogin + QStringLiteral(" \u00B7 ")
            + ProjectDates::relativeShortText(m_change.createdAt, QDateTime::currentDateTimeUtc()),
        Palette::textTertiary, Typography::smallMedium);
    author->setObjectName(QStringLiteral("byline"));
    byline->addWidget(author);
    byline->addStretch(1);
    addHeader(heading, {.symbol = QStringLiteral("envelope.badge"), .below = {title, bylineRow}, .after = 16});
}

// Loading waits for the first show, so a sheet that is built but not shown makes no requests. Data
// given through showFiles or showFilesError beforehand clears m_isLoadingFiles and so prevents the
// load.
void SuggestedChangeDetailSheet::showEvent(QShowEvent* event)
{
    SheetFrame::showEvent(event);
    if (m_started || !m_isLoadingFiles)
        return; // loaded once, or filled before (pictures of the sheet)
    m_started = true;
    std::optional<OwnerAndRepo> repository;
    // Stays empty when there is no remote; loadTask then shows an empty list and can still ask for
    // a summary.
    if (m_project.remoteURL)
        repository = GitHubService::ownerAndRepo(*m_project.remoteURL);
    // The file list is read with the GitHub token, unlike the git runs of the actions, which take
    // their token from tokenForRemote.
    loadTask(this, repository, m_change, m_context.settings ? m_context.settings->githubToken() : QString(),
             m_context.settings);
}

QString SuggestedChangeDetailSheet::summaryRequest(const PullRequest& change, const QList<PRFile>& files)
{
    QStringList names;
    for (const PRFile& file : files)
        names << file.filename;
    return QStringLiteral("Pull request title: ") + change.title + QStringLiteral("\nAuthor: ") + change.authorLogin
        + QStringLiteral("\nFiles changed:\n") + names.join(u'\n') + QStringLiteral("\n\nDescription:\n")
        + change.body.value_or(QStringLiteral("No description provided."));
}

void SuggestedChangeDetailSheet::showLoadingFiles()
{
    // Marks the load as started, so showing the sheet afterwards leaves it in the loading state
    // and fetches nothing.
    m_started = true;
    m_isLoadingFiles = true;
    refresh();
}

void SuggestedChangeDetailSheet::showFiles(const QList<PRFile>& files)
{
    m_files = files;
    m_isLoadingFiles = false;
    // A list that arrives replaces an earlier failure, so the rows and the error line do not show
    // together.
    m_filesError.reset();
    // The rows are rebuilt only here. refresh just shows or hides them, which keeps its frequent
    // calls cheap.
    rebuildFiles();
    refresh();
}

void SuggestedChangeDetailSheet::showFilesError(const QString& sentence)
{
    m_isLoadingFiles = false;
    // Stored with the prefix, so refresh can show it unchanged. The error also suppresses "No
    // files listed.", which would claim something that is not known.
    m_filesError = filesFailedPrefix + sentence;
    refresh();
}

// The two arguments give three states: loading, a summary, or neither, which leaves the heading
// alone. Starting a load with nullopt drops the earlier summary.
void SuggestedChangeDetailSheet::showSummary(bool loading, const std::optional<QString>& summary)
{
    m_isLoadingAI = loading;
    m_aiSummary = summary;
    refresh();
}

// Replaces both messages, so a caller that wants to keep one has to pass it back in.
void SuggestedChangeDetailSheet::showMessages(const std::optional<QString>& success, const std::optional<QString>& error)
{
    m_successMessage = success;
    m_errorMessage = error;
    refresh();
}

// The single way m_action changes here. Its refresh also shows messages set just before, which is
// why the actions write m_errorMessage first.
void SuggestedChangeDetailSheet::setRunningAction(Action action)
{
    m_action = action;
    refresh();
}

void SuggestedChangeDetailSheet::rebuildFiles()
{
    // takeAt hands over the layout item but not its widget, so both are deleted. Without the first
    // delete the old rows would stay as children of m_fileRows.
    while (QLayoutItem* item = m_fileRowsLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const PRFile& file : std::as_const(m_files))
        m_fileRowsLayout->addWidget(fileRow(file));
}

// Derives what the widgets show from the members and changes no state, so it can follow any
// update. The file rows are the exception: a new m_files also needs rebuildFiles.
void SuggestedChangeDetailSheet::refresh()
{
    m_summaryCard->setVisible(m_context.settings && m_context.settings->hasAPIKey());
    m_summaryLoading->setVisible(m_isLoadingAI);
    m_summaryText->setText(m_aiSummary.value_or(QString()));
    m_summaryText->setVisible(!m_isLoadingAI && m_aiSummary.has_value());

    m_filesLoading->setVisible(m_isLoadingFiles);
    m_fileRows->setVisible(!m_isLoadingFiles && !m_files.isEmpty());
    m_filesErrorText->setText(m_filesError.value_or(QString()));
    m_filesErrorLine->setVisible(!m_isLoadingFiles && m_filesError.has_value());
    // "No files listed." needs a finished load without an error; during the load or after a
    // failure one of the other lines stands here.
    m_noFiles->setVisible(!m_isLoadingFiles && m_files.isEmpty() && !m_filesError);

    m_successText->setText(m_successMessage.value_or(QString()));
    m_successLine->setVisible(m_successMessage.has_value());
    m_errorText->setText(m_errorMessage.value_or(QString()));
    m_errorLine->setVisible(m_errorMessage.has_value());

    const bool idle = m_action == Action::none;
    // Trying out depends only on no other action running, so it remains possible after a merge,
    // while Accept and Decline stay disabled.
    m_tryOut->setEnabled(idle);
    m_decline->setEnabled(idle && !m_merged);
    m_accept->setEnabled(idle && !m_merged);
    m_tryOut->setText(m_action == Action::tryingOut ? QStringLiteral("Switching...") : tryOutText);
    m_decline->setText(m_action == Action::declining ? QStringLiteral("Declining...") : declineText);
    m_accept->setText(m_action == Action::accepting ? QStringLiteral("Accepting...") : acceptText);
    // Follows the texts above, and puts each button's own symbol back once its action ends;
    // Decline has none.
    setButtonBusy(m_tryOut, m_action == Action::tryingOut, QStringLiteral("eye"));
    setButtonBusy(m_decline, m_action == Action::declining, QString());
    setButtonBusy(m_accept, m_action == Action::accepting, QStringLiteral("checkmark"));
}

// Null without a remote or settings, which the callers report as a host that is not recognized. A
// result that is not null therefore also proves that remoteURL is set.
std::shared_ptr<PullRequestProviding> SuggestedChangeDetailSheet::hostProvider() const
{
    if (!m_project.remoteURL || !m_context.settings)
        return nullptr;
    return makePullRequestProvider(*m_project.remoteURL, *m_context.settings);
}

QString SuggestedChangeDetailSheet::tokenForRemote() const
{
    // Inside the class the name tokenForRemote finds this member and hides the free function, so
    // the call goes through gitToken.
    return gitToken(m_project.remoteURL, m_context.settings);
}

// ---- the actions

void SuggestedChangeDetailSheet::tryItOut()
{
    // Checked here as well as by the disabled button, because the method can be called without a
    // click.
    if (m_action != Action::none)
        return;
    // Drops the failure of the last attempt; the success line stays until a new one replaces it.
    // setRunningAction then refreshes both.
    m_errorMessage.reset();
    setRunningAction(Action::tryingOut);
    TryOutChange::Job job{m_project.path, m_project.remoteURL, tokenForRemote(), m_change, m_context.folderWatcher};
    // The lambda captures nothing on purpose. It is a temporary that is gone after the first
    // suspension, and captures would go with it, whereas parameters are copied or moved into the
    // coroutine's own frame.
    [](QPointer<SuggestedChangeDetailSheet> sheet, TryOutChange::Job job) -> QCoro::Task<> {
        const TryOutChange::Result result = co_await TryOutChange::run(std::move(job));
        if (!sheet)
            co_return;
        // A success replaces the earlier one; a failure leaves it and adds its own line.
        sheet->showMessages(result.successMessage ? result.successMessage : sheet->m_successMessage,
                            result.errorMessage);
        // Comes after the messages, so the buttons are released once the outcome is already on
        // screen.
        sheet->setRunningAction(Action::none);
    }(this, std::move(job));
}

void SuggestedChangeDetailSheet::acceptChange()
{
    // m_merged is set when the merge worked but a later step did not. Accepting again would repeat
    // a merge that is already done.
    if (m_action != Action::none || m_merged)
        return;
    std::shared_ptr<PullRequestProviding> provider = hostProvider();
    // Settled before the busy state starts, so there is nothing to undo. The earlier success
    // message is passed back because showMessages would clear it.
    if (!provider) {
        showMessages(m_successMessage, AcceptChange::hostNotRecognized);
        return;
    }
    m_errorMessage.reset();
    setRunningAction(Action::accepting);
    // Dereferencing remoteURL is allowed because hostProvider returned a provider, which it does
    // only with a remote. m_onAction travels in the job and so does not depend on the sheet
    // staying open.
    AcceptChange::Job job{m_project.path, *m_project.remoteURL, tokenForRemote(), m_change, std::move(provider),
                          m_context.folderWatcher, m_onAction};
    [](QPointer<SuggestedChangeDetailSheet> sheet, AcceptChange::Job job) -> QCoro::Task<> {
        // There are three outcomes. Merged and brought in closes the sheet; merged but not brought
        // in keeps it open with Accept and Decline disabled; not merged shows the error and allows
        // another try.
        const AcceptChange::Result result = co_await AcceptChange::run(std::move(job));
        if (sheet)
            sheet->finishHostAction(result.merged && result.broughtIn, result.errorMessage, result.merged);
    }(this, std::move(job));
}

// Returns the open alert, or nullptr when an action is running or the change is already merged, so
// callers must allow for null.
Alert* SuggestedChangeDetailSheet::confirmDecline()
{
    if (m_action != Action::none || m_merged)
        return nullptr;
    auto* box = new Alert(this);
    box->setObjectName(QStringLiteral("confirmDecline"));
    box->setSymbol(QStringLiteral("exclamationmark.triangle.fill"), Palette::warning);
    box->setText(QStringLiteral("Decline this suggested change?"));
    box->setInformativeText(QStringLiteral("The suggestion will be closed. This can't be undone."));
    StyledButton* cancel = box->addButton(QStringLiteral("Cancel"), Alert::Role::reject);
    StyledButton* decline = box->addButton(declineText, Alert::Role::destructive);
    // Cancel is the default, so a quick Return does not decline a change for good.
    box->setDefaultButton(cancel);
    connect(box, &Alert::buttonClicked, this, [this, decline](QAbstractButton* clicked) {
        if (clicked == decline)
            declineChange();
    });
    // open() returns at once and the answer arrives through the signal above, so the state may
    // have changed by then; declineChange checks it again.
    box->open();
    return box;
}

void SuggestedChangeDetailSheet::declineChange()
{
    if (m_action != Action::none || m_merged)
        return;
    std::shared_ptr<PullRequestProviding> provider = hostProvider();
    if (!provider) {
        showMessages(m_successMessage, DeclineChange::hostNotRecognized);
        return;
    }
    m_errorMessage.reset();
    setRunningAction(Action::declining);
    // Carries just the number and the provider: unlike the other two jobs it takes no folder,
    // token or watcher.
    DeclineChange::Job job{m_change.number, std::move(provider), m_onAction};
    [](QPointer<SuggestedChangeDetailSheet> sheet, DeclineChange::Job job) -> QCoro::Task<> {
        // Passing false for merged cannot erase an earlier merge, because the check at the top
        // returned if m_merged was set.
        const DeclineChange::Result result = co_await DeclineChange::run(std::move(job));
        if (sheet)
            sheet->finishHostAction(result.declined, result.errorMessage, false);
    }(this, std::move(job));
}

// The common end of accepting and declining. `settled` means nothing is left to do here; otherwise
// the sheet stays open with the error, and `merged` decides whether Accept and Decline come back.
void SuggestedChangeDetailSheet::finishHostAction(bool settled, const std::optional<QString>& error, bool merged)
{
    // m_action is left as it is, so the buttons stay disabled while the sheet closes.
    if (settled) {
        QDialog::accept();
        return;
    }
    // Both members are written before setRunningAction, whose refresh reads them.
    m_merged = merged;
    m_errorMessage = error;
    setRunningAction(Action::none);
}
