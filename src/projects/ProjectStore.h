#pragma once
#include "projects/Project.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QUuid>
#include <optional>
#include <qcoro/qcorotask.h>

// The user's project folders and sidebar groups. Every change is saved at once in the user defaults (with a
// backup copy of the previous value); changes to a mirrored field rewrite the folder's metadata file.
// GUI thread only.
class ProjectStore : public QObject {
    Q_OBJECT
public:
    explicit ProjectStore(QObject* parent = nullptr);
    ~ProjectStore() override;

    const QList<Project>& projects() const { return m_projects; }
    void setProjects(const QList<Project>& projects);
    const QList<ProjectGroup>& groups() const { return m_groups; }
    void setGroups(const QList<ProjectGroup>& groups);
    std::optional<QUuid> activeProjectId() const { return m_activeProjectId; }
    void setActiveProjectId(const std::optional<QUuid>& id);
    std::optional<QString> loadError() const { return m_loadError; }
    void setLoadError(const std::optional<QString>& error);

    // Sidebar sections, in display order.
    QList<Project> pinnedProjects() const;
    QList<Project> projectsInGroup(const QUuid& groupId) const;
    QList<Project> ungroupedProjects() const;
    // The display order: pinned first, then the manual order once any project has one, else never-kelved
    // projects first and then the most recent snapshot (or registration) first.
    bool isOrderedBefore(const Project& a, const Project& b) const;
    void sortProjects(QList<Project>& list) const;

    // Folder access. Bookmarks do not exist on this platform, so these find nothing and the store works from
    // `path` alone.
    void startAccessingAllProjects();
    std::optional<QString> startAccessing(const Project& project);

    void saveProjects();
    void saveGroups();
    void load();

    Project addProject(const QString& name, const QString& path, const std::optional<QString>& folder = {});
    void removeProject(const QUuid& id);
    void renameProject(const QUuid& id, const QString& name);
    void updatePath(const QUuid& projectId, const QString& path);
    void markForked(const QUuid& projectId, const QString& owner);
    void togglePin(const QUuid& projectId);
    void moveProject(const QUuid& draggedId, const QUuid& targetId);
    void updateLastKelvedAt(const QUuid& projectId, const QDateTime& date);
    void markBackedUp(const QUuid& projectId, const QString& remoteURL, const QDateTime& date);
    void setLastBackupError(const QUuid& projectId, const std::optional<QString>& error);
    void updateLastPublishedAt(const QUuid& projectId, const QDateTime& date);
    // A publish through the publish sheet that succeeded: the time, and the server and folder the person published
    // the project to on this machine (the folder also becomes the sheet's next choice).
    void recordPublishedHere(const QUuid& projectId, const QDateTime& date, const PublishTarget& target);
    void setPublishRemotePath(const QUuid& projectId, const std::optional<QString>& path);
    std::optional<Project> project(const QUuid& id) const;

    ProjectGroup createGroup(const QString& name);
    void renameGroup(const QUuid& id, const QString& name);
    void deleteGroup(const QUuid& id);
    void setGroup(const QUuid& projectId, const std::optional<QUuid>& groupId);
    void toggleGroupExpanded(const QUuid& id);
    std::optional<ProjectGroup> group(const QUuid& id) const;

    // Writes the project's metadata file; when its folder is there but the file could not be written,
    // `folderFileNotSaved` says so.
    void writeFolderMetadata(const QUuid& projectId);
    // Tells the person that a file the application keeps in a project folder could not be written.
    void reportFolderFileNotSaved(const QString& sentence);
    static QString metadataNotSavedText(const QString& projectName);
    static QString tossedIdeaNotSavedText(const QString& ideaName);

    // The interface asks for the folders and hands them here. Each task stops, with what it has, once the store
    // is gone.
    // Makes `folder` a project (git set up where needed); nothing when the store went away meanwhile, or when
    // the folder is refused (missing, unreadable or already a project: `folderRefused` says why).
    QCoro::Task<std::optional<Project>> createNewProject(QString folder);
    // Adds each folder: a registered one as it is, a folder of repositories as a group, any other as one
    // project; a missing or unreadable folder is left out (`folderRefused` says why). The projects in the order
    // handled.
    QCoro::Task<QList<Project>> openExistingProjects(QStringList folders);
    // Why `folder` cannot become a project: it does not exist, is not a folder or cannot be read. Nothing when
    // it can.
    static std::optional<QString> folderProblem(const QString& folder);
    // Adds one repository folder found inside a chosen folder (an empty project when the store went away).
    QCoro::Task<Project> importProject(QString folder);

Q_SIGNALS:
    void projectsChanged();
    void groupsChanged();
    void activeProjectIdChanged();
    void loadErrorChanged();
    // A chosen folder was not added; `sentence` says why.
    void folderRefused(const QString& sentence);
    // A file in a project folder kept its old content because it could not be written; `sentence` says which.
    void folderFileNotSaved(const QString& sentence);

private:
    int indexOf(const QUuid& id) const;
    int groupIndexOf(const QUuid& id) const;
    // Changes the first project with `id` (saving the list, and rewriting the metadata file when asked).
    template <typename Change> void changeProject(const QUuid& id, bool writesMetadata, Change change);
    std::optional<Project> firstWithPath(const QString& path) const;
    QCoro::Task<Project> registerFolder(QString folder);

    QList<Project> m_projects;
    QList<ProjectGroup> m_groups;
    std::optional<QUuid> m_activeProjectId;
    QHash<QUuid, QString> m_activeBookmarkURLs;
    std::optional<QString> m_loadError;
};
