#pragma once
#include "monitoring/FolderWatcher.h"
#include "projects/ProjectStore.h"

#include <QPointer>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <exception>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

// Sharing a project to a Bitbucket repository the person created there: "origin" points at it, every branch is
// pushed, and the project is recorded as backed up. A failed push puts "origin" back as it was.
namespace ConnectBitbucket {

// "https://<host>/<workspace>/<repository>.git" for a pasted web address ("https://" or "http://", with or
// without ".git", more path after the name ignored), the "git@<host>:" form or "<host>/…" without a scheme; the
// host written exactly as configured. Nothing for any other text, and for a workspace or repository name with a
// character other than letters, digits, ".", "_" and "-" (or made of dots only).
std::optional<QString> normalizedURL(const QString& typed);
// The page that creates a repository, for `workspace` when one is given (as the "owner" query value).
std::optional<QUrl> createRepoURL(const QString& workspace);
// The normalised address as the success card shows it: without "https://" and ".git".
QString shownAddress(const QString& normalized);

struct Job {
    QUuid projectId;
    QString folder;
    QString remoteURL; // the normalised address
    QString token;
    // The address "origin" had when the person agreed to replace it; another one asks again.
    std::optional<QString> confirmedOrigin;
    QPointer<FolderWatcher> watcher;
    QPointer<ProjectStore> store;
    std::function<void(const QString&)> onStatus; // each step's sentence as it starts
};

struct Result {
    bool connected = false;
    // "origin" points somewhere else and nothing was changed: the person is asked first.
    std::optional<QString> foreignOrigin;
    std::optional<QString> errorMessage;
    bool divergentRepo = false; // the repository holds other history
};

QCoro::Task<Result> run(Job job);

struct Failure {
    QString message;
    bool divergentRepo = false;
};
// The sentence for a failure of the connect steps.
Failure failureFor(const std::exception& error);
Failure failureFor(const QString& sentence);

extern const QString linkingStatus;
extern const QString uploadingStatus;

} // namespace ConnectBitbucket
