#pragma once
#include "monitoring/FolderWatcher.h"
#include "projects/SettingsChoices.h"
#include "services/PullRequest.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

// Proposing the work of one branch as a suggested change on the project's code host: the shared branches to
// propose into, an AI-written title and description, and the creation itself (the branch is sent to the cloud
// copy first), or, where Bitbucket refuses the application, a hand-off to its web page.
namespace SuggestChange {

// The shared branches and what follows from them for the form.
struct Branches {
    bool loaded = false;        // false: nothing changes on the form
    QStringList branches;
    QString destination;        // the default: "dev" when shared, else the main branch
    bool needsBackup = false;   // the cloud copy has no branch of the work's name yet
    bool apiBlocked = false;    // Bitbucket refused: creation finishes on its web page
    std::optional<QString> errorMessage;
};

// Reads the cloud copy's branches through `provider` (none: nothing is loaded). A refused Bitbucket list falls
// back to the branches the folder last fetched and switches to the web hand-off.
QCoro::Task<Branches> loadBranches(QString folder, QString remoteURL, QString branch,
                                   std::shared_ptr<PullRequestProviding> provider);

struct DraftJob {
    QString folder;
    QString remoteURL;   // names the host in the failure sentences
    QString branch;      // the work
    QString destination; // what it is compared with
    AIProvider provider = AIProvider::claude;
    QString apiKey;
};

struct Draft {
    std::optional<QString> title;
    std::optional<QString> description;
    std::optional<QString> errorMessage;
};

// Has the AI provider write a title and a description from what `branch` adds to the destination. Files that the
// private-file rules flag are never part of the text sent.
QCoro::Task<Draft> draft(DraftJob job);

// One creation. It runs to its end when the sheet closes meanwhile.
struct Job {
    QString folder;
    QString remoteURL;
    QString branch;      // the work, as it was when the sheet opened
    QString destination; // trimmed
    QString title;
    QString description;
    bool apiBlocked = false;
    QString token;       // the remote host's own token, or empty
    std::shared_ptr<PullRequestProviding> provider;
    QPointer<FolderWatcher> watcher;
    std::function<void(const PullRequest&)> onCreated; // a change created on GitHub
};

struct Result {
    std::optional<PullRequest> created;
    bool apiBlocked = false;     // Bitbucket refused the creation (or had before)
    bool handedOffToWeb = false; // its new-change page was opened with the text on the clipboard
    std::optional<QString> errorMessage;
};

// Why the job can't start (the destination is the work's own branch, or the host is not one of the two), or
// nothing. run() checks it first.
std::optional<QString> refusal(const Job& job);
QCoro::Task<Result> run(Job job);

// The Bitbucket page that starts a suggested change from `branch` into `destination`: https on the configured
// Bitbucket web host, the branch names percent-encoded. Nothing for an address that names no Bitbucket
// repository.
std::optional<QUrl> handOffAddress(const QString& remoteURL, const QString& branch, const QString& destination);
// The page of a created suggested change, from the host's answer: only an https address on the web host of the
// code host `remoteURL` belongs to (host and port as configured, no user), else nothing.
std::optional<QUrl> createdPage(const QString& remoteURL, const QString& address);
// Copies the title, a blank line and the description, and opens the page. The sentence to show when it can't.
std::optional<QString> openBitbucketToFinish(const QString& remoteURL, const QString& branch,
                                             const QString& destination, const QString& title,
                                             const QString& description);

// A refusal that sends the user to the Bitbucket web page (410, 401 and 403 from Bitbucket).
bool isAPIBlockedError(const std::exception_ptr& error);
// The sentence for a failed push or creation.
QString suggestionErrorMessage(const std::exception_ptr& error);

extern const QString sameBranchSentence;
extern const QString unknownHostSentence;
extern const QString alreadyOpenSentence;
extern const QString nothingNewSentence;
extern const QString handOffFailedSentence;

} // namespace SuggestChange
