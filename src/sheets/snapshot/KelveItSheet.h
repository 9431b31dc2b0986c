#pragma once
#include "design/AppContext.h"
#include "design/SheetFrame.h"
#include "git/GitRecords.h"
#include "projects/Project.h"
#include "sheets/snapshot/KelveItFlow.h"

#include <QDialog>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <optional>

class AppSettings;
class FolderWatcher;
class ProjectStore;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class StyledButton;

// The sheet in which a snapshot of the open project is saved: the note (typed, suggested or written by the AI
// provider), the changed files with skip and ignore, the private-key warning; then the commit, a countdown of
// ten seconds during which the note can still be changed, and the hand-off that follows it.
class KelveItSheet : public SheetFrame {
    Q_OBJECT
public:
    KelveItSheet(const AppContext& context, Project project, std::optional<QString> prefillMessage,
                 QWidget* parent = nullptr);
    ~KelveItSheet() override;

    static constexpr int sheetWidth = 460;
    static constexpr int previewFileCount = 5;
    static constexpr int countdownTenths = 100;

    // ---- the note and its hints
    static const QSet<QString>& vagueWords();
    static const QString shortNoteHint;
    static const QString vagueNoteHint;
    static const QString toolMadeDescription;
    static const QStringList aiProgressCaptions;
    // The hint for `message`, or none: hints start once five snapshots are made and stop after ten good notes.
    static std::optional<QString> qualityHint(const QString& message, const QString& preAIMessage,
                                              qint64 totalKelveCount, qint64 consecutiveGoodMessages);
    // A note of at least 10 characters that is not one vague word.
    static bool isGoodNote(const QString& trimmedNote);
    // The three texts of the private-file warning for `count` files: title, body, dismiss button.
    static QStringList privateFileWarningTexts(int count);

    QString message() const;
    void setMessage(const QString& text);
    std::optional<QString> messageQualityHint() const { return m_qualityHint; }
    QString preAIMessage() const { return m_preAIMessage; }
    bool isAIGenerating() const { return m_isAIGenerating; }
    std::optional<QString> aiError() const { return m_aiError; }
    int aiPhaseIndex() const { return m_aiPhaseIndex; }
    qint64 remoteBehind() const { return m_remoteBehind; }
    // True once the opening steps (message, scan, description) have all ended.
    bool isOpeningDone() const { return m_openingDone; }

    // ---- files and safety
    QStringList flaggedFiles() const { return m_flaggedFiles; }
    QSet<QString> excludedFiles() const { return m_excludedFiles; }
    bool showAllFiles() const { return m_showAllFiles; }
    bool flaggedFilesDismissed() const { return m_flaggedFilesDismissed; }
    bool isSafetyOfferShown() const { return m_showAddToSafetyRules && m_lastRemovedFile.has_value(); }
    std::optional<QString> lastRemovedFile() const { return m_lastRemovedFile; }
    // The flagged files the warning names: those not skipped, while it isn't dismissed.
    QStringList warnedFiles() const;
    // The context menu of a file row.
    QMenu* menuForFile(const FileChange& file);
    void skipFile(const QString& path);
    void includeFile(const QString& path);
    void alwaysIgnore(const FileChange& file, const QString& pattern);
    void leaveOutFlagged(const QString& path);
    void dismissWarning();
    void acceptSafetyOffer();
    void declineSafetyOffer();
    void toggleShowAllFiles();

    // ---- actions
    void generateDescription();
    void kelve();

    // ---- after the commit
    bool isLoading() const { return m_isLoading; }
    std::optional<QString> errorMessage() const { return m_errorMessage; }
    std::optional<QString> errorRecoverySuggestion() const { return m_errorRecoverySuggestion; }
    bool isComplete() const { return m_isComplete; }
    // Tenths of a second left on the countdown, 100 down to 0.
    int countdownRemaining() const { return m_countdownTenths; }
    bool isCountdownRunning() const { return m_countdown.isActive(); }
    bool isEditingMessage() const { return m_isEditingMessage; }
    QString editedMessage() const { return m_editedMessage; }
    void setEditedMessage(const QString& text);
    bool isAmending() const { return m_isAmending; }
    std::optional<QString> amendError() const { return m_amendError; }
    bool isCelebrationVisible() const { return m_celebrationVisible; }
    // The snapshot this sheet made (full hash), as it stands after any edit.
    QString snapshotHash() const { return m_snapshotHash; }
    bool hasFinished() const { return m_finished; }
    // The graduation nudge is shown over the sheet; the sheet closes when it closes.
    bool showGraduationNudge() const { return m_showGraduationNudge; }
    // "10s" … "1s", "0s".
    QString secondsLabel() const;
    static QString secondsLabel(int tenths);
    static inline const QString& headMovedSentence = KelveIt::headMovedSentence;

    void startEditingMessage();
    void cancelEditingMessage();
    void saveEditedMessage();
    // "Done": stops the countdown and finishes now (after an edit still being saved).
    void pressDone();

    // A shorter countdown step for tests and the gallery.
    void setCountdownTick(std::chrono::milliseconds tick);
    // Animations of the AI caption; tests shorten it.
    void setAIPhaseInterval(std::chrono::milliseconds interval);

Q_SIGNALS:
    void stateChanged();
    // The snapshot is handed on: the countdown ran out or "Done" was pressed. Emitted once, before the sheet
    // closes; closing the sheet any other way never emits it.
    void snapshotHandedOn();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Shared;
    friend struct Shared;
    void buildComposing();
    void buildCompletion();
    void refresh();
    void rebuildFileRows();
    void rebuildWarning();
    void applyEditorLook();
    void evaluateMessageQuality();
    void onMessageEdited();
    void commitSucceeded(const QString& note, const QString& hash);
    void commitFailed(const QString& sentence, const std::optional<QString>& suggestion);
    void startCountdown();
    void tick();
    void finish();
    void amendEnded(bool ok, const QString& note, const QString& hash, const QString& sentence);
    QString folder() const { return m_project.path; }

    AppContext m_context;
    Project m_project;
    std::optional<QString> m_prefillMessage;

    // composing
    std::optional<QString> m_qualityHint;
    QString m_preAIMessage;
    bool m_isAIGenerating = false;
    std::optional<QString> m_aiError;
    int m_aiPhaseIndex = 0;
    qint64 m_remoteBehind = 0;
    bool m_openingStarted = false;
    bool m_openingDone = false;
    bool m_settingMessage = false;
    QStringList m_flaggedFiles;
    QSet<QString> m_excludedFiles;
    bool m_showAllFiles = false;
    bool m_flaggedFilesDismissed = false;
    bool m_showAddToSafetyRules = false;
    std::optional<QString> m_lastRemovedFile;
    bool m_isLoading = false;
    std::optional<QString> m_errorMessage;
    std::optional<QString> m_errorRecoverySuggestion;

    // completed
    bool m_isComplete = false;
    bool m_closed = false;
    int m_countdownTenths = countdownTenths;
    bool m_isEditingMessage = false;
    QString m_committedNote; // `message` after the commit: what the snapshot's description is compared with
    QString m_editedMessage;
    bool m_isAmending = false;
    std::optional<QString> m_amendError;
    bool m_celebrationVisible = false;
    QString m_snapshotHash;
    bool m_finishRequested = false;
    bool m_finished = false;
    bool m_showGraduationNudge = false;
    QTimer m_countdown;
    QTimer m_aiPhaseTimer;

    // widgets
    QStackedWidget* m_pages = nullptr;
    struct Widgets;
    Widgets* m_w = nullptr;
};
