#include "sheets/snapshot/KelveItSheet.h"

#include "design/Motion.h"
#include "projects/AppSettings.h"
#include "projects/ProjectStore.h"
#include "sheets/publish/PublishAfterSnapshot.h"
#include "sheets/snapshot/AfterSnapshot.h"
#include "sheets/snapshot/KelveItCompletion.h"
#include "sheets/snapshot/KelveItComposer.h"
#include "sheets/snapshot/TerminologyGraduationSheet.h"

#include <QCloseEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

KelveItSheet::KelveItSheet(const AppContext& context, Project project, std::optional<QString> prefillMessage,
                           QWidget* parent)
    : SheetFrame({sheetWidth, 0}, parent), m_context(context), m_project(std::move(project)),
      m_composer(new KelveItComposer(context, m_project, std::move(prefillMessage))),
      m_completion(new KelveItCompletion(context, m_project.path)), m_pages(new QStackedWidget)
{
    setObjectName(QStringLiteral("kelveItSheet"));
    setMinimumHeight(280);
    setMaximumHeight(700);
    m_pages->addWidget(m_composer);
    m_pages->addWidget(m_completion);
    column()->addWidget(m_pages);

    m_commitHold.emplace(m_project.path);
    m_countdown.setInterval(100);
    connect(&m_countdown, &QTimer::timeout, this, &KelveItSheet::tick);
    connect(this, &QDialog::finished, this, [this] {
        m_closed = true;
        m_countdown.stop();
        m_commitHold.reset();
    });
    connect(m_composer, &KelveItComposer::cancelRequested, this, &QDialog::reject);
    connect(m_composer, &KelveItComposer::committed, this, &KelveItSheet::committed);
    connect(m_completion, &KelveItCompletion::doneRequested, this, &KelveItSheet::pressDone);
    connect(m_completion, &KelveItCompletion::amendEnded, this, [this] {
        if (m_finishRequested)
            finish();
    });
    connect(m_composer, &KelveItComposer::stateChanged, this, &KelveItSheet::updateKeys);
    connect(m_completion, &KelveItCompletion::stateChanged, this, &KelveItSheet::updateKeys);
    m_completion->setRemaining(m_countdownTenths, countdownTenths);
    updateKeys();
}

void KelveItSheet::updateKeys()
{
    // After the snapshot Return and Escape finish ("Done": nothing is skipped), unless the note is being edited,
    // where Escape cancels the edit.
    setDefaultButton(m_isComplete ? m_completion->defaultButton() : m_composer->defaultButton());
    setEscapeButton(m_isComplete ? m_completion->escapeButton() : nullptr);
}

void KelveItSheet::committed(const QString& typedNote, const QString& note, const QString& hash)
{
    // A sheet closed meanwhile starts no countdown: nothing is handed on from a closed sheet.
    if (m_closed)
        return;
    m_isComplete = true;
    const bool celebrate = m_context.settings->showKelveCelebration() && !Motion::reduceMotion();
    m_completion->showSnapshot(typedNote, note, hash, celebrate);
    const std::optional<Project> current =
        m_context.projectStore ? m_context.projectStore->project(m_project.id) : std::nullopt;
    m_completion->showPublishNote(m_context.settings
                                          && PublishAfterSnapshot::tellWaiting(current.value_or(m_project),
                                                                               *m_context.settings)
                                      ? PublishAfterSnapshot::waitingSentence()
                                      : QString());
    m_pages->setCurrentWidget(m_completion);
    updateKeys();
    m_countdown.start();
}

void KelveItSheet::tick()
{
    if (m_completion->isEditingMessage() || m_completion->isAmending())
        return; // held while the note is edited or an edit is being saved
    m_countdownTenths = std::max(0, m_countdownTenths - 1);
    m_completion->setRemaining(m_countdownTenths, countdownTenths);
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
    if (m_completion->isAmending()) {
        m_finishRequested = true; // once the edit has landed
        return;
    }
    m_finished = true;
    m_countdown.stop();
    m_commitHold.reset(); // a waiting settings commit goes before the backup
    // The backup and the upload run on their own, holding the store and settings, not this sheet.
    AfterSnapshot::handOn(m_project, m_context.projectStore, m_context.settings);
    Q_EMIT snapshotHandedOn();
    if (m_context.settings && m_context.settings->shouldShowGraduationNudge()) {
        m_showGraduationNudge = true;
        auto* nudge = new TerminologyGraduationSheet(m_context.settings, m_context.events, this);
        connect(nudge, &QDialog::finished, this, &QDialog::accept, Qt::QueuedConnection);
        nudge->open();
        return;
    }
    accept();
}

void KelveItSheet::setCountdownTick(std::chrono::milliseconds tick)
{
    m_countdown.setInterval(tick);
}

bool KelveItSheet::event(QEvent* event)
{
    const bool handled = SheetFrame::event(event);
    if (event->type() == QEvent::LayoutRequest)
        fitToContent(); // a section came or went, or a text changed
    return handled;
}

void KelveItSheet::fitToContent()
{
    // As tall as the content at this width, within the sheet's least and greatest height.
    if (!isWindow() || !isVisible())
        return;
    const int needed = column()->hasHeightForWidth() ? column()->heightForWidth(width()) : column()->sizeHint().height();
    const int fitted = std::clamp(needed, minimumHeight(), maximumHeight());
    if (fitted != height())
        resize(width(), fitted);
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
