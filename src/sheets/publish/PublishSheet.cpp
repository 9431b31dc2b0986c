/*
 * Shows the publish sheet and takes one publish from the choice of a server folder to its result.
 * publish starts the gathering, gathered either uploads at once or asks about held-back files
 * first, and uploadTask brings the outcome back to finished. The flags m_isPublishing and
 * m_isComplete, together with the messages, describe the state; the steps change them and then
 * call refreshState, which derives visibility, buttons and Escape from them. An upload doesn't
 * depend on the sheet, so its callbacks hold a QPointer and check it. Both refresh methods end in
 * fitFrame, because hidden rows and new texts change the height needed.
 */
#include "sheets/publish/PublishSheet.h"

#include "design/Alert.h"
#include "design/StyledButton.h"
#include "design/GuardedTask.h"
#include "design/SheetParts.h"
#include "projects/AppSettings.h"
#include "projects/ProjectStore.h"
#include "projects/Term.h"
#include "services/FTPService.h"
#include "sheets/publish/ServerFolderPicker.h"
#include "design/GitTooltip.h"
#include "design/SymbolView.h"
#include "design/TintedBox.h"
#include "design/ProgressSpinner.h"
#include "design/TokenLabel.h"
#include "design/ErrorLine.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace {

const QString kPublishSymbol = QStringLiteral("paperplane.fill");
constexpr int kHeight = 500;

// A section followed by `gap` points of space.
QWidget* spaced(QWidget* content, int gap)
{
    // The gap belongs to the holder, so hiding the holder takes the space away along with the
    // section.
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, gap);
    column->setSpacing(0);
    column->addWidget(content);
    return holder;
}

// A name as it can be shown on one line: line breaks as "↵", other control characters as "�".
QString shownName(const QString& name)
{
    QString text;
    for (const QChar c : name) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar(0x2028) || c == QChar(0x2029))
            text += QChar(0x21B5);
        else if (c.category() == QChar::Other_Control)
            text += QChar(0xFFFD);
        else
            text += c;
    }
    return text;
}

// The note naming the files whose names can't be sent.
QString unsendableSentence(const QList<DeployFile>& files)
{
    if (files.isEmpty())
        return {};
    QStringList names;
    // Up to three names are written out and the rest counted: five files give three names and "
    // and 2 more".
    for (qsizetype i = 0; i < files.size() && i < 3; ++i)
        names << QString::fromUtf16(u"“") + shownName(files[i].relativePath) + QString::fromUtf16(u"”");
    QString list = names.join(QStringLiteral(", "));
    if (files.size() > 3)
        list += QStringLiteral(" and %1 more").arg(files.size() - 3);
    return (files.size() == 1 ? QStringLiteral("Left out ") + list
                                    + QString::fromUtf16(u": its name has a line break or another character that "
                                                         u"can’t be sent to a server.")
                              : QStringLiteral("Left out ") + list
                                    + QString::fromUtf16(u": their names have line breaks or other characters that "
                                                         u"can’t be sent to a server."));
}

// At most three names in quotes, then how many more.
QString nameList(const QList<DeployFile>& files)
{
    QStringList names;
    // These names go in unchanged: gather has already moved those that can't be sent into another
    // list, so the held-back ones need no replacing of control characters.
    for (qsizetype i = 0; i < files.size() && i < 3; ++i)
        names << QString::fromUtf16(u"“") + files[i].relativePath + QString::fromUtf16(u"”");
    QString text = names.join(QStringLiteral(", "));
    if (files.size() > 3)
        text += QStringLiteral(" and %1 more").arg(files.size() - 3);
    return text;
}

} // namespace

PublishSheet::PublishSheet(const AppContext& context, const Project& project, QWidget* parent)
    : SheetFrame({480, kHeight}, parent), m_context(context), m_project(project)
{
    setObjectName(QStringLiteral("publishSheet"));
    auto* column = this->column();
    column->setSpacing(0);

    buildIntro(column);
    buildStatusRows(column);

    // Buttons
    m_publish = new StyledButton(ButtonStyle::primary, QString());
    m_publish->setObjectName(QStringLiteral("publishButton"));
    m_publish->setSymbol(kPublishSymbol);
    GitTooltip::attach(m_publish, QStringLiteral("ftp upload"), QStringLiteral("Upload your files to your server"),
                       context.hints, context.settings);
    connect(m_publish, &QAbstractButton::clicked, this, &PublishSheet::publish);
    m_done = new StyledButton(ButtonStyle::primary, QStringLiteral("Done"));
    m_done->setObjectName(QStringLiteral("doneButton"));
    connect(m_done, &QAbstractButton::clicked, this, &QDialog::accept);
    // Publish and Done share the row; refreshState shows one of them at a time, depending on
    // m_isComplete.
    m_cancel = addCancelRow(column, {m_publish, m_done});
    // Cancel goes through this class's reject, which does nothing while a publish is running.
    connect(m_cancel, &QAbstractButton::clicked, this, &PublishSheet::reject);
    setEscapeButton(m_cancel);

    connect(m_picker, &ServerFolderPicker::loadingChanged, this, &PublishSheet::refreshState);
    if (context.settings) {
        // The title, the button and the hint depend on these settings, so they follow a change
        // made while the sheet is open.
        for (auto signal : {&AppSettings::namingStyleChanged, &AppSettings::ftpProtocolChanged,
                            &AppSettings::hasSeenPublishHintChanged})
            connect(context.settings, signal, this, &PublishSheet::refreshTexts);
    }
    // Both calls touch widgets from all the steps above, the picker included, so they have to stay
    // at the end of the constructor.
    refreshTexts();
    refreshState();
}

// The header, the first-publish hint, the server folder and the note on a server without encryption.
void PublishSheet::buildIntro(QVBoxLayout* column)
{
    // Header
    m_title = wrappingText(QString(), Palette::textPrimary, Typography::title);
    // The subtitle is chosen once here and isn't touched by refreshTexts, so it keeps its wording
    // when a publish succeeds while the sheet is open.
    m_subtitle = wrappingText(isFirstPublish() ? QStringLiteral("Upload your files to your web server.")
                                               : QStringLiteral("Re-upload your latest changes."),
                              Palette::textTertiary, Typography::body);
    m_subtitle->setObjectName(QStringLiteral("subtitle"));
    m_header = addHeader(m_title, {.below = {m_subtitle}, .after = 16});

    // First-publish hint
    auto* hintBox = new TintedBox(Palette::infoSubtle.opacity(0.5), Palette::info.opacity(0.2), 8);
    auto* hintRow = new QHBoxLayout(hintBox);
    hintRow->setContentsMargins(12, 12, 12, 12);
    hintRow->setSpacing(10);
    auto* sparkles = new QVBoxLayout;
    sparkles->setContentsMargins(0, 1, 0, 0);
    sparkles->addWidget(new SymbolView(QStringLiteral("sparkles"), 14, Palette::info));
    sparkles->addStretch(1);
    hintRow->addLayout(sparkles);
    auto* hintTexts = new QVBoxLayout;
    hintTexts->setSpacing(4);
    hintTexts->addWidget(
        wrappingText(QStringLiteral("Your first publish!"), Palette::textPrimary, Typography::captionSemibold));
    m_hintText = wrappingText(QString(), Palette::textSecondary, Typography::caption);
    m_hintText->setObjectName(QStringLiteral("hintText"));
    hintTexts->addWidget(m_hintText);
    hintRow->addLayout(hintTexts, 1);
    m_hint = spaced(hintBox, 12);
    m_hint->setObjectName(QStringLiteral("firstPublishHint"));
    column->addWidget(m_hint);

    // Server folder
    const QString saved = m_project.publishRemotePath.value_or(QString());
    // No saved folder and "/" count as the same thing: both make lookUpHome true, while a folder
    // such as "/www" makes it false.
    const bool lookUpHome = saved.isEmpty() || saved == QStringLiteral("/");
    // The picker gets a function instead of a finished configuration, so each call reads the
    // settings as they are at that moment.
    m_picker = new ServerFolderPicker([this] { return ftpConfig(); },
                                      m_project.publishRemotePath.value_or(QStringLiteral("/")), lookUpHome);
    m_pickerSection = spaced(m_picker, 12);
    column->addWidget(m_pickerSection);

    // A plain FTP server that offers no encryption
    auto* noEncryption = wrappingText(
        QString::fromUtf16(u"This server offers no encryption: your password and files travel unencrypted."),
        Palette::warningText, Typography::caption);
    noEncryption->setObjectName(QStringLiteral("noEncryptionText"));
    m_noEncryption = spaced(noEncryption, 12);
    m_noEncryption->setObjectName(QStringLiteral("noEncryptionNote"));
    // Stays hidden until showNoEncryption reports that the server offers none.
    m_noEncryption->hide();
    column->addWidget(m_noEncryption);
}

// The progress, success and failure rows.
void PublishSheet::buildStatusRows(QVBoxLayout* column)
{
    // Progress
    auto* progress = new QWidget;
    auto* progressColumn = new QVBoxLayout(progress);
    progressColumn->setContentsMargins(0, 0, 0, 0);
    progressColumn->setSpacing(4);
    auto* statusRow = new QHBoxLayout;
    statusRow->setSpacing(10);
    statusRow->addWidget(new ProgressSpinner(16, Palette::info));
    m_statusLabel = new TokenLabel(m_statusMessage, Palette::info, Typography::caption);
    m_statusLabel->setObjectName(QStringLiteral("statusMessage"));
    statusRow->addWidget(m_statusLabel, 1);
    progressColumn->addLayout(statusRow);
    m_fileLabel = wrappingText(QString(), Palette::textTertiary, Typography::caption);
    m_fileLabel->setObjectName(QStringLiteral("currentFile"));
    m_fileLabel->setMaximumLines(1);
    // Under the status text, past the spinner.
    auto* fileRow = new QHBoxLayout;
    // 26 is the spinner's width of 16 plus the row's spacing of 10, which lines the file name up
    // with the status text.
    fileRow->setContentsMargins(26, 0, 0, 0);
    fileRow->addWidget(m_fileLabel);
    progressColumn->addLayout(fileRow);
    m_progressRow = spaced(progress, 16);
    column->addWidget(m_progressRow);

    // Success
    auto* success = new QWidget;
    auto* successRow = new QHBoxLayout(success);
    successRow->setContentsMargins(0, 0, 0, 0);
    successRow->setSpacing(8);
    successRow->addStretch(1);
    successRow->addWidget(new SymbolView(QStringLiteral("checkmark.circle.fill"), 16, Palette::success));
    successRow->addWidget(new TokenLabel(QStringLiteral("Files uploaded successfully!"), Palette::success,
                                         Typography::bodySemibold));
    successRow->addStretch(1);
    m_successRow = spaced(success, 16);
    m_successRow->setObjectName(QStringLiteral("successRow"));
    column->addWidget(m_successRow);
    m_unsendableNote = wrappingText(QString(), Palette::textSecondary, Typography::caption);
    m_unsendableNote->setObjectName(QStringLiteral("unsendableNote"));
    m_unsendableNote->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    column->addWidget(m_unsendableNote);

    // Failure
    auto* failure = new QWidget;
    auto* failureRow = new QHBoxLayout(failure);
    failureRow->setContentsMargins(0, 0, 0, 0);
    auto* errorLine = new ErrorLine;
    m_errorText = errorLine->label();
    m_errorText->setObjectName(QStringLiteral("errorText"));
    failureRow->addWidget(errorLine);
    m_errorRow = spaced(failure, 16);
    m_errorRow->setObjectName(QStringLiteral("errorRow"));
    column->addWidget(m_errorRow);

    column->addSpacing(12);
    // The stretch takes the spare height, so the button row added after it sits at the bottom of
    // the sheet.
    column->addStretch(1);
}

FTPConfig PublishSheet::ftpConfig() const
{
    // Without settings the result is an empty configuration. The values are trimmed just as the
    // automatic publish trims them, so both describe the server in the same way.
    const AppSettings* settings = m_context.settings;
    if (!settings)
        return {};
    return FTPConfig{settings->ftpHost().trimmed(), settings->ftpPort().trimmed(), settings->ftpUsername().trimmed(),
                     settings->ftpPassword().trimmed(), settings->ftpProtocol()};
}

void PublishSheet::showEvent(QShowEvent* event)
{
    SheetFrame::showEvent(event);
    // A widget can get more than one show event, for example when it is hidden and shown again;
    // the flag lets the picker and the encryption check start once.
    if (m_started)
        return;
    m_started = true;
    m_picker->start();
    // The check is made for plain FTP with complete settings, since the note speaks of that
    // protocol alone. A failed check is dropped by the empty handler, and the note then stays
    // hidden.
    if (ftpConfig().ftpProtocol == FTPProtocol::ftp && m_context.settings && m_context.settings->isFTPConfigured())
        runGuarded(
            this, FTPService::offersEncryption(ftpConfig()), [this](bool offers) { showNoEncryption(!offers); },
            [](const QString&) {});
}

// Called before the upload starts, but the note appears with the success row: refreshState shows
// it once m_isComplete is set and the list isn't empty.
void PublishSheet::showUnsendable(const QList<DeployFile>& files)
{
    m_unsendable = files;
    m_unsendableNote->setText(unsendableSentence(files));
    refreshState();
}

void PublishSheet::showNoEncryption(bool none)
{
    m_noEncryption->setVisible(none && !m_isPublishing && !m_isComplete);
    // The answer can arrive while an upload is running, when the note must stay hidden. It is kept
    // here so that refreshState can show the note if the sheet returns to choosing a folder.
    m_noEncryptionShown = none;
    fitHeight(kHeight);
}

void PublishSheet::keyPressEvent(QKeyEvent* event)
{
    // Return belongs to the control that has the focus: it presses Publish only from Publish itself (Ctrl+Return
    // presses it from anywhere). Done, once shown, takes Return as usual.
    const bool plain = event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier;
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (isReturn && !m_isComplete) {
        if ((plain && focusWidget() == m_publish) || event->modifiers() == Qt::ControlModifier) {
            if (m_publish->isVisible() && m_publish->isEnabled())
                m_publish->click();
        }
        // The event is accepted even when nothing was pressed. Passed on, it would reach the
        // dialog's own handling of Return, which presses the default button, and that is Publish
        // at this stage.
        event->accept();
        return;
    }
    SheetFrame::keyPressEvent(event);
}

void PublishSheet::reject()
{
    // Nothing stops an upload once it runs, so the sheet stays until it ends.
    if (m_isPublishing)
        return;
    SheetFrame::reject();
}

void PublishSheet::fitFrame()
{
    // The frame keeps its size: the folder list gives up the room the lines above it need (Inter's lines are
    // taller than the design's), and only what is left over makes the sheet taller.
    m_picker->setListHeight(1000);
    for (QLayout* layout : findChildren<QLayout*>())
        layout->invalidate(); // before the sheet is first shown, a changed size reaches no layout above on its own
    column()->activate();
    // The texts wrap, so the height needed depends on the sheet's width.
    int needed = column()->heightForWidth(width());
    // isVisibleTo answers for the time when the sheet is open; isVisible would be false for the
    // section before the sheet is first shown, and the list would not shrink.
    if (needed > kHeight && m_pickerSection->isVisibleTo(this)) {
        const int full = m_picker->listHeight();
        // The list is asked to give up the excess, and the height it really took is read back. If
        // 560 is needed and the list is 200 high, it is asked for 140; should it stop at 160,
        // needed falls by 40 to 520 and the sheet becomes 520 high.
        m_picker->setListHeight(full - (needed - kHeight));
        needed -= full - m_picker->listHeight();
    }
    setFixedHeight(std::max(kHeight, needed));
}

void PublishSheet::refreshTexts()
{
    const NamingStyle style = namingStyleOf(m_context.settings);
    const QString term = text(Term::publish, style);
    m_title->setText(isFirstPublish() ? term + QStringLiteral(" your project") : term);
    m_publish->setText(term);
    const FTPProtocol protocol = m_context.settings ? m_context.settings->ftpProtocol() : FTPProtocol::ftp;
    m_hintText->setText(QStringLiteral("This will upload your files to your web server via ")
                        + toString(protocol).toUpper()
                        + QStringLiteral(". Make sure your FTP details are set up in Settings."));
    // Without settings there is no record of whether the hint was seen, so it stays hidden.
    const bool hint = isFirstPublish() && m_context.settings && !m_context.settings->hasSeenPublishHint();
    m_hint->setVisible(hint);
    // 12 points under the header before the hint, 16 without it.
    m_header->layout()->setContentsMargins(0, 0, 0, hint ? 12 : 16);
    fitFrame();
}

void PublishSheet::refreshState()
{
    // The sheet has three stages: choosing (both flags false), publishing and complete. The folder
    // choice belongs to the first, and a failure leads back to it with the error row added.
    m_pickerSection->setVisible(!m_isPublishing && !m_isComplete);
    m_noEncryption->setVisible(m_noEncryptionShown && !m_isPublishing && !m_isComplete);
    m_unsendableNote->setVisible(m_isComplete && !m_unsendable.isEmpty());
    m_progressRow->setVisible(m_isPublishing);
    m_successRow->setVisible(m_isComplete);
    m_errorRow->setVisible(m_errorMessage.has_value());
    m_errorText->setText(m_errorMessage.value_or(QString()));
    m_statusLabel->setText(m_statusMessage);
    m_fileLabel->setText(m_currentFile);
    m_fileLabel->setVisible(!m_currentFile.isEmpty());
    m_cancel->setVisible(!m_isComplete);
    m_cancel->setEnabled(!m_isPublishing);
    m_publish->setVisible(!m_isComplete);
    // Publish waits until the picker has finished loading, because publish reads the remote path
    // from it. The picker's loadingChanged signal brings control back here to enable the button.
    m_publish->setEnabled(!m_isPublishing && !m_picker->isLoading());
    setButtonBusy(m_publish, m_isPublishing, kPublishSymbol);
    m_done->setVisible(m_isComplete);
    // Follows the visible button, so that Return doesn't act on a hidden one.
    setDefaultButton(m_isComplete ? m_done : m_publish);
    // Once the files are up, Escape is "Done" as Return is; nothing runs that it could cut short.
    setEscapeButton(m_isComplete ? m_done : m_cancel);
    setEscapeCancels(!m_isPublishing);
    fitFrame();
}

void PublishSheet::setStatus(const QString& status)
{
    m_statusMessage = status;
    refreshState();
}

void PublishSheet::publish()
{
    if (m_isPublishing || m_isComplete)
        return;
    // Set before anything else is started: setStatus below redraws from this flag, and a second
    // call to publish stops at the check above. It stays true through the gathering, the question
    // and the upload.
    m_isPublishing = true;
    m_errorMessage.reset();
    m_currentFile.clear();

    // The chosen folder is kept with the project even when the run fails later; the automatic publish follows
    // only the server and folder of a publish that succeeded (Publish::run records them).
    m_trimmedPath = m_picker->remotePath().trimmed();
    if (m_trimmedPath != m_project.publishRemotePath.value_or(QString()) && m_context.projectStore)
        m_context.projectStore->setPublishRemotePath(
            m_project.id, m_trimmedPath.isEmpty() ? std::nullopt : std::optional<QString>(m_trimmedPath));
    setStatus(QStringLiteral("Scanning files..."));

    Publish::Gather job{m_project.name, m_project.path, m_project.displayPath(),
                        m_project.publishOutputPath.value_or(QString())};
    // Whatever gather throws, such as a missing folder or unreadable ignore rules, arrives as a
    // sentence and ends in showError, which makes Publish available again.
    runGuarded(
        this, Publish::gather(std::move(job)), [this](Publish::Gathered result) { gathered(std::move(result)); },
        [this](const QString& sentence) { showError(sentence); });
}

void PublishSheet::gathered(Publish::Gathered result)
{
    showUnsendable(result.unsendable);
    // An empty folder has already failed in gather. This case is left for a folder in which the
    // files found all have names that can't be sent.
    if (result.files.isEmpty() && result.heldBack.isEmpty()) {
        showError(userFacingMessage(Publish::nothingToPublish(m_project.name)));
        return;
    }
    if (result.heldBack.isEmpty())
        upload(std::move(result.files));
    else
        askAboutHeldBack(std::move(result));
}

Alert* PublishSheet::heldBackQuestion(const QList<DeployFile>& heldBack, QWidget* parent)
{
    // The question is only built here; askAboutHeldBack opens it and reads the answer. It tells
    // the buttons apart by their object names, so a name changed here has to be changed there as
    // well.
    const qsizetype count = heldBack.size();
    auto* alert = new Alert(parent);
    alert->setObjectName(QStringLiteral("heldBackAlert"));
    alert->setSymbol(QStringLiteral("exclamationmark.triangle.fill"), Palette::warning);
    alert->setText(count == 1 ? QStringLiteral("Leave out 1 private file?")
                              : QStringLiteral("Leave out %1 private files?").arg(count));
    const bool one = count == 1;
    alert->setInformativeText(
        nameList(heldBack)
        + (one ? QString::fromUtf16(u" may hold a private key or is left out by your project’s ignore rules. It stays "
                                    u"on this computer unless you upload it too.")
               : QString::fromUtf16(u" may hold private keys or are left out by your project’s ignore rules. They stay "
                                    u"on this computer unless you upload them too.")));
    alert->addButton(QStringLiteral("Cancel"), Alert::Role::reject)->setObjectName(QStringLiteral("cancelPublish"));
    alert->addButton(one ? QStringLiteral("Upload It Too") : QStringLiteral("Upload Them Too"),
                     Alert::Role::destructive)
        ->setObjectName(QStringLiteral("uploadHeldBack"));
    QAbstractButton* leaveOut =
        alert->addButton(one ? QStringLiteral("Leave It Out") : QStringLiteral("Leave Them Out"), Alert::Role::accept);
    leaveOut->setObjectName(QStringLiteral("leaveOutHeldBack"));
    // Return therefore chooses the answer that keeps the files on this computer.
    alert->setDefaultButton(leaveOut);
    return alert;
}

void PublishSheet::askAboutHeldBack(Publish::Gathered result)
{
    Alert* alert = heldBackQuestion(result.heldBack, this);
    // open below returns at once, so the handler owns a copy of the result for when the answer
    // comes. Until then m_isPublishing is still true, which keeps the sheet from being closed or a
    // second publish from starting.
    connect(alert, &QDialog::finished, this, [this, alert, result] {
        const QAbstractButton* clicked = alert->clickedButton();
        // Cancel, Escape or a close sends nothing: the sheet is as it was before Publish.
        if (clicked == nullptr || clicked->objectName() == QLatin1String("cancelPublish")) {
            m_isPublishing = false;
            refreshState();
            return;
        }
        QList<DeployFile> files = result.files;
        if (clicked->objectName() == QLatin1String("uploadHeldBack"))
            files += result.heldBack;
        // Leaving the held-back files out can leave nothing to send, when they were the only
        // sendable ones.
        if (files.isEmpty()) {
            showError(userFacingMessage(Publish::nothingToPublish(m_project.name)));
            return;
        }
        upload(std::move(files));
    });
    alert->open();
}

void PublishSheet::upload(QList<DeployFile> files)
{
    const int total = int(files.size());
    m_totalFiles = total;
    m_uploadedCount = 0;
    // A copy stays with the sheet, because the job takes the list away below and the progress
    // callback needs the names to show the current file.
    m_sending = files;
    setStatus(QStringLiteral("Uploading %1 file%2...").arg(total).arg(total == 1 ? QString() : QStringLiteral("s")));

    QPointer<PublishSheet> sheet(this);
    Publish::Job job;
    job.projectId = m_project.id;
    job.files = std::move(files);
    job.remotePath = m_trimmedPath;
    job.config = ftpConfig();
    job.store = m_context.projectStore;
    job.settings = m_context.settings;
    // The callback may run after the sheet has closed, so it holds a QPointer and not this. done
    // counts finished files and so is also the index of the current one: with 2 of 5 done, the
    // name comes from m_sending[2], the third file. When done reaches total there is no current
    // file and the name is empty.
    job.progress = [sheet](int done, int total) {
        if (sheet)
            sheet->showProgress(done, total,
                                done < sheet->m_sending.size() && done < total ? sheet->m_sending[done].relativePath
                                                                               : QString());
    };
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // task object.
    uploadTask(sheet, std::move(job));
}

// The method is static and takes a QPointer because the sheet may be deleted during the wait; a
// member coroutine would come back to a dangling this.
QCoro::Task<> PublishSheet::uploadTask(QPointer<PublishSheet> sheet, Publish::Job job)
{
    const Publish::Result result = co_await Publish::run(std::move(job));
    if (!sheet)
        co_return; // closed meanwhile: the upload ended all the same
    sheet->finished(result);
}

void PublishSheet::finished(const Publish::Result& result)
{
    if (result.published)
        showComplete();
    else
        showError(result.errorMessage.value_or(QString()));
}

void PublishSheet::showProgress(int done, int total, const QString& currentFile)
{
    // Set here as well, so the progress row shows even when this is called without a publish
    // before it.
    m_isPublishing = true;
    m_uploadedCount = done;
    m_totalFiles = total;
    m_currentFile = currentFile;
    // The count names the file in progress: 2 done of 5 reads "file 3 of 5". The minimum keeps the
    // last report, 5 of 5 done, from reading "file 6 of 5".
    setStatus(QStringLiteral("Uploading file %1 of %2...").arg(std::min(done + 1, total)).arg(total));
}

void PublishSheet::showComplete()
{
    m_isPublishing = false;
    // From here on publish returns at once and Done takes the place of Publish and Cancel, so a
    // sheet makes one successful publish.
    m_isComplete = true;
    m_currentFile.clear();
    refreshState();
}

void PublishSheet::showError(const QString& sentence)
{
    // m_isComplete stays false, so the folder choice and the Publish button come back for another
    // try. The message remains until the next publish clears it.
    m_isPublishing = false;
    m_errorMessage = sentence;
    refreshState();
}
