#pragma once
#include "design/AppContext.h"
#include "git/GitRecords.h"
#include "projects/Project.h"

#include <QSet>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <optional>

class ErrorLine;
class NoteField;
class PlainButton;
class QAbstractButton;
class QMenu;
class QScrollArea;
class QVBoxLayout;
class StyledButton;
class TermText;
class TokenLabel;

// The composing part of the kelve-it sheet: the note (typed, suggested or written by the AI provider) with its
// hints, the changed files with skip and ignore, the private-file warning and the kelve button. Starts its opening
// work (suggestion, scan, description) the first time it shows; `committed` tells of the snapshot made.
class KelveItComposer : public QWidget {
    Q_OBJECT
public:
    KelveItComposer(const AppContext& context, Project project, std::optional<QString> prefillMessage,
                    QWidget* parent = nullptr);

    static constexpr int previewFileCount = 5;
    static const QString shortNoteHint;
    static const QString vagueNoteHint;
    static const QString toolMadeDescription;
    // The hint for `message`, or none: hints start once five snapshots are made and stop after ten good notes.
    static std::optional<QString> qualityHint(const QString& message, const QString& preAIMessage,
                                              qint64 totalKelveCount, qint64 consecutiveGoodMessages);

    QString message() const;
    void setMessage(const QString& text);
    std::optional<QString> messageQualityHint() const { return m_qualityHint; }
    QString preAIMessage() const { return m_preAIMessage; }
    bool isAIGenerating() const { return m_isAIGenerating; }
    std::optional<QString> aiError() const { return m_aiError; }
    // True once the opening steps (message, scan, description) have all ended.
    bool isOpeningDone() const { return m_openingDone; }
    void generateDescription();

    QStringList flaggedFiles() const { return m_flaggedFiles; }
    QSet<QString> excludedFiles() const { return m_excludedFiles; }
    bool isSafetyOfferShown() const { return m_showAddToSafetyRules && m_lastRemovedFile.has_value(); }
    std::optional<QString> lastRemovedFile() const { return m_lastRemovedFile; }
    // The context menu of a file row.
    QMenu* menuForFile(const FileChange& file);
    void skipFile(const QString& path);
    void includeFile(const QString& path);
    void alwaysIgnore(const FileChange& file, const QString& pattern);
    void leaveOutFlagged(const QString& path);
    void dismissWarning();
    void toggleShowAllFiles();

    // Saves the snapshot of the trimmed note and every change but the skipped files.
    void kelve();
    bool isLoading() const { return m_isLoading; }
    std::optional<QString> errorMessage() const { return m_errorMessage; }
    // The button Return clicks.
    QAbstractButton* defaultButton() const;

Q_SIGNALS:
    void stateChanged();
    void cancelRequested();
    // The snapshot `hash` is made with `note`, the trimmed `typedNote`.
    void committed(const QString& typedNote, const QString& note, const QString& hash);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build();
    void buildHeader(QVBoxLayout* column);
    void buildNote(QVBoxLayout* column);
    void buildAISection(QVBoxLayout* column);
    void buildFileList(QVBoxLayout* column);
    void buildSafety(QVBoxLayout* column);
    void buildFooter(QVBoxLayout* column);
    void refresh();
    void refreshAISection();
    void rebuildFileRows();
    void rebuildWarning();
    void filesChanged();
    void describe(std::function<void()> then);
    void openingScanned(const QStringList& flagged);
    void acceptSafetyOffer();
    void declineSafetyOffer();
    QStringList warnedFiles() const;
    QString folder() const { return m_project.path; }

    AppContext m_context;
    Project m_project;
    std::optional<QString> m_prefillMessage;

    std::optional<QString> m_qualityHint;
    QString m_preAIMessage;
    bool m_isAIGenerating = false;
    std::optional<QString> m_aiError;
    int m_aiPhaseIndex = 0;
    qint64 m_remoteBehind = 0;
    bool m_openingStarted = false;
    bool m_openingDone = false;
    QStringList m_flaggedFiles;
    QSet<QString> m_excludedFiles;
    bool m_showAllFiles = false;
    bool m_flaggedFilesDismissed = false;
    bool m_showAddToSafetyRules = false;
    std::optional<QString> m_lastRemovedFile;
    QStringList m_leftOutSinceOffer; // what "Yes" adds to the safety rules
    bool m_isLoading = false;
    std::optional<QString> m_errorMessage;
    std::optional<QString> m_errorRecoverySuggestion;
    QTimer m_aiPhaseTimer;

    QWidget* m_headerGap = nullptr;
    QWidget* m_intro = nullptr;
    QWidget* m_remoteBanner = nullptr;
    NoteField* m_note = nullptr;
    QWidget* m_tip = nullptr;
    QWidget* m_hintBox = nullptr;
    TokenLabel* m_hintText = nullptr;
    QWidget* m_aiStatus = nullptr;
    QWidget* m_aiProgress = nullptr;
    TokenLabel* m_aiCaption = nullptr;
    ErrorLine* m_aiErrorLine = nullptr;
    QWidget* m_aiButtonHolder = nullptr;
    PlainButton* m_aiButton = nullptr;
    QWidget* m_fileList = nullptr;
    TokenLabel* m_fileCount = nullptr;
    PlainButton* m_showAllButton = nullptr;
    QScrollArea* m_fileScroll = nullptr;
    QWidget* m_warningHolder = nullptr;
    QWidget* m_warning = nullptr;
    QWidget* m_offerHolder = nullptr;
    ErrorLine* m_errorLine = nullptr;
    StyledButton* m_kelveButton = nullptr;
};
