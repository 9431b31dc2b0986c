#pragma once
#include "design/AppContext.h"
#include "design/SheetFrame.h"
#include "design/TokenLabel.h"
#include "projects/Project.h"
#include "sheets/cloud/CloneFlow.h"
#include "sheets/cloud/GitRunStopper.h"

#include <functional>
#include <optional>

class QVBoxLayout;
class ErrorLine;
class QLabel;
class QLineEdit;
class StyledButton;
class SymbolView;

// Downloads a project from GitHub or Bitbucket into a new folder and adds it to the projects. Someone else's
// GitHub repository is copied to the person's account first. The sheet stays open after success; what to do
// with the new project is the presenter's choice, through `onCloned`.
class CloneSheet : public SheetFrame {
    Q_OBJECT
public:
    using ClonedHandler = std::function<void(const Project&)>;
    CloneSheet(const AppContext& context, ClonedHandler onCloned = {}, QWidget* parent = nullptr);

    QString repoURL() const;
    void setRepoURL(const QString& url);
    QString destinationPath() const { return m_destinationPath; }
    bool isCloning() const { return m_isCloning; }
    bool isComplete() const { return m_isComplete; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    const std::optional<QString>& errorSuggestion() const { return m_errorSuggestion; }
    QString statusMessage() const { return m_statusMessage; }
    bool isSomeoneElsesRepo() const { return m_ownership.someoneElses; }
    // The text of the row under the address field; empty when there is none.
    QString hostHint() const;
    bool canClone() const;

    // The "Choose…" button's action: a folder picker, then the destination is that folder plus the suggested name.
    void chooseDestination();
    // The clone button's action; the work runs to its end when the sheet is closed meanwhile.
    void startClone();

    // What the sheet shows while a clone runs, after it worked, and after it failed.
    void setDestinationPath(const QString& path);
    void showProgress(const QString& status);
    void showComplete();
    void showFailure(const std::optional<QString>& message, const std::optional<QString>& suggestion);

    void reject() override;

private:
    void buildEntry(QVBoxLayout* column);
    void buildStatusRows(QVBoxLayout* column);
    static QCoro::Task<> cloneTask(QPointer<CloneSheet> sheet, Clone::Job job);
    void addressChanged();
    void refresh();

    AppContext m_context;
    ClonedHandler m_onCloned;
    QString m_destinationPath;
    bool m_isCloning = false;
    bool m_isComplete = false;
    std::optional<QString> m_errorMessage;
    std::optional<QString> m_errorSuggestion;
    QString m_statusMessage;
    Clone::Ownership m_ownership;

    TokenLabel* m_title;
    QLineEdit* m_address;
    QWidget* m_hintRow;
    SymbolView* m_hintSymbol;
    TokenLabel* m_hintText;
    TokenLabel* m_path;
    StyledButton* m_choose;
    QWidget* m_forkNotice;
    TokenLabel* m_forkText;
    QWidget* m_historyHint;
    QWidget* m_progressRow;
    TokenLabel* m_progressText;
    QWidget* m_successRow;
    ErrorLine* m_failure;
    GitRunStopper* m_stopper = nullptr;
    StyledButton* m_cancel;
    StyledButton* m_clone;
    StyledButton* m_done;
};
