#pragma once
#include "projects/Project.h"
#include "services/FTPSettings.h"

#include <QPointer>
#include <QString>
#include <QUuid>
#include <optional>
#include <qcoro/qcorotask.h>

class AppSettings;
class ProjectStore;

// The upload to a project's web server that follows a snapshot when automatic publishing is on
// (AfterSnapshot::handOn starts it). It holds its own values and the long-lived store, so it runs to its end
// after the kelve-it sheet has closed, and reports nothing to it.
namespace PublishAfterSnapshot {

// One automatic upload: the files of the publish folder `folder` (the project folder `projectFolder`, or its
// sub-folder `outputPath`) to `remotePath` on the configured server.
struct Publish {
    QString folder;
    QString remotePath;
    FTPConfig config;
    QUuid projectId;
    QString projectFolder;
    QString outputPath;
    QString projectName;
};

// The upload to run after a snapshot of `project`, or none: server settings complete, automatic publishing on,
// published before through the publish sheet on this machine to the server now set (same host, port, protocol
// and user; a record that came only with the folder file does not count), and the publish folder (the project
// folder or its publish sub-folder) inside the project folder once links are resolved. It goes to the folder
// that publish went to, never to one only chosen in the sheet. The server values are trimmed.
std::optional<Publish> publishFor(const Project& project, const AppSettings& settings);

// Whether automatic publishing is on for a project published before, but waits: the sheet has not yet
// published it to the server now set.
bool waitsForSheet(const Project& project, const AppSettings& settings);
// Whether the completion view after a snapshot tells that it waits: true once for a project and the server now
// set, false afterwards in this run of the program.
bool tellWaiting(const Project& project, const AppSettings& settings);
// What the person is told while it waits.
QString waitingSentence();

// The folder to publish: `projectFolder`, or `subPath` below it. None when the sub-path is absolute, climbs out
// with "..", or resolves (through links) to a place outside the project folder, or either does not exist.
std::optional<QString> publishFolder(const QString& projectFolder, const QString& subPath);

// Uploads what the publish sheet would upload without asking: the files the key scan flags, that the ignore
// rules leave out or whose names can't be sent stay back. Records the time on success; failures are dropped.
QCoro::Task<> autoPublish(Publish publish, QPointer<ProjectStore> store);

} // namespace PublishAfterSnapshot
