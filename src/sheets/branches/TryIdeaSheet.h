#pragma once
#include "design/SheetFrame.h"
#include "design/AppContext.h"
#include "design/NoteField.h"
#include "projects/Project.h"
#include "sheets/branches/BranchSheetParts.h"
#include "design/TokenLabel.h"
#include "design/ErrorLine.h"

#include <QPointer>
#include <optional>
#include <qcoro/qcorotask.h>

class FolderWatcher;
class ProjectStore;

// Starts an idea: a side copy ("idea/" and a slug of the name) that begins with a "Started exploring: " snapshot.
// Unsaved work is put aside first (the paused-work banner shows at once), or saved as a snapshot when git can't
// put it aside. Closes itself once the idea has started.
class TryIdeaSheet : public SheetFrame {
    Q_OBJECT
public:
    TryIdeaSheet(AppContext& context, Project project, QWidget* parent = nullptr);

    // The start button's action.
    void startExperiment();
    bool isLoading() const { return m_isLoading; }
    std::optional<QString> errorMessage() const { return m_errorMessage; }

    // The notice's first line at a naming level.
    static QString noticeTitle(NamingStyle style);
    static const QString noticeDetail;
    static const QString failurePrefix;

    // How a start ended: neither text on success.
    struct Started {
        std::optional<QString> unfinished; // the switch was made, a later step failed: startedUnfinishedText()
        std::optional<QString> failed;     // the folder is not on the idea: the failure, and where the work waits
    };
    // What starting an idea does, to its end even when the sheet has closed: the watcher is paused from the first
    // step and polls again at every ending; a success asks for a full reload.
    static QCoro::Task<Started> createIdea(QPointer<FolderWatcher> watcher, QPointer<ProjectStore> store,
                                                          QUuid projectId, QString folder, QString name, QString reason,
                                                          NamingStyle style);
    // The idea's switch was made but a later step failed (`why`): where the folder is and how to get back.
    static QString startedUnfinishedText(const QString& name, const QString& why, bool workPaused, NamingStyle style);
    // "Started exploring: " and the name, then a blank line and the reason when there is one.
    static QString startMessage(const QString& name, const QString& reason);

private:
    void refresh();
    void setError(std::optional<QString> message);

    AppContext& m_context;
    Project m_project;
    BranchSheet::LineField* m_name;
    NoteField* m_reason;
    QWidget* m_safeSpace;
    QWidget* m_notice;
    TokenLabel* m_noticeTitle;
    ErrorLine* m_error;
    StyledButton* m_start;
    bool m_isLoading = false;
    bool m_startedUnfinished = false; // the folder is on the new idea: nothing more starts from here
    std::optional<QString> m_errorMessage;
};
