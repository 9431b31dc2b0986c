#pragma once
#include "projects/AppSettings.h"
#include "services/FTPSettings.h"

#include <QPointer>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

// Tests web server settings and stores the ones that passed, whether or not the pane that asked is still there:
// only settings that passed reach the shared settings and the keyring.
namespace TestServer {

struct Job {
    QPointer<AppSettings> settings;
    FTPConfig config;
    QString typedHost; // stored as typed
};

struct Result {
    QString failure;                   // the sentence; empty when the settings passed
    std::optional<QString> unknownKey; // an SFTP server met for the first time: its key's fingerprint
    bool noEncryption = false;         // an FTP server that offers no TLS
};

QCoro::Task<Result> run(Job job);

} // namespace TestServer
