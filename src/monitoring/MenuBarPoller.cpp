#include "monitoring/MenuBarPoller.h"

#include "git/GitStatus.h"
#include "monitoring/FolderWatcher.h"
#include "monitoring/KelveReminderService.h"
#include "platform/Sleep.h"
#include "platform/TreeChanges.h"
#include "projects/AppSettings.h"
#include "projects/ProjectStore.h"
#include "projects/Term.h"

#include <QFileInfo>
#include <QSet>
#include <memory>
#include <vector>

namespace {

// How often, and at most how long, the first pass looks whether the open project's first page is drawn.
constexpr std::chrono::milliseconds firstPageLook{16};
constexpr std::chrono::milliseconds firstPageWait{3000};

} // namespace

MenuBarPoller::MenuBarPoller(QObject* parent) : QObject(parent), m_changes(new TreeChanges(this)) {}

MenuBarPoller::~MenuBarPoller()
{
    ++m_generation;
}

bool MenuBarPoller::hasUnkelvedChanges() const
{
    return std::any_of(m_projectStatuses.cbegin(), m_projectStatuses.cend(), [](int n) { return n > 0; });
}

int MenuBarPoller::unkelvedProjectCount() const
{
    return int(std::count_if(m_projectStatuses.cbegin(), m_projectStatuses.cend(), [](int n) { return n > 0; }));
}

QString MenuBarPoller::statusText(const QUuid& projectId, NamingStyle style) const
{
    const int count = m_projectStatuses.value(projectId, 0);
    if (count > 0)
        return filesChangedText(count, style);
    return text(Term::allKelved, style);
}

void MenuBarPoller::followWatcher(FolderWatcher* watcher)
{
    m_watcher = watcher;
}

void MenuBarPoller::start(ProjectStore* projectStore, AppSettings* appSettings,
                          KelveReminderService* reminderService)
{
    ++m_generation;
    loop(this, projectStore, appSettings, reminderService, m_generation);
}

QCoro::Task<> MenuBarPoller::loop(QPointer<MenuBarPoller> self, QPointer<ProjectStore> store,
                                  QPointer<AppSettings> settings, QPointer<KelveReminderService> reminders,
                                  quint64 generation)
{
    const auto cancelled = [&] { return !self || self->m_generation != generation; };
    // The project being opened reads its first page and its status first; counting every project's changes waits
    // until its rows are drawn (a page turn after they land).
    const auto opening = [&] {
        const FolderWatcher* watcher = self->m_watcher;
        return watcher && (watcher->isLoading() || (watcher->watchedURL() && !watcher->hasReadStatus()));
    };
    const SleptWhile waited = co_await sleepWhile([&] { return !cancelled() && opening(); }, firstPageLook,
                                                  firstPageWait, self.data());
    if (waited.slept && !cancelled())
        co_await sleepPrecisely(firstPageLook, self.data());
    while (!cancelled()) {
        if (store)
            co_await self->poll(store->projects(), settings, reminders);
        if (cancelled())
            co_return;
        co_await sleepPrecisely(self->m_pollInterval, self.data());
    }
}

QCoro::Task<> MenuBarPoller::poll(QList<Project> projects, AppSettings* appSettings,
                                  KelveReminderService* reminderService)
{
    QPointer<MenuBarPoller> self(this);
    QPointer<AppSettings> settings(appSettings);
    QPointer<KelveReminderService> reminders(reminderService);

    // A project nothing changed in since its last count keeps it without running git. The others' status runs
    // go side by side, at most m_parallelism at a time; the counts keep the list's order.
    struct Pass {
        QList<Project> projects;
        QHash<QUuid, int> previous;
        std::vector<int> counts;
        qsizetype next = 0;
        QPointer<TreeChanges> changes;
        QPointer<FolderWatcher> watcher;
    };
    auto pass = std::make_shared<Pass>();
    pass->projects = projects;
    pass->previous = m_projectStatuses;
    pass->counts.assign(size_t(projects.size()), 0);
    pass->changes = m_changes;
    pass->watcher = m_watcher;
    QSet<QString> folders;
    for (const Project& project : std::as_const(projects))
        folders.insert(project.path);
    m_changes->keepOnly(folders);

    const auto worker = [](std::shared_ptr<Pass> pass) -> QCoro::Task<> {
        while (pass->next < pass->projects.size()) {
            const qsizetype i = pass->next++;
            const Project& project = pass->projects.at(i);
            if (!QFileInfo(project.path).isDir())
                continue;
            // The open project's count is the watcher's: its last status read while nothing changed since, else the
            // read its own poll makes now. Its tree stays counted as changed here, so once it is closed the next pass
            // reads it.
            if (pass->watcher && pass->watcher->watchedURL() == project.path) {
                if (!pass->watcher->changedFileCount(project.path) && !pass->watcher->isPaused())
                    co_await pass->watcher->pollStatus();
                if (const std::optional<int> count =
                        pass->watcher ? pass->watcher->changedFileCount(project.path) : std::nullopt) {
                    pass->counts[size_t(i)] = *count;
                    if (pass->changes)
                        pass->changes->markChanged(project.path);
                    continue;
                }
            }
            const auto previous = pass->previous.constFind(project.id);
            if (previous != pass->previous.constEnd() && pass->changes
                && pass->changes->isUnchanged(project.path)) {
                pass->counts[size_t(i)] = *previous;
                continue;
            }
            // Changes from here on count for the next pass.
            if (pass->changes)
                pass->changes->markSeen(project.path);
            try {
                const RepoStatus status = co_await GitService::status(project.path);
                pass->counts[size_t(i)] = int(status.changedFiles.size());
            } catch (const std::exception&) {
                pass->counts[size_t(i)] = pass->previous.value(project.id, 0);
                if (pass->changes)
                    pass->changes->markChanged(project.path);
            }
        }
    };
    std::vector<QCoro::Task<>> workers;
    const qsizetype runs = qMin<qsizetype>(m_parallelism, projects.size());
    for (qsizetype i = 0; i < runs; ++i)
        workers.push_back(worker(pass));
    for (auto& w : workers)
        co_await w;
    if (!self)
        co_return;

    QHash<QUuid, int> counts;
    for (qsizetype i = 0; i < projects.size(); ++i)
        counts.insert(projects.at(i).id, pass->counts[size_t(i)]);
    if (counts != m_projectStatuses) {
        m_projectStatuses = counts;
        Q_EMIT projectStatusesChanged();
    }
    if (settings && reminders && settings->notifyLargeUnkelvedChanges())
        reminders->checkLargeChanges(projects, counts);
}
