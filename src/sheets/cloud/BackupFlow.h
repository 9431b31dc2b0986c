#pragma once
#include "monitoring/FolderWatcher.h"
#include "projects/ProjectStore.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class AppSettings;

// Backing a project up from the backup sheet: a later backup pushes the current branch to the project's remote;
// a first share finds or creates the private GitHub repository named after the project, points "origin" at it,
// pushes every branch and sends the description and topics typed for it. The work holds values and the
// long-lived objects only, so it runs to its end (store, notices, watcher) when the sheet closes meanwhile.
namespace Backup {

// How git reaches a remote: with the account's token, without one, or not at all.
struct Access {
    enum class Kind { account, withoutKey, refused };
    Kind kind = Kind::withoutKey;
    QString token;        // the account's token; empty otherwise
    std::optional<QString> note; // what the sheet says when no token goes along
};

// "GitHub", "Bitbucket" or "the cloud" for a remote address (no address: "the cloud").
QString hostWord(const std::optional<QString>& remoteURL);
// The token every git command against `remoteURL` is given: the token of the account whose host the address
// names exactly, or the empty token.
QString pushCredentials(const std::optional<QString>& remoteURL, const AppSettings& settings);
// Whether the token actually goes along, and the sentence that says so when it doesn't.
Access accessFor(const QString& remoteURL, const AppSettings& settings);

// The repository a first share makes for `projectName`: its slug of at most 100, else "vimbokelve-project".
QString repositoryName(const QString& projectName);
// The address as the shared row shows it: without the GitHub web address prefix and without ".git".
QString shownAddress(const QString& remoteURL);
// Whether a failure sentence says the cloud copy refused the push because the histories differ.
bool isRefusal(const QString& sentence);

struct Job {
    QUuid projectId;
    QString projectName;
    QString folder;
    std::optional<QString> remoteURL; // set: a later backup; none: a first share
    QString repositoryName;           // for a first share; empty: from the project's name
    QString description;              // the first share's repository description, as typed
    QString topics;                   // and its topics, comma-separated
    QString githubToken;
    QString githubUsername;
    bool isGitHubConnected = false;
    bool isBitbucketConnected = false;
    QString pushToken; // for a later backup: pushCredentials() of the remote
    QPointer<FolderWatcher> watcher;
    QPointer<ProjectStore> store;
    QPointer<AppSettings> settings; // the notice switches, read when the backup ends
    std::function<void(const QString&)> onStatus;
};

struct Result {
    enum class Outcome {
        complete,  // backed up; `remoteURL` is where
        diverged,  // the cloud copy refused a later backup: the histories differ
        failed,    // `errorMessage` says why
        noAccount, // a first share without a GitHub account; `errorMessage` says what to do
        nameTaken, // a first share found a repository it must not use; `suggestedName` may offer another
    };
    Outcome outcome = Outcome::failed;
    std::optional<QString> errorMessage;
    QString remoteURL;
    std::optional<QString> detailsError; // complete, but the description or topics weren't saved
    QString suggestedName;
    QString cloudTip; // diverged: the tip of the cloud's branch that refused the push, when it could be read
};

QCoro::Task<Result> run(Job job);

extern const QString preparingStatus;
extern const QString pushingStatus;
extern const QString creatingStatus;
extern const QString configuringStatus;
extern const QString uploadingStatus;
extern const QString savingDetailsStatus;

} // namespace Backup
