#pragma once
#include "design/AppContext.h"
#include "design/SheetFrame.h"
#include "projects/FolderMetadataFile.h"
#include "projects/Project.h"

#include <QTimer>
#include <chrono>
#include <optional>

class KelveItComposer;
class KelveItCompletion;
class QStackedWidget;

// The sheet in which a snapshot of the open project is saved: the composing part until the snapshot is made, then
// the completion part with a countdown of ten seconds during which the note can still be changed, and the
// hand-off that follows it.
class KelveItSheet : public SheetFrame {
    Q_OBJECT
public:
    KelveItSheet(const AppContext& context, Project project, std::optional<QString> prefillMessage,
                 QWidget* parent = nullptr);

    static constexpr int sheetWidth = 460;
    static constexpr int countdownTenths = 100;

    KelveItComposer* composer() const { return m_composer; }
    KelveItCompletion* completion() const { return m_completion; }
    bool isComplete() const { return m_isComplete; }
    // Tenths of a second left on the countdown, 100 down to 0.
    int countdownRemaining() const { return m_countdownTenths; }
    bool isCountdownRunning() const { return m_countdown.isActive(); }
    // A shorter countdown step for tests and the gallery.
    void setCountdownTick(std::chrono::milliseconds tick);
    // "Done": stops the countdown and finishes now (after an edit still being saved).
    void pressDone();
    bool hasFinished() const { return m_finished; }
    // The graduation nudge is shown over the sheet; the sheet closes when it closes.
    bool showGraduationNudge() const { return m_showGraduationNudge; }

Q_SIGNALS:
    // The snapshot is handed on: the countdown ran out or "Done" was pressed. Emitted once, before the sheet
    // closes; closing the sheet any other way never emits it.
    void snapshotHandedOn();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void fitToContent();
    void committed(const QString& typedNote, const QString& note, const QString& hash);
    void tick();
    void finish();
    void updateKeys();

    AppContext m_context;
    Project m_project;
    KelveItComposer* m_composer;
    KelveItCompletion* m_completion;
    QStackedWidget* m_pages;
    QTimer m_countdown;
    int m_countdownTenths = countdownTenths;
    bool m_isComplete = false;
    bool m_closed = false;
    bool m_finishRequested = false;
    bool m_finished = false;
    bool m_showGraduationNudge = false;
    // No commit of the application's lands in the folder while the sheet is open and the countdown runs.
    std::optional<FolderMetadataFile::CommitHold> m_commitHold;
};
