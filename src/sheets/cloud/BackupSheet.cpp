/*
 * Runs the backup sheet as a loop: an action or a finished task changes the BackupState, the
 * model's changed signal calls refresh(), and refresh() sets texts, visibility and buttons from
 * it. The first show checks the remote for newer changes and then loads the repository's
 * visibility. A backup may stop early at the public-name prompt, whose confirmation starts it
 * again; otherwise it saves a waiting description, copies what it needs into a Backup::Job and
 * waits for Backup::run(). The sheet can be gone after each of these waits, so the coroutine tests
 * a QPointer before going on.
 */
#include "sheets/cloud/BackupSheet.h"

#include "design/TextField.h"
#include "design/StyledButton.h"
#include "design/FocusRing.h"
#include "design/GuardedTask.h"
#include "design/SheetParts.h"
#include "git/GitRemote.h"
#include "git/GitSuggestions.h"
#include "git/GitSync.h"
#include "projects/AppSettings.h"
#include "projects/ProjectStore.h"
#include "projects/Term.h"
#include "services/GitHubService.h"
#include "design/GitTooltip.h"
#include "design/SymbolView.h"
#include "design/TintedBox.h"
#include "design/ProgressSpinner.h"
#include "design/TokenLabel.h"
#include "design/ErrorLine.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int kWidth = 500;
constexpr int kPadding = 28;
constexpr int kMinHeight = 320;
constexpr int kMaxHeight = 800;
constexpr int kSectionGap = 16;
const QString kUploadSymbol = QStringLiteral("icloud.and.arrow.up");

// A row centred in the width: the widgets `spacing` apart, vertically centred.
QWidget* centredRow(const QList<QWidget*>& widgets, int spacing)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    layout->addStretch(1);
    for (QWidget* widget : widgets)
        layout->addWidget(widget, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    return row;
}

// Text that may wrap in a centred row: as wide as its longest line, at most the row's width.
TokenLabel* centredText(const QString& text, FontToken font, AdaptiveColor color)
{
    auto* label = wrappingText(text, color, font);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    return label;
}

// Git works for the sheet: a backup, "Get latest", or using either version.
bool runsGit(const BackupState& s)
{
    // isCheckingRemote is not counted, so the cancel button still closes the sheet while the
    // remote is being checked.
    return s.isBackingUp || s.isPulling || s.isRecovering;
}

} // namespace

// Builds the sections once; later state changes only show or hide their frames. The model is
// created in the initializer list because the section factories receive it, and as a child of the
// sheet it is destroyed with it. The first refresh() comes last, since it touches widgets of the
// header, the sections and the footer alike.
BackupSheet::BackupSheet(const AppContext& context, const Project& project, Sections sections, QWidget* parent)
    : SheetFrame({kWidth, 0}, parent),
      m_context(context),
      m_project(project),
      m_sections(std::move(sections)),
      m_model(new BackupStateModel(this)),
      m_stopper(new GitRunStopper(this))
{
    setObjectName(QStringLiteral("backupSheet"));
    auto* column = this->column();

    // Header
    m_title = wrappingText(QString(), Palette::textPrimary, Typography::title);
    m_subtitle = wrappingText(QString(), Palette::textTertiary, Typography::body);
    m_subtitle->setObjectName(QStringLiteral("subtitle"));
    m_noteSymbol = new SymbolView(QStringLiteral("info.circle"), 11, Palette::textTertiary);
    m_noteText = wrappingText(QString(), Palette::textTertiary, Typography::caption);
    m_noteText->setObjectName(QStringLiteral("credentialNote"));
    m_noteRow = new QWidget;
    auto* noteLayout = symbolRow(m_noteSymbol, m_noteText, 6, Qt::AlignTop);
    noteLayout->setContentsMargins(0, 2, 0, 0);
    m_noteRow->setLayout(noteLayout);
    m_header = addHeader(m_title, {.below = {m_subtitle, m_noteRow}, .after = 24});

    // Sections
    m_sectionColumn = new QWidget;
    m_sectionColumn->setObjectName(QStringLiteral("sections"));
    m_sectionColumn->setAutoFillBackground(false);
    auto* sectionLayout = new QVBoxLayout(m_sectionColumn);
    sectionLayout->setContentsMargins(0, 0, 0, 0);
    sectionLayout->setSpacing(0);
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("sectionArea"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    // Together with the resizable widget this ties the column to the viewport's width, so long
    // texts wrap instead of scrolling sideways.
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidget(m_sectionColumn);
    m_scroll->viewport()->setAutoFillBackground(false);
    scrollStop(m_scroll, QStringLiteral("Backup"));
    column->addWidget(m_scroll, 1);

    addSections(sectionLayout);

    column->addSpacing(12);

    // Footer
    m_footer = new QWidget;
    auto* footer = new QVBoxLayout(m_footer);
    footer->setContentsMargins(0, 0, 0, 0);
    m_upload = new StyledButton(ButtonStyle::primary, QString());
    m_upload->setObjectName(QStringLiteral("uploadButton"));
    m_upload->setSymbol(kUploadSymbol);
    GitTooltip::attach(m_upload, QStringLiteral("git push"), QStringLiteral("Upload your project to ") + hostWord(),
                       context.hints, context.settings);
    connect(m_upload, &QAbstractButton::clicked, this, &BackupSheet::backUp);
    m_done = new StyledButton(ButtonStyle::primary, QStringLiteral("Done"));
    m_done->setObjectName(QStringLiteral("doneButton"));
    connect(m_done, &QAbstractButton::clicked, this, &QDialog::accept);
    m_cancel = addCancelRow(footer, {m_upload, m_done});
    // While git works for the sheet, the button stops it instead.
    connect(m_cancel, &QAbstractButton::clicked, this, [this] {
        if (runsGit(m_model->state()))
            m_stopper->stop(m_project.path);
        else
            reject();
    });
    column->addWidget(m_footer);
    setEscapeButton(m_cancel);

    connect(m_model, &BackupStateModel::changed, this, &BackupSheet::refresh);
    if (AppSettings* settings = context.settings) {
        // The braced list compiles only while these signals share one type, so a signal with other
        // parameters needs its own connect().
        for (auto signal : {&AppSettings::namingStyleChanged, &AppSettings::apiKeyChanged,
                            &AppSettings::aiProviderChanged, &AppSettings::bitbucketTokenChanged,
                            &AppSettings::bitbucketWorkspaceChanged, &AppSettings::githubTokenChanged,
                            &AppSettings::githubUsernameChanged})
            connect(settings, signal, this, &BackupSheet::refresh);
    }
    // currentProject() reads the store, so an address that arrives there has to redraw the shared
    // row and withdraw a suggested repository name.
    if (context.projectStore)
        connect(context.projectStore, &ProjectStore::projectsChanged, this, &BackupSheet::refresh);
    refresh();
}

// The cards and rows between the header and the footer, in the order they show.
void BackupSheet::addSections(QVBoxLayout* sectionLayout)
{
    const AdaptiveColor infoFill = Palette::infoSubtle.opacity(0.5);
    const AdaptiveColor infoStroke = Palette::info.opacity(0.2);
    addCard(m_sections.newerChanges, QStringLiteral("newerChanges"), 8, infoFill, infoStroke);
    // This section has no tinted box, so the test for an empty factory that addCard() makes is
    // repeated here.
    if (m_sections.upToDate)
        addSection(QStringLiteral("upToDate"), m_sections.upToDate(m_context, m_project, m_model, nullptr));
    addCard(m_sections.diverged, QStringLiteral("diverged"), 10, Palette::warningSubtle, Palette::warningBorder);

    m_checkingText = centredText(QString(), Typography::caption, Palette::textTertiary);
    m_checkingText->setObjectName(QStringLiteral("checkingText"));
    addSection(QStringLiteral("checking"),
               centredRow({new ProgressSpinner(12, Palette::textTertiary), m_checkingText}, 6));

    addCard(m_sections.readme, QStringLiteral("readme"), 10, infoFill, infoStroke);

    auto* savedText = centredText(QStringLiteral("Project description saved"), Typography::captionSemibold,
                                  Palette::success);
    addSection(QStringLiteral("readmeSaved"),
               centredRow({new SymbolView(QStringLiteral("checkmark.circle.fill"), 12, Palette::success), savedText}, 6));

    addCard(m_sections.details, QStringLiteral("details"), 12, Palette::surface, Palette::border);
    addCard(m_sections.bitbucketLink, QStringLiteral("bitbucketLink"), 10, Palette::accentSubtle.opacity(0.4),
            Palette::accent.opacity(0.2));
    addCard(m_sections.visibility, QStringLiteral("visibility"), 10, Palette::surface, Palette::border);

    m_statusText = centredText(QString(), Typography::caption, Palette::info);
    m_statusText->setObjectName(QStringLiteral("statusMessage"));
    addSection(QStringLiteral("progress"), centredRow({new ProgressSpinner(11, 16, Palette::info), m_statusText}, 10));

    auto* sharedTexts = new QWidget;
    auto* sharedColumn = new QVBoxLayout(sharedTexts);
    sharedColumn->setContentsMargins(0, 0, 0, 0);
    sharedColumn->setSpacing(2);
    auto* sharedTitle = new TokenLabel(QStringLiteral("Shared!"), Palette::success, Typography::bodySemibold);
    sharedTitle->setObjectName(QStringLiteral("sharedTitle"));
    sharedColumn->addWidget(sharedTitle);
    // The address whole on one line; only one wider than the sheet loses its middle.
    m_addressText = new TokenLabel(QString(), Palette::textTertiary, Typography::smallMedium);
    m_addressText->setObjectName(QStringLiteral("sharedAddress"));
    m_addressText->setMaximumLines(1);
    m_addressText->setElideMode(Qt::ElideMiddle);
    sharedColumn->addWidget(m_addressText);
    addSection(QStringLiteral("shared"),
               centredRow({new SymbolView(QStringLiteral("checkmark.circle.fill"), 16, Palette::success), sharedTexts},
                          8));

    auto* errorBlock = new QWidget;
    auto* errorColumn = new QVBoxLayout(errorBlock);
    errorColumn->setContentsMargins(0, 0, 0, 0);
    errorColumn->setSpacing(8);
    // Every failure sentence of the sheet in one place and one look, under the result.
    m_readmeNotSaved = new ErrorLine(ErrorLine::Look{.centred = true});
    m_readmeNotSaved->setObjectName(QStringLiteral("readmeNotSavedLine"));
    errorColumn->addWidget(m_readmeNotSaved);
    m_detailsErrorText = new ErrorLine(ErrorLine::Look{.centred = true});
    m_detailsErrorText->setObjectName(QStringLiteral("detailsError"));
    errorColumn->addWidget(m_detailsErrorText);
    m_errorLine = new ErrorLine(ErrorLine::Look{.centred = true});
    errorColumn->addWidget(m_errorLine);
    m_suggestion = new StyledButton(ButtonStyle::smallSecondary, QString());
    m_suggestion->setObjectName(QStringLiteral("suggestedNameButton"));
    connect(m_suggestion, &QAbstractButton::clicked, this, &BackupSheet::useSuggestedName);
    errorColumn->addWidget(m_suggestion, 0, Qt::AlignHCenter);
    addSection(QStringLiteral("error"), errorBlock);
    // Height left over gathers below the last section instead of spreading the sections apart.
    sectionLayout->addStretch(1);
}

// The name is the key under which showsSection() decides on the frame. It answers false for a name
// without a rule, so a new section stays hidden until a rule is added there.
void BackupSheet::addSection(const QString& name, QWidget* content)
{
    auto* frame = new QWidget;
    frame->setObjectName(name + QStringLiteral("Section"));
    auto* layout = new QVBoxLayout(frame);
    // The gap belongs to the frame, so a hidden section takes its 16 points with it and leaves no
    // double spacing.
    layout->setContentsMargins(0, 0, 0, kSectionGap);
    layout->setSpacing(0);
    layout->addWidget(content);
    // The cast relies on the constructor having given m_sectionColumn a QVBoxLayout before it
    // calls addSections().
    static_cast<QVBoxLayout*>(m_sectionColumn->layout())->addWidget(frame);
    m_sectionFrames.insert(name, frame);
}

// An empty factory registers no frame, and showsSection() then answers false for that name
// whatever the state says. A factory that returns null still leaves an empty card.
void BackupSheet::addCard(const SectionFactory& factory, const QString& name, int spacing, AdaptiveColor fill,
                          AdaptiveColor stroke)
{
    if (!factory)
        return;
    auto* card = new TintedBox(fill, stroke, 12);
    card->setObjectName(name + QStringLiteral("Card"));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(spacing);
    if (QWidget* content = factory(m_context, m_project, m_model, card))
        layout->addWidget(content);
    addSection(name, card);
}

QString BackupSheet::hostWord() const
{
    return Backup::hostWord(m_project.remoteURL);
}

QString BackupSheet::pushCredentials() const
{
    return m_context.settings ? Backup::pushCredentials(m_project.remoteURL, *m_context.settings) : QString();
}

// Tests the same conditions as BackupReadme::shouldOffer(), so a change to one belongs in the
// other too. The folder is asked anew on each call: a README that appears while the sheet is open
// hides the card at the next refresh().
bool BackupSheet::shouldOfferReadme() const
{
    const BackupState& s = state();
    return m_context.settings && m_context.settings->hasAPIKey() && !GitService::hasReadme(m_project.path)
        && !s.readmeSkipped && !s.readmeSaved;
}

// The one place that maps state to visible sections; refresh() asks it for each registered frame.
// Several sections can show at once, so rules that must exclude each other test each other's
// flags.
bool BackupSheet::showsSection(const QString& name) const
{
    if (!m_sectionFrames.contains(name))
        return false;
    const BackupState& s = state();
    // The first-share cards also go once the share is complete, so that only the result remains.
    const bool setup = !hasRemote() && !s.isComplete;
    // A copy that went another way has one piece of advice: the diverged card's, never "get the latest first".
    if (name == QLatin1String("newerChanges"))
        return s.remoteBehind >= 1 && !s.pullComplete && !s.isDiverged;
    // One word on where the copies stand: a share refused since "Get latest" is no longer up to date.
    if (name == QLatin1String("upToDate"))
        return s.pullComplete && !s.isDiverged;
    if (name == QLatin1String("diverged"))
        return s.isDiverged;
    if (name == QLatin1String("checking"))
        return s.isCheckingRemote;
    if (name == QLatin1String("readme"))
        return shouldOfferReadme();
    if (name == QLatin1String("readmeSaved"))
        return s.readmeSaved;
    if (name == QLatin1String("details"))
        return setup;
    if (name == QLatin1String("bitbucketLink"))
        return setup && m_context.settings && m_context.settings->isBitbucketConnected();
    // visibilityLoaded is needed besides the address, because without an answer isRepoPrivate
    // would say nothing about the repository.
    if (name == QLatin1String("visibility"))
        return hasRemote() && !s.isComplete && s.visibilityLoaded;
    if (name == QLatin1String("progress"))
        return s.isBackingUp;
    if (name == QLatin1String("shared"))
        return s.isComplete;
    // The suggested-name button sits in this frame too, so it can be seen only while one of these
    // three messages is present.
    if (name == QLatin1String("error"))
        return s.errorMessage.has_value() || s.detailsError.has_value() || showsReadmeNotSaved();
    return false;
}

// While the description card is up it shows a failed save itself; this line takes over when the
// card is gone. That happens when a README turned up in the folder: save() refuses to replace it,
// and the same README withdraws the card.
bool BackupSheet::showsReadmeNotSaved() const
{
    return state().readmeSaveError.has_value() && !showsSection(QStringLiteral("readme"));
}

// Only the listed sections and an unsaved description end the compact state. The checking row, the
// visibility card, the progress row and an ordinary backup error do not.
bool BackupSheet::isCompact() const
{
    if (!hasRemote())
        return false;
    for (const char* name : {"readme", "readmeSaved", "newerChanges", "upToDate", "diverged"}) {
        if (showsSection(QLatin1String(name)))
            return false;
    }
    return !showsReadmeNotSaved();
}

// A project that had no address when the sheet opened gets it from the store's record after a
// first share. With neither, the text is empty and refresh() hides the address line.
QString BackupSheet::sharedAddress() const
{
    const std::optional<QString> address = m_project.remoteURL ? m_project.remoteURL : currentProject().remoteURL;
    return address ? Backup::shownAddress(*address) : QString();
}

// Falls back to the sheet's own copy when there is no store or the project is no longer in it, so
// callers need no null check.
Project BackupSheet::currentProject() const
{
    if (m_context.projectStore) {
        if (std::optional<Project> current = m_context.projectStore->project(m_project.id))
            return *current;
    }
    return m_project;
}

// The store is asked as well as the sheet's copy: if the project got an address elsewhere while
// the error stood here, another repository name must not be offered any more.
bool BackupSheet::offersFreeName() const
{
    const BackupState& s = state();
    return !s.suggestedRepositoryName.isEmpty() && !s.isBackingUp && !hasRemote() && !currentProject().remoteURL;
}

QString BackupSheet::title() const
{
    return hasRemote() ? text(Term::backItUp, namingStyleOf(m_context.settings))
                       : QStringLiteral("Set up cloud sharing");
}

QString BackupSheet::subtitle() const
{
    return hasRemote() ? QStringLiteral("Share your latest changes to ") + hostWord() + QLatin1Char('.')
                       : QStringLiteral("This will create a private GitHub repository and upload your entire project "
                                        "history.");
}

// hasRemote() has to come first, because the address is dereferenced below. A first share has no
// address to judge and so no note.
std::optional<QString> BackupSheet::credentialNote() const
{
    if (!hasRemote() || !m_context.settings)
        return std::nullopt;
    return Backup::accessFor(*m_project.remoteURL, *m_context.settings).note;
}

// Can run many times for one user action, so repeating it must do no harm: presentPrompt() and
// presentConnectSheet() return at once while their dialog is open. Both flags must be reset when
// the dialog closes, or the next call would open it again.
void BackupSheet::refresh()
{
    const BackupState& s = state();
    m_title->setText(title());
    m_subtitle->setText(subtitle());
    const std::optional<QString> note = credentialNote();
    // A refused remote turns the note into a warning and also disables the upload button further
    // down.
    const bool refused = hasRemote() && m_context.settings
        && Backup::accessFor(*m_project.remoteURL, *m_context.settings).kind == Backup::Access::Kind::refused;
    m_noteRow->setVisible(note.has_value());
    m_noteText->setText(note.value_or(QString()));
    m_noteSymbol->setSymbol(refused ? QStringLiteral("exclamationmark.triangle.fill") : QStringLiteral("info.circle"));
    m_noteSymbol->setTint(refused ? Palette::warning : Palette::textTertiary);

    for (auto it = m_sectionFrames.cbegin(); it != m_sectionFrames.cend(); ++it)
        it.value()->setVisible(showsSection(it.key()));
    m_checkingText->setText(QStringLiteral("Checking for newer changes on ") + hostWord() + QStringLiteral("..."));
    m_statusText->setText(s.statusMessage);
    const QString address = sharedAddress();
    m_addressText->setText(address);
    m_addressText->setVisible(!address.isEmpty());
    m_detailsErrorText->setMessage(s.detailsError);
    m_errorLine->setMessage(s.errorMessage);
    m_readmeNotSaved->setMessage(showsReadmeNotSaved() ? s.readmeSaveError : std::nullopt);
    m_suggestion->setText(QStringLiteral("Use “") + s.suggestedRepositoryName + QStringLiteral("” instead"));
    m_suggestion->setVisible(offersFreeName());

    const bool working = runsGit(s);
    // Comes before isStopping() is read below, so that the cancel button's state in this same pass
    // takes the finished stop into account.
    if (!working)
        m_stopper->finish();
    m_cancel->setVisible(!s.isComplete);
    m_cancel->setText(working ? QStringLiteral("Stop") : QStringLiteral("Cancel"));
    m_cancel->setEnabled(!m_stopper->isStopping());
    m_upload->setVisible(!s.isComplete);
    m_upload->setText(text(Term::backItUp, namingStyleOf(m_context.settings)));
    // m_starting covers the waits before isBackingUp is set. With remoteBehind at 3 the button is
    // off until "Get latest" has set pullComplete, and then on again even if remoteBehind still
    // says 3.
    m_upload->setEnabled(!s.isBackingUp && !m_starting && !(s.remoteBehind >= 1 && !s.pullComplete) && !refused);
    setButtonBusy(m_upload, s.isBackingUp, kUploadSymbol);
    m_done->setVisible(s.isComplete);
    // The default has to move along with visibility, since either "Done" or the upload button is
    // hidden.
    setDefaultButton(s.isComplete ? m_done : m_upload);
    setEscapeCancels(!s.isBackingUp && !s.isComplete);

    if (s.showIdentityPrompt)
        presentPrompt();
    if (s.showConnectBitbucketRepo)
        presentConnectSheet();
    // Last, because the height depends on which sections are visible and how their new texts wrap.
    refreshHeight();
}

void BackupSheet::refreshHeight()
{
    // As tall as the content within 320 and 800 points, and within the screen's free height: a compact sheet stays
    // at 320 while its content fits and grows for a failure or a progress line; past that the sections scroll and
    // the buttons stay in sight.
    const int maxHeight = screenFitHeight(kMaxHeight);
    // 500 - 2 * 28 = 444, the width at which the wrapped texts have to be measured.
    const int inner = kWidth - 2 * kPadding;
    // Frames that were just shown or hidden must be taken into account before the column is
    // measured.
    m_sectionColumn->layout()->activate();
    // Wrapped text gets taller as it gets narrower, so the height is asked for the real inner
    // width; the size hint serves only when no item depends on the width.
    const int sections = m_sectionColumn->layout()->hasHeightForWidth()
        ? m_sectionColumn->layout()->heightForWidth(inner)
        : m_sectionColumn->sizeHint().height();
    const int header = m_header->layout()->hasHeightForWidth() ? m_header->layout()->heightForWidth(inner)
                                                               : m_header->sizeHint().height();
    // The 12 repeats the spacing the constructor puts above the footer, and the two must stay
    // equal. With header 90, sections 150 and footer 40 this gives 56 + 90 + 150 + 12 + 40 = 348;
    // with header 60 and sections 60 it gives 228, which is raised to 320.
    const int wanted = 2 * kPadding + header + sections + 12 + m_footer->sizeHint().height();
    // std::clamp requires the lower bound not to exceed the upper one. If maxHeight is only 300,
    // the minimum drops from 320 to 300 as well.
    setFixedHeight(std::clamp(wanted, std::min(kMinHeight, maxHeight), maxHeight));
}

void BackupSheet::showEvent(QShowEvent* event)
{
    SheetFrame::showEvent(event);
    refreshHeight();
    // std::exchange returns the old value, so the remote is asked on the first show only; showing
    // the sheet again just refits the height. The visibility request waits for the remote check to
    // end.
    if (std::exchange(m_opened, true))
        return;
    checkRemote([this] { loadVisibility(); });
}

// `then` runs on each way out: at once when the project is not synced or has no address, otherwise
// after the answer or the failure. A step chained here therefore never depends on the network
// having worked.
void BackupSheet::checkRemote(std::function<void()> then)
{
    if (!m_project.isSynced || !m_project.remoteURL) {
        if (then)
            then();
        return;
    }
    m_model->update([](BackupState& s) { s.isCheckingRemote = true; });
    // One handler serves both outcomes, so isCheckingRemote drops either way. An empty look means
    // failure and leaves remoteBehind and cloudTip as they were.
    const auto lookedAt = [this, then](const std::optional<GitService::CloudLook>& look) {
        m_model->update([&](BackupState& s) {
            if (look) {
                s.remoteBehind = look->counts.behind;
                s.cloudTip = look->tip;
            }
            s.isCheckingRemote = false;
        });
        if (then)
            then();
    };
    runGuarded(this, GitService::fetchCloudLook(m_project.path, *m_project.remoteURL, pushCredentials()),
               [lookedAt](const GitService::CloudLook& look) { lookedAt(look); },
               // the newer-changes card simply doesn't show
               [lookedAt](const QString&) { lookedAt(std::nullopt); });
}

void BackupSheet::loadVisibility()
{
    if (!m_project.remoteURL)
        return;
    // An address that ownerAndRepo() cannot split makes no request, visibilityLoaded stays false
    // and the card stays hidden.
    const std::optional<OwnerAndRepo> repo = GitHubService::ownerAndRepo(*m_project.remoteURL);
    if (!repo)
        return;
    m_model->update([](BackupState& s) { s.isLoadingVisibility = true; });
    const auto loaded = [this](std::optional<bool> isPrivate) {
        m_model->update([&](BackupState& s) {
            // An empty value means the request failed. Only a real answer sets visibilityLoaded,
            // which keeps "unknown" apart from "public".
            if (isPrivate) {
                s.isRepoPrivate = *isPrivate;
                s.visibilityLoaded = true;
            }
            s.isLoadingVisibility = false;
        });
    };
    runGuarded(this,
               GitHubService::isRepositoryPrivate(repo->owner, repo->repo,
                                                  m_context.settings ? m_context.settings->githubToken() : QString()),
               [loaded](bool isPrivate) { loaded(isPrivate); },
               // the visibility card stays hidden
               [loaded](const QString&) { loaded(std::nullopt); });
}

// Gathers what the backup needs as values and guarded pointers, so Backup::run() does not reach
// back into the sheet, which may be destroyed before it ends.
Backup::Job BackupSheet::job() const
{
    const BackupState& s = state();
    // A copy without an address takes the store's: a project shared meanwhile backs up there, never anew.
    const std::optional<QString> remoteURL = m_project.remoteURL ? m_project.remoteURL : currentProject().remoteURL;
    Backup::Job job;
    job.projectId = m_project.id;
    job.projectName = m_project.name;
    job.folder = m_project.path;
    job.remoteURL = remoteURL;
    job.repositoryName = s.repositoryName;
    job.description = s.firstBackupDescription;
    job.topics = s.firstBackupTopics;
    if (AppSettings* settings = m_context.settings) {
        job.githubToken = settings->githubToken();
        job.githubUsername = settings->githubUsername();
        job.isGitHubConnected = settings->isGitHubConnected();
        job.isBitbucketConnected = settings->isBitbucketConnected();
    }
    // Uses the address chosen above rather than the member pushCredentials(), which looks only at
    // the sheet's copy. For a project shared meanwhile that copy has no address, and the token
    // would not match the job's remote.
    job.pushToken = m_context.settings ? Backup::pushCredentials(remoteURL, *m_context.settings) : QString();
    job.watcher = m_context.folderWatcher;
    job.store = m_context.projectStore;
    job.settings = m_context.settings;
    // The callback may be called after the sheet has closed, so it captures a guarded model
    // pointer and not `this`.
    QPointer<BackupStateModel> model(m_model);
    job.onStatus = [model](const QString& status) {
        if (model)
            model->update([&](BackupState& s) { s.statusMessage = status; });
    };
    return job;
}

void BackupSheet::backUp()
{
    // Two flags cover two phases: m_starting the waits before the job, isBackingUp the job itself.
    // backUpTask() does not suspend between clearing the first and setting the second, so no click
    // can slip in between.
    if (state().isBackingUp || m_starting)
        return;
    backUpTask(QPointer(this));
}

void BackupSheet::useSuggestedName()
{
    // Only a first share takes another name: a project with a cloud address keeps backing up there.
    if (!offersFreeName())
        return;
    // Copied first, because the update below clears the field it comes from.
    const QString name = state().suggestedRepositoryName;
    // If "notes" was taken and "notes-2" suggested, "notes-2" becomes repositoryName, which job()
    // hands to the next run. Clearing the suggestion takes the button away.
    m_model->update([&](BackupState& s) {
        s.repositoryName = name;
        s.suggestedRepositoryName.clear();
    });
    backUp();
}

// Takes the sheet as a QPointer because the coroutine can outlive it. The pointer must be valid on
// entry, as backUp() ensures, and after a co_await it has to be tested before the sheet is used
// again. The model gets its own pointer for the final report.
QCoro::Task<> BackupSheet::backUpTask(QPointer<BackupSheet> sheet)
{
    AppSettings* settings = sheet->m_context.settings;
    QPointer<BackupStateModel> model(sheet->m_model);

    // The public name first, once on this computer.
    if (!settings || !settings->hasConfirmedSnapshotIdentity()) {
        // m_starting is not part of the model, so changing it sends no signal and refresh() has to
        // be called by hand to disable the button.
        sheet->m_starting = true;
        sheet->refresh();
        const std::optional<QString> gitName = co_await GitService::globalConfigValue(QStringLiteral("user.name"));
        if (!sheet)
            co_return;
        sheet->m_starting = false;
        const QString githubName = settings ? settings->githubUsername() : QString();
        // The names and the flag go in with one update, so the prompt that refresh() opens for the
        // flag finds its fields filled.
        sheet->m_model->update([&](BackupState& s) {
            s.currentGitName = gitName.value_or(QString());
            s.identityChoice = githubName;
            s.showIdentityPrompt = true;
        });
        sheet->refresh();
        // This run ends with the prompt open. Confirming stores the choice in the settings and
        // calls backUp() again, and that run passes the check above.
        co_return;
    }

    // A generated description waiting to be saved goes in first, whatever comes of it.
    const BackupState& before = sheet->state();
    if (before.readmeGenerated && !before.readmeSaved && !before.readmeSkipped && sheet->m_sections.saveReadme) {
        sheet->m_starting = true;
        sheet->refresh();
        const BackupSheet::ReadmeSaver save = sheet->m_sections.saveReadme; // outlives the sheet
        // The result is not looked at: a failed save leaves its sentence in readmeSaveError, and
        // the backup goes ahead without the description.
        co_await save(sheet->m_context, sheet->m_project, sheet->m_model);
        if (!sheet)
            co_return;
        sheet->m_starting = false;
    }

    // Built after the waits, so it carries the tokens, the address and the typed details as they
    // are now and not as they were at the click.
    Backup::Job job = sheet->job();
    // Clears the last run's messages and suggestion, so they don't stand beside the new progress
    // row. The change also triggers the refresh() that m_starting still needed.
    model->update([](BackupState& s) {
        s.isBackingUp = true;
        s.errorMessage.reset();
        s.detailsError.reset();
        s.suggestedRepositoryName.clear();
    });
    const Backup::Result result = co_await Backup::run(std::move(job));
    if (!model)
        co_return; // closed meanwhile: the store and the notices have what happened
    model->update([&](BackupState& s) {
        s.isBackingUp = false;
        switch (result.outcome) {
        case Backup::Result::Outcome::complete:
            s.isComplete = true;
            s.detailsError = result.detailsError;
            break;
        case Backup::Result::Outcome::diverged:
            s.isDiverged = true;
            // Takes back the "up to date" row; if remoteBehind is still 1 or more, the upload
            // button is disabled again too.
            s.pullComplete = false;
            s.errorMessage.reset();
            // An empty tip means it could not be read, so the one found by checkRemote() is kept.
            if (!result.cloudTip.isEmpty())
                s.cloudTip = result.cloudTip;
            break;
        case Backup::Result::Outcome::nameTaken:
            // The suggestion may be empty; offersFreeName() then keeps the button hidden and only
            // the error shows.
            s.suggestedRepositoryName = result.suggestedName;
            s.errorMessage = result.errorMessage;
            break;
        case Backup::Result::Outcome::failed:
        case Backup::Result::Outcome::noAccount:
            s.errorMessage = result.errorMessage;
            break;
        }
    });
}

void BackupSheet::presentPrompt()
{
    if (m_prompt)
        return;
    // The callback outlasts the click that runs it, so it tests a guarded pointer instead of
    // relying on `this`.
    QPointer<BackupSheet> self(this);
    m_prompt = new PublicNamePrompt(m_context, m_model, [self] {
        if (self)
            self->backUp();
    }, this);
    // Runs however the prompt is closed. Clearing m_prompt lets a later backup open a new one, and
    // dropping the flag keeps refresh() from opening it right away.
    connect(m_prompt, &QDialog::finished, this, [this] {
        m_prompt = nullptr;
        m_model->update([](BackupState& s) { s.showIdentityPrompt = false; });
    });
    m_prompt->open();
}

void BackupSheet::presentConnectSheet()
{
    if (m_connectSheet)
        return;
    if (!m_sections.connectBitbucket) {
        // With no dialog to open, the request has to be withdrawn, or each refresh() would come
        // back here.
        m_model->update([](BackupState& s) { s.showConnectBitbucketRepo = false; });
        return;
    }
    QPointer<BackupSheet> self(this);
    // A successful connection closes the whole backup sheet, not just the dialog.
    m_connectSheet = m_sections.connectBitbucket(m_context, m_project, [self] {
        if (self)
            self->accept();
    }, this);
    if (!m_connectSheet) {
        m_model->update([](BackupState& s) { s.showConnectBitbucketRepo = false; });
        return;
    }
    // The dialog deletes itself on closing, so the finished handler has to clear m_connectSheet
    // before anything uses it again.
    m_connectSheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_connectSheet, &QDialog::finished, this, [this] {
        m_connectSheet = nullptr;
        m_model->update([](BackupState& s) { s.showConnectBitbucketRepo = false; });
    });
    m_connectSheet->open();
}

// ---- PublicNamePrompt

PublicNamePrompt::PublicNamePrompt(const AppContext& context, BackupStateModel* model,
                                   std::function<void()> onConfirmed, QWidget* parent)
    : SheetFrame({420, 0}, parent), m_context(context), m_model(model), m_onConfirmed(std::move(onConfirmed))
{
    setObjectName(QStringLiteral("publicNamePrompt"));
    auto* column = this->column();
    column->setSpacing(16);
    const QString githubName = context.settings ? context.settings->githubUsername() : QString();

    // The column's spacing stands below the header.
    addHeader(wrappingText(QStringLiteral("Choose your public name"), Palette::textPrimary, Typography::title),
              {.below = {wrappingText(QStringLiteral("Your snapshots will show this name publicly on GitHub. You can "
                                                     "change it later in Settings."),
                                      Palette::textTertiary, Typography::body)},
               .after = 0});
    // The name is git's own global setting: every project on this computer signs with it from now on.
    auto* global = wrappingText(QString::fromUtf16(u"This also changes the name git signs every snapshot with on this "
                                                   u"computer, in all your projects (the global “user.name” in "
                                                   u"~/.gitconfig)."),
                                Palette::textTertiary, Typography::caption);
    global->setObjectName(QStringLiteral("globalNameNote"));
    column->addWidget(global);

    auto* current = new TintedBox(Palette::surface, std::nullopt, 8);
    current->setObjectName(QStringLiteral("currentNameBox"));
    auto* currentColumn = new QVBoxLayout(current);
    currentColumn->setContentsMargins(12, 12, 12, 12);
    currentColumn->setSpacing(4);
    currentColumn->addWidget(
        wrappingText(QStringLiteral("Your current name:"), Palette::textTertiary, Typography::caption));
    m_currentName = wrappingText(QString(), Palette::textPrimary, Typography::bodySemibold);
    m_currentName->setObjectName(QStringLiteral("currentName"));
    currentColumn->addWidget(m_currentName);
    m_currentBox = current;
    column->addWidget(current);

    auto* field = new QVBoxLayout;
    field->setSpacing(4);
    field->addWidget(
        wrappingText(QStringLiteral("Name to show when you share:"), Palette::textTertiary, Typography::caption));
    auto* nameBox = new TextField(QStringLiteral("e.g. @") + githubName);
    m_field = nameBox->edit();
    m_field->setObjectName(QStringLiteral("publicName"));
    m_field->setAccessibleName(QStringLiteral("Name to show when you share"));
    field->addWidget(nameBox);
    column->addLayout(field);

    m_useGitHubName = new StyledButton(ButtonStyle::smallSecondary, QStringLiteral("Use my GitHub username: @") + githubName);
    m_useGitHubName->setObjectName(QStringLiteral("useGitHubName"));
    m_useGitHubName->setSymbol(QStringLiteral("person.circle"));
    connect(m_useGitHubName, &QAbstractButton::clicked, this, [this, githubName] {
        if (m_model)
            m_model->update([&](BackupState& s) { s.identityChoice = githubName; });
    });
    column->addWidget(m_useGitHubName, 0, Qt::AlignLeft);

    m_continue = addButtonRow(ButtonStyle::primary, QString());
    m_continue->setObjectName(QStringLiteral("continueButton"));
    m_continue->setText(QStringLiteral("Continue"));
    connect(m_continue, &QAbstractButton::clicked, this, &PublicNamePrompt::confirmIdentity);

    // textEdited, unlike textChanged, is not emitted for setText(), so what refresh() writes to
    // the field does not come back as an edit.
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (m_model)
            m_model->update([&](BackupState& s) { s.identityChoice = text; });
    });
    if (m_model)
        connect(m_model, &BackupStateModel::changed, this, &PublicNamePrompt::refresh);
    refresh();
    m_field->setFocus();
}

bool PublicNamePrompt::showsCurrentName() const
{
    // isHidden() gives what refresh() decided even while the prompt itself is not on screen;
    // isVisible() would be false until then.
    return !m_currentBox->isHidden();
}

bool PublicNamePrompt::showsGitHubNameButton() const
{
    return !m_useGitHubName->isHidden();
}

void PublicNamePrompt::refresh()
{
    if (!m_model)
        return;
    const BackupState& s = m_model->state();
    const QString githubName = m_context.settings ? m_context.settings->githubUsername() : QString();
    m_currentName->setText(s.currentGitName);
    // The box appears only when it tells something new: with git name "studio" and GitHub name
    // "studio-dev" it shows, with "studio-dev" for both, or no git name, it is hidden.
    m_currentBox->setVisible(!s.currentGitName.isEmpty() && s.currentGitName != githubName);
    // Setting equal text would send the cursor to the end while someone types in the middle of the
    // name.
    if (m_field->text() != s.identityChoice)
        m_field->setText(s.identityChoice);
    // Once the GitHub name is the choice, the button has nothing left to do and disappears; it
    // comes back when the text is changed.
    m_useGitHubName->setVisible(!githubName.isEmpty() && s.identityChoice != githubName);
    m_continue->setEnabled(!s.identityChoice.trimmed().isEmpty());
    fitHeight(0); // every wrapped line whole
}

void PublicNamePrompt::confirmIdentity()
{
    if (!m_model)
        return;
    // Outer blanks are dropped before storing, so "  studio " is saved as "studio"; a name of
    // blanks alone is ignored and the prompt stays open.
    const QString name = m_model->state().identityChoice.trimmed();
    if (name.isEmpty())
        return;
    if (AppSettings* settings = m_context.settings) {
        // Both settings must be in place before the callback below, because backUp() asks for the
        // confirmation again and would otherwise reopen the prompt.
        settings->setSnapshotName(name);
        settings->setHasConfirmedSnapshotIdentity(true);
    }
    // Has to drop before accept(): the finished handler clears m_prompt, and a refresh() that
    // still saw the flag would open a second prompt.
    m_model->update([](BackupState& s) { s.showIdentityPrompt = false; });
    // Copied so that the call after accept() does not depend on a member of a dialog that has
    // already closed. Calling it last lets the backup start with the prompt out of the way.
    const std::function<void()> confirmed = m_onConfirmed;
    accept();
    if (confirmed)
        confirmed();
}
