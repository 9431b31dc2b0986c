#pragma once
#include "design/SheetFrame.h"
#include "design/AppContext.h"
#include "git/GitRecords.h"
#include "projects/Project.h"
#include "sheets/branches/BranchSheetParts.h"
#include "design/TokenLabel.h"
#include "design/ErrorLine.h"

#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QStackedLayout;
class VimboToggle;

// Starts an Edition: a "release/" branch named from the typed name, at the given snapshot or the current one,
// optionally switched to at once. An Edition made but not switched to is reported as started, with the reason.
class StartEditionSheet : public SheetFrame {
    Q_OBJECT
public:
    StartEditionSheet(AppContext& context, Project project, std::optional<CommitEntry> fromCommit = std::nullopt,
                      QWidget* parent = nullptr);

    QString editionName() const;
    // "release/" and the slug of the name; empty when the slug is.
    QString branchPreview() const;
    bool isNameValid() const;
    bool switchAfterCreate() const;
    bool isLoading() const { return m_isLoading; }
    bool isSuccess() const { return m_isSuccess; }
    std::optional<QString> errorMessage() const { return m_errorMessage; }
    // After a success: the sentence of a switch that failed.
    std::optional<QString> switchFailure() const { return m_switchFailure; }

    void createEdition();

    static const QString failurePrefix;
    static const QString switchFailurePrefix;

    struct Outcome {
        Edition edition;
        bool switched = false;
        std::optional<QString> switchFailure; // the Edition exists; the sentence why the switch failed
    };
    // Creates the Edition, then asks `wantsSwitch` (read at that moment) and switches; reloads the watcher once
    // the Edition exists. Throws when the Edition could not be made.
    static QCoro::Task<Outcome> startTask(QPointer<FolderWatcher> watcher, QString name,
                                          std::optional<QString> fromHash, QString folder,
                                          std::function<bool()> wantsSwitch);

private:
    void refresh();
    void showSuccess(const Outcome& outcome);
    QWidget* buildForm();
    QWidget* buildSuccess();

    AppContext& m_context;
    Project m_project;
    std::optional<CommitEntry> m_from;
    bool m_isLoading = false;
    bool m_isSuccess = false;
    std::optional<QString> m_errorMessage;
    std::optional<QString> m_switchFailure;

    QStackedLayout* m_faces = nullptr;
    BranchSheet::LineField* m_name = nullptr;
    QWidget* m_previewBlock = nullptr;
    TokenLabel* m_previewText = nullptr;
    VimboToggle* m_switch = nullptr;
    ErrorLine* m_error = nullptr;
    StyledButton* m_create = nullptr;
    StyledButton* m_done = nullptr;
    TokenLabel* m_pillName = nullptr;
    TokenLabel* m_nowWorking = nullptr;
    TokenLabel* m_partial = nullptr;
    QWidget* m_partialRow = nullptr;
};
