/*
 * Lets the user write the note for a snapshot and commits it. build() creates the sections once
 * from top to bottom, and refresh() then redraws them from member state whenever the note, the
 * settings, the watched folder or a running task changes. The first show starts the opening: a
 * starting note, the scan for private keys, then an automatic description if the settings ask for
 * one, and separately a look at the remote for newer work. kelve() commits the note as a guarded
 * task and ends in either committed() or an error above the buttons.
 */
#include "sheets/snapshot/KelveItComposer.h"

#include "design/StyledButton.h"
#include "design/GuardedTask.h"
#include "design/NoteField.h"
#include "design/SheetFrame.h"
#include "design/SheetParts.h"
#include "design/TermText.h"
#include "git/GitRemote.h"
#include "git/GitSafety.h"
#include "git/GitSuggestions.h"
#include "git/GitSync.h"
#include "monitoring/FolderWatcher.h"
#include "projects/AppSettings.h"
#include "projects/Term.h"
#include "sheets/snapshot/KelveItFlow.h"
#include "sheets/snapshot/KelveItParts.h"
#include "design/GitTooltip.h"
#include "design/SymbolView.h"
#include "design/TintedBox.h"
#include "design/TokenLabel.h"
#include "design/ErrorLine.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

using KelveItParts::bare;

namespace {

// Entries must be lower case, because callers look up the lower-cased note. The whole note has to
// match: "Fix" is vague, "fix header" is not.
const QSet<QString>& vagueWords()
{
    static const QSet<QString> words{
        QStringLiteral("update"), QStringLiteral("updates"), QStringLiteral("changes"), QStringLiteral("fix"),
        QStringLiteral("fixes"),  QStringLiteral("stuff"),   QStringLiteral("wip"),     QStringLiteral("asdf"),
        QStringLiteral("aaa"),    QStringLiteral("misc"),    QStringLiteral("test"),    QStringLiteral("testing"),
        QStringLiteral("done"),
    };
    return words;
}

// Counts characters as a reader sees them. A letter with a combining accent or an emoji made of
// several code units counts once, where QString::size() would count each unit.
int graphemeCount(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    // The finder returns the position of each next boundary and -1 after the last, so "abc" gives
    // 1, 2, 3, -1 and a count of 3. An empty text gives 0.
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

// A note of at least 10 characters that is not one vague word.
bool isGoodNote(const QString& trimmedNote)
{
    // The limit of 10 is the counterpart of the "9 or fewer" in qualityHint(): "fix header" has
    // exactly 10 characters and passes, "fix menu" has 8 and does not.
    return graphemeCount(trimmedNote) >= 10 && !vagueWords().contains(trimmedNote.toLower());
}

// A widget wrapped with space above and below, so that hiding it hides its spacing too.
QWidget* spaced(QWidget* content, int above, int below)
{
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, above, 0, below);
    layout->setSpacing(0);
    layout->addWidget(content);
    return holder;
}

// A notice: symbol and texts aligned at the top, 10 points apart, `padding` inside a rounded box.
TintedBox* notice(AdaptiveColor fill, std::optional<AdaptiveColor> stroke, int padding, SymbolView* symbol,
                  QList<QWidget*> texts)
{
    auto* box = new TintedBox(fill, stroke, 8);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(padding, padding, padding, padding);
    row->setSpacing(10);
    auto* symbolColumn = new QVBoxLayout;
    // One point of top margin lowers the symbol against the first line of text, and the stretch
    // below keeps it there when the texts wrap onto more lines.
    symbolColumn->setContentsMargins(0, 1, 0, 0);
    symbolColumn->addWidget(symbol);
    symbolColumn->addStretch();
    row->addLayout(symbolColumn);
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    for (QWidget* text : texts)
        column->addWidget(text);
    // The stretch factor gives the texts all the width the symbol leaves, so they can wrap inside
    // the box.
    row->addLayout(column, 1);
    return box;
}

} // namespace

const QString KelveItComposer::shortNoteHint =
    QStringLiteral("A bit short — try describing what you changed so future-you can find it.");
const QString KelveItComposer::vagueNoteHint =
    QStringLiteral("This might not help you remember what changed later. What specifically did you work on?");
const QString KelveItComposer::toolMadeDescription = QStringLiteral("Updated auto-generated build files");

// Picks at most one hint for a note, and the first matching rule wins. A note equal to a non-empty
// `preAIMessage` gets none.
std::optional<QString> KelveItComposer::qualityHint(const QString& message, const QString& preAIMessage,
                                                    qint64 totalKelveCount, qint64 consecutiveGoodMessages)
{
    if (!preAIMessage.isEmpty() && message == preAIMessage)
        return std::nullopt;
    // Hints begin with a total of 5 kelves, just where the tip for totals 1 to 4 ends, and stop
    // once 10 good notes have come in a row.
    if (totalKelveCount < 5 || consecutiveGoodMessages > 9)
        return std::nullopt;
    const QString trimmed = message.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // Checked before the length, since a vague word is also short. "wip" gets the vague hint,
    // "menu" with its 4 characters the short one, and "fix header" none.
    if (vagueWords().contains(trimmed.toLower()))
        return vagueNoteHint;
    if (graphemeCount(trimmed) <= 9)
        return shortNoteHint;
    return std::nullopt;
}

KelveItComposer::KelveItComposer(const AppContext& context, Project project, std::optional<QString> prefillMessage,
                                 QWidget* parent)
    : QWidget(parent), m_context(context), m_project(std::move(project)),
      m_prefillMessage(std::move(prefillMessage))
{
    // Each tick, 2.5 seconds apart, moves on to the next phase while a description is generated.
    // The timer stops itself at the first tick after generation has ended.
    m_aiPhaseTimer.setInterval(2500);
    connect(&m_aiPhaseTimer, &QTimer::timeout, this, [this] {
        if (!m_isAIGenerating) {
            m_aiPhaseTimer.stop();
            return;
        }
        ++m_aiPhaseIndex;
        refresh();
    });
    // The widgets must exist before the connections below, whose handlers all end in refresh().
    build();
    if (FolderWatcher* watcher = m_context.folderWatcher) {
        // The rows are rebuilt before the redraw, so the list is up to date when refresh() decides
        // whether to show it.
        connect(watcher, &FolderWatcher::currentStatusChanged, this, [this] {
            rebuildFileRows();
            refresh();
        });
        // The branch matters to the kelve button, which has a style of its own on idea branches.
        connect(watcher, &FolderWatcher::currentBranchChanged, this, &KelveItComposer::refresh);
    }
    if (AppSettings* settings = m_context.settings) {
        // The loop compiles only while these signals share one type, so a signal with a different
        // parameter list needs its own connect().
        for (auto signal : {&AppSettings::hasSeenKelveTooltipChanged, &AppSettings::totalKelveCountChanged,
                            &AppSettings::namingStyleChanged, &AppSettings::apiKeyChanged,
                            &AppSettings::commitDescriptionModeChanged})
            connect(settings, signal, this, &KelveItComposer::refresh);
    }
    // The signals report later changes only, so the state that already exists is drawn once here.
    rebuildFileRows();
    refresh();
}

// The calls follow the order on the sheet. No step may put text into the note, because its
// textChanged handler calls refresh(), which uses widgets that the later steps create.
void KelveItComposer::build()
{
    auto* column = bare<QVBoxLayout>(this);
    buildHeader(column);
    buildNote(column);
    buildAISection(column);
    buildFileList(column);
    buildSafety(column);
    buildFooter(column);
}

// The title, the intro for the first snapshot and the banner about someone else's newer work.
void KelveItComposer::buildHeader(QVBoxLayout* column)
{
    AppSettings* settings = m_context.settings;
    auto* title = new TermText(Term::kelveYourWork, settings);
    title->setFont(Typography::title.font());
    title->setTextColor(Palette::textPrimary);
    column->addWidget(
        sheetHeader(title, {.below = {wrappingText(QStringLiteral("Save a snapshot of where things are right now."),
                                                   Palette::textTertiary, Typography::body)},
                            .after = 0}));
    // The header brings no space after it. This widget stands in for it because the gap changes
    // with the intro, and refresh() sets its height.
    m_headerGap = new QWidget;
    column->addWidget(m_headerGap);

    // first-kelve intro
    m_intro = spaced(notice(Palette::infoSubtle.opacity(0.5), Palette::info.opacity(0.2), 12,
                            new SymbolView(QStringLiteral("sparkles"), 14, Palette::info),
                            {wrappingText(QStringLiteral("Your first kelve!"), Palette::textPrimary,
                                          Typography::captionSemibold),
                             wrappingText(QStringLiteral("Kelving saves a snapshot of your project. Describe what you "
                                                         "changed, and you can always go back to any snapshot later."),
                                          Palette::textSecondary, Typography::caption)}),
                     0, 12);
    column->addWidget(m_intro);

    // someone else has newer work
    m_remoteBanner = spaced(
        notice(Palette::accentSubtle.opacity(0.5), Palette::accent.opacity(0.2), 12,
               new SymbolView(QStringLiteral("person.2.fill"), 14, Palette::accent),
               {wrappingText(QStringLiteral("Someone else has newer work"), Palette::textPrimary,
                             Typography::captionSemibold),
                wrappingText(QStringLiteral("It looks like other people have saved newer versions of this project. "
                                            "Saving your work here is safe — afterward, download the latest (you’ll "
                                            "see the option when you share) so everyone’s changes come together."),
                             Palette::textSecondary, Typography::caption)}),
        0, 12);
    m_remoteBanner->setObjectName(QStringLiteral("remoteBehindBanner"));
    column->addWidget(m_remoteBanner);
}

// The note, the tip for the first snapshots and the hint about a short or vague note.
void KelveItComposer::buildNote(QVBoxLayout* column)
{
    AppSettings* settings = m_context.settings;
    auto* messageLabel = new TermText(Term::whatDidYouChange, settings);
    messageLabel->setFont(Typography::captionSemibold.font());
    messageLabel->setTextColor(Palette::textSecondary);
    column->addWidget(messageLabel);
    column->addSpacing(6);
    m_note = new NoteField(QStringLiteral("e.g. Updated the homepage layout"), 72, 10);
    m_note->setPlaceholderInset(14, 12);
    m_note->editor()->setObjectName(QStringLiteral("messageEditor"));
    m_note->editor()->setAccessibleName(::text(Term::whatDidYouChange, settings->namingStyle()));
    // Typed text and text set through setMessage() both pass here. The hint is worked out only
    // when the text changes: a later change of the counts redraws the sheet but keeps the hint
    // until the next edit.
    connect(m_note->editor(), &QPlainTextEdit::textChanged, this, [this] {
        AppSettings* s = m_context.settings;
        m_qualityHint = qualityHint(message(), m_preAIMessage, s->totalKelveCount(), s->consecutiveGoodMessages());
        refresh();
    });
    column->addWidget(m_note);
    column->addSpacing(8);

    // tip
    m_tip = spaced(notice(Palette::infoSubtle.opacity(0.4), std::nullopt, 10,
                          new SymbolView(QStringLiteral("lightbulb"), 12, Palette::info),
                          {wrappingText(QStringLiteral("Tip: A good note describes what you changed — “Added "
                                                       "contact form to homepage” tells you way more than “updates.”"),
                                        Palette::textSecondary, Typography::caption)}),
                   0, 6);
    column->addWidget(m_tip);

    // quality hint
    m_hintText = wrappingText({}, Palette::warningText, Typography::caption);
    m_hintBox = spaced(notice(Palette::warningSubtle, std::nullopt, 10,
                              new SymbolView(QStringLiteral("lightbulb.fill"), 12, Palette::warningTextSecondary),
                              {m_hintText}),
                       0, 6);
    column->addWidget(m_hintBox);
}

// The failure of the last kelve, and the buttons.
void KelveItComposer::buildFooter(QVBoxLayout* column)
{
    m_errorLine = new ErrorLine;
    m_errorLine->setContentsMargins(0, 12, 0, 0);
    column->addWidget(m_errorLine);

    // flexible space, buttons
    column->addStretch(1);
    column->addSpacing(16);
    m_kelveButton = new StyledButton(ButtonStyle::primary, {});
    m_kelveButton->setObjectName(QStringLiteral("kelveButton"));
    m_kelveButton->setSymbol(QStringLiteral("checkmark"));
    connect(m_kelveButton, &QAbstractButton::clicked, this, &KelveItComposer::kelve);
    GitTooltip::attach(m_kelveButton, QStringLiteral("git add -A && git commit"),
                       QStringLiteral("Stage all files and create a commit"), m_context.hints,
                       m_context.settings);
    StyledButton* cancel = addCancelRow(column, {m_kelveButton});
    connect(cancel, &QAbstractButton::clicked, this, &KelveItComposer::cancelRequested);
}

// ---- the opening

void KelveItComposer::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A widget gets a show event each time it is shown again. The opening must run once only, or
    // it could replace a note the user has already started.
    if (m_openingStarted)
        return;
    m_openingStarted = true;
    m_note->editor()->setFocus();

    // A non-empty prefilled message wins. Otherwise a suggestion from the changed files is used,
    // but only where the note is still empty.
    const bool prefilled = m_prefillMessage && !m_prefillMessage->isEmpty();
    if (prefilled)
        setMessage(*m_prefillMessage);
    else if (message().isEmpty())
        setMessage(GitService::suggestedSnapshotMessage(m_context.folderWatcher->currentStatus().changedFiles));
    // The scan comes first: nothing goes to an AI provider before the flagged files are known.
    runGuarded(this, GitService::scanForPrivateKeys(folder()),
               [this](const QStringList& flagged) { openingScanned(flagged); },
               [this](const QString&) { openingScanned({}); });

    // Someone else's newer work, for a synced project with a token for its host.
    AppSettings* settings = m_context.settings;
    // The remote check needs a synced project with a remote address. Without them the opening ends
    // here, and the banner stays hidden.
    if (!m_project.isSynced || !m_project.remoteURL)
        return;
    // Bitbucket has its own token, and every other detected host uses the GitHub one.
    const QString token = RemoteHost::detect(*m_project.remoteURL) == RemoteHost::Bitbucket
                              ? settings->bitbucketToken()
                              : settings->githubToken();
    if (token.isEmpty())
        return;
    // Runs independently of the key scan. A failure is passed over in silence, because the banner
    // is only extra information and saving does not depend on it.
    runGuarded(this,
               GitService::remoteAheadCount(m_context.folderWatcher->currentBranch(), folder(),
                                            *m_project.remoteURL, token),
               [this](qint64 count) {
                   m_remoteBehind = count;
                   refresh();
               },
               [](const QString&) {});
}

// Continues the opening once the scan has ended. Flagged files are stored and drawn before
// describe() can start.
void KelveItComposer::openingScanned(const QStringList& flagged)
{
    if (!flagged.isEmpty()) {
        m_flaggedFiles = flagged;
        rebuildWarning();
        refresh();
    }
    // Marks the end of the opening. It is handed to describe() when a description is generated and
    // called directly otherwise, so both ways end in the same state.
    auto done = [this] {
        m_openingDone = true;
        refresh();
    };
    const bool prefilled = m_prefillMessage && !m_prefillMessage->isEmpty();
    AppSettings* settings = m_context.settings;
    // An automatic description needs a key and the automatic mode, and it is left out for a
    // prefilled note so that the given text is not replaced.
    if (!prefilled && settings->hasAPIKey() && settings->commitDescriptionMode() == CommitDescriptionMode::automatic)
        describe(done);
    else
        done();
}

// ---- the note

QString KelveItComposer::message() const
{
    return m_note->text();
}

void KelveItComposer::setMessage(const QString& text)
{
    m_note->setText(text); // runs the quality rule through textChanged
}

// ---- the commit

void KelveItComposer::kelve()
{
    const QString note = message().trimmed();
    // A blank note cannot be committed, and the loading flag keeps a second call from starting
    // another commit while one runs.
    if (note.isEmpty() || m_isLoading)
        return;
    m_isLoading = true;
    m_errorMessage.reset();
    // Both parts of the old failure are cleared, because the guard's failure handler below sets
    // only the message and would otherwise leave an earlier suggestion beside it.
    m_errorRecoverySuggestion.reset();
    refresh();
    // The job gets the trimmed note. The typed one is captured beside it at the start, so what
    // committed() reports does not change if the note is edited while the commit runs.
    KelveIt::CommitJob job{m_project.id,        folder(),
                           note,                m_excludedFiles,
                           isGoodNote(note),    m_context.folderWatcher,
                           m_context.projectStore, m_context.settings};
    // The snapshot is made even when the sheet closes meanwhile.
    runGuarded(this, KelveIt::commit(std::move(job)),
               [this, typed = message(), note](const KelveIt::CommitResult& result) {
                   m_isLoading = false;
                   if (!result.committed) {
                       // The fallback to an empty string keeps the error set even when the result
                       // has no message.
                       m_errorMessage = result.errorMessage.value_or(QString());
                       m_errorRecoverySuggestion = result.recoverySuggestion;
                   }
                   // The loading state is over and drawn before committed() goes out, so listeners
                   // find the composer at rest.
                   refresh();
                   if (result.committed)
                       Q_EMIT committed(typed, note, result.hash);
               },
               [this](const QString& sentence) {
                   m_isLoading = false;
                   m_errorMessage = sentence;
                   refresh();
               });
}

QAbstractButton* KelveItComposer::defaultButton() const
{
    return m_kelveButton;
}

// ---- drawing the state

void KelveItComposer::refresh()
{
    // Derives everything from the current state and keeps no record of what changed, so it may be
    // called at any time after build().
    AppSettings* settings = m_context.settings;
    FolderWatcher* watcher = m_context.folderWatcher;
    const bool hasFiles = watcher && !watcher->currentStatus().changedFiles.isEmpty();

    // The gap is smaller when the intro box follows the header, and wider when the note comes
    // directly after it.
    m_headerGap->setFixedHeight(settings->hasSeenKelveTooltip() ? 20 : 12);
    m_intro->setVisible(!settings->hasSeenKelveTooltip());
    m_remoteBanner->setVisible(m_remoteBehind > 0);
    const qint64 total = settings->totalKelveCount();
    // The tip starts after the first kelve and ends with the fourth; from the fifth on, the hints
    // of qualityHint() can take over.
    m_tip->setVisible(total >= 1 && total <= 4);
    m_hintBox->setVisible(m_qualityHint.has_value());
    m_hintText->setText(m_qualityHint.value_or(QString()));

    refreshAISection();

    m_fileList->setVisible(hasFiles);
    m_warningHolder->setVisible(m_warning != nullptr);
    // Unlike the other sections, the offer is decided by a method, so the rule for it is kept in
    // one place.
    m_offerHolder->setVisible(isSafetyOfferShown());
    m_errorLine->setMessage(m_errorMessage);
    m_errorLine->setHint(m_errorRecoverySuggestion);

    // Only the prefix with its slash counts: "idea/dark-mode" is an idea branch, "ideas" is not.
    const bool onIdea = watcher && watcher->currentBranch().startsWith(QLatin1String("idea/"));
    m_kelveButton->setButtonStyle(onIdea ? ButtonStyle::ideaPrimary : ButtonStyle::primary);
    m_kelveButton->setTermText(Term::kelveIt, settings->namingStyle());
    setButtonBusy(m_kelveButton, m_isLoading, QStringLiteral("checkmark"));
    // The same conditions as the early return in kelve(), so the button is enabled only when a
    // click would start a commit. The number of changed files plays no part.
    m_kelveButton->setEnabled(!message().trimmed().isEmpty() && !m_isLoading);
    Q_EMIT stateChanged();
}
