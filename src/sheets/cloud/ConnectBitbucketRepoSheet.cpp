/*
 * Asks for the address of an existing Bitbucket repository and connects the project to it, moving
 * from a form through a running state to a success card. The state lives in a few members
 * (connecting, complete, status, error), and refresh() derives what is visible and enabled from
 * them, so a change of state is followed by a call to it. start() hands a self-contained job to
 * ConnectBitbucket::run() through connectTask(), which comes back with success, a failure or an
 * "origin" that needs consent. In that last case askToReplace() asks and calls start() again with
 * the agreed address. The work can outlive the sheet, so the task and the status callback hold it
 * through a QPointer.
 */
#include "sheets/cloud/ConnectBitbucketRepoSheet.h"

#include "design/Alert.h"
#include "design/StyledButton.h"
#include "design/PlainButton.h"
#include "design/SheetParts.h"
#include "design/TextField.h"
#include "platform/Endpoints.h"
#include "projects/AppSettings.h"
#include "projects/Term.h"
#include "design/SymbolView.h"
#include "design/TintedBox.h"
#include "design/ProgressSpinner.h"
#include "design/TokenLabel.h"
#include "design/ErrorLine.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// Used both when the button is created and in refresh() for its busy state, so the two name the
// same symbol.
const QString kConnectSymbol = QStringLiteral("icloud.and.arrow.up");

// A row whose content sits `top` points lower than the row itself.
QWidget* shifted(QWidget* content, int top)
{
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, top, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(content);
    // Takes up spare height, so the content keeps its offset from the top when the row is
    // stretched.
    layout->addStretch(1);
    return holder;
}

} // namespace

// Builds the form, the success card and the buttons in full before the first refresh(), which uses
// the widgets of all three without null checks.
ConnectBitbucketRepoSheet::ConnectBitbucketRepoSheet(const AppContext& context, const Project& project,
                                                     std::function<void()> onConnected, QWidget* parent)
    : SheetFrame({540, 480}, parent), m_context(context), m_project(project), m_onConnected(std::move(onConnected))
{
    setObjectName(QStringLiteral("connectBitbucketRepoSheet"));
    auto* column = this->column();
    // The gaps in this column are set one by one, so a hidden form or card leaves no stray spacing
    // behind.
    column->setSpacing(0);

    // Header
    addHeader(wrappingText(QStringLiteral("Connect to a Bitbucket repo"), Palette::textPrimary, Typography::title),
              {.symbol = QStringLiteral("link.badge.plus"),
               .symbolSize = 18,
               .below = {wrappingText(QString::fromUtf16(u"Already have an empty repo waiting on Bitbucket? Paste its "
                                                         u"URL and VimboKelve will hook “")
                                          + project.name
                                          + QString::fromUtf16(u"” up to it and share everything you have so far."),
                                      Palette::textTertiary, Typography::body)},
               .after = 18});

    buildForm(column);
    buildSuccessCard(column);

    column->addSpacing(12);
    column->addStretch(1);

    // Buttons
    m_connect = addButtonRow(ButtonStyle::primary, kConnectSymbol);
    m_connect->setObjectName(QStringLiteral("connectButton"));
    // The Cancel button is not created here but looked up by its object name, so this must come
    // after addButtonRow(). refresh() uses the pointer unchecked.
    m_cancel = findChild<StyledButton*>(QStringLiteral("cancelButton"));
    connect(m_connect, &QAbstractButton::clicked, this, &ConnectBitbucketRepoSheet::connectRepo);
    m_done = new StyledButton(ButtonStyle::primary, QStringLiteral("Done"));
    m_done->setObjectName(QStringLiteral("doneButton"));
    connect(m_done, &QAbstractButton::clicked, this, &QDialog::accept);
    // Takes the column's last item to be the button row. Adding anything to the column after
    // addButtonRow() and before this line would leave Done out of the row.
    if (auto* row = qobject_cast<QHBoxLayout*>(column->itemAt(column->count() - 1)->layout()))
        row->addWidget(m_done);

    connect(m_address, &QLineEdit::textChanged, this, &ConnectBitbucketRepoSheet::refresh);
    // The success text quotes two action names that depend on the naming style, so it is rebuilt
    // when the style changes.
    if (context.settings)
        connect(context.settings, &AppSettings::namingStyleChanged, this, &ConnectBitbucketRepoSheet::refresh);
    refresh();
    m_address->setFocus();
}

// The form: the address, help for a person without a repo, the status and the failure.
void ConnectBitbucketRepoSheet::buildForm(QVBoxLayout* column)
{
    // Form
    m_form = new QWidget;
    auto* form = new QVBoxLayout(m_form);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(12);

    addAddress(form);
    addHelp(form);

    // Status
    m_statusText = wrappingText(QString(), Palette::info, Typography::caption);
    m_statusText->setObjectName(QStringLiteral("statusMessage"));
    auto* spinnerFrame = new QWidget;
    // The fixed 14-point frame leaves 2 points around the 10-point spinner.
    spinnerFrame->setFixedSize(14, 14);
    auto* spinnerLayout = new QHBoxLayout(spinnerFrame);
    spinnerLayout->setContentsMargins(0, 0, 0, 0);
    spinnerLayout->addWidget(new ProgressSpinner(10, Palette::info), 0, Qt::AlignCenter);
    m_statusLine = new QWidget;
    auto* statusLayout = new QHBoxLayout(m_statusLine);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    statusLayout->setSpacing(8);
    statusLayout->addWidget(spinnerFrame);
    statusLayout->addWidget(m_statusText, 1);
    form->addWidget(m_statusLine);

    // Error
    auto* errorLine = new ErrorLine(ErrorLine::Look{.spacing = 6});
    // Only the label is kept, to change its sentence; the notice is shown and hidden through
    // m_errorBlock, together with the hint.
    m_errorText = errorLine->label();
    m_errorText->setObjectName(QStringLiteral("errorMessage"));
    m_divergentHint = wrappingText(
        QString::fromUtf16(u"If the Bitbucket repo already has work in it, the safer move is to use “Get a copy” from "
                           u"the Dashboard with that URL — that way you start from their version instead of "
                           u"overwriting it."),
        Palette::textTertiary, Typography::smallMedium);
    m_divergentHint->setObjectName(QStringLiteral("divergentHint"));
    m_errorBlock = new QWidget;
    auto* errorColumn = new QVBoxLayout(m_errorBlock);
    errorColumn->setContentsMargins(0, 0, 0, 0);
    errorColumn->setSpacing(4);
    errorColumn->addWidget(errorLine);
    // The hint lines up with the sentence, past the symbol.
    auto* hintRow = new QHBoxLayout;
    // The 6 is the spacing given to the ErrorLine above; change the two together or the hint no
    // longer lines up.
    hintRow->setContentsMargins(12 + 6, 0, 0, 0);
    hintRow->addWidget(m_divergentHint);
    errorColumn->addLayout(hintRow);
    form->addWidget(m_errorBlock);
    column->addWidget(m_form);
}

// The address field and the line under it that tells what was found.
void ConnectBitbucketRepoSheet::addAddress(QVBoxLayout* form)
{
    const QString host = Endpoints::bitbucketWebHost();
    const QString workspace = m_context.settings ? m_context.settings->bitbucketWorkspace() : QString();
    auto* address = new QVBoxLayout;
    address->setSpacing(6);
    address->addWidget(
        wrappingText(QStringLiteral("Bitbucket repo URL"), Palette::textSecondary, Typography::captionSemibold));
    auto* field = new TextField(QStringLiteral("https://") + host + QLatin1Char('/') + workspace
                                    + QStringLiteral("/your-repo"),
                                TextField::Look{.focusStroke = std::nullopt,
                                                .insets = {12, 8, 12, 8},
                                                .font = Typography::code,
                                                .tight = true});
    m_address = field->edit();
    m_address->setObjectName(QStringLiteral("repoURL"));
    m_address->setAccessibleName(QStringLiteral("Bitbucket repo URL"));
    address->addWidget(field);
    // Starts without a symbol or text; refresh() fills both in from what the field holds.
    m_checkSymbol = new SymbolView(QString(), 11, Palette::success);
    m_checkText = new TokenLabel(QString(), Palette::textTertiary, Typography::smallMedium);
    m_checkText->setMaximumLines(1);
    // Cutting in the middle keeps the host at the start and the repository name at the end
    // readable.
    m_checkText->setElideMode(Qt::ElideMiddle);
    m_checkText->setObjectName(QStringLiteral("checkLine"));
    m_checkLine = new QWidget;
    auto* checkLayout = symbolRow(m_checkSymbol, m_checkText, 4);
    checkLayout->setContentsMargins(0, 0, 0, 0);
    m_checkLine->setLayout(checkLayout);
    address->addWidget(m_checkLine);
    form->addLayout(address);
}

// Help
void ConnectBitbucketRepoSheet::addHelp(QVBoxLayout* form)
{
    const QString host = Endpoints::bitbucketWebHost();
    const QString workspace = m_context.settings ? m_context.settings->bitbucketWorkspace() : QString();
    auto* help = new TintedBox(Palette::accentSubtle.opacity(0.4), std::nullopt, 8);
    auto* helpRow = new QHBoxLayout(help);
    helpRow->setContentsMargins(10, 10, 10, 10);
    helpRow->setSpacing(6);
    auto* info = new SymbolView(QStringLiteral("info.circle"), 11, Palette::accent);
    info->setOpacity(0.7);
    helpRow->addWidget(shifted(info, 1), 0, Qt::AlignTop);
    auto* helpColumn = new QVBoxLayout;
    helpColumn->setSpacing(2);
    helpColumn->addWidget(wrappingText(QString::fromUtf16(u"Don’t have a repo yet?"), Palette::textSecondary,
                                       Typography::captionSemibold));
    m_createLink = new PlainButton(QStringLiteral("Create one on ") + host, Typography::caption, Palette::accent);
    m_createLink->setObjectName(QStringLiteral("createRepoLink"));
    m_createLink->setSymbol(QStringLiteral("arrow.up.right"), 9, 4, true);
    m_createLink->setFocusPolicy(Qt::StrongFocus);
    const std::optional<QUrl> createPage = ConnectBitbucket::createRepoURL(workspace);
    // Without a valid page the link stays hidden and gets no click handler.
    m_createLink->setVisible(createPage.has_value());
    if (createPage) {
        m_createLink->setToolTip(createPage->toString(QUrl::FullyEncoded));
        // The address is copied into the handler, because `createPage` is gone by the time of a
        // click.
        connect(m_createLink, &QAbstractButton::clicked, this,
                [page = *createPage] { QDesktopServices::openUrl(page); });
    }
    helpColumn->addWidget(m_createLink, 0, Qt::AlignLeft);
    helpColumn->addWidget(shifted(wrappingText(QString::fromUtf16(u"Make it empty (no README, no .gitignore) — "
                                                                  u"VimboKelve will fill it with everything "
                                                                  u"you’ve got locally."),
                                               Palette::textTertiary, Typography::smallMedium),
                                  2));
    helpRow->addLayout(helpColumn, 1);
    form->addWidget(help);
}

// Success
void ConnectBitbucketRepoSheet::buildSuccessCard(QVBoxLayout* column)
{
    m_successCard = new TintedBox(Palette::successSubtle, Palette::success.opacity(0.3), 12);
    m_successCard->setObjectName(QStringLiteral("successCard"));
    auto* card = new QVBoxLayout(m_successCard);
    card->setContentsMargins(14, 14, 14, 14);
    card->setSpacing(12);
    auto* top = new QHBoxLayout;
    top->setSpacing(10);
    top->addWidget(new SymbolView(QStringLiteral("checkmark.circle.fill"), 22, Palette::success), 0, Qt::AlignVCenter);
    auto* topText = new QVBoxLayout;
    topText->setSpacing(2);
    topText->addWidget(wrappingText(QStringLiteral("Connected & shared!"), Palette::success, Typography::bodySemibold));
    // Left empty here, like the text below it: the address is known only after typing, and
    // refresh() sets both.
    m_successAddress = wrappingText(QString(), Palette::textTertiary, Typography::smallMedium);
    m_successAddress->setObjectName(QStringLiteral("successAddress"));
    topText->addWidget(m_successAddress);
    top->addLayout(topText, 1);
    card->addLayout(top);
    m_successText = wrappingText(QString(), Palette::textSecondary, Typography::body);
    m_successText->setObjectName(QStringLiteral("successText"));
    card->addWidget(m_successText);
    column->addWidget(m_successCard);
}

QString ConnectBitbucketRepoSheet::urlInput() const
{
    return m_address->text();
}

void ConnectBitbucketRepoSheet::setUrlInput(const QString& text)
{
    // A changed text emits textChanged, which runs refresh(), so no separate call is needed.
    m_address->setText(text);
}

std::optional<QString> ConnectBitbucketRepoSheet::normalizedURL() const
{
    // Worked out anew from the field at each call, so there is no stored copy to fall out of step
    // with the text.
    return ConnectBitbucket::normalizedURL(m_address->text());
}

// Brings the widgets in line with the state members and the typed address. It changes none of
// those members and does not touch the field's text, so it can be called at any time and does not
// trigger itself.
void ConnectBitbucketRepoSheet::refresh()
{
    const std::optional<QString> normalized = normalizedURL();
    // Tells an empty field from a wrong address: both lack a normalised form, but only typed text
    // deserves the warning line.
    const bool typed = !m_address->text().trimmed().isEmpty();
    m_checkLine->setVisible(typed && !m_isComplete);
    if (normalized) {
        m_checkSymbol->setSymbol(QStringLiteral("checkmark.circle.fill"));
        m_checkSymbol->setTint(Palette::success);
        m_checkText->setText(*normalized);
    } else {
        m_checkSymbol->setSymbol(QStringLiteral("exclamationmark.triangle.fill"));
        m_checkSymbol->setTint(Palette::warningTextSecondary);
        m_checkText->setText(QString::fromUtf16(u"That doesn’t look like a ") + Endpoints::bitbucketWebHost()
                             + QStringLiteral(" URL"));
    }

    m_form->setVisible(!m_isComplete);
    // Locks typing during a run, so the field still holds the address the job was given. The
    // success card reads it from the field again.
    m_address->setReadOnly(m_isConnecting);
    m_statusText->setText(m_statusMessage);
    // m_statusMessage keeps its last sentence after a run ends, so the connecting flag is what
    // takes the line away.
    m_statusLine->setVisible(m_isConnecting && !m_statusMessage.isEmpty());
    m_errorText->setText(m_errorMessage.value_or(QString()));
    // The hint sits inside m_errorBlock, so it appears only when there is an error message as
    // well.
    m_divergentHint->setVisible(m_divergentRepo);
    m_errorBlock->setVisible(m_errorMessage.has_value());

    const NamingStyle style = namingStyleOf(m_context.settings);
    m_successCard->setVisible(m_isComplete);
    m_successAddress->setText(normalized ? ConnectBitbucket::shownAddress(*normalized) : QString());
    m_successAddress->setVisible(normalized.has_value());
    m_successText->setText(QString::fromUtf16(u"From now on, “") + text(Term::backItUp, style)
                           + QString::fromUtf16(u"” will push your changes here and “") + text(Term::getLatest, style)
                           + QString::fromUtf16(u"” will pull down anything teammates push."));

    m_cancel->setVisible(!m_isComplete);
    m_cancel->setEnabled(!m_isConnecting);
    m_connect->setVisible(!m_isComplete);
    m_connect->setText(m_isConnecting ? QStringLiteral("Connecting...") : QStringLiteral("Connect & Share"));
    // The same conditions as the guard in start(), where a finished connection is refused too;
    // here the button is hidden by then.
    m_connect->setEnabled(normalized.has_value() && !m_isConnecting);
    setButtonBusy(m_connect, m_isConnecting, kConnectSymbol);
    m_done->setVisible(m_isComplete);
    // The default moves to Done on completion, because Connect is hidden from then on.
    setDefaultButton(m_isComplete ? m_done : m_connect);
    // Goes with the check in reject(): the sheet cannot be dismissed by Escape while a run is on.
    setEscapeCancels(!m_isConnecting);
}

void ConnectBitbucketRepoSheet::connectRepo()
{
    // No agreement is passed on the first try, so an "origin" naming another repository leads to
    // the question instead of being replaced.
    start(std::nullopt);
}

// Entered from the Connect button and from the replace question. `confirmedOrigin` is the old
// address the person agreed to give up, or nothing.
void ConnectBitbucketRepoSheet::start(std::optional<QString> confirmedOrigin)
{
    const std::optional<QString> normalized = normalizedURL();
    // Stops a second run beside the first and a new one after success. The address is checked
    // again here, as this can be reached without the button.
    if (!normalized || m_isConnecting || m_isComplete)
        return;
    // Set before the task begins, so the guard above already holds while it is suspended. Clearing
    // the old error first keeps it from standing beside the new progress.
    m_isConnecting = true;
    m_errorMessage.reset();
    m_divergentRepo = false;
    refresh();

    ConnectBitbucket::Job job;
    job.projectId = m_project.id;
    job.folder = m_project.path;
    job.remoteURL = *normalized;
    // Without settings the token is empty, and the run goes ahead with that.
    job.token = m_context.settings ? m_context.settings->bitbucketToken() : QString();
    job.confirmedOrigin = std::move(confirmedOrigin);
    job.watcher = m_context.folderWatcher;
    job.store = m_context.projectStore;
    // The job may still report after the sheet is destroyed; the pointer is then null and the
    // status is dropped.
    QPointer<ConnectBitbucketRepoSheet> sheet(this);
    job.onStatus = [sheet](const QString& status) {
        if (sheet)
            sheet->showStatus(status);
    };
    connectTask(sheet, std::move(job));
}

QCoro::Task<> ConnectBitbucketRepoSheet::connectTask(QPointer<ConnectBitbucketRepoSheet> sheet,
                                                     ConnectBitbucket::Job job)
{
    // The sheet may be destroyed during this wait, so nothing may touch it before the check below.
    const ConnectBitbucket::Result result = co_await ConnectBitbucket::run(std::move(job));
    if (!sheet)
        co_return; // closed meanwhile: the project is recorded all the same
    if (result.foreignOrigin) {
        // The flag must be cleared before asking: otherwise start() would return at its guard when
        // the person chooses to replace the link, and Cancel would stay disabled.
        sheet->m_isConnecting = false;
        sheet->refresh();
        sheet->askToReplace(*result.foreignOrigin);
        co_return;
    }
    if (!result.connected) {
        // A missing message becomes an empty one, so the sheet still leaves its connecting state.
        sheet->showFailure(result.errorMessage.value_or(QString()), result.divergentRepo);
        co_return;
    }
    // Set ahead of the callback, so code called from there already finds the sheet complete.
    sheet->m_isComplete = true;
    if (sheet->m_onConnected)
        sheet->m_onConnected();
    // Checked again because the callback may have closed and deleted the sheet.
    if (sheet)
        sheet->showComplete();
}

// `origin` is shown exactly as the project stores it, not normalised, and is handed back in that
// form, since run() compares it with the stored text.
void ConnectBitbucketRepoSheet::askToReplace(const QString& origin)
{
    auto* alert = new Alert(this);
    alert->setObjectName(QStringLiteral("replaceOriginAlert"));
    alert->setSymbol(QStringLiteral("exclamationmark.triangle.fill"), Palette::warning);
    alert->setText(QString::fromUtf16(u"Replace the project’s cloud link?"));
    alert->setInformativeText(QString::fromUtf16(u"“") + m_project.name + QString::fromUtf16(u"” is linked to ")
                              + origin + QStringLiteral(". Connecting points it at ")
                              + normalizedURL().value_or(QString())
                              + QString::fromUtf16(u" instead. Nothing at the old address is changed."));
    StyledButton* cancel = alert->addButton(QStringLiteral("Cancel"), Alert::Role::reject);
    StyledButton* replace = alert->addButton(QStringLiteral("Replace Link"), Alert::Role::accept);
    // Return picks Cancel, so replacing the link takes a deliberate choice.
    alert->setDefaultButton(cancel);
    // `origin` is captured by value because the reference points into the task's result, which is
    // gone when the answer comes. If "origin" has changed again by then, run() reports the new
    // address and the question returns. Any answer other than Replace leaves the sheet ready for
    // another try.
    connect(alert, &QDialog::finished, this, [this, alert, replace, origin] {
        if (alert->clickedButton() == replace)
            start(origin);
    });
    m_replaceAlert = alert;
    // open() returns at once, so the task ends while the question is still on screen.
    alert->open();
}

void ConnectBitbucketRepoSheet::showStatus(const QString& status)
{
    // Also sets the flag, so that the status line shows even when this is called without start().
    m_isConnecting = true;
    m_statusMessage = status;
    refresh();
}

void ConnectBitbucketRepoSheet::showComplete()
{
    // Sets the flag itself instead of relying on connectTask(), so the call is enough to switch to
    // the success card.
    m_isComplete = true;
    m_isConnecting = false;
    refresh();
}

void ConnectBitbucketRepoSheet::showFailure(const QString& message, bool divergentRepo)
{
    // The block is shown whenever a message is set, even an empty one. The address stays in the
    // field, and with the flag cleared the person can correct it and try again.
    m_errorMessage = message;
    m_divergentRepo = divergentRepo;
    m_isConnecting = false;
    refresh();
}

void ConnectBitbucketRepoSheet::reject()
{
    // Covers ways of dismissing the sheet other than the disabled button. Closing would not stop
    // the run, which holds its own job.
    if (m_isConnecting)
        return; // Cancel is off while the connection runs
    SheetFrame::reject();
}
