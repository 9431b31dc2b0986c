#include "sheets/snapshot/KelveItComposer.h"

#include "design/Buttons.h"
#include "design/FocusRing.h"
#include "design/GitHints.h"
#include "design/GuardedTask.h"
#include "design/Icons.h"
#include "design/NoteField.h"
#include "design/PlainButton.h"
#include "design/SheetFrame.h"
#include "design/SheetParts.h"
#include "design/TermText.h"
#include "git/GitDiff.h"
#include "git/GitRemote.h"
#include "git/GitSafety.h"
#include "git/GitSuggestions.h"
#include "git/GitSync.h"
#include "git/GitTidy.h"
#include "monitoring/FolderWatcher.h"
#include "projects/AppSettings.h"
#include "projects/Term.h"
#include "services/AIService.h"
#include "sheets/snapshot/KelveItFlow.h"
#include "sheets/snapshot/KelveItParts.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

using KelveItParts::bare;

namespace {

// A changed file's row: Tab reaches it, named by its path, and the menu key or Shift+F10 opens its menu.
class FileRow : public TintedBox {
public:
    FileRow(AdaptiveColor tint, const QString& path) : TintedBox(tint, std::nullopt, 4), m_focusRing(new FocusRing(this))
    {
        setFocusPolicy(Qt::TabFocus);
        setAccessibleName(path);
        setContextMenuPolicy(Qt::CustomContextMenu);
    }

protected:
    bool event(QEvent* event) override
    {
        // The keyboard's menu request is answered in keyPressEvent, below the row.
        if (event->type() == QEvent::ContextMenu
            && static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard) {
            event->accept();
            return true;
        }
        return TintedBox::event(event);
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Menu || (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier))
            Q_EMIT customContextMenuRequested(QPoint(8, height()));
        else
            TintedBox::keyPressEvent(event);
    }
    void paintEvent(QPaintEvent* event) override
    {
        TintedBox::paintEvent(event);
        QPainter painter(this);
        m_focusRing->paint(painter, rect(), 4);
    }

private:
    FocusRing* m_focusRing;
};

const QStringList aiProgressCaptions{
    QStringLiteral("Reading your changes…"),    QStringLiteral("Figuring out what’s different…"),
    QStringLiteral("Writing a summary…"),       QStringLiteral("Picking the right words…"),
    QStringLiteral("Almost there…"),            QStringLiteral("Polishing the message…"),
};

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

int graphemeCount(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

// A note of at least 10 characters that is not one vague word.
bool isGoodNote(const QString& trimmedNote)
{
    return graphemeCount(trimmedNote) >= 10 && !vagueWords().contains(trimmedNote.toLower());
}

// The three texts of the private-file warning for `count` files: title, body, dismiss button.
QStringList privateFileWarningTexts(int count)
{
    const bool one = count == 1;
    return {
        QStringLiteral("Heads up — ") + (one ? QStringLiteral("a file") : QStringLiteral("some files"))
            + QStringLiteral(" may contain private keys"),
        QStringLiteral("We can’t be 100% sure, but ")
            + (one ? QStringLiteral("this file looks") : QStringLiteral("these files look"))
            + QStringLiteral(" like ") + (one ? QStringLiteral("it") : QStringLiteral("they"))
            + QStringLiteral(" might contain sensitive data. You probably don’t want to share ")
            + (one ? QStringLiteral("it") : QStringLiteral("them")) + QStringLiteral(" if you share to the cloud."),
        QStringLiteral("It’s fine, I know what ") + (one ? QStringLiteral("this is") : QStringLiteral("these are")),
    };
}

// The AI provider's description of the changes in `folder` but the `withheld` files; empty when nothing is left
// to describe.
QCoro::Task<QString> describeChanges(QString folder, QSet<QString> withheld, AIProvider provider, QString apiKey)
{
    const QString changes = co_await GitService::changesForDescription(folder, withheld);
    if (changes.isEmpty())
        co_return QString();
    const QString description = co_await AIService::generateCommitDescription(changes, provider, apiKey);
    if (description.trimmed().isEmpty())
        throw AIError::invalidResponse();
    co_return description;
}



// Text on one line, cut at its end when it doesn't fit.
TokenLabel* oneLine(const QString& text, const FontToken& font, AdaptiveColor color)
{
    auto* label = new TokenLabel(text, color, font);
    label->setMaximumLines(1);
    label->setElideMode(Qt::ElideRight);
    return label;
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
    symbolColumn->setContentsMargins(0, 1, 0, 0);
    symbolColumn->addWidget(symbol);
    symbolColumn->addStretch();
    row->addLayout(symbolColumn);
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    for (QWidget* text : texts)
        column->addWidget(text);
    row->addLayout(column, 1);
    return box;
}

const AdaptiveColor& markerColor(FileChangeType type)
{
    switch (type) {
    case FileChangeType::Added: return Palette::success;
    case FileChangeType::Modified: return Palette::warningTextSecondary;
    case FileChangeType::Deleted: return Palette::danger;
    case FileChangeType::Renamed: return Palette::accent;
    case FileChangeType::Untracked: return Palette::textTertiary;
    }
    return Palette::textTertiary;
}

const AdaptiveColor& rowTint(FileChangeType type)
{
    switch (type) {
    case FileChangeType::Added: return Palette::successSubtle;
    case FileChangeType::Modified: return Palette::warningSubtle;
    case FileChangeType::Deleted: return Palette::dangerSubtle;
    case FileChangeType::Renamed: return Palette::accentSubtle;
    case FileChangeType::Untracked: return Palette::surfaceHover;
    }
    return Palette::surfaceHover;
}

QString marker(FileChangeType type)
{
    switch (type) {
    case FileChangeType::Added: return QStringLiteral("+");
    case FileChangeType::Modified: return QStringLiteral("~");
    case FileChangeType::Deleted: return QStringLiteral("-");
    case FileChangeType::Renamed: return QStringLiteral("R");
    case FileChangeType::Untracked: return QStringLiteral("?");
    }
    return {};
}

} // namespace

const QString KelveItComposer::shortNoteHint =
    QStringLiteral("A bit short — try describing what you changed so future-you can find it.");
const QString KelveItComposer::vagueNoteHint =
    QStringLiteral("This might not help you remember what changed later. What specifically did you work on?");
const QString KelveItComposer::toolMadeDescription = QStringLiteral("Updated auto-generated build files");

std::optional<QString> KelveItComposer::qualityHint(const QString& message, const QString& preAIMessage,
                                                    qint64 totalKelveCount, qint64 consecutiveGoodMessages)
{
    if (!preAIMessage.isEmpty() && message == preAIMessage)
        return std::nullopt;
    if (totalKelveCount < 5 || consecutiveGoodMessages > 9)
        return std::nullopt;
    const QString trimmed = message.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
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
    m_aiPhaseTimer.setInterval(2500);
    connect(&m_aiPhaseTimer, &QTimer::timeout, this, [this] {
        if (!m_isAIGenerating) {
            m_aiPhaseTimer.stop();
            return;
        }
        ++m_aiPhaseIndex;
        refresh();
    });
    build();
    if (FolderWatcher* watcher = m_context.folderWatcher) {
        connect(watcher, &FolderWatcher::currentStatusChanged, this, [this] {
            rebuildFileRows();
            refresh();
        });
        connect(watcher, &FolderWatcher::currentBranchChanged, this, &KelveItComposer::refresh);
    }
    if (AppSettings* settings = m_context.settings) {
        for (auto signal : {&AppSettings::hasSeenKelveTooltipChanged, &AppSettings::totalKelveCountChanged,
                            &AppSettings::namingStyleChanged, &AppSettings::apiKeyChanged,
                            &AppSettings::commitDescriptionModeChanged})
            connect(settings, signal, this, &KelveItComposer::refresh);
    }
    rebuildFileRows();
    refresh();
}

void KelveItComposer::build()
{
    auto* column = bare<QVBoxLayout>(this);
    AppSettings* settings = m_context.settings;

    // header
    auto* title = new TermText(Term::kelveYourWork, settings);
    title->setFont(Typography::title.font());
    title->setTextColor(Palette::textPrimary);
    column->addWidget(
        sheetHeader(title, {.below = {wrappingText(QStringLiteral("Save a snapshot of where things are right now."),
                                                   Palette::textTertiary, Typography::body)},
                            .after = 0}));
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

    // the note
    auto* messageLabel = new TermText(Term::whatDidYouChange, settings);
    messageLabel->setFont(Typography::captionSemibold.font());
    messageLabel->setTextColor(Palette::textSecondary);
    column->addWidget(messageLabel);
    column->addSpacing(6);
    m_note = new NoteField(QStringLiteral("e.g. Updated the homepage layout"), 72, 10);
    m_note->setPlaceholderInset(14, 12);
    m_note->editor()->setObjectName(QStringLiteral("messageEditor"));
    m_note->editor()->setAccessibleName(::text(Term::whatDidYouChange, settings->namingStyle()));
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

    // AI status: progress row or error line
    m_aiStatus = new QWidget;
    auto* statusLayout = new QVBoxLayout(m_aiStatus);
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

    // files
    m_fileList = new QWidget;
    auto* files = bare<QVBoxLayout>(m_fileList, 8);
    auto* fileHeader = new QHBoxLayout;
    m_fileCount = wrappingText({}, Palette::textSecondary, Typography::captionSemibold);
    m_fileCount->setObjectName(QStringLiteral("fileCount"));
    fileHeader->addWidget(m_fileCount, 1); // the row's width, so a longer wording stays on one line
    m_showAllButton = new PlainButton({}, Typography::captionSemibold, Palette::accent);
    m_showAllButton->setObjectName(QStringLiteral("showAllFiles"));
    connect(m_showAllButton, &QAbstractButton::clicked, this, &KelveItComposer::toggleShowAllFiles);
    fileHeader->addWidget(m_showAllButton);
    files->addLayout(fileHeader);
    auto* listBox = new TintedBox(Palette::surface, Palette::border, 8);
    auto* listLayout = new QVBoxLayout(listBox);
    listLayout->setContentsMargins(1, 1, 1, 1);
    m_fileScroll = new QScrollArea;
    m_fileScroll->setFrameShape(QFrame::NoFrame);
    m_fileScroll->setWidgetResizable(true);
    m_fileScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_fileScroll->viewport()->setAutoFillBackground(false);
    m_fileScroll->setAutoFillBackground(false);
    scrollStop(m_fileScroll, QStringLiteral("Changed files"));
    listLayout->addWidget(m_fileScroll);
    files->addWidget(listBox);
    column->addWidget(m_fileList);

    // private-file warning (filled in rebuildWarning), safety-rules offer
    m_warningHolder = new QWidget;
    auto* warningLayout = new QVBoxLayout(m_warningHolder);
    warningLayout->setContentsMargins(0, 8, 0, 0);
    column->addWidget(m_warningHolder);
    m_offerHolder = new QWidget;
    auto* offerLayout = new QVBoxLayout(m_offerHolder);
    offerLayout->setContentsMargins(0, 6, 0, 0);
    auto* offer = new TintedBox(Palette::accentSubtle.opacity(0.3), std::nullopt, 8);
    offer->setObjectName(QStringLiteral("safetyOffer"));
    auto* offerRow = new QHBoxLayout(offer);
    offerRow->setContentsMargins(10, 10, 10, 10);
    offerRow->setSpacing(8);
    offerRow->addWidget(new SymbolView(QStringLiteral("shield.checkered"), 12, Palette::accent));
    offerRow->addWidget(wrappingText(QStringLiteral("Add to your safety rules so it won’t show up in future kelves?"),
                                     Palette::textSecondary, Typography::caption),
                        1);
    auto* yes = new PlainButton(QStringLiteral("Yes"), Typography::captionSemibold, Palette::accent);
    connect(yes, &QAbstractButton::clicked, this, &KelveItComposer::acceptSafetyOffer);
    auto* no = new PlainButton(QStringLiteral("No"), Typography::caption, Palette::textTertiary);
    connect(no, &QAbstractButton::clicked, this, &KelveItComposer::declineSafetyOffer);
    offerRow->addWidget(yes);
    offerRow->addWidget(no);
    offerLayout->addWidget(offer);
    column->addWidget(m_offerHolder);

    // the failure of the last kelve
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
                       QStringLiteral("Stage all files and create a commit"), m_context.hints, settings);
    StyledButton* cancel = addCancelRow(column, {m_kelveButton});
    connect(cancel, &QAbstractButton::clicked, this, &KelveItComposer::cancelRequested);
}

// ---- the opening

void KelveItComposer::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_openingStarted)
        return;
    m_openingStarted = true;
    m_note->editor()->setFocus();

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
    if (!m_project.isSynced || !m_project.remoteURL)
        return;
    const QString token = RemoteHost::detect(*m_project.remoteURL) == RemoteHost::Bitbucket
                              ? settings->bitbucketToken()
                              : settings->githubToken();
    if (token.isEmpty())
        return;
    runGuarded(this,
               GitService::remoteAheadCount(m_context.folderWatcher->currentBranch(), folder(),
                                            *m_project.remoteURL, token),
               [this](qint64 count) {
                   m_remoteBehind = count;
                   refresh();
               },
               [](const QString&) {});
}

void KelveItComposer::openingScanned(const QStringList& flagged)
{
    if (!flagged.isEmpty()) {
        m_flaggedFiles = flagged;
        rebuildWarning();
        refresh();
    }
    auto done = [this] {
        m_openingDone = true;
        refresh();
    };
    const bool prefilled = m_prefillMessage && !m_prefillMessage->isEmpty();
    AppSettings* settings = m_context.settings;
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
    m_note->editor()->setPlainText(text); // runs the quality rule through textChanged
}

void KelveItComposer::generateDescription()
{
    if (!m_isAIGenerating)
        describe({});
}

void KelveItComposer::describe(std::function<void()> then)
{
    const QList<FileChange> changed = m_context.folderWatcher->currentStatus().changedFiles;
    int toolMade = 0;
    for (const GitService::IgnorableGroup& group : GitService::ignorableGroups(changed))
        toolMade += group.count;
    if (!changed.isEmpty() && toolMade == changed.size()) {
        if (message().isEmpty() || message() == m_preAIMessage)
            setMessage(toolMadeDescription);
        if (then)
            then();
        return;
    }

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

// ---- files and safety

QStringList KelveItComposer::warnedFiles() const
{
    if (m_flaggedFilesDismissed)
        return {};
    QStringList shown;
    for (const QString& path : m_flaggedFiles) {
        if (!m_excludedFiles.contains(path))
            shown << path;
    }
    return shown;
}

QMenu* KelveItComposer::menuForFile(const FileChange& file)
{
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QString path = file.name;
    if (m_excludedFiles.contains(path)) {
        menu->addAction(Icons::icon(QStringLiteral("checkmark")), QStringLiteral("Include in this kelve"), this,
                        [this, path] { includeFile(path); });
    } else {
        menu->addAction(Icons::icon(QStringLiteral("eye.slash")), QStringLiteral("Skip this kelve"), this,
                        [this, path] { skipFile(path); });
    }
    menu->addSeparator();
    const QString pattern = GitService::ignorePattern(path);
    menu->addAction(Icons::icon(QStringLiteral("nosign")), QStringLiteral("Always ignore (") + pattern + u')', this,
                    [this, file, pattern] { alwaysIgnore(file, pattern); });
    return menu;
}

void KelveItComposer::filesChanged()
{
    rebuildFileRows();
    rebuildWarning();
    refresh();
}

void KelveItComposer::skipFile(const QString& path)
{
    m_excludedFiles.insert(path);
    filesChanged();
}

void KelveItComposer::includeFile(const QString& path)
{
    m_excludedFiles.remove(path);
    filesChanged();
}

void KelveItComposer::alwaysIgnore(const FileChange& file, const QString& pattern)
{
    const QString path = file.name;
    runGuarded(this, KelveIt::ignore(KelveIt::IgnoreJob{folder(), file, pattern, m_context.folderWatcher}),
               [this, path](const KelveIt::IgnoreResult& result) {
                   if (!result.ignored)
                       return;
                   m_excludedFiles.remove(path);
                   filesChanged();
               },
               [](const QString&) {});
}

void KelveItComposer::leaveOutFlagged(const QString& path)
{
    m_excludedFiles.insert(path);
    m_lastRemovedFile = path;
    m_showAddToSafetyRules = true;
    filesChanged();
}

void KelveItComposer::dismissWarning()
{
    m_flaggedFilesDismissed = true;
    rebuildWarning();
    refresh();
}

void KelveItComposer::acceptSafetyOffer()
{
    if (m_lastRemovedFile) {
        // The file's own name as a rule that matches it alone, wherever it is written.
        if (const auto line = GitService::ignoreLineForFile(*m_lastRemovedFile)) {
            try {
                GitService::appendToGitignore(*line, folder());
            } catch (...) {
            }
        }
    }
    m_showAddToSafetyRules = false;
    refresh();
}

void KelveItComposer::declineSafetyOffer()
{
    m_showAddToSafetyRules = false;
    refresh();
}

void KelveItComposer::toggleShowAllFiles()
{
    m_showAllFiles = !m_showAllFiles;
    rebuildFileRows();
    refresh();
}

void KelveItComposer::rebuildFileRows()
{
    const QList<FileChange> files =
        m_context.folderWatcher ? m_context.folderWatcher->currentStatus().changedFiles : QList<FileChange>{};
    auto* rows = new QWidget;
    auto* layout = new QVBoxLayout(rows);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(2);
    const qsizetype shown = m_showAllFiles ? files.size() : std::min<qsizetype>(files.size(), previewFileCount);
    for (qsizetype i = 0; i < shown; ++i) {
        const FileChange file = files[i];
        auto* row = new FileRow(rowTint(file.changeType), file.name);
        row->setObjectName(QStringLiteral("fileRow"));
        row->setProperty("path", file.name);
        connect(row, &QWidget::customContextMenuRequested, this,
                [this, row, file](const QPoint& at) { menuForFile(file)->popup(row->mapToGlobal(at)); });
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(8, 3, 8, 3);
        line->setSpacing(8);
        auto* mark = new TokenLabel(marker(file.changeType), markerColor(file.changeType), Typography::codeSmall);
        mark->setObjectName(QStringLiteral("marker"));
        mark->setFixedWidth(16); // a column of its own, never squeezed
        line->addWidget(mark);
        // A skipped file is struck through and dimmed: listed, but not saved.
        const bool skipped = m_excludedFiles.contains(file.name);
        auto* name = oneLine(file.name, Typography::caption,
                             skipped ? Palette::textTertiary.opacity(0.5) : Palette::textSecondary);
        name->setObjectName(QStringLiteral("path"));
        QFont font = name->font();
        font.setStrikeOut(skipped);
        name->setFont(font);
        line->addWidget(name, 1);
        layout->addWidget(row);
    }
    m_fileScroll->setWidget(rows); // deletes the previous rows
    rows->setAutoFillBackground(false); // setWidget turned it on
    const int height = rows->sizeHint().height();
    m_fileScroll->setFixedHeight(m_showAllFiles ? std::min(height, 160) : height);
    m_fileScroll->setVerticalScrollBarPolicy(m_showAllFiles ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);

    const int count = int(files.size());
    // Counts what the snapshot will hold: the files left out are listed but not saved.
    const int kelved = int(std::count_if(files.begin(), files.end(), [this](const FileChange& file) {
        return !m_excludedFiles.contains(file.name);
    }));
    m_fileCount->setText(QString::number(kelved) + QStringLiteral(" file")
                         + (kelved == 1 ? QString() : QStringLiteral("s")) + u' '
                         + ::text(Term::filesWillBeKelved, m_context.settings->namingStyle()));
    m_showAllButton->setVisible(count > previewFileCount);
    m_showAllButton->setText(m_showAllFiles ? QStringLiteral("Show less")
                                            : QStringLiteral("Show all ") + QString::number(count));
    m_showAllButton->setSymbol(m_showAllFiles ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"), 10, 4,
                               true);
}

void KelveItComposer::rebuildWarning()
{
    if (m_warning) {
        m_warning->setParent(nullptr);
        m_warning->deleteLater(); // its own button may be what called
        m_warning = nullptr;
    }
    const QStringList paths = warnedFiles();
    if (paths.isEmpty())
        return;
    const QStringList texts = privateFileWarningTexts(int(paths.size()));
    auto* box = new TintedBox(Palette::warningSubtle, Palette::warning.opacity(0.3), 8);
    box->setObjectName(QStringLiteral("privateFileWarning"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    auto* title = new QHBoxLayout;
    title->setSpacing(8);
    title->addWidget(new SymbolView(QStringLiteral("shield.trianglebadge.exclamationmark.fill"), 14, Palette::warning));
    auto* titleText = wrappingText(texts[0], Palette::textPrimary, Typography::captionSemibold);
    titleText->setObjectName(QStringLiteral("warningTitle"));
    title->addWidget(titleText, 1);
    column->addLayout(title);
    column->addWidget(wrappingText(texts[1], Palette::textSecondary, Typography::caption));
    auto* rows = new QVBoxLayout;
    rows->setSpacing(0);
    for (const QString& path : paths) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 2, 0, 2);
        row->setSpacing(8);
        row->addWidget(new SymbolView(QStringLiteral("doc.text"), 10, Palette::warning));
        row->addWidget(oneLine(path, Typography::codeSmall, Palette::textSecondary), 1);
        auto* leaveOut =
            new PlainButton(QStringLiteral("Don’t include"), Typography::captionSemibold, Palette::danger);
        leaveOut->setProperty("path", path);
        connect(leaveOut, &QAbstractButton::clicked, this, [this, path] { leaveOutFlagged(path); });
        row->addWidget(leaveOut);
        rows->addLayout(row);
    }
    column->addLayout(rows);
    auto* dismiss = new PlainButton(texts[2], Typography::caption, Palette::accent);
    dismiss->setObjectName(QStringLiteral("dismissWarning"));
    connect(dismiss, &QAbstractButton::clicked, this, &KelveItComposer::dismissWarning);
    auto* dismissRow = new QHBoxLayout;
    dismissRow->setContentsMargins(0, 2, 0, 0);
    dismissRow->addWidget(dismiss);
    dismissRow->addStretch();
    column->addLayout(dismissRow);
    m_warningHolder->layout()->addWidget(box);
    box->show();
    m_warning = box;
}

// ---- the commit

void KelveItComposer::kelve()
{
    const QString note = message().trimmed();
    if (note.isEmpty() || m_isLoading)
        return;
    m_isLoading = true;
    m_errorMessage.reset();
    m_errorRecoverySuggestion.reset();
    refresh();
    KelveIt::CommitJob job{m_project.id,        folder(),
                           note,                m_excludedFiles,
                           isGoodNote(note),    m_context.folderWatcher,
                           m_context.projectStore, m_context.settings};
    // The snapshot is made even when the sheet closes meanwhile.
    runGuarded(this, KelveIt::commit(std::move(job)),
               [this, typed = message(), note](const KelveIt::CommitResult& result) {
                   m_isLoading = false;
                   if (!result.committed) {
                       m_errorMessage = result.errorMessage.value_or(QString());
                       m_errorRecoverySuggestion = result.recoverySuggestion;
                   }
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
    AppSettings* settings = m_context.settings;
    FolderWatcher* watcher = m_context.folderWatcher;
    const bool hasFiles = watcher && !watcher->currentStatus().changedFiles.isEmpty();

    m_headerGap->setFixedHeight(settings->hasSeenKelveTooltip() ? 20 : 12);
    m_intro->setVisible(!settings->hasSeenKelveTooltip());
    m_remoteBanner->setVisible(m_remoteBehind > 0);
    const qint64 total = settings->totalKelveCount();
    m_tip->setVisible(total >= 1 && total <= 4);
    m_hintBox->setVisible(m_qualityHint.has_value());
    m_hintText->setText(m_qualityHint.value_or(QString()));

    m_aiStatus->setVisible(m_isAIGenerating || m_aiError);
    m_aiProgress->setVisible(m_isAIGenerating);
    m_aiCaption->setText(aiProgressCaptions[m_aiPhaseIndex % aiProgressCaptions.size()]);
    m_aiErrorLine->setMessage(m_isAIGenerating ? std::nullopt : m_aiError);
    const bool firstRequest = settings->commitDescriptionMode() == CommitDescriptionMode::manual
                              && m_preAIMessage.isEmpty() && !m_aiError;
    m_aiButtonHolder->setVisible(settings->hasAPIKey() && !m_isAIGenerating);
    m_aiButton->setText(firstRequest ? QStringLiteral("Generate with AI") : QStringLiteral("Re-generate with AI"));
    m_aiButton->setSymbol(firstRequest ? QStringLiteral("sparkles") : QStringLiteral("arrow.trianglehead.2.clockwise"),
                          10, 5);

    m_fileList->setVisible(hasFiles);
    m_warningHolder->setVisible(m_warning != nullptr);
    m_offerHolder->setVisible(isSafetyOfferShown());
    m_errorLine->setMessage(m_errorMessage);
    m_errorLine->setHint(m_errorRecoverySuggestion);

    const bool onIdea = watcher && watcher->currentBranch().startsWith(QLatin1String("idea/"));
    m_kelveButton->setButtonStyle(onIdea ? ButtonStyle::ideaPrimary : ButtonStyle::primary);
    m_kelveButton->setTermText(Term::kelveIt, settings->namingStyle());
    setButtonBusy(m_kelveButton, m_isLoading, QStringLiteral("checkmark"));
    m_kelveButton->setEnabled(!message().trimmed().isEmpty() && !m_isLoading);
    Q_EMIT stateChanged();
}
