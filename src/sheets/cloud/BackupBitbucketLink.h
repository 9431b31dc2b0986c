#pragma once
#include "design/AppContext.h"
#include "projects/Project.h"
#include "sheets/cloud/BackupState.h"

#include <QPointer>
#include <QWidget>

// The content of the backup sheet's card that leads to connecting an existing Bitbucket repository instead of
// creating one on GitHub. Its button sets showConnectBitbucketRepo and emits connectRequested(); the sheet
// presents the connect sheet and clears the flag when that closes.
class BackupBitbucketLink : public QWidget {
    Q_OBJECT
public:
    BackupBitbucketLink(const AppContext& context, const Project& project, BackupStateModel* model,
                        QWidget* parent = nullptr);

Q_SIGNALS:
    void connectRequested();

private:
    QPointer<BackupStateModel> m_model;
};
