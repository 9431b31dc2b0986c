/*
 * Runs a sheet that creates a release branch: a form face takes the name, and a success face
 * replaces it once the branch exists. createEdition() hands copies of the inputs to the static
 * startTask(), which creates, asks whether to switch, switches and reloads the watcher without
 * touching the sheet's members. The two ways to fail part there: a failed creation throws and ends
 * as a sentence on the form, while a failed switch is caught and travels in the Outcome to
 * showSuccess(). refresh() derives the form from the typed name and the flags and has to follow a
 * change to them.
 */
#include "sheets/branches/StartEditionSheet.h"

#include "design/ErrorLine.h"
#include "design/GitTooltip.h"
#include "design/GuardedTask.h"
#include "design/SymbolView.h"
#include "design/TermLabel.h"
#include "design/TokenLabel.h"
#include "design/VimboToggle.h"
#include "git/GitEditions.h"
#include "git/GitSlug.h"
#include "monitoring/FolderWatcher.h"
#include "projects/AppSettings.h"
#include "services/UserFacingMessage.h"

#include <QHBoxLayout>
#include <QStackedLayout>
#include <QVBoxLayout>

using namespace BranchSheet;

const QString StartEditionSheet::failurePrefix = QStringLiteral("Couldn\u2019t start that Edition. ");
const QString StartEditionSheet::switchFailurePrefix = QStringLiteral("Started, but couldn\u2019t switch to it. ");

StartEditionSheet::StartEditionSheet(AppContext& context, Project project, std::optional<CommitEntry> fromCommit,
                                     QWidget* parent)
    : SheetFrame(QSize(460, 420), parent), m_context(context), m_project(std::move(project)),
      m_from(std::move(fromCommit))
{
    // The opener decides whether the sheet is deleted when it closes.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setObjectName(QStringLiteral("startEditionSheet"));
    auto* explainer = new TermLabel(Term::startEditionDescription, context.settings, Palette::textTertiary,
                                    Typography::caption);
    explainer->setWordWrap(true);
    addHeader(QStringLiteral("book.closed.fill"), Palette::edition, Term::startEdition, context.settings, explainer);
    m_faces = new QStackedLayout;
    m_faces->addWidget(buildForm());
    m_faces->addWidget(buildSuccess());
    column()->addLayout(m_faces, 1);
    connect(context.settings, &AppSettings::namingStyleChanged, this, &StartEditionSheet::refresh);
    // Gives the create button its first wording, which buildForm() leaves empty, and hides the
    // still empty preview.
    refresh();
}

QWidget* StartEditionSheet::buildForm()
{
    auto* form = new QWidget;
    auto* col = new QVBoxLayout(form);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    // Without a given snapshot there is no row, and createEdition() passes no hash.
    if (m_from) {
        col->addWidget(snapshotRow(QStringLiteral("arrow.triangle.branch"), QStringLiteral("Starting from:"), *m_from));
        col->addSpacing(16);
    }
    col->addWidget(new TokenLabel(QStringLiteral("Edition name"), Palette::textSecondary, Typography::captionSemibold));
    col->addSpacing(6);
    m_name = new LineField(QStringLiteral("e.g. v1.0, 2nd Edition, Bitbucket"));
    m_name->edit()->setObjectName(QStringLiteral("editionName"));
    m_name->edit()->setAccessibleName(QStringLiteral("Edition name"));
    col->addWidget(m_name);
    col->addSpacing(10);

    m_previewBlock = new QWidget;
    m_previewBlock->setObjectName(QStringLiteral("branchPreview"));
    auto* previewOuter = new QVBoxLayout(m_previewBlock);
    // The gap of 12 belongs to the block, so it goes away together with a hidden preview.
    previewOuter->setContentsMargins(0, 0, 0, 12);
    m_previewText = new TokenLabel(QString(), Palette::edition, Typography::codeSmall);
    m_previewText->setObjectName(QStringLiteral("branchPreviewText"));
    previewOuter->addLayout(symbolRow(
        new SymbolView(QStringLiteral("arrow.triangle.branch"), 10, Palette::textTertiary), m_previewText, 6));
    col->addWidget(m_previewBlock);

    m_switch = new VimboToggle(QStringLiteral("Switch to this Edition after creating"), VimboToggle::Size::small);
    m_switch->setObjectName(QStringLiteral("switchAfterCreate"));
    m_switch->setChecked(true);
    col->addWidget(m_switch, 0, Qt::AlignLeft);
    col->addSpacing(12);

    m_error = new ErrorLine;
    m_error->setObjectName(QStringLiteral("error"));
    m_error->setContentsMargins(0, 0, 0, 12);
    m_error->hide();
    col->addWidget(m_error);
    col->addStretch(1);

    m_create = addButtonRow(ButtonStyle::primary, QStringLiteral("book.closed.fill"), QString(), col);
    m_create->setObjectName(QStringLiteral("create"));
    GitTooltip::attach(m_create, QStringLiteral("git branch release/<slug>"),
                       QStringLiteral("Create a long-lived release branch"), m_context.hints, m_context.settings);
    connect(m_create, &QAbstractButton::clicked, this, &StartEditionSheet::createEdition);

    connect(m_name->edit(), &QLineEdit::textChanged, this, &StartEditionSheet::refresh);
    return form;
}

// Lays out both the good-news line and the warning row; showSuccess() decides which of them is
// seen.
QWidget* StartEditionSheet::buildSuccess()
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("success"));
    auto* col = new QVBoxLayout(view);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(16);
    BranchSheet::addSuccessTop(col, QStringLiteral("book.closed.fill"), Palette::edition,
                               QStringLiteral("Edition started!"));
    m_pillName = new TokenLabel(QString(), Palette::edition, Typography::body);
    m_pillName->setObjectName(QStringLiteral("pillName"));
    col->addWidget(
        pill(Palette::editionSubtle, new SymbolView(QStringLiteral("hammer.fill"), 11, Palette::edition),
             {m_pillName,
              new TokenLabel(QStringLiteral("\u00b7 In Progress"), Palette::textTertiary, Typography::caption)}),
        0, Qt::AlignHCenter);

    m_nowWorking = new TokenLabel(QStringLiteral("You\u2019re now working on this Edition."), Palette::textTertiary,
                                  Typography::caption);
    m_nowWorking->setObjectName(QStringLiteral("nowWorking"));
    col->addWidget(m_nowWorking, 0, Qt::AlignHCenter);

    m_partialRow = new QWidget;
    auto* partial = new QHBoxLayout(m_partialRow);
    partial->setContentsMargins(0, 0, 0, 0);
    partial->setSpacing(8);
    partial->addWidget(new SymbolView(QStringLiteral("exclamationmark.triangle.fill"), 12, Palette::warning), 0,
                       Qt::AlignTop);
    m_partial = new TokenLabel(QString(), Palette::warningText, Typography::caption);
    m_partial->setObjectName(QStringLiteral("switchFailure"));
    m_partial->setWordWrap(true);
    partial->addWidget(m_partial, 1);
    col->addWidget(m_partialRow);
    m_done = BranchSheet::addDoneRow(col, this);
    return view;
}

QString StartEditionSheet::editionName() const { return m_name->edit()->text(); }

QString StartEditionSheet::branchPreview() const
{
    const QString slug = GitService::slug(editionName(), 50);
    // A slug of "v1" gives "release/v1"; the check keeps a bare "release/" from showing when the
    // slug is empty.
    return slug.isEmpty() ? QString() : QStringLiteral("release/") + slug;
}

bool StartEditionSheet::isNameValid() const { return !editionName().trimmed().isEmpty(); }

bool StartEditionSheet::switchAfterCreate() const { return m_switch->isChecked(); }

void StartEditionSheet::refresh()
{
    const QString preview = branchPreview();
    m_previewText->setText(preview);
    m_previewBlock->setVisible(!preview.isEmpty());
    m_create->setTermText(Term::startEdition, m_context.settings->namingStyle());
    m_create->updateGeometry();
    m_create->setEnabled(isNameValid() && !m_isLoading);
    setButtonBusy(m_create, m_isLoading, QStringLiteral("book.closed.fill"));
    m_error->setMessage(m_errorMessage);
    // A naming-style change can call this after the success, when the height is no longer fitted
    // to the form.
    if (!m_isSuccess)
        fitHeight(420);
}

// Static and with its arguments by value, so it can finish when the sheet is gone. The steps
// depend on their order: the branch must exist before it can be switched to, and the reload comes
// last to see both changes.
QCoro::Task<StartEditionSheet::Outcome> StartEditionSheet::startTask(QPointer<FolderWatcher> watcher, QString name,
                                                                     std::optional<QString> fromHash, QString folder,
                                                                     std::function<bool()> wantsSwitch)
{
    Outcome outcome;
    // An exception from here leaves the task at once: no switch, no reload, no Outcome.
    outcome.edition = co_await GitService::startEdition(name, fromHash, folder);
    // Asked only now, after the wait, so a toggle changed during the creation still counts.
    if (wantsSwitch()) {
        try {
            co_await GitService::switchEdition(outcome.edition.branchName, folder);
            outcome.switched = true;
        } catch (const std::exception& error) {
            // The Edition already exists. An exception let out here would be shown as a failed
            // start and would skip the reload, so the reason goes into the Outcome with switched
            // left false.
            outcome.switchFailure = userFacingMessage(error);
        }
    }
    // Reached with or without a switch, since the new branch is to be shown in each case; the
    // pointer is null if the watcher went away meanwhile.
    if (watcher)
        watcher->refreshAll();
    co_return outcome;
}

void StartEditionSheet::createEdition()
{
    const QString name = editionName().trimmed();
    // Stops blank names and a second start during a running one, also for callers that bypass the
    // button.
    if (name.isEmpty() || m_isLoading)
        return;
    m_isLoading = true;
    m_errorMessage.reset();
    refresh();
    // The toggle counts as it stands once the Edition exists; with the sheet gone, as it was last seen.
    QPointer<VimboToggle> toggle = m_switch;
    // Ticked at the click and unticked before the branch exists gives false, so no switch follows.
    // The saved value counts only when the toggle has been destroyed.
    auto wantsSwitch = [toggle, last = m_switch->isChecked()] { return toggle ? toggle->isChecked() : last; };
    runGuarded(
        this,
        startTask(m_context.folderWatcher, name, m_from ? std::optional<QString>(m_from->fullHash) : std::nullopt,
                  m_project.path, wantsSwitch),
        [this](Outcome outcome) {
            // Cleared before showSuccess(), whose refresh() would otherwise keep the button busy.
            m_isLoading = false;
            showSuccess(outcome);
        },
        [this](const QString& sentence) {
            // Only a failed creation comes here, so the typed name stays on the form for another
            // try.
            m_errorMessage = failurePrefix + sentence;
            m_isLoading = false;
            refresh();
        });
}

// Three results are possible: switched shows the now-working line, a failed switch shows the
// warning row instead, and with the toggle off neither appears.
void StartEditionSheet::showSuccess(const Outcome& outcome)
{
    m_isSuccess = true;
    refresh();
    m_pillName->setText(editionName());
    m_nowWorking->setVisible(outcome.switched);
    m_switchFailure = outcome.switchFailure ? std::optional(switchFailurePrefix + *outcome.switchFailure)
                                            : std::nullopt;
    m_partial->setText(m_switchFailure.value_or(QString()));
    m_partialRow->setVisible(m_switchFailure.has_value());
    m_faces->setCurrentIndex(1);
    setDefaultButton(m_done);
    setEscapeCancels(false);
}
