#pragma once
#include "design/AppContext.h"
#include "design/SheetFrame.h"
#include "git/GitRecords.h"
#include "sheets/snapshot/GoBackFlow.h"
#include "projects/Project.h"

#include <optional>

class StyledButton;
class SymbolView;
class TintedBox;
class TokenLabel;

// Returns every file of the project to one snapshot of the timeline. The unsaved work is put aside first and
// waits as paused work; a failed attempt brings it back and says so. The work runs to its end when the sheet
// is closed meanwhile.
class GoBackSheet : public SheetFrame {
    Q_OBJECT
public:
    GoBackSheet(const AppContext& context, const Project& project, const CommitEntry& entry, QWidget* parent = nullptr);

    bool isLoading() const { return m_isLoading; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }

    // The go-back button's action.
    void goBack();
    // What a running or failed go-back shows.
    void setLoading(bool loading);
    void setErrorMessage(std::optional<QString> message);

private:
    static QCoro::Task<> goBackTask(QPointer<GoBackSheet> sheet, GoBack::Job job);
    void refreshTexts();
    void refreshBox();

    AppContext m_context;
    Project m_project;
    CommitEntry m_entry;
    bool m_isLoading = false;
    std::optional<QString> m_errorMessage;

    TokenLabel* m_title;
    TintedBox* m_box;
    SymbolView* m_boxSymbol;
    TokenLabel* m_boxTitle;
    TokenLabel* m_boxText;
    QWidget* m_errorLine;
    TokenLabel* m_errorText;
    StyledButton* m_goBack;
};
