#pragma once
#include "projects/Project.h"
#include "projects/SettingsChoices.h"

#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class ProjectStore;

// Downloading a project from a code host into a new folder and registering it. Someone else's GitHub repository
// is forked to the person's account first and the copy is downloaded instead.
namespace Clone {

// The name of the folder a clone makes: the last piece of the address's path, without a query, a fragment or a
// trailing ".git". Empty when there is none or it is "." or "..".
QString suggestedFolderName(const QString& typed);

// Whose GitHub repository the address names, read from the normalised address so every form of it counts.
struct Ownership {
    bool someoneElses = false;
    QString owner; // the repository's owner when it is someone else's, as written
    QString repository;
};
Ownership ownership(const QString& typed, const QString& githubUsername);

struct Job {
    QString typedAddress;
    QString destination; // the folder the clone creates; it must not exist yet
    NamingStyle style = NamingStyle::vimbo;
    QString githubUsername;
    QString githubToken;
    QString bitbucketToken;
    QString bitbucketWorkspace;
    QString bitbucketUsername;
    QPointer<ProjectStore> store;
    // Told each step's progress sentence; may be empty.
    std::function<void(const QString&)> onStatus;
};

struct Result {
    std::optional<Project> project; // set when the folder was downloaded and registered
    std::optional<QString> errorMessage;
    std::optional<QString> errorSuggestion;
    bool forked = false;
    bool recordedAsBackup = false; // the person's own copy: recorded as shared
};

QCoro::Task<Result> run(Job job);

extern const QString downloadingStatus;
extern const QString folderExistsSentence;
extern const QString folderExistsSuggestion;

} // namespace Clone
