#pragma once
#include "projects/Project.h"
#include "projects/SettingsChoices.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QUuid>
#include <chrono>
#include <qcoro/qcorotask.h>

class AppSettings;
class FolderWatcher;
class KelveReminderService;
class ProjectStore;
class TreeChanges;

// Counts the changed files of every registered project, at once and then every few seconds, for the menu-bar
// window, the sidebar and the quit confirmation; hands the counts to the reminder service after each pass. A
// project whose tree, index and branches had no events since its last count keeps it without running git.
class MenuBarPoller : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasUnkelvedChanges READ hasUnkelvedChanges NOTIFY projectStatusesChanged)
    Q_PROPERTY(int unkelvedProjectCount READ unkelvedProjectCount NOTIFY projectStatusesChanged)
public:
    explicit MenuBarPoller(QObject* parent = nullptr);
    ~MenuBarPoller() override;

    const QHash<QUuid, int>& projectStatuses() const { return m_projectStatuses; }
    bool hasUnkelvedChanges() const;
    int unkelvedProjectCount() const;

    void start(ProjectStore* projectStore, AppSettings* appSettings, KelveReminderService* reminderService);
    // The open project's watcher: the first pass waits while it reads the first page, and the open project's count
    // comes from the watcher's own status read while that is current.
    void followWatcher(FolderWatcher* watcher);
    QCoro::Task<> poll(QList<Project> projects, AppSettings* appSettings, KelveReminderService* reminderService);

    // "3 files changed", "1 file changed", or the all-kelved term at `style`.
    QString statusText(const QUuid& projectId, NamingStyle style) const;

    // For tests and benchmarks: the pause between passes (5 s) and how many status runs go at once (2).
    void setPollInterval(std::chrono::milliseconds interval) { m_pollInterval = interval; }
    void setParallelism(int runs) { m_parallelism = qMax(1, runs); }

Q_SIGNALS:
    void projectStatusesChanged();

private:
    static QCoro::Task<> loop(QPointer<MenuBarPoller> self, QPointer<ProjectStore> store,
                              QPointer<AppSettings> settings, QPointer<KelveReminderService> reminders,
                              quint64 generation);

    QHash<QUuid, int> m_projectStatuses;
    quint64 m_generation = 0;
    std::chrono::milliseconds m_pollInterval{5000};
    int m_parallelism = 2;
    TreeChanges* m_changes;
    QPointer<FolderWatcher> m_watcher;
};
