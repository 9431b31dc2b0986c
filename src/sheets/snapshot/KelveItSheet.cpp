#include "sheets/snapshot/KelveItSheet.h"

#include "design/Buttons.h"
#include "design/GitHints.h"
#include "design/Icons.h"
#include "design/Motion.h"
#include "design/Palette.h"
#include "design/PlainButton.h"
#include "design/TermText.h"
#include "design/Typography.h"
#include "git/GitDiff.h"
#include "git/GitError.h"
#include "git/GitRemote.h"
#include "git/GitRunner.h"
#include "git/GitSafety.h"
#include "git/GitSnapshot.h"
#include "git/GitSuggestions.h"
#include "git/GitSync.h"
#include "git/GitTidy.h"
#include "monitoring/FolderWatcher.h"
#include "monitoring/WatcherPause.h"
#include "projects/AppSettings.h"
#include "projects/ProjectStore.h"
#include "projects/Term.h"
#include "services/AIService.h"
#include "services/UserFacingMessage.h"
#include "sheets/snapshot/AfterSnapshot.h"
#include "sheets/snapshot/FeedbackPrompt.h"
#include "sheets/snapshot/KelveItFlow.h"
#include "sheets/snapshot/TerminologyGraduationSheet.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

namespace {

// Text in a font token and a colour token, resolved when drawn. Wraps unless `elide` is set, then stays on one
// line and ends with "…" when cut. Plain text only.
class Text : public QLabel {
public:
    Text(const QString& text, FontToken font, AdaptiveColor color, bool wrap = true, QWidget* parent = nullptr)
        : QLabel(parent), m_color(color)
    {
        setTextFormat(Qt::PlainText);
        setText(text);
        setFont(font.font());
        setWordWrap(wrap);
        m_elide = !wrap;
        if (m_elide)
            setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }
    void setColor(AdaptiveColor color) { m_color = color; update(); }
    void setOpacity(qreal opacity) { m_opacity = opacity; update(); }
    qreal opacity() const { return m_opacity; }
    void setStruck(bool struck)
    {
        QFont f = font();
        f.setStrikeOut(struck);
        setFont(f);
    }
    bool isStruck() const { return font().strikeOut(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setOpacity(m_opacity);
        p.setFont(font());
        p.setPen(m_color.in(this));
        const QRect r = contentsRect();
        if (m_elide) {
            const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, r.width());
            p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, shown);
            return;
        }
        p.drawText(r, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text());
    }

private:
    AdaptiveColor m_color;
    qreal m_opacity = 1;
    bool m_elide = false;
};

// A small indeterminate progress indicator: an arc that turns while shown.
class Spinner : public QWidget {
public:
    Spinner(int size, AdaptiveColor color, QWidget* parent = nullptr) : QWidget(parent), m_color(color)
    {
        setFixedSize(size, size);
        m_timer.setInterval(50);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            m_angle = (m_angle + 30) % 360;
            update();
        });
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal w = std::max<qreal>(1.5, width() / 7.0);
        p.setPen(QPen(m_color.in(this), w, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(QRectF(rect()).adjusted(w, w, -w, -w), -m_angle * 16, 270 * 16);
    }
    void showEvent(QShowEvent*) override { m_timer.start(); }
    void hideEvent(QHideEvent*) override { m_timer.stop(); }

private:
    AdaptiveColor m_color;
    QTimer m_timer;
    int m_angle = 0;
};

// A layout on `owner` without margins, its items `spacing` apart.
template <typename Layout>
Layout* bare(QWidget* owner, int spacing = 0)
{
    auto* layout = new Layout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// A multi-line note field, 72 points high, on a rounded surface outlined in `stroke`.
TintedBox* noteField(QPlainTextEdit*& editor, const char* name, AdaptiveColor stroke)
{
    auto* field = new TintedBox(Palette::surface, stroke, 8);
    field->setFixedHeight(72);
    auto* layout = new QVBoxLayout(field);
    layout->setContentsMargins(4, 4, 4, 4);
    editor = new QPlainTextEdit;
    editor->setObjectName(QLatin1String(name));
    editor->setFrameShape(QFrame::NoFrame);
    editor->setFont(Typography::body.font());
    editor->setTabChangesFocus(true);
    editor->viewport()->setAutoFillBackground(false);
    editor->setAutoFillBackground(false);
    editor->document()->setDocumentMargin(6);
    layout->addWidget(editor);
    return field;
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

int graphemeCount(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

QString trimmedNote(const QString& text)
{
    return text.trimmed();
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

// The header of the completion view: the check mark pops in, the title follows 0.1 s later, rising 6 points.
class CelebrationHeader : public QWidget {
public:
    explicit CelebrationHeader(QWidget* parent = nullptr) : QWidget(parent)
    {
        m_symbol = new MotionValue(1, [this] { update(); }, this);
        m_title = new MotionValue(1, [this] { update(); }, this);
        setFixedHeight(30);
    }
    // Hidden look now, shown look with the animations.
    void play()
    {
        m_symbol->jumpTo(0);
        m_title->jumpTo(0);
        m_symbol->animateTo(1, MotionToken{MotionToken::Kind::spring, 0.4});
        m_title->animateTo(1, Motion::gentle, 100);
    }
    qreal symbolProgress() const { return m_symbol->value(); }
    qreal titleProgress() const { return m_title->value(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal s = m_symbol->value();
        const qreal scale = 0.5 + 0.5 * s;
        const QRectF symbolRect(0, (height() - 20) / 2.0, 20, 20);
        p.save();
        p.setOpacity(std::clamp(s, 0.0, 1.0));
        p.translate(symbolRect.center());
        p.scale(scale, scale);
        p.translate(-symbolRect.center());
        Icons::paint(p, symbolRect, QStringLiteral("checkmark.circle.fill"), Palette::success.in(this));
        p.restore();
        const qreal t = m_title->value();
        p.setOpacity(std::clamp(t, 0.0, 1.0));
        p.setFont(Typography::title.font());
        p.setPen(Palette::textPrimary.in(this));
        p.drawText(QRectF(28, 6 * (1 - t), width() - 28, height()), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("Kelved!"));
    }

private:
    MotionValue* m_symbol;
    MotionValue* m_title;
};

// The countdown as a bar: a track and a fill that grows as the time runs out.
class CountdownBar : public QWidget {
public:
    explicit CountdownBar(QWidget* parent = nullptr) : QWidget(parent) { setFixedHeight(6); }
    void setRemaining(int tenths)
    {
        m_tenths = tenths;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Palette::surfaceHover.in(this));
        p.drawRoundedRect(rect(), 3, 3);
        const qreal done = 1.0 - m_tenths / qreal(KelveItSheet::countdownTenths);
        if (done > 0) {
            p.setBrush(Palette::accent.opacity(0.6).in(this));
            p.drawRoundedRect(QRectF(0, 0, width() * done, height()), 3, 3);
        }
    }

private:
    int m_tenths = KelveItSheet::countdownTenths;
};

} // namespace

struct KelveItSheet::Widgets {
    // composing
    TermText* title = nullptr;
    QWidget* headerGap = nullptr;
    QWidget* intro = nullptr;
    QWidget* remoteBanner = nullptr;
    TermText* messageLabel = nullptr;
    QPlainTextEdit* editor = nullptr;
    QWidget* tip = nullptr;
    QWidget* hintBox = nullptr;
    Text* hintText = nullptr;
    QWidget* aiStatus = nullptr;
    QWidget* aiProgress = nullptr;
    Text* aiCaption = nullptr;
    QWidget* aiErrorRow = nullptr;
    Text* aiErrorText = nullptr;
    QWidget* aiButtonHolder = nullptr;
    PlainButton* aiButton = nullptr;
    QWidget* fileList = nullptr;
    Text* fileCount = nullptr;
    PlainButton* showAllButton = nullptr;
    QScrollArea* fileScroll = nullptr;
    QWidget* fileRows = nullptr;
    QWidget* warningHolder = nullptr;
    QWidget* warning = nullptr;
    QWidget* offerHolder = nullptr;
    QWidget* errorHolder = nullptr;
    Text* errorText = nullptr;
    Text* errorSuggestion = nullptr;
    StyledButton* cancelButton = nullptr;
    StyledButton* kelveButton = nullptr;
    Spinner* kelveSpinner = nullptr;
    // completion
    CelebrationHeader* celebration = nullptr;
    QWidget* viewing = nullptr;
    Text* quote = nullptr;
    QWidget* editing = nullptr;
    QPlainTextEdit* amendEditor = nullptr;
    QWidget* savingRow = nullptr;
    Text* amendErrorText = nullptr;
    CountdownBar* bar = nullptr;
    QWidget* viewingBar = nullptr;
    Text* seconds = nullptr;
    StyledButton* doneButton = nullptr;
    QWidget* editingBar = nullptr;
    StyledButton* editCancelButton = nullptr;
    StyledButton* saveButton = nullptr;
};

const QString KelveItSheet::shortNoteHint =
    QStringLiteral("A bit short — try describing what you changed so future-you can find it.");
const QString KelveItSheet::vagueNoteHint =
    QStringLiteral("This might not help you remember what changed later. What specifically did you work on?");
const QString KelveItSheet::toolMadeDescription = QStringLiteral("Updated auto-generated build files");
const QStringList KelveItSheet::aiProgressCaptions{
    QStringLiteral("Reading your changes…"),    QStringLiteral("Figuring out what’s different…"),
    QStringLiteral("Writing a summary…"),       QStringLiteral("Picking the right words…"),
    QStringLiteral("Almost there…"),            QStringLiteral("Polishing the message…"),
};

const QSet<QString>& KelveItSheet::vagueWords()
{
    static const QSet<QString> words{
        QStringLiteral("update"), QStringLiteral("updates"), QStringLiteral("changes"), QStringLiteral("fix"),
        QStringLiteral("fixes"),  QStringLiteral("stuff"),   QStringLiteral("wip"),     QStringLiteral("asdf"),
        QStringLiteral("aaa"),    QStringLiteral("misc"),    QStringLiteral("test"),    QStringLiteral("testing"),
        QStringLiteral("done"),
    };
    return words;
}

std::optional<QString> KelveItSheet::qualityHint(const QString& message, const QString& preAIMessage,
                                                 qint64 totalKelveCount, qint64 consecutiveGoodMessages)
{
    if (!preAIMessage.isEmpty() && message == preAIMessage)
        return std::nullopt;
    if (totalKelveCount < 5 || consecutiveGoodMessages > 9)
        return std::nullopt;
    const QString trimmed = trimmedNote(message);
    if (trimmed.isEmpty())
        return std::nullopt;
    if (vagueWords().contains(trimmed.toLower()))
        return vagueNoteHint;
    if (graphemeCount(trimmed) <= 9)
        return shortNoteHint;
    return std::nullopt;
}

bool KelveItSheet::isGoodNote(const QString& trimmed)
{
    return graphemeCount(trimmed) >= 10 && !vagueWords().contains(trimmed.toLower());
}

QStringList KelveItSheet::privateFileWarningTexts(int count)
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

QString KelveItSheet::secondsLabel(int tenths)
{
    return QString::number((std::max(tenths, 0) + 9) / 10) + u's';
}

QString KelveItSheet::secondsLabel() const
{
    return secondsLabel(m_countdownTenths);
}

// ---------------------------------------------------------------------------------------------------------------
// Tasks. Each holds the sheet only through a QPointer checked after every wait; work that must finish (the
// commit, an edit of its description, an ignore rule) holds the long-lived objects and values.

struct KelveItSheet::Shared {
    static QCoro::Task<> opening(QPointer<KelveItSheet> sheet);
    static QCoro::Task<> remoteBehind(QPointer<KelveItSheet> sheet);
    static QCoro::Task<> describe(QPointer<KelveItSheet> sheet);
    static QCoro::Task<> commit(QPointer<KelveItSheet> sheet, KelveIt::CommitJob job);
    static QCoro::Task<> amend(QPointer<KelveItSheet> sheet, KelveIt::AmendJob job);
    static QCoro::Task<> ignore(QPointer<KelveItSheet> sheet, KelveIt::IgnoreJob job);
};

QCoro::Task<> KelveItSheet::Shared::opening(QPointer<KelveItSheet> sheet)
{
    const bool prefilled = sheet->m_prefillMessage && !sheet->m_prefillMessage->isEmpty();
    if (prefilled) {
        sheet->setMessage(*sheet->m_prefillMessage);
    } else {
        const QString suggested =
            GitService::suggestedSnapshotMessage(sheet->m_context.folderWatcher->currentStatus().changedFiles);
        if (sheet->message().isEmpty())
            sheet->setMessage(suggested);
    }

    // The scan comes first: nothing goes to an AI provider before the flagged files are known.
    const QString folder = sheet->folder();
    QStringList flagged;
    try {
        flagged = co_await GitService::scanForPrivateKeys(folder);
    } catch (...) {
    }
    if (!sheet)
        co_return;
    if (!flagged.isEmpty()) {
        sheet->m_flaggedFiles = flagged;
        sheet->rebuildWarning();
        sheet->refresh();
    }

    AppSettings* settings = sheet->m_context.settings;
    if (!prefilled && settings->hasAPIKey() && settings->commitDescriptionMode() == CommitDescriptionMode::automatic)
        co_await describe(sheet);
    if (!sheet)
        co_return;
    sheet->m_openingDone = true;
    sheet->refresh();
}

QCoro::Task<> KelveItSheet::Shared::remoteBehind(QPointer<KelveItSheet> sheet)
{
    const Project& project = sheet->m_project;
    if (!project.isSynced || !project.remoteURL)
        co_return;
    AppSettings* settings = sheet->m_context.settings;
    const QString token = RemoteHost::detect(*project.remoteURL) == RemoteHost::Bitbucket ? settings->bitbucketToken()
                                                                                         : settings->githubToken();
    if (token.isEmpty())
        co_return;
    const qint64 count = co_await GitService::remoteAheadCount(sheet->m_context.folderWatcher->currentBranch(),
                                                               sheet->folder(), *project.remoteURL, token);
    if (!sheet || count == sheet->m_remoteBehind)
        co_return;
    sheet->m_remoteBehind = count;
    sheet->refresh();
}

QCoro::Task<> KelveItSheet::Shared::describe(QPointer<KelveItSheet> sheet)
{
    const QList<FileChange> changed = sheet->m_context.folderWatcher->currentStatus().changedFiles;
    int toolMade = 0;
    for (const GitService::IgnorableGroup& group : GitService::ignorableGroups(changed))
        toolMade += group.count;
    if (!changed.isEmpty() && toolMade == changed.size()) {
        if (sheet->message().isEmpty() || sheet->message() == sheet->m_preAIMessage)
            sheet->setMessage(toolMadeDescription);
        co_return;
    }

    sheet->m_preAIMessage = sheet->message();
    sheet->m_aiPhaseIndex = 0;
    sheet->m_isAIGenerating = true;
    sheet->m_aiError.reset();
    sheet->m_aiPhaseTimer.start();
    sheet->refresh();

    // Flagged and skipped files stay out of the text (the engine also withholds key files and key-like names).
    QSet<QString> withheld = sheet->m_excludedFiles;
    for (const QString& path : sheet->m_flaggedFiles)
        withheld.insert(path);
    const QString folder = sheet->folder();
    const AIProvider provider = sheet->m_context.settings->aiProvider();
    const QString apiKey = sheet->m_context.settings->apiKey();

    auto fail = [&sheet](std::exception_ptr error) {
        sheet->m_aiError = userFacingMessage(error);
        sheet->m_isAIGenerating = false;
        sheet->refresh();
    };
    QString changes;
    try {
        changes = co_await GitService::changesForDescription(folder, withheld);
    } catch (...) {
        if (sheet)
            fail(std::current_exception());
        co_return;
    }
    if (!sheet)
        co_return;
    if (changes.isEmpty()) {
        sheet->m_isAIGenerating = false;
        sheet->refresh();
        co_return;
    }
    QString description;
    try {
        description = co_await AIService::generateCommitDescription(changes, provider, apiKey);
        if (description.trimmed().isEmpty())
            throw AIError::invalidResponse();
    } catch (...) {
        if (sheet)
            fail(std::current_exception());
        co_return;
    }
    if (!sheet)
        co_return;
    if (sheet->message() == sheet->m_preAIMessage)
        sheet->setMessage(description);
    sheet->m_isAIGenerating = false;
    sheet->refresh();
}

QCoro::Task<> KelveItSheet::Shared::commit(QPointer<KelveItSheet> sheet, KelveIt::CommitJob job)
{
    const QString note = job.note;
    const KelveIt::CommitResult result = co_await KelveIt::commit(std::move(job));
    // A sheet closed meanwhile starts no countdown: nothing is handed on from a closed sheet.
    if (!sheet || sheet->m_closed)
        co_return;
    if (result.committed)
        sheet->commitSucceeded(note, result.hash);
    else
        sheet->commitFailed(result.errorMessage.value_or(QString()), result.recoverySuggestion);
}

QCoro::Task<> KelveItSheet::Shared::amend(QPointer<KelveItSheet> sheet, KelveIt::AmendJob job)
{
    const QString note = job.note;
    const KelveIt::AmendResult result = co_await KelveIt::amend(std::move(job));
    if (sheet)
        sheet->amendEnded(result.amended, note, result.hash, result.errorMessage.value_or(QString()));
}

QCoro::Task<> KelveItSheet::Shared::ignore(QPointer<KelveItSheet> sheet, KelveIt::IgnoreJob job)
{
    const QString path = job.file.name;
    const KelveIt::IgnoreResult result = co_await KelveIt::ignore(std::move(job));
    if (!sheet || !result.ignored)
        co_return;
    sheet->m_excludedFiles.remove(path);
    sheet->rebuildFileRows();
    sheet->rebuildWarning();
    sheet->refresh();
}

// ---------------------------------------------------------------------------------------------------------------

KelveItSheet::KelveItSheet(const AppContext& context, Project project, std::optional<QString> prefillMessage,
                           QWidget* parent)
    : SheetFrame({sheetWidth, 0}, parent), m_context(context), m_project(std::move(project)),
      m_prefillMessage(std::move(prefillMessage)), m_w(new Widgets)
{
    setObjectName(QStringLiteral("kelveItSheet"));
    setMinimumHeight(280);
    setMaximumHeight(700);

    m_countdown.setInterval(100);
    connect(&m_countdown, &QTimer::timeout, this, &KelveItSheet::tick);
    m_aiPhaseTimer.setInterval(2500);
    connect(&m_aiPhaseTimer, &QTimer::timeout, this, [this] {
        if (!m_isAIGenerating) {
            m_aiPhaseTimer.stop();
            return;
        }
        ++m_aiPhaseIndex;
        refresh();
    });
    connect(this, &QDialog::finished, this, [this] {
        m_closed = true;
        m_countdown.stop();
        m_aiPhaseTimer.stop();
    });

    m_pages = new QStackedWidget;
    column()->addWidget(m_pages);
    buildComposing();
    buildCompletion();

    if (FolderWatcher* watcher = m_context.folderWatcher) {
        connect(watcher, &FolderWatcher::currentStatusChanged, this, [this] {
            rebuildFileRows();
            refresh();
        });
        connect(watcher, &FolderWatcher::currentBranchChanged, this, &KelveItSheet::refresh);
    }
    if (AppSettings* settings = m_context.settings) {
        for (auto signal : {&AppSettings::hasSeenKelveTooltipChanged, &AppSettings::totalKelveCountChanged,
                            &AppSettings::namingStyleChanged, &AppSettings::apiKeyChanged,
                            &AppSettings::commitDescriptionModeChanged})
            connect(settings, signal, this, &KelveItSheet::refresh);
    }
    rebuildFileRows();
    refresh();
}

KelveItSheet::~KelveItSheet()
{
    delete m_w;
}

void KelveItSheet::buildComposing()
{
    auto* page = new QWidget;
    auto* column = bare<QVBoxLayout>(page);
    AppSettings* settings = m_context.settings;

    // 1. header
    m_w->title = new TermText(Term::kelveYourWork, settings);
    m_w->title->setFont(Typography::title.font());
    m_w->title->setTextColor(Palette::textPrimary);
    column->addWidget(m_w->title);
    column->addSpacing(6);
    column->addWidget(new Text(QStringLiteral("Save a snapshot of where things are right now."), Typography::body,
                               Palette::textTertiary));
    m_w->headerGap = new QWidget;
    column->addWidget(m_w->headerGap);

    // 2. first-kelve intro
    m_w->intro = spaced(notice(Palette::infoSubtle.opacity(0.5), Palette::info.opacity(0.2), 12,
                               new SymbolView(QStringLiteral("sparkles"), 14, Palette::info),
                               {new Text(QStringLiteral("Your first kelve!"), Typography::captionSemibold,
                                         Palette::textPrimary),
                                new Text(QStringLiteral("Kelving saves a snapshot of your project. Describe what you "
                                                        "changed, and you can always go back to any snapshot later."),
                                         Typography::caption, Palette::textSecondary)}),
                        0, 12);
    column->addWidget(m_w->intro);

    // 3. someone else has newer work
    m_w->remoteBanner = spaced(
        notice(Palette::accentSubtle.opacity(0.5), Palette::accent.opacity(0.2), 12,
               new SymbolView(QStringLiteral("person.2.fill"), 14, Palette::accent),
               {new Text(QStringLiteral("Someone else has newer work"), Typography::captionSemibold,
                         Palette::textPrimary),
                new Text(QStringLiteral("It looks like other people have saved newer versions of this project. Saving "
                                        "your work here is safe — afterward, download the latest (you’ll see the "
                                        "option when you share) so everyone’s changes come together."),
                         Typography::caption, Palette::textSecondary)}),
        0, 12);
    m_w->remoteBanner->setObjectName(QStringLiteral("remoteBehindBanner"));
    column->addWidget(m_w->remoteBanner);

    // 4. the note
    m_w->messageLabel = new TermText(Term::whatDidYouChange, settings);
    m_w->messageLabel->setFont(Typography::captionSemibold.font());
    m_w->messageLabel->setTextColor(Palette::textSecondary);
    column->addWidget(m_w->messageLabel);
    column->addSpacing(6);
    auto* field = noteField(m_w->editor, "messageEditor", Palette::border);
    m_w->editor->setPlaceholderText(QStringLiteral("e.g. Updated the homepage layout"));
    connect(m_w->editor, &QPlainTextEdit::textChanged, this, &KelveItSheet::onMessageEdited);
    column->addWidget(field);
    column->addSpacing(8);

    // 5. tip
    m_w->tip = spaced(notice(Palette::infoSubtle.opacity(0.4), std::nullopt, 10,
                             new SymbolView(QStringLiteral("lightbulb"), 12, Palette::info),
                             {new Text(QStringLiteral("Tip: A good note describes what you changed — “Added contact "
                                                      "form to homepage” tells you way more than “updates.”"),
                                       Typography::caption, Palette::textSecondary)}),
                      0, 6);
    column->addWidget(m_w->tip);

    // 6. quality hint
    m_w->hintText = new Text({}, Typography::caption, Palette::warningText);
    m_w->hintBox = spaced(notice(Palette::warningSubtle, std::nullopt, 10,
                                 new SymbolView(QStringLiteral("lightbulb.fill"), 12, Palette::warningTextSecondary),
                                 {m_w->hintText}),
                          0, 6);
    column->addWidget(m_w->hintBox);

    // 7. AI status: progress row or error line
    m_w->aiStatus = new QWidget;
    auto* statusLayout = new QVBoxLayout(m_w->aiStatus);
    statusLayout->setContentsMargins(0, 0, 0, 8);
    m_w->aiProgress = new QWidget;
    auto* progressRow = bare<QHBoxLayout>(m_w->aiProgress, 6);
    progressRow->addWidget(new Spinner(12, Palette::info));
    m_w->aiCaption = new Text(aiProgressCaptions.first(), Typography::small, Palette::info);
    progressRow->addWidget(m_w->aiCaption, 1);
    statusLayout->addWidget(m_w->aiProgress);
    m_w->aiErrorRow = new QWidget;
    auto* errorRow = bare<QHBoxLayout>(m_w->aiErrorRow, 6);
    errorRow->addWidget(new SymbolView(QStringLiteral("exclamationmark.circle"), 10, Palette::danger));
    m_w->aiErrorText = new Text({}, Typography::small, Palette::danger.opacity(0.8));
    errorRow->addWidget(m_w->aiErrorText, 1);
    statusLayout->addWidget(m_w->aiErrorRow);
    column->addWidget(m_w->aiStatus);

    // 8. AI button
    m_w->aiButton = new PlainButton(QStringLiteral("Generate with AI"), Typography::small, Palette::info);
    m_w->aiButton->setObjectName(QStringLiteral("aiButton"));
    connect(m_w->aiButton, &QAbstractButton::clicked, this, &KelveItSheet::generateDescription);
    auto* aiHolder = new QWidget;
    auto* aiLayout = new QHBoxLayout(aiHolder);
    aiLayout->setContentsMargins(0, 0, 0, 8);
    aiLayout->addWidget(m_w->aiButton);
    aiLayout->addStretch();
    m_w->aiButtonHolder = aiHolder;
    column->addWidget(aiHolder);

    // 9. files
    m_w->fileList = new QWidget;
    auto* files = bare<QVBoxLayout>(m_w->fileList, 8);
    auto* fileHeader = new QHBoxLayout;
    m_w->fileCount = new Text({}, Typography::captionSemibold, Palette::textSecondary);
    m_w->fileCount->setObjectName(QStringLiteral("fileCount"));
    fileHeader->addWidget(m_w->fileCount);
    fileHeader->addStretch();
    m_w->showAllButton = new PlainButton({}, Typography::captionSemibold, Palette::accent);
    m_w->showAllButton->setObjectName(QStringLiteral("showAllFiles"));
    connect(m_w->showAllButton, &QAbstractButton::clicked, this, &KelveItSheet::toggleShowAllFiles);
    fileHeader->addWidget(m_w->showAllButton);
    files->addLayout(fileHeader);
    auto* listBox = new TintedBox(Palette::surface, Palette::border, 8);
    auto* listLayout = new QVBoxLayout(listBox);
    listLayout->setContentsMargins(1, 1, 1, 1);
    m_w->fileScroll = new QScrollArea;
    m_w->fileScroll->setFrameShape(QFrame::NoFrame);
    m_w->fileScroll->setWidgetResizable(true);
    m_w->fileScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_w->fileScroll->viewport()->setAutoFillBackground(false);
    m_w->fileScroll->setAutoFillBackground(false);
    listLayout->addWidget(m_w->fileScroll);
    files->addWidget(listBox);
    column->addWidget(m_w->fileList);

    // 10. private-file warning, 11. safety-rules offer (filled in rebuildWarning)
    m_w->warningHolder = new QWidget;
    auto* warningLayout = new QVBoxLayout(m_w->warningHolder);
    warningLayout->setContentsMargins(0, 8, 0, 0);
    column->addWidget(m_w->warningHolder);
    m_w->offerHolder = new QWidget;
    auto* offerLayout = new QVBoxLayout(m_w->offerHolder);
    offerLayout->setContentsMargins(0, 6, 0, 0);
    auto* offer = new TintedBox(Palette::accentSubtle.opacity(0.3), std::nullopt, 8);
    offer->setObjectName(QStringLiteral("safetyOffer"));
    auto* offerRow = new QHBoxLayout(offer);
    offerRow->setContentsMargins(10, 10, 10, 10);
    offerRow->setSpacing(8);
    offerRow->addWidget(new SymbolView(QStringLiteral("shield.checkered"), 12, Palette::accent));
    offerRow->addWidget(new Text(QStringLiteral("Add to your safety rules so it won’t show up in future kelves?"),
                                 Typography::caption, Palette::textSecondary),
                        1);
    auto* yes = new PlainButton(QStringLiteral("Yes"), Typography::captionSemibold, Palette::accent);
    connect(yes, &QAbstractButton::clicked, this, &KelveItSheet::acceptSafetyOffer);
    auto* no = new PlainButton(QStringLiteral("No"), Typography::caption, Palette::textTertiary);
    connect(no, &QAbstractButton::clicked, this, &KelveItSheet::declineSafetyOffer);
    offerRow->addWidget(yes);
    offerRow->addWidget(no);
    offerLayout->addWidget(offer);
    column->addWidget(m_w->offerHolder);

    // 12. error display
    m_w->errorHolder = new QWidget;
    auto* errorColumn = new QVBoxLayout(m_w->errorHolder);
    errorColumn->setContentsMargins(0, 12, 0, 0);
    errorColumn->setSpacing(4);
    auto* errorLine = new QHBoxLayout;
    errorLine->setSpacing(8);
    errorLine->addWidget(new SymbolView(QStringLiteral("exclamationmark.triangle.fill"), 12, Palette::danger),
                         0, Qt::AlignTop);
    m_w->errorText = new Text({}, Typography::caption, Palette::danger);
    errorLine->addWidget(m_w->errorText, 1);
    errorColumn->addLayout(errorLine);
    m_w->errorSuggestion = new Text({}, Typography::caption, Palette::textTertiary);
    m_w->errorSuggestion->setContentsMargins(20, 0, 0, 0);
    errorColumn->addWidget(m_w->errorSuggestion);
    column->addWidget(m_w->errorHolder);

    // 13. flexible space, 14. buttons
    column->addStretch(1);
    column->addSpacing(16);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch();
    m_w->cancelButton = new StyledButton(ButtonStyle::secondary, QStringLiteral("Cancel"));
    connect(m_w->cancelButton, &QAbstractButton::clicked, this, &QDialog::reject);
    buttons->addWidget(m_w->cancelButton);
    m_w->kelveButton = new StyledButton(ButtonStyle::primary, {});
    m_w->kelveButton->setObjectName(QStringLiteral("kelveButton"));
    m_w->kelveButton->setSymbol(QStringLiteral("checkmark"));
    connect(m_w->kelveButton, &QAbstractButton::clicked, this, &KelveItSheet::kelve);
    GitTooltip::attach(m_w->kelveButton, QStringLiteral("git add -A && git commit"),
                       QStringLiteral("Stage all files and create a commit"),
                       m_context.hints, settings);
    m_w->kelveSpinner = new Spinner(14, Palette::onAccent, m_w->kelveButton);
    m_w->kelveSpinner->hide();
    buttons->addWidget(m_w->kelveButton);
    column->addLayout(buttons);
    m_pages->addWidget(page);
}

void KelveItSheet::buildCompletion()
{
    auto* page = new QWidget;
    auto* column = bare<QVBoxLayout>(page);

    m_w->celebration = new CelebrationHeader;
    column->addWidget(m_w->celebration);
    column->addSpacing(20);

    // viewing: the quoted description and the link
    m_w->viewing = new QWidget;
    auto* viewing = bare<QVBoxLayout>(m_w->viewing);
    m_w->quote = new Text({}, Typography::bodySemibold, Palette::textPrimary);
    m_w->quote->setObjectName(QStringLiteral("quotedMessage"));
    viewing->addWidget(m_w->quote);
    viewing->addSpacing(12);
    auto* edit = new PlainButton(QStringLiteral("Edit message"), Typography::small, Palette::info);
    edit->setObjectName(QStringLiteral("editMessage"));
    edit->setSymbol(QStringLiteral("pencil"), 11, 5);
    connect(edit, &QAbstractButton::clicked, this, &KelveItSheet::startEditingMessage);
    auto* editRow = new QHBoxLayout;
    editRow->addWidget(edit);
    editRow->addStretch();
    viewing->addLayout(editRow);
    viewing->addSpacing(16);
    column->addWidget(m_w->viewing);

    // editing: heading, editor, saving row, error
    m_w->editing = new QWidget;
    auto* editing = bare<QVBoxLayout>(m_w->editing);
    editing->addWidget(
        new Text(QStringLiteral("Edit your message"), Typography::captionSemibold, Palette::textSecondary));
    editing->addSpacing(6);
    auto* field = noteField(m_w->amendEditor, "amendEditor", Palette::info);
    connect(m_w->amendEditor, &QPlainTextEdit::textChanged, this, [this] {
        if (m_settingMessage)
            return;
        m_editedMessage = m_w->amendEditor->toPlainText();
        refresh();
    });
    editing->addWidget(field);
    editing->addSpacing(8);
    m_w->savingRow = new QWidget;
    auto* saving = new QHBoxLayout(m_w->savingRow);
    saving->setContentsMargins(0, 0, 0, 8);
    saving->setSpacing(6);
    saving->addWidget(new Spinner(12, Palette::textTertiary));
    saving->addWidget(new Text(QStringLiteral("Saving..."), Typography::small, Palette::textTertiary), 1);
    editing->addWidget(m_w->savingRow);
    m_w->amendErrorText = new Text({}, Typography::caption, Palette::danger);
    m_w->amendErrorText->setObjectName(QStringLiteral("amendError"));
    editing->addWidget(spaced(m_w->amendErrorText, 0, 8));
    column->addWidget(m_w->editing);

    column->addStretch(1);
    column->addSpacing(12);
    m_w->bar = new CountdownBar;
    column->addWidget(m_w->bar);
    column->addSpacing(16);
    column->addWidget(new FeedbackPrompt(m_context.settings));

    m_w->viewingBar = new QWidget;
    auto* viewingBar = bare<QHBoxLayout>(m_w->viewingBar);
    m_w->seconds = new Text({}, Typography::codeSmall, Palette::textTertiary, false);
    m_w->seconds->setObjectName(QStringLiteral("secondsLabel"));
    m_w->seconds->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    viewingBar->addWidget(m_w->seconds);
    viewingBar->addStretch();
    m_w->doneButton = new StyledButton(ButtonStyle::primary, QStringLiteral("Done"));
    m_w->doneButton->setObjectName(QStringLiteral("doneButton"));
    connect(m_w->doneButton, &QAbstractButton::clicked, this, &KelveItSheet::pressDone);
    viewingBar->addWidget(m_w->doneButton);
    column->addWidget(m_w->viewingBar);

    m_w->editingBar = new QWidget;
    auto* editingBar = bare<QHBoxLayout>(m_w->editingBar, 8);
    editingBar->addStretch();
    m_w->editCancelButton = new StyledButton(ButtonStyle::secondary, QStringLiteral("Cancel"));
    m_w->editCancelButton->setObjectName(QStringLiteral("cancelEdit"));
    connect(m_w->editCancelButton, &QAbstractButton::clicked, this, &KelveItSheet::cancelEditingMessage);
    editingBar->addWidget(m_w->editCancelButton);
    m_w->saveButton = new StyledButton(ButtonStyle::primary, QStringLiteral("Save"));
    m_w->saveButton->setObjectName(QStringLiteral("saveEdit"));
    connect(m_w->saveButton, &QAbstractButton::clicked, this, &KelveItSheet::saveEditedMessage);
    editingBar->addWidget(m_w->saveButton);
    column->addWidget(m_w->editingBar);
    m_pages->addWidget(page);
}

// ---- the note

QString KelveItSheet::message() const
{
    return m_w->editor->toPlainText();
}

void KelveItSheet::setMessage(const QString& text)
{
    m_w->editor->setPlainText(text); // runs the quality rule through textChanged
}

void KelveItSheet::onMessageEdited()
{
    evaluateMessageQuality();
    refresh();
}

void KelveItSheet::evaluateMessageQuality()
{
    AppSettings* settings = m_context.settings;
    m_qualityHint = qualityHint(message(), m_preAIMessage, settings->totalKelveCount(),
                                settings->consecutiveGoodMessages());
}

void KelveItSheet::generateDescription()
{
    if (m_isAIGenerating)
        return;
    Shared::describe(this);
}

// ---- files and safety

QStringList KelveItSheet::warnedFiles() const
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

QMenu* KelveItSheet::menuForFile(const FileChange& file)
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

void KelveItSheet::skipFile(const QString& path)
{
    m_excludedFiles.insert(path);
    rebuildFileRows();
    rebuildWarning();
    refresh();
}

void KelveItSheet::includeFile(const QString& path)
{
    m_excludedFiles.remove(path);
    rebuildFileRows();
    rebuildWarning();
    refresh();
}

void KelveItSheet::alwaysIgnore(const FileChange& file, const QString& pattern)
{
    Shared::ignore(this, KelveIt::IgnoreJob{folder(), file, pattern, m_context.folderWatcher});
}

void KelveItSheet::leaveOutFlagged(const QString& path)
{
    m_excludedFiles.insert(path);
    m_lastRemovedFile = path;
    m_showAddToSafetyRules = true;
    rebuildFileRows();
    rebuildWarning();
    refresh();
}

void KelveItSheet::dismissWarning()
{
    m_flaggedFilesDismissed = true;
    rebuildWarning();
    refresh();
}

void KelveItSheet::acceptSafetyOffer()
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

void KelveItSheet::declineSafetyOffer()
{
    m_showAddToSafetyRules = false;
    refresh();
}

void KelveItSheet::toggleShowAllFiles()
{
    m_showAllFiles = !m_showAllFiles;
    rebuildFileRows();
    refresh();
}

void KelveItSheet::rebuildFileRows()
{
    const QList<FileChange> files =
        m_context.folderWatcher ? m_context.folderWatcher->currentStatus().changedFiles : QList<FileChange>{};
    auto* rows = new QWidget;
    rows->setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(rows);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(2);
    const qsizetype shown = m_showAllFiles ? files.size() : std::min<qsizetype>(files.size(), previewFileCount);
    for (qsizetype i = 0; i < shown; ++i) {
        const FileChange file = files[i];
        auto* row = new TintedBox(rowTint(file.changeType), std::nullopt, 4);
        row->setObjectName(QStringLiteral("fileRow"));
        row->setProperty("path", file.name);
        row->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(row, &QWidget::customContextMenuRequested, this,
                [this, row, file](const QPoint& at) { menuForFile(file)->popup(row->mapToGlobal(at)); });
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(8, 3, 8, 3);
        line->setSpacing(8);
        auto* mark = new Text(marker(file.changeType), Typography::codeSmall, markerColor(file.changeType), false);
        mark->setObjectName(QStringLiteral("marker"));
        mark->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed); // a column of its own, never squeezed
        mark->setFixedWidth(16);
        line->addWidget(mark);
        auto* name = new Text(file.name, Typography::caption, Palette::textSecondary, false);
        name->setObjectName(QStringLiteral("path"));
        const bool skipped = m_excludedFiles.contains(file.name);
        name->setStruck(skipped);
        name->setOpacity(skipped ? 0.5 : 1);
        name->setColor(skipped ? Palette::textTertiary : Palette::textSecondary);
        line->addWidget(name, 1);
        layout->addWidget(row);
    }
    m_w->fileScroll->setWidget(rows); // deletes the previous rows
    rows->setAutoFillBackground(false);
    const int height = rows->sizeHint().height();
    m_w->fileScroll->setFixedHeight(m_showAllFiles ? std::min(height, 160) : height);
    m_w->fileScroll->setVerticalScrollBarPolicy(m_showAllFiles ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);

    const int count = int(files.size());
    // Counts what the snapshot will hold: the files left out are listed but not saved.
    const int kelved = int(std::count_if(files.begin(), files.end(),
                                         [this](const FileChange& file) { return !m_excludedFiles.contains(file.name); }));
    m_w->fileCount->setText(QString::number(kelved) + QStringLiteral(" file")
                            + (kelved == 1 ? QString() : QStringLiteral("s"))
                            + u' '
                            + ::text(Term::filesWillBeKelved, m_context.settings->namingStyle()));
    m_w->showAllButton->setVisible(count > previewFileCount);
    m_w->showAllButton->setText(m_showAllFiles ? QStringLiteral("Show less")
                                               : QStringLiteral("Show all ") + QString::number(count));
    m_w->showAllButton->setSymbol(m_showAllFiles ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"), 10,
                                  4, true);
}

void KelveItSheet::rebuildWarning()
{
    if (m_w->warning) {
        m_w->warning->setParent(nullptr);
        m_w->warning->deleteLater(); // its own button may be what called
        m_w->warning = nullptr;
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
    auto* titleText = new Text(texts[0], Typography::captionSemibold, Palette::textPrimary);
    titleText->setObjectName(QStringLiteral("warningTitle"));
    title->addWidget(titleText, 1);
    column->addLayout(title);
    column->addWidget(new Text(texts[1], Typography::caption, Palette::textSecondary));
    auto* rows = new QVBoxLayout;
    rows->setSpacing(0);
    for (const QString& path : paths) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 2, 0, 2);
        row->setSpacing(8);
        row->addWidget(new SymbolView(QStringLiteral("doc.text"), 10, Palette::warning));
        row->addWidget(new Text(path, Typography::codeSmall, Palette::textSecondary, false), 1);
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
    connect(dismiss, &QAbstractButton::clicked, this, &KelveItSheet::dismissWarning);
    auto* dismissRow = new QHBoxLayout;
    dismissRow->setContentsMargins(0, 2, 0, 0);
    dismissRow->addWidget(dismiss);
    dismissRow->addStretch();
    column->addLayout(dismissRow);
    m_w->warningHolder->layout()->addWidget(box);
    box->show();
    m_w->warning = box;
}

// ---- the commit

void KelveItSheet::kelve()
{
    const QString note = trimmedNote(message());
    if (note.isEmpty() || m_isLoading)
        return;
    m_isLoading = true;
    m_errorMessage.reset();
    m_errorRecoverySuggestion.reset();
    m_committedNote = message();
    refresh();
    Shared::commit(this, KelveIt::CommitJob{m_project.id, folder(), note, m_excludedFiles, isGoodNote(note),
                                            m_context.folderWatcher, m_context.projectStore, m_context.settings});
}

void KelveItSheet::commitFailed(const QString& sentence, const std::optional<QString>& suggestion)
{
    m_errorMessage = sentence;
    m_errorRecoverySuggestion = suggestion;
    m_isLoading = false;
    refresh();
}

void KelveItSheet::commitSucceeded(const QString& note, const QString& hash)
{
    m_isLoading = false;
    m_editedMessage = note;
    m_snapshotHash = hash;
    m_isComplete = true;
    m_settingMessage = true;
    m_w->amendEditor->setPlainText(note);
    m_settingMessage = false;
    m_pages->setCurrentIndex(1);
    const bool celebrate = m_context.settings->showKelveCelebration() && !Motion::reduceMotion();
    if (celebrate) {
        m_celebrationVisible = true;
        m_w->celebration->play();
    }
    refresh();
    startCountdown();
}

void KelveItSheet::startCountdown()
{
    if (m_closed)
        return;
    m_countdown.start();
}

void KelveItSheet::tick()
{
    if (m_isEditingMessage || m_isAmending)
        return; // held while the note is edited or an edit is being saved
    m_countdownTenths = std::max(0, m_countdownTenths - 1);
    refresh();
    if (m_countdownTenths == 0) {
        m_countdown.stop();
        finish();
    }
}

void KelveItSheet::pressDone()
{
    m_countdown.stop();
    finish();
}

void KelveItSheet::finish()
{
    if (m_finished || m_closed)
        return;
    if (m_isAmending) {
        m_finishRequested = true; // once the edit has landed
        return;
    }
    m_finished = true;
    m_countdown.stop();
    // The backup and the upload run on their own, holding the store and settings, not this sheet.
    AfterSnapshot::handOn(m_project, m_context.projectStore, m_context.settings);
    Q_EMIT snapshotHandedOn();
    if (m_context.settings && m_context.settings->shouldShowGraduationNudge()) {
        m_showGraduationNudge = true;
        auto* nudge = new TerminologyGraduationSheet(m_context.settings, m_context.events, this);
        connect(nudge, &QDialog::finished, this, &QDialog::accept, Qt::QueuedConnection);
        nudge->open();
        refresh();
        return;
    }
    accept();
}

void KelveItSheet::setCountdownTick(std::chrono::milliseconds tick)
{
    m_countdown.setInterval(tick);
}

void KelveItSheet::setAIPhaseInterval(std::chrono::milliseconds interval)
{
    m_aiPhaseTimer.setInterval(interval);
}

// ---- editing the description

void KelveItSheet::setEditedMessage(const QString& text)
{
    m_w->amendEditor->setPlainText(text);
}

void KelveItSheet::startEditingMessage()
{
    m_isEditingMessage = true;
    m_settingMessage = true;
    m_w->amendEditor->setPlainText(m_editedMessage);
    m_settingMessage = false;
    refresh();
    m_w->amendEditor->setFocus();
}

void KelveItSheet::cancelEditingMessage()
{
    m_editedMessage = m_committedNote;
    m_isEditingMessage = false;
    m_amendError.reset();
    refresh();
}

void KelveItSheet::saveEditedMessage()
{
    const QString note = trimmedNote(m_editedMessage);
    if (note.isEmpty() || note == m_committedNote) {
        m_isEditingMessage = false;
        refresh();
        return;
    }
    if (m_isAmending)
        return;
    m_isAmending = true;
    m_amendError.reset();
    refresh();
    Shared::amend(this, KelveIt::AmendJob{folder(), note, m_snapshotHash, m_context.folderWatcher});
}

void KelveItSheet::amendEnded(bool ok, const QString& note, const QString& hash, const QString& sentence)
{
    m_isAmending = false;
    if (ok) {
        m_committedNote = note;
        m_snapshotHash = hash;
        m_isEditingMessage = false;
    } else {
        m_amendError = sentence;
    }
    refresh();
    if (m_finishRequested)
        finish();
}

// ---- drawing the state

void KelveItSheet::refresh()
{
    AppSettings* settings = m_context.settings;
    FolderWatcher* watcher = m_context.folderWatcher;
    const bool hasFiles = watcher && !watcher->currentStatus().changedFiles.isEmpty();

    m_w->headerGap->setFixedHeight(settings->hasSeenKelveTooltip() ? 20 : 12);
    m_w->intro->setVisible(!settings->hasSeenKelveTooltip());
    m_w->remoteBanner->setVisible(m_remoteBehind > 0);
    const qint64 total = settings->totalKelveCount();
    m_w->tip->setVisible(total >= 1 && total <= 4);
    m_w->hintBox->setVisible(m_qualityHint.has_value());
    m_w->hintText->setText(m_qualityHint.value_or(QString()));

    m_w->aiStatus->setVisible(m_isAIGenerating || m_aiError);
    m_w->aiProgress->setVisible(m_isAIGenerating);
    m_w->aiCaption->setText(aiProgressCaptions[m_aiPhaseIndex % aiProgressCaptions.size()]);
    m_w->aiErrorRow->setVisible(!m_isAIGenerating && m_aiError);
    m_w->aiErrorText->setText(m_aiError.value_or(QString()));
    const bool firstRequest = settings->commitDescriptionMode() == CommitDescriptionMode::manual
                              && m_preAIMessage.isEmpty() && !m_aiError;
    m_w->aiButtonHolder->setVisible(settings->hasAPIKey() && !m_isAIGenerating);
    m_w->aiButton->setText(firstRequest ? QStringLiteral("Generate with AI") : QStringLiteral("Re-generate with AI"));
    m_w->aiButton->setSymbol(
        firstRequest ? QStringLiteral("sparkles") : QStringLiteral("arrow.trianglehead.2.clockwise"), 10, 5);

    m_w->fileList->setVisible(hasFiles);
    m_w->warningHolder->setVisible(m_w->warning != nullptr);
    m_w->offerHolder->setVisible(isSafetyOfferShown());
    m_w->errorHolder->setVisible(m_errorMessage.has_value());
    m_w->errorText->setText(m_errorMessage.value_or(QString()));
    m_w->errorSuggestion->setVisible(m_errorRecoverySuggestion.has_value());
    m_w->errorSuggestion->setText(m_errorRecoverySuggestion.value_or(QString()));

    const bool onIdea = watcher && watcher->currentBranch().startsWith(QLatin1String("idea/"));
    m_w->kelveButton->setButtonStyle(onIdea ? ButtonStyle::ideaPrimary : ButtonStyle::primary);
    m_w->kelveButton->setTermText(Term::kelveIt, settings->namingStyle());
    m_w->kelveButton->setSymbol(m_isLoading ? QStringLiteral(" ") : QStringLiteral("checkmark"));
    m_w->kelveButton->setEnabled(!trimmedNote(message()).isEmpty() && !m_isLoading);
    m_w->kelveSpinner->setVisible(m_isLoading);
    if (m_isLoading) {
        const QMargins pad = buttonPadding(m_w->kelveButton->buttonStyle());
        m_w->kelveSpinner->move(pad.left(), (m_w->kelveButton->sizeHint().height() - 14) / 2);
    }

    // completion
    m_w->quote->setText(u'\u201C' + m_editedMessage + u'\u201D');
    m_w->viewing->setVisible(!m_isEditingMessage);
    m_w->editing->setVisible(m_isEditingMessage);
    m_w->savingRow->setVisible(m_isAmending);
    m_w->amendErrorText->parentWidget()->setVisible(m_amendError.has_value());
    m_w->amendErrorText->setText(m_amendError.value_or(QString()));
    m_w->bar->setRemaining(m_countdownTenths);
    m_w->seconds->setText(secondsLabel());
    m_w->viewingBar->setVisible(!m_isEditingMessage);
    m_w->editingBar->setVisible(m_isEditingMessage);
    m_w->saveButton->setEnabled(!trimmedNote(m_editedMessage).isEmpty() && m_editedMessage != m_committedNote
                                && !m_isAmending);

    // After the snapshot there is nothing to cancel; Return finishes unless the note is being edited.
    setEscapeCancels(!m_isComplete);
    setDefaultButton(!m_isComplete ? m_w->kelveButton : m_isEditingMessage ? nullptr : m_w->doneButton);
    Q_EMIT stateChanged();
}

void KelveItSheet::applyEditorLook()
{
    for (QPlainTextEdit* editor : {m_w->editor, m_w->amendEditor}) {
        QPalette pal = editor->palette();
        pal.setColor(QPalette::Text, Palette::textPrimary.in(this));
        pal.setColor(QPalette::PlaceholderText, Palette::textTertiary.opacity(0.6).in(this));
        pal.setColor(QPalette::Base, Qt::transparent);
        editor->setPalette(pal);
    }
}

// ---- the window

void KelveItSheet::showEvent(QShowEvent* event)
{
    SheetFrame::showEvent(event);
    applyEditorLook();
    if (!m_openingStarted) {
        m_openingStarted = true;
        m_w->editor->setFocus();
        Shared::opening(this);
        Shared::remoteBehind(this);
    }
}

void KelveItSheet::closeEvent(QCloseEvent* event)
{
    // While the countdown runs the sheet closes only through "Done" or the end of the countdown.
    if (m_isComplete && !m_finished) {
        event->ignore();
        return;
    }
    SheetFrame::closeEvent(event);
}

void KelveItSheet::changeEvent(QEvent* event)
{
    SheetFrame::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && m_w)
        applyEditorLook();
}
