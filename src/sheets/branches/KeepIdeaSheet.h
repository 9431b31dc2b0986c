#pragma once
#include "design/AppContext.h"
#include "design/SheetFrame.h"
#include "projects/Project.h"
#include "sheets/branches/KeepIdeaFlow.h"

#include <optional>

class StyledButton;
class TokenLabel;

// Folds the checked-out idea into the main branch. Unsaved work is put aside and brought back; a merge that
// stops on a conflict can be abandoned, which returns to the idea with its work. The work runs to its end when
// the sheet is closed meanwhile.
class KeepIdeaSheet : public SheetFrame {
    Q_OBJECT
public:
    KeepIdeaSheet(const AppContext& context, const Project& project, QWidget* parent = nullptr);

    bool isLoading() const { return m_isLoading; }
    bool isMergeConflict() const { return m_conflict.has_value(); }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    const std::optional<QString>& partialSuccessMessage() const { return m_partialSuccessMessage; }

    // The keep button's action and the abort button's.
    void performKeep();
    void abortMergeAndGoBack();
    // What a running or failed keep shows.
    void setLoading(bool loading);
    void showFailure(std::optional<QString> message, std::optional<KeepIdea::Conflict> conflict);

private:
    static QCoro::Task<> keepTask(QPointer<KeepIdeaSheet> sheet, KeepIdea::Job job);
    static QCoro::Task<> abortTask(QPointer<KeepIdeaSheet> sheet, KeepIdea::Job job, KeepIdea::Conflict conflict);
    KeepIdea::Job job() const;
    void refreshTexts();
    void refreshFromWatcher();
    void setPartialSuccess(std::optional<QString> message);

    AppContext m_context;
    Project m_project;
    bool m_isLoading = false;
    bool m_isAborting = false;
    bool m_offIdea = false; // an abort left the folder on main: there is no idea to keep here
    std::optional<QString> m_errorMessage;
    std::optional<KeepIdea::Conflict> m_conflict;
    std::optional<QString> m_partialSuccessMessage;

    TokenLabel* m_title;
    TokenLabel* m_ideaName;
    QWidget* m_notice;
    TokenLabel* m_noticeText;
    QWidget* m_partialRow;
    TokenLabel* m_partialText;
    QWidget* m_errorBlock;
    TokenLabel* m_errorText;
    StyledButton* m_abort;
    StyledButton* m_keep;
};
