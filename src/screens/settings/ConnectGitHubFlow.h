#pragma once
#include "projects/AppSettings.h"

#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

// Checks an access key with GitHub and stores it with the account's login, whether or not the pane that asked is
// still there. A person without a git name gets the login as the snapshot name.
namespace ConnectGitHub {

struct Job {
    QPointer<AppSettings> settings;
    QString token;
};

struct Result {
    bool connected = false;
    QString failure; // the sentence of a failed check
};

QCoro::Task<Result> run(Job job);

} // namespace ConnectGitHub
