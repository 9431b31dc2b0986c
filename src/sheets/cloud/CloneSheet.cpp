/*
 * Lets the person enter a repository address and a destination, starts the download and shows how
 * it goes. The state lives in a few fields, chiefly m_isCloning, m_isComplete, the two optional
 * error texts and m_ownership; the setters and show methods change them and call refresh, which
 * updates the rows and buttons to match. startClone copies the inputs into a Job and hands it to
 * cloneTask, whose status callback turns the sheet busy and whose result ends in showFailure or
 * showComplete. The task can outlive the sheet, so it reaches it through a QPointer.
 */
#include "sheets/cloud/CloneSheet.h"

#include "design/TextField.h"
#include "design/StyledButton.h"
#include "design/FolderPanels.h"
#include "design/SheetParts.h"
#include "git/GitRemote.h"
#include "platform/Endpoints.h"
#include "projects/AppSettings.h"
#include "projects/ProjectStore.h"
#include "projects/Term.h"
#include "sheets/cloud/CloudFormParts.h"
#include "design/GitTooltip.h"
#include "design/SymbolView.h"
#include "design/TintedBox.h"
#include "design/ProgressSpinner.h"
#include "design/TokenLabel.h"
#include "design/ErrorLine.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace {

const QString kCloneSymbol = QStringLiteral("square.and.arrow.down");

QString hostName(RemoteHost::Kind host)
{
    // Anything but GitHub reads as Bitbucket, so callers rule out Other first, as hostHint does.
    return host == RemoteHost::GitHub ? QStringLiteral("GitHub") : QStringLiteral("Bitbucket");
}

} // namespace

CloneSheet::CloneSheet(const AppContext& context, ClonedHandler onCloned, QWidget* parent)
    : SheetFrame({500, 400}, parent),
      m_context(context),
      m_onCloned(std::move(onCloned)),
      m_statusMessage(Clone::downloadingStatus)
{
    setObjectName(QStringLiteral("cloneSheet"));
    // Made before anything can call refresh, which asks it whether a stop is under way.
    m_stopper = new GitRunStopper(this);
    setMinimumSize(500, 340);
    setMaximumSize(500, 480);
    auto* column = this->column();

    buildEntry(column);
    buildStatusRows(column);

    column->addStretch(1);

    // Buttons
    m_clone = addButtonRow(ButtonStyle::primary, kCloneSymbol);
    m_clone->setObjectName(QStringLiteral("cloneButton"));
    // The cancel button is found by object name, so this has to follow addButtonRow. refresh uses
    // the pointer without a check.
    m_cancel = findChild<StyledButton*>(QStringLiteral("cancelButton"));
    connect(m_clone, &QAbstractButton::clicked, this, &CloneSheet::startClone);
    GitTooltip::attach(m_clone, QStringLiteral("git clone"), QStringLiteral("Download a repository and all its history"),
                       context.hints, context.settings);
    m_done = new StyledButton(ButtonStyle::primary, QStringLiteral("Done"));
    m_done->setObjectName(QStringLiteral("doneButton"));
    connect(m_done, &QAbstractButton::clicked, this, &QDialog::accept);
    // Done joins the row that addButtonRow has just put at the end of the column, so nothing may
    // be added to the column in between. refresh shows either Done or the other two buttons.
    if (auto* row = qobject_cast<QHBoxLayout*>(column->itemAt(column->count() - 1)->layout()))
        row->addWidget(m_done);

    connect(m_address, &QLineEdit::textChanged, this, &CloneSheet::addressChanged);
    // Settings can be absent; the account then counts as unknown and unconnected. A token saved
    // while the sheet is open can turn the hint from "Connect to" into "Looks like".
    if (context.settings) {
        connect(context.settings, &AppSettings::namingStyleChanged, this, &CloneSheet::refresh);
        connect(context.settings, &AppSettings::githubTokenChanged, this, &CloneSheet::refresh);
        connect(context.settings, &AppSettings::bitbucketTokenChanged, this, &CloneSheet::refresh);
    }
    refresh();
}

// The header, the address and the destination folder.
void CloneSheet::buildEntry(QVBoxLayout* column)
{
    // Header
    m_title = wrappingText(QString(), Palette::textPrimary, Typography::title);
    addHeader(m_title,
              {.below = {wrappingText(QStringLiteral("Paste a GitHub or Bitbucket link to download a copy to your "
                                                     "computer."),
                                      Palette::textTertiary, Typography::body)},
               .after = 24});

    // Address
    column->addWidget(wrappingText(QStringLiteral("Project URL"), Palette::textSecondary, Typography::captionSemibold));
    column->addSpacing(6);
    auto* addressField = new TextField(QString());
    m_address = addressField->edit();
    m_address->setObjectName(QStringLiteral("repoURL"));
    m_address->setAccessibleName(QStringLiteral("Project URL"));
    m_address->setFont(Typography::codeSmall.font());
    m_address->setPlaceholderText(QStringLiteral("https://") + RemoteHost::configuredHost(Endpoints::githubWebHost())
                                  + QStringLiteral("/... or https://")
                                  + RemoteHost::configuredHost(Endpoints::bitbucketWebHost()) + QStringLiteral("/..."));
    column->addWidget(addressField);
    m_hintSymbol = new SymbolView(QString(), 11, Palette::textTertiary);
    m_hintText = wrappingText(QString(), Palette::textTertiary, Typography::smallMedium);
    m_hintText->setObjectName(QStringLiteral("hostHint"));
    auto* hintLayout = new QVBoxLayout;
    // The 6-pixel gap sits inside the row, so hiding m_hintRow takes the gap away too.
    hintLayout->setContentsMargins(0, 6, 0, 0);
    hintLayout->addLayout(symbolRow(m_hintSymbol, m_hintText, 6));
    m_hintRow = new QWidget;
    m_hintRow->setLayout(hintLayout);
    column->addWidget(m_hintRow);
    column->addSpacing(16);

    // Destination
    column->addWidget(wrappingText(QStringLiteral("Save to"), Palette::textSecondary, Typography::captionSemibold));
    column->addSpacing(6);
    auto* destination = new QHBoxLayout;
    destination->setSpacing(8);
    m_path = new TokenLabel(QString(), Palette::textTertiary, Typography::caption);
    m_path->setMaximumLines(1);
    m_path->setElideMode(Qt::ElideMiddle);
    m_path->setObjectName(QStringLiteral("destinationPath"));
    destination->addWidget(m_path, 1);
    m_choose = new StyledButton(ButtonStyle::smallSecondary, QString::fromUtf16(u"Choose…"));
    m_choose->setObjectName(QStringLiteral("chooseButton"));
    connect(m_choose, &QAbstractButton::clicked, this, &CloneSheet::chooseDestination);
    destination->addWidget(m_choose);
    column->addLayout(destination);
    column->addSpacing(16);
}

// The rows that show one at a time: the fork notice, the history hint, progress, success and failure.
void CloneSheet::buildStatusRows(QVBoxLayout* column)
{
    // Fork notice
    m_forkText = wrappingText(QString(), Palette::textTertiary, Typography::caption);
    m_forkText->setObjectName(QStringLiteral("forkNotice"));
    auto* forkBox = new TintedBox(Palette::surface, std::nullopt, 8);
    auto* forkLayout = new QHBoxLayout(forkBox);
    forkLayout->setContentsMargins(10, 10, 10, 10);
    forkLayout->addLayout(symbolRow(new SymbolView(QStringLiteral("person.2.fill"), 12, Palette::info), m_forkText, 8,
                                    Qt::AlignTop));
    auto* forkRow = new QVBoxLayout;
    forkRow->addWidget(forkBox);
    m_forkNotice = rowWithGap(forkRow, 16);
    column->addWidget(m_forkNotice);

    // History hint
    auto* historyText = wrappingText(
        QStringLiteral("This downloads the full project history so you can see the whole timeline."),
        Palette::textTertiary, Typography::caption);
    m_historyHint = rowWithGap(symbolRow(new SymbolView(QStringLiteral("lightbulb"), 10, Palette::info), historyText, 6), 16);
    m_historyHint->setObjectName(QStringLiteral("historyHint"));
    column->addWidget(m_historyHint);

    // Progress
    m_progressText = wrappingText(QString(), Palette::info, Typography::caption);
    m_progressText->setObjectName(QStringLiteral("statusMessage"));
    auto* spinner = new ProgressSpinner(11, Palette::info);
    // The fixed 16 by 16 frame keeps the text's position independent of the spinner's own size.
    auto* spinnerFrame = new QWidget;
    spinnerFrame->setFixedSize(16, 16);
    auto* spinnerLayout = new QHBoxLayout(spinnerFrame);
    spinnerLayout->setContentsMargins(0, 0, 0, 0);
    spinnerLayout->addWidget(spinner, 0, Qt::AlignCenter);
    auto* progress = new QHBoxLayout;
    progress->setSpacing(10);
    progress->addWidget(spinnerFrame);
    progress->addWidget(m_progressText, 1);
    m_progressRow = rowWithGap(progress, 16);
    column->addWidget(m_progressRow);

    // Success
    auto* successText = wrappingText(QStringLiteral("Project downloaded!"), Palette::success, Typography::bodySemibold);
    successText->setObjectName(QStringLiteral("successText"));
    m_successRow = rowWithGap(symbolRow(new SymbolView(QStringLiteral("checkmark.circle.fill"), 16, Palette::success),
                                        successText, 8),
                              16);
    column->addWidget(m_successRow);

    // Failure
    m_failure = new ErrorLine;
    m_failure->setContentsMargins(0, 0, 0, 16);
    m_failure->hint()->setObjectName(QStringLiteral("errorSuggestion"));
    column->addWidget(m_failure);
}

QString CloneSheet::repoURL() const
{
    return m_address->text();
}

void CloneSheet::setRepoURL(const QString& url)
{
    m_address->setText(url);
}

void CloneSheet::addressChanged()
{
    // Worked out as the text changes and kept, since refresh reads it for both the fork notice and
    // the history hint. Clone::run works it out again from the Job.
    m_ownership = Clone::ownership(m_address->text(),
                                   m_context.settings ? m_context.settings->githubUsername() : QString());
    refresh();
}

QString CloneSheet::hostHint() const
{
    const QString trimmed = m_address->text().trimmed();
    if (trimmed.isEmpty())
        return {};
    const RemoteHost::Kind host = RemoteHost::detect(trimmed);
    if (host != RemoteHost::Other) {
        const bool connected = m_context.settings
            && (host == RemoteHost::GitHub ? m_context.settings->isGitHubConnected()
                                           : m_context.settings->isBitbucketConnected());
        return connected ? QStringLiteral("Looks like a ") + hostName(host) + QStringLiteral(" project")
                         : QStringLiteral("Connect to ") + hostName(host) + QStringLiteral(" in Settings first");
    }
    if (trimmed.size() < 8)
        return {};
    return QStringLiteral("VimboKelve works with ") + RemoteHost::configuredHost(Endpoints::githubWebHost())
        + QStringLiteral(" and ") + RemoteHost::configuredHost(Endpoints::bitbucketWebHost()) + QStringLiteral(" URLs");
}

bool CloneSheet::canClone() const
{
    // Shared by the button's enabled state and startClone's guard, so both follow the same rule. A
    // connection to the host is hinted at but not required here, so a clone without a token can
    // still be tried.
    return !m_isCloning && !m_destinationPath.isEmpty()
        && RemoteHost::normalizedRepositoryURL(m_address->text()).has_value();
}

void CloneSheet::refresh()
{
    const NamingStyle style = namingStyleOf(m_context.settings);
    m_title->setText(text(Term::getACopy, style));
    m_clone->setTermText(Term::getACopy, style);

    const QString hint = hostHint();
    m_hintRow->setVisible(!hint.isEmpty());
    m_hintText->setText(hint);
    if (!hint.isEmpty()) {
        // The symbol is chosen by the opening words of the hint, so rewording hostHint's sentences
        // means changing these prefixes as well; otherwise the hint falls through to the neutral
        // info symbol.
        if (hint.startsWith(QLatin1String("Looks like"))) {
            m_hintSymbol->setSymbol(QStringLiteral("checkmark.circle.fill"));
            m_hintSymbol->setTint(Palette::success);
        } else if (hint.startsWith(QLatin1String("Connect to"))) {
            m_hintSymbol->setSymbol(QStringLiteral("exclamationmark.triangle.fill"));
            m_hintSymbol->setTint(Palette::warning);
        } else {
            m_hintSymbol->setSymbol(QStringLiteral("info.circle"));
            m_hintSymbol->setTint(Palette::textTertiary);
        }
    }

    m_path->setText(m_destinationPath.isEmpty() ? QStringLiteral("Choose a folder...") : m_destinationPath);
    m_path->setColor(m_destinationPath.isEmpty() ? Palette::textTertiary : Palette::textPrimary);

    // Inputs are locked from the first progress report on and stay so after success; a failure
    // clears m_isCloning and opens them again for another try.
    const bool editing = !m_isCloning && !m_isComplete;
    m_address->setEnabled(editing);
    m_choose->setEnabled(editing);
    m_forkText->setText(text(Term::belongsToSomeoneElse, style) + QLatin1Char(' ') + m_ownership.owner
                        + QString::fromUtf16(u". We’ll save your own copy to your GitHub so you can make changes and share."));
    m_forkNotice->setVisible(m_ownership.someoneElses && editing);
    m_historyHint->setVisible(editing && !m_ownership.someoneElses && !m_errorMessage);
    m_progressText->setText(m_statusMessage);
    m_progressRow->setVisible(m_isCloning);
    m_successRow->setVisible(m_isComplete);
    m_failure->setMessage(m_errorMessage);
    m_failure->setHint(m_errorSuggestion);

    // Ends any stop request once no clone runs. It has to come before isStopping is read below, or
    // the cancel button could stay disabled after a stopped clone.
    if (!m_isCloning)
        m_stopper->finish();
    m_cancel->setVisible(!m_isComplete);
    m_cancel->setText(m_isCloning ? QStringLiteral("Stop") : QStringLiteral("Cancel"));
    m_cancel->setEnabled(!m_stopper->isStopping());
    m_clone->setVisible(!m_isComplete);
    m_clone->setEnabled(canClone());
    setButtonBusy(m_clone, m_isCloning, kCloneSymbol);
    m_done->setVisible(m_isComplete);
    // Enter follows the visible button: it starts the clone at first and closes the sheet once
    // done.
    setDefaultButton(m_isComplete ? m_done : m_clone);
}

void CloneSheet::chooseDestination()
{
    const std::optional<QString> folder = FolderPanels::instance().chooseFolder(
        QStringLiteral("Choose where to save the project"), QStringLiteral("The project will be downloaded into a new folder here."));
    if (!folder)
        return;
    QString name = Clone::suggestedFolderName(m_address->text());
    if (name.isEmpty())
        name = QStringLiteral("project");
    // The clone makes this folder itself, so the path is the picked folder plus a new name:
    // "/home/me/code" and an address ending in "/tools.git" give "/home/me/code/tools". With no
    // usable address yet, the last piece is "project".
    setDestinationPath(QDir(*folder).filePath(name));
}

void CloneSheet::setDestinationPath(const QString& path)
{
    m_destinationPath = path;
    refresh();
}

void CloneSheet::showProgress(const QString& status)
{
    // A new attempt drops the last one's error. With a fork this runs twice, once for the copy and
    // once for the download, and only the sentence changes the second time.
    m_isCloning = true;
    m_errorMessage.reset();
    m_errorSuggestion.reset();
    m_statusMessage = status;
    refresh();
}

void CloneSheet::showComplete()
{
    m_isComplete = true;
    m_isCloning = false;
    refresh();
}

void CloneSheet::showFailure(const std::optional<QString>& message, const std::optional<QString>& suggestion)
{
    // Both can be empty, as when the store vanished after registration and run returned neither
    // project nor message; the sheet then just stops being busy.
    m_errorMessage = message;
    m_errorSuggestion = suggestion;
    m_isCloning = false;
    refresh();
}

void CloneSheet::startClone()
{
    // Checked here as well as on the button, so a call from elsewhere can't start a second clone
    // or one without a destination.
    if (!canClone())
        return;
    Clone::Job job;
    job.typedAddress = m_address->text();
    job.destination = m_destinationPath;
    job.style = namingStyleOf(m_context.settings);
    if (AppSettings* settings = m_context.settings) {
        job.githubUsername = settings->githubUsername();
        job.githubToken = settings->githubToken();
        job.bitbucketToken = settings->bitbucketToken();
        job.bitbucketWorkspace = settings->bitbucketWorkspace();
        job.bitbucketUsername = settings->bitbucketUsername();
    }
    job.store = m_context.projectStore;
    QPointer<CloneSheet> sheet(this);
    // The busy state starts with run's first status rather than at the click, so an occupied
    // destination goes straight to the error without a flash of progress.
    job.onStatus = [sheet](const QString& status) {
        if (sheet)
            sheet->showProgress(status); // the folder check passed
    };
    // A QCoro task starts at once and runs to its first wait, and run reports a status before
    // waiting, so m_isCloning is already set when this returns and a second click finds canClone
    // false. Discarding the Task doesn't cancel it.
    cloneTask(sheet, std::move(job));
}

QCoro::Task<> CloneSheet::cloneTask(QPointer<CloneSheet> sheet, Clone::Job job)
{
    const Clone::Result result = co_await Clone::run(std::move(job));
    if (!sheet)
        co_return; // closed meanwhile: the project is registered all the same
    if (!result.project) {
        sheet->showFailure(result.errorMessage, result.errorSuggestion);
        co_return;
    }
    // The callback comes before the sheet leaves its busy state, once.
    sheet->m_isComplete = true;
    // The handler is the caller's code and may close and delete the sheet, so the pointer is
    // tested again after it.
    if (sheet->m_onCloned)
        sheet->m_onCloned(*result.project);
    if (sheet)
        sheet->showComplete();
}

void CloneSheet::reject()
{
    // While a clone runs, Cancel (or Escape) stops it; the sheet stays to say so.
    if (m_isCloning) {
        // Passes the folder that holds the destination, "/home/me/code" for "/home/me/code/tools".
        // The sheet stays busy until run returns and cloneTask calls showFailure or showComplete.
        m_stopper->stop(QFileInfo(m_destinationPath).absolutePath());
        refresh();
        return;
    }
    SheetFrame::reject();
}
