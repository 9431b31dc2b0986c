#pragma once
#include "projects/Project.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QUuid>
#include <QVariantMap>
#include <chrono>
#include <functional>
#include <qcoro/qcorotask.h>

class AppSettings;
class ProjectStore;

// Sends every user notification: kelve reminders from its own loop while reminders are on, large-change
// notices for the menu-bar poller, and backup notices for the sheets.
class KelveReminderService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY isRunningChanged)
public:
    enum class BackupHost { GitHub, Bitbucket, Other }; // Other: any host but the two, "the cloud"

    explicit KelveReminderService(QObject* parent = nullptr);
    ~KelveReminderService() override;

    bool isRunning() const { return m_isRunning; }
    // Check loops not yet ended: a stopped one ends at its next turn.
    int loopsRunning() const { return m_loopsRunning; }

    void start(ProjectStore* projectStore, AppSettings* appSettings);
    void stop();

    QCoro::Task<> checkForReminders(QList<Project> projects, qint64 intervalHours);
    void checkLargeChanges(const QList<Project>& projects, const QHash<QUuid, int>& counts);
    QCoro::Task<> sendReminder(Project project);
    void postLargeChangeNotification(const Project& project, int count, const QString& duration);

    // A click on it opens the project.
    static void notifyBackupFailed(const QString& projectName, const QUuid& projectId);
    // The user info that makes a notification open the project when clicked.
    static QVariantMap openingProject(const QUuid& projectId);
    static void notifyBackupSucceeded(const QString& projectName, BackupHost host = BackupHost::GitHub);

    // "2 hours", "1 day": the wording of an age in whole hours below a day, whole days from a day on.
    static QString durationText(qint64 ageSeconds);

    const QHash<QUuid, QDateTime>& lastNotified() const { return m_lastNotified; }
    const QHash<QUuid, QDateTime>& lastLargeChangeNotified() const { return m_lastLargeChangeNotified; }

    // For tests: the pause between checks (60 s) and the clock.
    void setCheckInterval(std::chrono::milliseconds interval) { m_checkInterval = interval; }
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

Q_SIGNALS:
    void isRunningChanged();

private:
    static QCoro::Task<> loop(QPointer<KelveReminderService> self, QPointer<ProjectStore> store,
                              QPointer<AppSettings> settings, quint64 generation);
    void setRunning(bool running);
    QDateTime now() const { return m_clock ? m_clock() : QDateTime::currentDateTimeUtc(); }

    bool m_isRunning = false;
    int m_loopsRunning = 0;
    quint64 m_generation = 0; // bumped by stop(): a loop of an older generation ends at its next turn
    QHash<QUuid, QDateTime> m_lastNotified;
    QHash<QUuid, QDateTime> m_lastLargeChangeNotified;
    std::chrono::milliseconds m_checkInterval{60'000};
    std::function<QDateTime()> m_clock;
};
