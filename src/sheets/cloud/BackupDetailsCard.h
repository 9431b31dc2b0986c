#pragma once
#include "design/AppContext.h"
#include "projects/Project.h"
#include "sheets/cloud/BackupState.h"

#include <QPointer>
#include <qcoro/qcorotask.h>
#include <QWidget>

class DetailField;
class ErrorLine;
class PlainButton;
class SymbolView;

// The content of the backup sheet's first-share details card: the description and topics the new GitHub
// repository gets, with an AI suggestion for the topics. Both fields write the record at once.
class BackupDetailsCard : public QWidget {
    Q_OBJECT
public:
    BackupDetailsCard(const AppContext& context, const Project& project, BackupStateModel* model,
                      QWidget* parent = nullptr);

    // The "Suggest" button's action.
    void suggestTopics();
    // Asks the AI for topics and adds them to firstBackupTopics; failures end in topicsError. Runs to its end
    // when the sheet closes meanwhile.
    static QCoro::Task<> suggestTopicsTask(AppContext context, Project project, QPointer<BackupStateModel> model);

private:
    void refresh();

    AppContext m_context;
    Project m_project;
    QPointer<BackupStateModel> m_model;

    DetailField* m_description;
    DetailField* m_topics;
    PlainButton* m_suggest;
    QWidget* m_suggestSpinner;
    ErrorLine* m_topicsError;
};
