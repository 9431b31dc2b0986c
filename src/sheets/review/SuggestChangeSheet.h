#pragma once
#include "design/AppContext.h"
#include "design/SheetFrame.h"
#include "projects/Project.h"
#include "services/PullRequest.h"
#include "sheets/review/SuggestChangeFlow.h"

#include <QStringList>
#include <functional>
#include <optional>

class QVBoxLayout;
class ErrorLine;
class PlainButton;
class ProgressSpinner;
class Picker;
class QLineEdit;
class QPlainTextEdit;
class QScrollArea;
class QStackedWidget;
class StyledButton;
class TokenLabel;

// Proposes the work of the branch that was open when the sheet opened as a suggested change into a branch of
// the project's cloud copy: the form, then "Sent!" or, when Bitbucket refuses the application, the hand-off to
// its web page. A creation or an AI draft that has started runs to its end when the sheet closes.
class SuggestChangeSheet : public SheetFrame {
    Q_OBJECT
public:
    using CreatedHandler = std::function<void(const PullRequest&)>;
    enum class Face { form, sent, handedOff };

    SuggestChangeSheet(const AppContext& context, const Project& project, const QString& currentBranch,
                       CreatedHandler onCreated, QWidget* parent = nullptr);

    const QString& currentBranch() const { return m_currentBranch; }
    Face face() const;
    QString destination() const { return m_destination; }
    QStringList destinationChoices() const;
    bool canSubmit() const;
    bool isDrafting() const { return m_isDrafting; }
    bool isCreating() const { return m_isCreating; }
    bool isLoadingBranches() const { return m_isLoadingBranches; }
    bool apiBlocked() const { return m_apiBlocked; }
    bool needsBackup() const { return m_needsBackup; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }

    // The button actions.
    void draftWithAI();
    void createSuggestion();

    // State as the operations set it (also for pictures of the sheet).
    void setBranches(const QStringList& branches);
    void setDestination(const QString& destination);
    void setTitleText(const QString& title);
    void setDescriptionText(const QString& description);
    void setDrafting(bool drafting);
    void setCreating(bool creating);
    void setApiBlocked(bool blocked);
    void setNeedsBackup(bool needs);
    void setErrorMessage(std::optional<QString> message);
    void showCreated(const PullRequest& created);
    void showHandedOff();

    // Reads the cloud copy's branches; runs once, the first time the form shows.
    void loadBranches();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void addSourceAndDestination(QVBoxLayout* sections);
    void addMessage(QVBoxLayout* sections);
    static QCoro::Task<> loadTask(QPointer<SuggestChangeSheet> sheet, QString folder, QString remoteURL,
                                  QString branch, std::shared_ptr<PullRequestProviding> provider);
    static QCoro::Task<> draftTask(QPointer<SuggestChangeSheet> sheet, SuggestChange::DraftJob job);
    static QCoro::Task<> createTask(QPointer<SuggestChangeSheet> sheet, SuggestChange::Job job);
    QWidget* buildForm();
    QWidget* buildSent();
    QWidget* buildHandedOff();
    // The created suggested change's page, when the host's answer gave one it may open.
    std::optional<QUrl> createdPage() const;
    std::shared_ptr<PullRequestProviding> provider() const;
    void refresh();
    void showFace(Face face);
    void revealError();

    AppContext m_context;
    Project m_project;
    QString m_currentBranch;
    CreatedHandler m_onCreated;

    QString m_destination;
    QStringList m_branches;
    bool m_isDrafting = false;
    bool m_isCreating = false;
    bool m_isLoadingBranches = false;
    bool m_loadStarted = false;
    bool m_apiBlocked = false;
    bool m_needsBackup = false;
    std::optional<QString> m_errorMessage;
    std::optional<PullRequest> m_createdPR;
    bool m_handedOffToWeb = false;

    QStackedWidget* m_faces;
    QScrollArea* m_scroll;
    QWidget* m_form;
    Picker* m_picker;
    QWidget* m_pickerBlock;
    QLineEdit* m_destinationField;
    QWidget* m_destinationBlock;
    QLineEdit* m_titleField;
    QPlainTextEdit* m_descriptionField;
    PlainButton* m_aiButton;
    ProgressSpinner* m_aiSpinner;
    QWidget* m_webNote;
    QWidget* m_uploadNote;
    ErrorLine* m_errorLine;
    StyledButton* m_cancel;
    StyledButton* m_create;
    StyledButton* m_openOnWeb;
    StyledButton* m_sentDone;
    StyledButton* m_handedOffDone;
};
