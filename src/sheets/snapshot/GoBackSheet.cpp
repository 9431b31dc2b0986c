/*
 * Asks for confirmation before a folder is taken back to a chosen snapshot, then runs GoBack::run
 * and shows its failure. The constructor lays out the widgets and leaves the changing texts to
 * refreshTexts and refreshBox, which run at its end and again when the naming style changes; a new
 * folder status refreshes the box alone. goBack locks the button, clears the old error and starts
 * goBackTask. Success accepts the sheet, while failure unlocks the button for another try.
 */
#include "sheets/snapshot/GoBackSheet.h"

#include "design/StyledButton.h"
#include "design/SheetParts.h"
#include "monitoring/FolderWatcher.h"
#include "projects/AppSettings.h"
#include "projects/Term.h"
#include "design/GitTooltip.h"
#include "design/SymbolView.h"
#include "design/TintedBox.h"
#include "design/TokenLabel.h"
#include "design/ErrorLine.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
const QString kGoBackSymbol = QStringLiteral("arrow.counterclockwise");

NamingStyle namingStyle(const AppContext& context)
{
    // Without settings the vimbo style is used, so the sheet can be built from a context that has
    // none.
    return context.settings ? context.settings->namingStyle() : NamingStyle::vimbo;
}
} // namespace

GoBackSheet::GoBackSheet(const AppContext& context, const Project& project, const CommitEntry& entry, QWidget* parent)
    : SheetFrame({460, 420}, parent), m_context(context), m_project(project), m_entry(entry)
{
    setObjectName(QStringLiteral("goBackSheet"));
    auto* column = this->column();

    m_title = addHeader(kGoBackSymbol, Palette::accent,
                        QStringLiteral("This will restore your files to how they looked at:"));

    // The snapshot
    auto* card = new TintedBox(Palette::surface, Palette::border, 12);
    card->setObjectName(QStringLiteral("snapshotCard"));
    auto* cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(16, 16, 16, 16);
    cardColumn->setSpacing(8);
    auto* message = wrappingText(u'"' + entry.message + u'"', Palette::textPrimary, Typography::bodySemibold);
    message->setObjectName(QStringLiteral("snapshotMessage"));
    // A long message is held to two lines, so that it doesn't crowd the notice and the button out
    // of the sheet.
    message->setMaximumLines(2);
    cardColumn->addWidget(message);
    auto* date = wrappingText(dateLabel(entry.date), Palette::textTertiary, Typography::caption);
    date->setObjectName(QStringLiteral("snapshotDate"));
    cardColumn->addWidget(date);
    column->addWidget(card);
    column->addSpacing(16);

    // What happens to the unsaved work
    m_boxSymbol = new SymbolView(QString(), 14, Palette::info);
    // Title and text start empty; refreshBox fills them according to whether there is unsaved
    // work.
    auto* boxTexts = new QWidget;
    auto* boxColumn = new QVBoxLayout(boxTexts);
    boxColumn->setContentsMargins(0, 0, 0, 0);
    boxColumn->setSpacing(2);
    m_boxTitle = wrappingText(QString(), Palette::textPrimary, Typography::captionSemibold);
    m_boxTitle->setObjectName(QStringLiteral("boxTitle"));
    m_boxText = wrappingText(QString(), Palette::textTertiary, Typography::caption);
    m_boxText->setObjectName(QStringLiteral("boxText"));
    boxColumn->addWidget(m_boxTitle);
    boxColumn->addWidget(m_boxText);
    m_box = noticeBox(Palette::infoSubtle, m_boxSymbol, boxTexts);
    m_box->setObjectName(QStringLiteral("reassuranceBox"));
    column->addWidget(m_box);

    // The failure
    m_errorLine = new QWidget;
    m_errorLine->setObjectName(QStringLiteral("errorLine"));
    auto* errorColumn = new QVBoxLayout(m_errorLine);
    // The gap of 12 is part of the wrapper, so hiding the wrapper removes the space together with
    // the error.
    errorColumn->setContentsMargins(0, 12, 0, 0);
    auto* errorLine = new ErrorLine;
    m_errorText = errorLine->label();
    m_errorText->setObjectName(QStringLiteral("errorText"));
    errorColumn->addWidget(errorLine);
    m_errorLine->hide();
    column->addWidget(m_errorLine);

    column->addStretch(1);

    m_goBack = addButtonRow(ButtonStyle::primary, kGoBackSymbol);
    m_goBack->setObjectName(QStringLiteral("goBackButton"));
    // The command is only text for the tooltip. The restore itself is done by GoBack::run, which
    // gets the full hash rather than this id.
    GitTooltip::attach(m_goBack, QStringLiteral("git checkout ") + entry.id + QStringLiteral(" -- ."),
                       QStringLiteral("Restore all files to this version"), context.hints, context.settings);
    connect(m_goBack, &QAbstractButton::clicked, this, &GoBackSheet::goBack);

    if (context.settings)
        connect(context.settings, &AppSettings::namingStyleChanged, this, [this] {
            // Both are needed, because the title of the box is worded by the naming style too.
            refreshTexts();
            refreshBox();
        });
    if (context.folderWatcher)
        connect(context.folderWatcher, &FolderWatcher::currentStatusChanged, this, &GoBackSheet::refreshBox);
    refreshTexts();
    refreshBox();
}

void GoBackSheet::refreshTexts()
{
    const NamingStyle style = namingStyle(m_context);
    m_title->setText(text(Term::goBackToThisVersion, style));
    m_goBack->setTermText(Term::goBackToThis, style);
}

void GoBackSheet::refreshBox()
{
    // Without a watcher the sheet assumes there is no unsaved work. This decides the wording only:
    // GoBack::run puts work aside whatever the box says.
    const bool hasWork = m_context.folderWatcher && !m_context.folderWatcher->currentStatus().changedFiles.isEmpty();
    if (hasWork) {
        m_box->setFill(Palette::infoSubtle);
        m_boxSymbol->setSymbol(QStringLiteral("info.circle.fill"));
        m_boxSymbol->setTint(Palette::info);
        m_boxTitle->setText(workPutAsideNotice(namingStyle(m_context)));
        m_boxText->setText(QString::fromUtf16(u"VimboKelve will put your unsaved work aside before going back, so "
                                              u"nothing is lost. Pick it back up whenever you’re ready."));
    } else {
        m_box->setFill(Palette::successSubtle);
        m_boxSymbol->setSymbol(QStringLiteral("checkmark.shield.fill"));
        m_boxSymbol->setTint(Palette::success);
        m_boxText->setText(QString::fromUtf16(u"Your timeline is preserved — you can always go forward again."));
    }
    // The title is used for unsaved work only. Its old text may remain while hidden, since the
    // other branch doesn't clear it and the first sets it anew before it shows again.
    m_boxTitle->setVisible(hasWork);
}

void GoBackSheet::setLoading(bool loading)
{
    // The flag is kept apart from the button's state because goBack tests it, and so turns away a
    // call that doesn't come from a click.
    m_isLoading = loading;
    m_goBack->setEnabled(!loading);
    setButtonBusy(m_goBack, loading, kGoBackSymbol);
}

void GoBackSheet::setErrorMessage(std::optional<QString> message)
{
    // No message both empties the label and hides the line, so an old error can't reappear with
    // the next one.
    m_errorMessage = std::move(message);
    m_errorText->setText(m_errorMessage.value_or(QString()));
    m_errorLine->setVisible(m_errorMessage.has_value());
}

void GoBackSheet::goBack()
{
    if (m_isLoading)
        return;
    // Locked before the task starts, since the coroutine runs straight away up to its first
    // suspension.
    setLoading(true);
    setErrorMessage(std::nullopt);
    // The job holds copies of the project and snapshot values and guarded pointers to the shared
    // objects, so it doesn't depend on the sheet's members once started.
    goBackTask(QPointer(this), GoBack::Job{m_project.id, m_project.path, m_entry.fullHash,
                                           QPointer(m_context.folderWatcher), QPointer(m_context.projectStore)});
}

QCoro::Task<> GoBackSheet::goBackTask(QPointer<GoBackSheet> sheet, GoBack::Job job)
{
    // The sheet may be destroyed during this wait, so afterwards it is reached only through the
    // guarded pointer, never through this.
    const GoBack::Result result = co_await GoBack::run(std::move(job));
    if (!sheet)
        co_return; // closed meanwhile: the work is done all the same
    if (result.restored) {
        sheet->accept();
        co_return;
    }
    // Each way GoBack::run can return without a restore sets a sentence, so the error line has
    // text to show here.
    sheet->setErrorMessage(result.errorMessage);
    sheet->setLoading(false);
}
