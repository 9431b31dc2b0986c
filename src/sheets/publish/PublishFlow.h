#pragma once
#include "projects/Project.h"
#include "services/FTPService.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <optional>
#include <qcoro/qcorotask.h>

class AppSettings;
class ProjectStore;

// Publishing a project folder to the web server: the files are gathered first (off the GUI thread), then sent
// with the engine's upload. Files that look like private keys or that the project's ignore rules leave out are
// held back; the person decides whether they go too.
namespace Publish {

// What to gather: the project folder, or its publish sub-folder, which must lie inside it.
struct Gather {
    QString projectName;
    QString projectFolder;
    QString displayPath; // the folder as the person knows it ("~/…")
    QString outputPath;  // relative to the project folder; empty for the whole folder
};

struct Gathered {
    QList<DeployFile> files;      // to send
    QList<DeployFile> heldBack;   // flagged by the private-key scan or left out by the ignore rules
    QList<DeployFile> unsendable; // names with line breaks or other control characters: never sent
};

// What gets uploaded, for the publish sheet and the automatic publish alike. Throws FTPError::scanFailed (the
// folder is missing or outside the project, or holds nothing to publish) or GitError (the ignore rules can't be
// read).
QCoro::Task<Gathered> gather(Gather job);

// The failure of a folder that holds nothing to publish.
FTPError nothingToPublish(const QString& projectName);

// One upload. It runs to its end when the sheet closes meanwhile; `progress` is the sheet's to guard.
// The server `config` publishes to, as a publish records it: the host without scheme and in small letters, the
// port the upload uses, the protocol, and a digest of the user name.
PublishServer serverOf(const FTPConfig& config);

struct Job {
    QUuid projectId;
    QList<DeployFile> files;
    QString remotePath;
    FTPConfig config;
    QPointer<ProjectStore> store;
    QPointer<AppSettings> settings;
    FTPService::Progress progress;
};

struct Result {
    bool published = false;
    std::optional<QString> errorMessage;
};

// Sends the files. Only a complete upload records the publish time, the server and folder it went to (the one
// record the automatic publish follows), and the first-publish hint as seen; a failure leaves the project's
// record as it was.
QCoro::Task<Result> run(Job job);

} // namespace Publish
