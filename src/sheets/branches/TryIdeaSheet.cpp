/*
 * Asks for a name and an optional reason, then starts an idea branch from them. One refresh method
 * derives what the sheet shows from the name field, the watcher's status, the naming style and two
 * flags, so a changed flag needs a call to it. The work itself is the static createIdea: it pauses
 * the watcher, puts unsaved work aside, creates the branch and makes its first commit. Its Started
 * result tells three endings apart: both texts empty closes the sheet, `unfinished` keeps it open
 * with the button off, and `failed` allows another try.
 */
#include "sheets/branches/TryIdeaSheet.h"

#include "design/GuardedTask.h"
#include "git/GitGuards.h"
#include "git/GitIdeas.h"
#include "git/GitSafety.h"
#include "git/GitSetup.h"
#include "git/GitSnapshot.h"
#include "git/GitWorkAside.h"
#include "git/GitError.h"
#include "monitoring/FolderWatcher.h"
#include "projects/AppSettings.h"
#include "projects/ProjectStore.h"
#include "services/UserFacingMessage.h"
#include "sheets/branches/SwitchSteps.h"
#include "design/GitTooltip.h"
#include "design/SymbolView.h"
#include "design/TintedBox.h"
#include "design/TokenLabel.h"
#include "design/ErrorLine.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace BranchSheet;

const QString TryIdeaSheet::noticeDetail = QStringLiteral(
    "VimboKelve will set your unsaved work aside before starting the experiment; \u201cPick back up\u201d brings it back.");
const QString TryIdeaSheet::failurePrefix = QStringLiteral("Couldn\u2019t start your experiment. ");

QString TryIdeaSheet::noticeTitle(NamingStyle style)
{
    return workPutAsideNotice(style);
}

// The context is kept by reference and must outlive the sheet. Its settings are used without a
// check and so must be set, while the watcher may be null.
TryIdeaSheet::TryIdeaSheet(AppContext& context, Project project, QWidget* parent)
    : SheetFrame(QSize(460, 480), parent), m_context(context), m_project(std::move(project))
{
    // The opener decides whether the sheet is deleted when it closes.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setObjectName(QStringLiteral("tryIdeaSheet"));
    QVBoxLayout* col = column();
    addHeader(QStringLiteral("lightbulb"), Palette::idea, Term::tryAnIdea, context.settings,
              new TokenLabel(QStringLiteral("Name your experiment so you can find it later."), Palette::textTertiary,
                             Typography::body));

    col->addWidget(new TokenLabel(QStringLiteral("What do you want to try?"), Palette::textSecondary,
                                  Typography::captionSemibold));
    col->addSpacing(6);
    m_name = new LineField(QStringLiteral("e.g. New homepage layout"));
    m_name->edit()->setObjectName(QStringLiteral("ideaName"));
    m_name->edit()->setAccessibleName(QStringLiteral("What do you want to try?"));
    col->addWidget(m_name);
    col->addSpacing(8);

    m_safeSpace = new QWidget;
    m_safeSpace->setObjectName(QStringLiteral("safeSpace"));
    auto* safeRow = symbolRow(new SymbolView(QStringLiteral("checkmark.circle"), 11, Palette::success),
                              new TokenLabel(QStringLiteral("VimboKelve will create a safe space for this experiment."),
                                             Palette::textTertiary, Typography::caption),
                              6);
    m_safeSpace->setLayout(safeRow);
    col->addWidget(m_safeSpace);
    col->addSpacing(12);

    col->addWidget(new TokenLabel(QStringLiteral("Why are you exploring this? (optional)"), Palette::textSecondary,
                                  Typography::captionSemibold));
    col->addSpacing(6);
    m_reason = new NoteField(QStringLiteral("e.g. I want to try a hero section with testimonials"), 60, 8);
    m_reason->editor()->setObjectName(QStringLiteral("ideaReason"));
    m_reason->editor()->setAccessibleName(QStringLiteral("Why are you exploring this?"));
    col->addWidget(m_reason);
    col->addSpacing(12);

    // The unsaved-work notice, with the 16 points below it.
    m_notice = new QWidget;
    m_notice->setObjectName(QStringLiteral("unsavedNotice"));
    auto* noticeOuter = new QVBoxLayout(m_notice);
    // With the space inside the wrapper, a hidden notice leaves no gap.
    noticeOuter->setContentsMargins(0, 0, 0, 16);
    auto* box = new TintedBox(Palette::infoSubtle, std::nullopt, 8);
    auto* boxRow = new QHBoxLayout(box);
    boxRow->setContentsMargins(14, 14, 14, 14);
    boxRow->setSpacing(10);
    boxRow->addWidget(new SymbolView(QStringLiteral("info.circle.fill"), 14, Palette::info), 0, Qt::AlignTop);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    // Left empty here: refresh writes the title, as its wording follows the naming style.
    m_noticeTitle = new TokenLabel(QString(), Palette::textPrimary, Typography::captionSemibold);
    m_noticeTitle->setObjectName(QStringLiteral("noticeTitle"));
    auto* detail = new TokenLabel(noticeDetail, Palette::textTertiary, Typography::caption);
    detail->setObjectName(QStringLiteral("noticeDetail"));
    detail->setWordWrap(true);
    lines->addWidget(m_noticeTitle);
    lines->addWidget(detail);
    boxRow->addLayout(lines, 1);
    noticeOuter->addWidget(box);
    col->addWidget(m_notice);

    m_error = new ErrorLine;
    m_error->setObjectName(QStringLiteral("error"));
    m_error->setContentsMargins(0, 0, 0, 12);
    m_error->hide();
    col->addWidget(m_error);

    col->addStretch(1);

    m_start = addButtonRow(ButtonStyle::primary, QStringLiteral("lightbulb"), QStringLiteral("Start experimenting"));
    m_start->setObjectName(QStringLiteral("start"));
    GitTooltip::attach(m_start, QStringLiteral("git checkout -b idea/<name>"),
                       QStringLiteral("Create a new branch for your experiment"), context.hints, context.settings);
    connect(m_start, &QAbstractButton::clicked, this, &TryIdeaSheet::startExperiment);

    // Each keystroke runs refresh, which is how the start button follows the name.
    connect(m_name->edit(), &QLineEdit::textChanged, this, &TryIdeaSheet::refresh);
    if (context.folderWatcher)
        connect(context.folderWatcher, &FolderWatcher::currentStatusChanged, this, &TryIdeaSheet::refresh);
    connect(context.settings, &AppSettings::namingStyleChanged, this, &TryIdeaSheet::refresh);
    // Sets the first state: with the name still empty, the button is off and the safe-space line
    // hidden.
    refresh();
}

void TryIdeaSheet::refresh()
{
    // A name of spaces alone counts as none, by the same trimming that startExperiment does.
    const bool named = !m_name->edit()->text().trimmed().isEmpty();
    m_safeSpace->setVisible(named);
    // Off without a name, during a start, and after a start that left the folder on the new idea.
    m_start->setEnabled(named && !m_isLoading && !m_startedUnfinished);
    setButtonBusy(m_start, m_isLoading, QStringLiteral("lightbulb"));
    // Uses the watcher's last published status, the same source that createIdea decides by, so the
    // notice matches what will be done unless the status changes in between.
    const bool unsaved = m_context.folderWatcher && !m_context.folderWatcher->currentStatus().changedFiles.isEmpty();
    m_notice->setVisible(unsaved);
    m_noticeTitle->setText(noticeTitle(m_context.settings->namingStyle()));
}

void TryIdeaSheet::setError(std::optional<QString> message)
{
    m_errorMessage = std::move(message);
    m_error->setMessage(m_errorMessage);
    // Fitted again after every change, as a message appearing or going alters the height needed.
    // 480 is the height the sheet is built with.
    fitHeight(480);
}

void TryIdeaSheet::startExperiment()
{
    // An empty name, a running start or a missing watcher ends the call silently. createIdea uses
    // the watcher at once, so that last test is its precondition.
    const QString name = m_name->edit()->text().trimmed();
    if (name.isEmpty() || m_isLoading || !m_context.folderWatcher)
        return;
    // Set before the work is launched, so a second call returns early.
    m_isLoading = true;
    setError(std::nullopt);
    refresh();
    // createIdea is static and gets values and QPointers, nothing of the sheet itself. The first
    // callback takes its result, the second the sentence of an exception that escaped it.
    runGuarded(
        this,
        createIdea(m_context.folderWatcher, m_context.projectStore, m_project.id, m_project.path, name,
                   m_reason->text(), m_context.settings->namingStyle()),
        [this](const Started& started) {
            if (!started.unfinished && !started.failed) {
                accept();
                return;
            }
            m_isLoading = false;
            // Only an unfinished start blocks the button for good. After a plain failure the flag
            // is false and the refresh below enables it again.
            m_startedUnfinished = started.unfinished.has_value();
            setError(started.unfinished ? started.unfinished : started.failed);
            refresh();
        },
        [this](const QString& sentence) {
            m_isLoading = false;
            // The prefix is added here because this sentence comes bare, while `started.failed`
            // already carries it.
            setError(failurePrefix + sentence);
            refresh();
        });
}

QString TryIdeaSheet::startMessage(const QString& name, const QString& reason)
{
    // Both parts are trimmed. "Menu " with a blank reason gives "Started exploring: Menu"; with
    // the reason "Too long" a blank line and "Too long" follow, which git reads as subject and
    // body.
    QString message = QStringLiteral("Started exploring: ") + name.trimmed();
    const QString why = reason.trimmed();
    if (!why.isEmpty())
        message += QStringLiteral("\n\n") + why;
    return message;
}

QString TryIdeaSheet::startedUnfinishedText(const QString& name, const QString& why, bool workPaused,
                                           NamingStyle style)
{
    // One arg() call with three values fills all places in a single pass, so a "%2" inside a typed
    // name stays as typed. `::text` needs the colons because the local variable hides the
    // function.
    QString text = QString::fromUtf16(u"Your experiment “%1” started, but not every step finished: %2 Your project is "
                                      u"on the experiment now — choose “%3” to go back to your main version.")
                       .arg(name.trimmed(), why, ::text(Term::toss, style));
    if (workPaused)
        text += u' ' + SwitchSteps::workPausedSentence;
    return text;
}

QCoro::Task<TryIdeaSheet::Started> TryIdeaSheet::createIdea(QPointer<FolderWatcher> watcher,
                                                             QPointer<ProjectStore> store, QUuid projectId,
                                                             QString folder, QString name, QString reason,
                                                             NamingStyle style)
{
    // The watcher must exist on entry. It may vanish during any later wait, so from here on each
    // use checks it first.
    co_await watcher->pauseAndWait();
    // The exception is kept and dealt with after the block, since C++ allows no co_await inside a
    // catch handler.
    std::exception_ptr failure;
    bool stashed = false;
    try {
        GitService::prepareFolder(folder); // nothing starts while a merge waits
        // The status the watcher last published decides; no new status is read.
        if (watcher && !watcher->currentStatus().changedFiles.isEmpty()) {
            std::optional<QString> putAside;
            // Tells a stash that threw from one that found nothing: both leave `putAside` empty,
            // but only the second sets this flag.
            bool aside = false;
            try {
                putAside = co_await GitService::stashWork(QString::fromUtf16(GitService::kAutoStashMarker), folder);
                aside = true;
            } catch (...) {
            }
            // Three cases: a throw leads to a snapshot commit instead, an entry marks the work as
            // stashed, and no entry means that nothing had to be put aside. If the snapshot fails
            // too, the outer catch takes it and no idea is started.
            if (!aside) {
                // Made before the idea's branch exists, so the commit lands on the branch the user
                // is leaving.
                co_await GitService::commitSnapshot(QStringLiteral("Paused your work to try an idea"), {}, folder);
                if (store)
                    store->updateLastKelvedAt(projectId, QDateTime::currentDateTime());
            } else if (putAside) {
                stashed = true;
                // Tells the watcher at once, without waiting for the idea to start, so the paused
                // work shows even if a later step fails.
                if (watcher)
                    watcher->recordStashedWork(true);
            }
        }
        co_await GitService::tryIdea(name, folder);
        // An empty commit, as the new branch has no changes yet. If this throws, the folder is
        // already on the idea and the start counts as unfinished.
        co_await GitService::commitEmpty(startMessage(name, reason), folder);
    } catch (...) {
        failure = std::current_exception();
    }
    // A step that failed after the switch leaves the folder on the new idea: that is what the sheet tells.
    std::optional<QString> unfinished;
    if (failure) {
        try {
            // Rethrown only to look at its type. For a git that was killed, its lock is released
            // before git is asked for the branch; other failures need nothing here.
            std::rethrow_exception(failure);
        } catch (const GitError& error) {
            if (error.kind() == GitError::Kind::Killed)
                GitService::releaseLockOfStoppedGit(folder);
        } catch (...) {
        }
        bool onIdea = false;
        try {
            // The branch checked out now decides between unfinished and failed, not the step that
            // threw. If it can't be read, the start is reported as failed.
            onIdea = co_await GitService::currentBranch(folder) == GitService::ideaBranchName(name);
        } catch (const std::exception&) {
        }
        if (onIdea)
            unfinished = startedUnfinishedText(name, userFacingMessage(failure), stashed, style);
    }
    if (watcher) {
        // Every ending resumes the watcher. The full refresh is asked for only when the folder is
        // on the new idea, with all steps done or not.
        watcher->resume();
        if (!failure || unfinished)
            watcher->refreshAll();
    }
    // At most one of the two texts is set. After a failed switch with stashed work, `failed` is
    // the prefix, the failure's message, a space and the paused-work sentence; `unfinished` has
    // that sentence added by startedUnfinishedText.
    Started started{unfinished, std::nullopt};
    if (failure && !unfinished) {
        // The work put aside before the switch stays aside: the sentence says where it waits.
        started.failed = failurePrefix + userFacingMessage(failure);
        if (stashed)
            *started.failed += u' ' + SwitchSteps::workPausedSentence;
    }
    co_return started;
}
