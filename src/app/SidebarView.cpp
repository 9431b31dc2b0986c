#include "app/SidebarView.h"

#include "app/SidebarDialogs.h"
#include "app/SidebarEditionList.h"
#include "app/SidebarItem.h"
#include "app/SidebarRows.h"
#include "design/FocusRing.h"
#include "design/Divider.h"
#include "design/Alert.h"
#include "design/FolderPanels.h"
#include "design/Icons.h"
#include "design/RoundedBox.h"
#include "design/SheetParts.h"
#include "design/Typography.h"
#include "git/GitSetup.h"
#include "monitoring/FolderWatcher.h"
#include "platform/FileManager.h"
#include "projects/AppEvents.h"
#include "projects/AppSettings.h"
#include "projects/Term.h"
#include "git/GitRemote.h"
#include "projects/NavigationState.h"
#include "projects/ProjectStore.h"
#include "services/FeedbackMail.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QDrag>
#include <QMimeData>
#include <QFileInfo>
#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <qcoro/qcorotask.h>

namespace {

bool folderExists(const QString& path)
{
    return QFileInfo(path).isDir();
}

// A widget that forwards right clicks as a request for its context menu.
class MenuHost : public QWidget {
public:
    std::function<void(const QPoint&)> onMenu;
    using QWidget::QWidget;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override
    {
        if (onMenu)
            onMenu(event->globalPos());
        event->accept();
    }
};

// The "+" of the projects header, opening the add menu.
class AddMenuButton : public QToolButton {
public:
    explicit AddMenuButton(QWidget* parent) : QToolButton(parent)
    {
        setObjectName(QStringLiteral("addMenuButton"));
        setFixedSize(20, 20);
        setPopupMode(QToolButton::InstantPopup);
        setFocusPolicy(Qt::TabFocus);
        setAccessibleName(QStringLiteral("Add"));
        setAutoRaise(true);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Palette::rowHover.in(this));
        paintRoundedBox(p, QRectF(rect()), 5);
        // The plus, drawn bold in the tertiary text colour.
        QPen pen(Palette::textTertiary.in(this), 1.6, Qt::SolidLine, Qt::RoundCap);
        p.setPen(pen);
        const QPointF c = QRectF(rect()).center();
        p.drawLine(QPointF(c.x() - 4, c.y()), QPointF(c.x() + 4, c.y()));
        p.drawLine(QPointF(c.x(), c.y() - 4), QPointF(c.x(), c.y() + 4));
        m_focusRing->paint(p, rect(), 5);
    }

private:
    FocusRing* m_focusRing = new FocusRing(this);
};

QLabel* textLabel(const QString& text, const FontToken& font, const AdaptiveColor& colour, QWidget* parent)
{
    return new TokenLabel(text, colour, font, parent);
}

} // namespace

SidebarView::SidebarView(const AppContext& context, int sidebarWidth, QWidget* parent)
    : QWidget(parent), m_context(context), m_width(sidebarWidth), m_clock([] { return QDateTime::currentDateTimeUtc(); })
{
    setObjectName(QStringLiteral("sidebar"));
    setFixedWidth(sidebarWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_dashboard = new SidebarItem(QStringLiteral("house.fill"), QStringLiteral("Dashboard"), this);
    connect(m_dashboard, &QAbstractButton::clicked, this, [this] { select(NavigationDestination::dashboard()); });
    auto* dashboardBox = new QVBoxLayout();
    dashboardBox->setContentsMargins(12, 13, 12, 4);
    dashboardBox->addWidget(m_dashboard);
    layout->addLayout(dashboardBox);

    layout->addWidget(buildProjectsSection(), 1);
    layout->addSpacing(8);
    layout->addWidget(new Divider(Palette::border, 16, this));

    auto* bottom = new QVBoxLayout();
    bottom->setContentsMargins(12, 8, 12, 8);
    bottom->setSpacing(1);
    const struct {
        const char* icon;
        const char* label;
        std::function<void()> action;
    } items[] = {
        {"book.fill", "Glossary", [this] { select(NavigationDestination::glossary()); }},
        {"gearshape.fill", "Settings", [this] { select(NavigationDestination::settings()); }},
        {"envelope.fill", "Send Feedback", [] { FeedbackMail::open(QStringLiteral("VimboKelve Beta Feedback")); }},
    };
    for (const auto& entry : items) {
        auto* item = new SidebarItem(QString::fromLatin1(entry.icon), QString::fromLatin1(entry.label), this);
        connect(item, &QAbstractButton::clicked, this, entry.action);
        bottom->addWidget(item);
        m_bottomItems.append(item);
    }
    layout->addLayout(bottom);

    connect(m_context.navigation, &NavigationState::currentDestinationChanged, this,
            &SidebarView::navigationChanged);
    connect(m_context.projectStore, &ProjectStore::projectsChanged, this, &SidebarView::rebuildList);
    connect(m_context.projectStore, &ProjectStore::groupsChanged, this, &SidebarView::rebuildList);
    // The dot turns red when two hours pass and "Kelved … ago" moves on, without waiting for any other change.
    m_tick = new QTimer(this);
    m_tick->setSingleShot(true);
    connect(m_tick, &QTimer::timeout, this, &SidebarView::tick);

    rebuildList();
    navigationChanged();
}

void SidebarView::setSidebarWidth(int width)
{
    if (width == m_width)
        return;
    m_width = width;
    setFixedWidth(width);
}

void SidebarView::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), Palette::sidebarBackground.in(this));
}

QWidget* SidebarView::buildProjectsSection()
{
    auto* section = new QWidget(this);
    auto* layout = new QVBoxLayout(section);
    layout->setContentsMargins(12, 12, 12, 0);
    layout->setSpacing(0);

    auto* headerBox = new QVBoxLayout();
    headerBox->setContentsMargins(20, 0, 20, 6);
    headerBox->addWidget(buildHeader());
    layout->addLayout(headerBox);

    m_scroll = new QScrollArea(section);
    m_scroll->setObjectName(QStringLiteral("projectScroll"));
    scrollStop(m_scroll, QStringLiteral("Projects"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_list = new QWidget();
    m_list->setObjectName(QStringLiteral("projectList"));
    m_list->setAutoFillBackground(false);
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(1);
    m_list->setAcceptDrops(true);
    m_list->installEventFilter(this);
    m_scroll->setWidget(m_list);
    // The list lies on the sidebar's own background (the scroll area would fill it).
    m_list->setAutoFillBackground(false);
    m_scroll->setAutoFillBackground(false);
    layout->addWidget(m_scroll, 1);

    m_newGroupBox = new QWidget(section);
    m_newGroupBox->setObjectName(QStringLiteral("newGroupEntry"));
    auto* entryBox = new QVBoxLayout(m_newGroupBox);
    entryBox->setContentsMargins(8, 4, 8, 0);
    m_newGroupBox->hide();
    layout->addWidget(m_newGroupBox);
    return section;
}

QWidget* SidebarView::buildHeader()
{
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    auto* title = textLabel(QStringLiteral("PROJECTS"), Typography::sectionLabel, Palette::textTertiary, header);
    title->setObjectName(QStringLiteral("projectsHeader"));
    title->setFont(letterSpaced(Typography::sectionLabel.font(), 0.6));
    row->addWidget(title);
    row->addStretch(1);

    auto* add = new AddMenuButton(header);
    auto* menu = new QMenu(add);
    menu->setObjectName(QStringLiteral("addMenu"));
    QAction* addProjectAction = menu->addAction(Icons::icon(QStringLiteral("folder.badge.plus")),
                                                QStringLiteral("Add Project"));
    connect(addProjectAction, &QAction::triggered, this, &SidebarView::addProject);
    menu->addSeparator();
    QAction* newGroup = menu->addAction(Icons::icon(QStringLiteral("square.stack.fill")), QStringLiteral("New Group"));
    newGroup->setObjectName(QStringLiteral("newGroup"));
    connect(newGroup, &QAction::triggered, this, &SidebarView::startNewGroup);
    add->setMenu(menu);
    row->addWidget(add);
    return header;
}

QList<ProjectGroup> SidebarView::sortedGroups() const
{
    QList<ProjectGroup> groups = m_context.projectStore->groups();
    std::stable_sort(groups.begin(), groups.end(),
                     [](const ProjectGroup& a, const ProjectGroup& b) { return a.sortOrder < b.sortOrder; });
    return groups;
}

void SidebarView::rebuildList()
{
    // Old rows may be the sender of what caused this (a rename field's Return): they go once control returns.
    while (QLayoutItem* old = m_listLayout->takeAt(0)) {
        if (QWidget* w = old->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete old;
    }
    m_items.clear();
    m_editionLists.clear();
    m_entries.clear();

    const ProjectStore& store = *m_context.projectStore;
    if (store.projects().isEmpty()) {
        auto* empty = new QWidget(m_list);
        empty->setObjectName(QStringLiteral("emptyState"));
        auto* box = new QVBoxLayout(empty);
        box->setContentsMargins(0, 24, 0, 24);
        box->setSpacing(6);
        auto* symbol = new SymbolView(QStringLiteral("folder.badge.plus"), 24, Palette::textTertiary, empty);
        symbol->setOpacity(0.5);
        box->addWidget(symbol, 0, Qt::AlignHCenter);
        box->addWidget(textLabel(QStringLiteral("No projects yet"), Typography::caption, Palette::textTertiary, empty),
                       0, Qt::AlignHCenter);
        m_listLayout->addWidget(empty);
        m_entries.append(QStringLiteral("empty"));
    } else if (!store.groups().isEmpty()) {
        for (const Project& project : store.pinnedProjects())
            m_listLayout->addWidget(projectRow(project, false));
        for (const ProjectGroup& group : sortedGroups())
            groupSection(group, m_listLayout);
        for (const Project& project : store.ungroupedProjects())
            m_listLayout->addWidget(projectRow(project, false));
    } else {
        QList<Project> flat = store.projects();
        std::stable_sort(flat.begin(), flat.end(),
                         [&store](const Project& a, const Project& b) { return store.isOrderedBefore(a, b); });
        for (const Project& project : flat)
            m_listLayout->addWidget(projectRow(project, false));
    }
    m_listLayout->addStretch(1);
    scheduleTick();
}

QWidget* SidebarView::projectRow(const Project& project, bool indented)
{
    const QUuid id = project.id;
    m_entries.append((indented ? QStringLiteral("  project:") : QStringLiteral("project:")) + project.name);
    auto* row = new MenuHost(m_list);
    row->setObjectName(QStringLiteral("projectRow"));
    row->setProperty("projectId", id);
    auto* layout = new QVBoxLayout(row);
    layout->setContentsMargins(indented ? 12 : 0, 0, 0, 0);
    layout->setSpacing(2);

    if (m_renamingProjectId == id) {
        auto* field = new InlineRenameField(QStringLiteral("folder.fill"), QStringLiteral("Project name"),
                                            m_renamingProjectName, row);
        connect(field, &InlineRenameField::textEdited, this, &SidebarView::setRenamingProjectName);
        connect(field, &InlineRenameField::committed, this, &SidebarView::commitProjectRename);
        connect(field, &InlineRenameField::cancelled, this, &SidebarView::cancelProjectRename);
        layout->addWidget(field);
        return row;
    }

    const bool active = m_context.navigation->currentDestination() == NavigationDestination::project(id);
    auto* item = new ProjectSidebarItem(project, active, !folderExists(project.path), m_context.settings,
                                        m_context.menuBarPoller, row);
    item->setClock(m_clock);
    item->setDimmed(m_draggedProjectId == id);
    item->installEventFilter(this);
    connect(item, &QAbstractButton::clicked, this, [this, id] { openProject(id); });
    layout->addWidget(item);
    auto* editions = new SidebarEditionList(m_context.folderWatcher, project.path, indented, row);
    editions->setActive(active);
    connect(editions, &SidebarEditionList::switchRequested, this, &SidebarView::switchEdition);
    layout->addWidget(editions);
    row->onMenu = [this, id](const QPoint& at) { showProjectMenu(id, at); };
    m_items.insert(id, item);
    m_editionLists.insert(id, editions);
    return row;
}

QWidget* SidebarView::groupSection(const ProjectGroup& group, QVBoxLayout* into)
{
    const QUuid id = group.id;
    m_entries.append(QStringLiteral("group:") + group.name);
    const QList<Project> members = m_context.projectStore->projectsInGroup(id);
    auto* host = new MenuHost(m_list);
    host->setObjectName(QStringLiteral("groupSection"));
    host->setProperty("groupId", id);
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 6, 0, 0);
    if (m_editingGroupId == id) {
        auto* field = new InlineRenameField(QStringLiteral("square.stack.fill"), QStringLiteral("Group name"),
                                            m_editingGroupName, host);
        connect(field, &InlineRenameField::textEdited, this, &SidebarView::setEditingGroupName);
        connect(field, &InlineRenameField::committed, this, &SidebarView::commitGroupRename);
        connect(field, &InlineRenameField::cancelled, this, &SidebarView::cancelGroupRename);
        layout->addWidget(field);
    } else {
        auto* header = new GroupHeader(group, int(members.size()), host);
        header->setDropTarget(m_dropTargetGroupId == id);
        connect(header, &QAbstractButton::clicked, this,
                [this, id] { m_context.projectStore->toggleGroupExpanded(id); });
        layout->addWidget(header);
        host->onMenu = [this, id](const QPoint& at) { showGroupMenu(id, at); };
    }
    into->addWidget(host);
    if (group.isExpanded) {
        for (const Project& project : members)
            into->addWidget(projectRow(project, true));
    }
    return host;
}

SidebarItem* SidebarView::item(const QString& label) const
{
    if (m_dashboard->label() == label)
        return m_dashboard;
    for (SidebarItem* item : m_bottomItems) {
        if (item->label() == label)
            return item;
    }
    return nullptr;
}

ProjectSidebarItem* SidebarView::projectItem(const QUuid& id) const
{
    return m_items.value(id);
}

QStringList SidebarView::listEntries() const
{
    return m_entries;
}

void SidebarView::navigationChanged()
{
    const NavigationDestination current = m_context.navigation->currentDestination();
    m_dashboard->setActive(current.kind == NavigationDestination::Kind::dashboard);
    m_bottomItems.at(0)->setActive(current.kind == NavigationDestination::Kind::glossary);
    m_bottomItems.at(1)->setActive(current.kind == NavigationDestination::Kind::settings);
    for (auto it = m_items.cbegin(); it != m_items.cend(); ++it) {
        if (!it.value().isNull())
            it.value()->setActive(current == NavigationDestination::project(it.key()));
    }
    for (auto it = m_editionLists.cbegin(); it != m_editionLists.cend(); ++it) {
        if (!it.value().isNull())
            it.value()->setActive(current == NavigationDestination::project(it.key()));
    }
}

void SidebarView::tick()
{
    for (const QPointer<ProjectSidebarItem>& item : std::as_const(m_items)) {
        if (item.isNull())
            continue;
        item->setBroken(!folderExists(item->project().path));
        item->refresh();
    }
    scheduleTick();
}

void SidebarView::scheduleTick()
{
    // At the latest after the longest pause, sooner when a row's "Kelved … ago" reads differently.
    std::chrono::milliseconds wait = m_longestTick;
    const QDateTime now = m_clock();
    for (const QPointer<ProjectSidebarItem>& item : std::as_const(m_items)) {
        if (!item.isNull() && item->project().lastKelvedAt)
            wait = std::min(wait, ProjectDates::untilRelativeTextChanges(*item->project().lastKelvedAt, now)
                                      + std::chrono::milliseconds(5));
    }
    m_tick->start(wait);
}

void SidebarView::setClock(ProjectSidebarItem::Clock clock, std::chrono::milliseconds tick)
{
    m_clock = std::move(clock);
    for (const QPointer<ProjectSidebarItem>& item : std::as_const(m_items)) {
        if (!item.isNull())
            item->setClock(m_clock);
    }
    m_longestTick = tick;
    scheduleTick();
}

void SidebarView::select(const NavigationDestination& destination)
{
    m_context.navigation->navigate(destination);
}

void SidebarView::addProject()
{
    const std::optional<QStringList> folders = chooseExistingProjectFolders();
    if (!folders)
        return;
    [](QPointer<ProjectStore> store, QPointer<NavigationState> navigation, QStringList folders) -> QCoro::Task<> {
        const QList<Project> added = co_await store->openExistingProjects(folders);
        if (!added.isEmpty() && !navigation.isNull())
            navigation->navigate(NavigationDestination::project(added.first().id));
    }(m_context.projectStore, m_context.navigation, *folders);
}

void SidebarView::openProject(const QUuid& id)
{
    const std::optional<Project> project = m_context.projectStore->project(id);
    if (!project)
        return;
    if (folderExists(project->path)) {
        m_context.navigation->navigate(NavigationDestination::project(id));
        return;
    }
    m_brokenProject = project;
    Q_EMIT brokenProjectChanged();
    const Project broken = *project;
    present(SidebarDialogs::folderNotFound(broken, this),
            [this, broken](const QString& button) {
                if (button == QStringLiteral("Find Folder"))
                    findFolder(broken);
                else if (button == QStringLiteral("Remove from VimboKelve"))
                    removeBrokenProject(broken);
            },
            [this] { m_brokenProject.reset(); });
}

SidebarEditionList* SidebarView::editionList(const QUuid& projectId) const
{
    return m_editionLists.value(projectId);
}

void SidebarView::switchEdition(const Edition& edition, const QString& folder)
{
    if (edition.isCurrent)
        return;
    // The pause ends and the person hears of a failure even when the list is rebuilt meanwhile.
    [](Edition edition, QString folder, QPointer<FolderWatcher> watcher, QPointer<SidebarView> self) -> QCoro::Task<> {
        const std::optional<QString> failure = co_await switchEditionPaused(watcher, edition.branchName, folder);
        if (self.isNull())
            co_return;
        if (failure)
            self->present(SidebarDialogs::editionSwitchFailed(edition, *failure, self), [](const QString&) {}, [] {});
        Q_EMIT self->editionSwitchFinished(!failure);
    }(edition, folder, m_context.folderWatcher, this);
}

void SidebarView::startProjectRename(const QUuid& id)
{
    const std::optional<Project> project = m_context.projectStore->project(id);
    if (!project)
        return;
    m_renamingProjectId = id;
    m_renamingProjectName = project->name;
    rebuildList();
}

void SidebarView::setRenamingProjectName(const QString& name)
{
    m_renamingProjectName = name;
}

void SidebarView::commitProjectRename()
{
    if (!m_renamingProjectId)
        return;
    const QUuid id = *m_renamingProjectId;
    const QString name = trimSpacesAndTabs(m_renamingProjectName);
    m_renamingProjectId.reset();
    m_renamingProjectName.clear();
    if (!name.isEmpty())
        m_context.projectStore->renameProject(id, name);
    rebuildList();
}

void SidebarView::cancelProjectRename()
{
    m_renamingProjectId.reset();
    rebuildList();
}

void SidebarView::startNewGroup()
{
    m_newGroupName.clear();
    if (m_isCreatingGroup) {
        // Already open: only the text is cleared; the focus stays where it is.
        if (auto* field = m_newGroupBox->findChild<InlineRenameField*>())
            field->field()->clear();
        return;
    }
    m_isCreatingGroup = true;
    showNewGroupEntry();
}

void SidebarView::showNewGroupEntry()
{
    for (QWidget* old : m_newGroupBox->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        old->hide();
        old->deleteLater();
    }
    m_newGroupBox->setVisible(m_isCreatingGroup);
    if (!m_isCreatingGroup)
        return;
    auto* field = new InlineRenameField(QStringLiteral("square.stack.fill"), QStringLiteral("Group name"),
                                        m_newGroupName, m_newGroupBox);
    connect(field, &InlineRenameField::textEdited, this, &SidebarView::setNewGroupName);
    connect(field, &InlineRenameField::committed, this, &SidebarView::commitNewGroup);
    connect(field, &InlineRenameField::cancelled, this, &SidebarView::cancelNewGroup);
    m_newGroupBox->layout()->addWidget(field);
    field->show();
    field->field()->setFocus(Qt::OtherFocusReason);
}

void SidebarView::setNewGroupName(const QString& name)
{
    m_newGroupName = name;
}

void SidebarView::commitNewGroup()
{
    const QString name = trimSpacesAndTabs(m_newGroupName);
    m_isCreatingGroup = false;
    m_newGroupName.clear();
    showNewGroupEntry();
    if (!name.isEmpty())
        m_context.projectStore->createGroup(name);
}

void SidebarView::cancelNewGroup()
{
    m_isCreatingGroup = false;
    showNewGroupEntry();
}

void SidebarView::startGroupRename(const QUuid& id)
{
    const std::optional<ProjectGroup> group = m_context.projectStore->group(id);
    if (!group)
        return;
    m_editingGroupId = id;
    m_editingGroupName = group->name;
    rebuildList();
}

void SidebarView::setEditingGroupName(const QString& name)
{
    m_editingGroupName = name;
}

void SidebarView::commitGroupRename()
{
    if (!m_editingGroupId)
        return;
    const QUuid id = *m_editingGroupId;
    const QString name = trimSpacesAndTabs(m_editingGroupName);
    m_editingGroupId.reset();
    m_editingGroupName.clear();
    if (!name.isEmpty())
        m_context.projectStore->renameGroup(id, name);
    rebuildList();
}

void SidebarView::cancelGroupRename()
{
    m_editingGroupId.reset();
    rebuildList();
}

void SidebarView::moveToNewGroup(const QUuid& projectId)
{
    const ProjectGroup group = m_context.projectStore->createGroup(QStringLiteral("New Group"));
    m_context.projectStore->setGroup(projectId, group.id);
    startGroupRename(group.id);
}

QMenu* SidebarView::projectContextMenu(const QUuid& id, QWidget* parent)
{
    const std::optional<Project> found = m_context.projectStore->project(id);
    if (!found)
        return nullptr;
    const Project project = *found;
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("projectContextMenu"));
    const auto add = [&](QMenu* into, const char* symbol, const QString& text, std::function<void()> action) {
        QAction* a = into->addAction(Icons::icon(QString::fromLatin1(symbol)), text);
        connect(a, &QAction::triggered, this, std::move(action));
        return a;
    };
    ProjectStore* store = m_context.projectStore;
    add(menu, project.isPinned ? "pin.slash" : "pin",
        project.isPinned ? QStringLiteral("Unpin") : QStringLiteral("Pin to Top"), [store, id] { store->togglePin(id); });
    menu->addSeparator();
    const QString path = project.path;
    add(menu, "folder", QStringLiteral("Show in File Manager"), [path] { FileManager::shared().showFolder(path); });
    add(menu, "doc.on.doc", QStringLiteral("Copy Path"), [path] { QGuiApplication::clipboard()->setText(path); });
    add(menu, "pencil", QStringLiteral("Rename"), [this, id] { startProjectRename(id); });
    if (project.isSynced) {
        QPointer<AppEvents> events = m_context.events;
        add(menu, "text.page", QStringLiteral("GitHub Details…"), [events, id] {
            if (!events.isNull())
                Q_EMIT events->navigateToProject({{AppEvents::projectId, id}, {AppEvents::action, QStringLiteral("repoDetails")}});
        });
    }
    menu->addSeparator();

    QMenu* move = menu->addMenu(QStringLiteral("Move to Group"));
    move->setObjectName(QStringLiteral("moveToGroupMenu"));
    const QList<ProjectGroup> groups = sortedGroups();
    for (const ProjectGroup& group : groups) {
        if (project.groupId == group.id)
            continue;
        const QUuid groupId = group.id;
        add(move, "square.stack.fill", group.name, [store, id, groupId] { store->setGroup(id, groupId); });
    }
    if (!groups.isEmpty())
        move->addSeparator();
    if (project.groupId) {
        add(move, "folder.badge.minus", QStringLiteral("Remove from Group"), [store, id] { store->setGroup(id, {}); });
        move->addSeparator();
    }
    add(move, "folder.badge.plus", QStringLiteral("New Group..."), [this, id] { moveToNewGroup(id); });

    menu->addSeparator();
    QAction* remove = add(menu, "xmark.circle", QStringLiteral("Remove from VimboKelve"), [this, id] {
        if (const std::optional<Project> current = m_context.projectStore->project(id))
            askToRemoveProject(*current);
    });
    remove->setObjectName(QStringLiteral("removeProject"));
    return menu;
}

void SidebarView::showProjectMenu(const QUuid& id, const QPoint& globalPos)
{
    if (QMenu* menu = projectContextMenu(id, this)) {
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(globalPos);
    }
}

void SidebarView::showGroupMenu(const QUuid& id, const QPoint& globalPos)
{
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("groupContextMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    connect(menu->addAction(Icons::icon(QStringLiteral("pencil")), QStringLiteral("Rename Group")),
            &QAction::triggered, this, [this, id] { startGroupRename(id); });
    menu->addSeparator();
    connect(menu->addAction(Icons::icon(QStringLiteral("trash")), QStringLiteral("Delete Group")), &QAction::triggered,
            this, [this, id] {
                if (const std::optional<ProjectGroup> group = m_context.projectStore->group(id))
                    askToDeleteGroup(*group);
            });
    menu->popup(globalPos);
}

void SidebarView::present(Alert* alert, std::function<void(const QString&)> onButton,
                          std::function<void()> onHidden)
{
    m_dialog = alert;
    connect(alert, &Alert::buttonClicked, this,
            [onButton = std::move(onButton)](QAbstractButton* button) { onButton(button->text()); });
    connect(alert, &QDialog::finished, this, [onHidden = std::move(onHidden)] { onHidden(); });
    alert->open();
    Q_EMIT dialogShown();
}

void SidebarView::leaveProjectIfShown(const QUuid& id)
{
    if (m_context.navigation->currentDestination() == NavigationDestination::project(id))
        m_context.navigation->navigate(NavigationDestination::dashboard());
}

void SidebarView::askToRemoveProject(const Project& project)
{
    m_projectToRemove = project;
    Q_EMIT projectToRemoveChanged();
    present(SidebarDialogs::removeProject(project, this),
            [this, project](const QString& button) {
                if (button == QStringLiteral("Remove"))
                    confirmRemoveProject(project);
            },
            [this] { m_projectToRemove.reset(); });
}

void SidebarView::confirmRemoveProject(const Project& project)
{
    m_projectToRemove.reset();
    if (!project.isForked) {
        leaveProjectIfShown(project.id);
        m_context.projectStore->removeProject(project.id);
        return;
    }
    m_forkedProjectToRemove = project;
    // The second question opens once the first has closed.
    QTimer::singleShot(0, this, [this, project] {
        const NamingStyle style = m_context.settings->namingStyle();
        const QString everywhere = ::text(Term::removeEverywhere, style);
        const QString locally = ::text(Term::justRemoveFromKelve, style);
        present(SidebarDialogs::removeFork(project, SidebarDialogs::gitHubRepository(project), style, this),
                [this, project, everywhere, locally](const QString& button) {
                    if (button == everywhere)
                        removeEverywhere(project);
                    else if (button == locally)
                        removeLocally(project);
                },
                [this] { m_forkedProjectToRemove.reset(); });
    });
}

void SidebarView::removeEverywhere(const Project& project)
{
    m_forkedProjectToRemove.reset();
    // Runs to its end whatever happens to the sidebar; the sidebar only hears how it went.
    [](Project project, QString token, QPointer<ProjectStore> store, QPointer<NavigationState> navigation,
       QPointer<SidebarView> self) -> QCoro::Task<> {
        std::exception_ptr failure;
        try {
            co_await SidebarDialogs::deleteOwnFork(project, token);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure) {
            if (!navigation.isNull() && navigation->currentDestination() == NavigationDestination::project(project.id))
                navigation->navigate(NavigationDestination::dashboard());
            if (!store.isNull())
                store->removeProject(project.id);
        }
        if (self.isNull())
            co_return;
        if (failure) {
            // Nothing was deleted and the project stays listed; the person hears why.
            self->present(SidebarDialogs::failure(QStringLiteral("Couldn’t remove the GitHub copy"),
                                                  SidebarDialogs::failureSentence(failure), self),
                          [](const QString&) {}, [] {});
        }
        Q_EMIT self->forkRemovalFinished(!failure);
    }(project, m_context.settings->githubToken(), m_context.projectStore, m_context.navigation, this);
}

void SidebarView::removeLocally(const Project& project)
{
    leaveProjectIfShown(project.id);
    m_context.projectStore->removeProject(project.id);
    m_forkedProjectToRemove.reset();
}

void SidebarView::askToDeleteGroup(const ProjectGroup& group)
{
    m_groupToDelete = group;
    present(SidebarDialogs::deleteGroup(group, this),
            [this, group](const QString& button) {
                if (button == QStringLiteral("Delete"))
                    confirmDeleteGroup(group);
            },
            [this] { m_groupToDelete.reset(); });
}

void SidebarView::confirmDeleteGroup(const ProjectGroup& group)
{
    m_context.projectStore->deleteGroup(group.id);
    m_groupToDelete.reset();
}

void SidebarView::findFolder(const Project& project)
{
    m_brokenProject.reset();
    QTimer::singleShot(0, this, [this, project] {
        const std::optional<QString> folder = FolderPanels::instance().chooseFolder(
            QStringLiteral("Find \"") + project.name + QStringLiteral("\" folder"),
            QStringLiteral("Select the new location for this project."));
        if (folder)
            relocate(project, *folder);
        else
            Q_EMIT relocationFinished(false);
    });
}

void SidebarView::relocate(const Project& project, const QString& folder)
{
    if (!GitService::isRepository(folder)) {
        present(SidebarDialogs::failure(QStringLiteral("Not a project folder"),
                                        QStringLiteral("This folder has no history of its own. Choose the folder "
                                                       "that holds the project."),
                                        this),
                [](const QString&) {}, [] {});
        Q_EMIT relocationFinished(false);
        return;
    }
    [](Project project, QString folder, QPointer<SidebarView> self) -> QCoro::Task<> {
        std::optional<QString> origin;
        try {
            origin = co_await GitService::remoteURL(QStringLiteral("origin"), folder);
        } catch (...) {
        }
        if (self.isNull())
            co_return;
        ProjectStore* store = self->m_context.projectStore;
        const auto normal = [](const QString& address) {
            return RemoteHost::normalizedRepositoryURL(address).value_or(address);
        };
        if (!project.remoteURL || !origin || normal(*project.remoteURL) == normal(*origin)) {
            store->updatePath(project.id, folder);
            Q_EMIT self->relocationFinished(true);
            co_return;
        }
        // The folder is backed up somewhere else: the person decides.
        self->present(SidebarDialogs::differentCloudCopy(project, *origin, self),
                      [self, store, project, folder](const QString& button) {
                          const bool use = button == QStringLiteral("Use Folder");
                          if (use)
                              store->updatePath(project.id, folder);
                          if (!self.isNull())
                              Q_EMIT self->relocationFinished(use);
                      },
                      [] {});
    }(project, folder, this);
}

void SidebarView::removeBrokenProject(const Project& project)
{
    leaveProjectIfShown(project.id);
    m_context.projectStore->removeProject(project.id);
    m_brokenProject.reset();
}

bool SidebarView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list)
        return handleDrag(event) || QWidget::eventFilter(watched, event);
    if (auto* item = qobject_cast<ProjectSidebarItem*>(watched)) {
        if (event->type() == QEvent::MouseButtonPress) {
            auto* press = static_cast<QMouseEvent*>(event);
            if (press->button() == Qt::LeftButton) {
                m_pressPos = press->globalPosition().toPoint();
                m_pressedProjectId = item->project().id;
            }
        } else if (event->type() == QEvent::MouseMove && m_pressedProjectId) {
            auto* move = static_cast<QMouseEvent*>(event);
            if ((move->buttons() & Qt::LeftButton) &&
                (move->globalPosition().toPoint() - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
                const QUuid id = *m_pressedProjectId;
                m_pressedProjectId.reset();
                item->setDown(false);
                // The drag runs its own loop; it starts once the row's own event has returned.
                QTimer::singleShot(0, this, [this, id] { startDrag(id); });
                return true;
            }
        } else if (event->type() == QEvent::MouseButtonRelease) {
            m_pressedProjectId.reset();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SidebarView::startDrag(const QUuid& projectId)
{
    beginDrag(projectId);
    auto* drag = new QDrag(this);
    auto* payload = new QMimeData();
    payload->setText(uuidText(projectId));
    drag->setMimeData(payload);
    drag->exec(Qt::MoveAction);
    dragEnded();
}

void SidebarView::beginDrag(const QUuid& projectId)
{
    m_draggedProjectId = projectId;
    updateDragLook();
}

void SidebarView::dragEnded()
{
    m_draggedProjectId.reset();
    m_dropTargetGroupId.reset();
    m_dragOver.reset();
    updateDragLook();
}

void SidebarView::updateDragLook()
{
    for (auto it = m_items.cbegin(); it != m_items.cend(); ++it) {
        if (!it.value().isNull())
            it.value()->setDimmed(m_draggedProjectId == it.key());
    }
    for (GroupHeader* header : m_list->findChildren<GroupHeader*>())
        header->setDropTarget(m_dropTargetGroupId == header->group().id);
}

void SidebarView::projectDropEntered(const QUuid& targetProjectId)
{
    if (!m_draggedProjectId || *m_draggedProjectId == targetProjectId)
        return;
    m_context.projectStore->moveProject(*m_draggedProjectId, targetProjectId);
}

void SidebarView::performProjectDrop()
{
    m_draggedProjectId.reset();
    updateDragLook();
}

void SidebarView::groupDropEntered(const QUuid& groupId)
{
    if (!m_draggedProjectId)
        return;
    m_dropTargetGroupId = groupId;
    updateDragLook();
}

void SidebarView::groupDropExited(const QUuid& groupId)
{
    if (m_dropTargetGroupId != groupId)
        return;
    m_dropTargetGroupId.reset();
    updateDragLook();
}

bool SidebarView::performGroupDrop(const QUuid& groupId)
{
    if (!m_draggedProjectId)
        return false;
    const QUuid projectId = *m_draggedProjectId;
    m_draggedProjectId.reset();
    m_dropTargetGroupId.reset();
    m_context.projectStore->setGroup(projectId, groupId);
    updateDragLook();
    return true;
}

std::optional<std::pair<QString, QUuid>> SidebarView::dropTargetAt(const QPoint& listPos) const
{
    for (QWidget* w = m_list->childAt(listPos); w != nullptr && w != m_list; w = w->parentWidget()) {
        if (w->property("projectId").isValid())
            return std::pair{QStringLiteral("project"), w->property("projectId").toUuid()};
        if (w->property("groupId").isValid())
            return std::pair{QStringLiteral("group"), w->property("groupId").toUuid()};
    }
    return std::nullopt;
}

bool SidebarView::handleDrag(QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* move = static_cast<QDragMoveEvent*>(event);
        if (!move->mimeData()->hasText()) {
            move->ignore();
            return true;
        }
        const auto target = dropTargetAt(move->position().toPoint());
        if (target != m_dragOver) {
            if (m_dragOver && m_dragOver->first == QStringLiteral("group"))
                groupDropExited(m_dragOver->second);
            m_dragOver = target;
            if (target && target->first == QStringLiteral("project"))
                projectDropEntered(target->second);
            else if (target)
                groupDropEntered(target->second);
        }
        move->setDropAction(Qt::MoveAction);
        move->accept();
        return true;
    }
    case QEvent::DragLeave:
        if (m_dragOver && m_dragOver->first == QStringLiteral("group"))
            groupDropExited(m_dragOver->second);
        m_dragOver.reset();
        return true;
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const auto target = dropTargetAt(drop->position().toPoint());
        m_dragOver.reset();
        bool accepted = true;
        if (target && target->first == QStringLiteral("group"))
            accepted = performGroupDrop(target->second);
        else
            performProjectDrop();
        if (accepted) {
            drop->setDropAction(Qt::MoveAction);
            drop->accept();
        } else {
            drop->ignore();
        }
        return true;
    }
    default:
        return false;
    }
}
