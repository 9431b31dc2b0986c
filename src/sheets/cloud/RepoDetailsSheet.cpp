/*
 * Shows and edits a GitHub repository's description, website and topics. The constructor builds
 * the widgets and the first show starts the read, which ends in showDetails() or
 * showLoadFailure(). Details that were read or saved become the baseline that hasChanges()
 * compares the fields with, and a save sends the difference. Methods change the state first and
 * then call refresh(), which derives visibility, enabled buttons and height from it. Saving and
 * suggesting run as static coroutines that check a guarded pointer to the sheet after their wait.
 */
#include "sheets/cloud/RepoDetailsSheet.h"

#include "design/StyledButton.h"
#include "design/GuardedTask.h"
#include "design/PlainButton.h"
#include "design/SheetParts.h"
#include "projects/AppSettings.h"
#include "projects/ProjectStore.h"
#include "services/UserFacingMessage.h"
#include "sheets/cloud/CloudFormParts.h"
#include "design/SymbolView.h"
#include "design/ProgressSpinner.h"
#include "design/TokenLabel.h"
#include "design/ErrorLine.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// Adds the left stretch alone; the caller closes the row with a matching addStretch(1), or the
// content would sit at the right edge.
QHBoxLayout* centred(int spacing)
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    row->addStretch(1);
    return row;
}

constexpr int kMinHeight = 420;
constexpr int kMaxHeight = 520;
const QString kLoadFailurePrefix = QString::fromUtf16(u"Couldn’t load the details from GitHub. ");

} // namespace

RepoDetailsSheet::RepoDetailsSheet(const AppContext& context, const Project& project, QWidget* parent)
    : SheetFrame({480, kMinHeight}, parent), m_context(context), m_project(project)
{
    setObjectName(QStringLiteral("repoDetailsSheet"));
    auto* column = this->column();

    addHeader(wrappingText(QStringLiteral("GitHub Details"), Palette::textPrimary, Typography::title),
              {.below = {wrappingText(QStringLiteral("Customize how your project appears on GitHub."),
                                      Palette::textTertiary, Typography::body)},
               .after = 24});

    buildLoadingRows(column);
    buildDetailsForm(column);

    // Saved, failed
    auto* saved = centred(8);
    saved->addWidget(new SymbolView(QStringLiteral("checkmark.circle.fill"), 16, Palette::success));
    auto* savedText = new TokenLabel(QStringLiteral("Saved to GitHub"), Palette::success, Typography::bodySemibold);
    savedText->setObjectName(QStringLiteral("savedText"));
    saved->addWidget(savedText);
    saved->addStretch(1);
    m_savedRow = rowWithGap(saved, 12);
    column->addWidget(m_savedRow);
    m_failure = new ErrorLine(ErrorLine::Look{.spacing = 6});
    m_failure->setContentsMargins(0, 0, 0, 12);
    m_failure->label()->setObjectName(QStringLiteral("errorMessage"));
    column->addWidget(m_failure);

    column->addStretch(1);

    m_save = addButtonRow(ButtonStyle::primary, QString());
    m_save->setObjectName(QStringLiteral("saveButton"));
    m_save->setText(QStringLiteral("Save to GitHub"));
    // Cancel comes with the button row and is looked up by its object name. refresh() uses the
    // pointer without a null check, so the name must match.
    m_cancel = findChild<StyledButton*>(QStringLiteral("cancelButton"));
    m_done = new StyledButton(ButtonStyle::primary, QStringLiteral("Done"));
    m_done->setObjectName(QStringLiteral("doneButton"));
    // The button row must still be the column's last item here, or Done would not end up beside
    // Save.
    if (auto* row = qobject_cast<QHBoxLayout*>(column->itemAt(column->count() - 1)->layout()))
        row->addWidget(m_done);
    connect(m_save, &QAbstractButton::clicked, this, &RepoDetailsSheet::saveDetails);
    connect(m_done, &QAbstractButton::clicked, this, &QDialog::accept);
    connect(m_suggest, &QAbstractButton::clicked, this, &RepoDetailsSheet::suggestTopics);
    for (DetailField* field : {m_description, m_homepage, m_topics})
        connect(field->edit(), &QLineEdit::textChanged, this, &RepoDetailsSheet::fieldEdited);
    if (context.settings)
        connect(context.settings, &AppSettings::apiKeyChanged, this, &RepoDetailsSheet::refresh);
    // m_isLoading starts out true, so this first pass shows the loading row before a read has
    // begun.
    refresh();
}

// The loading row and a failed read.
void RepoDetailsSheet::buildLoadingRows(QVBoxLayout* column)
{
    // Loading
    auto* loading = centred(6);
    loading->addWidget(new ProgressSpinner(8, 12, Palette::textTertiary));
    loading->addWidget(new TokenLabel(QStringLiteral("Loading from GitHub..."), Palette::textTertiary, Typography::caption));
    loading->addStretch(1);
    m_loadingRow = rowWithGap(loading, 16);
    m_loadingRow->setObjectName(QStringLiteral("loadingRow"));
    column->addWidget(m_loadingRow);

    // A failed read: nothing can be saved until it is read again.
    auto* loadFailed = new QHBoxLayout;
    loadFailed->setSpacing(8);
    m_loadFailedText = new ErrorLine(smallErrorLook(Typography::caption, 6));
    m_loadFailedText->setObjectName(QStringLiteral("loadError"));
    loadFailed->addWidget(m_loadFailedText, 1);
    auto* retry = new PlainButton(QStringLiteral("Try again"), Typography::captionSemibold, Palette::info);
    retry->setObjectName(QStringLiteral("retryLoadButton"));
    retry->setTakesFocus(true);
    loadFailed->addWidget(retry, 0, Qt::AlignTop);
    m_loadFailedRow = rowWithGap(loadFailed, 16);
    column->addWidget(m_loadFailedRow);
    connect(retry, &QAbstractButton::clicked, this, &RepoDetailsSheet::loadDetails);
}

// The form
void RepoDetailsSheet::buildDetailsForm(QVBoxLayout* column)
{
    m_form = new QWidget;
    auto* form = new QVBoxLayout(m_form);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(0);
    // Adds a label, its field and a note as one block. The gap goes to the outer form, so a widget
    // added later to the returned layout, such as the topics error, sits between note and gap.
    auto group = [&](QWidget* label, DetailField* field, const QString& note, int below) {
        auto* layout = new QVBoxLayout;
        layout->setSpacing(4);
        layout->addWidget(label);
        layout->addWidget(field);
        layout->addWidget(wrappingText(note, Palette::textTertiary, Typography::smallMedium));
        form->addLayout(layout);
        form->addSpacing(below);
        return layout;
    };
    auto label = [](const QString& text) {
        return wrappingText(text, Palette::textSecondary, Typography::captionSemibold);
    };
    m_description = new DetailField(QStringLiteral("Describe your project in a sentence"), Palette::surface);
    m_description->setObjectName(QStringLiteral("descriptionField"));
    group(label(QStringLiteral("Description")), m_description,
          QStringLiteral("Appears below your project name on GitHub."), 12);
    m_homepage = new DetailField(QStringLiteral("https://yourname.com"), Palette::surface);
    m_homepage->setObjectName(QStringLiteral("homepageField"));
    m_homepage->edit()->setAccessibleName(QStringLiteral("Website"));
    group(label(QStringLiteral("Website")), m_homepage,
          QString::fromUtf16(u"A link to your project’s live site, if you have one."), 12);

    // group() takes one widget as the label, so label, spinner and Suggest share a row; the
    // label's stretch pushes the others right.
    auto* topicsLabel = new QWidget;
    auto* labelRow = new QHBoxLayout(topicsLabel);
    labelRow->setContentsMargins(0, 0, 0, 0);
    labelRow->setSpacing(0);
    labelRow->addWidget(label(QStringLiteral("Topics")), 1);
    m_suggestSpinner = new ProgressSpinner(7, 10, Palette::info);
    labelRow->addWidget(m_suggestSpinner);
    m_suggest = new PlainButton(QStringLiteral("Suggest"), Typography::caption, Palette::info);
    m_suggest->setObjectName(QStringLiteral("suggestButton"));
    m_suggest->setTakesFocus(true);
    labelRow->addWidget(m_suggest);
    m_topics = new DetailField(QStringLiteral("swift, linux, developer-tools"), Palette::surface);
    m_topics->setObjectName(QStringLiteral("topicsField"));
    m_topics->edit()->setAccessibleName(QStringLiteral("Topics"));
    QVBoxLayout* topics = group(topicsLabel, m_topics,
                                QStringLiteral("Keywords that help people discover your project on GitHub."), 16);
    m_topicsErrorLine = new ErrorLine(smallErrorLook(Typography::smallMedium, 4));
    m_topicsErrorLine->setObjectName(QStringLiteral("topicsError"));
    topics->addWidget(m_topicsErrorLine);
    column->addWidget(m_form);
}

QString RepoDetailsSheet::editedDescription() const
{
    return m_description->text();
}

QString RepoDetailsSheet::editedHomepage() const
{
    return m_homepage->text();
}

QString RepoDetailsSheet::editedTopics() const
{
    return m_topics->text();
}

// False until a read has succeeded, which keeps Save disabled before that. Topics are compared as
// parsed lists, so text that parses to the same list is no change. Description and website are
// compared untrimmed, so one added space at the end counts as a change.
bool RepoDetailsSheet::hasChanges() const
{
    if (!m_loadedDetails)
        return false;
    return editedDescription() != m_loadedDetails->description || editedHomepage() != m_loadedDetails->homepage
        || GitHubService::topicList(editedTopics()) != m_loadedDetails->topics;
}

std::optional<OwnerAndRepo> RepoDetailsSheet::repository() const
{
    // The sheet's own copy of the project may predate the remote, so the store's current one is
    // asked when the copy has none.
    std::optional<QString> remote = m_project.remoteURL;
    if (!remote && m_context.projectStore)
        if (const std::optional<Project> stored = m_context.projectStore->project(m_project.id))
            remote = stored->remoteURL;
    if (!remote)
        return std::nullopt;
    return GitHubService::ownerAndRepo(*remote);
}

void RepoDetailsSheet::showEvent(QShowEvent* event)
{
    SheetFrame::showEvent(event);
    // Showing the sheet again doesn't read again, and a state set beforehand, for example through
    // showDetails(), isn't overwritten by a read.
    if (!m_started)
        loadDetails();
}

// The loading state replaces the failed row before the request starts, so Try again can't be
// pressed twice for one read.
void RepoDetailsSheet::loadDetails()
{
    m_started = true;
    const std::optional<OwnerAndRepo> repo = repository();
    if (!repo) {
        showNoRepository();
        return;
    }
    m_isLoading = true;
    m_loadError.reset();
    refresh();
    runGuarded(
        this,
        GitHubService::fetchRepoDetails(repo->owner, repo->repo,
                                        m_context.settings ? m_context.settings->githubToken() : QString()),
        [this](RepoDetails details) { showDetails(details); },
        [this](const QString& sentence) { showLoadFailure(sentence); });
}

void RepoDetailsSheet::showDetails(const RepoDetails& details)
{
    m_started = true;
    m_isLoading = false;
    m_loadError.reset();
    // The baseline is set before the fields are filled: each setText() can run fieldEdited() and
    // refresh(), which compare the form with m_loadedDetails. Passes in between may see a
    // half-filled form; the refresh() at the end settles it.
    m_loadedDetails = details;
    m_description->setText(details.description);
    m_homepage->setText(details.homepage);
    m_topics->setText(details.topics.join(QStringLiteral(", ")));
    refresh();
}

void RepoDetailsSheet::showLoadFailure(const QString& sentence)
{
    m_started = true;
    m_isLoading = false;
    m_loadError = kLoadFailurePrefix + sentence;
    refresh();
}

void RepoDetailsSheet::showNoRepository()
{
    m_started = true;
    m_isLoading = false;
    refresh();
}

void RepoDetailsSheet::showLoading()
{
    m_started = true;
    m_isLoading = true;
    refresh();
}

// An empty optional means the save worked. The new value replaces the old one, so a success also
// clears the message of an earlier attempt.
void RepoDetailsSheet::showSaveResult(const std::optional<QString>& failure)
{
    m_isSaving = false;
    m_errorMessage = failure;
    m_saved = !failure;
    refresh();
}

// An edit after a save brings Cancel and Save back in place of Done. A failure message stays until
// the next save.
void RepoDetailsSheet::fieldEdited()
{
    m_saved = false;
    refresh();
}

void RepoDetailsSheet::saveDetails()
{
    // hasChanges() also proves that m_loadedDetails holds a value, which the dereference further
    // down relies on.
    if (m_isSaving || m_isLoading || !hasChanges())
        return;
    const std::optional<OwnerAndRepo> repo = repository();
    if (!repo)
        return;
    m_isSaving = true;
    m_errorMessage.reset();
    // The form is copied and trimmed now, so what is sent and what later becomes the baseline are
    // the same values even if the person types on during the save.
    RepoDetails details{editedDescription().trimmed(), editedHomepage().trimmed(),
                        GitHubService::topicList(editedTopics())};
    const RepoDetailsChange change = RepoDetailsChange::between(*m_loadedDetails, details);
    refresh();
    saveTask(this, *repo, details, change, m_context.settings ? m_context.settings->githubToken() : QString());
}

// Parameters are taken by value because the coroutine can outlive the call from saveDetails();
// references to its locals would dangle after a suspension. The QPointer turns null when the sheet
// is deleted.
QCoro::Task<> RepoDetailsSheet::saveTask(QPointer<RepoDetailsSheet> sheet, OwnerAndRepo repository,
                                         RepoDetails details, RepoDetailsChange change, QString token)
{
    std::optional<QString> failure;
    try {
        // Trimming can undo the whole difference: "My app" with a space added at the end passes
        // hasChanges() but trims back to the loaded text. An empty change sends no request and
        // counts as a successful save.
        if (!change.isEmpty())
            co_await GitHubService::updateRepoDetails(repository.owner, repository.repo, change, token);
    } catch (const std::exception& error) {
        failure = QString::fromUtf16(u"Couldn’t save your changes. ") + userFacingMessage(error);
    }
    if (!sheet)
        co_return;
    // The baseline moves on success alone, so after a failure the edits still count as changes and
    // Save can be pressed again.
    if (!failure)
        sheet->m_loadedDetails = details;
    sheet->showSaveResult(failure);
}

void RepoDetailsSheet::suggestTopics()
{
    if (m_isSuggestingTopics)
        return;
    m_isSuggestingTopics = true;
    m_topicsError.reset();
    refresh();
    suggestTask(this, aiSummarySource(m_context, m_project));
}

QCoro::Task<> RepoDetailsSheet::suggestTask(QPointer<RepoDetailsSheet> sheet, ProjectSummary::Source source)
{
    const TopicSuggestion suggestion = co_await suggestTopicsFor(source);
    if (!sheet)
        co_return;
    sheet->m_isSuggestingTopics = false;
    // Suggestions are merged into the text as it stands after the wait, so topics typed in the
    // meantime take part. A failure leaves the field as it was.
    if (suggestion.failure)
        sheet->m_topicsError = suggestion.failure;
    else
        sheet->m_topics->setText(ProjectSummary::withSuggestedTopics(sheet->editedTopics(), suggestion.topics));
    sheet->refresh();
}

void RepoDetailsSheet::refresh()
{
    const bool loadFailed = m_loadError.has_value();
    m_loadingRow->setVisible(m_isLoading);
    m_loadFailedRow->setVisible(!m_isLoading && loadFailed);
    m_loadFailedText->setText(m_loadError.value_or(QString()));
    m_form->setVisible(!m_isLoading);
    for (DetailField* field : {m_description, m_homepage, m_topics})
        field->edit()->setEnabled(!loadFailed);
    const bool offersSuggestion = m_context.settings && m_context.settings->hasAPIKey();
    m_suggest->setVisible(offersSuggestion);
    m_suggest->setEnabled(!m_isSuggestingTopics && !loadFailed);
    m_suggest->setSymbol(m_isSuggestingTopics ? QString() : QStringLiteral("sparkles"), 10, 4);
    m_suggestSpinner->setVisible(offersSuggestion && m_isSuggestingTopics);
    m_topicsErrorLine->setText(m_topicsError.value_or(QString()));
    m_topicsErrorLine->setVisible(m_topicsError.has_value());
    m_savedRow->setVisible(m_saved);
    m_failure->setMessage(m_errorMessage);

    m_done->setVisible(m_saved);
    m_cancel->setVisible(!m_saved);
    m_save->setVisible(!m_saved);
    m_save->setEnabled(!m_isSaving && !m_isLoading && hasChanges());
    setButtonBusy(m_save, m_isSaving, QString());
    // The default button and Escape follow the visible buttons: after a save Done is the default
    // and Escape no longer stands for Cancel.
    setDefaultButton(m_saved ? static_cast<QAbstractButton*>(m_done) : m_save);
    setEscapeCancels(!m_saved);
    // Between 420 and 520 points high: the saved row and a failure make room instead of squeezing the fields.
    fitHeight(kMinHeight);
    // Runs after the visibility changes above, since hidden rows take no room. A fitted height of
    // 560 is cut to 520, while 450 stays 450.
    setFixedHeight(std::min(height(), kMaxHeight));
}
