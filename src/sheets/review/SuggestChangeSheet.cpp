/*
 * Collects a destination branch, a title and a description, hands them to SuggestChange as a job,
 * and then swaps the form for one of two confirmation faces. Setters and finished tasks change the
 * members, and refresh derives visibility, button texts and enabled states from them. The first
 * show of the form starts the branch load; loading, drafting and creating run as coroutines that
 * hold the sheet by QPointer and stop touching it once it is gone. The three faces must all be
 * built before refresh or showFace runs, since both use widgets made there.
 */
#include "sheets/review/SuggestChangeSheet.h"

#include "design/StyledButton.h"
#include "design/FocusRing.h"
#include "design/Picker.h"
#include "design/NoteField.h"
#include "design/PlainButton.h"
#include "git/GitRecords.h"
#include "projects/AppSettings.h"
#include "services/PullRequestProviders.h"
#include "sheets/branches/BranchSheetParts.h"
#include "design/SymbolView.h"
#include "design/TintedBox.h"
#include "design/ProgressSpinner.h"
#include "design/TokenLabel.h"
#include "design/ErrorLine.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

using BranchSheet::LineField;

namespace {

constexpr int kWidth = 520;
// Used for the frame's starting size and again by refresh, which fixes the height to the same
// value.
constexpr int kHeight = 640;
const QString kSendSymbol = QStringLiteral("paperplane.fill");
const QString kOpenSymbol = QStringLiteral("arrow.up.right");

TokenLabel* fieldLabel(const QString& text)
{
    return new TokenLabel(text, Palette::textSecondary, Typography::captionSemibold);
}

// A label over its control, 6 points apart.
QVBoxLayout* section(QWidget* label)
{
    auto* layout = new QVBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    // A null label gives an empty column, so the picker and field blocks need no heading and the
    // title section can put a whole row first.
    if (label)
        layout->addWidget(label);
    return layout;
}

// A note under the description: an 11-point symbol 8 points before a caption.
QWidget* note(const QString& symbol, const QString& text, Qt::Alignment alignment, const char* name)
{
    auto* row = new QWidget;
    row->setObjectName(QString::fromLatin1(name));
    auto* layout = new QVBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* caption = wrappingText(text, Palette::textTertiary, Typography::caption);
    // The caption's object name derives from the row's: "webNote" gives "webNoteText".
    caption->setObjectName(QString::fromLatin1(name) + QStringLiteral("Text"));
    layout->addLayout(symbolRow(new SymbolView(symbol, 11, Palette::textTertiary), caption, 8, alignment));
    // Starts hidden; refresh shows the row while its flag is set.
    row->hide();
    return row;
}

// The column of the two confirmation faces: the symbol, the title and what follows, then "Done" at the bottom.
QWidget* confirmation(const QString& title, const QList<QWidget*>& below, StyledButton** done, const char* name)
{
    // The face is the return value, so the Done button goes out through `done` for the constructor
    // to connect. "sentFace" as `name` gives "sentFaceTitle" and "sentFaceDone".
    auto* face = new QWidget;
    face->setObjectName(QString::fromLatin1(name));
    auto* layout = new QVBoxLayout(face);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    // This stretch and the one after the list share the free height equally, which centres the
    // content in the space above Done.
    layout->addStretch(1);
    layout->addWidget(new SymbolView(QStringLiteral("checkmark.circle.fill"), 44, Palette::success), 0,
                      Qt::AlignHCenter);
    auto* heading = wrappingText(title, Palette::textPrimary, Typography::title);
    heading->setObjectName(QString::fromLatin1(name) + QStringLiteral("Title"));
    heading->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    layout->addWidget(heading);
    // A button is centred at its own width. Other widgets get no alignment and so fill the column,
    // which wrapping text needs to break its lines well.
    for (QWidget* widget : below)
        layout->addWidget(widget, 0, qobject_cast<StyledButton*>(widget) ? Qt::AlignHCenter : Qt::Alignment());
    layout->addStretch(1);
    *done = new StyledButton(ButtonStyle::primary, QStringLiteral("Done"));
    (*done)->setObjectName(QString::fromLatin1(name) + QStringLiteral("Done"));
    layout->addWidget(*done, 0, Qt::AlignHCenter);
    return face;
}

} // namespace

SuggestChangeSheet::SuggestChangeSheet(const AppContext& context, const Project& project,
                                       const QString& currentBranch, CreatedHandler onCreated, QWidget* parent)
    : SheetFrame({kWidth, kHeight}, parent), m_context(context), m_project(project), m_currentBranch(currentBranch),
      m_onCreated(std::move(onCreated))
{
    setObjectName(QStringLiteral("suggestChangeSheet"));
    // The title field takes the keyboard when the form opens (`showEvent`); on the other faces the sheet holds it.
    setFocusPolicy(Qt::ClickFocus);
    m_faces = new QStackedWidget;
    // The pages go in by the order of the Face enum, because showFace uses the enum value as the
    // page index: form is 0, sent is 1, handedOff is 2.
    m_faces->addWidget(buildForm());
    m_faces->addWidget(buildSent());
    m_faces->addWidget(buildHandedOff());
    column()->addWidget(m_faces, 1);

    // These connections have to follow the build calls, which create the buttons. Cancel rejects
    // the dialog, while Done on either confirmation face accepts it.
    connect(m_cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(m_create, &QAbstractButton::clicked, this, &SuggestChangeSheet::createSuggestion);
    connect(m_aiButton, &QAbstractButton::clicked, this, &SuggestChangeSheet::draftWithAI);
    connect(m_sentDone, &QAbstractButton::clicked, this, &QDialog::accept);
    connect(m_handedOffDone, &QAbstractButton::clicked, this, &QDialog::accept);
    // The page is worked out at the click, and without one nothing opens.
    connect(m_openOnWeb, &QAbstractButton::clicked, this, [this] {
        if (const std::optional<QUrl> page = createdPage())
            QDesktopServices::openUrl(*page);
    });
    // Settings may be null. Otherwise a key that is set or removed while the sheet is open shows
    // or hides the AI button through refresh.
    if (m_context.settings) {
        connect(m_context.settings, &AppSettings::apiKeyChanged, this, &SuggestChangeSheet::refresh);
        connect(m_context.settings, &AppSettings::aiProviderChanged, this, &SuggestChangeSheet::refresh);
    }
    showFace(Face::form);
    refresh();
}

// The header and the button row stay put while the sections scroll between them.
// addSourceAndDestination has to run before addMessage, which sets the height of the picker made
// by the former.
QWidget* SuggestChangeSheet::buildForm()
{
    m_form = new QWidget;
    m_form->setObjectName(QStringLiteral("suggestForm"));
    auto* form = new QVBoxLayout(m_form);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(0);

    // Header
    addHeader(kSendSymbol, Palette::accent, QStringLiteral("Suggest a change to the team"),
              wrappingText(QStringLiteral("Nothing changes for the team until they review it."), Palette::textTertiary,
                           Typography::caption),
              form);

    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* sections = new QVBoxLayout(content);
    sections->setContentsMargins(0, 0, 0, 0);
    sections->setSpacing(16);

    addSourceAndDestination(sections);
    addMessage(sections);

    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("formScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, so with the horizontal bar off long captions wrap
    // instead of running out of reach.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    scrollStop(m_scroll, QStringLiteral("Suggestion"));
    m_scroll->setWidget(content);
    form->addWidget(m_scroll, 1);
    form->addSpacing(16);

    // Buttons
    m_create = new StyledButton(ButtonStyle::primary, QStringLiteral("Suggest change"));
    m_create->setSymbol(kSendSymbol);
    m_create->setObjectName(QStringLiteral("createButton"));
    // The row creates Cancel itself and returns it, so the constructor can connect it and showFace
    // can give it the Escape key.
    m_cancel = addCancelRow(form, {m_create});
    return m_form;
}

// Your work and the branch it is proposed into.
void SuggestChangeSheet::addSourceAndDestination(QVBoxLayout* sections)
{
    // Your work
    auto* source = section(fieldLabel(QStringLiteral("Your work")));
    auto* sourceBox = new TintedBox(Palette::surface, std::nullopt, 8);
    sourceBox->setObjectName(QStringLiteral("sourceBox"));
    auto* sourceRow = new QHBoxLayout(sourceBox);
    sourceRow->setContentsMargins(14, 10, 14, 10);
    sourceRow->setSpacing(8);
    sourceRow->addWidget(new SymbolView(QStringLiteral("arrow.triangle.branch"), 11, Palette::textTertiary));
    auto* sourceName = new TokenLabel(branchDisplayName(m_currentBranch), Palette::textPrimary, Typography::body);
    sourceName->setObjectName(QStringLiteral("sourceBranch"));
    sourceRow->addWidget(sourceName, 1);
    source->addWidget(sourceBox);
    sections->addLayout(source);

    // Propose into: the picker of the shared branches, or a field while there are none to pick.
    auto* destination = section(fieldLabel(QStringLiteral("Propose into:")));
    // The picker block and the field block both sit in the layout for good; refresh shows one and
    // hides the other.
    m_pickerBlock = new QWidget;
    auto* pickerColumn = section(nullptr);
    m_pickerBlock->setLayout(pickerColumn);
    // Its text where the fields' text is, as tall as they are.
    m_picker = new Picker({}, 0, {16, 10, 14, 10});
    m_picker->setObjectName(QStringLiteral("destinationPicker"));
    m_picker->setAccessibleName(QStringLiteral("Propose into"));
    pickerColumn->addWidget(m_picker);
    pickerColumn->addWidget(
        wrappingText(QStringLiteral("This is your team's shared copy."), Palette::textTertiary, Typography::caption));
    destination->addWidget(m_pickerBlock);
    m_destinationBlock = new QWidget;
    auto* fieldColumn = section(nullptr);
    m_destinationBlock->setLayout(fieldColumn);
    auto* destinationField = new LineField(QStringLiteral("e.g. dev or main"));
    // The layout takes the LineField, while the sheet keeps the line edit inside it for its text
    // and signals.
    m_destinationField = destinationField->edit();
    m_destinationField->setObjectName(QStringLiteral("destinationField"));
    m_destinationField->setAccessibleName(QStringLiteral("Propose into"));
    fieldColumn->addWidget(destinationField);
    auto* fieldHint = wrappingText(QStringLiteral("Type the team branch to propose into (e.g. dev or main)."),
                                   Palette::textTertiary, Typography::caption);
    fieldHint->setObjectName(QStringLiteral("destinationHint"));
    fieldColumn->addWidget(fieldHint);
    destination->addWidget(m_destinationBlock);
    sections->addLayout(destination);
    // The value of a picker item is the branch name itself, not its display name, so m_destination
    // can go into a job unchanged.
    connect(m_picker, &Picker::chosen, this, [this](const QVariant& value) { setDestination(value.toString()); });
    // textEdited fires for typing but not for setText, so refresh can write the destination into
    // the field without coming back here.
    connect(m_destinationField, &QLineEdit::textEdited, this, &SuggestChangeSheet::setDestination);
}

// The title, the description, the notes and the failure.
void SuggestChangeSheet::addMessage(QVBoxLayout* sections)
{
    // Title, with the AI button while a key is set
    auto* titleSection = section(nullptr);
    auto* titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(0, 0, 0, 0);
    titleRow->setSpacing(4);
    titleRow->addWidget(fieldLabel(QStringLiteral("Title")));
    titleRow->addStretch(1);
    m_aiSpinner = new ProgressSpinner(10, Palette::ideaHover);
    m_aiSpinner->hide();
    titleRow->addWidget(m_aiSpinner);
    m_aiButton = new PlainButton(QStringLiteral("Draft with AI"), Typography::caption, Palette::ideaHover);
    m_aiButton->setObjectName(QStringLiteral("draftWithAIButton"));
    m_aiButton->setSymbol(QStringLiteral("sparkles"), Typography::caption.size, 4);
    m_aiButton->setTakesFocus(true);
    titleRow->addWidget(m_aiButton);
    titleSection->addLayout(titleRow);
    auto* titleField = new LineField(QStringLiteral("What did you change?"));
    m_titleField = titleField->edit();
    m_titleField->setObjectName(QStringLiteral("titleField"));
    m_titleField->setAccessibleName(QStringLiteral("Title"));
    titleSection->addWidget(titleField);
    // Taken from a real text field, so the picker stays level with the fields if their height
    // changes.
    m_picker->setFixedHeight(titleField->sizeHint().height());
    sections->addLayout(titleSection);
    // Unlike textEdited, textChanged also fires for setText, so a drafted title enables the create
    // button just as a typed one does.
    connect(m_titleField, &QLineEdit::textChanged, this, &SuggestChangeSheet::refresh);

    // Description
    auto* descriptionSection = section(fieldLabel(QStringLiteral("Description")));
    auto* descriptionField = new NoteField(QString(), 110, 8);
    // No signal is connected here, because canSubmit does not depend on the description;
    // createSuggestion reads the text when it is needed.
    m_descriptionField = descriptionField->editor();
    m_descriptionField->setObjectName(QStringLiteral("descriptionField"));
    m_descriptionField->setAccessibleName(QStringLiteral("Description"));
    m_descriptionField->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    descriptionSection->addWidget(descriptionField);
    sections->addLayout(descriptionSection);

    // Notes and the failure, in this order
    m_webNote = note(QStringLiteral("globe"),
                     QString::fromUtf16(u"Your Bitbucket sign-in is managed by your company, so VimboKelve will "
                                        u"finish this on the web. We’ll back up your work and open Bitbucket with "
                                        u"the details ready."),
                     Qt::AlignTop, "webNote");
    sections->addWidget(m_webNote);
    m_uploadNote = note(QStringLiteral("icloud.and.arrow.up"), QStringLiteral("We'll back this up first."),
                        Qt::AlignVCenter, "uploadNote");
    sections->addWidget(m_uploadNote);
    m_errorLine = new ErrorLine;
    m_errorLine->setObjectName(QStringLiteral("errorLine"));
    m_errorLine->hide();
    sections->addWidget(m_errorLine);
    // Takes up spare height, so the sections stay together at the top of a form shorter than the
    // viewport.
    sections->addStretch(1);
}

QWidget* SuggestChangeSheet::buildSent()
{
    m_openOnWeb = new StyledButton(ButtonStyle::secondary, QStringLiteral("Open on the web"));
    m_openOnWeb->setObjectName(QStringLiteral("openOnWebButton"));
    m_openOnWeb->setSymbol(kOpenSymbol);
    return confirmation(QStringLiteral("Sent! Your teammates can now review it."), {m_openOnWeb}, &m_sentDone,
                        "sentFace");
}

QWidget* SuggestChangeSheet::buildHandedOff()
{
    auto* detail = wrappingText(
        QStringLiteral("Your work is backed up, and we copied your title & description to paste in."),
        Palette::textTertiary, Typography::caption);
    detail->setObjectName(QStringLiteral("handedOffDetail"));
    detail->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    return confirmation(QStringLiteral("Opened Bitbucket in your browser to finish your suggestion."), {detail},
                        &m_handedOffDone, "handedOffFace");
}

// Derived from the two outcomes instead of stored. A created request wins over a hand-off, and
// with neither the form shows. The sheet does not clear either outcome, so it does not go back to
// the form after one.
SuggestChangeSheet::Face SuggestChangeSheet::face() const
{
    if (m_createdPR)
        return Face::sent;
    return m_handedOffToWeb ? Face::handedOff : Face::form;
}

// Only switches the page and the keys. Callers record the outcome first and pass face(), so that
// the page and face() agree; loadTask relies on face() to know whether the form still shows.
void SuggestChangeSheet::showFace(Face face)
{
    m_faces->setCurrentIndex(static_cast<int>(face));
    switch (face) {
    case Face::form:
        setDefaultButton(m_create);
        setEscapeButton(m_cancel);
        setEscapeCancels(true);
        break;
    case Face::sent:
        setDefaultButton(m_sentDone);
        setEscapeCancels(false);
        break;
    case Face::handedOff:
        setDefaultButton(m_handedOffDone);
        setEscapeCancels(false);
        break;
    }
}

// Leaves out the current branch, as work cannot be proposed into itself. With main, dev and
// feature loaded and feature current, the choices are main and dev; with feature alone the list is
// empty and refresh shows the text field.
QStringList SuggestChangeSheet::destinationChoices() const
{
    QStringList choices;
    for (const QString& name : m_branches) {
        if (name != m_currentBranch)
            choices << name;
    }
    return choices;
}

// A destination of spaces counts as empty. The title is required only while the API can be used:
// when it is blocked, a destination alone enables "Open Bitbucket to finish".
bool SuggestChangeSheet::canSubmit() const
{
    if (m_destination.trimmed().isEmpty())
        return false;
    return m_apiBlocked || !m_titleField->text().trimmed().isEmpty();
}

// Brings the widgets in line with the members and can run repeatedly without side effects on the
// state. Code that writes a member directly, as the tasks do, has to call this afterwards or the
// change stays unseen.
void SuggestChangeSheet::refresh()
{
    const QStringList choices = destinationChoices();
    m_pickerBlock->setVisible(!choices.isEmpty());
    m_destinationBlock->setVisible(choices.isEmpty());
    // setText moves the cursor to the end. Skipping it when the text already matches lets someone
    // type in the middle of a branch name without the cursor jumping after each letter.
    if (m_destinationField->text() != m_destination)
        m_destinationField->setText(m_destination);
    if (m_picker->current() != m_destination)
        m_picker->setCurrent(m_destination);

    m_aiButton->setVisible(m_context.settings && m_context.settings->hasAPIKey());
    m_aiButton->setEnabled(!m_isDrafting);
    m_aiButton->setText(m_isDrafting ? QString::fromUtf16(u"Drafting…") : QStringLiteral("Draft with AI"));
    m_aiButton->setSymbol(m_isDrafting ? QString() : QStringLiteral("sparkles"), Typography::caption.size, 4);
    // isVisibleTo asks whether the button would show if the sheet did, so the answer also holds
    // before the sheet is on screen, when isVisible is false.
    m_aiSpinner->setVisible(m_aiButton->isVisibleTo(this) && m_isDrafting);

    m_webNote->setVisible(m_apiBlocked);
    m_uploadNote->setVisible(m_needsBackup);
    m_errorLine->setMessage(m_errorMessage);

    // Disabling the button during a creation is what keeps a second press from starting another
    // one.
    m_create->setEnabled(canSubmit() && !m_isCreating);
    // The text first: the spinner is placed by it.
    m_create->setText(m_isCreating ? QString::fromUtf16(u"Sending…")
                      : m_apiBlocked ? QStringLiteral("Open Bitbucket to finish")
                                     : QStringLiteral("Suggest change"));
    setButtonBusy(m_create, m_isCreating, m_apiBlocked ? kOpenSymbol : kSendSymbol);

    m_openOnWeb->setVisible(createdPage().has_value());

    // The sheet keeps its size in every face: the notes and a failure scroll with the form.
    setFixedHeight(kHeight);
}

// ---- state

void SuggestChangeSheet::setBranches(const QStringList& branches)
{
    m_branches = branches;
    QList<Picker::Item> items;
    for (const QString& name : destinationChoices())
        items.append({branchDisplayName(name), name});
    m_picker->setItems(items);
    refresh();
}

void SuggestChangeSheet::setDestination(const QString& destination)
{
    m_destination = destination;
    refresh();
}

// Needs no refresh of its own: a changed text fires textChanged, which is connected to it.
void SuggestChangeSheet::setTitleText(const QString& title)
{
    m_titleField->setText(title);
}

void SuggestChangeSheet::setDescriptionText(const QString& description)
{
    m_descriptionField->setPlainText(description);
    // setPlainText leaves the cursor at the start; moving it lets the person carry on typing after
    // the inserted text.
    m_descriptionField->moveCursor(QTextCursor::End);
}

void SuggestChangeSheet::setDrafting(bool drafting)
{
    m_isDrafting = drafting;
    refresh();
}

void SuggestChangeSheet::setCreating(bool creating)
{
    m_isCreating = creating;
    refresh();
}

void SuggestChangeSheet::setApiBlocked(bool blocked)
{
    m_apiBlocked = blocked;
    refresh();
}

void SuggestChangeSheet::setNeedsBackup(bool needs)
{
    m_needsBackup = needs;
    refresh();
}

// Passing nullopt clears the failure. refresh comes first because revealError scrolls only to a
// line that is already showing.
void SuggestChangeSheet::setErrorMessage(std::optional<QString> message)
{
    m_errorMessage = std::move(message);
    refresh();
    revealError();
}

void SuggestChangeSheet::revealError()
{
    // The error row stands last in the form: scroll to it once the layout has placed it.
    if (!m_errorMessage)
        return;
    // A zero timer runs after the pending events. With the sheet as its context the call is
    // dropped if the sheet is destroyed first, and the visibility check covers a switch to another
    // face.
    QTimer::singleShot(0, this, [this] {
        if (m_errorLine->isVisibleTo(this))
            m_scroll->ensureWidgetVisible(m_errorLine, 0, 0);
    });
}

// The request is stored first, because both refresh, through createdPage, and face() read it.
void SuggestChangeSheet::showCreated(const PullRequest& created)
{
    m_createdPR = created;
    refresh();
    showFace(face());
}

void SuggestChangeSheet::showHandedOff()
{
    m_handedOffToWeb = true;
    refresh();
    showFace(face());
}

// ---- operations

std::optional<QUrl> SuggestChangeSheet::createdPage() const
{
    // Without a created request, a page address in the answer or a remote to compare it with there
    // is no page, and refresh hides "Open on the web".
    if (!m_createdPR || !m_createdPR->htmlURL || !m_project.remoteURL)
        return std::nullopt;
    return SuggestChange::createdPage(*m_project.remoteURL, *m_createdPR->htmlURL);
}

// Makes a new provider at each call from the settings of that moment. It is null without a remote
// or settings, so the jobs must cope with none.
std::shared_ptr<PullRequestProviding> SuggestChangeSheet::provider() const
{
    if (!m_project.remoteURL || !m_context.settings)
        return nullptr;
    return makePullRequestProvider(*m_project.remoteURL, *m_context.settings);
}

void SuggestChangeSheet::showEvent(QShowEvent* event)
{
    SheetFrame::showEvent(event);
    // Show events can come more than once. m_loadStarted limits the focus change and the load to
    // the first, so a later one does not pull the keyboard away from another field.
    if (!m_loadStarted && face() == Face::form) {
        // What the person types first is the title, whichever way the destination is chosen.
        m_titleField->setFocus(Qt::OtherFocusReason);
        loadBranches();
    }
}

void SuggestChangeSheet::loadBranches()
{
    if (m_loadStarted)
        return;
    // Set before the remote is checked, so a project without one is not tried again; its form
    // simply keeps the text field.
    m_loadStarted = true;
    if (!m_project.remoteURL)
        return;
    // Must precede the call: a QCoro task starts at once and could finish before returning, and
    // its reset of the flag would then be overwritten.
    m_isLoadingBranches = true;
    loadTask(QPointer(this), m_project.path, *m_project.remoteURL, m_currentBranch, provider());
}

// Static with its arguments by value, so they live in the coroutine and nothing reaches through
// `this` after a suspension.
QCoro::Task<> SuggestChangeSheet::loadTask(QPointer<SuggestChangeSheet> sheet, QString folder, QString remoteURL,
                                           QString branch, std::shared_ptr<PullRequestProviding> provider)
{
    const SuggestChange::Branches loaded =
        co_await SuggestChange::loadBranches(std::move(folder), std::move(remoteURL), std::move(branch), provider);
    // The list belongs to the form: once another face shows, or the sheet has closed, it is dropped.
    if (!sheet || sheet->face() != Face::form)
        co_return;
    sheet->m_isLoadingBranches = false;
    if (loaded.loaded) {
        // The picker gets its items before the destination is set; the refresh at the end then
        // selects that destination among them. The loaded destination replaces what was typed
        // meanwhile.
        sheet->setBranches(loaded.branches);
        sheet->m_destination = loaded.destination;
        // A blocked API takes the web note, which already mentions the backup, so m_needsBackup is
        // taken over only in the other case.
        if (loaded.apiBlocked)
            sheet->m_apiBlocked = true;
        else
            sheet->m_needsBackup = loaded.needsBackup;
    }
    if (loaded.errorMessage)
        sheet->m_errorMessage = loaded.errorMessage;
    sheet->refresh();
    sheet->revealError();
}

void SuggestChangeSheet::draftWithAI()
{
    // The button is hidden without a key, but this method is public and can be called directly.
    if (!m_context.settings || !m_context.settings->hasAPIKey())
        return;
    setDrafting(true);
    setErrorMessage(std::nullopt);
    // The key and the provider are read here, before the run. A missing remote goes in as an empty
    // string.
    draftTask(QPointer(this),
              SuggestChange::DraftJob{m_project.path, m_project.remoteURL.value_or(QString()), m_currentBranch,
                                      m_destination.trimmed(), m_context.settings->aiProvider(),
                                      m_context.settings->apiKey()});
}

QCoro::Task<> SuggestChangeSheet::draftTask(QPointer<SuggestChangeSheet> sheet, SuggestChange::DraftJob job)
{
    const SuggestChange::Draft draft = co_await SuggestChange::draft(std::move(job));
    if (!sheet)
        co_return;
    // Title and description are applied separately, so a draft that holds just one leaves the
    // other field as the person wrote it.
    if (draft.title)
        sheet->setTitleText(*draft.title);
    if (draft.description)
        sheet->setDescriptionText(*draft.description);
    if (draft.errorMessage)
        sheet->m_errorMessage = draft.errorMessage;
    // Comes after the error is stored, because its refresh is what brings the message to the
    // screen.
    sheet->setDrafting(false);
    sheet->revealError();
}

// Copies everything the run needs into a job, since the sheet may close before the run ends. The
// destination is trimmed, so " dev " becomes "dev", while the title and description go in as
// typed.
void SuggestChangeSheet::createSuggestion()
{
    SuggestChange::Job job;
    job.folder = m_project.path;
    job.remoteURL = m_project.remoteURL.value_or(QString());
    job.branch = m_currentBranch;
    job.destination = m_destination.trimmed();
    job.title = m_titleField->text();
    job.description = m_descriptionField->toPlainText();
    job.apiBlocked = m_apiBlocked;
    job.token = m_context.settings ? tokenForRemote(job.remoteURL, *m_context.settings) : QString();
    job.provider = provider();
    job.watcher = m_context.folderWatcher;
    job.onCreated = m_onCreated;
    // Checked before the busy state is set, so a refused job leaves the form editable and shows
    // only the reason.
    if (const std::optional<QString> refusal = SuggestChange::refusal(job)) {
        setErrorMessage(refusal);
        return;
    }
    setCreating(true);
    createTask(QPointer(this), std::move(job));
}

QCoro::Task<> SuggestChangeSheet::createTask(QPointer<SuggestChangeSheet> sheet, SuggestChange::Job job)
{
    const SuggestChange::Result result = co_await SuggestChange::run(std::move(job));
    if (!sheet)
        co_return; // closed meanwhile: the work is done all the same
    // Cleared directly, as each of the three branches below ends in a refresh.
    sheet->m_isCreating = false;
    // If the API turns out to be blocked but no hand-off happened, the form stays, the web note
    // appears and the button changes to "Open Bitbucket to finish"; the next press then sends a
    // job with apiBlocked set.
    if (result.apiBlocked)
        sheet->m_apiBlocked = true;
    if (result.errorMessage)
        sheet->m_errorMessage = result.errorMessage;
    if (result.created)
        sheet->showCreated(*result.created);
    else if (result.handedOffToWeb)
        sheet->showHandedOff();
    else
        sheet->refresh();
    sheet->revealError();
}
