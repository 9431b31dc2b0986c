/*
 * Creates the shared objects as QObject children and fills the context with pointers to them;
 * teardown is partly explicit and partly left to QObject.
 */
#include "design/AppObjects.h"

#include "monitoring/FolderWatcher.h"
#include "monitoring/KelveReminderService.h"
#include "monitoring/MenuBarPoller.h"
#include "projects/AppEvents.h"
#include "projects/AppSettings.h"
#include "projects/NavigationState.h"
#include "projects/ProjectStore.h"

AppObjects::AppObjects(QObject* parent, AppSettings::SecretsRead secrets) : QObject(parent)
{
    m_context.projectCache = &m_projectCache;
    m_context.settings = new AppSettings(this, secrets);
    m_context.projectStore = new ProjectStore(this);
    m_context.menuBarPoller = new MenuBarPoller(this);
    m_context.reminderService = new KelveReminderService(this);
    m_context.navigation = new NavigationState(this);
    m_context.folderWatcher = new FolderWatcher(m_projectCache, this);
    m_context.events = new AppEvents(this);
}

// The watcher and the poller stop before the store and settings they read go away.
AppObjects::~AppObjects()
{
    // Members are destroyed before QObject deletes its children, so a watcher left to that stage
    // would outlive m_projectCache, which it was handed.
    delete m_context.folderWatcher;
    delete m_context.menuBarPoller;
    delete m_context.reminderService;
}
