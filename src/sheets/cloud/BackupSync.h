#pragma once
#include "design/AppContext.h"
#include "projects/Project.h"
#include "sheets/cloud/BackupState.h"
#include "sheets/cloud/BackupSyncFlow.h"

#include <QPointer>
#include <QWidget>

#include "design/Alert.h"
class ProgressSpinner;
class StyledButton;
class SymbolView;
class TokenLabel;

// The words that name a project's cloud copy, from the host of its address.
namespace BackupWords {
QString title(const std::optional<QString>& remoteURL);       // "GitHub", "Bitbucket", "Your cloud copy"
QString running(const std::optional<QString>& remoteURL);     // "GitHub", "Bitbucket", "the cloud"
QString alertButton(const std::optional<QString>& remoteURL); // "GitHub", "Bitbucket", "Cloud"
// "Someone (maybe you, from another device) shared 2 changes that you don’t have yet. …"
QString newerChangesExplanation(int count);
}

// The content of the backup sheet's newer-changes card: the cloud copy has snapshots this copy lacks, and the
// button that gets them.
class BackupNewerChanges : public QWidget {
    Q_OBJECT
public:
    BackupNewerChanges(const AppContext& context, const Project& project, BackupStateModel* model,
                       QWidget* parent = nullptr);

    // The "Get latest" button's action.
    void getLatest();
    StyledButton* getLatestButton() const { return m_button; }

private:
    static QCoro::Task<> getLatestTask(QPointer<BackupStateModel> model, BackupSync::Job job);
    void refresh();

    AppContext m_context;
    Project m_project;
    QPointer<BackupStateModel> m_model;
    TokenLabel* m_title;
    TokenLabel* m_explanation;
    StyledButton* m_button;
};

// The row that shows once the latest changes are in.
class BackupUpToDate : public QWidget {
    Q_OBJECT
public:
    BackupUpToDate(const AppContext& context, const Project& project, BackupStateModel* model,
                   QWidget* parent = nullptr);
};

// The content of the backup sheet's diverged card: the two last-resort choices, and the two questions that
// guard them ("Overwrite the cloud copy?", "Delete your local work?"), each open while its flag is set.
class BackupDiverged : public QWidget {
    Q_OBJECT
public:
    BackupDiverged(const AppContext& context, const Project& project, BackupStateModel* model,
                   QWidget* parent = nullptr);

    StyledButton* useMineButton() const { return m_useMine; }
    StyledButton* useCloudButton() const { return m_useCloud; }
    // The questions while they are open.
    Alert* forceAlert() const { return m_forceAlert; }
    Alert* resetAlert() const { return m_resetAlert; }

    // The destructive answers of the two questions.
    void useMyVersion();
    void useCloudVersion();

private:
    // Overwrites the cloud copy (`mine`) or takes it.
    void recover(bool mine);
    static QCoro::Task<> recoverTask(QPointer<BackupStateModel> model, BackupSync::Job job, bool mine);
    void refresh();
    void showAlerts();
    Alert* openAlert(bool force);

    AppContext m_context;
    Project m_project;
    QPointer<BackupStateModel> m_model;
    QWidget* m_resolving;
    QWidget* m_choices;
    StyledButton* m_useMine;
    StyledButton* m_useCloud;
    TokenLabel* m_useCloudTitle;
    QPointer<Alert> m_forceAlert;
    QPointer<Alert> m_resetAlert;
};

// The question that guards overwriting the cloud copy (`overwrite`) or deleting the local work, built but not
// opened: "Cancel" (the default) and the destructive answer, last.
Alert* backupQuestion(bool overwrite, const std::optional<QString>& remoteURL, QWidget* parent = nullptr);

// The job the sections hand to the flow for `project`.
BackupSync::Job backupSyncJob(const AppContext& context, const Project& project);
