#pragma once
#include "design/AppContext.h"
#include "design/SheetFrame.h"
#include "projects/Project.h"
#include "services/PullRequest.h"

#include <functional>
#include <memory>
#include <optional>

class QScrollArea;
class Alert;
class AppSettings;
class QVBoxLayout;
class StyledButton;
class TintedBox;
class TokenLabel;

// One open suggested change: who proposed it and when, its files, an AI summary and what they wrote, with trying
// it out, accepting and declining it. `onAction` runs once the host accepted or declined it, also when the sheet
// has closed by then.
class SuggestedChangeDetailSheet : public SheetFrame {
    Q_OBJECT
public:
    enum class Action { none, tryingOut, accepting, declining };

    SuggestedChangeDetailSheet(const AppContext& context, const Project& project, const PullRequest& change,
                               std::function<void()> onAction, QWidget* parent = nullptr);

    const PullRequest& change() const { return m_change; }
    const QList<PRFile>& files() const { return m_files; }
    bool isLoadingFiles() const { return m_isLoadingFiles; }
    const std::optional<QString>& filesError() const { return m_filesError; }
    const std::optional<QString>& aiSummary() const { return m_aiSummary; }
    bool isLoadingAI() const { return m_isLoadingAI; }
    Action runningAction() const { return m_action; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    const std::optional<QString>& successMessage() const { return m_successMessage; }
    StyledButton* tryOutButton() const { return m_tryOut; }
    StyledButton* declineButton() const { return m_decline; }
    StyledButton* acceptButton() const { return m_accept; }

    // The three actions. Declining asks first; the decline itself starts after "Decline".
    void tryItOut();
    void acceptChange();
    Alert* confirmDecline();
    void declineChange();

    // What the sheet shows: for the gallery and the operations above.
    void showLoadingFiles(); // without starting a load
    void showFiles(const QList<PRFile>& files);
    void showFilesError(const QString& sentence);
    void showSummary(bool loading, const std::optional<QString>& summary);
    void showMessages(const std::optional<QString>& success, const std::optional<QString>& error);
    void setRunningAction(Action action);

    // The text the AI is asked to summarise.
    static QString summaryRequest(const PullRequest& change, const QList<PRFile>& files);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void addSummaryCard(QVBoxLayout* sections);
    void addFiles(QVBoxLayout* sections);
    void addNotes(QVBoxLayout* sections);
    void buildHeader();
    void refresh();
    // Shows the outcome of an accept or decline: closes once the change is settled here.
    void finishHostAction(bool settled, const std::optional<QString>& error, bool merged);
    void rebuildFiles();
    QString tokenForRemote() const;
    std::shared_ptr<PullRequestProviding> hostProvider() const; // none for a host without suggested changes

    AppContext m_context;
    Project m_project;
    PullRequest m_change;
    std::function<void()> m_onAction;
    bool m_started = false;

    QList<PRFile> m_files;
    bool m_isLoadingFiles = true;
    std::optional<QString> m_filesError;
    std::optional<QString> m_aiSummary;
    bool m_isLoadingAI = false;
    Action m_action = Action::none;
    bool m_merged = false; // accepted on the host; only bringing it in here failed
    std::optional<QString> m_errorMessage;
    std::optional<QString> m_successMessage;

    TintedBox* m_summaryCard = nullptr;
    QWidget* m_summaryLoading = nullptr;
    TokenLabel* m_summaryText = nullptr;
    QWidget* m_filesLoading = nullptr;
    QWidget* m_fileRows = nullptr;
    QVBoxLayout* m_fileRowsLayout = nullptr;
    TokenLabel* m_noFiles = nullptr;
    QWidget* m_filesErrorLine = nullptr;
    TokenLabel* m_filesErrorText = nullptr;
    QWidget* m_successLine = nullptr;
    TokenLabel* m_successText = nullptr;
    QWidget* m_errorLine = nullptr;
    QScrollArea* m_scroll = nullptr;
    TokenLabel* m_errorText = nullptr;
    StyledButton* m_tryOut = nullptr;
    StyledButton* m_decline = nullptr;
    StyledButton* m_accept = nullptr;
};
