#pragma once
#include "design/AppContext.h"
#include "design/SheetFrame.h"
#include "projects/Project.h"
#include "sheets/branches/TossIdeaFlow.h"

#include <optional>

class StyledButton;
class TokenLabel;

// Throws away the checked-out idea and goes back to the main branch. Unsaved work is put aside as paused work
// first. The work runs to its end when the sheet is closed meanwhile.
class TossIdeaSheet : public SheetFrame {
    Q_OBJECT
public:
    TossIdeaSheet(const AppContext& context, const Project& project, QWidget* parent = nullptr);

    bool isLoading() const { return m_isLoading; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    const std::optional<QString>& partialSuccessMessage() const { return m_partialSuccessMessage; }

    // The toss button's action.
    void tossIdea();
    // What a running or failed toss shows.
    void setLoading(bool loading);
    void setErrorMessage(std::optional<QString> message);

private:
    static QCoro::Task<> tossTask(QPointer<TossIdeaSheet> sheet, TossIdea::Job job);
    void refreshTexts();
    void refreshFromWatcher();
    void setPartialSuccess(std::optional<QString> message);

    AppContext m_context;
    Project m_project;
    bool m_isLoading = false;
    std::optional<QString> m_errorMessage;
    std::optional<QString> m_partialSuccessMessage;

    TokenLabel* m_title;
    TokenLabel* m_ideaName;
    QWidget* m_warning;
    TokenLabel* m_warningLine;
    QWidget* m_partialRow;
    TokenLabel* m_partialText;
    QWidget* m_errorRow;
    TokenLabel* m_errorText;
    StyledButton* m_toss;
};
