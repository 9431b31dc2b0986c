/*
 * Decides when a project's unkelved changes are worth a notification, and words each one. start()
 * launches a loop that sleeps first, then has checkForReminders() read every project's git status;
 * checkLargeChanges() runs no git and works from counts its caller hands in. Both take a project's
 * age from its last kelve, or from its creation when it has none. Each keeps its own map of when
 * it last notified about a project, and drops the entry once the project no longer qualifies. The
 * backup notices are static and touch none of this state.
 */
#include "monitoring/KelveReminderService.h"

#include "git/GitStatus.h"
#include "platform/Sleep.h"
#include "platform/UserNotifications.h"
#include "projects/AppSettings.h"
#include "projects/ProjectStore.h"

#include <QFileInfo>

namespace {
constexpr qint64 largeChangeThreshold = 10;
// Two hours, in seconds, since the last kelve or the creation.
constexpr qint64 largeChangeMinimumAge = 7200;
// Four hours, in seconds, between two notices for one project while its count stays at the
// threshold or above.
constexpr qint64 largeChangeRepeatGap = 14400;

bool isDirectory(const QString& path)
{
    return QFileInfo(path).isDir();
}

QDateTime referenceTime(const Project& project)
{
    return project.lastKelvedAt.value_or(project.createdAt);
}

// Seconds since 1970 with a fraction, in the shortest form that reads back to the same value.
QString timeStamp()
{
    return QString::number(double(QDateTime::currentMSecsSinceEpoch()) / 1000.0, 'f',
                           QLocale::FloatingPointShortest);
}
}

KelveReminderService::KelveReminderService(QObject* parent) : QObject(parent) {}

KelveReminderService::~KelveReminderService()
{
    ++m_generation;
}

void KelveReminderService::setRunning(bool running)
{
    if (m_isRunning == running)
        return;
    m_isRunning = running;
    Q_EMIT isRunningChanged();
}

void KelveReminderService::start(ProjectStore* projectStore, AppSettings* appSettings)
{
    // Moves to a new generation, so a loop started earlier finds itself cancelled. On a running
    // service isRunning goes false and then true again, with a signal for each.
    stop();
    setRunning(true);
    // The returned task is dropped and the loop runs on by itself. It is static and holds
    // QPointers because it can outlive all three objects.
    loop(this, projectStore, appSettings, m_generation);
}

void KelveReminderService::stop()
{
    // Does not wait: checkForReminders() never looks at the generation, so a pass under way still
    // goes through its remaining projects.
    ++m_generation;
    setRunning(false);
}

QCoro::Task<> KelveReminderService::loop(QPointer<KelveReminderService> self, QPointer<ProjectStore> store,
                                          QPointer<AppSettings> settings, quint64 generation)
{
    // Lives in the coroutine's frame, so the count drops on every way out of the loop, and the
    // service may be gone by then.
    struct Counted {
        QPointer<KelveReminderService> service;
        explicit Counted(QPointer<KelveReminderService> s) : service(std::move(s)) { ++service->m_loopsRunning; }
        ~Counted()
        {
            if (service)
                --service->m_loopsRunning;
        }
    } counted{self};
    const auto cancelled = [&] { return !self || self->m_generation != generation; };
    while (!cancelled()) {
        co_await sleepPrecisely(self->m_checkInterval, self.data());
        // The service may have been stopped or destroyed during the sleep, so this comes before
        // self is used again.
        if (cancelled())
            co_return;
        // Projects and interval are read afresh each turn, so a changed setting counts from the
        // next check. With either object gone the turn is skipped.
        if (store && settings)
            co_await self->checkForReminders(store->projects(), settings->reminderIntervalHours());
    }
}

// Takes the list by value: the coroutine must own it while it is suspended in git or in a
// notification.
QCoro::Task<> KelveReminderService::checkForReminders(QList<Project> projects, qint64 intervalHours)
{
    QPointer<KelveReminderService> self(this);
    // Read once, so every project in a pass is measured against the same moment however long git
    // takes.
    const QDateTime now = this->now();
    const qint64 interval = intervalHours * 3600;
    for (const Project& project : projects) {
        if (!isDirectory(project.path))
            continue;
        RepoStatus status;
        try {
            status = co_await GitService::status(project.path);
        } catch (const std::exception&) {
            // A failed status tells nothing about changes, so the time of the last reminder stays.
            // No member may be used on this path, as the service is not checked yet.
            continue;
        }
        if (!self)
            co_return;
        if (status.changedFiles.isEmpty()) {
            // With the entry gone, the next changes are held back only by the project's age, not
            // by an earlier reminder.
            m_lastNotified.remove(project.id);
            continue;
        }
        // With an interval of 2 hours (7200 s), a project kelved 3 hours ago (10800 s) passes
        // here, but a reminder sent 1 hour ago (3600 s) still holds it back below.
        if (referenceTime(project).secsTo(now) < interval)
            continue;
        const auto last = m_lastNotified.constFind(project.id);
        if (last != m_lastNotified.constEnd() && last->secsTo(now) < interval)
            continue;
        co_await sendReminder(project);
        if (!self)
            co_return;
        // Stores the start of the pass, not the time of sending: after a pass at 10:00 with a
        // 2-hour interval, the next reminder is due from 12:00.
        m_lastNotified.insert(project.id, now);
    }
}

void KelveReminderService::checkLargeChanges(const QList<Project>& projects, const QHash<QUuid, int>& counts)
{
    const QDateTime now = this->now();
    for (const Project& project : projects) {
        if (!isDirectory(project.path))
            continue;
        const auto count = counts.constFind(project.id);
        // A project without a count is treated like one below the threshold: 9 files forget the
        // last notice, 10 go on to the age check.
        if (count == counts.constEnd() || *count < largeChangeThreshold) {
            m_lastLargeChangeNotified.remove(project.id);
            continue;
        }
        const qint64 age = referenceTime(project).secsTo(now);
        if (age < largeChangeMinimumAge)
            continue;
        const auto last = m_lastLargeChangeNotified.constFind(project.id);
        if (last != m_lastLargeChangeNotified.constEnd() && last->secsTo(now) < largeChangeRepeatGap)
            continue;
        // The age is at least 7200 here, so the wording starts at "2 hours".
        postLargeChangeNotification(project, *count, durationText(age));
        m_lastLargeChangeNotified.insert(project.id, now);
    }
}

QString KelveReminderService::durationText(qint64 ageSeconds)
{
    // Both divisions round down: 86399 s gives "23 hours", 86400 s "1 day" and 172799 s still "1
    // day".
    const qint64 hours = ageSeconds / 3600;
    if (hours < 24)
        return QString::number(hours) + QStringLiteral(" hour") + (hours == 1 ? QString() : QStringLiteral("s"));
    const qint64 days = hours / 24;
    return QString::number(days) + QStringLiteral(" day") + (days == 1 ? QString() : QStringLiteral("s"));
}

QCoro::Task<> KelveReminderService::sendReminder(Project project)
{
    const QString id = project.id.toString(QUuid::WithoutBraces).toUpper();
    NotificationRequest request;
    // Stays the same for every reminder of a project, while the backup notices add the time to
    // theirs.
    request.identifier = QStringLiteral("kelve-reminder-") + id;
    request.title = QStringLiteral("Time to kelve!");
    request.body = QLatin1Char('"') + project.name
                   + QStringLiteral("\" has unkelved changes. Give them a quick description and kelve your work.");
    request.userInfo = openingProject(project.id);
    co_await UserNotificationCenter::shared().add(std::move(request));
}

QVariantMap KelveReminderService::openingProject(const QUuid& projectId)
{
    return {{QStringLiteral("projectId"), projectId.toString(QUuid::WithoutBraces).toUpper()}};
}

void KelveReminderService::postLargeChangeNotification(const Project& project, int count, const QString& duration)
{
    const QString& projectName = project.name;
    NotificationRequest request;
    request.userInfo = openingProject(project.id);
    request.identifier = QStringLiteral("large-unkelved-") + projectName;
    request.title = QStringLiteral("Unsaved changes in “") + projectName + QStringLiteral("”");
    request.body = QStringLiteral("“") + projectName + QStringLiteral("” has ") + QString::number(count)
                   + QStringLiteral(" unsaved changes from ") + duration + QStringLiteral(" ago.");
    UserNotificationCenter::shared().post(std::move(request));
}

void KelveReminderService::notifyBackupFailed(const QString& projectName, const QUuid& projectId)
{
    NotificationRequest request;
    request.userInfo = openingProject(projectId);
    // The time, down to the millisecond, tells repeated failures of one project apart.
    request.identifier = QStringLiteral("backup-failed-") + projectName + QLatin1Char('-') + timeStamp();
    request.title = QStringLiteral("Backup didn’t go through");
    request.body = QStringLiteral("Your last cloud backup for “") + projectName
                   + QStringLiteral("” didn’t go through. Open VimboKelve to retry.");
    UserNotificationCenter::shared().post(std::move(request));
}

void KelveReminderService::notifyBackupSucceeded(const QString& projectName, BackupHost host)
{
    NotificationRequest request;
    // No user info is set, so this notice carries no project id.
    request.identifier = QStringLiteral("backup-succeeded-") + projectName + QLatin1Char('-') + timeStamp();
    request.title = QStringLiteral("“") + projectName + QStringLiteral("” backed up to ")
                    + (host == BackupHost::Bitbucket ? QStringLiteral("Bitbucket")
                       : host == BackupHost::Other   ? QStringLiteral("the cloud")
                                                     : QStringLiteral("GitHub"))
                    + QStringLiteral(" ✓");
    request.defaultSound = false;
    UserNotificationCenter::shared().post(std::move(request));
}
